/*
 * Checks the main window from outside: its size, title, channels, theme and the way closing it
 * ends the application. Most tests build a MainWindow and call awake(), which sets its title,
 * limits, position and channels; tests that depend on painting then call show() and wait until the
 * window is exposed. The application object, its style sheet and the loaded libraries are shared
 * by the whole process, so one test can affect the next. Qt Test runs the slots in the order they
 * are declared, and the first and last ones rely on that.
 */
#include "channel/binary-messenger.h"
#include "foundation/sha256.h"
#include "host/home-preview-host.h"
#include "host/main-window.h"
#include "support/channel-call.h"
#include "website-editor/shared-pages/controls/style-sheet.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <optional>

class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // The digest library costs every start its loading; the first window needs
    // no digest, so it is loaded later, by the first one made. (First: a later
    // test may make one.)
    void theFirstWindowLoadsNoDigestLibrary() {
        // Linux lists the files mapped into the process in /proc/self/maps, so a loaded library
        // shows up there by its path. An unreadable list counts as not loaded; the last check of
        // this test expects true, so it would fail rather than let that pass unnoticed.
        const auto digestLibraryLoaded = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcrypto.so");
        };
        QVERIFY(!digestLibraryLoaded());
        MainWindow window;
        window.awake();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!digestLibraryLoaded());
        QCOMPARE(sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QVERIFY(digestLibraryLoaded());
    }

    void contentSize_data() {
        // The rows pin one rule: the visible width less 60, at most 1280, by the height less 80,
        // at most 860. A 1280 by 800 frame gives 1220 by 720, and 1340 by 940 lands exactly on
        // both caps. Each side is capped on its own, and the frame's origin plays no part.
        QTest::addColumn<std::optional<QRect>>("visibleFrame");
        QTest::addColumn<QSize>("contentSize");
        QTest::newRow("large screen: capped")
            << std::optional<QRect>(QRect(0, 25, 1920, 1055)) << QSize(1280, 860);
        QTest::newRow("laptop screen: frame less margins")
            << std::optional<QRect>(QRect(0, 0, 1280, 800)) << QSize(1220, 720);
        QTest::newRow("no screen: 1440 by 1000 assumed") << std::optional<QRect>() << QSize(1280, 860);
        QTest::newRow("exactly at the caps")
            << std::optional<QRect>(QRect(0, 0, 1340, 940)) << QSize(1280, 860);
        QTest::newRow("just below the caps")
            << std::optional<QRect>(QRect(0, 0, 1339, 939)) << QSize(1279, 859);
        QTest::newRow("width capped, height not")
            << std::optional<QRect>(QRect(0, 0, 2560, 700)) << QSize(1280, 620);
        QTest::newRow("small screen: below the minimum window size")
            << std::optional<QRect>(QRect(100, 100, 1024, 600)) << QSize(964, 520);
        // 50 - 60 and 70 - 80 both give -10: the rule itself does not clamp, so a caller must hold
        // the result at a usable minimum.
        QTest::newRow("tiny frame: no lower bound")
            << std::optional<QRect>(QRect(0, 0, 50, 70)) << QSize(-10, -10);
    }
    void contentSize() {
        QFETCH(std::optional<QRect>, visibleFrame);
        QFETCH(QSize, contentSize);
        QCOMPARE(initialContentSize(visibleFrame), contentSize);
    }

    void awakeTitlesLimitsSizesAndCentres() {
        MainWindow window;
        window.awake();
        QCOMPARE(window.windowTitle(), QStringLiteral("Tarnwick Ops"));
        QCOMPARE(window.minimumSize(), QSize(1040, 700));
        QScreen* screen = window.screen();
        QVERIFY(screen);
        const QRect visible = screen->availableGeometry();
        // The rule's size, held at the minimum window size by the window itself.
        QCOMPARE(window.size(), initialContentSize(visible).expandedTo(QSize(1040, 700)));
        // One pixel of slack, because centring an odd difference in size has to round.
        QVERIFY(qAbs(window.geometry().center().x() - visible.center().x()) <= 1);
        QVERIFY(qAbs(window.geometry().center().y() - visible.center().y()) <= 1);
        QVERIFY(window.centralWidget());
        QCOMPARE(window.centralWidget()->objectName(), QStringLiteral("TarnwickOps"));
    }

    void awakeServesTheSessionChannel() {
        MainWindow window;
        window.awake();
        QVERIFY(window.messenger());
        // A call the session channel answers without touching the keychain.
        const ChannelOutcome outcome =
            callChannel(MethodChannel(window.messenger(), QStringLiteral("tarnwick-ops/session")),
                        QStringLiteral("write"), 42);
        QCOMPARE(outcome.code, QStringLiteral("invalid-session"));
        QCOMPARE(outcome.message, QStringLiteral("Missing Ops session"));
    }

    void homePreviewAnswersNotImplemented() {
        BinaryMessenger messenger;
        const MethodChannel channel(&messenger, QStringLiteral("tarnwick-ops/home-preview"));
        // A handler that answers with success is put on the channel first. The test passes only if
        // registerChannel() displaces it; were it left in place, the call would return the
        // placeholder text.
        MethodChannel(&messenger, channel.name())
            .setMethodCallHandler([](const MethodCall&, MethodResult result) {
                result.success(QStringLiteral("placeholder"));
            });
        HomePreviewHost::registerChannel(&messenger);
        const ChannelOutcome outcome = callChannel(channel, QStringLiteral("close"), QStringLiteral("<html></html>"));
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.code, QStringLiteral("unimplemented"));
    }

    // The first frame has the sign-in gate's rules and the font's regular face
    // only; the whole style sheet and the other faces follow it.
    void theWholeThemeFollowsTheFirstFrame() {
        MainWindow window;
        window.awake();
        QCOMPARE(qApp->styleSheet(), signInStyleSheet());
        QCOMPARE(QFontDatabase::styles(QStringLiteral("Ops")).size(), 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The change comes some time after the first frame, so this polls while events run. The
        // font faces are then checked once without waiting, so they must be there by the time the
        // full sheet is.
        QTRY_COMPARE(qApp->styleSheet(), opsStyleSheet());
        QVERIFY(QFontDatabase::styles(QStringLiteral("Ops")).size() > 1);
    }

    // Last: it runs the application loop until the window is closed.
    void closingTheWindowQuits() {
        // Switches off Qt's own quitting first, so that the loop can end with 0 only if the host's
        // setup or its window arranges for it.
        QApplication::setQuitOnLastWindowClosed(false);
        prepareHostApplication();
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Tarnwick Ops"));
        MainWindow window;
        window.awake();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Queued rather than called directly: the close must happen inside exec(), since a quit
        // requested before the loop runs has no effect on it.
        QTimer::singleShot(0, &window, &QWidget::close);
        // Should closing not quit, this guard ends the loop with a failure code.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QApplication::exit(1); });
        guard.start(std::chrono::seconds(20));
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "main-window-test.moc"
