/*
 * Carries a message to a handler and its reply back to the sender, each as a queued call on the
 * messenger's event loop. The handler is looked up when the queued call runs, not when send() is
 * called, so one set in between still gets the message. A BinaryReply travels with the message by
 * move, and its last holder answers empty if nobody has answered.
 */
#include "channel/binary-messenger.h"

#include <QPointer>

struct BinaryReply::State {
    std::function<void(const QByteArray&)> deliver;
    bool answered = false;
};

BinaryReply::BinaryReply(std::function<void(const QByteArray&)> deliver) : m_state(std::make_shared<State>()) {
    m_state->deliver = std::move(deliver);
}

BinaryReply::~BinaryReply() {
    // A moved-from reply has a null m_state, so moving one into a handler does not answer it.
    if (m_state && !m_state->answered)
        send(QByteArray());
}

BinaryReply& BinaryReply::operator=(BinaryReply&& other) noexcept {
    if (this != &other) {
        if (m_state && !m_state->answered)
            send(QByteArray());
        m_state = std::move(other.m_state);
    }
    return *this;
}

void BinaryReply::send(const QByteArray& reply) {
    if (!m_state || m_state->answered)
        return;
    // Set before the callback runs, so a nested send() on this reply is ignored.
    m_state->answered = true;
    if (m_state->deliver)
        m_state->deliver(reply);
}

bool BinaryReply::answered() const { return !m_state || m_state->answered; }

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

void BinaryMessenger::setMessageHandler(const QString& channel, Handler handler) {
    // Shared so that the copy send() takes keeps a running handler alive when it replaces or
    // removes itself.
    if (handler)
        m_handlers.insert(channel, std::make_shared<Handler>(std::move(handler)));
    else
        m_handlers.remove(channel);
}

void BinaryMessenger::send(const QString& channel, const QByteArray& message,
                           std::function<void(const QByteArray&)> onReply) {
    QPointer<BinaryMessenger> self(this);
    // The reply goes back through the event loop too, so a caller never sees
    // its answer before send() returns.
    auto deliver = [self, onReply = std::move(onReply)](const QByteArray& reply) {
        if (!self || !onReply)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, onReply, reply] {
                if (self)
                    onReply(reply);
            },
            Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        this,
        [self, channel, message, deliver = std::move(deliver)]() mutable {
            if (!self)
                return;
            BinaryReply reply(std::move(deliver));
            const auto handler = self->m_handlers.value(channel);
            if (!handler)
                return; // the reply's destructor answers empty
            (*handler)(message, std::move(reply));
        },
        Qt::QueuedConnection);
}
