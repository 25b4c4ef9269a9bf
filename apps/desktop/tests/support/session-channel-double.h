#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class BinaryMessenger;

// Stands in for the host's "tarnwick-ops/session" channel in tests: keeps the
// token in memory, records the methods called, and answers a method with an
// error on demand. Made, it becomes the app library's host messenger.
class SessionChannelDouble : public QObject {
    Q_OBJECT
  public:
    explicit SessionChannelDouble(QObject* parent = nullptr);
    ~SessionChannelDouble() override;

    BinaryMessenger* messenger() const { return m_messenger; }

    // The stored token; none when no item exists.
    std::optional<QString> token;
    // Methods called, in order ("read", "write", "delete").
    QStringList calls;
    // Methods that answer with the error code "ops-keychain".
    QStringList failing;

  private:
    BinaryMessenger* m_messenger;
};
