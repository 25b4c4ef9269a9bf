// The console's screens over the stand-in services, walked with Tab as a
// keyboard user would: the Participants tab, a payment's review and its
// dispute evidence, the timeline, the e-mails list, a template's editor, the
// sending account, and the Forms page's submissions and templates. In each
// the focus reaches every control, in the order the screen shows them, before
// it leaves, and every control reached has a name on the accessibility bus.
// Pressing a button that closes an editor leaves the focus in its screen.
#include "emails/emails-page.h"
#include "support/find-widgets.h"
#include "support/stand-in-session.h"
#include "support/tab-walk.h"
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

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <memory>

namespace {

constexpr int kStepTimeout = 20000;
const QString alpine = QStringLiteral("trip-alpine-medicine-2026");
const QString samPayment = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e49");
const QString jonasPayment = QStringLiteral("8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e43");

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
                                   "template editor", "sending account", "forms submissions", "forms templates"})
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
                auto* table = page->findChild<QTableView*>(QStringLiteral("EmailTemplatesTable"));
                QVERIFY(table && table->model()->rowCount() > 0);
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                  table->visualRect(table->model()->index(0, 1)).center());
                QTRY_VERIFY(page->editor());
                shown = page->editor();
            } else if (screen == QLatin1String("sending account")) {
                QTest::mouseClick(buttonNamed(page, QStringLiteral("Sending account")), Qt::LeftButton);
                QTRY_VERIFY((shown = page->findChild<QWidget*>(QStringLiteral("GoogleSenderPanel"))));
                QTRY_VERIFY(buttonNamed(shown, QStringLiteral("Refresh sending accounts"))->isEnabled());
            }
        } else {
            shown = forms(screen == QLatin1String("forms submissions") ? "Submissions" : "Templates");
        }
        QVERIFY(shown);
        settleScreen();
        const TabWalk walk = walkTab(shown);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join('\n')));
        const QStringList unnamed = unnamedControls(shown);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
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
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Templates")), Qt::LeftButton);
        auto* table = page->findChild<QTableView*>(QStringLiteral("EmailTemplatesTable"));
        QTRY_VERIFY(table && table->isVisible() && table->model()->rowCount() > 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 1)).center());
        QTRY_VERIFY(page->editor());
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
