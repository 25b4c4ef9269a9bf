/*
 * Wires the host's session channel to a secret store in memory. Code under test reaches the token
 * through the messenger, while the test reads and writes the same store item directly.
 */
#include "support/session-host-fixture.h"

#include "foundation/host-channels.h"
#include "host/ops-session-host.h"

SessionHostFixture::SessionHostFixture(const Settings& settings)
    : m_item{settings.keychainService, QStringLiteral("ops-session-v1")} {
    OpsSessionHost::registerChannel(&messenger, store, settings);
    setHostMessenger(&messenger);
}

SessionHostFixture::~SessionHostFixture() {
    // A fixture made later may have installed its own messenger, which must stay in place.
    if (hostMessenger() == &messenger)
        setHostMessenger(nullptr);
}

QString SessionHostFixture::token() const {
    return QString::fromUtf8(store.value(m_item).value_or(QByteArray()));
}

void SessionHostFixture::setToken(const QString& token) {
    store.setValue(m_item, token.toUtf8());
}

QStringList SessionHostFixture::operations() const {
    QStringList operations;
    // Keeps the first word of each log entry, the operation's name.
    for (const QString& entry : store.log())
        operations << entry.section(QLatin1Char(' '), 0, 0);
    return operations;
}

void SessionHostFixture::fail(MemorySecretStore::Operation operation) {
    store.setFailure(operation, 5);
}
