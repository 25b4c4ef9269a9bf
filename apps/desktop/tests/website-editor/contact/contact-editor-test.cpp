// The editors of the pages that carry a visitor form (contact, signup and
// instructor application) used as a user would: the page fields each shows,
// its rich-text entries (answered by a fake rich-text editor), its images, its
// form questions and consent boxes, and the preview.
#include "support/fake-browser-path.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/page-editor-screen.h"
#include "website-editor/about-us/email-list-editor.h"
#include "website-editor/careers/instructor-editor.h"
#include "website-editor/contact/contact-editor.h"

#include <QTest>

namespace {

// The consent starts required here, so the one click in the "contact consent cleared" row has to
// store false. The form questions come from the same formFields() that the other two pages use,
// which lets one list of expected question rows serve all three.
Json contactContent() {
    Json content = pageContent("contact", "Contact Us", "/contact/",
                               {"heading", "intro", "consent", "submit_label", "legal_links"});
    content["fields"] = formFields();
    content["consent_required"] = true;
    return content;
}

// The only one of the three contents with a logo and with two separate consents, each with its own
// required flag.
Json emailListContent() {
    Json content = pageContent("email-list", "Trip Notifications", "/notifications/",
                               {"heading", "intro", "form_heading", "alerts", "transactional_consent",
                                "marketing_consent", "submit_label", "legal_links"});
    content["logo"] = {{"src", "/media/uploads/logo.png"}, {"alt", "Logo"}};
    content["fields"] = formFields();
    // The two flags start with opposite values, so a click on the transactional box must give
    // false and a click on the marketing box must give true. An editor that wired both boxes to
    // one key would fail at least one of those rows.
    content["transactional_consent_required"] = true;
    content["marketing_consent_required"] = false;
    return content;
}

// Consent starts as not required, the reverse of the contact page, so between them the two pages
// cover ticking and clearing a box bound to the same key, consent_required.
Json instructorContent() {
    Json content = pageContent("instructor", "Teach with us", "/careers/instructor/",
                               {"intro", "requirements_body", "requested_documents", "expectations_body", "consent",
                                "legal_links", "submit_label"});
    // The left photograph carries a width that no row of the editor shows, and the right one has
    // none. It gives the left photograph's row a key besides src and alt that an edit of the URL
    // could lose.
    content["photos"] = {{"left", {{"src", "/media/uploads/l.jpg"}, {"alt", "Left"}, {"width", 400}}},
                         {"right", {{"src", "/media/uploads/r.jpg"}, {"alt", "Right"}}}};
    content["fields"] = formFields();
    content["consent_required"] = false;
    return content;
}

// The editor of one of the three pages, over its content above, in a window of its own.
struct FormPageScreen : PageEditorScreen {
    // Content and editor are chosen by the same string, so they cannot be paired wrongly. Both
    // choices sit in the initializer because the base class needs them at construction. A name
    // other than "contact" or "email-list" falls through to the instructor page, so a misspelt
    // template in a data row would not fail here but would open the wrong editor.
    explicit FormPageScreen(const QString& pageTemplate)
        : PageEditorScreen(pageTemplate == QStringLiteral("contact")      ? contactContent()
                           : pageTemplate == QStringLiteral("email-list") ? emailListContent()
                                                                          : instructorContent(),
                           pageTemplate == QStringLiteral("contact")      ? of<ContactEditor>()
                           : pageTemplate == QStringLiteral("email-list") ? of<EmailListEditor>()
                                                                          : of<InstructorEditor>()) {}
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its table, so the paired names must stay in step. Each row builds a screen of its own,
// so edits from one row do not reach the next.
class ContactEditorTest : public QObject {
    Q_OBJECT

  private slots:
    void layoutFollowsThePage_data() {
        QTest::addColumn<QString>("pageTemplate");
        // Names of the edit buttons in the order the page shows them; the lists are compared
        // whole, so a moved, added or missing button fails the row.
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("rowsBeforeTheForm"); // page fields and image fields
        QTest::addColumn<QStringList>("consents");
        QTest::addColumn<QString>("preview");
        QTest::newRow("contact") << "contact"
                                 << QStringList{"Edit Contact heading", "Edit Contact introduction",
                                                "Edit Contact consent", "Edit Contact button",
                                                "Edit Privacy and terms links"}
                                 << QStringList{"Page URL"} << QStringList{"Require contact consent"}
                                 << "Preview Contact page";
        QTest::newRow("signup") << "email-list"
                                << QStringList{"Edit Email List heading", "Edit Email List introduction",
                                               "Edit Notification heading", "Edit Notification benefits",
                                               "Edit Transactional consent", "Edit Marketing consent",
                                               "Edit Signup button", "Edit Privacy and terms links"}
                                << QStringList{"Browser title", "Page URL", "Signup logo URL",
                                               "Signup logo description"}
                                << QStringList{"Require transactional consent", "Require marketing consent"}
                                << "Preview Email List page";
        QTest::newRow("instructor") << "instructor"
                                    << QStringList{"Edit Instructor introduction", "Edit Requirements",
                                                   "Edit Requested documents", "Edit Expectations",
                                                   "Edit Application consent", "Edit Privacy and terms links"}
                                    << QStringList{"Page URL", "Left photograph URL", "Right photograph URL"}
                                    << QStringList{"Require application consent"} << "Preview Instructor page";
    }

    void layoutFollowsThePage() {
        QFETCH(QString, pageTemplate);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, rowsBeforeTheForm);
        QFETCH(QStringList, consents);
        QFETCH(QString, preview);
        FormPageScreen screen(pageTemplate);
        QCOMPARE(editButtonNames(screen.editor), buttons);
        // The rows expected for formFields(), which differ by question: only "name" has a
        // placeholder row, and only "topics" has choice rows, one for each of its two options. A
        // change to formFields() must be matched here.
        const QStringList formRows = {"Question: name",     "Placeholder: name", "Required: name",
                                      "Question: resume",   "Required: resume",  "Question: topics",
                                      "Required: topics",   "Choice: topics / wilderness", "Choice: topics / dive"};
        // The joined list also fixes the order of the sections: page and image fields, then the
        // form questions, then the consent boxes. For the contact page that is 1 + 9 + 1 = 11
        // rows.
        QCOMPARE(rowLabels(screen.editor), rowsBeforeTheForm + formRows + consents);
        QVERIFY(buttonNamed(screen.editor, preview));
        // Images on these pages are edited through URL and description fields alone, so no photo
        // preview widget may appear, even on the pages with a logo or photographs.
        QVERIFY(screen.editor->findChildren<PhotoPreview*>().isEmpty());
    }

    void eachControlStoresItsValue_data() {
        QTest::addColumn<QString>("pageTemplate");
        QTest::addColumn<QString>("control");
        // JSON text of the keys and zero-based indexes leading to the value:
        // ["fields",2,"options",1,"label"] is the label of the second choice of the third
        // question.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("typed"); // typed after clearing; "tick" clicks the box
        // Also JSON text, so the type counts as well as the value: false is a boolean, while a
        // string keeps its own quotes inside the raw literal.
        QTest::addColumn<QString>("stored");
        // The trailing space is deliberate: the text must be stored as typed, without trimming.
        QTest::newRow("contact question") << "contact" << "Question: name" << R"(["fields",0,"label"])" << "Name "
                                          << R"("Name ")";
        QTest::newRow("contact consent cleared") << "contact" << "Require contact consent"
                                                 << R"(["consent_required"])" << "tick" << "false";
        QTest::newRow("signup logo") << "email-list" << "Signup logo URL" << R"(["logo","src"])" << "/logo.svg"
                                     << R"("/logo.svg")";
        // Nothing is typed after clearing, so the field ends empty and the key must hold an empty
        // string, not disappear.
        QTest::newRow("signup logo description") << "email-list" << "Signup logo description"
                                                 << R"(["logo","alt"])" << "" << R"("")";
        QTest::newRow("signup transactional consent") << "email-list" << "Require transactional consent"
                                                      << R"(["transactional_consent_required"])" << "tick" << "false";
        QTest::newRow("signup marketing consent only") << "email-list" << "Require marketing consent"
                                                       << R"(["marketing_consent_required"])" << "tick" << "true";
        QTest::newRow("signup choice") << "email-list" << "Choice: topics / dive"
                                       << R"(["fields",2,"options",1,"label"])" << "Reef" << R"("Reef")";
        QTest::newRow("instructor left photograph keeps its other keys")
            << "instructor" << "Left photograph URL" << R"(["photos","left","src"])" << "/l2.jpg" << R"("/l2.jpg")";
        QTest::newRow("instructor right photograph") << "instructor" << "Right photograph URL"
                                                     << R"(["photos","right","src"])" << "" << R"("")";
        QTest::newRow("instructor required") << "instructor" << "Required: resume" << R"(["fields",1,"required"])"
                                             << "tick" << "true";
        QTest::newRow("instructor consent") << "instructor" << "Require application consent"
                                            << R"(["consent_required"])" << "tick" << "true";
    }

    void eachControlStoresItsValue() {
        QFETCH(QString, pageTemplate);
        QFETCH(QString, control);
        QFETCH(QString, path);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        FormPageScreen screen(pageTemplate);
        checkStoredValue(screen, control, path, typed, stored);
    }

    void richEntries_data() {
        QTest::addColumn<QString>("pageTemplate");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        // True has the fake rich-text editor answer with an applied edit, false with a cancelled
        // one.
        QTest::addColumn<bool>("apply");
        QTest::newRow("contact button applied") << "contact" << "Edit Contact button" << "submit_label" << true;
        QTest::newRow("contact cancelled") << "contact" << "Edit Contact heading" << "heading" << false;
        QTest::newRow("signup button applied") << "email-list" << "Edit Signup button" << "submit_label" << true;
        QTest::newRow("signup marketing cancelled") << "email-list" << "Edit Marketing consent" << "marketing_consent"
                                                    << false;
        QTest::newRow("instructor consent applied") << "instructor" << "Edit Application consent" << "consent"
                                                    << true;
    }

    void richEntries() {
        QFETCH(QString, pageTemplate);
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(bool, apply);
        FormPageScreen screen(pageTemplate);
        // The key is wrapped into a one-step JSON path, so submit_label becomes ["submit_label"],
        // the same form the control table uses.
        checkRichEntry(screen, button, QString(R"(["%1"])").arg(key), apply);
    }

    void previewOpensThePathTypedAMomentAgo_data() {
        QTest::addColumn<QString>("pageTemplate");
        QTest::addColumn<QString>("preview");
        QTest::newRow("contact") << "contact" << "Preview Contact page";
        QTest::newRow("signup") << "email-list" << "Preview Email List page";
        QTest::newRow("instructor") << "instructor" << "Preview Instructor page";
    }

    void previewOpensThePathTypedAMomentAgo() {
        QFETCH(QString, pageTemplate);
        QFETCH(QString, preview);
        // Set up before the screen so that it is already in place when the preview button is
        // clicked, and, being destroyed in reverse order, it outlasts the screen.
        FakeBrowserPath browser;
        FormPageScreen screen(pageTemplate);
        retype(fieldLabelled(screen.editor, QStringLiteral("Page URL")), QStringLiteral("/typed/just-now/"));
        // The click follows the typing with no wait between them, so a preview that used an
        // address not yet updated from the field would open the old path.
        buttonNamed(screen.editor, preview)->click();
        // The launch may arrive after the click returns, and the next line reads the first entry,
        // which must exist by then.
        QVERIFY(browser.waitForLaunches(1));
        // Only the end of the last argument is compared, which leaves the part of the address
        // before the page path free to vary.
        QVERIFY(browser.launches()[0].last().endsWith(QStringLiteral("/typed/just-now/")));
    }

    // An edit made elsewhere on the same page draft (as the form templates do) shows here.
    void changesMadeElsewhereShow() {
        FormPageScreen screen(QStringLiteral("email-list"));
        // Looked up before the edit and read after it, so the field already on screen must be
        // updated in place. An editor that rebuilt its rows on every change would leave this
        // pointer dangling.
        QLineEdit* question = fieldLabelled(screen.editor, QStringLiteral("Question: topics"));
        // The edit goes through the shared state and not through a widget, which is how the editor
        // gets to hear of a change it did not make. Both new values differ from the starting ones:
        // the marketing flag goes from false to true.
        screen.state.editSupportingPage(*screen.page, [&] {
            screen.content()["fields"][2]["label"] = "Which trips?";
            screen.content()["marketing_consent_required"] = true;
        });
        QCOMPARE(question->text(), QStringLiteral("Which trips?"));
        QVERIFY(checkBoxNamed(screen.editor, QStringLiteral("Require marketing consent"))->isChecked());
    }

    // Covers two ways an entry can be unusable: the whole logo object is absent, and a consent
    // flag is present but holds a string where a boolean belongs.
    void missingEntriesAreDisabled() {
        Json content = emailListContent();
        content.erase("logo");
        content["marketing_consent_required"] = "yes";
        // Built from the base class because FormPageScreen always uses the complete content. The
        // content is damaged first, so the editor meets the gaps while it is being built.
        PageEditorScreen screen(content, PageEditorScreen::of<EmailListEditor>());
        QVERIFY(!fieldLabelled(screen.editor, QStringLiteral("Signup logo URL"))->isEnabled());
        QCheckBox* marketing = checkBoxNamed(screen.editor, QStringLiteral("Require marketing consent"));
        QVERIFY(!marketing->isEnabled());
        // The tooltip has to name the key at fault, so that a user can tell which entry keeps the
        // box disabled.
        QVERIFY(marketing->toolTip().contains(QStringLiteral("marketing_consent_required")));
        // One bad entry disables only its own control; the other consent, whose value is intact,
        // stays usable.
        QVERIFY(checkBoxNamed(screen.editor, QStringLiteral("Require transactional consent"))->isEnabled());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ContactEditorTest)
#include "contact-editor-test.moc"
