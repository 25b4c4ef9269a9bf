// The menu and footer editor used as a user would, over the sample website
// with a small frame of its own: the lock rule, ordering, destinations, new
// records with a fixed clock, and what typing does to the frame and to the
// pending changes.
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/sample-website.h"
#include "website-editor/menu-footer/menu-footer-editor.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

namespace {

// The editor gets this through its clock callback, so the ids of new records are known beforehand:
// "link-" or "group-" followed by this number.
const qint64 fixedTime = 1765900000123456;

// Builds the part shared by menu, submenu, footer and social links. A nullptr passed as target
// becomes a JSON null, which the editor shows as "No action".
Json link(const char* id, const char* label, Json target) {
    return Json{{"id", id}, {"label", label}, {"target", std::move(target)}};
}

Json page(const char* id) {
    return Json{{"document_id", id}};
}

// new_tab starts as true, so a test can tell a target that was reset, where it is false, from one
// that was left alone.
Json external(const char* href) {
    return Json{{"href", href}, {"new_tab", true}};
}

// Menu links carry "children" even when there are none, as an empty array; submenu and footer
// links have no such key.
Json menuLink(const char* id, const char* label, Json target, Json children = Json::array()) {
    Json record = link(id, label, std::move(target));
    record["children"] = std::move(children);
    return record;
}

// Menu: Trips (locked), About with one submenu link, Blog (external), Pages
// (a page) and Contact Us (locked); one social link; two footer groups, the
// first with a link to a page that no longer exists and one whose target has
// neither key.
Json frameContent() {
    Json social = link("so-1", "Instagram", external("https://instagram.example/t"));
    social["icon"] = Json{{"src", "/images/instagram.svg"}, {"alt", "Instagram"}};
    // The JSON library reads a braced list of pairs that begin with a string as an object, so the
    // lists are written with Json::array to keep them arrays even with one entry or none.
    return Json{{"id", "__site_frame__"},
                {"header_logo", {{"src", "/images/logo.svg"}, {"alt", "Tarnwick"}}},
                {"header_home_label", "Tarnwick home"},
                {"menu", Json::array({menuLink("m-trips", "Trips", page("listing-trips")),
                                      menuLink("m-about", "About", nullptr,
                                               Json::array({link("s-team", "Our team", page("page-team"))})),
                                      menuLink("m-blog", "Blog", external("https://blog.example/")),
                                      menuLink("m-pages", "Pages", page("page-story")),
                                      menuLink("m-contact", "Contact Us", page("page-contact"))})},
                {"footer_logo", {{"src", "/images/logo-light.svg"}, {"alt", "Tarnwick"}}},
                {"follow_heading", "Follow us"},
                {"copyright", "Tarnwick\nAll rights reserved."},
                {"socials", Json::array({social})},
                {"groups", Json::array({{{"id", "g-1"},
                                         {"title", "Company"},
                                         {"links", Json::array({link("f-1", "Old page", page("page-gone")),
                                                                link("f-2", "Privacy", Json::object())})}},
                                        {{"id", "g-2"}, {"title", "Help"}, {"links", Json::array()}}})}};
}

// Lets the editor settle as the event loop does before the window is painted
// again: replaced widgets go, and the layouts take in what was just built (a
// layout whose size changed tells its parent's layout in a later event, one
// level of nesting a pass).
void settle() {
    // Deferred deletions have to be asked for by type, as a plain sendPostedEvents() outside an
    // event loop leaves them waiting. They go first so that searches by recordId no longer find
    // replaced widgets and the layouts no longer count them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One pass moves a size change up by one layout, so 32 passes cover 32 levels of nesting;
    // passes with nothing posted do nothing.
    for (int level = 0; level < 32; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The menu and footer editor in a window of its own, over an editor state
// loaded with the sample website and `frame`, refreshed as the section
// editor does whenever the state notifies.
struct MenuScreen {
    // Declared before the window so that it is destroyed after it: the window takes the editor
    // with it, and the editor works on this state.
    EditorState state;
    QWidget window;
    // Owned by the window through its parent, so it is never deleted here.
    MenuFooterEditor* editor = nullptr;

    // Without an argument the sample frame is loaded. With std::nullopt nothing is loaded, which
    // leaves the editor in its state before a load.
    explicit MenuScreen(const std::optional<Json>& frame = frameContent()) {
        if (frame) {
            Json snapshot = savedSnapshot(sampleWebsiteDocuments());
            snapshot["frame"] = *frame;
            // Loaded before the editor is built and connected, so the first build already sees the
            // frame and no refresh is needed for it.
            state.loadSavedSnapshot(std::move(snapshot));
        }
        window.resize(1040, 1600);
        auto* layout = new QVBoxLayout(&window);
        editor = new MenuFooterEditor(state, Settings::build(), [] { return fixedTime; }, &window);
        layout->addWidget(editor);
        // The editor is also the context of the connection, so the connection ends when the editor
        // is destroyed.
        QObject::connect(&state, &EditorState::changed, editor, [this] { editor->refresh(); });
        window.show();
        settle();
    }
    // Gives the live frame, so a test that needs the earlier content must copy it before acting.
    // It may be called only after a snapshot with a frame was loaded, because the result of
    // state.frame() is dereferenced unchecked.
    Json& frame() { return *state.frame(); }

    // The box of the record `id` (a link panel, a social link or a footer group).
    QFrame* record(const QString& id) {
        // Visibility is judged relative to the editor, so it does not depend on the window being
        // on screen. A box inside a hidden parent does not count, which is why the tests open
        // m-about before they look for s-team.
        for (QFrame* box : editor->findChildren<QFrame*>())
            if (box->property("recordId").toString() == id && box->isVisibleTo(editor))
                return box;
        return nullptr;
    }
    // Opens the link panel `id` and returns it.
    QFrame* open(const QString& id) {
        QFrame* box = record(id);
        if (!box)
            return nullptr;
        auto* toggle = box->findChild<QToolButton*>(QStringLiteral("LinkPanelToggle"));
        // A click on an open panel would close it, so calling this twice for the same link does no
        // harm.
        if (!toggle->isChecked())
            QTest::mouseClick(toggle, Qt::LeftButton);
        settle();
        // Looked up afresh, because the click may have had the boxes rebuilt and settle() then
        // deletes the old ones. Callers should use the returned box and not one found earlier.
        return record(id);
    }
    // The check returns from this helper alone: a missing or disabled button is recorded as a
    // failure, but the calling test runs on. After the click, root itself may have been replaced,
    // so callers look records up again by id.
    void click(QWidget* root, const QString& name) {
        QPushButton* button = buttonNamed(root, name);
        QVERIFY2(button && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Finds the first drop-down that is not hidden within the box. For a locked link the result is
    // nullptr, which is what the lock tests look for.
    QComboBox* destination(QWidget* box) {
        for (QComboBox* combo : box->findChildren<QComboBox*>())
            if (combo->isVisibleTo(box))
                return combo;
        return nullptr;
    }
};

} // namespace

// Most of the editing tests follow one pattern: copy the frame, act through the widgets, then
// compare the whole frame with the copy after a JSON patch. A change anywhere else in the frame
// therefore fails the test as well.
class MenuFooterEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // ---- the lock rule

    void lockRule_data() {
        QTest::addColumn<QString>("recordId");
        QTest::addColumn<QString>("labelPath"); // where the label is written
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("locked");
        QTest::newRow("Trips") << "m-blog" << "/menu/2/label" << "Trips" << true;
        QTest::newRow("trip") << "m-blog" << "/menu/2/label" << "trip" << true;
        QTest::newRow("Contact") << "m-blog" << "/menu/2/label" << "Contact" << true;
        QTest::newRow("contact us") << "m-blog" << "/menu/2/label" << "contact us" << true;
        // The whole label has to match, apart from upper and lower case: a year after the word or
        // a blank before it, as in the next row, leaves the link editable.
        QTest::newRow("Trips 2025") << "m-blog" << "/menu/2/label" << "Trips 2025" << false;
        QTest::newRow("leading blank") << "m-blog" << "/menu/2/label" << " Trips" << false;
        // The rule holds for the top level of the menu only, so the same label in the footer or in
        // a submenu locks nothing.
        QTest::newRow("footer Trips") << "f-2" << "/groups/0/links/1/label" << "Trips" << false;
        QTest::newRow("submenu Trips") << "s-team" << "/menu/1/children/0/label" << "Trips" << false;
    }

    void lockRule() {
        QFETCH(QString, recordId);
        QFETCH(QString, labelPath);
        QFETCH(QString, label);
        QFETCH(bool, locked);
        // The label is in the frame before it is loaded, so the lock is tested on the first build;
        // locking while typing has a test of its own. The patch value is JSON text, so the label
        // is quoted first.
        MenuScreen screen(patched(frameContent(), {set(labelPath, jsonString(label))}));
        // The submenu link sits inside the panel of m-about, which has to be open before its own
        // panel can be found.
        if (recordId == QStringLiteral("s-team"))
            screen.open(QStringLiteral("m-about"));
        QFrame* box = screen.open(recordId);
        QVERIFY(box);
        // Label field and destination go together: both are there for a free link and both are
        // absent for a locked one.
        QCOMPARE(fieldLabelled(box, QStringLiteral("Link label")) != nullptr, !locked);
        QCOMPARE(screen.destination(box) != nullptr, !locked);
        // A locked link keeps its ordering buttons.
        QVERIFY(buttonNamed(box, QStringLiteral("Remove")));
        // The toggle is named after the label exactly as stored, so " Trips" keeps its leading
        // blank.
        QCOMPARE(box->findChild<QToolButton*>(QStringLiteral("LinkPanelToggle"))->accessibleName(), label);
    }

    void aLockedLinkShowsItsTitleAndOrderingAlone() {
        MenuScreen screen;
        // A copy, since frame() hands out a reference to the content that the click is about to
        // change.
        const Json before = screen.frame();
        QFrame* contact = screen.open(QStringLiteral("m-contact"));
        QVERIFY(!buttonNamed(contact, QStringLiteral("Add submenu link")));
        QVERIFY(contact->findChildren<QLineEdit*>().isEmpty());
        screen.click(contact, QStringLiteral("Move up"));
        // Contact Us is the fifth entry, index 4, and changes places with Pages at index 3.
        Json expected = patched(before, {QStringLiteral(R"({"op": "move", "from": "/menu/4", "path": "/menu/3"})")});
        QCOMPARE_JSON(screen.frame(), expected);
        QCOMPARE_JSON(screen.frame()["menu"][3], before["menu"][4]); // target and children untouched
    }

    // ---- ordering

    void ordering_data() {
        QTest::addColumn<QString>("recordId");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("patch");
        // A JSON patch move takes the entry out before it puts it back, so a move between
        // neighbours swaps them: from /menu/2 to /menu/1 turns About, Blog into Blog, About.
        const auto move = [](const QString& from, const QString& to) {
            return QStringLiteral(R"({"op": "move", "from": "%1", "path": "%2"})").arg(from, to);
        };
        QTest::newRow("one entry, up") << "so-1" << "Move up" << false << QStringList{};
        QTest::newRow("one entry, down") << "so-1" << "Move down" << false << QStringList{};
        // A list's only entry cannot be moved but can still be removed, which leaves an empty
        // array.
        QTest::newRow("one entry, remove") << "so-1" << "Remove" << true << QStringList{removed("/socials/0")};
        QTest::newRow("position 2 up") << "m-blog" << "Move up" << true << QStringList{move("/menu/2", "/menu/1")};
        QTest::newRow("first, up") << "m-trips" << "Move up" << false << QStringList{};
        QTest::newRow("first, down") << "m-trips" << "Move down" << true << QStringList{move("/menu/0", "/menu/1")};
        QTest::newRow("last, down") << "m-contact" << "Move down" << false << QStringList{};
        // The lock covers label and destination only; a locked link can be removed like any other.
        QTest::newRow("remove a locked link") << "m-trips" << "Remove" << true << QStringList{removed("/menu/0")};
        QTest::newRow("remove a link with its submenu") << "m-about" << "Remove" << true << QStringList{removed("/menu/1")};
        QTest::newRow("footer group down") << "g-1" << "Move down" << true << QStringList{move("/groups/0", "/groups/1")};
        QTest::newRow("footer link down") << "f-1" << "Move down" << true
                                          << QStringList{move("/groups/0/links/0", "/groups/0/links/1")};
    }

    void ordering() {
        QFETCH(QString, recordId);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        QFETCH(QStringList, patch);
        MenuScreen screen;
        const Json before = screen.frame();
        // The panel is not opened here: the ordering buttons must be within reach while it is
        // closed.
        QFrame* box = screen.record(recordId);
        QVERIFY(box);
        QPushButton* found = buttonNamed(box, button);
        QVERIFY(found);
        QCOMPARE(found->isEnabled(), enabled);
        // A disabled button is not clicked. Its row has an empty patch, so the frame must equal
        // the copy and nothing may be pending.
        if (enabled)
            screen.click(box, button);
        QCOMPARE_JSON(screen.frame(), patched(before, patch));
        QCOMPARE(screen.state.pendingCount(), patch.isEmpty() ? 0 : 1);
    }

    void anOpenPanelFollowsItsLinkWhenMoved() {
        MenuScreen screen;
        screen.open(QStringLiteral("m-blog"));
        screen.click(screen.record(QStringLiteral("m-blog")), QStringLiteral("Move up"));
        // Being open belongs to the record and not to its position. After the move Blog is at
        // index 1 and About at index 2, where the open panel was, and About must stay closed.
        QVERIFY(fieldLabelled(screen.record(QStringLiteral("m-blog")), QStringLiteral("Link label"))->isVisibleTo(screen.editor));
        QVERIFY(!screen.record(QStringLiteral("m-about"))->findChild<QToolButton*>()->isChecked());
    }

    // ---- destinations

    void destinations_data() {
        QTest::addColumn<QString>("recordId");
        QTest::addColumn<QString>("targetPath");
        QTest::addColumn<QString>("shown");  // the entry shown at first
        QTest::addColumn<QString>("choice"); // an entry's value: "__none__", "__external__" or a document id
        QTest::addColumn<QString>("target"); // the target stored
        QTest::newRow("none") << "m-blog" << "/menu/2/target" << "External link" << "__none__" << "null";
        // The entry reads "Our Team", the text for the document page-team, while the link's own
        // label is "Our team": the list shows the document and not the label.
        QTest::newRow("external") << "s-team" << "/menu/1/children/0/target" << "Our Team" << "__external__"
                                  << R"({"href": "", "new_tab": false})";
        QTest::newRow("a page") << "m-blog" << "/menu/2/target" << "External link" << "page-story"
                                << R"({"document_id": "page-story"})";
        // A target whose document is gone keeps an entry of its own, found by the old id. Choosing
        // it stores the same target again, and the test still expects one pending change.
        QTest::newRow("removed page chosen again") << "f-1" << "/groups/0/links/0/target" << "Removed page"
                                                   << "page-gone" << R"({"document_id": "page-gone"})";
        QTest::newRow("neither key") << "f-2" << "/groups/0/links/1/target" << "External link" << "__none__"
                                     << "null";
        // Choosing the external entry always starts from a blank address: the stored https address
        // is cleared and new_tab goes from true to false.
        QTest::newRow("external over an address") << "m-blog" << "/menu/2/target" << "External link"
                                                  << "__external__" << R"({"href": "", "new_tab": false})";
        QTest::newRow("social") << "so-1" << "/socials/0/target" << "External link" << "page-team"
                                << R"({"document_id": "page-team"})";
    }

    void destinations() {
        QFETCH(QString, recordId);
        QFETCH(QString, targetPath);
        QFETCH(QString, shown);
        QFETCH(QString, choice);
        QFETCH(QString, target);
        MenuScreen screen;
        const Json before = screen.frame();
        if (recordId == QStringLiteral("s-team"))
            screen.open(QStringLiteral("m-about"));
        // open() relies on a LinkPanelToggle inside the box, so only link panels go through it; a
        // social link is used as record() finds it.
        QFrame* box = recordId.startsWith(QStringLiteral("so-")) ? screen.record(recordId) : screen.open(recordId);
        QVERIFY(box);
        QComboBox* destination = screen.destination(box);
        QVERIFY(destination);
        QCOMPARE(destination->currentText(), shown);
        // The entry is picked by its stored value, as the shown text of a document may differ from
        // its id.
        chooseEntry(destination, destination->findData(choice));
        settle();
        QCOMPARE_JSON(screen.frame(), patched(before, {set(targetPath, target)}));
        QCOMPARE(screen.state.pendingCount(), 1);
        // The address fields follow the target.
        const Json& stored = screen.frame().at(Json::json_pointer(targetPath.toStdString()));
        // The box is looked up again because the new target may have had it rebuilt. The address
        // field must be there exactly when the stored target has "href": it appears for an
        // external target and is absent for null and for a document.
        QCOMPARE(fieldLabelled(screen.record(recordId), QStringLiteral("Link URL")) != nullptr,
                 stored.is_object() && stored.contains("href"));
    }

    void aTargetWithoutEitherKeyShowsNoAddress() {
        MenuScreen screen;
        QFrame* box = screen.open(QStringLiteral("f-2"));
        // An empty object is neither null nor a document, so it is shown as external, yet without
        // "href" there is no address to edit. The Blog link below has one and serves as the
        // contrast.
        QCOMPARE(screen.destination(box)->currentText(), QStringLiteral("External link"));
        QVERIFY(!fieldLabelled(box, QStringLiteral("Link URL")));
        QFrame* blog = screen.open(QStringLiteral("m-blog"));
        QCOMPARE(fieldLabelled(blog, QStringLiteral("Link URL"))->text(), QStringLiteral("https://blog.example/"));
        // The list offers every website document after the two actions.
        QComboBox* list = screen.destination(blog);
        QCOMPARE(list->itemText(0), QStringLiteral("No action"));
        QCOMPARE(list->itemText(1), QStringLiteral("External link"));
        // Two fixed entries and one for each website document, with no "Removed page" among them,
        // because this link does not point to a missing document.
        QCOMPARE(list->count(), 2 + int(screen.state.websiteDocuments().size()));
    }

    // ---- fields

    void fields_data() {
        QTest::addColumn<QString>("recordId"); // the panel opened first, or empty
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed"); // "tick" unticks the box
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");
        QTest::newRow("header logo URL") << "" << "Header logo URL" << "/media/uploads/x.png" << "/header_logo/src" << R"("/media/uploads/x.png")";
        // Blanks at both ends are stored as typed; nothing is trimmed.
        QTest::newRow("logo description") << "" << "Logo description" << " Home " << "/header_home_label" << R"(" Home ")";
        // Clearing a field stores an empty string and leaves the key in the frame.
        QTest::newRow("follow heading") << "" << "Follow heading" << "" << "/follow_heading" << R"("")";
        QTest::newRow("social label") << "" << "Social label" << "Insta" << "/socials/0/label" << R"("Insta")";
        QTest::newRow("social icon description") << "" << "Social icon description" << "Camera" << "/socials/0/icon/alt" << R"("Camera")";
        QTest::newRow("footer group heading") << "" << "Footer group heading" << "About" << "/groups/0/title" << R"("About")";
        QTest::newRow("link label") << "m-blog" << "Link label" << "News" << "/menu/2/label" << R"("News")";
        QTest::newRow("link URL") << "m-blog" << "Link URL" << "mailto:x" << "/menu/2/target/href" << R"("mailto:x")";
        // The Blog link starts with new_tab true, so a single click stores false.
        QTest::newRow("new tab") << "m-blog" << "Open in a new tab" << "tick" << "/menu/2/target/new_tab" << "false";
    }

    void fields() {
        QFETCH(QString, recordId);
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(QString, path);
        QFETCH(QString, stored);
        MenuScreen screen;
        const Json before = screen.frame();
        // The cast gives both branches the type QWidget*, which the conditional needs. Fields
        // outside link panels are searched for in the whole editor.
        QWidget* root = recordId.isEmpty() ? static_cast<QWidget*>(screen.editor) : screen.open(recordId);
        if (typed == QStringLiteral("tick")) {
            QCheckBox* box = root->findChild<QCheckBox*>();
            QVERIFY(box && box->accessibleName() == label);
            // The click goes near the left edge, on the box itself: a check box may be laid out
            // wider than its text, and a click in the middle would then miss the part that reacts.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        } else {
            QLineEdit* field = fieldLabelled(root, label);
            QVERIFY(field);
            field->setFocus();
            field->selectAll();
            // Deleting the selection first makes the row with empty text an edit too, since
            // keyClicks() with an empty string sends no keys.
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, typed);
            settle();
            QCOMPARE(field->text(), typed);
            // The same pointer must come back. A refresh that rebuilt the field after a key would
            // take focus and cursor away from the user in the middle of a word.
            QCOMPARE(fieldLabelled(root, label), field); // the field typed in stays
        }
        QCOMPARE_JSON(screen.frame(), patched(before, {set(path, stored)}));
    }

    // ---- new records

    void newRecords_data() {
        QTest::addColumn<QString>("recordId"); // the panel or block holding the button, or empty
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("patch");
        const QString stamp = QString::number(fixedTime);
        // The "-" at the end of a patch path means the place after the last entry, so new records
        // are expected at the end of their list. The kinds differ in their extra keys: children
        // for a menu link, an icon for a social link, neither for a footer link.
        QTest::newRow("menu link") << "" << "Add menu link"
                                   << QStringList{set("/menu/-", QStringLiteral(R"({"id": "link-%1", "label": "New link", "target": null, "children": []})").arg(stamp))};
        QTest::newRow("social link") << "" << "Add social link"
                                     << QStringList{set("/socials/-", QStringLiteral(R"({"id": "link-%1", "label": "New link", "target": null, "icon": {"src": "", "alt": ""}})").arg(stamp))};
        QTest::newRow("footer group") << "" << "Add footer group"
                                      << QStringList{set("/groups/-", QStringLiteral(R"({"id": "group-%1", "title": "New group", "links": []})").arg(stamp))};
        QTest::newRow("footer link") << "g-2" << "Add footer link"
                                     << QStringList{set("/groups/1/links/-", QStringLiteral(R"({"id": "link-%1", "label": "New link", "target": null})").arg(stamp))};
        // A menu link with a submenu leads nowhere itself, so adding the first child turns the
        // page target into null. Both changes come from one click and count as one pending change.
        QTest::newRow("submenu link clears a page target")
            << "m-pages" << "Add submenu link"
            << QStringList{set("/menu/3/target", "null"),
                           set("/menu/3/children/-", QStringLiteral(R"({"id": "link-%1", "label": "New link", "target": null})").arg(stamp))};
    }

    void newRecords() {
        QFETCH(QString, recordId);
        QFETCH(QString, button);
        QFETCH(QStringList, patch);
        MenuScreen screen;
        const Json before = screen.frame();
        QWidget* root = screen.editor;
        // Menu links need their panel open to reach the submenu button, a footer group is used as
        // it stands, and the buttons for whole lists are searched for in the editor.
        if (recordId.startsWith(QStringLiteral("m-")))
            root = screen.open(recordId);
        else if (!recordId.isEmpty())
            root = screen.record(recordId);
        screen.click(root, button);
        QCOMPARE_JSON(screen.frame(), patched(before, patch));
        QCOMPARE(screen.state.pendingCount(), 1);
    }

    void theLastSubmenuLinkRemovedBringsBackNoAction() {
        MenuScreen screen;
        screen.open(QStringLiteral("m-about"));
        screen.open(QStringLiteral("s-team"));
        screen.click(screen.record(QStringLiteral("s-team")), QStringLiteral("Remove"));
        // Found again after the removal, since the box returned by open() may have been replaced.
        QFrame* about = screen.record(QStringLiteral("m-about"));
        QComboBox* destination = screen.destination(about);
        QVERIFY(destination);
        // About had a null target all along, so once its last child is gone the destination list
        // returns and shows that null.
        QCOMPARE(destination->currentText(), QStringLiteral("No action"));
        QVERIFY(screen.frame()["menu"][1]["children"].empty());
        QVERIFY(about->findChild<QToolButton*>()->isChecked()); // still open
    }

    // ---- driven as a user would

    void theLoadingTextComesBeforeALoad() {
        // The editor is built over a state without a snapshot, so the later load reaches it only
        // through the changed signal and refresh().
        MenuScreen screen(std::nullopt);
        QCOMPARE(shownTextStartingWith(screen.editor, QStringLiteral("Loading")),
                 QStringLiteral("Loading website menu and footer\u2026"));
        QVERIFY(!buttonNamed(screen.editor, QStringLiteral("Preview website")));
        Json snapshot = savedSnapshot(sampleWebsiteDocuments());
        snapshot["frame"] = frameContent();
        screen.state.loadSavedSnapshot(std::move(snapshot));
        settle();
        QVERIFY(shownTextStartingWith(screen.editor, QStringLiteral("Loading")).isEmpty());
        QVERIFY(buttonNamed(screen.editor, QStringLiteral("Preview website")));
        QVERIFY(!shownTextStartingWith(screen.editor, QStringLiteral("Use Save draft to keep menu and footer changes."))
                     .isEmpty());
    }

    // Typed key by key into whatever has the keyboard, as a user types: the
    // link locks as soon as its label reads "Trip", and the keys after that
    // land on the link's own toggle, not in another field.
    void typingTripsLocksTheLinkWithoutACrash() {
        MenuScreen screen;
        QFrame* blog = screen.open(QStringLiteral("m-blog"));
        QLineEdit* label = fieldLabelled(blog, QStringLiteral("Link label"));
        giveKeyboard(label);
        label->selectAll();
        QVERIFY(label->hasFocus());
        // Copied before the first key and changed below in one place only, so any other effect of
        // the typing shows up in the comparison.
        Json expected = screen.frame();
        for (const QChar letter : QStringLiteral("Trips")) {
            // Asked anew for each letter: once the link locks, the label field is gone and a
            // pointer kept from before the loop could no longer be used.
            QWidget* typing = screen.window.focusWidget();
            QVERIFY(typing);
            QTest::keyClick(typing, letter.toLatin1());
            // Deletes the replaced widgets between two keys, as a running event loop would, so a
            // focus left on a dead field would show.
            settle();
        }
        // Four of the five letters arrive. "Trip" already locks the link, so the final "s" goes to
        // the toggle and changes nothing.
        expected["menu"][2]["label"] = "Trip";
        QCOMPARE_JSON(screen.frame(), expected); // the target too is untouched
        blog = screen.record(QStringLiteral("m-blog"));
        QVERIFY(!fieldLabelled(blog, QStringLiteral("Link label")));
        QVERIFY(!screen.destination(blog));
        QCOMPARE(screen.window.focusWidget(), blog->findChild<QToolButton*>(QStringLiteral("LinkPanelToggle")));
    }

    void oneFrameChangeIsOnePendingChange() {
        MenuScreen screen;
        QCOMPARE(screen.state.pendingCount(), 0);
        QLineEdit* follow = fieldLabelled(screen.editor, QStringLiteral("Follow heading"));
        follow->setFocus();
        // Typing at the front makes a lost cursor visible: three keys at position 0 must give "Do
        // Follow us" with the cursor at 3, while a field filled anew after a key would move it.
        follow->setCursorPosition(0);
        QTest::keyClicks(follow, QStringLiteral("Do "));
        QCOMPARE(screen.state.pendingCount(), 1);
        QCOMPARE(follow->cursorPosition(), 3);
        QCOMPARE_JSON(screen.frame()["follow_heading"], "Do Follow us");
        screen.click(screen.editor, QStringLiteral("Add footer group"));
        screen.click(screen.record(QStringLiteral("m-trips")), QStringLiteral("Move down"));
        // A typed heading, an added group and a moved link still count as one, because the frame
        // is counted as a whole and not by edit.
        QCOMPARE(screen.state.pendingCount(), 1);
        QVERIFY(screen.state.navigationDirty());
    }
};

QTEST_MAIN(MenuFooterEditorTest)
#include "menu-footer-editor-test.moc"
