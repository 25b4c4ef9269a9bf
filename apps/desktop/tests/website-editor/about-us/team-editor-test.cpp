// The team editor used as a user would: choosing a group and a profile,
// typing in their fields, ordering and moving profiles, photos and contacts,
// and answering the removal question; what each leaves in the page content.
#include "support/fake-rich-editor.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "website-editor/about-us/team-editor.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The name also becomes the text of the biography, so a test can tell whose biography was opened.
// The role is the same for everyone.
Json profile(const char* id, const char* name, Json photos, Json contacts) {
    return Json{{"id", id},
                {"name", name},
                {"role", "Guide"},
                {"biography", richParagraph(name)},
                {"photos", std::move(photos)},
                {"contacts", std::move(contacts)}};
}

// The description repeats the address, so each photo can be recognised by either of its entries
// after a move.
Json photo(const char* src) {
    return Json{{"src", src}, {"alt", src}};
}

// Three groups: Guides (Ada with two photos and a telephone contact before her
// e-mail, Ben with one photo), Medics (Cy alone) and Board (no profiles).
Json teamContent() {
    Json ada = profile("ada", "Ada Moss", Json::array({photo("/a1.jpg"), photo("/a2.jpg")}),
                       Json::array({{{"label", "Phone"}, {"href", "tel:+15550100"}},
                                    {{"label", "Email"}, {"href", "mailto:ada@example.org"}}}));
    // Only Ada stores a URL name and a backdrop photo number. Nobody stores a portrait number or a
    // crop position, which leaves room for the tests of values that are shown before they are ever
    // written.
    ada["profile_slug"] = "ada-moss";
    // Counted from 0, so this is her second photo, and the field shows it as 2.
    ada["hero_index"] = 1;
    return Json{{"id", "page-team"},
                {"template", "team"},
                {"title", "Our Team"},
                {"path", "/team/"},
                {"cta", {{"label", "Teach with us"}, {"href", "/careers/"}}},
                {"groups",
                 Json::array({{{"id", "guides"},
                               {"title", "Guides"},
                               {"members", Json::array({ada, profile("ben", "Ben Ash", Json::array({photo("/b.jpg")}),
                                                                     Json::array())})}},
                              {{"id", "medics"},
                               {"title", "Medics"},
                               {"members", Json::array({profile("cy", "Cy Fern", Json::array({photo("/c.jpg")}),
                                                                Json::array())})}},
                              {{"id", "board"}, {"title", "Board"}, {"members", Json::array()}}})}};
}

// Moves the value at `from` to `to` (JSON Patch).
QString moved(const QString& from, const QString& to) {
    // A JSON Patch move takes the value out before it puts it in, so the index in `to` counts in
    // the shortened list. Moving `/groups/0` to `/groups/1` turns Guides, Medics, Board into
    // Medics, Guides, Board.
    return QStringLiteral(R"({"op": "move", "from": "%1", "path": "%2"})").arg(from, to);
}

// Removed widgets are deleted later; this lets them go.
void settle() {
    // The null receiver means every object. Without this step a widget already given up would
    // still be a child of the editor, and a lookup by label or name could return it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The `n`th (from 0) shown field labelled `label`.
QLineEdit* shownField(QWidget* root, const QString& label, int n = 0) {
    // Goes from the caption to the field through the label's buddy, so a field can be found only
    // if its label was tied to it. Returns null when fewer than `n` + 1 such fields are shown.
    for (QLabel* caption : root->findChildren<QLabel*>()) {
        auto* field = qobject_cast<QLineEdit*>(caption->buddy());
        // The count goes down only when all the tests before it hold, so hidden fields and other
        // labels do not use it up. With `n` = 1 the first match lowers it to 0 and the second is
        // returned.
        if (caption->text() == label && field && field->isVisibleTo(root) && n-- == 0)
            return field;
    }
    return nullptr;
}

// Hidden drop-downs are passed over and null is returned, so a test can use this to show that a
// choice is not offered.
QComboBox* choiceNamed(QWidget* root, const QString& name) {
    for (QComboBox* combo : root->findChildren<QComboBox*>())
        if (combo->accessibleName() == name && combo->isVisibleTo(root))
            return combo;
    return nullptr;
}

// A team editor of `content` in a window of its own, over an editor state that holds the page.
struct TeamScreen {
    // Has to outlive the window, which deletes the editor built on this state. The order of these
    // members takes care of that.
    EditorState state;
    PageDraftPtr page;
    QWidget window;
    // A child of the window. theRemovalIsDroppedWhenTheEditorHasGone deletes it early, which also
    // ends its connection to the state.
    TeamEditor* editor = nullptr;

    explicit TeamScreen(const Json& content = teamContent())
        : page(std::make_shared<PageDraft>(PageDraft::fromWebsiteContent(content))) {
        window.resize(1040, 1400);
        auto* layout = new QVBoxLayout(&window);
        editor = new TeamEditor(state, page, Settings::build(), &window);
        layout->addWidget(editor);
        // The section editor refreshes its page editor whenever the state notifies.
        QObject::connect(&state, &EditorState::changed, editor, [this] { editor->refresh(); });
        window.show();
    }
    // The live record of the draft. Copy it before an action to have something to compare with
    // afterwards.
    Json& content() { return *page->websiteRecord; }

    // Chooses in a drop-down as a user would: opens it and picks the entry.
    void choose(const QString& dropDown, int index) {
        chooseEntry(choiceNamed(editor, dropDown), index);
        settle();
    }
    // Goes to a group and then a profile, in that order, because changing the group goes back to
    // its first profile. A choice already in place is skipped, so show(2, 0) does not look for a
    // profile drop-down, which an empty group does not offer.
    void show(int group, int member) {
        if (group != editor->groupIndex())
            choose(QStringLiteral("Team group"), group);
        if (member != editor->memberIndex())
            choose(QStringLiteral("Profile"), member);
    }
    void click(const QString& name) {
        QPushButton* button = buttonNamed(editor, name);
        QVERIFY2(button, qPrintable(name));
        // A disabled button ignores the click, and the content would stay the same without a word.
        // The check reports the button by name instead.
        QVERIFY2(button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
        // The click may have rebuilt part of the editor, so the old widgets are cleared away
        // before the next lookup.
        settle();
    }
    // Replaces the text of the `n`th field with this label, key by key, as a user would. The
    // content therefore passes through every half-typed state, beginning with the empty one.
    void type(const QString& label, int n, const QString& text) {
        QLineEdit* field = shownField(editor, label, n);
        QVERIFY2(field, qPrintable(label));
        field->setFocus();
        field->selectAll();
        // Deletes first so that an empty `text` also counts as an edit. The same field then takes
        // the remaining keys, so it has to survive the redraws in between; typingKeepsTheCaret
        // checks that it does.
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        settle();
    }
    QStringList groupMenu() {
        QStringList entries;
        auto* button = editor->findChild<QToolButton*>(QStringLiteral("MoveProfileToGroup"));
        for (QAction* action : button->menu()->actions())
            entries.append(action->text());
        return entries;
    }
};

} // namespace

// Each test and each data row starts from a fresh TeamScreen, so the indices used here can be read
// straight off teamContent.
class TeamEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this after every test and every data row, even a failed one. A removal
    // question left open would otherwise be picked up by the next search for a dialog.
    void cleanup() {
        deleteOpenDialogs();
        settle();
    }

    // ---- every change, over the same small team

    void operations_data() {
        QTest::addColumn<QString>("shown");   // "group,member" chosen first
        QTest::addColumn<QString>("control"); // a field label ("#n" for its nth), a button, "menu" or "remove"
        QTest::addColumn<QString>("input");   // the text typed, the menu entry or the answer
        // The changes expected from the action, applied to the content as it was before. An empty
        // list means that nothing may change and the page may not be marked.
        QTest::addColumn<QStringList>("patch");
        QTest::addColumn<QString>("after"); // "group,member" shown afterwards

        const QString ada = "/groups/0/members/0";
        QTest::newRow("group heading") << "0,0" << "Group heading" << "Leads" << QStringList{set("/groups/0/title", R"("Leads")")} << "0,0";
        // The selection travels with the group: Ben is shown before and after, first as 0,1 and
        // then as 1,1.
        QTest::newRow("group moved down") << "0,1" << "Move group down" << "" << QStringList{moved("/groups/0", "/groups/1")} << "1,1";
        QTest::newRow("group moved up") << "1,0" << "Move group up" << "" << QStringList{moved("/groups/1", "/groups/0")} << "0,0";
        QTest::newRow("invitation label") << "0,0" << "Invitation button label" << "Join us" << QStringList{set("/cta/label", R"("Join us")")} << "0,0";
        QTest::newRow("profile name") << "0,0" << "Profile name" << "Ada M." << QStringList{set(ada + "/name", R"("Ada M.")")} << "0,0";
        QTest::newRow("role cleared") << "0,0" << "Role" << "" << QStringList{set(ada + "/role", R"("")")} << "0,0";
        // Ben has no `profile_slug` stored, although the field shows a default. The key first
        // appears with this edit.
        QTest::newRow("URL name written when edited") << "0,1" << "Profile URL name" << "ben-ash" << QStringList{set("/groups/0/members/1/profile_slug", R"("ben-ash")")} << "0,1";
        QTest::newRow("crop position written when edited") << "0,0" << "Backdrop crop position" << "center 20%" << QStringList{set(ada + "/hero_position", R"("center 20%")")} << "0,0";
        // Ada stores no `card_position`, so clearing the field is the whole edit. It writes an
        // empty text, which is not the same as leaving the key out.
        QTest::newRow("directory crop position") << "0,0" << "Directory photo crop position" << "" << QStringList{set(ada + "/card_position", R"("")")} << "0,0";
        // Photo numbers are typed from 1, so 0 is below the range. The empty field left by the
        // clearing must not be written either, since the patch is empty.
        QTest::newRow("photo number 0") << "0,0" << "Backdrop photo number" << "0" << QStringList{} << "0,0";
        QTest::newRow("photo number abc") << "0,0" << "Backdrop photo number" << "abc" << QStringList{} << "0,0";
        // One past the end, as Ada has two photos. The typed 3 is refused, not lowered to 2.
        QTest::newRow("photo number 3 of two") << "0,0" << "Backdrop photo number" << "3" << QStringList{} << "0,0";
        // The number 1 is stored as index 0, and as a JSON number, not a text.
        QTest::newRow("photo number 1") << "0,0" << "Backdrop photo number" << "1" << QStringList{set(ada + "/hero_index", "0")} << "0,0";
        QTest::newRow("portrait number 2") << "0,0" << "Biography portrait photo number" << "2" << QStringList{set(ada + "/portrait_index", "1")} << "0,0";
        // Blanks around the number are ignored, so this stores the same index as the row before
        // it.
        QTest::newRow("portrait number with blanks") << "0,0" << "Biography portrait photo number" << " 2 " << QStringList{set(ada + "/portrait_index", "1")} << "0,0";
        QTest::newRow("photo URL") << "0,0" << "Photo 2 URL" << "/media/uploads/x.jpg" << QStringList{set(ada + "/photos/1/src", R"("/media/uploads/x.jpg")")} << "0,0";
        QTest::newRow("photo description") << "0,0" << "Photo 1 description" << "On the ridge" << QStringList{set(ada + "/photos/0/alt", R"("On the ridge")")} << "0,0";
        // The stored photo numbers stay as they are.
        QTest::newRow("photo moved up") << "0,0" << "Move photo 2 up" << "" << QStringList{moved(ada + "/photos/1", ada + "/photos/0")} << "0,0";
        QTest::newRow("photo removed") << "0,0" << "Remove photo 1" << "" << QStringList{removed(ada + "/photos/0")} << "0,0";
        // The `-` in the path stands for the end of the list. The new photo gets both keys, with
        // empty texts.
        QTest::newRow("photo reference added") << "0,1" << "Add photo reference" << "" << QStringList{set("/groups/0/members/1/photos/-", R"({"src": "", "alt": ""})")} << "0,1";
        // The profile that moved stays selected, so the index shown goes from 0 to 1.
        QTest::newRow("profile moved down") << "0,0" << "Move down" << "" << QStringList{moved(ada, "/groups/0/members/1")} << "0,1";
        QTest::newRow("profile moved up") << "0,1" << "Move up" << "" << QStringList{moved("/groups/0/members/1", ada)} << "0,0";
        // A profile joins at the end of the other group, here behind Cy, and the selection follows
        // it there.
        QTest::newRow("profile moved to another group") << "0,0" << "menu" << "Medics" << QStringList{moved(ada, "/groups/1/members/-")} << "1,1";
        // Leaves Medics without any profile. The group stays in the list, so Board keeps index 2.
        QTest::newRow("profile moved to an empty group") << "1,0" << "menu" << "Board" << QStringList{moved("/groups/1/members/0", "/groups/2/members/-")} << "2,0";
        // Ben was the last in his group, so index 1 no longer exists and the selection falls back
        // to Ada at 0.
        QTest::newRow("removal confirmed") << "0,1" << "remove" << "Remove profile" << QStringList{removed("/groups/0/members/1")} << "0,0";
        QTest::newRow("removal cancelled") << "0,1" << "remove" << "Cancel" << QStringList{} << "0,1";
        // Closing the question with Escape has the same effect as Cancel.
        QTest::newRow("removal dismissed") << "0,1" << "remove" << "dismiss" << QStringList{} << "0,1";
        // E-mail contacts: the telephone contact before Ada's e-mail is neither shown nor touched.
        QTest::newRow("address with blanks") << "0,0" << "Email address" << " ada@tarnwick.org " << QStringList{set(ada + "/contacts/1/href", R"("mailto:ada@tarnwick.org")")} << "0,0";
        // What is stored keeps the `mailto:` prefix even when the address is empty.
        QTest::newRow("address cleared") << "0,0" << "Email address" << "" << QStringList{set(ada + "/contacts/1/href", R"("mailto:")")} << "0,0";
        // The e-mail is at index 1 of the stored list, behind the telephone contact, although it
        // is the first one shown.
        QTest::newRow("contact removed") << "0,0" << "Remove email contact" << "" << QStringList{removed(ada + "/contacts/1")} << "0,0";
        QTest::newRow("contact added") << "0,1" << "Add email contact" << "" << QStringList{set("/groups/0/members/1/contacts/-", R"({"label": "Email", "href": "mailto:"})")} << "0,1";
    }

    // Does one action and checks what it leaves: the content against the patch, the mark, the
    // selection, and what the drop-down and the name field show. The kind of action is worked out
    // from `control`: the two reserved words first, then a button of that name, and otherwise a
    // field to type in.
    void operations() {
        QFETCH(QString, shown);
        QFETCH(QString, control);
        QFETCH(QString, input);
        QFETCH(QStringList, patch);
        QFETCH(QString, after);
        TeamScreen screen;
        const Json before = screen.content();
        // "0,1" is split at the comma into group 0 and member 1.
        screen.show(shown.section(',', 0, 0).toInt(), shown.section(',', 1, 1).toInt());
        // Choosing must not mark the page. If it did, the check of the mark at the end would say
        // nothing about the action.
        QVERIFY(!screen.page->dirty);

        if (control == QStringLiteral("menu")) {
            triggerMenu(screen.editor, "MoveProfileToGroup", input);
            settle();
        } else if (control == QStringLiteral("remove")) {
            // Read before the click, because the question's title has to carry the name of the
            // profile shown.
            const QString name = fieldLabelled(screen.editor, QStringLiteral("Profile name"))->text();
            screen.click(QStringLiteral("Remove profile"));
            QDialog* dialog = nullptr;
            // The assignment is tried again until a dialog appears, which leaves `dialog` set for
            // the lines below. The inner parentheses show that it is an assignment and not a
            // comparison.
            QTRY_VERIFY((dialog = shownDialog(QStringLiteral("MessageDialog"))));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Remove ") + name + QStringLiteral("?"));
            QVERIFY(!shownTextStartingWith(dialog, QStringLiteral("This removes the profile from your working website."))
                         .isEmpty());
            if (input == QStringLiteral("dismiss"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(buttonNamed(dialog, input), Qt::LeftButton);
            QTRY_VERIFY(!shownDialog(QStringLiteral("MessageDialog")));
            // Leaves time for the answer to reach the editor after the dialog has closed. A
            // cancelled removal has no result to wait for, so the wait is fixed.
            QTest::qWait(10);
            settle();
        } else if (buttonNamed(screen.editor, control)) {
            screen.click(control);
        } else {
            screen.type(control, 0, input);
        }

        QCOMPARE_JSON(screen.content(), patched(before, patch));
        // The two must agree: a refused input leaves the page unmarked, and a stored one marks it.
        QCOMPARE(screen.page->dirty, !patch.isEmpty());
        QCOMPARE(QStringLiteral("%1,%2").arg(screen.editor->groupIndex()).arg(screen.editor->memberIndex()), after);
        // What is shown follows the selection.
        const Json& group = screen.content()["groups"][size_t(screen.editor->groupIndex())];
        // Read from the content after the action, so a renamed group has to appear under its new
        // name in the drop-down as well.
        QCOMPARE(choiceNamed(screen.editor, QStringLiteral("Team group"))->currentText(),
                 QString::fromStdString(group["title"]));
        // An empty group has no profile to index, so there is no name to compare.
        if (!group["members"].empty())
            QCOMPARE(shownField(screen.editor, QStringLiteral("Profile name"))->text(),
                     QString::fromStdString(group["members"][size_t(screen.editor->memberIndex())]["name"]));
    }

    // A refused number is not corrected under the user's hands. It stays in the field until a
    // change elsewhere redraws the editor.
    void aPhotoNumberOutOfRangeShowsTheStoredOneAtTheNextRedraw() {
        TeamScreen screen;
        screen.type(QStringLiteral("Backdrop photo number"), 0, QStringLiteral("9"));
        QCOMPARE(shownField(screen.editor, QStringLiteral("Backdrop photo number"))->text(), QStringLiteral("9"));
        // The role ends as it began, but clearing it and typing it again changes the content on
        // the way. That brings the redraw, and the field returns to 2 for the stored index 1.
        screen.type(QStringLiteral("Role"), 0, QStringLiteral("Guide"));
        QCOMPARE(shownField(screen.editor, QStringLiteral("Backdrop photo number"))->text(), QStringLiteral("2"));
    }

    // ---- enablement

    void enablement_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        // Ben has a single photo, and the last one cannot be removed.
        QTest::newRow("the only photo's remove") << "0,1" << "Remove photo 1" << false;
        QTest::newRow("two photos, first remove") << "0,0" << "Remove photo 1" << true;
        QTest::newRow("two photos, second remove") << "0,0" << "Remove photo 2" << true;
        QTest::newRow("first photo's move up") << "0,0" << "Move photo 1 up" << false;
        QTest::newRow("second photo's move up") << "0,0" << "Move photo 2 up" << true;
        QTest::newRow("first profile up") << "0,0" << "Move up" << false;
        QTest::newRow("first profile down") << "0,0" << "Move down" << true;
        QTest::newRow("last profile down") << "0,1" << "Move down" << false;
        QTest::newRow("last profile up") << "0,1" << "Move up" << true;
        // A profile alone in its group is both first and last, so it has nowhere to go.
        QTest::newRow("only profile") << "1,0" << "Move down" << false;
        QTest::newRow("first group up") << "0,0" << "Move group up" << false;
        QTest::newRow("first group down") << "0,0" << "Move group down" << true;
        // Board has no profiles, so this row and the next also show that the group buttons do not
        // depend on one being selected.
        QTest::newRow("last group down") << "2,0" << "Move group down" << false;
        QTest::newRow("last group up") << "2,0" << "Move group up" << true;
        // Unlike a photo, the only profile of a group can be removed.
        QTest::newRow("removal always") << "1,0" << "Remove profile" << true;
    }

    void enablement() {
        QFETCH(QString, shown);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        TeamScreen screen;
        screen.show(shown.section(',', 0, 0).toInt(), shown.section(',', 1, 1).toInt());
        QPushButton* found = buttonNamed(screen.editor, button);
        QVERIFY(found);
        QCOMPARE(found->isEnabled(), enabled);
    }

    // The limit has to be worked out again after each removal. Ada starts with two photos, both
    // removable, and the one left becomes the last.
    void removingOneOfTwoPhotosDisablesTheOthersRemove() {
        TeamScreen screen;
        screen.click(QStringLiteral("Remove photo 2"));
        QVERIFY(!buttonNamed(screen.editor, QStringLiteral("Remove photo 1"))->isEnabled());
        // Holds only once the removed widgets are really gone, which the settle in click sees to.
        QVERIFY(!buttonNamed(screen.editor, QStringLiteral("Remove photo 2")));
    }

    // A profile cannot be moved to the group it is in, so the list changes with the selection.
    void theGroupMenuListsEveryOtherGroup() {
        TeamScreen screen;
        QCOMPARE(screen.groupMenu(), (QStringList{"Medics", "Board"}));
        screen.show(1, 0);
        QCOMPARE(screen.groupMenu(), (QStringList{"Guides", "Board"}));
        auto* menuButton = screen.editor->findChild<QToolButton*>(QStringLiteral("MoveProfileToGroup"));
        QCOMPARE(menuButton->toolTip(), QStringLiteral("Move profile to group"));

        Json single = teamContent();
        // The first group is copied into a new one-entry list before the old list is replaced,
        // which leaves no other group to move to.
        single["groups"] = Json::array({single["groups"][0]});
        TeamScreen alone(single);
        QVERIFY(alone.groupMenu().isEmpty());
        QVERIFY(!alone.editor->findChild<QToolButton*>(QStringLiteral("MoveProfileToGroup"))->isEnabled());
    }

    // ---- selection

    void anotherGroupShowsItsFirstProfileWithoutMarking() {
        // Starts from the second profile on purpose: Medics has only one, so an index carried over
        // from Guides would point past its end.
        TeamScreen screen;
        screen.show(0, 1);
        QCOMPARE(shownField(screen.editor, QStringLiteral("Profile name"))->text(), QStringLiteral("Ben Ash"));
        screen.choose(QStringLiteral("Team group"), 1);
        QCOMPARE(screen.editor->memberIndex(), 0);
        QCOMPARE(shownField(screen.editor, QStringLiteral("Group heading"))->text(), QStringLiteral("Medics"));
        QCOMPARE(choiceNamed(screen.editor, QStringLiteral("Profile"))->currentText(), QStringLiteral("Cy Fern"));
        QCOMPARE(shownField(screen.editor, QStringLiteral("Profile name"))->text(), QStringLiteral("Cy Fern"));
        // Looking around is not an edit, neither for the draft nor for the count of pending
        // changes in the state.
        QVERIFY(!screen.page->dirty);
        QCOMPARE(screen.state.pendingCount(), 0);
    }

    // Cy is the only one in Medics. Removing him must leave the group itself, with an empty list
    // and still selected.
    void aGroupsLastProfileRemovedKeepsTheGroup() {
        TeamScreen screen;
        screen.show(1, 0);
        screen.click(QStringLiteral("Remove profile"));
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("MessageDialog"))));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Remove profile")), Qt::LeftButton);
        QTRY_VERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("This group has no profiles.")).isEmpty());
        // The checks below look for controls that should be gone, so widgets waiting to be deleted
        // have to go first.
        settle();
        QCOMPARE_JSON(screen.content()["groups"][1], (Json{{"id", "medics"}, {"title", "Medics"}, {"members", Json::array()}}));
        QVERIFY(!choiceNamed(screen.editor, QStringLiteral("Profile")));
        QVERIFY(!shownField(screen.editor, QStringLiteral("Profile name")));
        QCOMPARE(shownField(screen.editor, QStringLiteral("Group heading"))->text(), QStringLiteral("Medics"));
    }

    // Takes the editor away while its question is still open and unanswered. That must not count
    // as a yes, and the draft, kept alive by `page`, has to stay as it was.
    void theRemovalIsDroppedWhenTheEditorHasGone() {
        auto screen = std::make_unique<TeamScreen>();
        const PageDraftPtr page = screen->page;
        const Json before = screen->content();
        screen->click(QStringLiteral("Remove profile"));
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(QStringLiteral("MessageDialog"))));
        delete screen->editor;
        QTest::qWait(10);
        QVERIFY(!page->dirty);
        QCOMPARE_JSON(*page->websiteRecord, before);
    }

    // ---- what is shown

    void defaultsAreShownButNotWritten() {
        TeamScreen screen;
        screen.show(0, 1);
        QCOMPARE(shownField(screen.editor, QStringLiteral("Profile URL name"))->text(), QStringLiteral("ben"));
        QCOMPARE(shownField(screen.editor, QStringLiteral("Backdrop photo number"))->text(), QStringLiteral("1"));
        QCOMPARE(shownField(screen.editor, QStringLiteral("Biography portrait photo number"))->text(), QStringLiteral("1"));
        QCOMPARE(shownField(screen.editor, QStringLiteral("Backdrop crop position"))->text(), QStringLiteral("center 40%"));
        QCOMPARE(shownField(screen.editor, QStringLiteral("Directory photo crop position"))->text(),
                 QStringLiteral("center top"));
        // Compared with freshly built content, which shows that displaying the defaults did not
        // write them.
        QCOMPARE_JSON(screen.content(), teamContent());
        screen.show(0, 0);
        QCOMPARE(shownField(screen.editor, QStringLiteral("Profile URL name"))->text(), QStringLiteral("ada-moss"));
        // Ada stores `hero_index` 1, which counts from 0, and the field counts from 1.
        QCOMPARE(shownField(screen.editor, QStringLiteral("Backdrop photo number"))->text(), QStringLiteral("2"));
        // Only the e-mail contact shows, without "mailto:".
        QCOMPARE(shownField(screen.editor, QStringLiteral("Email address"))->text(), QStringLiteral("ada@example.org"));
        // Asks for a second address field. There is none, as the telephone contact is left out and
        // not shown as a broken e-mail.
        QVERIFY(!shownField(screen.editor, QStringLiteral("Email address"), 1));
        QVERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("Meet The Team")).isEmpty());
        QVERIFY(buttonNamed(screen.editor, QStringLiteral("Preview Team page")));
        QVERIFY(!shownField(screen.editor, QStringLiteral("Browser title")));
        QCOMPARE(screen.editor->findChildren<PhotoPreview*>().size(), 1 + 2); // the first photo, then each
    }

    // Types in the middle of a name. If the redraw replaced the field or set its text anew, the
    // caret would be lost or jump to the end, and the next letter would land in the wrong place.
    void typingKeepsTheCaret() {
        TeamScreen screen;
        QLineEdit* name = shownField(screen.editor, QStringLiteral("Profile name"));
        name->setFocus();
        name->setCursorPosition(3);
        QTest::keyClicks(name, QStringLiteral("a"));
        settle();
        QCOMPARE(shownField(screen.editor, QStringLiteral("Profile name")), name);
        QCOMPARE(name->text(), QStringLiteral("Adaa Moss"));
        // The caret was set behind "Ada" at 3, and the one letter typed moves it to 4.
        QCOMPARE(name->cursorPosition(), 4);
        QCOMPARE(shownTextStartingWith(screen.editor, QStringLiteral("Adaa")), QStringLiteral("Adaa Moss"));
    }

    void theBiographyGoesThroughTheRichTextEditor_data() {
        QTest::addColumn<bool>("applied");
        QTest::newRow("applied") << true;
        QTest::newRow("cancelled") << false;
    }

    // Works on Ben, the second profile, so an editor that always opened or wrote the first one
    // would fail.
    void theBiographyGoesThroughTheRichTextEditor() {
        QFETCH(bool, applied);
        TeamScreen screen;
        screen.show(0, 1);
        const Json before = screen.content();
        // With no answer set, the fake editor stands for one that was cancelled.
        FakeRichEditor richEditor;
        if (applied)
            richEditor.answer = richParagraph("Ben climbs.");
        screen.click(QStringLiteral("Edit biography"));
        QTRY_COMPARE(richEditor.opened.size(), 1);
        QCOMPARE_JSON(richEditor.opened[0], richParagraph("Ben Ash"));
        // The cancelled row leaves nothing to wait for, so the time given for a write to arrive is
        // fixed.
        QTest::qWait(10);
        Json expected = before;
        if (applied)
            expected["groups"][0]["members"][1]["biography"] = richParagraph("Ben climbs.");
        QCOMPARE_JSON(screen.content(), expected);
        QCOMPARE(screen.page->dirty, applied);
    }

    // ---- malformed content

    void aTeamWithoutGroupsShowsThePageControlsAlone() {
        // The list is there but empty, so no group can be selected. What belongs to the page as a
        // whole has to work without one.
        Json content = teamContent();
        content["groups"] = Json::array();
        TeamScreen screen(content);
        QVERIFY(shownField(screen.editor, QStringLiteral("Page URL")));
        QVERIFY(shownField(screen.editor, QStringLiteral("Invitation button label")));
        QVERIFY(buttonNamed(screen.editor, QStringLiteral("Preview Team page")));
        QVERIFY(!choiceNamed(screen.editor, QStringLiteral("Team group")));
        QVERIFY(!shownField(screen.editor, QStringLiteral("Group heading")));
        QVERIFY(!buttonNamed(screen.editor, QStringLiteral("Remove profile")));
    }

    // Spoils three of Ada's entries: the backdrop number is a text, the photos are missing, and
    // the contacts are a text where a list belongs.
    void entriesOfAnotherTypeAreDisabled() {
        Json content = teamContent();
        Json& ada = content["groups"][0]["members"][0];
        ada["hero_index"] = "two";
        ada.erase("photos");
        ada["contacts"] = "none";
        TeamScreen screen(content);
        QVERIFY(!shownField(screen.editor, QStringLiteral("Backdrop photo number"))->isEnabled());
        // `portrait_index` is merely absent, which counts as the default and not as a fault, so
        // its field stays usable.
        QVERIFY(shownField(screen.editor, QStringLiteral("Biography portrait photo number"))->isEnabled());
        // Without a list of the right type there is nothing to add to, so both add buttons are
        // off.
        QVERIFY(!buttonNamed(screen.editor, QStringLiteral("Add photo reference"))->isEnabled());
        QVERIFY(!buttonNamed(screen.editor, QStringLiteral("Add email contact"))->isEnabled());
        QVERIFY(!shownField(screen.editor, QStringLiteral("Email address")));
        QVERIFY(!shownField(screen.editor, QStringLiteral("Photo 1 URL")));
        // With no photos no number is taken.
        screen.type(QStringLiteral("Biography portrait photo number"), 0, QStringLiteral("1"));
        QVERIFY(!screen.page->dirty);
    }
};

// Creates the QApplication that the widgets need and runs every private slot with its data rows.
QTEST_MAIN(TeamEditorTest)
#include "team-editor-test.moc"
