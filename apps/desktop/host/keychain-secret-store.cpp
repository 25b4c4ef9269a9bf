#include "host/keychain-secret-store.h"

#include <QStringDecoder>
#include <qt6keychain/keychain.h>

namespace {

// The text of UTF-8 bytes, a leading byte-order mark kept as the character it
// is (QString::fromUtf8 would drop it), so the text's UTF-8 is `bytes` again.
QString utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Prepares a job for `item`: never the plain-text fallback, deleted once it
// has finished, and its outcome handed to `done` while `context` lives. A read
// hands on the stored bytes as they are: textData() would drop a leading
// byte-order mark and hide bytes that are not UTF-8.
template <typename Job>
Job* startJob(Job* job, const SecretItem& item, QObject* context, SecretCompletion done) {
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(item.account);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done = std::move(done)](QKeychain::Job* finished) {
                         QByteArray data;
                         if (finished->error() == QKeychain::NoError) {
                             if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                                 data = read->binaryData();
                         }
                         done(qint32(finished->error()), data);
                     });
    return job;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QObject* parent) : QObject(parent) {}

qint32 KeychainSecretStore::notFoundStatus() const {
    return qint32(QKeychain::EntryNotFound);
}

void KeychainSecretStore::read(const SecretItem& item, SecretCompletion done) {
    startJob(new QKeychain::ReadPasswordJob(item.service), item, this, std::move(done))->start();
}

void KeychainSecretStore::write(const SecretItem& item, const QByteArray& data, SecretCompletion done) {
    auto* job = startJob(new QKeychain::WritePasswordJob(item.service), item, this, std::move(done));
    // A text password: the Secret Service keeps exactly these UTF-8 bytes as
    // the item's value (binary data would be kept base64-encoded instead).
    job->setTextData(utf8Text(data));
    job->start();
}

void KeychainSecretStore::remove(const SecretItem& item, SecretCompletion done) {
    startJob(new QKeychain::DeletePasswordJob(item.service), item, this, std::move(done))->start();
}
