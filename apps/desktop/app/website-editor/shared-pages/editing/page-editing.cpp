#include "website-editor/shared-pages/editing/page-editing.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/web/rich-text-editor.h"
#include "website-editor/shared-pages/web/site-preview.h"

namespace {

// The task of an edit that does not start.
QCoro::Task<> nothingToEdit() {
    co_return;
}

} // namespace

QCoro::Task<> editRichDocument(QPointer<QWidget> view, PageDraftPtr page, QString key,
                               std::function<void(Json document)> apply) {
    Json copy;
    try {
        copy = page->richField(key);
    } catch (const std::exception& error) {
        if (view)
            showNotice(view, errorText(error));
        co_return;
    }
    co_await editRichDocument(std::move(view), std::move(copy), std::move(apply));
}

QCoro::Task<> editRichDocument(QPointer<QWidget> view, Json copy, std::function<void(Json document)> apply) {
    try {
        std::optional<Json> document = co_await openRichContentEditor(view.data(), std::move(copy));
        if (!view || !document)
            co_return;
        apply(std::move(*document));
    } catch (const std::exception& error) {
        if (view)
            showNotice(view, errorText(error));
    }
}

PageEditing::PageEditing(QWidget* view, EditorState& state, PageDraftPtr page, Settings settings)
    : m_view(view), m_state(&state), m_page(std::move(page)), m_settings(std::move(settings)) {}

void PageEditing::change(const std::function<void()>& edit) const {
    m_state->editSupportingPage(*m_page, edit);
}

QCoro::Task<> PageEditing::rich(const QString& key) const {
    // The apply step runs only while the view is shown, so the state is still there.
    return editRichDocument(m_view, m_page, key, [state = m_state, page = m_page, key](Json document) {
        state->editSupportingPage(*page, [&] { page->editRichField(key, std::move(document)); });
    });
}

QCoro::Task<> PageEditing::richAt(const ContentPath& path) const {
    const PageDraftPtr page = m_page;
    const Json* document = page->websiteRecord ? contentAt(*page->websiteRecord, path) : nullptr;
    if (!document || !document->is_object()) {
        // The button is disabled for such an entry; nothing opens.
        if (m_view)
            showNotice(m_view, missingEntryTip(QStringLiteral("rich-text"), path));
        return nothingToEdit();
    }
    // The apply step runs only while the view is shown, so the state is still there.
    return editRichDocument(m_view, parseJson(encodeJson(*document)), [state = m_state, page, path](Json result) {
        Json* stored = page->websiteRecord ? contentAt(*page->websiteRecord, path) : nullptr;
        if (!stored || !stored->is_object())
            return; // the entry went away while the editor was open
        state->editSupportingPage(*page, [&] { *stored = std::move(result); });
    });
}

void PageEditing::pageField(const QString& label, const QString& text) const {
    m_state->editPage(*m_page, label, text);
}

void PageEditing::preview() const {
    showSitePreview(m_view, *m_state, SitePreviewPage{m_page->field(PageDraft::pageUrlField)}, m_settings);
}
