#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <utility>

// A many-line plain-text field that gives back a text exactly as it was given
// where the user has not changed it. A plain text edit keeps its lines as
// blocks: it folds CR LF, CR, LF and U+2029 into its one block separator, and
// its plain text turns no-break spaces into spaces and U+2028 into LF. This
// field reads its document's own characters instead, and writes each block
// separator as the line end that stood there in the text given, or, where the
// user made a new line, as the given text's first line end (LF when it had
// none). Each given separator is followed through the user's edits, so every
// one the user did not remove keeps its bytes, however many edits were made
// before and after it. Shift+Return makes a new line as Return does, never a
// U+2028.
class MessageField : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit MessageField(QWidget* parent = nullptr);

    // Shows `text`, not as an edit the user can undo. A `text` the field
    // already reads as (its line ends included) leaves the field, its cursor
    // and its undo history alone, and becomes the text the field is read against.
    void setText(const QString& text);
    // The field's text with the given text's characters and line ends.
    QString text() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Takes `text` as the text given, the document holding it now.
    void remember(const QString& text);
    // Follows the given separators through an edit of the document.
    void follow(int position, int removed, int added);

    QString m_given;
    // The document's characters right after `m_given` was put in.
    QString m_givenRaw;
    // The line end of each block separator of `m_givenRaw`, in order; empty
    // when they cannot be told apart.
    QStringList m_givenBreaks;
    // The given separators the user has not removed: where each stands in the
    // document now, and its index in `m_givenBreaks`; in document order.
    QList<std::pair<qsizetype, qsizetype>> m_kept;
    // The line end of new lines.
    QString m_lineEnd = QStringLiteral("\n");
};
