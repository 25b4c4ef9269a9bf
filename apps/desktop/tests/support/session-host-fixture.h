#pragma once

#include "channel/binary-messenger.h"
#include "foundation/settings.h"
#include "support/memory-secret-store.h"

#include <QString>
#include <QStringList>

// The host's session channel ("tarnwick-ops/session", OpsSessionHost) over a
// secret store in memory, made the app library's host messenger for as long
// as the fixture lives.
class SessionHostFixture {
  public:
    explicit SessionHostFixture(const Settings& settings = Settings::build());
    ~SessionHostFixture();
    SessionHostFixture(const SessionHostFixture&) = delete;
    SessionHostFixture& operator=(const SessionHostFixture&) = delete;

    // The stored token; empty when no item exists.
    QString token() const;
    void setToken(const QString& token);
    // The store operations asked for, in order: "read", "write", "remove".
    QStringList operations() const;
    // Every later `operation` fails with the store's status 5.
    void fail(MemorySecretStore::Operation operation);

    MemorySecretStore store;
    BinaryMessenger messenger;

  private:
    SecretItem m_item;
};
