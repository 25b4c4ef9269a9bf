// The e-mail template editor driven as a user would: typing, selecting with
// the keyboard, choosing from the "Insert variable" menu and clicking, with
// save and preview callbacks whose completion the test holds back.
#include "emails/email-template-editor.h"
#include "emails/html-preview.h"
#include "foundation/errors.h"
#include "support/bus-reading.h"
#include "support/email-fixtures.h"
#include "support/email-screens.h"
#include "support/find-widgets.h"
#include "support/json-compare.h"
#include "support/manual-gate.h"
#include "website-editor/shared-pages/controls/focus-rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// One text covers all three fields. "Bad state: " is how a StateError appears in the editor, as
// the failures injected through FakeCalls show too.
const QString boundsFailure =
    QStringLiteral("Bad state: Enter a template name, subject and content before saving.");

// The stored form of a template, as the editor receives it. It carries "version", which the draft
// handed to the save callback leaves out.
Json receiptTemplate(const char* format = "html") {
    Json entry = parseJson(R"({"id": "receipt-main", "kind": "receipt", "name": "Receipt",
        "subject": "Your receipt", "body": "Hello world", "format": "html", "version": 3,
        "days_before_due": null, "payment_confirmation": false})");
    // The format is set after parsing, so that the "text" tests share all other values with the
    // "html" ones.
    entry["format"] = format;
    return entry;
}

// The callbacks of the page, recording what they are given; each call waits
// for the test's gate when one is set, then answers as told.
struct FakeCalls {
    // Drafts and requests in the order they arrived, including those that later fail, so the sizes
    // count calls rather than successes.
    QList<Json> saved;
    QList<Json> previewed;
    // Null means that calls answer without waiting.
    std::unique_ptr<ManualGate> gate;
    // Fails the next calls with this error; none answers.
    std::optional<QString> failure;
    // The service's answer to a save: the draft with its new version, by
    // default; `serviceTexts` replaces the three texts.
    std::optional<Json> serviceTexts;
    // Set by the editor's close callback and never cleared here, so a test that leaves twice
    // resets it in between.
    bool closed = false;

    // Call this before the click or key that starts the work, because a save or preview looks for
    // the gate as soon as it runs.
    void holdBack() { gate = std::make_unique<ManualGate>(); }
    void release() {
        // The gate leaves the member before it opens, so a call started by the resumed code finds
        // none and does not wait. The local keeps it alive until open() returns. Calling release()
        // without a gate would dereference null.
        const auto held = std::move(gate);
        held->open();
    }

    // The draft is taken by value because the coroutine can be suspended long after the caller's
    // argument is gone.
    QCoro::Task<Json> save(Json draft) {
        // Recorded before any waiting, so a test can inspect the draft while the save is still
        // held back.
        saved.append(draft);
        if (gate)
            co_await gate->opened();
        // Read after the gate, so the outcome can still be chosen while the call waits.
        if (failure)
            throw StateError(*failure);
        // Version 4 follows the fixture's 3. With no `serviceTexts`, the texts come back exactly
        // as sent.
        Json result = draft;
        result["version"] = 4;
        // update() overwrites the keys it is given and leaves the rest of the draft as it was.
        if (serviceTexts)
            result.update(*serviceTexts);
        co_return result;
    }

    // The answer is the same whatever was asked, so what the editor sent has to be checked through
    // `previewed`.
    QCoro::Task<Json> preview(Json request) {
        previewed.append(request);
        if (gate)
            co_await gate->opened();
        if (failure)
            throw StateError(*failure);
        co_return Json{{"contract_version", "tarnwick-email-templates-v1"},
                       {"mode", "live"},
                       {"subject", "Your receipt"},
                       {"html", "<p>Hello Avery</p>"}};
    }

    // The editor's callbacks hold `this`, so the FakeCalls must outlive the editor. Tests keep the
    // editor in a local variable, which goes before cleanup() drops the calls. A null result means
    // the window never appeared, and each test checks for it.
    std::unique_ptr<EmailTemplateEditor> editor(Json templ = receiptTemplate()) {
        auto made = std::make_unique<EmailTemplateEditor>(
            std::move(templ), sampleEmailCatalogue()["variables"],
            [this](Json draft) { return save(std::move(draft)); },
            [this](Json request) { return preview(std::move(request)); }, [this] { closed = true; });
        // One size for every test, so that click positions and the layout do not depend on a
        // default window size.
        made->resize(1000, 640);
        made->show();
        // Focus and key handling need a window that is really on screen. QVERIFY cannot be used in
        // a function that returns a value, hence the null.
        if (!QTest::qWaitForWindowExposed(made.get()))
            return nullptr;
        return made;
    }
};

QLineEdit* nameField(QWidget* editor) {
    return fieldLabelled(editor, QStringLiteral("Template name"));
}
QLineEdit* subjectField(QWidget* editor) {
    return fieldLabelled(editor, QStringLiteral("Subject"));
}
// Clicks into `field` and puts its cursor at `start` with the selection up to `end`, by keyboard.
void selectByKeyboard(QWidget* field, int start, int end) {
    // The click only gives the focus, and where it puts the cursor does not matter, because Home
    // moves it to the start of the line. Positions therefore count from the start of the first
    // line.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(field, Qt::Key_Home);
    // For 6 and 11 in "Hello world", six plain steps reach the "w" and five with Shift select
    // "world", leaving the cursor at the end of the selection.
    for (int i = 0; i < start; ++i)
        QTest::keyClick(field, Qt::Key_Right);
    for (int i = start; i < end; ++i)
        QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
}

// Replaces the whole text of `field` by pasting `text`, as a user would.
void pasteInto(QWidget* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, 4));
    // With everything selected, the paste replaces the old text instead of adding to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // A busy X server can refuse the clipboard's ownership ("Cannot set X11 selection owner"), and
    // pasting then reads data the clipboard is already dropping: paste only once the text is ours.
    QClipboard* clipboard = QApplication::clipboard();
    // QTRY_VERIFY evaluates the whole expression again on each try, so the comma operator sets the
    // text afresh every time before ownership and content are checked.
    QTRY_VERIFY((clipboard->setText(text), clipboard->ownsClipboard() && clipboard->text() == text));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// The fallback cast is unchecked, so pass only a QLineEdit or a QPlainTextEdit, here and in
// textOfField().
int cursorOf(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->cursorPosition();
    // A document position counts UTF-16 units with one for each line break, so it can be compared
    // with an index into toPlainText().
    return static_cast<QPlainTextEdit*>(field)->textCursor().position();
}

QString textOfField(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    return static_cast<QPlainTextEdit*>(field)->toPlainText();
}

} // namespace

class EmailTemplateEditorTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { installFocusGuard(); }
    // Qt Test calls this before every test function and every data row, so no recorded call or
    // injected failure carries over.
    void init() { m_calls = std::make_unique<FakeCalls>(); }
    void cleanup() {
        // A test that stops at a failed check can leave a call waiting on the gate. Opening it
        // lets the coroutine finish while the FakeCalls it refers to still exist.
        if (m_calls->gate)
            m_calls->release();
        // Work queued by the released calls or by the closed editor runs now, before the object
        // behind the callbacks goes.
        QApplication::processEvents();
        m_calls.reset();
    }

    // ---- inserting variables

    void insertsVariables_data() {
        QTest::addColumn<QString>("field"); // "Subject", "Message", or "" for none focused yet
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("cursor");
        // A section puts its tags on lines of their own: 13 + 1 + 5 + 1 + 13 = 33 characters
        // around "world", so the cursor ends at 6 + 33 = 39, behind the closing tag.
        const QString section = QStringLiteral("{{#payments}}\nworld\n{{/payments}}");
        QTest::newRow("section around the selected word") << "Message" << 6 << 11 << "Payments"
                                                          << "Hello " + section << int(6 + section.size());
        // Without a selection an empty line stays between the tags. That makes 28 characters, and
        // the cursor ends at 5 + 28 = 33 rather than on the empty line.
        const QString empty = QStringLiteral("{{#payments}}\n\n{{/payments}}");
        QTest::newRow("section at the cursor") << "Message" << 5 << 5 << "Payments"
                                               << "Hello" + empty + " world" << int(5 + empty.size());
        // {{first_name}} has 14 characters and replaces "Hello", so the cursor stands at 14.
        QTest::newRow("value in place of the selection") << "Message" << 0 << 5 << "First name"
                                                         << "{{first_name}} world" << 14;
        // The item goes in as a plain value although the menu also offers a section: 11 + 18 = 29.
        QTest::newRow("item as a value") << "Message" << 11 << 11 << "Payment amount"
                                         << "Hello world{{payment_amount}}" << 29;
        // With no field used yet, the variable goes to the end of the message: 11 + 14 = 25.
        QTest::newRow("before any field had focus") << "" << 0 << 0 << "First name"
                                                    << "Hello world{{first_name}}" << 25;
        // Positions 5 to 12 are "receipt", and the cursor ends at 5 + 14 = 19.
        QTest::newRow("value in the subject") << "Subject" << 5 << 12 << "First name"
                                              << "Your {{first_name}}" << 19;
        QTest::newRow("value at the subject's cursor") << "Subject" << 0 << 0 << "First name"
                                                       << "{{first_name}}Your receipt" << 14;
    }
    void insertsVariables() {
        QFETCH(QString, field);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, variable);
        QFETCH(QString, expected);
        QFETCH(int, cursor);
        auto editor = m_calls->editor();
        QVERIFY(editor);
        // The row with an empty field name also resolves to the message, which is where its
        // variable is expected.
        QWidget* target = field == QLatin1String("Subject")
                              ? static_cast<QWidget*>(subjectField(editor.get()))
                              : messageField(editor.get());
        // Skipped for the empty field name, because even a click would set the focus that this row
        // must do without.
        if (!field.isEmpty())
            selectByKeyboard(target, start, end);
        chooseVariable(editor.get(), variable);
        QCOMPARE(textOfField(target), expected);
        QCOMPARE(cursorOf(target), cursor);
        QCOMPARE(editor->focusWidget(), target); // the field has the focus again
        QVERIFY(editor->isDirty());
        QCOMPARE(shownText(editor.get(), "EmailEditorUnsaved"), QStringLiteral("Unsaved changes"));
    }

    // The target decides what the menu offers: the message takes all three variables, the subject
    // only the single value and neither the section nor its item.
    void menuFollowsTheFieldLastFocused() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        const QStringList all{QStringLiteral("First name"), QStringLiteral("Payments"),
                              QStringLiteral("Payment amount")};
        // An empty choice is used to read the menu's labels. Before any field has had the focus
        // they are those of the message.
        QCOMPARE(chooseVariable(editor.get(), {}), all);
        QTest::mouseClick(subjectField(editor.get()), Qt::LeftButton);
        QCOMPARE(editor->target(), QStringLiteral("Subject"));
        QCOMPARE(chooseVariable(editor.get(), {}), QStringList{QStringLiteral("First name")});
        // The name field does not move the target.
        QTest::mouseClick(nameField(editor.get()), Qt::LeftButton);
        QCOMPARE(chooseVariable(editor.get(), {}), QStringList{QStringLiteral("First name")});
        QTest::mouseClick(messageField(editor.get())->viewport(), Qt::LeftButton);
        // The message's target is called "Content", which is neither its accessible name nor its
        // tab caption.
        QCOMPARE(editor->target(), QStringLiteral("Content"));
        QCOMPARE(chooseVariable(editor.get(), {}), all);
    }

    // ---- the bounds of a save

    void draftBounds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("sent");
        // One character for the reader but two UTF-16 units in a QString, which separates the two
        // ways of counting.
        const QString face = QStringLiteral("😀");
        QTest::newRow("name of spaces") << "   "
                                        << "Hi"
                                        << "Body" << false;
        QTest::newRow("name 160 long") << QString(160, u'n') << "Hi"
                                       << "Body" << true;
        QTest::newRow("name with spaces around") << "  Receipt "
                                                 << "Hi"
                                                 << "Body" << true;
        QTest::newRow("empty subject") << "Name"
                                       << ""
                                       << "Body" << false;
        QTest::newRow("subject 200 long") << "Name" << QString(200, u's') << "Body" << true;
        // Line breaks alone count as no content, just as spaces do for the name.
        QTest::newRow("message of line breaks") << "Name"
                                                << "Hi"
                                                << "\n\n\n"
                                                << false;
        QTest::newRow("message 10000 long") << "Name"
                                            << "Hi" << QString(10000, u'b') << true;
        QTest::newRow("message 10001 long") << "Name"
                                            << "Hi" << QString(10001, u'b') << false;
        // The save counts UTF-16 units: 160 faces are 320 and are refused, while the 80 of the
        // next row are exactly 160 and pass. The field itself accepts both.
        QTest::newRow("160 faces") << QString(160, u'x').replace(u'x', face) << "Hi"
                                   << "Body" << false;
        QTest::newRow("80 faces") << QString(80, u'x').replace(u'x', face) << "Hi"
                                  << "Body" << true;
    }
    void draftBounds() {
        QFETCH(QString, name);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(bool, sent);
        auto editor = m_calls->editor();
        QVERIFY(editor);
        pasteInto(nameField(editor.get()), name);
        QCOMPARE(nameField(editor.get())->text(), name); // pasting stays within the typing limit
        pasteInto(subjectField(editor.get()), subject);
        pasteInto(messageField(editor.get()), body);
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Save template")), Qt::LeftButton);
        // Also true at once when the bounds stop the save before it starts, so rows that are sent
        // and rows that are refused share this wait.
        QTRY_VERIFY(!editor->isSaving());
        // A draft outside the bounds must never reach the callback. The error alone would not
        // prove that.
        QCOMPARE(m_calls->saved.size(), sent ? 1 : 0);
        QCOMPARE(shownText(editor.get(), "EmailEditorError"), sent ? QString() : boundsFailure);
        QCOMPARE(editor->isDirty(), !sent);
        if (!sent) // nothing typed is lost
            QCOMPARE(nameField(editor.get())->text(), name);
    }

    // Two limits meet here. The field stops typing and pasting at a number of characters, while
    // the save measures the finished text, including variables that were inserted past the field's
    // limit.
    void typingIsLimitedButInsertionIsNot() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        QLineEdit* name = nameField(editor.get());
        pasteInto(name, QString(170, u'n'));
        // The paste is cut to the first 160 characters rather than refused as a whole.
        QCOMPARE(name->text(), QString(160, u'n'));
        QTest::keyClicks(name, QStringLiteral("xyz"));
        QCOMPARE(name->text(), QString(160, u'n'));
        // 160 characters outside the Basic Multilingual Plane can be typed (and fail at save).
        pasteInto(name, QString(170, u'x').replace(u'x', QStringLiteral("😀")));
        // 170 faces are cut to 160 faces, which are 320 UTF-16 units, so the field counts
        // characters and does not split a surrogate pair.
        QCOMPARE(name->text(), QString(160, u'x').replace(u'x', QStringLiteral("😀")));

        // A subject of 195 typed characters takes a variable past 200, and the save refuses it.
        QLineEdit* subject = subjectField(editor.get());
        pasteInto(subject, QString(195, u's'));
        chooseVariable(editor.get(), QStringLiteral("First name"));
        // 195 + 14 = 209 characters: the insertion is neither refused nor cut at 200.
        QCOMPARE(subject->text(), QString(195, u's') + QStringLiteral("{{first_name}}"));
        QTest::keyClicks(subject, QStringLiteral("more")); // typing adds nothing past the limit
        QCOMPARE(subject->text().size(), 209);
        // Deleting still works above the limit and takes one character, 209 to 208. The field does
        // not cut the text back to 200.
        QTest::keyClick(subject, Qt::Key_Backspace);
        QCOMPARE(subject->text().size(), 208);
        // The 160 faces in the name would fail the save by themselves. A short name leaves the
        // subject as the only reason for the refusal.
        pasteInto(name, QStringLiteral("Receipt"));
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Save template")), Qt::LeftButton);
        QTRY_COMPARE(shownText(editor.get(), "EmailEditorError"), boundsFailure);
        QVERIFY(m_calls->saved.isEmpty());
    }

    // ---- saving

    void savesAndShowsTheServiceTexts() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        pasteInto(nameField(editor.get()), QStringLiteral("  Receipt  "));
        QCOMPARE(shownText(editor.get(), "EmailEditorTitle"), QStringLiteral("  Receipt  ")); // untrimmed
        // The payment switch belongs to the Advanced part, which has to be opened before the
        // switch can be seen and clicked.
        QTest::mouseClick(editor->findChild<QToolButton*>(QStringLiteral("AdvancedToggle")), Qt::LeftButton);
        auto* payment = editor->findChild<QCheckBox*>(QStringLiteral("Switch"));
        QVERIFY(payment->isVisible());
        QTest::mouseClick(payment, Qt::LeftButton, {}, QPoint(10, payment->height() / 2));
        QVERIFY(payment->isChecked());

        // Held back so that the state during the save can be looked at. Without the gate the
        // answer could arrive before the checks below.
        m_calls->holdBack();
        // Each text differs from the draft, so a field that simply kept what was typed would be
        // noticed.
        m_calls->serviceTexts =
            Json{{"name", "Receipt (saved)"}, {"subject", "Your receipt!"}, {"body", "Hi"}};
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Save template")), Qt::LeftButton);
        // The save button changes its caption while it works, so from here until the answer it has
        // to be looked up as "Saving…".
        QVERIFY(buttonNamed(editor.get(), QStringLiteral("Saving…")));
        QVERIFY(!buttonNamed(editor.get(), QStringLiteral("Saving…"))->isEnabled());
        QVERIFY(!nameField(editor.get())->isEnabled());
        QVERIFY(!insertVariableButton(editor.get())->isEnabled());
        QVERIFY(!buttonNamed(editor.get(), QStringLiteral("All templates"))->isEnabled());
        // Only editing and leaving are blocked during a save. The preview stays available.
        QVERIFY(buttonNamed(editor.get(), QStringLiteral("Preview"))->isEnabled());
        QCOMPARE(m_calls->saved.size(), 1);
        // The name is trimmed although the field and the title keep its spaces, the switch arrives
        // as true, and "version" is not part of the draft.
        QCOMPARE_JSON(m_calls->saved[0],
                      parseJson(R"({"id": "receipt-main", "kind": "receipt", "name": "Receipt",
            "subject": "Your receipt", "body": "Hello world", "format": "html", "days_before_due": null,
            "payment_confirmation": true})"));

        m_calls->release();
        QTRY_VERIFY(!editor->isSaving());
        // The service has the last word: its texts replace those in the fields, and the result
        // counts as unchanged.
        QCOMPARE(nameField(editor.get())->text(), QStringLiteral("Receipt (saved)"));
        QCOMPARE(subjectField(editor.get())->text(), QStringLiteral("Your receipt!"));
        QCOMPARE(messageField(editor.get())->toPlainText(), QStringLiteral("Hi"));
        QVERIFY(!editor->isDirty());
        QCOMPARE(shownText(editor.get(), "EmailEditorUnsaved"), QString());
        QCOMPARE(shownText(editor.get(), "EmailEditorNotice"), QStringLiteral("Template saved."));
        QVERIFY(nameField(editor.get())->isEnabled());

        // The next edit clears the notice; a variable then goes at the end of the message.
        chooseVariable(editor.get(), QStringLiteral("First name"));
        QCOMPARE(messageField(editor.get())->toPlainText(), QStringLiteral("Hi{{first_name}}"));
        QCOMPARE(shownText(editor.get(), "EmailEditorNotice"), QString());
        QVERIFY(editor->isDirty());
    }

    // A refused save must cost the user nothing: the text stays, the editor stays dirty, and
    // saving again is left to the user.
    void failedSaveKeepsEverything() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        // Typed without a click first, at the end of the subject, where its cursor stands after
        // loading.
        QTest::keyClicks(subjectField(editor.get()), QStringLiteral(" now"));
        m_calls->failure = QStringLiteral("This template or payment-email selection changed elsewhere.");
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Save template")), Qt::LeftButton);
        QTRY_VERIFY(!editor->isSaving());
        QCOMPARE(shownText(editor.get(), "EmailEditorError"),
                 QStringLiteral("Bad state: This template or payment-email selection changed elsewhere."));
        QCOMPARE(subjectField(editor.get())->text(), QStringLiteral("Your receipt now"));
        QVERIFY(editor->isDirty());
        // Nothing is retried; the next edit clears the error.
        QCOMPARE(m_calls->saved.size(), 1);
        QTest::keyClicks(subjectField(editor.get()), QStringLiteral("!"));
        QCOMPARE(shownText(editor.get(), "EmailEditorError"), QString());
    }

    // ---- leaving

    void leavingAsksAboutUnsavedChanges() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("All templates")), Qt::LeftButton);
        QVERIFY(m_calls->closed); // nothing changed: it leaves at once
        // Reset by hand, because the first departure only set the flag and the same editor is used
        // on.
        m_calls->closed = false;

        QTest::keyClicks(nameField(editor.get()), QStringLiteral(" 2"));
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("All templates")), Qt::LeftButton);
        // The click must only raise the question. Calling the close callback already here would
        // lose the edit.
        QVERIFY(!m_calls->closed);
        QCOMPARE(shownText(editor.get(), "EmailDiscardText"), QStringLiteral("You have unsaved changes."));
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Keep editing")), Qt::LeftButton);
        QCOMPARE(shownText(editor.get(), "EmailDiscardText"), QString());
        QCOMPARE(nameField(editor.get())->text(), QStringLiteral("Receipt 2"));

        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("All templates")), Qt::LeftButton);
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Discard changes")), Qt::LeftButton);
        QVERIFY(m_calls->closed);
        // Discarding goes straight to the close callback, with no save on the way.
        QVERIFY(m_calls->saved.isEmpty());
    }

    // ---- the message kept as it was written

    // A message opened and saved unchanged goes back byte for byte: no-break
    // spaces, U+2028, tabs, spaces inside lines and every kind of line end
    // stay as they were; the preview reads it the same way.
    void unchangedMessageSavesByteForByte_data() {
        QTest::addColumn<QString>("body");
        QTest::newRow("no-break space and CR LF")
            << QStringLiteral("Hello\u00a0Avery,\r\nSee you soon.\r\n<p>Bye</p>");
        QTest::newRow("CR") << QStringLiteral("one\rtwo\r\rthree");
        QTest::newRow("LF") << QStringLiteral("one\ntwo\n\nthree");
        QTest::newRow("U+2028 and U+2029") << QStringLiteral("one\u2028two\u2029three");
        QTest::newRow("tabs and spaces at line ends")
            << QStringLiteral("<p>\tindented  \r\n\t\tmore \t\r\nend</p>");
        // Every kind of line end in one message, so using a single detected kind for the whole
        // text would change some of them.
        QTest::newRow("mixed line ends") << QStringLiteral("a\r\nb\nc\rd\u2029e\r\n\r\nf");
        QTest::newRow("no line end") << QStringLiteral("Hello\u00a0\u00a0world");
    }
    // The body sent cannot simply be the field's plain text, because that has lost the original
    // characters. This checks save, second save and preview against the bytes that were loaded.
    void unchangedMessageSavesByteForByte() {
        QFETCH(QString, body);
        Json templ = receiptTemplate();
        templ["body"] = jsonText(body);
        auto editor = m_calls->editor(templ);
        QVERIFY(editor);
        QVERIFY(!editor->isDirty());
        QPlainTextEdit* message = messageField(editor.get());
        // The cursor somewhere in the message, which the save must not move.
        QTest::mouseClick(message->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(message, Qt::Key_End);
        const int cursor = message->textCursor().position();
        // Clicking and moving the cursor are not edits, and neither is loading a text that the
        // field shows in another form.
        QVERIFY(!editor->isDirty());

        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Save template")), Qt::LeftButton);
        QTRY_VERIFY(!editor->isSaving());
        QCOMPARE(m_calls->saved.size(), 1);
        // Compared as UTF-8 bytes, so that characters which look alike, such as a space and a
        // no-break space, count as different.
        QCOMPARE(QByteArray::fromStdString(m_calls->saved[0]["body"].get<std::string>()), body.toUtf8());
        // The service's same text does not count as a change: the field is left as it is.
        QCOMPARE(message->textCursor().position(), cursor);
        QVERIFY(!editor->isDirty());
        QCOMPARE(shownText(editor.get(), "EmailEditorUnsaved"), QString());

        // The second save starts from the state left by the service's answer, which must not have
        // replaced the original text with the field's simplified one.
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Save template")), Qt::LeftButton);
        QTRY_COMPARE(m_calls->saved.size(), 2);
        QTRY_VERIFY(!editor->isSaving());
        QCOMPARE(QByteArray::fromStdString(m_calls->saved[1]["body"].get<std::string>()), body.toUtf8());
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Preview")), Qt::LeftButton);
        QTRY_COMPARE(m_calls->previewed.size(), 1);
        QCOMPARE(QByteArray::fromStdString(m_calls->previewed[0]["body"].get<std::string>()), body.toUtf8());
    }

    // An edit changes only what the user changed; a new line takes the line
    // end the message uses, Shift+Return too.
    void editKeepsTheOtherBytes_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("down"); // lines down from the start before the edit
        QTest::addColumn<bool>("atEnd"); // then to the end of that line
        QTest::addColumn<int>("key"); // pressed first (0: none)
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("typed"); // then typed
        QTest::addColumn<int>("down2"); // a second edit: lines down from the start (-1: none)
        QTest::addColumn<QString>("typed2"); // typed at the end of that line
        QTest::addColumn<QString>("expected");
        // A no-break space and a U+2028 stand away from the edits, so rewriting the whole message
        // from the field's text would show up in them.
        const QString crlf = QStringLiteral("Hello\u00a0Avery,\r\nSee you\u2028soon.\r\nBye");
        QTest::newRow("typed at the start") << crlf << 0 << false << 0 << 0 << "X" << -1 << QString() << "X" + crlf;
        // Return at the end of the first line adds one CR LF and "Hi" lands on the new line,
        // before the CR LF that was already there.
        QTest::newRow("Return in a CR LF message")
            << crlf << 0 << true << int(Qt::Key_Return) << 0 << "Hi"
            << -1 << QString() << QStringLiteral("Hello\u00a0Avery,\r\nHi\r\nSee you\u2028soon.\r\nBye");
        // A QPlainTextEdit answers Shift+Return with U+2028 by default. A CR LF is expected here,
        // while the U+2028 already in the text stays.
        QTest::newRow("Shift+Return in a CR LF message")
            << crlf << 0 << true << int(Qt::Key_Return) << int(Qt::ShiftModifier) << ""
            << -1 << QString() << QStringLiteral("Hello\u00a0Avery,\r\n\r\nSee you\u2028soon.\r\nBye");
        QTest::newRow("Return in a CR message")
            << QStringLiteral("one\rtwo") << 0 << true << int(Qt::Key_Return) << 0 << "x"
            << -1 << QString() << QStringLiteral("one\rx\rtwo");
        // Two lines down is "c". The "!" goes in front of its CR, and the four different line ends
        // around it keep their kinds.
        QTest::newRow("an edit between mixed line ends")
            << QStringLiteral("a\r\nb\nc\rd\u2029e") << 2 << true << 0 << 0 << "!"
            << -1 << QString() << QStringLiteral("a\r\nb\nc!\rd\u2029e");
        // Delete at the end of "b" removes only the line feed behind it, which gives "bc". The CR
        // LF above and the CR below stay.
        QTest::newRow("a line joined in a mixed message")
            << QStringLiteral("a\r\nb\nc\rd") << 1 << true << int(Qt::Key_Delete) << 0 << ""
            << -1 << QString() << QStringLiteral("a\r\nbc\rd");
        QTest::newRow("tabs and spaces inside lines")
            << QStringLiteral("<p>\ta  \r\n\t\tb \t\r\n</p>") << 1 << true << 0 << 0 << "c"
            << -1 << QString() << QStringLiteral("<p>\ta  \r\n\t\tb \tc\r\n</p>");
        // With no line end to copy, a new line gets a plain line feed.
        QTest::newRow("a new message line in a message without one")
            << QStringLiteral("one\u00a0two") << 0 << true << int(Qt::Key_Return) << 0 << "3"
            << -1 << QString() << QStringLiteral("one\u00a0two\n3");
    }
    void editKeepsTheOtherBytes() {
        QFETCH(QString, body);
        QFETCH(int, down);
        QFETCH(bool, atEnd);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, typed);
        QFETCH(int, down2);
        QFETCH(QString, typed2);
        QFETCH(QString, expected);
        Json templ = receiptTemplate();
        templ["body"] = jsonText(body);
        auto editor = m_calls->editor(templ);
        QVERIFY(editor);
        QPlainTextEdit* message = messageField(editor.get());
        QTest::mouseClick(message->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        // Ctrl+Home goes to the start of the whole message, so the line count does not depend on
        // where the click landed.
        QTest::keyClick(message, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < down; ++i)
            QTest::keyClick(message, Qt::Key_Down);
        if (atEnd)
            QTest::keyClick(message, Qt::Key_End);
        // Pressed before typing, so the text that follows lands on the new or joined line.
        if (key)
            QTest::keyClick(message, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyClicks(message, typed);
        if (down2 >= 0) {
            QTest::keyClick(message, Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < down2; ++i)
                QTest::keyClick(message, Qt::Key_Down);
            QTest::keyClick(message, Qt::Key_End);
            QTest::keyClicks(message, typed2);
        }
        QVERIFY(editor->isDirty());
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Save template")), Qt::LeftButton);
        QTRY_VERIFY(!editor->isSaving());
        QCOMPARE(m_calls->saved.size(), 1);
        // The saved bytes are checked rather than the field, since the field shows every line end
        // alike.
        QCOMPARE(QByteArray::fromStdString(m_calls->saved[0]["body"].get<std::string>()), expected.toUtf8());
    }

    // A section variable wraps the selected lines as they were written.
    void sectionKeepsTheSelectedBytes() {
        Json templ = receiptTemplate();
        templ["body"] = jsonText(QStringLiteral("Dear\u00a0you,\r\nline\r\nend"));
        auto editor = m_calls->editor(templ);
        QVERIFY(editor);
        QPlainTextEdit* message = messageField(editor.get());
        QTest::mouseClick(message->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(message, Qt::Key_Home, Qt::ControlModifier);
        // Shift+Down selects the first line with its line end, and Shift+End goes on to the end of
        // "line". The second CR LF stays outside the selection.
        QTest::keyClick(message, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(message, Qt::Key_End, Qt::ShiftModifier);
        chooseVariable(editor.get(), QStringLiteral("Payments"));
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Save template")), Qt::LeftButton);
        QTRY_VERIFY(!editor->isSaving());
        // The line ends next to the tags are CR LF as well, taken from the message, and the
        // no-break space inside the selection survives the wrapping.
        QCOMPARE(QByteArray::fromStdString(m_calls->saved.value(0)["body"].get<std::string>()),
                 QStringLiteral("{{#payments}}\r\nDear\u00a0you,\r\nline\r\n{{/payments}}\r\nend").toUtf8());
    }

    // ---- the keyboard

    // Tabbing from the subject to "Insert variable" keeps the subject's
    // selection for the variable to replace, through the field's own undo history.
    void subjectSelectionSurvivesTabbingToTheMenu() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        QLineEdit* subject = subjectField(editor.get());
        QToolButton* insert = insertVariableButton(editor.get());
        QTest::mouseClick(subject, Qt::LeftButton);
        QTest::keyClick(subject, Qt::Key_End);
        // Typed as an undo step of its own, so the end of the test can tell undoing the insertion
        // from undoing the typing.
        QTest::keyClick(subject, Qt::Key_S);
        QCOMPARE(subject->text(), QStringLiteral("Your receipts"));
        // Positions 5 to 13 cover "receipts", the word with the new "s".
        selectByKeyboard(subject, 5, 13);
        QCOMPARE(subject->selectedText(), QStringLiteral("receipts"));
        // Each Tab goes to whichever widget has the focus at that moment. The bound of ten ends
        // the loop if the button cannot be reached, and the check after it then fails.
        for (int i = 0; i < 10 && keyboardFocus(editor.get()) != insert; ++i)
            QTest::keyClick(keyboardFocus(editor.get()), Qt::Key_Tab);
        QCOMPARE(keyboardFocus(editor.get()), insert);

        // The menu opened and chosen from with the keyboard.
        QTimer::singleShot(0, [] {
            QWidget* menu = QApplication::activePopupWidget();
            // If no menu opened there is nothing to press, and the comparison of the subject's
            // text below reports the failure.
            if (!menu)
                return;
            // The first Down reaches the first entry, "First name", and Return chooses it.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(insert, Qt::Key_Space);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(subject->text(), QStringLiteral("Your {{first_name}}"));
        // The selection started at 5 and the variable has 14 characters, so the cursor stands at
        // 19, right behind it.
        QCOMPARE(subject->cursorPosition(), 19);
        QCOMPARE(keyboardFocus(editor.get()), subject);
        QVERIFY(editor->isDirty());

        // Undo takes the insertion back, then the typing before it.
        QTest::keyClick(subject, Qt::Key_Z, Qt::ControlModifier);
        // A single undo brings back the replaced word. Had the insertion set the whole text
        // through setText(), the field's history would have been lost.
        QCOMPARE(subject->text(), QStringLiteral("Your receipts"));
        QTest::keyClick(subject, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(subject->text(), QStringLiteral("Your receipt"));
    }

    // A save started from the keyboard keeps the focus in the editor while
    // its controls are disabled, and gives it back to "Save template".
    void saveKeepsTheFocus() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        QTest::keyClicks(subjectField(editor.get()), QStringLiteral("!"));
        QPushButton* save = buttonNamed(editor.get(), QStringLiteral("Save template"));
        // The button needs the keyboard before it is disabled, as the test is about where the
        // focus goes then and whether it returns.
        giveKeyboard(save);
        m_calls->holdBack();
        QTest::keyClick(save, Qt::Key_Space);
        QVERIFY(editor->isSaving());
        // The pressed button is disabled during the save and cannot keep the focus, so something
        // else in the editor has to hold it.
        QWidget* waiting = keyboardFocus(editor.get());
        QVERIFY(waiting == editor.get() || editor->isAncestorOf(waiting));
        // A disabled widget would take no keys, and keyboard users would be stuck until the answer
        // came.
        QVERIFY(waiting->isEnabled());
        // A Space meanwhile changes nothing.
        QTest::keyClick(waiting, Qt::Key_Space);
        // Still one save and no departure: the widget holding the focus must not act on a Space,
        // as "All templates" or a second save would.
        QCOMPARE(m_calls->saved.size(), 1);
        QVERIFY(!m_calls->closed);
        m_calls->release();
        QTRY_VERIFY(!editor->isSaving());
        QCOMPARE(keyboardFocus(editor.get()), save);
    }

    // Tab walks the editor top to bottom, left to right, every stop named.
    void tabFollowsReadingOrder() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        QWidget* focus = buttonNamed(editor.get(), QStringLiteral("All templates"));
        giveKeyboard(focus);
        QList<QWidget*> visited;
        // Ends when the focus returns to a stop already seen. The limit of twelve covers a chain
        // that never closes.
        for (int i = 0; i < 12 && !visited.contains(focus); ++i) {
            visited << focus;
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = keyboardFocus(editor.get());
        }
        QStringList names;
        // Lies above and to the left of every widget in the editor, so the first stop always
        // passes the comparison.
        QPoint before(-1, -1);
        for (QWidget* widget : std::as_const(visited)) {
            // The accessible name comes first and a button's caption stands in when there is none.
            // A stop with neither adds an empty name, which fails the final comparison.
            QString name = widget->accessibleName();
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && name.isEmpty())
                name = button->text();
            names << name;
            // Centres within a few pixels of each other stand in one row.
            const QPoint at = widget->mapTo(editor.get(), widget->rect().center());
            const bool sameRow = qAbs(at.y() - before.y()) <= 4;
            // Within a row the next stop has to be further right. Otherwise it has to be lower, so
            // a jump back up fails and the message names the widget.
            QVERIFY2(sameRow ? at.x() > before.x() : at.y() > before.y(), qPrintable(name));
            before = at;
        }
        QCOMPARE(names, (QStringList{"All templates", "Save template", "Template name", "Subject", "HTML",
                                     "Preview", "Insert variable", "Message body", "Advanced"}));
    }

    // "Refresh preview" pressed from the keyboard gets the focus back once the preview is in.
    void refreshPreviewKeepsTheFocus() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        // The first preview runs without a gate, so that the second, started by the button, is the
        // only one held back.
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Preview")), Qt::LeftButton);
        QTRY_VERIFY(!editor->isPreviewLoading());
        QPushButton* refresh = buttonNamed(editor.get(), QStringLiteral("Refresh preview"));
        giveKeyboard(refresh);
        m_calls->holdBack();
        QTest::keyClick(refresh, Qt::Key_Space);
        QVERIFY(editor->isPreviewLoading());
        QVERIFY(!refresh->isEnabled());
        // The disabled button has lost the focus, which must not leave the editor while the
        // preview loads.
        QVERIFY(editor->isAncestorOf(keyboardFocus(editor.get())));
        m_calls->release();
        QTRY_VERIFY(!editor->isPreviewLoading());
        QCOMPARE(keyboardFocus(editor.get()), refresh);
        // One request from opening the tab and one from the button. Giving the focus back must not
        // start a third.
        QCOMPARE(m_calls->previewed.size(), 2);
    }

    // "Keep editing" hides the question it sits in: the focus goes back to "All templates".
    void keepEditingGivesTheFocusBack() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        QTest::keyClicks(nameField(editor.get()), QStringLiteral(" 2"));
        QPushButton* back = buttonNamed(editor.get(), QStringLiteral("All templates"));
        giveKeyboard(back);
        QTest::keyClick(back, Qt::Key_Space);
        QCOMPARE(shownText(editor.get(), "EmailDiscardText"), QStringLiteral("You have unsaved changes."));
        // In reading order: the top bar's "Save template", then the question's buttons.
        QTest::keyClick(back, Qt::Key_Tab);
        QCOMPARE(keyboardFocus(editor.get()), buttonNamed(editor.get(), QStringLiteral("Save template")));
        QTest::keyClick(keyboardFocus(editor.get()), Qt::Key_Tab);
        QCOMPARE(keyboardFocus(editor.get()), buttonNamed(editor.get(), QStringLiteral("Keep editing")));
        // Pressing the button hides it together with the question, so the focus needs a new place.
        QTest::keyClick(keyboardFocus(editor.get()), Qt::Key_Space);
        QCOMPARE(shownText(editor.get(), "EmailDiscardText"), QString());
        QCOMPARE(keyboardFocus(editor.get()), back);
        QVERIFY(!m_calls->closed);
    }

    // ---- the two formats

    void formats_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("monospace");
        QTest::newRow("html") << "html"
                              << "HTML"
                              << "Write or paste your HTML here" << true;
        QTest::newRow("text") << "text"
                              << "Message"
                              << "Write your message here" << false;
    }
    void formats() {
        QFETCH(QString, format);
        QFETCH(QString, tab);
        QFETCH(QString, hint);
        QFETCH(bool, monospace);
        Json templ = receiptTemplate(format.toUtf8().constData());
        // An empty name makes the title fall back to "New template", which the end of the test
        // replaces by typing.
        templ["name"] = "";
        auto editor = m_calls->editor(templ);
        QVERIFY(editor);
        QVERIFY(buttonNamed(editor.get(), tab));
        QCOMPARE(pageTabs(editor.get()), (QStringList{tab, "Preview"}));
        QCOMPARE(chosenTabs(editor.get()), QStringList{tab});
        QPlainTextEdit* message = messageField(editor.get());
        QVERIFY(busName(message) != tab); // the tab and the field it shows are told apart
        QCOMPARE(message->placeholderText(), hint);
        // The family the platform names as its fixed-pitch one, for HTML only.
        const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        // Compares two booleans, so it requires the fixed-pitch family for HTML and forbids it for
        // plain text.
        QCOMPARE(message->font().family() == fixed, monospace);
        if (!monospace)
            QCOMPARE(message->font().family(), editor->font().family());
        QCOMPARE(message->font().pixelSize(), 13);
        QCOMPARE(shownText(editor.get(), "EmailEditorTitle"), QStringLiteral("New template"));
        QTest::keyClicks(nameField(editor.get()), QStringLiteral("Welcome"));
        QCOMPARE(shownText(editor.get(), "EmailEditorTitle"), QStringLiteral("Welcome"));
    }

    // ---- the preview tab

    void previewShowsTheRenderedDraft() {
        auto editor = m_calls->editor();
        QVERIFY(editor);
        // The two spaces tell the field's text from the text sent: the request must carry the
        // trimmed subject.
        QTest::keyClicks(subjectField(editor.get()), QStringLiteral("  "));
        m_calls->holdBack();
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Preview")), Qt::LeftButton);
        QVERIFY(editor->isPreviewLoading());
        // The request holds the three fields needed for rendering and no name or id. value(0)
        // gives a null Json if no request was made, so the comparison fails instead of reading
        // past the end of the list.
        QCOMPARE_JSON(m_calls->previewed.value(0),
                      parseJson(R"({"subject": "Your receipt", "body": "Hello world", "format": "html"})"));
        // While it runs, the tab does nothing and Refresh preview waits.
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Preview")), Qt::LeftButton);
        QCOMPARE(m_calls->previewed.size(), 1);
        QVERIFY(!buttonNamed(editor.get(), QStringLiteral("Refresh preview"))->isEnabled());
        // Inserting belongs to the writing tab, so the button is hidden here and not merely
        // disabled.
        QVERIFY(!insertVariableButton(editor.get())->isVisible());
        m_calls->release();
        QTRY_VERIFY(!editor->isPreviewLoading());
        QVERIFY(editor->htmlPreview());
        QCOMPARE(editor->htmlPreview()->html(), QStringLiteral("<p>Hello Avery</p>"));
        QVERIFY(editor->htmlPreview()->isVisible());
        QCOMPARE(chosenTabs(editor.get()), QStringList{"Preview"});

        // A failed refresh shows its text and that the preview could not be loaded.
        m_calls->failure = QStringLiteral("Invalid HTML preview.");
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("Refresh preview")), Qt::LeftButton);
        QTRY_VERIFY(!editor->isPreviewLoading());
        QCOMPARE(shownText(editor.get(), "EmailEditorError"),
                 QStringLiteral("Bad state: Invalid HTML preview."));
        QCOMPARE(shownText(editor.get(), "EmailPreviewFailed"),
                 QStringLiteral("Preview could not be loaded."));
        // Waited for, because the preview need not be gone at the moment loading ends.
        QTRY_VERIFY(!editor->htmlPreview());

        // The message is one click away, unchanged.
        QTest::mouseClick(buttonNamed(editor.get(), QStringLiteral("HTML")), Qt::LeftButton);
        QCOMPARE(chosenTabs(editor.get()), QStringList{"HTML"});
        QVERIFY(messageField(editor.get())->isVisible());
        QCOMPARE(messageField(editor.get())->toPlainText(), QStringLiteral("Hello world"));
        QVERIFY(insertVariableButton(editor.get())->isVisible());
        // Going back to the writing tab asks for no preview. The count stays at the first one and
        // the failed refresh.
        QCOMPARE(m_calls->previewed.size(), 2);
    }

  private:
    // Made anew in init() and dropped in cleanup(). It has to outlive every editor it creates,
    // because their callbacks point into it.
    std::unique_ptr<FakeCalls> m_calls;
};

// Widgets, fonts and the clipboard need a full QApplication, which this macro creates.
QTEST_MAIN(EmailTemplateEditorTest)
#include "email-template-editor-test.moc"
