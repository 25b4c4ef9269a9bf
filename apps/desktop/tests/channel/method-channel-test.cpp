/*
 * Tests the method channel from both ends, with the host's handler and the caller sharing one
 * in-process messenger. Most cases register a handler, make a call and compare what the caller
 * receives; others go below the method codec and exchange raw bytes, or use a BinaryReply alone.
 * Delivery takes turns of the event loop, so the tests wait for an answer before checking it. The
 * last two cases destroy the messenger during a call, which must still end with an error.
 */
#include "channel/method-channel.h"
#include "support/channel-call.h"
#include "support/run-task.h"

#include <QPointer>
#include <QTest>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

const QString channelName = QStringLiteral("test/channel");

// What the handler in answers() does with its call; each data row picks one.
enum class Answer {
    Success,
    SuccessNull,
    Error,
    ErrorWithoutDetails,
    NotImplemented,
    Dropped,
    Throws,
    Twice
};

// A map with a list inside, so the comparison also covers nested values. fromValue() is needed
// because QVariant has no constructor for ChannelMap.
const QVariant errorDetails = QVariant::fromValue(
    ChannelMap{{QStringLiteral("attempt"), 2}, {QStringLiteral("ids"), QVariantList{1, 2}}});

} // namespace

class MethodChannelTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row pairs a handler's behaviour with everything the caller must see. A success leaves
    // code, message and details empty, and a failure leaves the result null.
    void answers_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("details");

        // The text has three characters but four UTF-8 bytes, so a length counted in characters
        // would break the round trip.
        const QVariant arguments =
            QVariant::fromValue(ChannelMap{{QStringLiteral("token"), QStringLiteral("t\u00f6k")}});
        // The handler returns the method name and arguments it received, so one comparison covers
        // both the call and the reply.
        QTest::newRow("success carries the result")
            << Answer::Success << false << QVariant(QVariantList{QStringLiteral("ping"), arguments})
            << QString() << QString() << QVariant();
        QTest::newRow("success without a value")
            << Answer::SuccessNull << false << QVariant() << QString() << QString() << QVariant();
        QTest::newRow("error with details") << Answer::Error << true << QVariant() << "ops-keychain"
                                            << "macOS Keychain operation failed (-25308)." << errorDetails;
        QTest::newRow("error without details")
            << Answer::ErrorWithoutDetails << true << QVariant() << "invalid-session"
            << "Missing Ops session" << QVariant();
        QTest::newRow("not implemented")
            << Answer::NotImplemented << true << QVariant() << "unimplemented"
            << "No implementation found for method ping on channel test/channel" << QVariant();
        // A dropped result and a throwing handler must look to the caller just like a method that
        // is not implemented; without an answer the call would wait forever.
        QTest::newRow("result dropped unanswered")
            << Answer::Dropped << true << QVariant() << "unimplemented"
            << "No implementation found for method ping on channel test/channel" << QVariant();
        QTest::newRow("handler throws")
            << Answer::Throws << true << QVariant() << "unimplemented"
            << "No implementation found for method ping on channel test/channel" << QVariant();
        QTest::newRow("answered twice: the first counts")
            << Answer::Twice << false << QVariant(7) << QString() << QString() << QVariant();
    }
    // Runs once for each row: the handler acts on `answer`, and the other columns are the expected
    // outcome.
    void answers() {
        QFETCH(Answer, answer);
        QFETCH(bool, failed);
        QFETCH(QVariant, result);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QVariant, details);

        BinaryMessenger messenger;
        MethodChannel host(&messenger, channelName);
        host.setMethodCallHandler([answer](const MethodCall& call, MethodResult reply) {
            switch (answer) {
            case Answer::Success:
                reply.success(QVariantList{call.method, call.arguments});
                break;
            case Answer::SuccessNull:
                reply.success();
                break;
            case Answer::Error:
                reply.error(QStringLiteral("ops-keychain"),
                            QStringLiteral("macOS Keychain operation failed (-25308)."), errorDetails);
                break;
            case Answer::ErrorWithoutDetails:
                reply.error(QStringLiteral("invalid-session"), QStringLiteral("Missing Ops session"));
                break;
            case Answer::NotImplemented:
                reply.notImplemented();
                break;
            case Answer::Dropped:
                // The result goes out of scope unanswered here, and that alone has to produce the
                // reply.
                break;
            case Answer::Throws:
                // The exception leaves the handler before any answer is given, so the caller's
                // outcome has to come from the abandoned result.
                throw std::runtime_error("handler failed");
            case Answer::Twice:
                reply.success(7);
                // Neither this error nor the 8 below may reach the caller, who must see 7.
                reply.error(QStringLiteral("late"), QStringLiteral("too late"));
                reply.success(8);
                break;
            }
        });

        // A second channel object with the same messenger and name reaches the handler set through
        // `host`: handlers belong to the messenger and the name, not to the channel object.
        const ChannelOutcome outcome = callChannel(
            MethodChannel(&messenger, channelName), QStringLiteral("ping"),
            QVariant::fromValue(ChannelMap{{QStringLiteral("token"), QStringLiteral("t\u00f6k")}}));
        QCOMPARE(outcome.failed, failed);
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.code, code);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.details, details);
    }

    void withoutHandlerIsNotImplemented() {
        BinaryMessenger messenger;
        // Same messenger, different name: this handler must not catch a call on the test channel.
        MethodChannel other(&messenger, QStringLiteral("test/other"));
        other.setMethodCallHandler([](const MethodCall&, MethodResult reply) { reply.success(1); });
        const ChannelOutcome outcome =
            callChannel(MethodChannel(&messenger, channelName), QStringLiteral("ping"));
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.code, QStringLiteral("unimplemented"));

        // Removing a handler leaves the channel without one.
        other.setMethodCallHandler({});
        // An empty function removes the handler, so the call must fail instead of returning 1.
        QCOMPARE(callChannel(other, QStringLiteral("ping")).code, QStringLiteral("unimplemented"));
    }

    void malformedReplyIsChannelError() {
        BinaryMessenger messenger;
        // Set on the messenger itself, because a method handler's reply would be encoded properly.
        // The caller must see a failed call with its own code, distinct from "unimplemented".
        messenger.setMessageHandler(channelName, [](const QByteArray&, BinaryReply reply) {
            reply.send(QByteArray::fromHex("00 07 05 6162")); // a text cut short
        });
        const ChannelOutcome outcome =
            callChannel(MethodChannel(&messenger, channelName), QStringLiteral("ping"));
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.code, QStringLiteral("channel-error"));
    }

    void malformedCallGetsErrorReply() {
        BinaryMessenger messenger;
        bool handled = false;
        MethodChannel(&messenger, channelName)
            .setMethodCallHandler([&](const MethodCall&, MethodResult reply) {
                handled = true;
                reply.success();
            });
        // Empty until a reply comes, which keeps "no reply yet" apart from a reply without bytes.
        std::optional<QByteArray> answer;
        // Sent as raw bytes, since invokeMethod() would encode a proper call. The handler must not
        // run, yet the sender must still get an error envelope.
        messenger.send(channelName, QByteArray::fromHex("03 01000000 00"),
                       [&](const QByteArray& r) { answer = r; });
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!handled);
        const StandardCodec::Envelope envelope = StandardCodec::decodeEnvelope(*answer);
        QVERIFY(envelope.isError);
        QCOMPARE(envelope.code, QStringLiteral("error"));
        QCOMPARE(envelope.message, QStringLiteral("Malformed method call"));
    }

    // The shown text is the message followed by the code in parentheses, and what() gives the same
    // text as UTF-8. Details that were not passed stay an invalid QVariant.
    void errorText() {
        const ChannelError error(QStringLiteral("ops-keychain"),
                                 QStringLiteral("macOS Keychain operation failed (0)."));
        QCOMPARE(error.displayText(), QStringLiteral("macOS Keychain operation failed (0). (ops-keychain)"));
        QCOMPARE(QString::fromUtf8(error.what()), error.displayText());
        QVERIFY(!error.details().isValid());
    }

    void replyIsSentExactlyOnce() {
        QList<QByteArray> sent;
        auto record = [&sent](const QByteArray& bytes) { sent << bytes; };
        {
            BinaryReply reply(record);
            QVERIFY(!reply.answered());
            reply.send("first");
            reply.send("second");
            QVERIFY(reply.answered());
        }
        // Checked after the scope has ended, so it also shows that destroying an answered reply
        // sends nothing more.
        QCOMPARE(sent, QList<QByteArray>{"first"});

        sent.clear();
        { BinaryReply dropped(record); }
        // Destroyed unanswered, the reply sends one empty byte array.
        QCOMPARE(sent, QList<QByteArray>{QByteArray()});

        // Moving hands the duty on; a reply overwritten unanswered answers empty.
        sent.clear();
        {
            BinaryReply first(record);
            BinaryReply second(record);
            BinaryReply moved(std::move(first));
            // `moved` holds the duty of `first` at this point. Taking over `second` gives that
            // duty up, which sends the empty answer at once; "kept" then answers for `second`.
            moved = std::move(second);
            QCOMPARE(sent, QList<QByteArray>{QByteArray()});
            moved.send("kept");
        }
        // Exactly two entries: the moved-from `first` and `second` add nothing when they are
        // destroyed.
        QCOMPARE(sent, (QList<QByteArray>{QByteArray(), "kept"}));
    }

    void replyNeverArrivesBeforeSendReturns() {
        BinaryMessenger messenger;
        // Keeps the reply beyond the handler's return, so the test decides when it is sent.
        std::optional<BinaryReply> parked;
        messenger.setMessageHandler(channelName, [&](const QByteArray& message, BinaryReply reply) {
            if (message == "now")
                reply.send("answered now");
            else
                parked.emplace(std::move(reply));
        });

        // A handler that answers at once: neither it nor the reply runs inside send().
        std::optional<QByteArray> answer;
        messenger.send(channelName, "now", [&](const QByteArray& r) { answer = r; });
        // No event loop turn has passed since send(), so an answer here would mean that the
        // callback ran inside it.
        QVERIFY(!answer.has_value());
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, QByteArray("answered now"));

        // A reply sent later reaches the caller on a later turn, not inside the reply's send().
        answer.reset();
        // `answer` was emptied just before; otherwise the earlier reply would satisfy the checks
        // below.
        messenger.send(channelName, "later", [&](const QByteArray& r) { answer = r; });
        QTRY_VERIFY(parked.has_value());
        parked->send("answered later");
        QVERIFY(!answer.has_value());
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, QByteArray("answered later"));
    }

    void messengerGoneBeforeDelivery() {
        auto* messenger = new BinaryMessenger;
        const MethodChannel channel(messenger, channelName);
        bool handled = false;
        MethodChannel(messenger, channelName)
            .setMethodCallHandler([&](const MethodCall&, MethodResult reply) {
                handled = true;
                reply.success();
            });
        // The call is made while the messenger exists, but delivery needs a later turn. Deleting
        // the messenger first means that the handler cannot run, and the waiting caller must get a
        // ChannelError instead of hanging.
        QCoro::Task<QVariant> call = channel.invokeMethod(QStringLiteral("ping"));
        delete messenger;
        QVERIFY_THROWS_EXCEPTION(ChannelError, runTask(std::move(call)));
        QVERIFY(!handled);
    }

    void messengerGoneWhileCallIsHeld() {
        // A QPointer becomes null when its object is destroyed, which the end of the test relies
        // on.
        QPointer<BinaryMessenger> messenger = new BinaryMessenger;
        const MethodChannel channel(messenger, channelName);
        // The handler keeps the call's result, unanswered, as long as the
        // messenger keeps the handler, and lets the messenger go.
        auto held = std::make_shared<std::optional<MethodResult>>();
        // Observes the held result without owning it, to show later that the handler and its
        // captures were released.
        std::weak_ptr<std::optional<MethodResult>> watch = held;
        MethodChannel(messenger, channelName)
            .setMethodCallHandler([held, messenger](const MethodCall&, MethodResult reply) {
                held->emplace(std::move(reply));
                // The messenger is still delivering this call, so it may only be destroyed once
                // control is back in the event loop.
                messenger->deleteLater();
            });
        // From here the handler has the only owning reference. If the test kept one, the result
        // would outlive the messenger and the call would not be answered.
        held.reset();
        try {
            runTask(channel.invokeMethod(QStringLiteral("ping")));
            QFAIL("the call succeeded");
        } catch (const ChannelError& error) {
            // Destroying the messenger frees the handler, and with it the held result, which
            // answers as a dropped one does.
            QCOMPARE(error.code(), QStringLiteral("unimplemented"));
        }
        QVERIFY(messenger.isNull());
        QVERIFY(watch.expired());
    }
};

// The tests need an event loop but no display, so a QCoreApplication is enough. The moc include
// below is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(MethodChannelTest)
#include "method-channel-test.moc"
