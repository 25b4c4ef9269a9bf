/*
 * Keeps secrets in a hash and answers requests from timers. read, write and remove log the request
 * at once, then hand finishLater a step that touches the hash only when the timer fires, so
 * value() shows the old state until then. value() and setValue() work on the hash directly,
 * without log, delay or failure.
 */
#include "support/memory-secret-store.h"

#include <QTimer>

namespace {
// The newline separates the parts, so "ab" with "c" and "a" with "bc" get different keys.
QString keyOf(const SecretItem& item) {
    return item.service + QChar(u'\n') + item.account;
}
} // namespace

MemorySecretStore::MemorySecretStore(QObject* parent) : QObject(parent) {}

void MemorySecretStore::read(const SecretItem& item, SecretCompletion done) {
    m_log << QStringLiteral("read");
    const QString key = keyOf(item);
    finishLater(
        Operation::Read,
        [this, key](QByteArray& data) {
            const auto found = m_items.constFind(key);
            if (found == m_items.cend())
                return notFound;
            data = *found;
            return 0;
        },
        std::move(done));
}

void MemorySecretStore::write(const SecretItem& item, const QByteArray& data, SecretCompletion done) {
    m_log << QStringLiteral("write ") + QString::fromUtf8(data);
    const QString key = keyOf(item);
    finishLater(
        Operation::Write,
        [this, key, data](QByteArray&) {
            m_items.insert(key, data);
            return 0;
        },
        std::move(done));
}

void MemorySecretStore::remove(const SecretItem& item, SecretCompletion done) {
    m_log << QStringLiteral("remove");
    const QString key = keyOf(item);
    finishLater(
        Operation::Remove, [this, key](QByteArray&) { return m_items.remove(key) ? 0 : notFound; },
        std::move(done));
}

std::optional<QByteArray> MemorySecretStore::value(const SecretItem& item) const {
    const auto found = m_items.constFind(keyOf(item));
    if (found == m_items.cend())
        return std::nullopt;
    return *found;
}

void MemorySecretStore::setValue(const SecretItem& item, const QByteArray& data) {
    m_items.insert(keyOf(item), data);
}

void MemorySecretStore::setFailure(Operation operation, std::optional<qint32> status) {
    if (status)
        m_failures.insert(operation, *status);
    else
        m_failures.remove(operation);
}

void MemorySecretStore::setDelay(Operation operation, std::chrono::milliseconds delay) {
    m_delays.insert(operation, delay);
}

void MemorySecretStore::finishLater(Operation operation, std::function<qint32(QByteArray&)> apply,
                                    SecretCompletion done) {
    // The failure is read when the request is made, so a later setFailure does not change requests
    // already waiting.
    const std::optional<qint32> failure =
        m_failures.contains(operation) ? std::optional<qint32>(m_failures.value(operation)) : std::nullopt;
    m_mostRunning = qMax(m_mostRunning, ++m_running);
    // Even a delay of 0 waits for the event loop. With `this` as context, destroying the store
    // drops waiting requests without calling their completions.
    QTimer::singleShot(m_delays.value(operation, std::chrono::milliseconds(0)), this,
                       [this, failure, apply = std::move(apply), done = std::move(done)] {
                           // Counted down before done runs, so a request started inside done does
                           // not count as overlapping this one.
                           --m_running;
                           QByteArray data;
                           // A chosen failure skips apply, leaving the stored items untouched and
                           // data empty.
                           const qint32 status = failure ? *failure : apply(data);
                           done(status, data);
                       });
}
