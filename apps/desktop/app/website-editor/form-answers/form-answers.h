#pragma once

#include "website-editor/form-answers/form-answers-model.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QString>
#include <QWidget>

class QAbstractItemDelegate;
class QComboBox;
class QElapsedTimer;
class QFont;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

// The answers visitors sent through the website's forms, as a table: one row
// per submission with the time it arrived, the form, the answers in columns,
// the consents and the attachments, each of which can be saved to disk. It
// reads a page at a time through its `load` callback ("Load more responses"
// appends the older ones), filters by form, searches the answers, and hides
// test submissions unless asked. In waitlist mode (the trip editor's
// "Waitlist" tab) it shows every submission of the trip's waitlist, without
// filters. The first page is asked for when the screen is made.
//
// Every loaded submission is a row of one kept table model, made and measured
// once after it arrives (a page too long for one turn of the event loop gets
// its rows over the turns after it, the first ones shown at once); the
// filters only hide and show rows through a filter proxy, and an older page
// adds its rows at the end. A cell shows at most a
// preview of its text (answerCellPreview), so no answer, however long, makes
// the screen slow to draw or to search; the whole text opens with F2 or a
// double click (a WholeTextView) and is what Copy takes. Measuring a row lays
// out its previews, which for a page of thousands of long answers takes
// seconds: rows are measured in turns of at most measureTurnMs, the rows in
// view first, each shown until then at a height estimated from its texts'
// lengths, and the columns widen to the rows measured.
class FormAnswers : public QWidget {
    Q_OBJECT
  public:
    // The longest one turn of measuring rows holds the window.
    static constexpr int measureTurnMs = 30;
    // The rows made in a turn however long they take: a page, and more than a window shows.
    static constexpr qsizetype leastRowsATurn = 200;

    struct Options {
        // The heading and the small grey text under it, shown unless `embedded`.
        QString title{};
        QString subtitle{};
        // Inside a page with a heading of its own: the actions go to the end of the filter row.
        bool embedded = false;
        bool waitlist = false;
    };

    FormAnswers(Options options, FormAnswersState::Load load, FormAnswersState::Download download,
                QWidget* parent = nullptr);

    FormAnswersState& state() { return *m_state; }
    // The rows shown, as the table reads them.
    QAbstractItemModel& model() const;
    // Every loaded submission's row, shown or not.
    FormAnswersTableModel& sheet() { return *m_model; }
    QTableView* table() const { return m_table; }
    // Whether every loaded submission has its row in the table model.
    bool rowsBuilt() const;
    // Whether every loaded submission has its row, and every row is measured.
    bool rowsMeasured() const { return rowsBuilt() && m_measuredUpTo >= m_cellWidths.size(); }

    // The size of a text cell showing `preview` in `font`: as wide as its
    // widest line up to the wrapping width, as tall as its wrapped lines, with
    // the cell's padding.
    static QSize textCellSize(const QFont& font, const QString& preview);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Measured {
        QList<int> widths; // each cell's width, the attachments' last
        int height = 0;
    };

    void buildActions(QWidget* parent);
    void orderTabs();
    void showRows();
    void redraw();
    void showFormChoices();
    void chooseRow(const QModelIndex& index);
    void choosePressedRowLater(const QModelIndex& index);
    void saveAttachment(const AnswerAttachment& attachment);
    QList<AnswerAttachment> attachmentsOf(const QModelIndex& index) const;
    void copyCurrentCell();
    // Measures rows not measured yet for up to `budgetMs`: those in view,
    // then the others in order; applies their heights and widths, and comes
    // back for a turn of measureTurnMs at the next turn of the event loop
    // while any is left.
    void measureRows(int budgetMs);
    // Measures row `row` of the table model, cell after cell, while `turn` is
    // within `budgetMs`; true once the whole row is measured.
    bool measureRow(int row, const QElapsedTimer& turn, int budgetMs);
    QSize measureText(const QString& preview);
    void applyRowHeights(int first, int last);
    // The width `heading` needs as the header draws it (its captions' font, capitals and
    // spacing, and the style's padding).
    int headingWidth(const QString& heading) const;
    // What the header shows of `heading` in a column `width` wide: the heading, or its
    // longest start that fits with "…".
    QString shownHeading(const QString& heading, int width) const;
    void fitColumns(const QList<qsizetype>& visible);
    void fillWidth();

    Options m_options;
    FormAnswersState* m_state = nullptr;
    FormAnswersTableModel* m_model = nullptr;
    FormAnswersRows* m_rows = nullptr;
    QStringList m_formChoices;
    // What the form choices were last worked out from: replacements, submissions, test filter.
    std::tuple<quint64, qsizetype, bool> m_formChoicesOf{~quint64(0), -1, false};

    // The loaded submissions as far as the table has them: each row's
    // measured cell widths (none until measured).
    quint64 m_replacements = ~quint64(0);
    QList<QList<int>> m_cellWidths;
    int m_measuredUpTo = 0; // every row before it is measured
    int m_partialRow = -1;  // the row measured part of, in m_partial
    Measured m_partial;
    QTimer* m_measuring = nullptr;
    QTimer* m_building = nullptr;
    // The positions shown, and the filter and count of submissions they were worked out for:
    // a search that only grows looks again at those alone.
    QList<qsizetype> m_visible;
    FormAnswersFilter m_visibleFilter;
    qsizetype m_visibleOf = -1;
    // Sizes of short previews already measured, by their text.
    QHash<QString, QSize> m_measured;
    QList<int> m_columnWidths;

    QPushButton* m_refresh = nullptr;
    QToolButton* m_moreOptions = nullptr;
    QAction* m_showTests = nullptr;
    QComboBox* m_form = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_error = nullptr;
    QProgressBar* m_progress = nullptr;
    bool m_savingDrawn = false; // whether the attachment buttons were last drawn disabled for a save
    QTableView* m_table = nullptr;
    QAbstractItemDelegate* m_attachments = nullptr;
    int m_attachmentsColumn = -1;
    int m_attachmentsWidth = 0; // what the attachment buttons need
    QLabel* m_message = nullptr;
    QPushButton* m_loadMore = nullptr;

    // A click on a row chooses its form once no double click (which opens the cell) follows.
    QTimer* m_rowChoice = nullptr;
    QString m_pendingFormTitle;
    QPersistentModelIndex m_pressed;
    bool m_pressOnButton = false;
    bool m_doubleClicked = false; // the release that ends a double click chooses nothing
};

// The width of an attachment button showing `name` in `font`: the name's
// whole advance (rounded up), the download icon and the button's padding.
int attachmentButtonWidth(const QFont& font, const QString& name);

// The text an attachment button `width` wide shows: the whole name when it
// fits, else the name shortened in the middle with "…".
QString attachmentButtonLabel(const QFont& font, const QString& name, int width);
