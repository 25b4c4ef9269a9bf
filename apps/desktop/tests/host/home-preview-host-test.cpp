// The host's home-preview channel over a messenger: its checks and replies in
// order, the preview folders it makes in a temporary directory of the test's
// own, and the fake browser started on the page.
#include "channel/binary-messenger.h"
#include "channel/method-channel.h"
#include "channel/standard-codec.h"
#include "host/home-preview-host.h"
#include "support/channel-call.h"
#include "support/fake-browser-path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <memory>
#include <optional>

namespace {

// Used both for the test's channel and for the message sent directly over the messenger, and it
// must match the name the host registers under.
const QString channelName = QStringLiteral("tarnwick-ops/home-preview");

// Creates the parent folders first, since QFile does not. A failed QVERIFY returns only from this
// helper: the test is marked as failed, but its caller carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The marker keeps a missing file apart from an empty one, which matters for the row whose page is
// empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The channel served over a messenger of its own, with an asset folder holding
// a home page template, and the temporary directory (TMPDIR) a folder of the
// test's own while it lives.
struct PreviewHost {
    QTemporaryDir temporary;
    QTemporaryDir assets;
    // Empty when TMPDIR was not set, so that the destructor removes the variable instead of
    // leaving it set to an empty value.
    std::optional<QByteArray> savedTmp;
    // Declared before the channel, which holds a pointer to it: members are destroyed in reverse
    // order, so the channel goes first.
    BinaryMessenger messenger;
    MethodChannel channel{&messenger, channelName};

    // WithoutPage leaves out only index.html; Missing writes no template at all, though the asset
    // folder itself still exists.
    enum class Template { Whole, WithoutPage, Missing };

    explicit PreviewHost(Template kind = Template::Whole, bool assetFolder = true) {
        if (qEnvironmentVariableIsSet("TMPDIR"))
            savedTmp = qgetenv("TMPDIR");
        // Set before the channel is registered, so that the host never sees the earlier temporary
        // directory.
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        if (kind != Template::Missing) {
            if (kind == Template::Whole)
                writeFile(assets.filePath(QStringLiteral("homepage/index.html")), "<html><body>template</body></html>");
            writeFile(assets.filePath(QStringLiteral("homepage/bindings.js")), "// script");
            writeFile(assets.filePath(QStringLiteral("homepage/assets/mark.svg")), "<svg/>");
        }
        // Nothing creates the `absent` folder, so this path stands for an asset folder that does
        // not exist.
        HomePreviewHost::registerChannel(&messenger, assetFolder ? assets.path()
                                                                 : assets.filePath(QStringLiteral("absent")));
    }
    // Runs before the members are destroyed, so TMPDIR stops naming the temporary folder before
    // that folder is removed.
    ~PreviewHost() {
        if (savedTmp)
            qputenv("TMPDIR", *savedTmp);
        else
            qunsetenv("TMPDIR");
    }

    // The preview folders made so far, by full path.
    QStringList folders() const {
        QStringList paths;
        const QDir dir(temporary.path());
        for (const QString& name : dir.entryList({QStringLiteral("tarnwick-home-preview-*")}, QDir::Dirs))
            paths.append(dir.filePath(name));
        return paths;
    }
};

// A fake browser on PATH whose program exists and is executable but cannot run.
void makeUnstartable(const FakeBrowserPath& browser) {
    const QString program = browser.programPath(QStringLiteral("google-chrome"));
    QFile::remove(program); // the link to the fake browser, not the fake browser itself
    // The text is neither a binary nor a script with an interpreter line, so the system cannot
    // execute it, while the permissions set below still make it look like a program.
    writeFile(program, "this is not a program\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Each test builds its own fake browser and its own PreviewHost, so folder and launch counts start
// from zero.
class HomePreviewHostTest : public QObject {
    Q_OBJECT

  private slots:
    // The rows follow the order of the checks: the argument, the browser, the asset folder, the
    // copying and finally the start. A row with two faults shows which check comes first.
    void answersInTheOrderOfItsChecks_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("code"); // empty: success
        // An asterisk stands for a text that is not fixed; it must only not be empty.
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("folders");

        const QString invalid = QStringLiteral("invalid-preview");
        const QString missingHtml = QStringLiteral("Missing homepage HTML");
        QTest::newRow("no argument") << "open" << QVariant() << "" << invalid << missingHtml << 0;
        QTest::newRow("a number") << "open" << QVariant(42) << "" << invalid << missingHtml << 0;
        QTest::newRow("a list") << "open" << QVariant(QVariantList{QStringLiteral("<p></p>")}) << "" << invalid
                                << missingHtml << 0;
        // Two faults at once: the answer names the argument, so that is checked before the browser
        // is looked for.
        QTest::newRow("a list, and no browser") << "open" << QVariant(QVariantList{}) << "no browser" << invalid
                                                << missingHtml << 0;
        QTest::newRow("no browser") << "open" << QVariant(QStringLiteral("<p></p>")) << "no browser"
                                    << "chrome-missing" << "Google Chrome is not installed" << 0;
        // Again two faults, and the browser is reported ahead of the asset folder.
        QTest::newRow("no browser, and no asset folder")
            << "open" << QVariant(QStringLiteral("<p></p>")) << "no browser, no assets" << "chrome-missing"
            << "Google Chrome is not installed" << 0;
        QTest::newRow("no asset folder") << "open" << QVariant(QStringLiteral("<p></p>")) << "no assets"
                                         << "assets-missing" << "App resources are unavailable" << 0;
        // The preview folder is made before the copying fails, and it is not removed, hence a
        // count of 1.
        QTest::newRow("no template in the asset folder: a copy failure")
            << "open" << QVariant(QStringLiteral("<p></p>")) << "no template" << "preview-write-failed" << "*" << 1;
        QTest::newRow("a browser that cannot start")
            << "open" << QVariant(QStringLiteral("<p></p>")) << "unstartable" << "preview-open-failed" << "*" << 1;
        // Method names are case-sensitive, so `Open` is not `open`.
        QTest::newRow("another method") << "Open" << QVariant(QStringLiteral("<p></p>")) << "" << "unimplemented"
                                        << "*" << 0;
    }

    void answersInTheOrderOfItsChecks() {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(QString, setup);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, folders);
        // The setup `no browser, no assets` matches this prefix as well as the suffix tested
        // below, which is how one row switches on both faults.
        const bool noBrowser = setup.startsWith(QLatin1String("no browser"));
        FakeBrowserPath browser(noBrowser ? QStringList{} : QStringList{QStringLiteral("google-chrome")},
                                FakeBrowserPath::Search::Only);
        if (setup == QLatin1String("unstartable"))
            makeUnstartable(browser);
        PreviewHost host(setup == QLatin1String("no template") ? PreviewHost::Template::Missing
                                                               : PreviewHost::Template::Whole,
                         !setup.endsWith(QLatin1String("no assets")));

        const ChannelOutcome outcome = callChannel(host.channel, method, argument);
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.code, code);
        if (message != QLatin1String("*"))
            QCOMPARE(outcome.message, message);
        QVERIFY(!outcome.message.isEmpty());
        QVERIFY(!outcome.details.isValid() || outcome.details.isNull());
        QCOMPARE(host.folders().size(), folders);
        if (setup == QLatin1String("unstartable")) // the folder with its page stays
            QCOMPARE(readFile(host.folders().value(0) + QStringLiteral("/index.html")), QByteArray("<p></p>"));
        // Holds for the unstartable browser too, because its link to the recording fake was
        // replaced.
        QCOMPARE(browser.launches().size(), 0);
    }

    void opensTheCopiedTemplateWithThePage_data() {
        QTest::addColumn<bool>("templatePage");
        QTest::addColumn<QString>("html");
        // The template brings an index.html of its own, which must be overwritten even when the
        // page is empty.
        QTest::newRow("an empty page") << true << "";
        QTest::newRow("a template without index.html") << false << "<html><body>Hello ✓</body></html>";
    }

    // The new folder must hold the whole template with the page as its index.html, and the browser
    // must be started on that file.
    void opensTheCopiedTemplateWithThePage() {
        QFETCH(bool, templatePage);
        QFETCH(QString, html);
        FakeBrowserPath browser({QStringLiteral("google-chrome")}, FakeBrowserPath::Search::Only);
        PreviewHost host(templatePage ? PreviewHost::Template::Whole : PreviewHost::Template::WithoutPage);

        const ChannelOutcome outcome = callChannel(host.channel, QStringLiteral("open"), html);
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QVERIFY(outcome.result.isNull());
        const QStringList folders = host.folders();
        QCOMPARE(folders.size(), 1);
        const QString folder = folders[0];
        // The name ends in a UUID in upper-case digits without braces; the anchors rule out
        // anything before or after it.
        QVERIFY(QFileInfo(folder)
                    .fileName()
                    .contains(QRegularExpression(QStringLiteral(
                        "^tarnwick-home-preview-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))));
        QCOMPARE(readFile(folder + QStringLiteral("/index.html")), html.toUtf8());
        QCOMPARE(readFile(folder + QStringLiteral("/bindings.js")), QByteArray("// script"));
        // A file in a subfolder shows that the copying goes below the top level.
        QCOMPARE(readFile(folder + QStringLiteral("/assets/mark.svg")), QByteArray("<svg/>"));
        // Owner-only: the temporary directory is shared.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        // Masks out the owner's bits, so one group or other permission left on the folder is
        // enough to fail.
        QCOMPARE(QFileInfo(folder).permissions() & others, QFile::Permissions());
        QVERIFY(QFileInfo(folder).permissions().testFlag(QFile::WriteOwner));

        // The browser is a separate process, so its launch may be recorded only after the reply
        // has arrived.
        QVERIFY(browser.waitForLaunches(1));
        // Exactly one argument is expected: the page's address as an encoded file URL, not a plain
        // path.
        QCOMPARE(browser.launches().value(0),
                 QStringList{QString::fromLatin1(QUrl::fromLocalFile(folder + QStringLiteral("/index.html")).toEncoded())});
    }

    // A second call must neither reuse nor remove the first folder, as an earlier page may still
    // be open.
    void twoCallsMakeTwoFoldersThatStay() {
        FakeBrowserPath browser({QStringLiteral("google-chrome")}, FakeBrowserPath::Search::Only);
        PreviewHost host;
        QVERIFY(!callChannel(host.channel, QStringLiteral("open"), QStringLiteral("first")).failed);
        QVERIFY(!callChannel(host.channel, QStringLiteral("open"), QStringLiteral("second")).failed);
        const QStringList folders = host.folders();
        QCOMPARE(folders.size(), 2);
        QStringList pages = {QString::fromUtf8(readFile(folders[0] + QStringLiteral("/index.html"))),
                             QString::fromUtf8(readFile(folders[1] + QStringLiteral("/index.html")))};
        // Folder names are random, so their order says nothing about which call came first.
        pages.sort();
        QCOMPARE(pages, (QStringList{"first", "second"}));
        QVERIFY(browser.waitForLaunches(2));
    }

    // Sends the encoded call over the messenger itself, so that the callback can count replies and
    // look at the state at the moment one arrives.
    void repliesOnceOnTheMainThreadAfterTheWrite() {
        FakeBrowserPath browser({QStringLiteral("google-chrome")}, FakeBrowserPath::Search::Only);
        PreviewHost host;
        int replies = 0;
        bool mainThread = false;
        QByteArray pageAtReply;
        host.messenger.send(channelName, StandardCodec::encodeMethodCall({QStringLiteral("open"), QStringLiteral("page")}),
                            [&](const QByteArray&) {
                                ++replies;
                                mainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                                // Read inside the callback: a read after the wait would not notice
                                // a reply that came before the page was written.
                                pageAtReply = readFile(host.folders().value(0) + QStringLiteral("/index.html"));
                            });
        QCOMPARE(replies, 0); // the file work runs on a worker thread first
        // Keeps the event loop running while it waits, which lets the worker's result come back to
        // this thread.
        QTRY_COMPARE(replies, 1);
        QVERIFY(mainThread);
        QCOMPARE(pageAtReply, QByteArray("page"));
        QVERIFY(browser.waitForLaunches(1));
        // Leaves time for a wrongly repeated reply to arrive before the count is checked again.
        QTest::qWait(200);
        QCOMPARE(replies, 1);
    }
};

QTEST_GUILESS_MAIN(HomePreviewHostTest)
#include "home-preview-host-test.moc"
