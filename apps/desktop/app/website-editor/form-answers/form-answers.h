#pragma once

#include "website-editor/form-answers/form-answers-model.h"

#include <QString>
#include <QWidget>

class QAbstractItemDelegate;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;

// The answers visitors sent through the website's forms, as a table: one row
// per submission with the time it arrived, the form, the answers in columns,
// the consents and the attachments, each of which can be saved to disk. It
// reads a page at a time through its `load` callback ("Load more responses"
// appends the older ones), filters by form, searches the answers, and hides
// test submissions unless asked. In waitlist mode (the trip editor's
// "Waitlist" tab) it shows every submission of the trip's waitlist, without
// filters. The first page is asked for when the screen is made.
class FormAnswers : public QWidget {
    Q_OBJECT
  public:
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
    FormAnswersTableModel& model() { return *m_model; }
    QTableView* table() const { return m_table; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildActions(QWidget* parent);
    void showRows();
    void redraw();
    void showFormChoices();
    void chooseRow(const QModelIndex& index);
    void saveAttachment(int row, int attachment);
    void copyCurrentCell();
    void fitRows();
    void fillWidth();

    Options m_options;
    FormAnswersState* m_state = nullptr;
    FormAnswersTableModel* m_model = nullptr;
    QStringList m_formChoices;

    QPushButton* m_refresh = nullptr;
    QToolButton* m_moreOptions = nullptr;
    QAction* m_showTests = nullptr;
    QComboBox* m_form = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_error = nullptr;
    QProgressBar* m_progress = nullptr;
    QTableView* m_table = nullptr;
    QAbstractItemDelegate* m_attachments = nullptr;
    int m_attachmentsColumn = -1;
    int m_attachmentsWidth = 0; // what the attachment buttons need
    QLabel* m_message = nullptr;
    QPushButton* m_loadMore = nullptr;
};
