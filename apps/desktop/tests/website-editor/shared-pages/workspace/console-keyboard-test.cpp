// The console's screens over the stand-in services, walked with Tab as a
// keyboard user would: the Participants tab, a payment's review and its
// dispute evidence, the timeline, the e-mails list, a template's editor, the
// sending account, and the Forms page's submissions and templates. In each
// the focus reaches every control, in the order the screen shows them, before
// it leaves, and every control reached has a name on the accessibility bus
// (a drop-down its label's). Every row of tabs, pressed from the keyboard,
// says on the bus which tab is chosen. Pressing a button that closes an
// editor leaves the focus in its screen.
#include "emails/emails-page.h"
#include "media/media-library.h"
#include "support/bus-reading.h"
#include "support/find-widgets.h"
#include "support/stand-in-session.h"
#include "support/tab-walk.h"
#include "support/website-fixtures.h"
#include "support/workspace-fixtures.h"
#include "website-editor/shared-pages/controls/editor-controls.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/trips/trip-editor.h"
#include "website-editor/trips/trip-participants.h"
#include "website-editor/trips/trip-payment-review.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QAbstractItemView>
#include <QTest>
#include <functional>
#include <memory>

namespace {

constexpr int kStepTimeout = 20000;
const QString alpine = QStringLiteral("trip-alpine-medicine-2026");
const QString samPayment = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e49");
const QString jonasPayment = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e43");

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

  private slots:
    void initTestCase() {
        installFocusGuard();
        qApp->setStyleSheet(opsStyleSheet());
        QVERIFY2(m_run.start(), m_run.standIn.output().constData());
        m_workspace = openConsoleWorkspace(m_run.settings);
        QVERIFY(m_workspace->websiteLoaded());
    }
    void cleanup() { closeDialogsLeftOpen(); }
    void cleanupTestCase() { m_workspace.reset(); }

    void tabWalksTheScreen_data() {
        QTest::addColumn<QString>("screen");
        for (const char* screen : {"participants", "payment review", "evidence dialog", "timeline", "e-mails list",
                                   "template editor", "sending account", "forms submissions", "forms templates",
                                   "trips list", "media"})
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
        const TabWalk walk = walkTab(shown);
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
};

QTEST_MAIN(ConsoleKeyboardTest)
#include "console-keyboard-test.moc"
