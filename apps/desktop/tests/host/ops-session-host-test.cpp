/*
 * Tests the session channel that reads, writes and deletes one token in a secret store. Calls go
 * through a BinaryMessenger to the handler set by OpsSessionHost::registerChannel(), which turns
 * them into store operations and answers with a result, an error or not implemented. Most tests
 * use a MemorySecretStore, whose contents, injected failures, delays and log show what the host
 * asked of it. The last test uses the real keychain and looks at the stored item through D-Bus and
 * a command line tool, independently of the host. The store must be prepared before a call is
 * sent.
 */
#include "host/keychain-secret-store.h"
#include "host/ops-session-host.h"
#include "support/channel-call.h"
#include "support/memory-secret-store.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTest>
#include <QUuid>
#include <optional>

using namespace std::chrono_literals;
using Operation = MemorySecretStore::Operation;

namespace {

const QString sessionChannel = QStringLiteral("tarnwick-ops/session");
const QString missingSession = QStringLiteral("Missing Ops session");

// The expected text for a store status, with the number in plain decimal: 7 gives "(7)", and a
// negative status keeps its minus sign.
QString keychainFailure(qint32 status) {
    return QStringLiteral("macOS Keychain operation failed (%1).").arg(status);
}

// A failure to inject: none is written as a negative operation.
struct Failure {
    // An int rather than an Operation, so that -1 can mean no failure; calls() converts it back
    // only when it is zero or more.
    int operation = -1;
    qint32 status = 0;
};

// Items of the Secret Service on the session bus that QtKeychain would use for
// `service`: the unlocked and the locked ones.
struct SecretServiceItems {
    QList<QDBusObjectPath> unlocked;
    QList<QDBusObjectPath> locked;
};

// Searches by the same two attributes, server and user, that identify the token's item.
// SearchItems answers with two lists, unlocked items first and locked ones second.
SecretServiceItems secretServiceItems(const QString& service) {
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The map can be sent only after its type has been registered with QtDBus, which
    // keychainRoundTrip() does before its first search.
    search << QVariant::fromValue(QMap<QString, QString>{
        {QStringLiteral("server"), service}, {QStringLiteral("user"), QStringLiteral("ops-session-v1")}});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    SecretServiceItems items;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        qWarning() << "SearchItems failed:" << reply.errorName() << reply.errorMessage();
        // A made-up locked item stands for a failed search, so that a check for no locked items
        // fails instead of taking the error for an empty keyring.
        items.locked << QDBusObjectPath(QStringLiteral("/search/failed"));
        return items;
    }
    // qdbus_cast accepts the value whether QtDBus has already turned it into a list or left it as
    // a raw QDBusArgument.
    items.unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    items.locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return items;
}

// The stored value of the item QtKeychain keeps for `service`, read with
// libsecret's own tool: the bytes another program of the desktop would see.
std::optional<QByteArray> secretToolValue(const QString& service) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"), service,
                                               QStringLiteral("user"), QStringLiteral("ops-session-v1")});
    // A tool that cannot start, takes over 20 seconds, crashes or exits with an error gives no
    // value. That never equals the expected bytes, so the comparison in the test fails and the
    // warning tells why.
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning() << "secret-tool lookup failed:" << tool.errorString() << tool.readAllStandardError();
        return std::nullopt;
    }
    // Returned untrimmed, so that a stray newline or marker in the stored value would show up as a
    // difference.
    return tool.readAllStandardOutput();
}

// Removes an item without going through the host or its store. True means the service answered the
// call with a reply rather than an error.
bool deleteSecretServiceItem(const QDBusObjectPath& item) {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), item.path(), QStringLiteral("org.freedesktop.Secret.Item"),
        QStringLiteral("Delete")));
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

// Lets a Failure be a column of test data. The macro has to stand at global scope, outside the
// unnamed namespace that holds the type.
Q_DECLARE_METATYPE(Failure)

class OpsSessionHostTest : public QObject {
    Q_OBJECT
  private:
    // The tests with a memory store share this service name without disturbing each other, as each
    // makes a store of its own. The real keychain outlives a test, so keychainRoundTrip() uses a
    // unique name instead.
    Settings settings() const {
        Settings s = Settings::build();
        s.keychainService = QStringLiteral("org.tarnwick.ops.session-test");
        return s;
    }
    // The key under which tests put values in the store and look them up. It must match the
    // service and account the host uses, or a prepared token would not be found by a read.
    SecretItem item() const { return {settings().keychainService, QStringLiteral("ops-session-v1")}; }

    // Adds one row to calls_data(). The values are streamed in the order of the columns declared
    // there, so a change to one needs the same change to the other. Qt Test checks the types only:
    // two texts such as code and message could be swapped without complaint. The optional byte
    // arrays travel inside a QVariant and are unwrapped in calls().
    static void row(const char* name, std::optional<QByteArray> stored, Failure failure,
                    const QString& method, const QVariant& argument, const ChannelOutcome& expected,
                    std::optional<QByteArray> storedAfter, const QStringList& log) {
        QTest::newRow(name) << QVariant::fromValue(stored) << failure << method << argument << expected.failed
                            << expected.result << expected.code << expected.message
                            << QVariant::fromValue(storedAfter) << log;
    }
    // The fields are failed, result, code, message and details, in that order. Without an argument
    // the result is an invalid QVariant, which is how a null answer appears.
    static ChannelOutcome ok(const QVariant& result = {}) { return {false, result, {}, {}, {}}; }
    static ChannelOutcome error(const QString& code, const QString& message) {
        return {true, {}, code, message, {}};
    }

  private slots:
    void calls_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("storedAfter");
        QTest::addColumn<QStringList>("log");

        const auto none = std::nullopt;
        const QByteArray token("tok-1");
        // Covers UTF-8 sequences of one, two, three and four bytes: 1 + 2 + 1 + 3 + 4 makes 11
        // bytes. The last character is a surrogate pair, so the QString holds 6 code units.
        const QString nonAscii = QStringLiteral("t\u00f6k\u20ac\U0001F600");
        // The default operation of -1 makes calls() inject nothing.
        const Failure works;
        const auto fails = [](Operation operation, qint32 status) { return Failure{int(operation), status}; };
        const QStringList read{QStringLiteral("read")};
        const QStringList remove{QStringLiteral("remove")};
        // An empty log: the host must answer such a call without reaching the store at all.
        const QStringList untouched;

        row("read: nothing stored is null", none, works, "read", {}, ok(), none, read);
        row("read: the stored token", token, works, "read", {}, ok(QString("tok-1")), token, read);
        row("read: its argument is ignored", token, works, "read", 42, ok(QString("tok-1")), token, read);
        row("read: non-ASCII token", nonAscii.toUtf8(), works, "read", {}, ok(nonAscii), nonAscii.toUtf8(),
            read);
        // Qt's usual UTF-8 decoding drops a leading byte-order mark. Here it belongs to the token
        // and must survive, or a read would return something other than what was written.
        row("read: a leading byte-order mark is kept", QByteArray("\xef\xbb\xbftok"), works, "read", {},
            ok(QStringLiteral("\ufefftok")), QByteArray("\xef\xbb\xbftok"), read);
        // The store itself succeeds here, but the bytes are no usable token. The host reports that
        // as a keychain error with status 0, and leaves the item as it was.
        row("read: empty data", QByteArray(""), works, "read", {}, error("ops-keychain", keychainFailure(0)),
            QByteArray(""), read);
        // Neither byte can occur in UTF-8. A decoder that put replacement characters in their
        // place would hand out a wrong token as a success.
        row("read: not UTF-8", QByteArray("\xff\xfe"), works, "read", {},
            error("ops-keychain", keychainFailure(0)), QByteArray("\xff\xfe"), read);
        // These two bytes are an overlong form of "/", which UTF-8 forbids although the bits could
        // be decoded.
        row("read: overlong UTF-8", QByteArray("\xc0\xaf"), works, "read", {},
            error("ops-keychain", keychainFailure(0)), QByteArray("\xc0\xaf"), read);
        // The last two bytes begin a sequence of three, as in the euro sign (e2 82 ac), and the
        // third is missing.
        row("read: UTF-8 cut short", QByteArray("ab\xe2\x82"), works, "read", {},
            error("ops-keychain", keychainFailure(0)), QByteArray("ab\xe2\x82"), read);
        row("read: store fails", token, fails(Operation::Read, 7), "read", {},
            error("ops-keychain", keychainFailure(7)), token, read);
        // The message is written out rather than built by keychainFailure(), so the helper's own
        // output is not the only measure.
        row("read: negative status keeps its sign", token, fails(Operation::Read, -25308), "read", {},
            error("ops-keychain", "macOS Keychain operation failed (-25308)."), token, read);

        row("write: empty text", token, works, "write", QString(""), error("invalid-session", missingSession),
            token, untouched);
        row("write: no argument", token, works, "write", {}, error("invalid-session", missingSession), token,
            untouched);
        // QVariant would readily convert a number or bytes to text, so these rows require the host
        // to check the argument's type and not whether it converts.
        row("write: a number", token, works, "write", 42, error("invalid-session", missingSession), token,
            untouched);
        row("write: bytes", token, works, "write", QByteArray("tok-2"),
            error("invalid-session", missingSession), token, untouched);
        row("write: a list of text", none, works, "write", QVariantList{QStringLiteral("tok-2")},
            error("invalid-session", missingSession), none, untouched);
        row("write: creates the item", none, works, "write", QString("tok-2"), ok(), QByteArray("tok-2"),
            {"write tok-2"});
        row("write: replaces the value", token, works, "write", QString("tok-2"), ok(), QByteArray("tok-2"),
            {"write tok-2"});
        row("write: stores UTF-8 bytes", none, works, "write", nonAscii, ok(), nonAscii.toUtf8(),
            {"write " + nonAscii});
        // Only empty text is refused; blanks are not trimmed. The log entry therefore ends in two
        // spaces, the separator and the token.
        row("write: a space is a token", none, works, "write", QString(" "), ok(), QByteArray(" "),
            {"write  "});
        // The attempt is logged although it fails, and the old token stays: a failed write must
        // not lose the previous session.
        row("write: store fails", token, fails(Operation::Write, 4), "write", QString("tok-2"),
            error("ops-keychain", keychainFailure(4)), token, {"write tok-2"});
        // The same status counts as success for a delete, below. The host must treat it according
        // to the operation and not for all of them alike.
        row("write: not found is a failure", none, fails(Operation::Write, MemorySecretStore::notFound),
            "write", QString("tok-2"), error("ops-keychain", keychainFailure(MemorySecretStore::notFound)),
            none, {"write tok-2"});
        // The lowest 32-bit value has no positive counterpart, so formatting that negates the
        // status first would go wrong here.
        row("write: lowest status", token, fails(Operation::Write, std::numeric_limits<qint32>::min()),
            "write", QString("tok-2"),
            error("ops-keychain", "macOS Keychain operation failed (-2147483648)."), token, {"write tok-2"});

        row("delete: removes the item", token, works, "delete", {}, ok(), none, remove);
        // The host does not look first: it asks the store to remove and accepts that there was
        // nothing, so the log still holds one entry.
        row("delete: nothing stored is no failure", none, works, "delete", {}, ok(), none, remove);
        row("delete: its argument is ignored", token, works, "delete", QString("tok-1"), ok(), none, remove);
        row("delete: store fails", token, fails(Operation::Remove, 3), "delete", {},
            error("ops-keychain", keychainFailure(3)), token, remove);
        row("delete: not found from the store", none, fails(Operation::Remove, MemorySecretStore::notFound),
            "delete", {}, ok(), none, remove);

        // A method the host does not know gets an empty reply on the wire, as
        // callsAreServedInArrivalOrder() checks. The code and the text, with method and channel
        // named, are what the calling side makes of it.
        const auto unimplemented = [](const QString& method) {
            return error("unimplemented",
                         "No implementation found for method " + method + " on channel tarnwick-ops/session");
        };
        row("Read: case matters", token, works, "Read", {}, unimplemented("Read"), token, untouched);
        row("WRITE: case matters", token, works, "WRITE", QString("tok-2"), unimplemented("WRITE"), token,
            untouched);
        // The store's log calls the operation "remove", but the channel's name for it is "delete",
        // and only that one is accepted.
        row("remove: not a method here", token, works, "remove", {}, unimplemented("remove"), token,
            untouched);
        row("empty method name", token, works, "", {}, unimplemented(""), token, untouched);
    }
    void calls() {
        QFETCH(QVariant, stored);
        QFETCH(Failure, failure);
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(bool, failed);
        QFETCH(QVariant, result);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QVariant, storedAfter);
        QFETCH(QStringList, log);

        BinaryMessenger messenger;
        MemorySecretStore store;
        // A row without a value leaves the item absent, which differs from an item holding empty
        // bytes: a read answers the first with null and the second with an error.
        if (const auto bytes = stored.value<std::optional<QByteArray>>())
            store.setValue(item(), *bytes);
        if (failure.operation >= 0)
            store.setFailure(Operation(failure.operation), failure.status);
        OpsSessionHost::registerChannel(&messenger, store, settings());

        const ChannelOutcome outcome =
            callChannel(MethodChannel(&messenger, sessionChannel), method, argument);
        QCOMPARE(outcome.failed, failed);
        QCOMPARE(outcome.result, result);
        // QVariant can call values of different types equal, an int and a long long for instance,
        // so the type is compared as well.
        QCOMPARE(outcome.result.metaType(), result.metaType());
        QCOMPARE(outcome.code, code);
        QCOMPARE(outcome.message, message);
        QVERIFY(!outcome.details.isValid());
        QCOMPARE(store.value(item()), storedAfter.value<std::optional<QByteArray>>());
        // The whole log must match, so an extra operation, such as a read before a write, fails
        // the row even when the answer is right.
        QCOMPARE(store.log(), log);
    }

    void writeThenRead_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("ascii") << QStringLiteral("eyJhbGciOiJIUzI1NiJ9.e30.sig");
        QTest::newRow("non-ascii") << QStringLiteral("t\u00f6k\u20ac\U0001F600");
        QTest::newRow("leading byte-order mark") << QStringLiteral("\ufefftok");
        // 70000 characters exceed 65536, so a length kept in 16 bits anywhere on the way would cut
        // the token or corrupt it.
        QTest::newRow("over 64 KiB") << QString(70000, u'x');
    }
    void writeThenRead() {
        QFETCH(QString, token);
        BinaryMessenger messenger;
        MemorySecretStore store;
        OpsSessionHost::registerChannel(&messenger, store, settings());
        const MethodChannel channel(&messenger, sessionChannel);

        QCOMPARE(callChannel(channel, "write", token).failed, false);
        // Looks into the store between the two calls. Without this, a write and a read that both
        // used the same wrong encoding would cancel out and pass.
        QCOMPARE(store.value(item()), std::optional<QByteArray>(token.toUtf8()));
        const ChannelOutcome read = callChannel(channel, "read");
        QVERIFY(!read.failed);
        QCOMPARE(read.result, QVariant(token));
    }

    void secondWriteReplacesAndDeleteTwice() {
        BinaryMessenger messenger;
        MemorySecretStore store;
        OpsSessionHost::registerChannel(&messenger, store, settings());
        const MethodChannel channel(&messenger, sessionChannel);

        QVERIFY(!callChannel(channel, "write", QStringLiteral("first")).failed);
        QVERIFY(!callChannel(channel, "write", QStringLiteral("second")).failed);
        QCOMPARE(callChannel(channel, "read").result, QVariant(QStringLiteral("second")));
        // The first round removes the item and the second finds none; both must succeed with a
        // null result, so that deleting can be repeated without harm.
        for (int i = 0; i < 2; ++i) {
            const ChannelOutcome deleted = callChannel(channel, "delete");
            QVERIFY(!deleted.failed);
            QVERIFY(!deleted.result.isValid());
        }
        const ChannelOutcome read = callChannel(channel, "read");
        QVERIFY(!read.failed);
        QVERIFY(!read.result.isValid());
    }

    // Calls sent back to back are served one at a time, in arrival order,
    // even when the store answers a slow write after a fast read would have.
    void callsAreServedInArrivalOrder() {
        BinaryMessenger messenger;
        MemorySecretStore store;
        // Makes each write slow, so that a host running calls side by side would let the later
        // ones overtake it.
        store.setDelay(Operation::Write, 30ms);
        OpsSessionHost::registerChannel(&messenger, store, settings());

        // Mixes calls that need the store with two that do not: the write without text is refused
        // and "Read" is not a method. Both could be answered at once, but they have to wait their
        // turn behind the slow writes.
        const QList<MethodCall> calls{
            {QStringLiteral("write"), QStringLiteral("A")},
            {QStringLiteral("write"), QStringLiteral("B")},
            {QStringLiteral("write"), QString()},
            {QStringLiteral("Read"), {}},
            {QStringLiteral("read"), {}},
            {QStringLiteral("delete"), {}},
            {QStringLiteral("read"), {}},
        };
        QList<int> order;
        // Sized in advance, because each callback stores its reply at its own index, whatever the
        // order of arrival.
        QList<QByteArray> replies(calls.size());
        for (int i = 0; i < calls.size(); ++i) {
            // The index is captured by value: a reply that arrives after the loop has ended must
            // still know which call it belongs to.
            messenger.send(sessionChannel, StandardCodec::encodeMethodCall(calls[i]),
                           [&, i](const QByteArray& reply) {
                               order << i;
                               replies[i] = reply;
                           });
        }
        QTRY_COMPARE(order.size(), calls.size());

        QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        // At most one store operation was in progress at any moment, so the calls did not merely
        // finish in order but never overlapped.
        QCOMPARE(store.mostRunning(), 1);
        // Five of the seven calls reach the store. The read after both writes sees "B", and the
        // one after the delete finds nothing.
        QCOMPARE(store.log(), (QStringList{"write A", "write B", "read", "remove", "read"}));
        QCOMPARE(StandardCodec::decodeEnvelope(replies[2]).code, QStringLiteral("invalid-session"));
        QVERIFY(replies[3].isEmpty()); // not implemented
        QCOMPARE(StandardCodec::decodeEnvelope(replies[4]).result, QVariant(QStringLiteral("B")));
        QVERIFY(!StandardCodec::decodeEnvelope(replies[6]).result.isValid());
        QVERIFY(!store.value(item()));
    }

    // The real store: QtKeychain on the Secret Service of the session bus (the
    // test command starts a private bus with an unlocked keyring). The item is
    // this run's own, so no real session is touched.
    void keychainRoundTrip() {
        // Must come before the first search, which sends a map of texts; QtDBus cannot marshal
        // that type until it is registered.
        qDBusRegisterMetaType<QMap<QString, QString>>();
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "no D-Bus session bus (run the tests with scripts/test)");

        Settings own = Settings::build();
        // The random part keeps an item left behind by an interrupted run from being found by this
        // one, which expects to start with nothing stored.
        own.keychainService =
            QStringLiteral("org.tarnwick.ops.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        KeychainSecretStore keychain;
        BinaryMessenger messenger;
        OpsSessionHost::registerChannel(&messenger, keychain, own);
        const MethodChannel channel(&messenger, sessionChannel);
        const QString first = QStringLiteral("t\u00f6k\u20ac-1");

        // The real store has to report a missing item in a way the host turns into null and not
        // into an error.
        ChannelOutcome outcome = callChannel(channel, "read");
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QVERIFY(!outcome.result.isValid());

        outcome = callChannel(channel, "write", first);
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        // The value lives in the Secret Service, unlocked, as exactly one item.
        SecretServiceItems items = secretServiceItems(own.keychainService);
        QCOMPARE(items.unlocked.size(), 1);
        QCOMPARE(items.locked.size(), 0);
        QCOMPARE(callChannel(channel, "read").result, QVariant(first));
        // The item's value is the token's UTF-8 bytes and nothing else (no base64, no type marker).
        QCOMPARE(secretToolValue(own.keychainService), std::optional(first.toUtf8()));

        // A leading byte-order mark is part of the token, kept and read back as it is.
        const QString marked = QStringLiteral("\ufefftok-2");
        // Overwrites the first token, so this also shows that an existing item takes the new
        // value.
        QVERIFY(!callChannel(channel, "write", marked).failed);
        QCOMPARE(secretToolValue(own.keychainService), std::optional(marked.toUtf8()));
        QCOMPARE(callChannel(channel, "read").result, QVariant(marked));

        QVERIFY(!callChannel(channel, "write", QStringLiteral("second")).failed);
        // Still a single item after three writes: each one replaced the value instead of adding
        // another item beside it.
        QCOMPARE(secretServiceItems(own.keychainService).unlocked.size(), 1);
        QCOMPARE(callChannel(channel, "read").result, QVariant(QStringLiteral("second")));

        for (int i = 0; i < 2; ++i) {
            outcome = callChannel(channel, "delete");
            QVERIFY2(!outcome.failed, qPrintable(outcome.message));
            QVERIFY(!outcome.result.isValid());
        }
        // Asks the service itself, since a null answer on the channel alone would not prove that
        // the item is gone.
        QCOMPARE(secretServiceItems(own.keychainService).unlocked.size(), 0);
        outcome = callChannel(channel, "read");
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QVERIFY(!outcome.result.isValid());

        // No copy is kept anywhere else: once the Secret Service item is gone,
        // there is nothing to read.
        QVERIFY(!callChannel(channel, "write", QStringLiteral("third")).failed);
        items = secretServiceItems(own.keychainService);
        // Guards the next line too, as first() may not be called on an empty list.
        QCOMPARE(items.unlocked.size(), 1);
        // The item is deleted behind the host's back. A token cached by the host or its store
        // would still be returned by the read that follows, which must answer null.
        QVERIFY(deleteSecretServiceItem(items.unlocked.first()));
        outcome = callChannel(channel, "read");
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QVERIFY(!outcome.result.isValid());
    }
};

// Makes a QCoreApplication, which gives the event loop that the replies and D-Bus need without
// requiring a display.
QTEST_GUILESS_MAIN(OpsSessionHostTest)
#include "ops-session-host-test.moc"
