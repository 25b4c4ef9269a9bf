#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// How the Participants table's cells are laid out and in which type: the one
// place that both its drawn cells and the widgets of its live rows follow, so
// that a row looks the same whether it is drawn or holds widgets.
//
// Its fonts and colours come from the console's style sheet, read once from
// small hidden prototypes (a label of each kind, a compact text button and a
// list cell) made under the table.
class ParticipantsCellLook {
  public:
    // The room round a cell's content, and between the entries of a list cell.
    static constexpr int paddingX = 12;
    static constexpr int paddingY = 10;
    static constexpr int entrySpacing = 8;
    static constexpr int taskSpacing = 4;
    static constexpr int lineSpacingUnderAmount = 4;
    static constexpr int nameSpacing = 2;
    static constexpr int buttonSpacing = 2;
    // The width of a list cell's scroll bar, when it has one.
    static constexpr int scrollBarWidth = 6;

    explicit ParticipantsCellLook(QWidget* table);
    ~ParticipantsCellLook();
    ParticipantsCellLook(const ParticipantsCellLook&) = delete;
    ParticipantsCellLook& operator=(const ParticipantsCellLook&) = delete;

    struct Type {
        QFont font;
        QColor colour;
    };
    const Type& name() const;
    const Type& email() const;
    const Type& text() const;
    const Type& noTasks() const;
    // The compact text button that every control of the table is drawn as.
    QPushButton* buttonPrototype() const;
    QSize buttonSize(const QString& text) const;
    // The width of the frame round a list cell (payments, tasks).
    int listFrame() const;

    // The heights that decide a row's height.
    int lineHeight(const Type& type, const QString& text) const;
    int wrappedHeight(const Type& type, const QString& text, int width) const;
    int customerHeight() const;
    int collectableHeight() const;
    int cardHeight() const;
    int paymentEntryHeight() const;
    // The content of a list cell of `width` (its frame included).
    int paymentsHeight(int payments) const;
    int tasksHeight(const QList<QString>& tasks, int width, int enough) const;

    // Where the parts of the cells lie, inside a cell of `cell` size.
    struct Entry {
        QRect text;
        QRect button;
    };
    QRect nameRect(const QSize& cell, const QString& name) const;
    QRect emailRect(const QSize& cell, const QRect& name) const;
    QRect amountRect(const QSize& cell) const;
    QRect collectRect(const QSize& cell) const;
    QList<Entry> paymentEntries(const QSize& cell, int payments) const;
    // The width the task lines wrap at in a tasks cell of `cell` size.
    int taskWidth(const QSize& cell, const QList<QString>& tasks) const;

  private:
    void read() const;

    QPointer<QWidget> m_host;
    mutable bool m_read = false;
    mutable Type m_name, m_email, m_text, m_noTasks;
    mutable QPushButton* m_button = nullptr;
    mutable int m_frame = 0;
    mutable int m_buttonHeight = 0;
    mutable QString m_sizedText;
    mutable QSize m_sized;
    mutable QString m_sizedText2;
    mutable QSize m_sized2;
};
