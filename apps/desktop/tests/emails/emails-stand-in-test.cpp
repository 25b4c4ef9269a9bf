// The Email tool end to end in the workspace, against the stand-in services:
// a template found by a word of its subject, edited with variables, previewed
// with the sample values, saved and listed; a new template created and saved;
// and the page kept as it was across another tool.
#include "emails/email-template-editor.h"
#include "emails/emails-page.h"
#include "emails/html-preview.h"
#include "support/email-screens.h"
#include "support/find-widgets.h"
#include "support/stand-in-session.h"
#include "support/workspace-fixtures.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Milliseconds granted to each step that waits for a reply. The waiting macros go on as soon as
// their condition holds, so a generous limit costs time only in a failing run; a bare QTRY_VERIFY
// gives up after Qt's default of five seconds.
constexpr int kStepTimeout = 20000;

// Keeps the order of the page's list and follows its search, so a caller that has typed a search
// gets the matching subjects alone.
QStringList listedSubjects(const EmailsPage& page) {
    QStringList subjects;
    for (const Json& entry : page.listedTemplates())
        subjects << textOf(entry["subject"]);
    return subjects;
}

// The rectangle of a cell is in viewport coordinates, and the viewport is what takes the mouse. A
// failing QVERIFY returns from this helper only, so the caller has to check for itself that an
// editor came up.
void clickFirstRow(EmailsPage& page) {
    auto* table = page.findChild<QTableView*>(QStringLiteral("EmailTemplatesTable"));
    QVERIFY(table && table->model()->rowCount() > 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, 1)).center());
}

} // namespace

// One long test whose steps build on each other: the search typed first still narrows the list
// after the save, and the count of seven at the end is the six templates of the start plus the one
// created on the way.
class EmailsStandInTest : public QObject {
    Q_OBJECT

  private slots:
    void templatesEditedPreviewedAndSaved() {
        // Declared before the workspace, so that it is destroyed after it and the services outlive
        // the window that talks to them.
        SignedInStandIn run;
        QVERIFY2(run.start(), run.standIn.output().constData());
        auto workspace = openConsoleWorkspace(run.settings);
        QVERIFY(workspace->websiteLoaded());

        // A QPointer turns null if its widget is deleted, so the page can be compared at the end
        // without holding a stale address.
        QPointer<EmailsPage> page = openEmailTool(*workspace);
        QVERIFY(page);
        QCOMPARE(workspace->activeTool(), WorkspaceTool::Email);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kStepTimeout);
        QCOMPARE(page->listedTemplates().size(), 6);

        // Found by a word of its subject.
        QTest::keyClicks(searchField(page), QStringLiteral("pack for"));
        QCOMPARE(listedSubjects(*page), QStringList{QStringLiteral("What to pack for {{trip_name}}")});
        clickFirstRow(*page);
        QPointer<EmailTemplateEditor> editor = page->editor();
        QVERIFY(editor);

        // A value into the subject, a section around a word of the message.
        QLineEdit* subject = fieldLabelled(editor, QStringLiteral("Subject"));
        QTest::mouseClick(subject, Qt::LeftButton);
        // The click puts the cursor wherever it lands in the text; End makes the typed comma and
        // the variable follow the whole subject.
        QTest::keyClick(subject, Qt::Key_End);
        QTest::keyClicks(subject, QStringLiteral(", "));
        chooseVariable(editor, QStringLiteral("First name"));
        QCOMPARE(subject->text(), QStringLiteral("What to pack for {{trip_name}}, {{first_name}}"));
        QPlainTextEdit* message = messageField(editor);
        QTest::mouseClick(message->viewport(), Qt::LeftButton);
        // Control+End goes to the end of the message, not just of its line, because the check
        // below looks at how the whole text ends.
        QTest::keyClick(message, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(message, Qt::Key_Return);
        QTest::keyClick(message, Qt::Key_Return);
        QTest::keyClicks(message, QStringLiteral("Add-ons: "));
        chooseVariable(editor, QStringLiteral("Add-ons"));
        // The section leaves the cursor on the line of its closing tag. Up goes to the line
        // between the tags, where the dash and the add-on's name must stand to be repeated for
        // each add-on.
        QTest::keyClick(message, Qt::Key_Up);
        QTest::keyClicks(message, QStringLiteral("- "));
        chooseVariable(editor, QStringLiteral("Add-on name"));
        QVERIFY(message->toPlainText().endsWith(
            QStringLiteral("Add-ons: {{#add_ons}}\n- {{add_on_name}}\n{{/add_ons}}")));

        // The preview shows the sample values.
        QTest::mouseClick(buttonNamed(editor, QStringLiteral("Preview")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isPreviewLoading(), kStepTimeout);
        QVERIFY(editor->htmlPreview());
        const QString html = editor->htmlPreview()->html();
        // The one line inside the section has become two, one for each of these sample add-ons.
        QVERIFY2(html.contains(QStringLiteral("<p>Hi Avery,</p>")) &&
                     html.contains(QStringLiteral("- Single room")) &&
                     html.contains(QStringLiteral("- Satellite messenger rental")),
                 qPrintable(html));
        QTRY_VERIFY_WITH_TIMEOUT(editor->htmlPreview()->view(), kStepTimeout);
        QVERIFY(!editor->htmlPreview()->error());

        QTest::mouseClick(buttonNamed(editor, QStringLiteral("Save template")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownText(editor, "EmailEditorNotice"), QStringLiteral("Template saved."),
                                  kStepTimeout);
        QCOMPARE(shownText(editor, "EmailEditorError"), QString());

        // The list, refreshed, shows the saved subject.
        QTest::mouseClick(buttonNamed(editor, QStringLiteral("All templates")), Qt::LeftButton);
        QTRY_VERIFY(buttonNamed(page, QStringLiteral("Refresh templates")));
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Refresh templates")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kStepTimeout);
        // The search "pack for" is still in its field, so one subject is expected here and not all
        // six.
        QCOMPARE(listedSubjects(*page),
                 QStringList{QStringLiteral("What to pack for {{trip_name}}, {{first_name}}")});

        // A new template, saved and listed.
        searchField(page)->clear();
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Create New Template")), Qt::LeftButton);
        editor = page->editor();
        QVERIFY(editor);
        QTest::keyClicks(fieldLabelled(editor, QStringLiteral("Template name")),
                         QStringLiteral("Arrival day"));
        QTest::keyClicks(fieldLabelled(editor, QStringLiteral("Subject")), QStringLiteral("See you soon"));
        QTest::keyClicks(messageField(editor), QStringLiteral("<p>Meet at the trailhead.</p>"));
        QTest::mouseClick(buttonNamed(editor, QStringLiteral("Save template")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownText(editor, "EmailEditorNotice"), QStringLiteral("Template saved."),
                                  kStepTimeout);
        QTest::mouseClick(buttonNamed(editor, QStringLiteral("All templates")), Qt::LeftButton);
        // No refresh is pressed this time: going back to the list has to bring the saved template
        // with it, as the seventh and last entry.
        QTRY_COMPARE(page->listedTemplates().size(), 7);
        QCOMPARE(listedSubjects(*page).last(), QStringLiteral("See you soon"));

        // Trips and then Email again: the same page, not loaded again.
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Trips")), Qt::LeftButton);
        QVERIFY(!page->isVisible());
        QTest::mouseClick(buttonNamed(workspace.get(), QStringLiteral("Email")), Qt::LeftButton);
        QTRY_COMPARE(workspace->activeTool(), WorkspaceTool::Email);
        // The same address and no loading right after the switch show that the page was hidden and
        // not rebuilt.
        QCOMPARE(workspace->emailsPage(), page.data());
        QVERIFY(!page->isLoading());
        QCOMPARE(page->listedTemplates().size(), 7);
    }
};

QTEST_MAIN(EmailsStandInTest)
#include "emails-stand-in-test.moc"
