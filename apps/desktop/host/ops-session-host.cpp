/*
 * Answers the session channel's read, write and delete calls from one item of the secret store. A
 * call enters the queue in arrive(), pump() takes it out when no store operation is running, and
 * serve() starts the operation with a completion that answers the caller and pumps again. Two
 * flags steer this: m_busy covers a pending store operation, m_pumping a running loop.
 */
#include "host/ops-session-host.h"

#include "channel/method-channel.h"
#include "host/secret-store.h"

#include <QQueue>
#include <QStringDecoder>
#include <memory>
#include <optional>

namespace {

const QString sessionChannel = QStringLiteral("tarnwick-ops/session");
const QString sessionAccount = QStringLiteral("ops-session-v1");

// The stored bytes as text, exactly: strict UTF-8, a leading byte-order mark
// kept as the character it is, so a token reads back as it was written.
std::optional<QString> storedText(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // Malformed bytes would otherwise come back as replacement characters, a token that differs
    // from the stored one.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The calls of one channel, served one at a time in arrival order.
class SessionCalls : public std::enable_shared_from_this<SessionCalls> {
  public:
    SessionCalls(SecretStore& store, SecretItem item) : m_store(store), m_item(std::move(item)) {}

    void arrive(const MethodCall& call, MethodResult result) {
        // A std::function must be copyable, and so must its captures; the shared pointer lets the
        // queue entry and the store's completion use one result.
        m_waiting.enqueue({call, std::make_shared<MethodResult>(std::move(result))});
        pump();
    }

  private:
    using Reply = std::shared_ptr<MethodResult>;
    struct Waiting {
        MethodCall call;
        Reply reply;
    };

    static void keychainFailure(MethodResult& result, qint32 status) {
        result.error(QStringLiteral("ops-keychain"),
                     QStringLiteral("macOS Keychain operation failed (%1).").arg(status));
    }

    // Starts waiting calls until one of them waits for the store. A store that
    // answers at once re-enters here through finish(); the loop goes on.
    void pump() {
        // Leaving the work to the loop already running keeps the stack flat, however many queued
        // calls a store answers at once.
        if (m_pumping)
            return;
        m_pumping = true;
        // A call refused without the store leaves m_busy false, so the loop goes straight on to
        // the next one.
        while (!m_busy && !m_waiting.isEmpty()) {
            Waiting next = m_waiting.dequeue();
            serve(next.call, next.reply);
        }
        m_pumping = false;
    }

    // A completion for the store: answers through `answer`, then lets the next
    // call start. Nothing happens once the channel is gone.
    SecretCompletion completion(Reply reply,
                                std::function<void(MethodResult&, qint32, const QByteArray&)> answer) {
        // Set while the argument for the store call is built, hence before the store can answer.
        // Set after the call, it would overwrite the reset made by an immediate answer, and the
        // queue would stand still.
        m_busy = true;
        // The queue is held weakly, so a pending store operation does not keep it alive; the reply
        // is held strongly and can still be answered.
        return [weak = weak_from_this(), reply = std::move(reply),
                answer = std::move(answer)](qint32 status, const QByteArray& data) {
            // The answer goes out while m_busy is still set, so a call arriving during it only
            // joins the queue.
            answer(*reply, status, data);
            if (auto self = weak.lock()) {
                self->m_busy = false;
                self->pump();
            }
        };
    }

    void serve(const MethodCall& call, const Reply& reply) {
        const qint32 notFound = m_store.notFoundStatus();
        if (call.method == QLatin1String("read")) {
            m_store.read(m_item, completion(reply, [notFound](MethodResult& result, qint32 status,
                                                              const QByteArray& data) {
                             // Tested before the general failure: a missing item is a normal state
                             // and gives null, not an error.
                             if (status == notFound) {
                                 result.success();
                             } else if (status != 0) {
                                 keychainFailure(result, status);
                             } else if (const auto text = storedText(data); text && !text->isEmpty()) {
                                 result.success(*text);
                             } else {
                                 // The store succeeded, but the value is empty or not UTF-8. It is
                                 // reported as a failure with status 0, so the caller can tell it
                                 // from a missing item.
                                 keychainFailure(result, 0);
                             }
                         }));
        } else if (call.method == QLatin1String("write")) {
            const QVariant& token = call.arguments;
            // The type is checked as well as the text, because toString() would also turn a number
            // into a non-empty text.
            if (token.metaType().id() != QMetaType::QString || token.toString().isEmpty()) {
                reply->error(QStringLiteral("invalid-session"), QStringLiteral("Missing Ops session"));
                return;
            }
            m_store.write(m_item, token.toString().toUtf8(),
                          completion(reply, [](MethodResult& result, qint32 status, const QByteArray&) {
                              if (status == 0)
                                  result.success();
                              else
                                  keychainFailure(result, status);
                          }));
        } else if (call.method == QLatin1String("delete")) {
            m_store.remove(
                m_item, completion(reply, [notFound](MethodResult& result, qint32 status, const QByteArray&) {
                    if (status == 0 || status == notFound)
                        result.success();
                    else
                        keychainFailure(result, status);
                }));
        } else {
            reply->notImplemented();
        }
    }

    // Not owned; it has to stay valid for as long as calls can be served.
    SecretStore& m_store;
    const SecretItem m_item;
    QQueue<Waiting> m_waiting;
    bool m_busy = false;
    bool m_pumping = false;
};

} // namespace

void OpsSessionHost::registerChannel(BinaryMessenger* messenger, SecretStore& store,
                                     const Settings& settings) {
    // The handler's copy of this pointer keeps the queue alive. Shared ownership is also what
    // makes weak_from_this() work: without it the completions would find no queue and m_busy would
    // never be cleared.
    auto calls = std::make_shared<SessionCalls>(store, SecretItem{settings.keychainService, sessionAccount});
    MethodChannel(messenger, sessionChannel)
        .setMethodCallHandler(
            [calls](const MethodCall& call, MethodResult result) { calls->arrive(call, std::move(result)); });
}
