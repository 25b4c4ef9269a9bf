/*
 * Keeps a second record beside the document: which original line end belongs to each block
 * separator and where that separator stands now. setText() fills the record through remember(),
 * follow() shifts it on each document change, and text() merges it with the document's raw
 * characters. The record must be rebuilt after the document is filled, because filling it also
 * triggers follow().
 */
#include "emails/message-field.h"

#include <QKeyEvent>
#include <QTextDocument>
#include <utility>

namespace {

// What separates a document's blocks in its characters.
constexpr QChar blockSeparator = QChar::ParagraphSeparator;

// The line ends of `text` that a plain text edit turns into block separators, in order.
QStringList lineBreaksOf(const QString& text) {
    // CR LF counts as one break: "a\r\nb\rc" gives "\r\n" and "\r".
    QStringList breaks;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            breaks << QStringLiteral("\r\n");
            ++i;
        } else if (ch == u'\r' || ch == u'\n' || ch == blockSeparator || ch == QChar(0xfdd0) ||
                   ch == QChar(0xfdd1)) {
            breaks << QString(ch);
        }
    }
    return breaks;
}

} // namespace

MessageField::MessageField(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChange, this, &MessageField::follow);
}

void MessageField::setText(const QString& text) {
    // Compared by line ends too, so a text differing only in CR LF against LF is put in anew.
    if (text != this->text())
        setPlainText(text);
    remember(text);
}

void MessageField::remember(const QString& text) {
    m_given = text;
    m_givenRaw = document()->toRawText();
    m_givenBreaks = lineBreaksOf(text);
    // Breaks and separators can be paired by order only if their counts match; otherwise the list
    // is dropped and changed text gets LF for each separator.
    if (m_givenBreaks.size() != m_givenRaw.count(blockSeparator))
        m_givenBreaks.clear();
    m_kept.clear();
    if (!m_givenBreaks.isEmpty()) {
        // For "a\r\nb\nc" the separators stand at 1 and 3, giving the pairs (1, 0) and (3, 1).
        for (qsizetype at = m_givenRaw.indexOf(blockSeparator); at >= 0; at = m_givenRaw.indexOf(blockSeparator, at + 1))
            m_kept.append({at, m_kept.size()});
    }
    // The first CR LF, CR or LF wins; other separators such as U+2029 are passed over.
    m_lineEnd = QStringLiteral("\n");
    for (const QString& end : std::as_const(m_givenBreaks)) {
        if (end == QLatin1String("\r\n") || end == QLatin1String("\r") || end == QLatin1String("\n")) {
            m_lineEnd = end;
            break;
        }
    }
}

// With separators at 1 and 3, typing two characters at 2 leaves the first and moves the second to
// 5. Deleting one character at 1 drops the first and moves the second to 2.
void MessageField::follow(int position, int removed, int added) {
    // A separator inside what was replaced is gone (one typed there is new);
    // those after it move with the text.
    QList<std::pair<qsizetype, qsizetype>> kept;
    kept.reserve(m_kept.size());
    for (const auto& [at, index] : std::as_const(m_kept)) {
        if (at < position)
            kept.append({at, index});
        else if (at >= position + removed)
            kept.append({at + added - removed, index});
    }
    m_kept = std::move(kept);
}

QString MessageField::text() const {
    const QString raw = document()->toRawText();
    // Also covers edits that were undone or typed back: the given text is returned untouched.
    if (raw == m_givenRaw)
        return m_given;
    QString result;
    result.reserve(raw.size() + raw.size() / 8);
    qsizetype next = 0; // the first kept separator not yet passed
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar ch = raw[i];
        if (ch != blockSeparator) {
            result += ch;
            continue;
        }
        // Both the positions and this scan run in document order, so one forward pass is enough.
        while (next < m_kept.size() && m_kept[next].first < i)
            ++next;
        if (next < m_kept.size() && m_kept[next].first == i)
            result += m_givenBreaks[m_kept[next++].second];
        else
            result += m_lineEnd;
    }
    return result;
}

void MessageField::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ShiftModifier)) {
        // The base class gets a copy without Shift, and its verdict is copied back so the original
        // event propagates as the copy would have.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
