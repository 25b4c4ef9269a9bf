#pragma once

#include "website-editor/shared-pages/workspace/workspace-header.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class EditorState;
class EditorWorkspace;
class QStackedWidget;
class QWidget;

// The screens the workspace shows in its content area. Each kind has one
// maker (workspace-screens.cpp); a new screen is a new kind and its maker.
enum class ScreenKind {
    Pages,    // the pages panel (its body is a Page or Favicon screen)
    Page,     // the editor of a website section's page
    Favicon,  // the Favicon & Links page
    Trips,    // the trips list
    Trip,     // the trip editor of one trip
    Media,
    Forms,
    Email,
    OpsUsers,
};

// Which screen: its kind, the website section of a Page, the trip of a Trip.
struct ScreenKey {
    ScreenKind kind = ScreenKind::Trips;
    int section = 0;
    QString tripId;
    friend bool operator==(const ScreenKey&, const ScreenKey&) = default;
};

// The screen of the content area: the open tool's; with none, the trip editor
// of the open trip (`openTripId` not empty) or the trips list in the Trips
// section, and the pages panel in any other section.
ScreenKey contentScreenKey(WorkspaceTool tool, int section, const QString& openTripId);
// The body of the pages panel: the Favicon & Links page, or the page of `section`.
ScreenKey pageScreenKey(int section, bool faviconSelected);

// What a maker is given: the workspace (for bindings such as
// tripEditorBindings), its editor state, and the parent of the new screen.
struct ScreenContext {
    EditorWorkspace& workspace;
    EditorState& state;
    QWidget* parent = nullptr;
};

// Makes the screen of `key` (not the pages panel, which the workspace keeps).
QWidget* makeWorkspaceScreen(const ScreenKey& key, const ScreenContext& context);

using ScreenMaker = std::function<QWidget*(const ScreenKey& key)>;

// One place of a stack of screens that shows the screen of one key at a time:
// the screen is made when the key changes (or its screen has gone), and the
// one it replaces is deleted.
class ScreenSlot {
  public:
    explicit ScreenSlot(QStackedWidget* stack) : m_stack(stack) {}
    // Shows the screen of `key`, made by `make` unless it is already there.
    void show(const ScreenKey& key, const ScreenMaker& make);
    QWidget* screen() const { return m_screen; }
    QStackedWidget* stack() const { return m_stack; }

  private:
    QStackedWidget* m_stack;
    QPointer<QWidget> m_screen;
    std::optional<ScreenKey> m_key;
};
