#include "website-editor/shared-pages/controls/whole-text-view.h"

#include "foundation/off-thread.h"

#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextOption>
#include <QThread>
#include <memory>

struct WholeTextView::Prepared {
    std::unique_ptr<QTextDocument> document;
    QList<qsizetype> starts;
};

namespace {

const QLatin1Char kLineFeed('\n');

// Where Qt's plain text starts a new paragraph (a CR LF counts once).
bool isParagraphBreak(QChar c) {
    const char16_t code = c.unicode();
    return code == u'\n' || code == u'\r' || code == 0x2029 || code == 0xFDD0 || code == 0xFDD1;
}

// Where a piece of the paragraph starting at `start` ends when it may hold no
// more than wholeTextParagraphChars: after the last blank of its last quarter,
// else at the limit moved back to the start of a character (never between a
// letter and its marks, nor inside a surrogate pair) when one is near.
qsizetype pieceEnd(const QString& text, qsizetype start) {
    const qsizetype limit = start + wholeTextParagraphChars;
    for (qsizetype at = limit - 1; at >= limit - wholeTextParagraphChars / 4; --at) {
        if (text.at(at).isSpace())
            return at + 1;
    }
    const qsizetype windowEnd = std::min(text.size(), limit + 32);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.constData() + start, windowEnd - start);
    characters.setPosition(wholeTextParagraphChars);
    if (characters.isAtBoundary())
        return limit;
    const qsizetype before = characters.toPreviousBoundary();
    if (before >= wholeTextParagraphChars / 2)
        return start + before;
    return text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
}

// `text` as the document shows it, a line break where a paragraph was cut,
// and where each paragraph of the document starts in `text`.
std::pair<QString, QList<qsizetype>> piecesOf(const QString& text) {
    QString shown;
    QList<qsizetype> starts{0};
    qsizetype start = 0;  // of the paragraph being read
    qsizetype copied = 0; // how much of `text` is in `shown`
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size;) {
        const QChar c = text.at(at);
        if (isParagraphBreak(c)) {
            at += c == QLatin1Char('\r') && at + 1 < size && text.at(at + 1) == kLineFeed ? 2 : 1;
            start = at;
            starts.append(start);
            continue;
        }
        if (at - start < wholeTextParagraphChars) {
            ++at;
            continue;
        }
        const qsizetype end = pieceEnd(text, start);
        shown.append(QStringView(text).mid(copied, end - copied));
        shown.append(kLineFeed);
        copied = end;
        start = at = end;
        starts.append(start);
    }
    if (copied == 0)
        return {text, std::move(starts)};
    shown.append(QStringView(text).mid(copied));
    return {std::move(shown), std::move(starts)};
}

// The document of `text` for a plain-text view, made on any thread and handed to `home`.
WholeTextView::Prepared prepare(const QString& text, const QTextOption& option, QThread* home) {
    auto [shown, starts] = piecesOf(text);
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    document->setDefaultTextOption(option);
    document->setPlainText(shown);
    shown.clear();
    // What Copy reads relies on the paragraphs being the pieces; should they differ, Copy takes what is shown.
    if (document->blockCount() != starts.size())
        starts.clear();
    document->moveToThread(home);
    return {std::move(document), std::move(starts)};
}

// The selected part of a whole text, made when it is asked for (a selection
// of megabytes is not copied for the clipboard's selection each time it changes).
class WholeTextSelection : public QMimeData {
  public:
    WholeTextSelection(QString text, qsizetype from, qsizetype count)
        : m_text(std::move(text)), m_from(from), m_count(count) {}

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& format) const override { return format == QStringLiteral("text/plain"); }

  protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (format != QStringLiteral("text/plain"))
            return {};
        const QString part = m_text.mid(m_from, m_count);
        if (type.id() == QMetaType::QByteArray)
            return part.toUtf8();
        return part;
    }

  private:
    QString m_text;
    qsizetype m_from;
    qsizetype m_count;
};

} // namespace

WholeTextView::WholeTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

QCoro::Task<> WholeTextView::preparing(QPointer<WholeTextView> view, quint64 generation, QString text,
                                       QTextOption option) {
    QThread* home = view->thread();
    // Held in a variable, not awaited as a temporary: the compiler would destroy the work's capture twice.
    QCoro::Task<Prepared> making = offThread([text = std::move(text), option, home] { return prepare(text, option, home); });
    Prepared prepared = co_await std::move(making);
    // A view gone, or given another text meanwhile, lets the document go here, where it now lives.
    if (!view || view->m_generation != generation)
        co_return;
    view->adopt(std::move(prepared));
    view->m_ready = true;
    view->setPlaceholderText(QString());
    emit view->shown();
}

void WholeTextView::showText(const QString& text) {
    const quint64 generation = ++m_generation;
    m_text = text;
    ensurePolished();
    const QTextOption option = document()->defaultTextOption();
    if (text.size() <= wholeTextAtOnceChars) {
        m_ready = true;
        setPlaceholderText(QString());
        adopt(prepare(text, option, thread()));
        emit shown();
        return;
    }
    m_ready = false;
    adopt(prepare(QString(), option, thread()));
    m_starts.clear();
    setPlaceholderText(QStringLiteral("Opening the whole text…"));
    preparing(this, generation, text, option);
}

void WholeTextView::adopt(Prepared prepared) {
    // The view's first document is its text control's, which lets it go itself.
    const QPointer<QTextDocument> previous = document();
    QTextDocument* next = prepared.document.release();
    next->setParent(this);
    next->setDefaultFont(font());
    setDocument(next);
    m_starts = std::move(prepared.starts);
    if (previous && previous->parent() == this)
        delete previous;
}

void WholeTextView::selectWholeText() {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.setPosition(0, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

qsizetype WholeTextView::offsetOf(int position) const {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || block.blockNumber() >= m_starts.size())
        return m_text.size();
    return std::min(m_starts.at(block.blockNumber()) + (position - block.position()), m_text.size());
}

QString WholeTextView::textBetween(int from, int to) const {
    if (from > to)
        std::swap(from, to);
    if (m_starts.isEmpty() || !m_ready) {
        QTextCursor cursor(document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        return cursor.selection().toPlainText();
    }
    const qsizetype start = offsetOf(from);
    return m_text.mid(start, offsetOf(to) - start);
}

QMimeData* WholeTextView::createMimeDataFromSelection() const {
    if (m_starts.isEmpty() || !m_ready)
        return QPlainTextEdit::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    const qsizetype from = offsetOf(cursor.selectionStart());
    return new WholeTextSelection(m_text, from, offsetOf(cursor.selectionEnd()) - from);
}
