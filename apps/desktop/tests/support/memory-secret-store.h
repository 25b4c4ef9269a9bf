#pragma once

#include "host/secret-store.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <optional>

// A secret store in memory for tests. It answers on a later turn of the event
// loop (after a delay per operation, when one is set), applies a write or a
// removal when it answers, holds any bytes (empty, not UTF-8) and fails an
// operation with a chosen status on demand. It records every operation it was
// asked for and how many were running at once.
class MemorySecretStore : public QObject, public SecretStore {
  public:
    enum class Operation { Read, Write, Remove };
    static constexpr qint32 notFound = 1;

    explicit MemorySecretStore(QObject* parent = nullptr);

    qint32 notFoundStatus() const override { return notFound; }
    void read(const SecretItem& item, SecretCompletion done) override;
    void write(const SecretItem& item, const QByteArray& data, SecretCompletion done) override;
    void remove(const SecretItem& item, SecretCompletion done) override;

    // The stored value of an item; nothing when it does not exist.
    std::optional<QByteArray> value(const SecretItem& item) const;
    void setValue(const SecretItem& item, const QByteArray& data);

    // Every later `operation` ends with `status` (nothing: it works again).
    void setFailure(Operation operation, std::optional<qint32> status);
    // Every later `operation` answers after `delay` instead of the next turn.
    void setDelay(Operation operation, std::chrono::milliseconds delay);

    // "read", "write <data>", "remove" for each operation asked for, in order.
    const QStringList& log() const { return m_log; }
    // The most operations that were running at the same time.
    int mostRunning() const { return m_mostRunning; }

  private:
    void finishLater(Operation operation, std::function<qint32(QByteArray&)> apply, SecretCompletion done);

    QHash<QString, QByteArray> m_items;
    QHash<Operation, qint32> m_failures;
    QHash<Operation, std::chrono::milliseconds> m_delays;
    QStringList m_log;
    int m_running = 0;
    int m_mostRunning = 0;
};
