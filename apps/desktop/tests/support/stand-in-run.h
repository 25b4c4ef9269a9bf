#pragma once

#include "foundation/http-exchange.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The stand-in services program run for a test: the services and the public
// website on free loopback ports, seeded from the sample, stopped when the run ends.
class StandInRun {
  public:
    StandInRun() = default;
    StandInRun(const StandInRun&) = delete;
    StandInRun& operator=(const StandInRun&) = delete;
    ~StandInRun();

    // Starts a fresh program (stopping one that runs) with `arguments` added;
    // false when it does not report "ready", with what it printed in output().
    bool start(const QStringList& arguments = {});
    void stop();

    const QUrl& authUrl() const { return m_auth; }
    const QUrl& apiUrl() const { return m_api; }
    // The public website's origin.
    const QUrl& siteUrl() const { return m_site; }
    // Everything the program printed that has been read so far.
    const QByteArray& output() const { return m_output; }
    // Reads the program's output until `line` is one of its lines; false when
    // the program ends or the time runs out first.
    bool waitForLine(const QByteArray& line);
    // The program itself, for the tests of how it starts and stops.
    QProcess& process() { return m_process; }

    // Signs in the sample's first active account by e-mail and password and
    // returns the session token; empty when that fails.
    QString signIn();

    // One request to a service, with short time-outs and replies of at most `replyCap` bytes.
    HttpReply exchange(const QUrl& base, const QByteArray& method, const QString& path,
                       std::optional<QByteArray> body = std::nullopt, const QString& token = QString(),
                       qint64 replyCap = 1 << 20);

  private:
    QProcess m_process;
    QByteArray m_output;
    QUrl m_auth;
    QUrl m_api;
    QUrl m_site;
};
