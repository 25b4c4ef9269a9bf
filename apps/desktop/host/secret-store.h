#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

// One item of the system's secret store, identified by service and account.
struct SecretItem {
    QString service;
    QString account;
};

// How a store operation ended: status 0 is success, the store's
// notFoundStatus() says that the item does not exist, and any other number is
// the store's own failure code. `data` is the item's value after a successful
// read and empty otherwise.
using SecretCompletion = std::function<void(qint32 status, QByteArray data)>;

// The system's store of secrets, reached asynchronously. Every operation calls
// its completion exactly once, on the calling thread, possibly before the
// operation returns; a completion still pending when the store is destroyed
// is dropped.
class SecretStore {
  public:
    virtual ~SecretStore() = default;

    virtual qint32 notFoundStatus() const = 0;

    virtual void read(const SecretItem& item, SecretCompletion done) = 0;
    // Stores `data` as the item's whole value, creating the item or replacing
    // the value it had.
    virtual void write(const SecretItem& item, const QByteArray& data, SecretCompletion done) = 0;
    virtual void remove(const SecretItem& item, SecretCompletion done) = 0;
};
