// The rich-text editor in a real web view: the built page, the channel and
// the bridge, driven with the mouse and the keyboard as a user would.
#include "foundation/json.h"
#include "support/json-compare.h"
#include "support/web-view-script.h"
#include "website-editor/shared-pages/web/native-rich-editor.h"
#include "website-editor/shared-pages/web/rich-text-editor.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <qcoro/qcorotask.h>

namespace {

constexpr int kLoadTimeout = 30000;
// What a page's load may take beyond kLoadTimeout for each KiB of its document.
constexpr int kLoadMsPerKiB = 20;
constexpr int kStepTimeout = kWebViewStepTimeout;
const char* const kArushaLink = "https://example.org/arusha";

bool waitForText(QWebEngineView* view, const QString& text) {
    return waitFor(
        view, QStringLiteral("document.querySelector('.ProseMirror').textContent.includes('%1')").arg(text));
}

bool editorReady(QWebEngineView* view) {
    return waitFor(view, QStringLiteral("!!document.querySelector('.ProseMirror')"), kLoadTimeout);
}

// The centre of what `expression` (a DOM element or Range) covers, in view
// coordinates; with `atEnd`, a point just inside its right end. The page
// answers within `timeout` ms.
QPoint pointOf(QWebEngineView* view, const QString& expression, bool atEnd = false, int timeout = kStepTimeout) {
    const QVariantList xy = js(view, QStringLiteral("(() => { const r = (%1).getBoundingClientRect();"
                                                    " return [%2, r.top + r.height / 2]; })()")
                                         .arg(expression, atEnd ? QStringLiteral("r.right - 1")
                                                                : QStringLiteral("r.left + r.width / 2")),
                               timeout)
                                .toList();
    if (xy.size() != 2)
        return {-1, -1};
    return QPointF(xy[0].toDouble(), xy[1].toDouble()).toPoint();
}

void click(QWebEngineView* view, const QPoint& at) {
    QWidget* target = view->focusProxy();
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
}

void clickButton(QWebEngineView* view, const QString& selector, int timeout = kStepTimeout) {
    click(view, pointOf(view, QStringLiteral("document.querySelector('%1')").arg(selector), false, timeout));
}

// A Range over the first occurrence of `text` in the document's text.
QString rangeOf(const QString& text) {
    return QStringLiteral(
               "(() => { const walker = document.createTreeWalker(document.querySelector('.ProseMirror'),"
               " NodeFilter.SHOW_TEXT); for (let n = walker.nextNode(); n; n = walker.nextNode()) {"
               " const at = n.data.indexOf('%1'); if (at >= 0) { const r = document.createRange();"
               " r.setStart(n, at); r.setEnd(n, at + %2); return r; } } return null; })()")
        .arg(text)
        .arg(text.size());
}

QString editorErrorText(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().startsWith(QStringLiteral("Editor error: ")))
            return label->text();
    }
    return {};
}

// The editor dialog shown, other than those of `others`.
QDialog* openEditorDialog(const QList<QDialog*>& others = {}) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == QStringLiteral("Edit website content") &&
            !others.contains(dialog))
            return dialog;
    }
    return nullptr;
}

QList<QDialog*> openEditorDialogs() {
    QList<QDialog*> dialogs;
    while (QDialog* dialog = openEditorDialog(dialogs))
        dialogs << dialog;
    return dialogs;
}

Json tripSection() {
    return parseJson(R"({"format":"tiptap-v1","document":{"type":"doc","content":[
        {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Itinerary"}]},
        {"type":"paragraph","content":[{"type":"text","text":"Day one: arrive in Arusha."}]},
        {"type":"callout","attrs":{"tone":"info"},"content":[{"type":"paragraph","content":[{"type":"text","text":"Bring boots."}]}]}
    ]}})");
}

// One editing session in the dialog: the outcome of editRichContent is kept
// once it completes.
struct DialogSession {
    QObject guard;
    bool completed = false;
    std::optional<Json> result;
    QPointer<QDialog> dialog;
    QWebEngineView* view = nullptr;

    ~DialogSession() { delete dialog; }

    void start(QWidget* context, Json document) {
        const QList<QDialog*> others = openEditorDialogs();
        QCoro::connect(editRichContent(context, std::move(document)), &guard,
                       [this](std::optional<Json> value) {
                           result = std::move(value);
                           completed = true;
                       });
        dialog = openEditorDialog(others);
    }

    // The dialog's web view, once it has one: at once when a page was kept,
    // else once "Loading editor…" was painted.
    bool waitForView() {
        return QTest::qWaitFor(
            [this] { return dialog && (view = dialog->findChild<QWebEngineView*>()) != nullptr; }, kLoadTimeout);
    }

    // Until the page reported the document shown (the editor's own signal),
    // for at most `timeout` ms; then its web view.
    bool waitForDocumentShown(int timeout) {
        auto* editor = dialog ? dialog->findChild<NativeRichEditor*>() : nullptr;
        if (!editor)
            return false;
        QSignalSpy shown(editor, &NativeRichEditor::documentShown);
        return shown.wait(timeout) && waitForView();
    }
};

} // namespace

class RichTextEditorViewTest : public QObject {
    Q_OBJECT

  private:
    QWidget m_screen;

    // Opens the dialog on `document` and waits for the editor page.
    bool open(DialogSession& session, Json document) {
        session.start(&m_screen, std::move(document));
        if (!session.dialog || !QTest::qWaitForWindowExposed(session.dialog) || !session.waitForView())
            return false;
        return editorReady(session.view);
    }

  private slots:
    void initTestCase() {
        m_screen.resize(400, 300);
        m_screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_screen));
    }

    void dialogLooksAsExpected() {
        DialogSession session;
        QVERIFY(open(session, tripSection()));
        QCOMPARE(session.dialog->size(), QSize(1000, 740));
        QVERIFY(session.dialog->isModal());
        QList<QLabel*> titles;
        for (QLabel* label : session.dialog->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("Edit website content"))
                titles << label;
        }
        QCOMPARE(titles.size(), 1);
        QVERIFY(editorErrorText(session.dialog).isEmpty());
        // The document is shown as text, the unknown block as a kept chip.
        QCOMPARE(js(session.view, QStringLiteral("document.querySelector('.ProseMirror h2').textContent"))
                     .toString(),
                 QStringLiteral("Itinerary"));
        QVERIFY(js(session.view, QStringLiteral("document.querySelector('.kept-content').textContent"))
                    .toString()
                    .contains(QStringLiteral("callout")));
        session.dialog->reject();
        QTRY_VERIFY(session.completed);
    }

    // A trip section is opened, edited with the toolbar and the keyboard, and
    // comes back as the changed "tiptap-v1" document.
    void dialogAppliesTheEditedDocument() {
        DialogSession session;
        QVERIFY(open(session, tripSection()));
        QWebEngineView* view = session.view;

        // Input reaches the page on its own path, so each step waits for its
        // effect before the next one looks at the layout.
        // Type at the end of the paragraph.
        click(view, pointOf(view, QStringLiteral("document.querySelector('.ProseMirror p')"), true));
        QTest::keyClicks(view->focusProxy(), QStringLiteral(" Rest day."));
        QVERIFY(waitForText(view, QStringLiteral("Arusha. Rest day.")));
        // A new paragraph, made a heading with the toolbar.
        QTest::keyClick(view->focusProxy(), Qt::Key_Return);
        QTest::keyClicks(view->focusProxy(), QStringLiteral("Packing list"));
        QVERIFY(waitForText(view, QStringLiteral("Packing list")));
        clickButton(view, QStringLiteral("[data-command=heading]"));
        QVERIFY(waitFor(view, QStringLiteral("document.querySelectorAll('.ProseMirror h2').length === 2")));
        // The word "Arusha" made a link through the link bar.
        click(view, pointOf(view, rangeOf(QStringLiteral("Arusha")), true));
        QTest::keyClick(view->focusProxy(), Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor(view, QStringLiteral("getSelection().toString() === 'Arusha'")));
        clickButton(view, QStringLiteral("[data-command=link]"));
        QVERIFY(waitFor(view, QStringLiteral("document.activeElement.id === 'link-address'")));
        QTest::keyClicks(view->focusProxy(), QString::fromLatin1(kArushaLink));
        QTest::keyClick(view->focusProxy(), Qt::Key_Return);
        QVERIFY(waitFor(view, QStringLiteral("document.getElementById('link-bar').hidden"
                                             " && !!document.querySelector('.ProseMirror a')")));
        // The first heading in italics and "Rest" in bold.
        click(view, pointOf(view, rangeOf(QStringLiteral("Itinerary")), true));
        QTest::keyClick(view->focusProxy(), Qt::Key_Home, Qt::ShiftModifier);
        QVERIFY(waitFor(view, QStringLiteral("getSelection().toString() === 'Itinerary'")));
        clickButton(view, QStringLiteral("[data-command=italic]"));
        QVERIFY(waitFor(view, QStringLiteral("!!document.querySelector('.ProseMirror h2 em')")));
        click(view, pointOf(view, rangeOf(QStringLiteral("Rest")), true));
        QTest::keyClick(view->focusProxy(), Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor(view, QStringLiteral("getSelection().toString() === 'Rest'")));
        clickButton(view, QStringLiteral("[data-command=bold]"));
        QVERIFY(waitFor(view, QStringLiteral("!!document.querySelector('.ProseMirror strong')")));

        clickButton(view, QStringLiteral("#apply"));
        QTRY_VERIFY_WITH_TIMEOUT(session.completed, kStepTimeout);
        QVERIFY(session.result.has_value());
        Json expected = parseJson(R"({"format":"tiptap-v1","document":{"type":"doc","content":[
            {"type":"heading","attrs":{"level":2},"content":[{"type":"text","marks":[{"type":"italic"}],"text":"Itinerary"}]},
            {"type":"paragraph","content":[
                {"type":"text","text":"Day one: arrive in "},
                {"type":"text","marks":[{"type":"link","attrs":{"href":"","target":"_blank"}}],"text":"Arusha"},
                {"type":"text","text":". "},
                {"type":"text","marks":[{"type":"bold"}],"text":"Rest"},
                {"type":"text","text":" day."}]},
            {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Packing list"}]},
            {"type":"callout","attrs":{"tone":"info"},"content":[{"type":"paragraph","content":[{"type":"text","text":"Bring boots."}]}]}
        ]}})");
        expected["document"]["content"][1]["content"][1]["marks"][0]["attrs"]["href"] = kArushaLink;
        QCOMPARE_JSON(*session.result, expected);
        // The dialog closed: gone, or hidden for the next editor.
        QTRY_VERIFY(session.dialog.isNull() || !session.dialog->isVisible());
    }

    void cancelGivesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the page's Cancel") << "page";
        QTest::newRow("the close button") << "close";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Escape in the page") << "escape in page";
    }

    void cancelGivesNothing() {
        QFETCH(QString, how);
        DialogSession session;
        QVERIFY(open(session, tripSection()));
        click(session.view,
              pointOf(session.view, QStringLiteral("document.querySelector('.ProseMirror p')"), true));
        QTest::keyClicks(session.view->focusProxy(), QStringLiteral(" Changed."));
        QVERIFY(waitForText(session.view, QStringLiteral("Changed.")));
        if (how == QLatin1String("page")) {
            clickButton(session.view, QStringLiteral("#cancel"));
        } else if (how == QLatin1String("close")) {
            QToolButton* close = nullptr;
            for (QToolButton* button : session.dialog->findChildren<QToolButton*>()) {
                if (button->accessibleName() == QStringLiteral("Cancel editing"))
                    close = button;
            }
            QVERIFY(close);
            QCOMPARE(close->toolTip(), QStringLiteral("Cancel editing"));
            QTest::mouseClick(close, Qt::LeftButton);
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(session.dialog, Qt::Key_Escape);
        } else {
            QTest::keyClick(session.view->focusProxy(), Qt::Key_Escape);
        }
        QTRY_VERIFY_WITH_TIMEOUT(session.completed, kStepTimeout);
        QVERIFY(!session.result.has_value());
    }

    // A refused answer shows the error line and keeps the dialog open.
    void refusedAnswerShowsTheError() {
        DialogSession session;
        QVERIFY(open(session, tripSection()));
        js(session.view,
           QStringLiteral("new QWebChannel(qt.webChannelTransport, (c) => c.objects.NativeContent"
                          ".postMessage(JSON.stringify({action: 'apply', content: {format: 'tiptap-v1',"
                          " document: []}})))"));
        QTRY_COMPARE_WITH_TIMEOUT(
            editorErrorText(session.dialog),
            QStringLiteral("Editor error: FormatException: Invalid rich document response."), kStepTimeout);
        QVERIFY(session.dialog->isVisible());
        QVERIFY(!session.completed);
        // The page still works: applying gives the unchanged document back.
        clickButton(session.view, QStringLiteral("#apply"));
        QTRY_VERIFY_WITH_TIMEOUT(session.completed, kStepTimeout);
        QCOMPARE_JSON(session.result.value(), tripSection());
    }

    // Links, scripts and reloads never take the view away from the editor page,
    // and no window opens.
    void theViewStaysOnItsPage() {
        Json document = tripSection();
        document["document"]["content"][1]["content"][0] = parseJson(
            R"({"type":"text","marks":[{"type":"link","attrs":{"href":"https:\/\/example.org\/","target":"_blank"}}],)"
            R"("text":"Day one: arrive in Arusha."})");
        DialogSession session;
        QVERIFY(open(session, document));
        QWebEngineView* view = session.view;
        const QUrl pageUrl = view->url();
        QVERIFY(js(view, QStringLiteral("window.stillHere = true")).toBool());

        // A link in the document is text to edit: clicking it goes nowhere.
        click(view, pointOf(view, QStringLiteral("document.querySelector('.ProseMirror a')")));
        // Scripts and reloads are refused.
        js(view, QStringLiteral("location.reload()"));
        view->page()->triggerAction(QWebEnginePage::Reload);
        js(view, QStringLiteral("location.href = 'https://example.invalid/'"));
        // A window the page opens is discarded at once.
        js(view, QStringLiteral("window.popup = window.open('https://example.invalid/')"));
        QVERIFY(waitFor(view, QStringLiteral("!window.popup || window.popup.closed")));

        QVERIFY(js(view, QStringLiteral("window.stillHere === true")).toBool());
        QCOMPARE(view->url(), pageUrl);
        QVERIFY(editorErrorText(session.dialog).isEmpty());
        clickButton(view, QStringLiteral("#apply"));
        QTRY_VERIFY_WITH_TIMEOUT(session.completed, kStepTimeout);
        QCOMPARE_JSON(session.result.value(), document);
    }

    // The engine lets a page go to about:blank without asking; the document
    // there cannot speak for the editor.
    void onlyTheEditorPageReachesTheChannel() {
        DialogSession session;
        QVERIFY(open(session, tripSection()));
        QWebEngineView* view = session.view;
        js(view, QStringLiteral("location.href = 'about:blank'"));
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(QStringLiteral("about:blank")), kStepTimeout);
        QVERIFY(
            waitFor(view, QStringLiteral("typeof QWebChannel === 'function' && !!qt.webChannelTransport")));
        js(view, QStringLiteral(
                     "new QWebChannel(qt.webChannelTransport, (c) => c.objects.NativeContent.postMessage("
                     "JSON.stringify({action: 'apply', content: {format: 'tiptap-v1', document: {type: 'doc',"
                     " content: []}}})))"));
        // Nothing can show that a dropped message was dropped; give it the
        // time a delivered one takes many times over.
        QTest::qWait(1000);
        QVERIFY(!session.completed);
        QVERIFY(session.dialog->isVisible());
        session.dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(session.completed, kStepTimeout);
        QVERIFY(!session.result.has_value());
    }

    // Markup and scripts inside a document are text or kept data, never code.
    void scriptsInTheContentNeverRun() {
        const Json paragraph = {
            {"type", "paragraph"},
            {"content",
             {{{"type", "text"},
               {"text",
                "</script><script>window.injected = 1</script><img src=x onerror=\"window.injected = 2\">"}},
              {{"type", "text"},
               {"marks",
                {{{"type", "link"},
                  {"attrs", {{"href", "javascript:window.injected = 3"}, {"target", "_blank"}}}}}},
               {"text", "a link"}}}}};
        const Json embed = {
            {"type", "embed"},
            {"attrs",
             {{"html", "<script>window.injected = 4</script><img src=x onerror=\"window.injected = 5\">"}}}};
        const Json document = {{"format", "tiptap-v1"},
                               {"document", {{"type", "doc"}, {"content", Json::array({paragraph, embed})}}}};
        DialogSession session;
        QVERIFY(open(session, document));
        QWebEngineView* view = session.view;
        QVERIFY(waitForText(view, QStringLiteral("window.injected = 1")));
        click(view, pointOf(view, QStringLiteral("document.querySelector('.ProseMirror a')")));
        QCOMPARE(js(view, QStringLiteral("typeof window.injected")).toString(), QStringLiteral("undefined"));
        QCOMPARE(js(view, QStringLiteral("document.querySelectorAll('img, iframe').length")).toInt(), 0);
        QCOMPARE(js(view, QStringLiteral("document.querySelectorAll('script').length")).toInt(), 4);
        clickButton(view, QStringLiteral("#apply"));
        QTRY_VERIFY_WITH_TIMEOUT(session.completed, kStepTimeout);
        QCOMPARE_JSON(session.result.value(), document);
    }

    // A page too large for an HTML string is served through the editor's own
    // scheme and works the same, its text shown letter for letter.
    void largeDocumentRoundTrip() {
        Json document = tripSection();
        Json& paragraphs = document["document"]["content"];
        const std::string line(1000, 'x');
        const std::string words = "Grüße … €, Волга – ";
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += words;
        for (int i = 0; i < 1000; ++i)
            paragraphs.push_back({{"type", "paragraph"},
                                  {"content", Json::array({{{"type", "text"}, {"text", text + line}}})}});
        // Its page takes long to load on a busy machine: each step on it waits
        // for the page's own report, within a bound that grows with its size.
        const int bound = kLoadTimeout + int(encodeJson(document).size() / 1024) * kLoadMsPerKiB;
        // Two editors open hold the pages kept so far: this one loads its own.
        DialogSession first, second, session;
        QVERIFY(open(first, tripSection()));
        QVERIFY(open(second, tripSection()));
        session.start(&m_screen, document);
        QVERIFY(session.dialog);
        QVERIFY(session.waitForDocumentShown(bound));
        QCOMPARE(session.view->url().scheme(), QStringLiteral("tarnwick-editor"));
        // Every letter shows as written.
        QCOMPARE(js(session.view,
                    QStringLiteral("document.querySelector('.ProseMirror').lastElementChild.textContent"), bound)
                     .toString(),
                 QString::fromStdString(text + line));
        click(session.view,
              pointOf(session.view, QStringLiteral("document.querySelector('.ProseMirror p')"), true, bound));
        QTest::keyClicks(session.view->focusProxy(), QStringLiteral("!"));
        QVERIFY(waitFor(session.view,
                        QStringLiteral("document.querySelector('.ProseMirror p').textContent.endsWith('Arusha.!')"),
                        bound));
        clickButton(session.view, QStringLiteral("#apply"), bound);
        QTRY_VERIFY_WITH_TIMEOUT(session.completed, bound);
        document["document"]["content"][1]["content"][0]["text"] = "Day one: arrive in Arusha.!";
        QCOMPARE_JSON(session.result.value(), document);
    }

    // A closed editor's page serves the next editor, in the same dialog kept
    // hidden or in a new one: it shows only the new document, with no undo
    // history and no selection of the last one, and nothing of the last one
    // can be sent.
    void aKeptPageShowsNothingOfTheLastDocument_data() {
        QTest::addColumn<QString>("end"); // how the first editor ends: "#apply", "#cancel" or "close"
        QTest::addColumn<bool>("dialogKept"); // false: the first dialog is deleted, its page kept alone
        QTest::newRow("applied, dialog kept") << "#apply" << true;
        QTest::newRow("cancelled, dialog kept") << "#cancel" << true;
        QTest::newRow("closed, dialog kept") << "close" << true;
        QTest::newRow("applied, page kept") << "#apply" << false;
        QTest::newRow("cancelled, page kept") << "#cancel" << false;
        QTest::newRow("closed, page kept") << "close" << false;
    }
    void aKeptPageShowsNothingOfTheLastDocument() {
        QFETCH(QString, end);
        QFETCH(bool, dialogKept);
        QPointer<QWebEngineView> firstView;
        QPointer<QDialog> firstDialog;
        {
            DialogSession first;
            QVERIFY(open(first, tripSection()));
            firstView = first.view;
            firstDialog = first.dialog;
            click(first.view, pointOf(first.view, QStringLiteral("document.querySelector('.ProseMirror p')"), true));
            QTest::keyClicks(first.view->focusProxy(), QStringLiteral(" Secret"));
            QVERIFY(waitForText(first.view, QStringLiteral("Arusha. Secret")));
            js(first.view, QStringLiteral("getSelection().selectAllChildren(document.querySelector('.ProseMirror p'))"));
            if (end == QStringLiteral("close"))
                first.dialog->findChild<QToolButton*>()->click();
            else
                clickButton(first.view, end);
            QTRY_VERIFY_WITH_TIMEOUT(first.completed, kStepTimeout);
            if (dialogKept)
                first.dialog = nullptr; // left to the editor, which keeps it
        }
        QCOMPARE(firstDialog.isNull(), !dialogKept);
        if (dialogKept)
            QVERIFY(!firstDialog->isVisible());

        const Json next = parseJson(R"({"format":"tiptap-v1","document":{"type":"doc","content":[
            {"type":"paragraph","content":[{"type":"text","text":"Second document."}]}]}})");
        DialogSession second;
        second.start(&m_screen, next);
        QVERIFY(second.dialog);
        if (dialogKept)
            QCOMPARE(second.dialog.data(), firstDialog.data());
        QVERIFY(second.waitForView());
        QCOMPARE(second.view, firstView.data()); // the kept page, not a new one
        QVERIFY(waitForText(second.view, QStringLiteral("Second document.")));
        QVERIFY(editorErrorText(second.dialog).isEmpty());
        // The page has the dialog's focus: the user can type at once.
        QTRY_COMPARE(second.dialog->focusWidget(), second.view->focusProxy());
        const QString shown = QStringLiteral("document.querySelector('.ProseMirror').textContent");
        QCOMPARE(js(second.view, shown).toString(), QStringLiteral("Second document."));
        QVERIFY(!js(second.view, QStringLiteral("document.body.innerText.includes('Arusha')")).toBool());
        QVERIFY(!js(second.view, QStringLiteral("getSelection().toString().includes('Arusha')")).toBool());
        // Undo has nothing of the last document to bring back.
        click(second.view, pointOf(second.view, QStringLiteral("document.querySelector('.ProseMirror p')"), true));
        QTest::keyClick(second.view->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(second.view->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
        QTest::qWait(200);
        QCOMPARE(js(second.view, shown).toString(), QStringLiteral("Second document."));
        clickButton(second.view, QStringLiteral("#apply"));
        QTRY_VERIFY_WITH_TIMEOUT(second.completed, kStepTimeout);
        QCOMPARE_JSON(second.result.value(), next);
    }

    // A document the editor cannot hold is shown as an error with nothing to
    // apply; the next document in the same page is editable again.
    void aDocumentThatCannotBeEditedLeavesTheNextEditable() {
        QPointer<QDialog> firstDialog;
        {
            DialogSession first;
            // A heading inside a paragraph: no editor schema holds it.
            QVERIFY(open(first, parseJson(R"({"format":"tiptap-v1","document":{"type":"doc","content":[
                {"type":"paragraph","content":[{"type":"heading","attrs":{"level":2}}]}]}})")));
            QVERIFY(waitFor(first.view, QStringLiteral("!document.getElementById('page-error').hidden")));
            QVERIFY(js(first.view, QStringLiteral("document.getElementById('apply').disabled")).toBool());
            QVERIFY(!js(first.view, QStringLiteral("document.querySelector('.ProseMirror').isContentEditable"))
                         .toBool());
            firstDialog = first.dialog;
            first.dialog->findChild<QToolButton*>()->click();
            QTRY_VERIFY_WITH_TIMEOUT(first.completed, kStepTimeout);
            QVERIFY(!first.result.has_value());
            first.dialog = nullptr; // left to the editor, which keeps it
        }

        DialogSession second;
        second.start(&m_screen, tripSection());
        QCOMPARE(second.dialog.data(), firstDialog.data());
        QVERIFY(second.waitForView());
        QVERIFY(waitForText(second.view, QStringLiteral("Arusha.")));
        QVERIFY(js(second.view, QStringLiteral("document.getElementById('page-error').hidden")).toBool());
        click(second.view, pointOf(second.view, QStringLiteral("document.querySelector('.ProseMirror p')"), true));
        QTest::keyClicks(second.view->focusProxy(), QStringLiteral(" Again"));
        QVERIFY(waitForText(second.view, QStringLiteral("Arusha. Again")));
        clickButton(second.view, QStringLiteral("#apply"));
        QTRY_VERIFY_WITH_TIMEOUT(second.completed, kStepTimeout);
        Json expected = tripSection();
        expected["document"]["content"][1]["content"][0]["text"] = "Day one: arrive in Arusha. Again";
        QCOMPARE_JSON(second.result.value(), expected);
    }

    // Two editors shown at once each have a page of their own, and each
    // answers for its own document.
    void twoEditorsAtOnce() {
        const Json other = parseJson(R"({"format":"tiptap-v1","document":{"type":"doc","content":[
            {"type":"paragraph","content":[{"type":"text","text":"Other document."}]}]}})");
        DialogSession first, second;
        QVERIFY(open(first, tripSection()));
        QVERIFY(open(second, other));
        QVERIFY(first.view != second.view);
        QVERIFY(waitForText(second.view, QStringLiteral("Other document.")));
        clickButton(second.view, QStringLiteral("#apply"));
        QTRY_VERIFY_WITH_TIMEOUT(second.completed, kStepTimeout);
        QCOMPARE_JSON(second.result.value(), other);
        QVERIFY(!first.completed);
        clickButton(first.view, QStringLiteral("#apply"));
        QTRY_VERIFY_WITH_TIMEOUT(first.completed, kStepTimeout);
        QCOMPARE_JSON(first.result.value(), tripSection());
    }

    // Inline, every change is applied at once; a cancellation changes nothing.
    void inlineReportsEachChange() {
        QList<Json> changes;
        QWidget window;
        window.resize(800, 500);
        auto* input = new RichContentInput(
            tripSection(), [&](const Json& document) { changes << document; }, &window);
        input->resize(800, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWebEngineView* view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = input->findChild<QWebEngineView*>()), kLoadTimeout);
        QVERIFY(editorReady(view));
        QVERIFY(!js(view,
                    QStringLiteral("getComputedStyle(document.querySelector('.actions')).display !== 'none'"))
                     .toBool());

        click(view, pointOf(view, QStringLiteral("document.querySelector('.ProseMirror p')"), true));
        QTest::keyClicks(view->focusProxy(), QStringLiteral(" Go"));
        QVERIFY(waitForText(view, QStringLiteral("Arusha. Go")));
        clickButton(view, QStringLiteral("[data-command=bulletList]"));
        Json expected = tripSection();
        expected["document"]["content"][1] = parseJson(R"({"type":"bulletList","content":[{"type":"listItem",
            "content":[{"type":"paragraph","content":[{"type":"text","text":"Day one: arrive in Arusha. Go"}]}]}]})");
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty() && encodeJson(changes.last()) == encodeJson(expected),
                                 kStepTimeout);
        const qsizetype count = changes.size();

        // The page's (hidden) Cancel: nothing is reported, the next change is.
        js(view, QStringLiteral("document.getElementById('cancel').click()"));
        QTest::keyClicks(view->focusProxy(), QStringLiteral("!"));
        QTRY_VERIFY_WITH_TIMEOUT(
            QString::fromUtf8(encodeJson(changes.last())).contains(QStringLiteral("Go!")), kStepTimeout);
        QCOMPARE(changes.size(), count + 1);
        QVERIFY(editorErrorText(&window).isEmpty());
    }
};

QTEST_MAIN(RichTextEditorViewTest)
#include "rich-text-editor-view-test.moc"
