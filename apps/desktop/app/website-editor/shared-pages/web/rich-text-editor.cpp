#include "website-editor/shared-pages/web/rich-text-editor.h"

#include "foundation/assets.h"
#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/http-exchange.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/web/native-rich-editor.h"

#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

const char* const kFormat = "tiptap-v1";

// A JSON text that can stand inside an inline script element: no "<" or ">"
// can end the element, and no line or paragraph separator can end a line.
QString pageJson(const Json& value) {
    QString text = QString::fromUtf8(encodeJson(value));
    text.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    text.replace(QLatin1Char('>'), QLatin1String("\\u003e"));
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

void replaceFirst(QString& text, const QString& placeholder, const QString& value) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

// The dialog's size: 1000 by 740, or less on a screen too small for that,
// leaving room for the frame a window manager draws around it.
QSize editorDialogSize(const QWidget* dialog) {
    const QSize wanted(1000, 740);
    const QScreen* screen = dialog->screen();
    if (!screen)
        return wanted;
    return wanted.boundedTo(screen->availableGeometry().size() - QSize(24, 48));
}

RichContentEditor& installedRichContentEditor() {
    static RichContentEditor editor;
    return editor;
}

// The modal dialog around an editor; it ends with the applied document or nothing.
class RichEditorDialog : public QDialog {
  public:
    RichEditorDialog(Json document, QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Edit website content"));
        resize(editorDialogSize(this));

        auto* title = new QLabel(QStringLiteral("Edit website content"), this);
        title->setTextFormat(Qt::PlainText);
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 1.25);
        font.setBold(true);
        title->setFont(font);

        auto* close = new QToolButton(this);
        close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        close->setToolTip(QStringLiteral("Cancel editing"));
        close->setAccessibleName(QStringLiteral("Cancel editing"));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, &QDialog::reject);

        auto* header = new QHBoxLayout;
        header->addWidget(title);
        header->addStretch(1);
        header->addWidget(close);

        m_editor = new NativeRichEditor(
            std::move(document), false,
            [this](std::optional<Json> result) {
                if (m_closed)
                    return;
                m_result = std::move(result);
                if (m_result)
                    accept();
                else
                    reject();
            },
            this);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 16);
        layout->setSpacing(8);
        layout->addLayout(header);
        layout->addWidget(m_editor, 1);

        connect(this, &QDialog::finished, this, [this] {
            m_closed = true;
            m_reusable = m_editor->release();
        });
    }

    // The applied document; nothing unless the page applied one.
    std::optional<Json> appliedDocument() const { return m_closed ? m_result : std::nullopt; }

    // Finished, with a page that can show another document.
    bool reusable() const { return m_closed && m_reusable; }

    // A finished dialog edits `document` as if new, in the page it already
    // shows. False when that page cannot show it.
    bool editAnother(const Json& document) {
        if (!m_closed || !m_reusable || !m_editor->showAnother(document))
            return false;
        m_closed = false;
        m_reusable = false;
        m_result.reset();
        resize(editorDialogSize(this));
        return true;
    }

  private:
    NativeRichEditor* m_editor;
    std::optional<Json> m_result;
    bool m_closed = false;
    bool m_reusable = false;
};

// The last finished dialog, hidden, kept for the next editor above the same
// window: showing it again costs far less than a new window with a new web
// view in it. A dialog without a parent window is not kept (nothing would
// delete it before the web engine goes).
QPointer<RichEditorDialog> g_keptDialog;

RichEditorDialog* takeKeptDialog(QWidget* parent, const Json& document) {
    QPointer<RichEditorDialog> dialog = std::exchange(g_keptDialog, nullptr);
    if (!dialog)
        return nullptr;
    if (dialog->parentWidget() == parent && dialog->editAnother(document))
        return dialog;
    delete dialog.data();
    return nullptr;
}

void keepOrDelete(RichEditorDialog* dialog) {
    if (dialog->parentWidget() && !g_keptDialog && dialog->reusable())
        g_keptDialog = dialog;
    else
        dialog->deleteLater();
}

} // namespace

QString richEditorHtml(const Json& document, bool inlineEditing) {
    const QString path = assetPath(QStringLiteral("rich-text-editor.html"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(
            QStringLiteral("Cannot read the editor page %1: %2").arg(path, file.errorString()));
    const std::optional<QString> text = decodeUtf8(file.readAll());
    if (!text)
        throw FormatError(QStringLiteral("The editor page %1 is not UTF-8 text.").arg(path));

    QString html = *text;
    replaceFirst(html, QStringLiteral("window.inlineEditing=false;"),
                 inlineEditing ? QStringLiteral("window.inlineEditing=true;")
                               : QStringLiteral("window.inlineEditing=false;"));
    replaceFirst(html, QStringLiteral("__TARNWICK_ORIGIN__"), pageJson(Json("null")));
    // The document goes in last, so that no text inside it is taken for a placeholder.
    replaceFirst(html, QStringLiteral("__TARNWICK_CONTENT__"), pageJson(document));
    return html;
}

QString richEditorPageJson(const Json& document) {
    return pageJson(document);
}

std::optional<Json> richEditorResult(const QString& message) {
    const Json answer = parseJson(message.toUtf8());
    if (!answer.is_object())
        throw FormatError(QStringLiteral("Invalid rich editor response."));
    const Json& action = member(answer, "action");
    if (action == "cancel" && answer.size() == 1)
        return std::nullopt;
    if (action == "apply" && hasExactKeys(answer, {"action", "content"})) {
        const Json& content = member(answer, "content");
        if (hasExactKeys(content, {"format", "document"}) && member(content, "format") == kFormat &&
            member(content, "document").is_object())
            return content;
    }
    throw FormatError(QStringLiteral("Invalid rich document response."));
}

QCoro::Task<std::optional<Json>> editRichContent(QWidget* context, Json document) {
    QWidget* parent = context ? context->window() : nullptr;
    RichEditorDialog* dialog = takeKeptDialog(parent, document);
    if (!dialog)
        dialog = new RichEditorDialog(std::move(document), parent);
    // Taken when the dialog finishes, before it is kept or goes away; a
    // dialog destroyed with its parent leaves nothing.
    auto applied = std::make_shared<std::optional<Json>>();
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [applied, dialog] {
            *applied = dialog->appliedDocument();
            keepOrDelete(dialog);
        },
        Qt::SingleShotConnection);
    co_await dialogResult(dialog);
    co_return std::move(*applied);
}

QCoro::Task<std::optional<Json>> openRichContentEditor(QWidget* context, Json document) {
    const RichContentEditor editor = installedRichContentEditor();
    if (editor)
        return editor(context, std::move(document));
    return editRichContent(context, std::move(document));
}

void setRichContentEditor(RichContentEditor editor) {
    installedRichContentEditor() = std::move(editor);
}

RichContentInput::RichContentInput(Json document, std::function<void(const Json&)> onChanged, QWidget* parent)
    : QWidget(parent) {
    m_editor = new NativeRichEditor(
        std::move(document), true,
        [onChanged = std::move(onChanged)](std::optional<Json> result) {
            if (result)
                onChanged(*result);
        },
        this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
}
