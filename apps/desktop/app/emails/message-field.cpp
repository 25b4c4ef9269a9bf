#include "emails/message-field.h"

#include <QKeyEvent>

namespace {

// What separates a document's blocks in its characters.
constexpr QChar blockSeparator = QChar::ParagraphSeparator;

// The line ends of `text` that a plain text edit turns into block separators, in order.
QStringList lineBreaksOf(const QString& text) {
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

MessageField::MessageField(QWidget* parent) : QPlainTextEdit(parent) {}

void MessageField::setText(const QString& text) {
    if (text != this->text())
        setPlainText(text);
    remember(text);
}

void MessageField::remember(const QString& text) {
    m_given = text;
    m_givenRaw = document()->toRawText();
    m_givenBreaks = lineBreaksOf(text);
    if (m_givenBreaks.size() != m_givenRaw.count(blockSeparator))
        m_givenBreaks.clear();
    m_lineEnd = QStringLiteral("\n");
    for (const QString& end : std::as_const(m_givenBreaks)) {
        if (end == QLatin1String("\r\n") || end == QLatin1String("\r") || end == QLatin1String("\n")) {
            m_lineEnd = end;
            break;
        }
    }
}

QString MessageField::text() const {
    const QString raw = document()->toRawText();
    if (raw == m_givenRaw)
        return m_given;
    // The characters the user has not changed: the longest common start and end.
    const qsizetype shorter = qMin(raw.size(), m_givenRaw.size());
    qsizetype prefix = 0;
    while (prefix < shorter && raw[prefix] == m_givenRaw[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && raw[raw.size() - 1 - suffix] == m_givenRaw[m_givenRaw.size() - 1 - suffix])
        ++suffix;
    const bool known = !m_givenBreaks.isEmpty();
    const qsizetype changedEnd = raw.size() - suffix;
    // The given text's separators before the unchanged end start here.
    qsizetype breakIndex = 0;
    qsizetype suffixBreak =
        m_givenBreaks.size() - m_givenRaw.sliced(m_givenRaw.size() - suffix).count(blockSeparator);
    QString result;
    result.reserve(raw.size() + raw.size() / 8);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar ch = raw[i];
        if (ch != blockSeparator) {
            result += ch;
        } else if (known && i < prefix) {
            result += m_givenBreaks[breakIndex++];
        } else if (known && i >= changedEnd) {
            result += m_givenBreaks[suffixBreak++];
        } else {
            result += m_lineEnd;
        }
    }
    return result;
}

void MessageField::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
