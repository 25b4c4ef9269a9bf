#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/keyed-blocks.h"
#include "website-editor/shared-pages/page-editor-layout.h"

#include <QPointer>
#include <memory>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

// The editor of the team page (template "team"): its groups of profiles, one
// group and one profile shown at a time through two drop-downs. The choice of
// group and profile is the editor's own and never marks the page; everything
// else is read from the page on refresh and changed through the editor state.
//
// A page without groups shows its heading, "Page URL", the preview and the
// invitation label, and no group or profile controls.
class TeamEditor : public PageEditorView {
    Q_OBJECT
  public:
    // StateError "This page is not a team page." for a page of another template.
    TeamEditor(EditorState& state, PageDraftPtr page, Settings settings = Settings::build(),
               QWidget* parent = nullptr);

    // The page's content (not a copy).
    Json& team() const;
    // The position of the shown group in "groups" and of the shown profile in its "members".
    int groupIndex() const { return m_groupIndex; }
    int memberIndex() const { return m_memberIndex; }

    // Shows the group at `index` and its first profile.
    void selectGroup(int index);
    // Shows the profile at `index` of the shown group.
    void selectMember(int index);
    // Moves the shown profile to the end of the group at `target` and shows it there.
    void moveMemberToGroup(int target);
    // Asks "Remove <name>?" and, on "Remove profile" while the editor is shown,
    // removes the shown profile and shows the group's first one.
    QCoro::Task<> removeMember();

    void refresh() override;

  private:
    static QCoro::Task<> runRemoveMember(QPointer<TeamEditor> self);
    // The "groups" list, or null when the page has none.
    Json* groups() const;
    // The "members" list of the group at `group`, or null.
    Json* members(int group) const;
    // The text at `key` of the object `record`, or the empty text.
    static QString textOf(const Json* record, const char* key);

    std::function<std::function<void()>(QWidget*)> groupMaker(int group);
    std::function<std::function<void()>(QWidget*)> profileMaker(int group, int member);
    void addProfileTexts(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings, const ContentPath& member);
    void addPhotoNumber(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings, const QString& label,
                        ContentPath member, const char* key);
    // Swaps the entry at `from` of `list` with the one at `to` through change; `selected` becomes `to`.
    void moveEntry(Json* list, int from, int to, int& selected);
    // A heading, the block of a list's entries and a button that appends `entry` to the list.
    struct ListSection {
        std::shared_ptr<KeyedBlock> entries;
        // The list, or null when the page has none (the button is then disabled).
        std::function<const Json*()> list;
    };
    ListSection addListSection(QVBoxLayout* layout, QWidget* block, const QString& heading, ContentPath path,
                               const QString& addText, OpsIcon icon, Json entry);
    // Runs `edit` on the list at `path` through change, when the page has that list.
    void editList(const ContentPath& path, const std::function<void(Json& list)>& edit);
    std::function<void()> addContacts(QVBoxLayout* layout, QWidget* block, ContentPath member);
    std::function<void()> addPhotos(QVBoxLayout* layout, QWidget* block, ContentPath member);

    PageEditing m_editing;
    ContentBindings m_bindings;
    std::unique_ptr<KeyedBlock> m_group;
    int m_groupIndex = 0;
    int m_memberIndex = 0;
    bool m_removing = false;
};
