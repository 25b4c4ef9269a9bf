#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"
#include "website-editor/shared-pages/editing/page-editor-layout.h"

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

    // The parts of the editor. Each fills a block of its own and returns what
    // shows its values; refresh() shows the group block and the profile block
    // below it, each made anew only when its key (which group or profile, by
    // position and id) changes, and the profile block shows its lists the same way.

    // The shown group: its drop-down, heading and ordering buttons.
    std::function<void()> groupPart(QWidget* block, int group);
    // The shown profile: its drop-down, texts, e-mail contacts, photos and placement.
    std::function<void()> profilePart(QWidget* block, int group, int member);
    // The place of a group without profiles.
    static std::function<void()> noProfilePart(QWidget* block);
    void addProfileTexts(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings, const ContentPath& member);
    void addPhotoNumber(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings, const QString& label,
                        ContentPath member, const char* key);
    // Swaps the entry at `from` of `list` with the one at `to` through change; `selected` becomes `to`.
    void moveEntry(Json* list, int from, int to, int& selected);
    // A heading, the place of the rows of the list at `path` (returned) and a
    // button that appends `entry` to the list, enabled while the page has that list.
    std::shared_ptr<KeyedBlock> addListSection(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings,
                                               const QString& heading, ContentPath path,
                                               const QString& addText, OpsIcon icon, Json entry);
    // The "Email contacts" section of the profile at `member`, and the rows of
    // the contacts at `shown` (the positions of its e-mail contacts).
    std::function<void()> contactsPart(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings,
                                       ContentPath member);
    std::function<void()> contactRows(QWidget* block, ContentPath contacts, QList<int> shown);
    // The "Profile photos" section of the profile at `member`, and the rows of its `count` photos.
    std::function<void()> photosPart(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings,
                                     ContentPath member);
    std::function<void()> photoRows(QWidget* block, ContentPath photos, int count);

    PageEditing m_editing;
    ContentBindings m_bindings;
    std::unique_ptr<KeyedBlock> m_group;
    std::unique_ptr<KeyedBlock> m_profile;
    int m_groupIndex = 0;
    int m_memberIndex = 0;
    bool m_removing = false;
};
