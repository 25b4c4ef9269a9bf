#pragma once

#include "json-values.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The sandbox host of the public website ("tarnwick-sandbox-publish-v1"): the
// contents it holds by hash, the open upload sessions and the committed site.
// Contents are kept across publications, so a session asks only for contents
// the host lacks and an unchanged site uploads nothing. Everything lasts for
// the run; nothing is written to disk.
class PublicationState {
  public:
    // A session asks for at most this many contents per upload group, and at
    // most this many bytes of them (a larger single file gets a group of its own).
    static constexpr qsizetype groupCount = 100;
    static constexpr qint64 groupBytes = 8 * 1000 * 1000;

    // The upload address the sessions announce and the origin the commits answer.
    QString uploadUrl;
    QString siteOrigin;

    struct Opened {
        QString uploadToken;
        Json buckets; // lists of the hashes the host lacks
    };
    // Opens an upload session for the manifest ({path: {"hash", "size"}}, checked by the caller).
    Opened openSession(const QString& revision, const Json& manifest);

    struct Part {
        QString hash;
        QByteArray type;
        QByteArray bytes;
    };
    // Stores the parts of one upload of the session whose upload token this is.
    // Yields the completion token once every content the session asked for has
    // arrived, an empty text before that; none when the token opens no session
    // or a part was not asked for.
    std::optional<QString> receive(const QString& uploadToken, const QList<Part>& parts);

    // Publishes the manifest of the session that this completion token ends, for
    // this revision; none when there is no such session or a content is missing.
    // Yields the deployment id.
    std::optional<QString> commit(const QString& revision, const QString& completionToken);

    // The committed site's file at `path` ("/index.html"): its type and bytes.
    std::optional<Part> siteFile(const QString& path) const;
    bool published() const { return m_published; }

  private:
    struct Session {
        QString revision;
        QString uploadToken;
        QString completionToken; // the upload token until the last group arrives
        QHash<QString, QString> files; // path -> hash
        QSet<QString> missing;   // asked-for hashes not yet received
    };
    QList<Session> m_sessions;
    QHash<QString, Part> m_contents;   // hash -> content
    QHash<QString, QString> m_site;    // path -> hash
    bool m_published = false;
};
