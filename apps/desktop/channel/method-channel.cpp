/*
 * Turns method calls into bytes and back, on top of a messenger. invokeMethod() encodes the call,
 * suspends until the reply callback fires or is dropped, then returns the decoded result or throws
 * ChannelError. On the answering side, setMethodCallHandler() decodes the call and hands over a
 * MethodResult, whose envelope ends that wait. An empty reply stands for a method nobody
 * implements.
 */
#include "channel/method-channel.h"

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

// m_what is built last because displayText() reads the code and the message; it is stored so that
// the pointer from what() stays valid as long as the error.
ChannelError::ChannelError(QString code, QString message, QVariant details)
    : m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details)),
      m_what(displayText().toStdString()) {}

QString ChannelError::displayText() const { return m_message + QStringLiteral(" (") + m_code + QStringLiteral(")"); }

const char* ChannelError::what() const noexcept { return m_what.c_str(); }

MethodResult::MethodResult(BinaryReply reply) : m_reply(std::move(reply)) {}

void MethodResult::success(const QVariant& result) {
    m_reply.send(StandardCodec::encodeSuccessEnvelope(result));
}

void MethodResult::error(const QString& code, const QString& message, const QVariant& details) {
    m_reply.send(StandardCodec::encodeErrorEnvelope(code, message, details));
}

// Empty bytes differ from a null success, which encodes to two bytes: flag 0 and the Null tag.
void MethodResult::notImplemented() { m_reply.send(QByteArray()); }

MethodChannel::MethodChannel(BinaryMessenger* messenger, QString name)
    : m_messenger(messenger), m_name(std::move(name)) {}

// The arguments are taken by value because they must survive the suspension; m_name may be read
// after it too, so the channel must outlive the call.
QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
    if (!m_messenger)
        throw ChannelError(QStringLiteral("channel-error"), QStringLiteral("No messenger for channel ") + m_name);
    struct Pending {
        QPromise<void> promise;
        // Ends the wait when the reply callback is dropped unanswered (the
        // messenger went away); the reply then stays empty.
        ~Pending() { promise.finish(); }
    };
    auto pending = std::make_shared<Pending>();
    QFuture<void> future = pending->promise.future();
    pending->promise.start();
    auto reply = std::make_shared<QByteArray>();
    m_messenger->send(m_name, StandardCodec::encodeMethodCall({method, arguments}),
                      [pending, reply](const QByteArray& bytes) {
                          *reply = bytes;
                          pending->promise.finish();
                      });
    // Leaves the callback with the only hold on Pending. Kept here, it would outlast a dropped
    // callback, and the wait below would never end.
    pending.reset();
    co_await future;
    if (reply->isEmpty()) {
        throw ChannelError(QStringLiteral("unimplemented"),
                           QStringLiteral("No implementation found for method %1 on channel %2").arg(method, m_name));
    }
    StandardCodec::Envelope envelope;
    try {
        envelope = StandardCodec::decodeEnvelope(*reply);
    } catch (const CodecError& e) {
        throw ChannelError(QStringLiteral("channel-error"), QString::fromUtf8(e.what()));
    }
    if (envelope.isError)
        throw ChannelError(envelope.code, envelope.message, envelope.details);
    co_return envelope.result;
}

void MethodChannel::setMethodCallHandler(Handler handler) {
    if (!m_messenger)
        return;
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            MethodCall call;
            try {
                call = StandardCodec::decodeMethodCall(message);
            } catch (const CodecError&) {
                // Answers with an error envelope, so the caller sees the code "error" and not
                // "unimplemented".
                MethodResult(std::move(reply))
                    .error(QStringLiteral("error"), QStringLiteral("Malformed method call"));
                return;
            }
            try {
                // The handler owns the result and may keep it to answer after it returns.
                handler(call, MethodResult(std::move(reply)));
            } catch (const std::exception& e) {
                // A handler that throws has dropped its result, which answered
                // not-implemented; nothing escapes into the event loop.
                Q_UNUSED(e);
            }
        });
}
