#pragma once

#include "host/secret-store.h"

#include <QObject>

// The secret store of the desktop session (the Secret Service over D-Bus,
// through QtKeychain). A value is UTF-8 text, stored as a text password so
// that the item holds exactly its bytes, and never falls back to a plain-text
// file: without a reachable keyring every operation fails. The
// statuses are QtKeychain's error numbers (QKeychain::Error); EntryNotFound
// means that the item does not exist.
class KeychainSecretStore : public QObject, public SecretStore {
    Q_OBJECT
  public:
    explicit KeychainSecretStore(QObject* parent = nullptr);

    qint32 notFoundStatus() const override;
    void read(const SecretItem& item, SecretCompletion done) override;
    void write(const SecretItem& item, const QByteArray& data, SecretCompletion done) override;
    void remove(const SecretItem& item, SecretCompletion done) override;
};
