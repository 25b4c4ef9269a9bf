#pragma once

#include "foundation/json.h"
#include "foundation/request-id.h"
#include "foundation/settings.h"

#include <QList>
#include <QHash>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Client of the saved website documents of the API service (contract
// "website-edit-v1", GET and POST "/website/documents"). It loads every saved
// document and saves the documents of the editor state in one request, sending
// back the content version it last saw of each (the service answers 409 when a
// document changed since), and refuses to start a new website over an existing
// one. The session token is passed to every call; the store keeps none.
//
// Failures: StateError with a sentence for the user; OpsAuthException on 401
// and 403; FormatError for a reply that is not JSON; PlatformError when the
// connection fails or a time-out (20 s to connect, 45 s in all) expires.
class WebsiteStore {
  public:
    explicit WebsiteStore(Settings settings = Settings::build(), RandomBytes random = secureRandomBytes);

    // Every saved document (maps with "document_id", "document_type", "content",
    // "content_version", "archived_at"), archived ones included. On success the
    // known versions become those of the reply and the store counts as loaded;
    // a failure, a malformed reply included, changes neither.
    QCoro::Task<QList<Json>> load(QString token);

    // Saves `records` (the save records of the editor state), each with the
    // version last seen of its document as "expected_version" (0 when none), in
    // one request with a new operation id. A store that has not loaded loads
    // first, and fails with "A saved website already exists. Use Load saved
    // website before making a new save." when the service holds any document.
    // On success the versions of the reply's documents are taken over.
    QCoro::Task<void> save(QString token, QList<Json> records);

    // Document id → the content version last seen.
    const QHash<QString, qint64>& versions() const { return m_versions; }
    // True after the first successful load.
    bool loaded() const { return m_loaded; }

  private:
    QCoro::Task<Json> request(QString token, QByteArray method, std::optional<Json> body);

    Settings m_settings;
    RandomBytes m_random;
    QHash<QString, qint64> m_versions;
    bool m_loaded = false;
};
