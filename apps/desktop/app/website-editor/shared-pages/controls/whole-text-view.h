#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextOption>
#include <qcoro/qcorotask.h>

class QMimeData;

// The longest paragraph a whole-text view lays out at once (see WholeTextView).
inline constexpr qsizetype wholeTextParagraphChars = 1000;
// Up to this many characters a text is made ready at once; a longer one on a worker thread.
inline constexpr qsizetype wholeTextAtOnceChars = 64 * 1024;

// The whole of a text that a service or a visitor wrote, read-only, selectable
// and copyable, however long a reply may make it (16 MiB), without ever
// holding the window: a text laid out as one paragraph costs time that grows
// faster than its length, so the view shows its lines in paragraphs of at most
// wholeTextParagraphChars characters, and only the paragraphs on screen are
// laid out, each wrapped at a word boundary or, inside a word longer than a
// line, anywhere. A line longer than that is shown in pieces, each cut after a
// blank where one is near its end and never inside a character; a piece ends
// its line early, but Copy (and a drag) takes the selected text as written.
// A text of more than wholeTextAtOnceChars characters is made ready on a
// worker thread: until then the view is empty and says so; shown() follows.
class WholeTextView : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit WholeTextView(QWidget* parent = nullptr);

    // Shows `text`, replacing what the view showed.
    void showText(const QString& text);
    // The text last given to showText, as written.
    const QString& wholeText() const { return m_text; }
    // Whether that text is shown (false while a worker makes it ready).
    bool isReady() const { return m_ready; }
    // Selects the whole text from its end back to its start, where the cursor
    // stays in view (a cursor at the end would have every paragraph before it
    // laid out to find where it is).
    void selectWholeText();
    // The part of the text as written between two positions of the document (as a QTextCursor counts).
    QString textBetween(int from, int to) const;

    // A document made ready for the view, on whichever thread, and where its paragraphs start in the text.
    struct Prepared;

  signals:
    // The text given to showText is shown.
    void shown();

  protected:
    QMimeData* createMimeDataFromSelection() const override;

  private:
    static QCoro::Task<> preparing(QPointer<WholeTextView> view, quint64 generation, QString text,
                                   QTextOption option);
    void adopt(Prepared prepared);
    qsizetype offsetOf(int position) const;

    QString m_text;
    // Where each paragraph of the document starts in m_text; empty when they do not match it.
    QList<qsizetype> m_starts;
    quint64 m_generation = 0;
    bool m_ready = true;
};
