/*
 * Edits a page whose template is "team": a list of groups whose members carry texts, e-mail
 * contacts and photos. One group and one profile are shown at a time, picked by m_groupIndex and
 * m_memberIndex. refresh() brings both indexes into range, then shows a group block and a profile
 * block under keys made of positions and ids. The builder methods create controls and return a
 * function that later loads values into them. Handlers keep the positions they were built with,
 * look the records up again when they run, and store edits through m_editing or the bindings.
 */
#include "website-editor/about-us/team-editor.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/website/trip-draft.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

namespace {

const QString teamTemplate = QStringLiteral("team");
const QString mailto = QStringLiteral("mailto:");

// Shows `items` with the one at `current` chosen, without reporting a choice.
void showChoices(QComboBox* combo, const QStringList& items, int current) {
    // The blocker silences the combo until the function returns, covering the clear, the refill
    // and the new index, each of which would otherwise emit index signals.
    const QSignalBlocker quiet(combo);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown.append(combo->itemText(i));
    // The entries are rebuilt only when the texts differ, so an ordinary refresh leaves the list
    // alone and just sets the index.
    if (shown != items) {
        combo->clear();
        combo->addItems(items);
    }
    combo->setCurrentIndex(current);
}

// The address of an e-mail contact (its href after "mailto:"), or nothing
// when the contact is not an e-mail contact.
std::optional<QString> emailAddress(const Json& contact) {
    const std::optional<QString> href = contentText(contact, Json::array({"href"}));
    // An empty href counts as an e-mail contact with an empty address, because mid() past the end
    // gives an empty string. "mailto:" alone also gives an empty address, while an href starting
    // with "tel:" gives nothing.
    if (!href || !(href->isEmpty() || href->startsWith(mailto)))
        return std::nullopt;
    return href->mid(mailto.size());
}

} // namespace

// The lambda keeps its own copy of the page pointer and fetches the content on each call, so the
// bindings do not depend on a reference taken once.
TeamEditor::TeamEditor(EditorState& state, PageDraftPtr page, Settings settings, QWidget* parent)
    : PageEditorView(parent), m_editing(this, state, page, std::move(settings)),
      m_bindings(m_editing, [page]() -> Json& { return page->contentForTemplate(teamTemplate); }) {
    setObjectName(QStringLiteral("TeamEditor"));
    team(); // a page of another template fails here
    QVBoxLayout* layout = panelColumn(this);
    QWidget* body = layout->parentWidget();

    addPageTop(layout, body, m_bindings, m_editing, QStringLiteral("Preview Team page"),
               QStringLiteral("Meet The Team"), {PageDraft::pageUrlField});

    // Both blocks start empty and are filled by refresh(), which uses them without a null test, so
    // they must be created before the call at the end of this constructor.
    m_group = std::make_unique<KeyedBlock>(layout);
    m_profile = std::make_unique<KeyedBlock>(layout);

    layout->addSpacing(20);
    layout->addWidget(dividerLine(body));
    layout->addSpacing(16);
    addSectionHeading(layout, QStringLiteral("Join the team link"), body);
    layout->addWidget(
        m_bindings.textField(QStringLiteral("Invitation button label"), Json::array({"cta", "label"}), body));
    layout->addWidget(
        new Note(QStringLiteral("Choose profile photos from your computer. Use Save draft to keep your changes."),
                 body));

    refresh();
}

Json& TeamEditor::team() const {
    return m_editing.page()->contentForTemplate(teamTemplate);
}

// The result points into the page's content, so writing through it changes the page. It is null
// when "groups" is missing or is not an array. Callers fetch it afresh instead of keeping it,
// since edits to the arrays can move their elements.
Json* TeamEditor::groups() const {
    Json* list = contentAt(team(), Json::array({"groups"}));
    return list && list->is_array() ? list : nullptr;
}

Json* TeamEditor::members(int group) const {
    Json* list = contentAt(team(), Json::array({"groups", group, "members"}));
    return list && list->is_array() ? list : nullptr;
}

// A null record and a missing text both give an empty string, so keys, titles and names can be put
// together without testing each entry.
QString TeamEditor::textOf(const Json* record, const char* key) {
    return record ? contentText(*record, Json::array({key})).value_or(QString()) : QString();
}

// The member index belongs to the group being left, so it goes back to the first profile.
// Selection is state of the view and not of the page, which is why this calls refresh() directly
// and makes no change through m_editing.
void TeamEditor::selectGroup(int index) {
    m_groupIndex = index;
    m_memberIndex = 0;
    refresh();
}

void TeamEditor::selectMember(int index) {
    m_memberIndex = index;
    refresh();
}

void TeamEditor::refresh() {
    m_bindings.refresh();
    Json* list = groups();
    const int count = list ? int(list->size()) : 0;
    // An index can fall out of range when the lists change outside this view. It then goes back to
    // 0: with 2 groups, index 2 becomes 0 and index 1 stays.
    if (m_groupIndex < 0 || m_groupIndex >= count)
        m_groupIndex = 0;
    // With no groups there is no entry 0 to read, so both blocks are emptied before anything below
    // indexes the list.
    if (count == 0) {
        m_group->clear();
        m_profile->clear();
        return;
    }
    const Json* memberList = members(m_groupIndex);
    const int memberCount = memberList ? int(memberList->size()) : 0;
    if (m_memberIndex < 0 || m_memberIndex >= memberCount)
        m_memberIndex = 0;
    // The builders capture these copies and not the members, so a block's handlers keep the
    // positions it was built for even after the selection moves on.
    const int group = m_groupIndex;
    const int member = m_memberIndex;
    // Position and id together name the group, for example "1/guides" for the second group with id
    // "guides". Reordering groups changes the key, while editing a title does not.
    const QString groupKey =
        QString::number(group) + QLatin1Char('/') + textOf(&(*list)[size_t(group)], "id");
    m_group->show(groupKey, [this, group](QWidget* block) { return groupPart(block, group); });
    // An empty group gets its own key, such as "1/guides none", which differs from the key of a
    // profile in that group, such as "1/guides 0/m3".
    if (memberCount == 0) {
        m_profile->show(groupKey + QStringLiteral(" none"), noProfilePart);
        return;
    }
    const QString profileKey = groupKey + QLatin1Char(' ') + QString::number(member) + QLatin1Char('/') +
                               textOf(&(*memberList)[size_t(member)], "id");
    m_profile->show(profileKey,
                    [this, group, member](QWidget* block) { return profilePart(block, group, member); });
}

// ---------------------------------------------------------------- the group

std::function<void()> TeamEditor::groupPart(QWidget* block, int group) {
    auto* layout = marginFree(new QVBoxLayout(block), 0);
    layout->addWidget(dividerLine(block));
    layout->addSpacing(16);
    QComboBox* choice = labelledChoice(QStringLiteral("Team group"), layout, block);
    connect(choice, &QComboBox::activated, this, [this](int index) { selectGroup(index); });

    // The returned function shares ownership of these bindings, so they last as long as that
    // function does. They are separate from m_bindings because their fields belong to this block,
    // which can be replaced while the editor stays.
    auto bindings = std::make_shared<ContentBindings>(m_editing, [this]() -> Json& { return team(); });
    layout->addWidget(
        bindings->textField(QStringLiteral("Group heading"), Json::array({"groups", group, "title"}), block));
    const auto [groupUp, groupDown] =
        addMoveButtons(layout, block, QStringLiteral("Move group up"), QStringLiteral("Move group down"),
                       [this, group](int step) { moveEntry(groups(), group, group + step, m_groupIndex); });
    // Plain pointers are taken because a lambda cannot capture structured bindings before C++20.
    QPushButton* up = groupUp;
    QPushButton* down = groupDown;
    layout->addSpacing(20);

    return [this, group, choice, bindings, up, down] {
        // refresh() shows this block only when the list has at least one group, which is why
        // groups() is dereferenced without a test.
        const Json& list = *groups();
        QStringList titles;
        for (const Json& each : list)
            titles.append(textOf(&each, "title"));
        showChoices(choice, titles, group);
        bindings->refresh();
        // The ends of the list have nowhere to go: with 3 groups, "up" is off for index 0 and
        // "down" is off for index 2.
        up->setEnabled(group > 0);
        down->setEnabled(group < int(list.size()) - 1);
    };
}

std::function<void()> TeamEditor::noProfilePart(QWidget* block) {
    auto* column = marginFree(new QVBoxLayout(block), 0);
    column->addWidget(
        plainLabel(QStringLiteral("This group has no profiles."), QStringLiteral("PageEditorNote"), block));
    // The label is fixed text with nothing to reload, so the returned function is empty.
    return {};
}

// Swaps two entries of a list and makes the selection follow the moved one. `selected` is a
// reference to m_groupIndex or m_memberIndex, so one method serves both lists. A step beyond
// either end is ignored: from 0 with step -1, `to` is -1 and nothing changes.
void TeamEditor::moveEntry(Json* list, int from, int to, int& selected) {
    if (!list || to < 0 || to >= int(list->size()))
        return;
    // The index is set inside the change together with the swap, so whatever runs once the change
    // is finished sees the new order and the matching selection.
    m_editing.change([&] {
        std::swap((*list)[size_t(from)], (*list)[size_t(to)]);
        selected = to;
    });
}

// ---------------------------------------------------------------- the profile

std::function<void()> TeamEditor::profilePart(QWidget* block, int group, int member) {
    // The base path for everything in the block: group 0 and member 2 give groups/0/members/2, and
    // the thumbnail below adds photos/0/src to it.
    const ContentPath path = Json::array({"groups", group, "members", member});
    auto* layout = marginFree(new QVBoxLayout(block), 0);
    QComboBox* choice = labelledChoice(QStringLiteral("Profile"), layout, block);
    choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(choice, &QComboBox::activated, this, [this](int index) { selectMember(index); });

    auto bindings = std::make_shared<ContentBindings>(m_editing, [this]() -> Json& { return team(); });
    auto* top = new QHBoxLayout();
    top->setSpacing(16);
    PhotoPreview* first =
        bindings->photo(subPath(subPath(subPath(path, "photos"), 0), "src"), PreviewFit::Cover, block);
    top->addWidget(first, 0, Qt::AlignVCenter);
    QLabel* name = plainLabel(QString(), QStringLiteral("TeamProfileName"), block);
    name->setWordWrap(true);
    top->addWidget(name, 1, Qt::AlignVCenter);
    layout->addLayout(top);
    layout->addSpacing(16);

    addProfileTexts(layout, block, *bindings, path);
    // The contact and photo lists can grow and shrink while the same profile stays selected, so
    // each returns its own refresh function, called from the one returned at the end.
    const std::function<void()> contacts = contactsPart(layout, block, *bindings, path);
    const std::function<void()> photos = photosPart(layout, block, *bindings, path);

    layout->addSpacing(8);
    addSectionHeading(layout, QStringLiteral("Profile placement"), block);
    const auto [memberUp, memberDown] = addMoveButtons(
        layout, block, QStringLiteral("Move up"), QStringLiteral("Move down"),
        [this, group, member](int step) { moveEntry(members(group), member, member + step, m_memberIndex); });
    QPushButton* up = memberUp;
    QPushButton* down = memberDown;
    layout->addSpacing(12);

    auto* otherGroup = new QToolButton(block);
    otherGroup->setObjectName(QStringLiteral("MoveProfileToGroup"));
    otherGroup->setText(QStringLiteral("Move to another group"));
    otherGroup->setAccessibleName(QStringLiteral("Move to another group"));
    otherGroup->setToolTip(QStringLiteral("Move profile to group"));
    otherGroup->setProperty("variant", QStringLiteral("menu"));
    // A click opens the menu at once; the button has no action of its own. The menu's entries are
    // filled in on refresh.
    otherGroup->setPopupMode(QToolButton::InstantPopup);
    otherGroup->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    otherGroup->setIcon(opsIcon(OpsIcon::ArrowForward));
    otherGroup->setMenu(new QMenu(otherGroup));
    QPushButton* remove = iconTextButton(QStringLiteral("Remove profile"), OpsIcon::Delete, block);
    connect(remove, &QPushButton::clicked, this, [this] { removeMember(); });
    auto* last = new QHBoxLayout();
    last->setSpacing(12);
    layout->addLayout(last);
    last->addWidget(otherGroup);
    last->addWidget(remove);
    last->addStretch(1);

    return [this, group, member, choice, bindings, first, name, contacts, photos, up, down, otherGroup] {
        const Json& list = *members(group);
        QStringList names;
        for (const Json& each : list)
            names.append(textOf(&each, "name"));
        showChoices(choice, names, member);
        bindings->refresh();
        const Json& record = list[size_t(member)];
        const Json* photoList = contentAt(record, Json::array({"photos"}));
        // The thumbnail is bound to photo 0, so it is hidden when the profile has no photos.
        first->setVisible(photoList && photoList->is_array() && !photoList->empty());
        name->setText(textOf(&record, "name"));
        contacts();
        photos();
        up->setEnabled(member > 0);
        down->setEnabled(member < int(list.size()) - 1);

        QMenu* menu = otherGroup->menu();
        // The menu is refilled on each refresh because group titles and their order can change
        // while this profile stays shown. clear() also deletes the actions the menu owns, and
        // their connections go with them.
        menu->clear();
        const Json& groupList = *groups();
        for (int target = 0; target < int(groupList.size()); ++target) {
            if (target == group)
                continue;
            QAction* action = menu->addAction(buttonText(textOf(&groupList[size_t(target)], "title")));
            // A group without a member array stays listed but cannot be chosen, since there is
            // nothing to append the profile to.
            action->setEnabled(members(target) != nullptr);
            connect(action, &QAction::triggered, this, [this, target] { moveMemberToGroup(target); });
        }
        // With a single group the loop adds no entry, and the button is turned off instead of
        // opening an empty menu.
        otherGroup->setEnabled(!menu->isEmpty());
    };
}

void TeamEditor::addProfileTexts(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings,
                                 const ContentPath& member) {
    layout->addWidget(bindings.textField(QStringLiteral("Profile name"), subPath(member, "name"), block));
    layout->addWidget(bindings.textField(QStringLiteral("Role"), subPath(member, "role"), block));

    const ContentPath biography = subPath(member, "biography");
    QPushButton* edit = bindings.richButton(
        QStringLiteral("biography"), biography,
        [this, member, biography] {
            const Json* document = contentAt(team(), biography);
            if (!document || !document->is_object())
                return;
            // The rich-text editor gets a copy of the document, so the page stays as it is until
            // the callback delivers the applied version. The member is looked up again there,
            // because the page may have changed while the editor was open.
            editRichDocument(this, Json(*document), [this, member](Json applied) {
                Json* record = contentAt(team(), member);
                if (!record || !record->is_object())
                    return;
                m_editing.change([&] { (*record)["biography"] = std::move(applied); });
            });
        },
        block);
    edit->setIcon(opsIcon(OpsIcon::EditNote, QColor(0x1f, 0x29, 0x33)));
    edit->setIconSize(QSize(16, 16));
    layout->addWidget(edit, 0, Qt::AlignLeft);
    layout->addSpacing(16);

    // The fallback is a function and not a fixed text, so the member's id is read from the page at
    // the time it is asked for.
    layout->addWidget(bindings.optionalTextField(
        QStringLiteral("Profile URL name"), subPath(member, "profile_slug"),
        [this, member] { return textOf(contentAt(team(), member), "id"); }, block));
    addPhotoNumber(layout, block, bindings, QStringLiteral("Backdrop photo number"), member, "hero_index");
    addPhotoNumber(layout, block, bindings, QStringLiteral("Biography portrait photo number"), member,
                   "portrait_index");
    layout->addWidget(bindings.optionalTextField(QStringLiteral("Backdrop crop position"),
                                                 subPath(member, "hero_position"),
                                                 [] { return QStringLiteral("center 40%"); }, block));
    layout->addWidget(bindings.optionalTextField(QStringLiteral("Directory photo crop position"),
                                                 subPath(member, "card_position"),
                                                 [] { return QStringLiteral("center top"); }, block));
}

// Edits an index into the profile's photos. People see numbers from 1 while the page stores them
// from 0, so photo 3 is stored as 2. The setter and the refresh function both go through
// `editable`, so they agree on which entries may be edited.
void TeamEditor::addPhotoNumber(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings,
                                const QString& label, ContentPath member, const char* key) {
    // The member when its entry is missing or a whole number.
    const auto editable = [this, member, key]() -> Json* {
        Json* record = contentAt(team(), member);
        if (!record || !record->is_object())
            return nullptr;
        // An entry of another type, such as a text, makes the result null; the field is then
        // marked as not present and typing in it stores nothing. The test for end() comes first
        // because there is no value to inspect there.
        const auto found = record->find(key);
        return found == record->end() || isWholeNumber(*found) ? record : nullptr;
    };
    auto* field = new DraftField(
        label, QString(),
        [this, editable, key](const QString& text) {
            Json* record = editable();
            const std::optional<qint64> number = parseWholeNumber(text);
            if (!record || !number)
                return;
            const Json* photos = contentAt(*record, Json::array({"photos"}));
            // A missing photo list counts as 0 photos, and the range test below then refuses every
            // number. With 3 photos, 1 to 3 are accepted.
            const qint64 count = photos && photos->is_array() ? qint64(photos->size()) : 0;
            if (*number < 1 || *number > count)
                return; // not a photo of this profile: nothing is stored
            m_editing.change([&] { (*record)[key] = *number - 1; });
        },
        1, {}, {}, block);
    const ContentPath path = subPath(member, key);
    // The cast in this function relies on the control being the DraftField registered here.
    bindings.add(field, [this, editable, path](QWidget* control) {
        const bool present = editable() != nullptr;
        markPresent(control, present, missingEntryTip(QStringLiteral("whole-number"), path));
        if (!present)
            return;
        const Json* stored = contentAt(team(), path);
        // A missing entry is shown as 1, the first photo, without writing anything to the page.
        static_cast<DraftField*>(control)->setValue(QString::number(stored ? stored->get<qint64>() + 1 : 1));
    });
    layout->addWidget(field);
}

// ---------------------------------------------------------------- lists of a profile

std::shared_ptr<KeyedBlock> TeamEditor::addListSection(QVBoxLayout* layout, QWidget* block,
                                                       ContentBindings& bindings, const QString& heading,
                                                       ContentPath path, const QString& addText, OpsIcon icon,
                                                       Json entry) {
    // Lays out what contacts and photos have in common: a heading, the rows and a button that
    // appends `entry`. The rows come back empty, and the caller's refresh function decides when
    // and how they are filled.
    addSectionHeading(layout, heading, block);
    auto rows = std::make_shared<KeyedBlock>(layout);
    QPushButton* add = iconTextButton(addText, icon, block);
    // The handler captures the path and a copy of the entry, and edits through the editor's own
    // m_bindings. The `bindings` parameter belongs to the block, so the handler does not hold on
    // to it.
    connect(add, &QPushButton::clicked, this,
            [this, path, entry] { m_bindings.editList(path, [&](Json& list) { list.push_back(entry); }); });
    bindings.bindToList(add, path);
    layout->addWidget(add, 0, Qt::AlignLeft);
    layout->addSpacing(24);
    return rows;
}

// ---------------------------------------------------------------- e-mail contacts

std::function<void()> TeamEditor::contactsPart(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings,
                                               ContentPath member) {
    const ContentPath path = subPath(member, "contacts");
    layout->addSpacing(8);
    const std::shared_ptr<KeyedBlock> rows = addListSection(
        layout, block, bindings, QStringLiteral("Email contacts"), path, QStringLiteral("Add email contact"),
        OpsIcon::Plus, Json{{"label", "Email"}, {"href", "mailto:"}});
    return [this, path, rows] {
        const Json* list = contentAt(team(), path);
        // Only e-mail contacts get a row, but each keeps its position in the full list. With
        // e-mail, web link, e-mail, `shown` is 0 and 2 and the key is "0,2"; editing the second
        // row then writes to contact 2 and leaves the link alone.
        QList<int> shown;
        QStringList key;
        for (int i = 0; list && list->is_array() && i < int(list->size()); ++i) {
            if (emailAddress((*list)[size_t(i)])) {
                shown.append(i);
                key.append(QString::number(i));
            }
        }
        rows->show(key.join(QLatin1Char(',')),
                   [this, path, shown](QWidget* block) { return contactRows(block, path, shown); });
    };
}

std::function<void()> TeamEditor::contactRows(QWidget* block, ContentPath path, QList<int> shown) {
    auto* column = marginFree(new QVBoxLayout(block), 0);
    QList<std::pair<int, DraftField*>> fields;
    for (const int i : shown) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        auto* field = new DraftField(
            QStringLiteral("Email address"), QString(),
            [this, path, i](const QString& text) {
                Json* contact = contentAt(team(), subPath(path, i));
                if (!contact || !contact->is_object())
                    return;
                // The prefix is put back on each edit. Clearing the field still leaves "mailto:",
                // so the entry goes on counting as an e-mail contact and keeps its row.
                m_editing.change([&] { (*contact)["href"] = jsonText(mailto + trimText(text)); });
            },
            1, {}, {}, block);
        QPushButton* remove = iconButton(OpsIcon::Close, QStringLiteral("Remove email contact"), block);
        connect(remove, &QPushButton::clicked, this, [this, path, i] {
            // `i` is the position in the full contact list and not the row number, so contacts
            // that have no row are left in place.
            m_bindings.editList(path, [i](Json& list) { list.erase(list.begin() + i); });
        });
        row->addWidget(field, 1);
        row->addWidget(remove, 0, Qt::AlignVCenter);
        column->addLayout(row);
        fields.append({i, field});
    }
    return [this, path, fields] {
        const Json* list = contentAt(team(), path);
        // The captured positions match the list because contactsPart() puts the same positions
        // into the block's key before showing the rows.
        for (const auto& [i, field] : fields)
            field->setValue(emailAddress((*list)[size_t(i)]).value_or(QString()));
    };
}

// ---------------------------------------------------------------- profile photos

std::function<void()> TeamEditor::photosPart(QVBoxLayout* layout, QWidget* block, ContentBindings& bindings,
                                             ContentPath member) {
    const ContentPath path = subPath(member, "photos");
    const std::shared_ptr<KeyedBlock> rows = addListSection(
        layout, block, bindings, QStringLiteral("Profile photos"), path,
        QStringLiteral("Add photo reference"), OpsIcon::AddPhoto, Json{{"src", ""}, {"alt", ""}});
    return [this, path, rows] {
        const Json* list = contentAt(team(), path);
        const int count = list && list->is_array() ? int(list->size()) : 0;
        // The key is just the number of photos. Swapping two photos leaves it the same, and the
        // bindings load the new values into the existing rows; adding or removing one changes it.
        rows->show(QString::number(count),
                   [this, path, count](QWidget* block) { return photoRows(block, path, count); });
    };
}

std::function<void()> TeamEditor::photoRows(QWidget* block, ContentPath path, int count) {
    auto* column = marginFree(new QVBoxLayout(block), 0);
    auto bindings = std::make_shared<ContentBindings>(m_editing, [this]() -> Json& { return team(); });
    // The path is captured by value, and each button copies this helper, so the handlers do not
    // depend on this method's locals after it returns.
    const auto change = [this, path](const std::function<void(Json& list)>& edit) {
        m_bindings.editList(path, edit);
    };
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i + 1);
        const ContentPath photo = subPath(path, i);
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        row->addWidget(bindings->photo(subPath(photo, "src"), PreviewFit::Cover, block));
        row->addWidget(plainLabel(QStringLiteral("Photo ") + n, QStringLiteral("PhotoEntryLabel"), block), 0,
                       Qt::AlignVCenter);
        row->addStretch(1);
        QPushButton* up =
            iconButton(OpsIcon::ArrowUp, QStringLiteral("Move photo ") + n + QStringLiteral(" up"), block);
        // The first row's button is off, so i - 1 in the handler is at least 0. There is no "down"
        // button; moving the next photo up has the same effect.
        up->setEnabled(i > 0);
        connect(up, &QPushButton::clicked, this, [change, i] {
            change([i](Json& list) { std::swap(list[size_t(i - 1)], list[size_t(i)]); });
        });
        QPushButton* remove = iconButton(OpsIcon::Close, QStringLiteral("Remove photo ") + n, block);
        // A profile's only photo cannot be removed with this button, so the list is not emptied
        // from here.
        remove->setEnabled(count != 1);
        connect(remove, &QPushButton::clicked, this,
                [change, i] { change([i](Json& list) { list.erase(list.begin() + i); }); });
        row->addWidget(up, 0, Qt::AlignTop);
        row->addWidget(remove, 0, Qt::AlignTop);
        column->addLayout(row);
        column->addSpacing(8);
        column->addWidget(bindings->textField(QStringLiteral("Photo ") + n + QStringLiteral(" URL"),
                                              subPath(photo, "src"), block));
        column->addWidget(bindings->textField(QStringLiteral("Photo ") + n + QStringLiteral(" description"),
                                              subPath(photo, "alt"), block));
        column->addSpacing(8);
    }
    return [bindings] { bindings->refresh(); };
}

// ---------------------------------------------------------------- moving and removing profiles

void TeamEditor::moveMemberToGroup(int target) {
    // Moves the selected profile to the end of another group and follows it there. The same group
    // is refused, as is a selection beyond the list.
    Json* from = members(m_groupIndex);
    Json* to = members(target);
    if (!from || !to || target == m_groupIndex || m_memberIndex >= int(from->size()))
        return;
    m_editing.change([&] {
        // The profile is taken out before its slot is erased, then appended. Moving member 1 of 3
        // into a group of 2 leaves 2 behind and makes 3 there, so the selection becomes the target
        // group with member 2.
        Json moved = std::move((*from)[size_t(m_memberIndex)]);
        from->erase(from->begin() + m_memberIndex);
        to->push_back(std::move(moved));
        m_groupIndex = target;
        m_memberIndex = int(to->size()) - 1;
    });
}

QCoro::Task<> TeamEditor::removeMember() {
    // The coroutine is handed the editor as a QPointer, which becomes null if the editor is
    // destroyed while the question is open.
    return runRemoveMember(this);
}

QCoro::Task<> TeamEditor::runRemoveMember(QPointer<TeamEditor> self) {
    // m_removing stays set while the question is open, so a second click on the button does not
    // open another.
    if (!self || self->m_removing)
        co_return;
    const int group = self->m_groupIndex;
    const int member = self->m_memberIndex;
    const Json* list = self->members(group);
    if (!list || member >= int(list->size()))
        co_return;
    // A full copy, because the page can change during the wait; it supplies the name in the
    // question and is compared with the stored profile afterwards.
    const Json removed = (*list)[size_t(member)];
    self->m_removing = true;
    try {
        QDialog* dialog = messageDialog(
            self, QStringLiteral("Remove ") + textOf(&removed, "name") + QStringLiteral("?"),
            QStringLiteral("This removes the profile from your working website. Save draft to keep the removal. "
                           "The live website is unchanged."),
            false, {{QStringLiteral("Cancel"), false, 2}, {QStringLiteral("Remove profile"), true, 1}});
        const int answer = co_await dialogResult(dialog);
        // The editor may be gone once the wait ends, so this test must come before any use of its
        // members.
        if (!self)
            co_return;
        // Cleared before the checks below, so that returning early from them does not leave the
        // button blocked.
        self->m_removing = false;
        // The list is fetched again and the profile at the old position compared with the copy. If
        // it was edited or another profile now sits there, nothing is removed. Only answer 1, the
        // "Remove profile" button, goes ahead.
        Json* now = self->members(group);
        // Only the profile the question named is removed.
        if (answer != 1 || !now || member >= int(now->size()) || (*now)[size_t(member)] != removed)
            co_return;
        self->m_editing.change([&] {
            now->erase(now->begin() + member);
            // The old index may now be past the end, so the selection returns to the first
            // profile.
            self->m_memberIndex = 0;
        });
    } catch (const std::exception& error) {
        // Reached when the dialog or the change throws. The flag is reset so the profile can be
        // removed on a later try, and the error is shown only if the editor still exists.
        if (self) {
            self->m_removing = false;
            showNotice(self, errorText(error));
        }
    }
}
