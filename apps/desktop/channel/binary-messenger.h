#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The reply to one message. It is answered exactly once: the first send()
// counts, later ones are ignored, and a handle dropped without an answer
// sends the empty reply (what a missing handler would give).
class BinaryReply {
public:
    BinaryReply() = default;
    explicit BinaryReply(std::function<void(const QByteArray&)> deliver);
    BinaryReply(BinaryReply&&) noexcept = default;
    // Assigning over a reply that is still unanswered answers it empty first.
    BinaryReply& operator=(BinaryReply&& other) noexcept;
    BinaryReply(const BinaryReply&) = delete;
    BinaryReply& operator=(const BinaryReply&) = delete;
    ~BinaryReply();

    void send(const QByteArray& reply);
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Carries encoded messages between the app library and the host, keyed by
// channel name. Both sides live in one process, but only bytes cross: neither
// holds the other's objects. Handlers run, and replies arrive, on the
// messenger's thread (the main thread), always later than the send.
class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QByteArray& message, BinaryReply reply)>;

    explicit BinaryMessenger(QObject* parent = nullptr);

    void setMessageHandler(const QString& channel, Handler handler);
    // Sends `message` on `channel`; `onReply` gets the reply, an empty one when no
    // handler is set. It is not called once the messenger is gone.
    void send(const QString& channel, const QByteArray& message, std::function<void(const QByteArray&)> onReply);

private:
    QHash<QString, std::shared_ptr<Handler>> m_handlers;
};
