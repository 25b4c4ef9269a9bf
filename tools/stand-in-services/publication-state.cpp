/*
 * Keeps uploaded contents by hash and builds the public site as a map from paths to those hashes.
 * openSession() works out what is lacking, receive() fills the shared store, and commit() swaps
 * the whole map at once, so visitors see the old site until then. Contents are not removed, which
 * keeps each committed hash resolvable.
 */
#include "publication-state.h"

#include <QUuid>

namespace {

QString newToken() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

PublicationState::Opened PublicationState::openSession(const QString& revision, const Json& manifest) {
    Session session{revision, newToken(), {}, {}, {}};
    // With nothing missing no upload follows, so the upload token itself serves for the commit.
    session.completionToken = session.uploadToken;
    Opened opened{session.uploadToken, Json::array()};
    Json group = Json::array();
    qint64 groupSize = 0;
    for (const auto& [path, entry] : manifest.items()) {
        const QString hash = jsonString(entry.at("hash"));
        const qint64 size = entry.at("size").get<qint64>();
        session.files.insert(QString::fromStdString(path), hash);
        // The second test asks only once for contents that stand under several paths.
        if (m_contents.contains(hash) || session.missing.contains(hash))
            continue;
        session.missing.insert(hash);
        // Files of 5 and 4 million bytes exceed the 8 million together, so the second starts a new
        // group. The emptiness test lets a 9 million byte file stand alone without an empty group
        // before it.
        if (!group.empty() && (qsizetype(group.size()) >= groupCount || groupSize + size > groupBytes)) {
            opened.buckets.push_back(std::move(group));
            group = Json::array();
            groupSize = 0;
        }
        group.push_back(hash.toStdString());
        groupSize += size;
    }
    if (!group.empty())
        opened.buckets.push_back(std::move(group));
    m_sessions.append(std::move(session));
    return opened;
}

std::optional<QString> PublicationState::receive(const QString& uploadToken, const QList<Part>& parts) {
    for (Session& session : m_sessions) {
        if (session.uploadToken != uploadToken)
            continue;
        // All parts are checked before the first is stored, so a refused upload changes nothing.
        for (const Part& part : parts) {
            if (!session.missing.contains(part.hash) && !m_contents.contains(part.hash))
                return std::nullopt;
        }
        for (const Part& part : parts) {
            m_contents.insert(part.hash, part);
            session.missing.remove(part.hash);
        }
        if (!session.missing.isEmpty())
            return QString();
        session.completionToken = newToken();
        return session.completionToken;
    }
    return std::nullopt;
}

std::optional<QString> PublicationState::commit(const QString& revision, const QString& completionToken) {
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        const Session& session = m_sessions[i];
        if (session.revision != revision || session.completionToken != completionToken)
            continue;
        if (!session.missing.isEmpty())
            return std::nullopt;
        m_site = session.files;
        m_published = true;
        // `session` refers into the list, so its files are copied before this removal. The token
        // works once.
        m_sessions.removeAt(i);
        return newToken();
    }
    return std::nullopt;
}

std::optional<PublicationState::Part> PublicationState::siteFile(const QString& path) const {
    const auto hash = m_site.constFind(path);
    if (hash == m_site.cend())
        return std::nullopt;
    return m_contents.value(*hash);
}
