// The console's screens over the stand-in services, walked with Tab as a
// keyboard user would: the Participants tab, a payment's review and its
// dispute evidence, the timeline, the e-mails list, a template's editor, the
// sending account, and the Forms page's submissions and templates. In each
// the focus reaches every control, in the order the screen shows them, before
// it leaves, and every control reached has a name on the accessibility bus
// (a drop-down its label's). Every row of tabs, pressed from the keyboard,
// says on the bus which tab is chosen. Pressing a button that closes an
// editor leaves the focus in its screen.
// Where a screen is shown in place of another (signing in, a session restored,
// a trip opened from the list, the saved website reloaded with a trip open)
// the focus goes to the new screen's first control, and after a dialog back to
// the control that opened it; never to the account bar's "Sign out".
#include "emails/emails-page.h"
#include "media/media-library.h"
#include "ops-auth/ops-sign-in.h"
#include "support/bus-reading.h"
#include "support/find-widgets.h"
#include "support/heard-alerts.h"
#include "support/stand-in-sample.h"
#include "support/stand-in-session.h"
#include "support/tab-walk.h"
#include "support/web-view-script.h"
#include "support/website-fixtures.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/trips/trip-editor.h"
#include "website-editor/trips/trip-participants.h"
#include "website-editor/trips/trip-payment-review.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QWebEngineView>
#include <QWidget>
#include <functional>
#include <memory>

namespace {

constexpr int kStepTimeout = 20000;
const QString alpine = QStringLiteral("trip-alpine-medicine-2026");
const QString samPayment = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e49");
const QString jonasPayment = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e43");

// Every widget the focus went to while it lives, in order.
class FocusTrail {
  public:
    FocusTrail() {
        m_connection = QObject::connect(qApp, &QApplication::focusChanged,
                                        [this](QWidget*, QWidget* now) { m_reached << now; });
    }
    ~FocusTrail() { QObject::disconnect(m_connection); }
    bool reached(const QWidget* widget) const {
        for (const QPointer<QWidget>& at : m_reached)
            if (at && at == widget)
                return true;
        return false;
    }

  private:
    QMetaObject::Connection m_connection;
    QList<QPointer<QWidget>> m_reached;
};

// Where the focus is in `window` once what a press started has settled.
QWidget* settledFocus(QWidget* window) {
    settleScreen();
    return keyboardFocus(window);
}

// The widget named `objectName` that `root`'s window shows; null when none does.
QWidget* shownNamed(QWidget* root, const QString& objectName) {
    for (QWidget* widget : root->findChildren<QWidget*>(objectName))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

class ConsoleKeyboardTest : public QObject {
    Q_OBJECT
    SignedInStandIn m_run;
    std::unique_ptr<EditorWorkspace> m_workspace;
    // The console as it runs: the sign-in gate with its workspace below the account bar.
    std::unique_ptr<OpsSignIn> m_console;
    int m_publications = 0;

    // Opens the console anew, signed in from the stored session unless none is stored.
    OpsSignIn* openConsole() {
        m_console.reset();
        WorkspaceServices services;
        services.settings = m_run.settings;
        services.publishSavedWebsite = [this](QString, ProgressSink) -> QCoro::Task<Json> {
            ++m_publications;
            co_return Json{{"url", "https://sandbox.tarnwick.test/"}, {"revision_id", "r1"}};
        };
        m_console = std::make_unique<OpsSignIn>(
            [services](QWidget* parent) { return new EditorWorkspace(services, parent); }, OpsSignIn::SignedInCallback(),
            OpsAuth(m_run.settings));
        m_console->resize(1280, 860);
        m_console->show();
        QApplication::setActiveWindow(m_console.get());
        if (!QTest::qWaitForWindowExposed(m_console.get()))
            return nullptr;
        return m_console.get();
    }
    // The workspace of the console once its saved website is loaded; null when it does not come.
    EditorWorkspace* consoleWorkspace() {
        if (!m_console && !openConsole())
            return nullptr;
        EditorWorkspace* workspace = nullptr;
        QTest::qWaitFor(
            [&] {
                workspace = qobject_cast<EditorWorkspace*>(m_console->child());
                return workspace && workspace->websiteLoaded() && !workspace->busy();
            },
            kStepTimeout);
        return workspace && workspace->websiteLoaded() ? workspace : nullptr;
    }
    QPushButton* signOut() { return buttonNamed(m_console.get(), QStringLiteral("Sign out")); }
    // The screen the console's content area shows.
    QWidget* contentScreen(EditorWorkspace* workspace) {
        auto* content = workspace->findChild<QStackedWidget*>(QStringLiteral("WorkspaceContent"));
        return content ? content->currentWidget() : nullptr;
    }
    // Nothing stored in the keychain: the next restore finds no session.
    void forgetStoredSession() {
        m_run.keychain.reset();
        m_run.keychain = std::make_unique<SessionHostFixture>(m_run.settings);
    }
    // Signs in on the form below `root`, from the keyboard alone: the focus is in
    // "Ops email", Tab leads to "Password" and Return signs in.
    void signInFromTheKeyboard(QWidget* root) {
        QLineEdit* email = fieldLabelled(root, QStringLiteral("Ops email"));
        QVERIFY(email);
        QTRY_COMPARE(keyboardFocus(root->window()), email);
        const Json& account = standInSampleAccount("active");
        QTest::keyClicks(email, textOf(account["email"]));
        QTest::keyClick(email, Qt::Key_Tab);
        QLineEdit* password = fieldLabelled(root, QStringLiteral("Password"));
        QCOMPARE(keyboardFocus(root->window()), password);
        QTest::keyClicks(password, textOf(account["password"]));
        QTest::keyClick(password, Qt::Key_Return);
    }

    // The trip editor of the sample's Alpine Medicine, on its tab `tab`.
    QWidget* tripTab(const char* tab) {
        EditorState& state = m_workspace->editorState();
        auto* shown = m_workspace->findChild<TripEditor*>();
        if (!shown || !shown->isVisible()) {
            m_workspace->showTrips();
            settleScreen();
        }
        if (!state.selectedTrip() || state.selectedTrip()->id != alpine)
            state.openTrip(tripWithId(state, alpine));
        auto* editor = m_workspace->findChild<TripEditor*>();
        if (!editor)
            return nullptr;
        QTest::mouseClick(buttonNamed(editor, QString::fromUtf8(tab)), Qt::LeftButton);
        settleScreen();
        return editor->tabView();
    }
    // The payment review of `payment`, opened from the Participants tab.
    QDialog* paymentReview(const QString& payment, int row) {
        auto* tab = qobject_cast<TripParticipants*>(tripTab("Participants"));
        if (!tab || !QTest::qWaitFor([tab] { return !tab->isLoading(); }, kStepTimeout))
            return nullptr;
        tab->table()->showRow(row);
        const QString name = QStringLiteral("review-payment-") + payment;
        if (!QTest::qWaitFor([tab, name] { return tab->findChild<QPushButton*>(name) != nullptr; }))
            return nullptr;
        tab->findChild<QPushButton*>(name)->click();
        QDialog* dialog = nullptr;
        if (!QTest::qWaitFor([&dialog] { return (dialog = shownDialog("TripPaymentReview")) != nullptr; }, kStepTimeout))
            return nullptr;
        const bool loaded =
            QTest::qWaitFor([dialog] { return !dialog->findChild<TripPaymentReview*>()->isLoading(); }, kStepTimeout);
        return loaded ? dialog : nullptr;
    }
    EmailsPage* emails() {
        EmailsPage* page = openEmailTool(*m_workspace);
        if (!page || !QTest::qWaitFor([page] { return !page->isLoading(); }, kStepTimeout))
            return nullptr;
        return page;
    }
    // The e-mails page's editor of its first template, opened with a click on its row; null when it does not open.
    QWidget* firstTemplateEditor(EmailsPage* page) {
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Templates")), Qt::LeftButton);
        auto* table = page->findChild<QTableView*>(QStringLiteral("EmailTemplatesTable"));
        if (!QTest::qWaitFor([table] { return table && table->isVisible() && table->model()->rowCount() > 0; }))
            return nullptr;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 1)).center());
        QTest::qWaitFor([page] { return page->editor() != nullptr; });
        return page->editor();
    }
    QWidget* forms(const char* part) {
        QTest::mouseClick(buttonNamed(m_workspace.get(), QStringLiteral("Forms")), Qt::LeftButton);
        settleScreen();
        auto* page = m_workspace->findChild<QWidget*>(QStringLiteral("ops-forms-page"));
        if (page) {
            if (QPushButton* choice = buttonNamed(page, QString::fromUtf8(part)))
                QTest::mouseClick(choice, Qt::LeftButton);
            QTest::qWait(0);
            settleScreen();
        }
        return page;
    }

    // The "Edit website content" dialog, opened from the home page's "Edit postcard welcome".
    QDialog* editorDialog() {
        m_workspace->showPages();
        settleScreen();
        QPushButton* edit = nullptr;
        if (!QTest::qWaitFor([&] { return (edit = buttonNamed(m_workspace.get(), QStringLiteral("Edit postcard welcome"))); },
                             kStepTimeout))
            return nullptr;
        QTest::mouseClick(edit, Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTest::qWaitFor([&dialog] { return (dialog = shownEditorDialog()) != nullptr; }, kStepTimeout);
        return dialog;
    }
    static QDialog* shownEditorDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog && dialog->isVisible() && dialog->windowTitle() == QLatin1String("Edit website content"))
                return dialog;
        }
        return nullptr;
    }
    // A rich-text editor of the console: the trip's "Page content" tab or the
    // "Edit website content" dialog, the screen to walk and its web view once
    // the page shows its document.
    struct RichEditorScreen {
        QWidget* screen = nullptr;
        QWebEngineView* view = nullptr;
    };
    // "editor dialog after trip page content": the window's first dialog,
    // opened once the keyboard has been in the trip's page content; "editor
    // dialog opened again": that dialog cancelled and opened again.
    RichEditorScreen richEditor(const QString& which) {
        RichEditorScreen shown;
        if (which == QLatin1String("trip page content")) {
            if (!tripTab("Page content"))
                return {};
            shown.screen = m_workspace->findChild<TripEditor*>();
        } else if (which == QLatin1String("editor dialog after trip page content") ||
                   which == QLatin1String("editor dialog opened again")) {
            closeDialogsLeftOpen();
            const RichEditorScreen trip = richEditor(QStringLiteral("trip page content"));
            QLineEdit* label = trip.view ? fieldLabelled(trip.screen, QStringLiteral("Section label")) : nullptr;
            if (!label)
                return {};
            giveKeyboard(label);
            QTest::keyClick(label, Qt::Key_Tab);
            if (!QTest::qWaitFor([&trip] { return !pageFocus(trip.view).isEmpty(); }, kStepTimeout))
                return {};
            if (which == QLatin1String("editor dialog opened again")) {
                const RichEditorScreen first = richEditor(QStringLiteral("editor dialog"));
                QAbstractButton* cancel = nullptr;
                if (first.view)
                    for (QAbstractButton* button : first.screen->findChildren<QAbstractButton*>())
                        if (button->isVisible() && button->accessibleName() == QLatin1String("Cancel editing"))
                            cancel = button;
                if (!cancel)
                    return {};
                QTest::mouseClick(cancel, Qt::LeftButton);
                if (!QTest::qWaitFor([] { return shownEditorDialog() == nullptr; }, kStepTimeout))
                    return {};
                settleScreen();
            }
            shown.screen = editorDialog();
        } else {
            shown.screen = editorDialog();
        }
        if (!shown.screen)
            return {};
        QWebEngineView* view = nullptr;
        if (!QTest::qWaitFor([&] { return (view = shownChild<QWebEngineView>(shown.screen)) != nullptr; }, kStepTimeout) ||
            !waitFor(view, QStringLiteral("!!document.querySelector('.ProseMirror[contenteditable=true]')"), kStepTimeout))
            return {};
        shown.view = view;
        settleScreen();
        return shown;
    }
    // After a press: once the focus has left the web view of `view`, or its
    // page has moved its focus from `was` to another of its controls;
    // `was` becomes the control the page's focus is on then.
    static void pagePressed(const QPointer<QWebEngineView>& view, QString& was) {
        if (!view)
            return;
        QWidget* page = view->focusProxy();
        const QString before = was;
        QTest::qWaitFor(
            [&] {
                if (QApplication::focusWidget() != page)
                    return true;
                const QString now = pageFocus(view);
                return !now.isEmpty() && now != before;
            },
            kStepTimeout);
        was = QApplication::focusWidget() == page ? pageFocus(view) : QString();
    }
    // The name of the control of the page that has its focus ("" when the page has none).
    static QString pageFocus(QWebEngineView* view) {
        return js(view, QStringLiteral("(() => { const e = document.activeElement;"
                                       " if (!document.hasFocus() || !e || e === document.body) return '';"
                                       " return e.getAttribute('aria-label') || e.textContent.trim(); })()"))
            .toString();
    }

  private slots:
    void initTestCase() {
        installFocusGuard();
        qApp->setStyleSheet(opsStyleSheet());
        QVERIFY2(m_run.start(), m_run.standIn.output().constData());
        m_workspace = openConsoleWorkspace(m_run.settings);
        QVERIFY(m_workspace->websiteLoaded());
    }
    void cleanup() {
        closeDialogsLeftOpen();
        QAccessible::setActive(false);
    }
    void cleanupTestCase() {
        m_console.reset();
        m_workspace.reset();
    }

    void tabWalksTheScreen_data() {
        QTest::addColumn<QString>("screen");
        for (const char* screen : {"participants", "payment review", "evidence dialog", "timeline", "e-mails list",
                                   "template editor", "sending account", "forms submissions", "forms templates",
                                   "editor dialog", "trip page content", "trips list", "media"})
            QTest::newRow(screen) << QString::fromUtf8(screen);
    }
    void tabWalksTheScreen() {
        QFETCH(QString, screen);
        QWidget* shown = nullptr;
        if (screen == QLatin1String("participants")) {
            auto* tab = qobject_cast<TripParticipants*>(tripTab("Participants"));
            QVERIFY(tab && QTest::qWaitFor([tab] { return !tab->isLoading(); }, kStepTimeout));
            shown = tab;
        } else if (screen == QLatin1String("payment review")) {
            shown = paymentReview(samPayment, 5);
        } else if (screen == QLatin1String("evidence dialog")) {
            QDialog* review = paymentReview(jonasPayment, 1);
            QVERIFY(review);
            QPushButton* submit = nullptr;
            QTRY_VERIFY((submit = review->findChild<QPushButton*>("submit-evidence-du_alpineWeber1")));
            submit->click();
            QTRY_VERIFY((shown = shownDialog("TripDisputeEvidence")));
        } else if (screen == QLatin1String("timeline")) {
            shown = tripTab("Timeline & Automation");
            // The timeline loads its records first; its tiles come with them.
            QTRY_VERIFY(shown && shown->findChild<QAbstractItemView*>(QStringLiteral("TimelineTiles")) &&
                        shown->findChild<QAbstractItemView*>(QStringLiteral("TimelineTiles"))->isVisible());
        } else if (screen.startsWith(QLatin1String("e-mails")) || screen == QLatin1String("template editor") ||
                   screen == QLatin1String("sending account")) {
            EmailsPage* page = emails();
            QVERIFY(page);
            shown = page;
            if (screen == QLatin1String("template editor")) {
                shown = firstTemplateEditor(page);
            } else if (screen == QLatin1String("sending account")) {
                QTest::mouseClick(buttonNamed(page, QStringLiteral("Sending account")), Qt::LeftButton);
                QTRY_VERIFY((shown = page->findChild<QWidget*>(QStringLiteral("GoogleSenderPanel"))));
                QTRY_VERIFY(buttonNamed(shown, QStringLiteral("Refresh sending accounts"))->isEnabled());
            }
        } else if (screen == QLatin1String("trip page content") || screen == QLatin1String("editor dialog")) {
            shown = richEditor(screen).screen;
        } else if (screen == QLatin1String("trips list")) {
            m_workspace->showTrips();
            settleScreen();
            shown = m_workspace->findChild<QWidget*>(QStringLiteral("TripsPage"));
        } else if (screen == QLatin1String("media")) {
            QTest::mouseClick(buttonNamed(m_workspace.get(), QStringLiteral("Media")), Qt::LeftButton);
            QTRY_VERIFY((shown = shownChild<MediaLibrary>(m_workspace.get())));
            QTRY_VERIFY(!static_cast<MediaLibrary*>(shown)->isBusy());
        } else {
            shown = forms(screen == QLatin1String("forms submissions") ? "Submissions" : "Templates");
        }
        QVERIFY(shown);
        settleScreen();
        const QPointer<QWebEngineView> view = shownChild<QWebEngineView>(shown);
        QString pageWas;
        const TabWalk walk = walkTab(shown, nullptr, [&view, &pageWas] { pagePressed(view, pageWas); });
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join('\n')));
        const QStringList unnamed = unnamedControls(shown);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
        const QStringList misread = dropDownsMisread(shown);
        QVERIFY2(misread.isEmpty(), qPrintable(misread.join('\n')));
        if (EmailsPage* page = m_workspace->findChild<EmailsPage*>(); page && page->editor())
            if (QPushButton* back = buttonNamed(page->editor(), QStringLiteral("All templates")))
                back->click();
    }

    // Each row of tabs pressed tab by tab from the keyboard, as a screen
    // reader user would: the tab pressed, and no other of its row, is the
    // chosen one on the accessibility bus (a page tab, selected).
    void chosenTabsSaySo_data() {
        QTest::addColumn<QString>("row");
        for (const char* row : {"sidebar", "pages", "trip", "e-mail", "template editor", "forms"})
            QTest::newRow(row) << QString::fromUtf8(row);
    }
    void chosenTabsSaySo() {
        QFETCH(QString, row);
        // The widget holding the row, found again after each press (a press may make the screen anew).
        std::function<QWidget*()> rowHolder;
        if (row == QLatin1String("sidebar")) {
            rowHolder = [this] { return shownNamed(m_workspace.get(), QStringLiteral("Sidebar")); };
        } else if (row == QLatin1String("pages")) {
            QTest::mouseClick(buttonNamed(m_workspace.get(), QStringLiteral("Pages")), Qt::LeftButton);
            settleScreen();
            rowHolder = [this] { return shownNamed(m_workspace.get(), QStringLiteral("PagesTabRow")); };
        } else if (row == QLatin1String("trip")) {
            QVERIFY(tripTab("Details"));
            rowHolder = [this] { return shownNamed(m_workspace.get(), QStringLiteral("TripTabs")); };
        } else if (row == QLatin1String("e-mail") || row == QLatin1String("template editor")) {
            EmailsPage* page = emails();
            QVERIFY(page);
            rowHolder = [page] { return page->isVisible() ? page : nullptr; };
            if (row == QLatin1String("template editor")) {
                QVERIFY(firstTemplateEditor(page));
                rowHolder = [page] { return page->editor(); };
            }
        } else {
            QVERIFY(forms("Submissions"));
            rowHolder = [this] { return shownNamed(m_workspace.get(), QStringLiteral("FormsTabRow")); };
        }
        QVERIFY(rowHolder());
        const QStringList tabs = pageTabs(rowHolder());
        QVERIFY2(tabs.size() >= 2, qPrintable(tabs.join(", ")));
        QCOMPARE(chosenTabs(rowHolder()).size(), 1);
        // Each in turn, then the first again.
        for (const QString& tab : tabs + QStringList{tabs.first()}) {
            QPushButton* button = buttonNamed(rowHolder(), tab);
            QVERIFY2(button, qPrintable(tab));
            pressFromKeyboard(button);
            if (tab == QLatin1String("Preview"))
                QTRY_VERIFY(!qobject_cast<EmailsPage*>(m_workspace->emailsPage())->editor()->isPreviewLoading());
            QTRY_VERIFY(rowHolder());
            QTRY_COMPARE(chosenTabs(rowHolder()), QStringList{tab});
            QCOMPARE(pageTabs(rowHolder()), tabs);
        }
        if (EmailsPage* page = m_workspace->findChild<EmailsPage*>(); page && page->editor())
            if (QPushButton* back = buttonNamed(page->editor(), QStringLiteral("All templates")))
                back->click();
    }

    // Tab goes into a rich-text editor at its page's first control, through
    // the page's controls and on to the screen's next control; Shift+Tab from
    // its first control goes back to the one before, and into it from the one
    // after at its last control.
    void tabEntersAndLeavesTheRichTextEditors_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("controls");
        const QStringList toolbar = {QStringLiteral("Paragraph"), QStringLiteral("Heading"),
                                     QStringLiteral("Subheading"), QStringLiteral("Bold"),
                                     QStringLiteral("Italic"), QStringLiteral("• List"),
                                     QStringLiteral("1. List"), QStringLiteral("Link"),
                                     QStringLiteral("Remove link"), QStringLiteral("Website content")};
        QTest::newRow("trip page content") << "trip page content" << "Section label" << "Remove trip" << toolbar;
        // The dialog's controls go round: its close button is both before and after the page.
        QTest::newRow("editor dialog") << "editor dialog" << "Cancel editing" << "Cancel editing"
                                       << (toolbar + QStringList{QStringLiteral("Cancel"), QStringLiteral("Apply")});
        // A dialog shown while the window below, its keyboard in the trip's
        // page, still holds the keyboard; then kept by Cancel and shown again.
        for (const char* row : {"editor dialog after trip page content", "editor dialog opened again"})
            QTest::newRow(row) << row << "Cancel editing" << "Cancel editing"
                               << (toolbar + QStringList{QStringLiteral("Cancel"), QStringLiteral("Apply")});
    }
    void tabEntersAndLeavesTheRichTextEditors() {
        QFETCH(QString, screen);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, controls);
        const RichEditorScreen shown = richEditor(screen);
        QVERIFY(shown.view);
        QWidget* page = shown.view->focusProxy();
        QWidget* window = shown.screen->window();
        const auto named = [&shown](const QString& name) -> QWidget* {
            if (QPushButton* button = buttonNamed(shown.screen, name))
                return button;
            if (QLineEdit* field = fieldLabelled(shown.screen, name))
                return field;
            for (QWidget* widget : shown.screen->findChildren<QWidget*>())
                if (widget->isVisible() && widget->accessibleName() == name)
                    return widget;
            return nullptr;
        };
        QWidget* first = named(before);
        QWidget* last = named(after);
        QVERIFY(first && last);

        giveKeyboard(first);
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(keyboardFocus(window), page);
        QTRY_COMPARE_WITH_TIMEOUT(pageFocus(shown.view), controls.first(), kStepTimeout);
        QTest::keyClick(page, Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(keyboardFocus(window), first, kStepTimeout);

        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(pageFocus(shown.view), controls.first(), kStepTimeout);
        QStringList reached = {pageFocus(shown.view)};
        QString was = reached.last();
        for (int press = 0; press < 2 * controls.size() && keyboardFocus(window) == page; ++press) {
            QTest::keyClick(page, Qt::Key_Tab);
            pagePressed(shown.view, was);
            if (keyboardFocus(window) == page)
                reached << was;
        }
        QCOMPARE(reached, controls);
        QWidget* left = keyboardFocus(window);
        QVERIFY2(left == last, qPrintable(describeWidget(left)));

        QTest::keyClick(last, Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(keyboardFocus(window), page, kStepTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(pageFocus(shown.view), controls.last(), kStepTimeout);
    }

    // With assistive technology active, the editors' toolbar buttons, their
    // text and the dialog's Cancel and Apply are on the accessibility bus,
    // named, below the editor's view, itself named: a search from the window
    // finds them.
    void richTextEditorsAreOnTheAccessibilityBus_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("buttons");
        const QStringList toolbar = {QStringLiteral("Paragraph"), QStringLiteral("Bold"), QStringLiteral("Remove link")};
        QTest::newRow("trip page content") << "trip page content" << toolbar;
        QTest::newRow("editor dialog") << "editor dialog"
                                       << (toolbar + QStringList{QStringLiteral("Cancel"), QStringLiteral("Apply")});
    }
    void richTextEditorsAreOnTheAccessibilityBus() {
        QFETCH(QString, screen);
        QFETCH(QStringList, buttons);
        const RichEditorScreen shown = richEditor(screen);
        QVERIFY(shown.view);
        // What a screen reader's start does.
        QAccessible::setActive(true);
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(shown.view);
        QVERIFY(view);
        QCOMPARE(view->text(QAccessible::Name), QStringLiteral("Edit website content"));
        // Found as a screen reader searches: by role and name, from the window down.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(shown.screen->window());
        const auto find = [](QAccessibleInterface* from, QAccessible::Role role, const QString& name) {
            std::function<QAccessibleInterface*(QAccessibleInterface*, int)> search =
                [&](QAccessibleInterface* at, int depth) -> QAccessibleInterface* {
                if (!at || depth > 40)
                    return nullptr;
                if (at->role() == role && at->text(QAccessible::Name) == name && !at->state().invisible)
                    return at;
                for (int i = 0; i < at->childCount(); ++i)
                    if (QAccessibleInterface* found = search(at->child(i), depth + 1))
                        return found;
                return nullptr;
            };
            return search(from, 0);
        };
        for (const QString& name : buttons) {
            QAccessibleInterface* button = nullptr;
            QTRY_VERIFY2_WITH_TIMEOUT((button = find(window, QAccessible::Button, name)), qPrintable(name),
                                      kStepTimeout);
            QVERIFY2(find(view, QAccessible::Button, name) == button, qPrintable(name));
        }
        QAccessibleInterface* body = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((body = find(view, QAccessible::EditableText, QStringLiteral("Website content"))),
                                 kStepTimeout);
    }

    // Tab from the header into a trip scrolled down brings the trip's first
    // control ("All trips") into view, and each control after it.
    void tabFromOutsideScrollsTheControlIntoView() {
        QWidget* details = tripTab("Details");
        QVERIFY(details);
        auto* editor = m_workspace->findChild<TripEditor*>();
        auto* scroll = editor->findChild<QScrollArea*>(QStringLiteral("TripEditorScroll"));
        QPushButton* allTrips = buttonNamed(editor, QStringLiteral("All trips"));
        QVERIFY(scroll && allTrips);
        QWidget* window = editor->window();
        giveKeyboard(allTrips);
        QTest::keyClick(allTrips, Qt::Key_Tab, Qt::ShiftModifier);
        QWidget* header = keyboardFocus(window);
        QVERIFY2(header && !editor->isAncestorOf(header), qPrintable(describeWidget(header)));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        const auto hidden = [scroll](QWidget* control) {
            const QRect place(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            return !scroll->viewport()->rect().contains(place);
        };
        QVERIFY(hidden(allTrips));
        QTest::keyClick(header, Qt::Key_Tab);
        QCOMPARE(keyboardFocus(window), allTrips);
        QVERIFY2(!hidden(allTrips), "All trips is out of view");
        const TabWalk walk = walkTab(editor, allTrips);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join('\n')));
    }

    // The Participants table is one Tab stop between Refresh and what follows;
    // in it the arrows reach a booking's "Payment details" and Space opens the
    // payment's review. Closing the review gives the keyboard back to the table.
    void paymentDetailsOpenFromTheKeyboard() {
        auto* tab = qobject_cast<TripParticipants*>(tripTab("Participants"));
        QVERIFY(tab && QTest::qWaitFor([tab] { return !tab->isLoading(); }, kStepTimeout));
        settleScreen();
        QPushButton* refresh = buttonNamed(tab, QStringLiteral("Refresh"));
        RowWidgetTable* table = tab->table();
        giveKeyboard(refresh);
        QTest::keyClick(refresh, Qt::Key_Tab);
        QCOMPARE(keyboardFocus(table->window()), table);
        QTest::keyClick(table, Qt::Key_Tab);
        QWidget* after = keyboardFocus(table->window());
        QVERIFY2(after && after != table && !table->isAncestorOf(after), qPrintable(describeWidget(after)));
        QVERIFY2(buttonNamed(m_workspace.get(), QStringLiteral("Sign out")) != after, "Tab fell to the account bar");
        QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(keyboardFocus(table->window()), table);

        // Sam's booking is the sixth; Down walks the payments of its cell.
        QVERIFY(arrowToCell(table, 5, ParticipantsTableModel::PaymentsColumn));
        const QString name = QStringLiteral("review-payment-") + samPayment;
        const int controls = int(table->controlsOf(table->currentIndex()).size());
        for (int step = 0; step < controls; ++step) {
            auto* button = tab->findChild<QPushButton*>(name);
            if (button && button->property("rowFocus").toBool())
                break;
            QTest::keyClick(table, Qt::Key_Down);
        }
        auto* details = tab->findChild<QPushButton*>(name);
        QVERIFY(details && details->property("rowFocus").toBool());
        QCOMPARE(table->currentIndex().row(), 5);
        QCOMPARE(keyboardFocus(table->window()), table);
        QTest::keyClick(table, Qt::Key_Space);
        QDialog* review = nullptr;
        QTRY_VERIFY((review = shownDialog(QStringLiteral("TripPaymentReview"))));
        QVERIFY(QTest::qWaitFor([review] { return !review->findChild<TripPaymentReview*>()->isLoading(); },
                                kStepTimeout));
        QTest::keyClick(review, Qt::Key_Escape);
        QTRY_VERIFY(!shownDialog(QStringLiteral("TripPaymentReview")));
        settleScreen();
        QCOMPARE(keyboardFocus(table->window()), table);
        QCOMPARE(table->currentIndex(), table->model()->index(5, ParticipantsTableModel::PaymentsColumn));
    }

    // Closing the template editor from the keyboard ("All templates", or
    // "Discard changes" after an edit) leaves the focus on the e-mails page.
    void closingTheEditorKeepsTheKeyboardOnThePage_data() {
        QTest::addColumn<bool>("edited");
        QTest::newRow("All templates") << false;
        QTest::newRow("Discard changes") << true;
    }
    void closingTheEditorKeepsTheKeyboardOnThePage() {
        QFETCH(bool, edited);
        EmailsPage* page = emails();
        QVERIFY(page);
        QVERIFY(firstTemplateEditor(page));
        if (edited) {
            QLineEdit* subject = fieldLabelled(page->editor(), QStringLiteral("Subject"));
            QVERIFY(subject);
            giveKeyboard(subject);
            QTest::keyClicks(subject, QStringLiteral(" again"));
        }
        QWidget* focus = pressFromKeyboard(buttonNamed(page->editor(), QStringLiteral("All templates")));
        if (edited) {
            // It asks first.
            QPushButton* discard = nullptr;
            QTRY_VERIFY((discard = buttonNamed(page->editor(), QStringLiteral("Discard changes"))));
            QVERIFY2(focus && page->isAncestorOf(focus), qPrintable(describeWidget(focus)));
            focus = pressFromKeyboard(discard);
        }
        QTRY_VERIFY(!page->editor() || !page->editor()->isVisible());
        settleScreen();
        focus = keyboardFocus(page->window());
        QVERIFY2(focus && page->isAncestorOf(focus), qPrintable(describeWidget(focus)));
    }

    // Signed in from the stored session or from the keyboard, the console
    // takes the focus at its first control; Tab goes on through the console.
    void signingInGivesTheFocusToTheConsole_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("session restored") << false;
        QTest::newRow("signed in from the keyboard") << true;
    }
    void signingInGivesTheFocusToTheConsole() {
        QFETCH(bool, typed);
        m_console.reset();
        if (typed)
            forgetStoredSession();
        FocusTrail trail;
        OpsSignIn* gate = openConsole();
        QVERIFY(gate);
        if (typed) {
            QTRY_VERIFY(buttonNamed(gate, QStringLiteral("Sign in to Ops")));
            signInFromTheKeyboard(gate);
            if (QTest::currentTestFailed())
                return;
        }
        EditorWorkspace* workspace = consoleWorkspace();
        QVERIFY(workspace);
        // The first control Tab reaches: the sidebar's first item.
        QPushButton* first = buttonNamed(workspace, QStringLiteral("Pages"));
        QVERIFY(first);
        QTRY_COMPARE(settledFocus(gate), first);
        QVERIFY(signOut() && !trail.reached(signOut()));
        QTest::keyClick(first, Qt::Key_Tab);
        QWidget* next = keyboardFocus(gate);
        QVERIFY2(next && workspace->isAncestorOf(next), qPrintable(describeWidget(next)));
        // "Sign out" is the user's to reach: Shift+Tab back from the first control.
        QTest::keyClick(next, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(keyboardFocus(gate), first);
        for (int press = 0; press < 4 && keyboardFocus(gate) != signOut(); ++press)
            QTest::keyClick(keyboardFocus(gate), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(keyboardFocus(gate), signOut());
    }

    // Return on a trip of the list opens it with the focus at its first control.
    void openingATripFromTheListWithReturn() {
        EditorWorkspace* workspace = consoleWorkspace();
        QVERIFY(workspace);
        workspace->showTrips();
        settleScreen();
        auto* list = shownChild<QListView>(contentScreen(workspace));
        QVERIFY(list && list->model()->rowCount() > 0);
        giveKeyboard(list);
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(list->currentIndex().isValid());
        FocusTrail trail;
        QTest::keyClick(list, Qt::Key_Return);
        TripEditor* editor = nullptr;
        QTRY_VERIFY((editor = qobject_cast<TripEditor*>(contentScreen(workspace))));
        QTRY_COMPARE(settledFocus(m_console.get()), firstStop(editor));
        QVERIFY(!trail.reached(signOut()));
    }

    // Reload saved changes with a trip open replaces the trip's editor: the
    // focus that was in it goes to the first control of the screen shown then,
    // also after the question that pending edits ask, answered from the keyboard.
    void reloadingWithATripOpen_data() {
        QTest::addColumn<bool>("edited");
        QTest::newRow("nothing pending") << false;
        QTest::newRow("pending edits") << true;
    }
    void reloadingWithATripOpen() {
        QFETCH(bool, edited);
        EditorWorkspace* workspace = consoleWorkspace();
        QVERIFY(workspace);
        EditorState& state = workspace->editorState();
        workspace->showTrips();
        settleScreen();
        state.openTrip(tripWithId(state, alpine));
        settleScreen();
        auto* editor = qobject_cast<TripEditor*>(contentScreen(workspace));
        QVERIFY(editor);
        if (edited) {
            const TripDraftPtr trip = tripWithId(state, alpine);
            state.editTrip(*trip, [&] { trip->title += QStringLiteral(" (draft)"); });
            QVERIFY(state.pendingCount() > 0);
        }
        QWidget* inside = firstStop(editor);
        QVERIFY(inside);
        giveKeyboard(inside);
        QTest::keyClick(inside, Qt::Key_Tab);
        QVERIFY(editor->isAncestorOf(keyboardFocus(m_console.get())));
        FocusTrail trail;
        triggerMenu(workspace, "MoreMenu", QStringLiteral("Reload saved changes"));
        if (edited) {
            QDialog* question = nullptr;
            QTRY_VERIFY((question = shownDialog(QStringLiteral("LoadSavedWebsiteDialog"))));
            pressFromKeyboard(buttonNamed(question, QStringLiteral("Load saved website")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->busy() && workspace->websiteLoaded(), kStepTimeout);
        QWidget* screen = contentScreen(workspace);
        QVERIFY(screen);
        QWidget* first = firstStop(screen);
        QVERIFY(first);
        QTRY_COMPARE(settledFocus(m_console.get()), first);
        QVERIFY(!trail.reached(signOut()));
    }

    // Save & publish that needs a sign-in: the dialog opens with the focus in
    // "Ops email"; signed in from the keyboard, the focus comes back to
    // Save & publish once the save has ended.
    void saveAndPublishAskingForSignIn() {
        EditorWorkspace* workspace = consoleWorkspace();
        QVERIFY(workspace);
        forgetStoredSession();
        workspace->connection().forgetSession();
        const int publications = m_publications;
        QPushButton* save = buttonNamed(workspace, QStringLiteral("Save & publish"));
        QVERIFY(save && save->isEnabled());
        FocusTrail trail;
        HeardAlerts heard;
        pressFromKeyboard(save);
        QDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog(QStringLiteral("OpsSignInDialog"))), kStepTimeout);
        QTRY_VERIFY(buttonNamed(dialog, QStringLiteral("Sign in to Ops")));
        signInFromTheKeyboard(dialog);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!shownDialog(QStringLiteral("OpsSignInDialog")));
        QTRY_VERIFY_WITH_TIMEOUT(m_publications == publications + 1 && !workspace->busy(), kStepTimeout);
        QCOMPARE(workspace->saveStatus(), QStringLiteral("Published"));
        QTRY_VERIFY2(heard.texts().contains(QStringLiteral("Published")), qPrintable(heard.texts().join(" | ")));
        QTRY_COMPARE(settledFocus(m_console.get()), save);
        QVERIFY(!trail.reached(signOut()));
    }
};

QTEST_MAIN(ConsoleKeyboardTest)
#include "console-keyboard-test.moc"
