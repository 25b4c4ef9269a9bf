/*
 * Decides which screen the workspace shows and builds it. The state of the workspace is first
 * reduced to a ScreenKey; ScreenSlot compares that key with the one it holds and asks for a new
 * screen only when they differ. makeWorkspaceScreen finds the maker for the key's kind in a table,
 * and the maker connects the page to the workspace through callbacks. Pages thus receive functions
 * instead of stores. Callbacks that use the workspace hold it by QPointer, since they may be
 * called after it has gone.
 */
#include "website-editor/shared-pages/workspace/workspace-screens.h"

#include "emails/emails-page.h"
#include "emails/google-sender-panel.h"
#include "emails/google-sender-store.h"
#include "foundation/errors.h"
#include "media/media-library.h"
#include "settings/ops-users-page.h"
#include "settings/ops-users-store.h"
#include "website-editor/favicon-links/favicon-links-page.h"
#include "website-editor/form-answers/form-answers-store.h"
#include "website-editor/form-answers/forms-page.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/shared-pages/workspace/section-editor.h"
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
#include "website-editor/trips/trip-editor.h"
#include "website-editor/trips/trips-page.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace {

// ---- the makers, one per kind

using Maker = QWidget* (*)(const ScreenKey&, const ScreenContext&);

QWidget* pageScreen(const ScreenKey& key, const ScreenContext& context) {
    QPointer<EditorWorkspace> workspace(&context.workspace);
    // The editor gets its save and busy functions as callbacks. Once the workspace has gone,
    // saving does nothing and busy reports false.
    auto* editor = new SectionEditor(
        key.section,
        [workspace] {
            if (workspace)
                workspace->saveDraft();
        },
        [workspace] { return workspace && workspace->busy(); }, context.state, context.workspace.settings(),
        context.parent);
    // Qt drops this connection when either object is destroyed, so a replaced editor needs no
    // disconnecting.
    QObject::connect(workspace, &EditorWorkspace::workspaceChanged, editor, &SectionEditor::redraw);
    return editor;
}

QWidget* faviconScreen(const ScreenKey&, const ScreenContext& context) {
    return new FaviconLinksPage(context.workspace.settings(), context.parent);
}

QWidget* tripsScreen(const ScreenKey&, const ScreenContext& context) {
    return new TripsPage(context.state, context.workspace.mediaFolders(), context.parent);
}

QWidget* tripScreen(const ScreenKey& key, const ScreenContext& context) {
    // The bindings are made for this one trip id, so the editor cannot be turned to another trip.
    // Another id gives another key, and with it a new editor.
    auto* editor = new TripEditor(boundTripEditorBindings(context.workspace, key.tripId), context.workspace.mediaFolders(),
                                  context.parent);
    QObject::connect(&context.workspace, &EditorWorkspace::workspaceChanged, editor, &TripEditor::refresh);
    return editor;
}

QWidget* mediaScreen(const ScreenKey&, const ScreenContext& context) {
    return new MediaLibrary(context.workspace.mediaStoreGetter(), false, {}, {}, context.workspace.settings(),
                            context.parent);
}

// The store of a tool's latest opening, asked for at each call of its screen,
// so that a screen kept while its tool is chosen again uses the new store.
template <typename Store>
std::function<std::shared_ptr<Store>()> latestStore(EditorWorkspace& workspace,
                                                    std::shared_ptr<Store> (EditorWorkspace::*ofOpening)() const) {
    // Calling the result looks the store up afresh, so it must be called for each request and its
    // answer not kept. ofOpening is a pointer to the getter, which lets the same code serve form
    // answers and Ops users.
    return [workspace = QPointer<EditorWorkspace>(&workspace), ofOpening] {
        std::shared_ptr<Store> current = workspace ? (workspace.data()->*ofOpening)() : nullptr;
        // A closed workspace and an opening without a store end in the same error. It is thrown
        // when the page makes a request, not when the screen is made.
        if (!current)
            throw StateError(QStringLiteral("An Ops connection is required."));
        return current;
    };
}

QWidget* formsScreen(const ScreenKey&, const ScreenContext& context) {
    const auto store = latestStore(context.workspace, &EditorWorkspace::formAnswersStoreOfOpening);
    return new FormsPage(
        context.state,
        [store](std::optional<QString> before) {
            // The list is loaded without waitlists; before is handed through unchanged for the
            // store to interpret.
            return store()->load(std::move(before), {.excludeWaitlists = true});
        },
        [store](QString submissionId, Json file) { return store()->download(std::move(submissionId), std::move(file)); },
        [workspace = QPointer<EditorWorkspace>(&context.workspace)](QString pagePath) {
            // This callback returns a task from the workspace, so with no workspace there is
            // nothing to return and it throws instead.
            if (!workspace)
                throw StateError(QStringLiteral("The workspace has closed."));
            return workspace->viewLiveForm(std::move(pagePath));
        },
        context.parent);
}

QWidget* emailScreen(const ScreenKey&, const ScreenContext& context) {
    // Bound for good to the stores of the first opening; their calls go straight
    // to the stores, so a rejected session is shown and never forgotten here.
    const std::shared_ptr<const EmailTemplatesStore> store = context.workspace.emailTemplatesStore();
    // The null test waits until a call is made, so the page can be built without a connection and
    // show the error itself. The lambda owns a share of the store, which keeps it alive as long as
    // the page holds the callback.
    const auto bound = [store] {
        if (!store)
            throw StateError(QStringLiteral("An Ops connection is required."));
        return store;
    };
    const std::shared_ptr<const GoogleSenderStore> senderStore = context.workspace.googleSenderStore();
    const auto sender = [senderStore] {
        if (!senderStore)
            throw StateError(QStringLiteral("An Ops connection is required."));
        return senderStore;
    };
    // The sending-account panel, made anew each time the page's list view is.
    const auto senderPanel = [sender](QWidget* parent) -> QWidget* {
        return new GoogleSenderPanel(
            [sender] { return sender()->load(); }, [sender] { return sender()->connect(); },
            [sender](QString senderId, std::optional<QString> expected) {
                return sender()->select(std::move(senderId), std::move(expected));
            },
            [sender](QString requestId, QString expected) {
                return sender()->verify(std::move(requestId), std::move(expected));
            },
            secureRandomBytes, parent);
    };
    auto* page = new EmailsPage([bound] { return bound()->load(); },
                                [bound](qint64 expectedVersion, qint64 selectionVersion, EmailTemplate draft) {
                                    return bound()->save(expectedVersion, selectionVersion, std::move(draft));
                                },
                                [bound](Json request) { return bound()->preview(std::move(request)); }, senderPanel,
                                secureRandomBytes, context.parent);
    page->setObjectName(QStringLiteral("ops-email-page"));
    return page;
}

QWidget* opsUsersScreen(const ScreenKey&, const ScreenContext& context) {
    // Unlike the email screen, this one follows the store of the latest opening, so a page that
    // was kept works with a new connection.
    const auto store = latestStore(context.workspace, &EditorWorkspace::opsUsersStoreOfOpening);
    return new OpsUsersPage([store] { return store()->load(); },
                            [store](QString email) { return store()->add(std::move(email)); },
                            [store](QString email) { return store()->remove(std::move(email)); }, context.parent);
}

// One row per kind that has a maker. Pages has no row, so asking makeWorkspaceScreen for it gives
// the unavailable screen; a new kind without a row would end there too.
const std::pair<ScreenKind, Maker> makers[] = {
    {ScreenKind::Page, &pageScreen},   {ScreenKind::Favicon, &faviconScreen},
    {ScreenKind::Trips, &tripsScreen}, {ScreenKind::Trip, &tripScreen},
    {ScreenKind::Media, &mediaScreen}, {ScreenKind::Forms, &formsScreen},
    {ScreenKind::Email, &emailScreen}, {ScreenKind::OpsUsers, &opsUsersScreen},
};

} // namespace

// An open tool wins over the section. Its key leaves the section at 0 and the trip empty, so
// changing the section beneath an open tool gives an equal key and the tool's screen is kept.
ScreenKey contentScreenKey(WorkspaceTool tool, int section, const QString& openTripId) {
    switch (tool) {
    case WorkspaceTool::Media:
        return {ScreenKind::Media};
    case WorkspaceTool::Forms:
        return {ScreenKind::Forms};
    case WorkspaceTool::Email:
        return {ScreenKind::Email};
    case WorkspaceTool::OpsUsers:
        return {ScreenKind::OpsUsers};
    case WorkspaceTool::None:
        break;
    }
    if (section == WebsiteSection::trips) {
        // With no tool, the Trips section and trip "t7", the key is Trip with "t7". Once the id is
        // empty the key becomes Trips, so the slot replaces the editor with the list.
        if (!openTripId.isEmpty())
            return {ScreenKind::Trip, section, openTripId};
        return {ScreenKind::Trips, section};
    }
    return {ScreenKind::Pages, section};
}

ScreenKey pageScreenKey(int section, bool faviconSelected) {
    // The section is left out on purpose of the key: the Favicon page is the same for all
    // sections, and equal keys keep it from being made again.
    if (faviconSelected)
        return {ScreenKind::Favicon};
    return {ScreenKind::Page, section};
}

// A linear search is enough for this short table, and the order of its rows does not matter while
// each kind appears once.
QWidget* makeWorkspaceScreen(const ScreenKey& key, const ScreenContext& context) {
    for (const auto& [kind, maker] : makers) {
        if (kind == key.kind)
            return maker(key, context);
    }
    return unavailableScreen(QString(), context.parent);
}

void ScreenSlot::show(const ScreenKey& key, const ScreenMaker& make) {
    // m_key is empty at first, and an empty optional differs from any key, so the first call makes
    // a screen. m_screen turns null by itself when the widget is deleted elsewhere, which forces a
    // new one even for the same key.
    if (key != m_key || !m_screen) {
        // deleteLater leaves the old screen alive until control returns to the event loop. A
        // signal handler of that screen may be what led here, and the old screen can still hold
        // the focus that turnStackTo moves.
        if (m_screen)
            m_screen->deleteLater();
        m_screen = make(key);
        m_key = key;
        m_stack->addWidget(m_screen);
    }
    // The focus on the screen replaced goes to the new one's first control.
    turnStackTo(m_stack, m_screen);
}
