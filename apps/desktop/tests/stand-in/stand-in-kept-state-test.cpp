#include "foundation/json.h"
#include "support/json-compare.h"
#include "support/stand-in-run.h"
#include "support/stand-in-sample.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

const QString documentsPath = QStringLiteral("/website/documents");
const QString tripsPath = QStringLiteral("/sandbox/trips");
const QString emailTemplatesPath = QStringLiteral("/email-templates");

} // namespace

// What the stand-in services keep between runs when given a state folder
// (as scripts/run does), and that without one every run starts from the sample.
class StandInKeptStateTest : public QObject {
    Q_OBJECT
  private:
    StandInRun m_standIn;
    // Shared by all the tests and removed with the test object; each test uses its own name inside
    // it.
    QTemporaryDir m_dir;
    QString m_token;

    // No test creates this folder or its parent beforehand, so the services have to make the whole
    // path themselves.
    QString stateDir() const { return m_dir.filePath(QStringLiteral("build/stand-in-state")); }

    // Without arguments the run has no state folder. Each start signs in again, because the
    // requests need a token of the current run; false means that either step failed.
    bool startRun(const QStringList& arguments = {}) {
        if (!m_standIn.start(arguments))
            return false;
        m_token = m_standIn.signIn();
        return !m_token.isEmpty();
    }
    bool startKeeping() { return startRun({QStringLiteral("--state"), stateDir()}); }

    // Any status other than 200 gives a null Json, so a refused read shows up as a difference in a
    // snapshot.
    Json get(const QString& path) {
        const HttpReply reply = m_standIn.exchange(m_standIn.apiUrl(), "GET", path, {}, m_token);
        return reply.status == 200 ? parseJson(reply.body) : Json();
    }

    // The website documents, the trip catalogue and the e-mail templates, as the API gives them.
    Json everything() {
        return {{"documents", get(documentsPath)}, {"trips", get(tripsPath)}, {"emails", get(emailTemplatesPath)}};
    }

    // Saves a new home subtitle, one more filled spot on the first trip and
    // `subtitle` as the first e-mail template's subject; the reply statuses.
    QList<int> saveChanges(const char* subtitle) {
        // The current state is read before each save, so the expected versions match and the
        // function can be called run after run.
        const Json documents = get(documentsPath)["documents"];
        Json home = documents[0];
        home["content"]["subtitle"] = subtitle;
        // Each call makes a new operation id, so a later save is not taken for a repeat of an
        // earlier one.
        const Json save = {{"contract_version", "website-edit-v1"},
                           {"operation_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                           {"initialize", false},
                           {"documents", Json::array({{{"document_id", home["document_id"]},
                                                       {"document_type", home["document_type"]},
                                                       {"content", home["content"]},
                                                       {"archived", false},
                                                       {"expected_version", home["content_version"]}}})}};

        Json trip = get(tripsPath)["trips"][0];
        // Taken before the loop below erases it, as it is sent beside the trip and not inside it.
        const Json version = trip["version"];
        for (const char* derived : {"version", "remaining_spots", "sold_out", "availability_label"})
            trip.erase(derived);
        // Counts up from the value just read, so every accepted call changes the trip: 3 filled
        // spots would become 4.
        trip["filled_spots"] = trip["filled_spots"].get<qint64>() + 1;
        const Json put = {{"contract_version", "tarnwick-trips-v1"},
                          {"mode", "sandbox"},
                          {"expected_version", version},
                          {"trip", trip}};
        // One reply supplies both the template's version and the selection version, so the two
        // belong to the same state.
        const Json emails = get(emailTemplatesPath);
        Json email = emails["templates"][0];
        const Json emailVersion = email["version"];
        email.erase("version");
        email["subject"] = subtitle;
        const Json emailSave = {{"contract_version", "tarnwick-email-templates-v1"},
                                {"mode", "live"},
                                {"expected_version", emailVersion},
                                {"selection_version", emails["selection_version"]},
                                {"template", email}};
        const QUrl api = m_standIn.apiUrl();
        const QString tripPath = tripsPath + u'/' + textOf(trip["trip_id"]);
        // A braced list is evaluated from left to right: documents, then the trip, then the e-mail
        // template. All three are sent even if one is refused, and its status shows which.
        return {m_standIn.exchange(api, "POST", documentsPath, encodeJson(save), m_token).status,
                m_standIn.exchange(api, "PUT", tripPath, encodeJson(put), m_token).status,
                m_standIn.exchange(api, "PUT", emailTemplatesPath, encodeJson(emailSave), m_token).status};
    }

    // A run with the state folder `folder` that is expected to end at once: its exit code and stderr.
    static std::pair<int, QByteArray> failedStart(const QString& folder) {
        QProcess process;
        process.start(standInProgram,
                      {QStringLiteral("--auth-port"), QStringLiteral("0"), QStringLiteral("--api-port"),
                       QStringLiteral("0"), QStringLiteral("--state"), folder});
        // A program that is still running after 20 seconds, or did not start, gives -1, which
        // cannot pass for the exit code 2 the callers expect.
        if (!process.waitForFinished(20000))
            return {-1, {}};
        return {process.exitCode(), process.readAllStandardError()};
    }

  private slots:
    // Runs once before the tests; if it fails, Qt Test runs none of them.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Also follows the two tests that use only failedStart(), so stop() has to cope with no run
    // being active.
    void cleanup() { m_standIn.stop(); }

    void savedChangesOutliveTheRun() {
        QVERIFY2(startRun(), m_standIn.output().constData());
        const Json sample = everything();
        // A failed read would have put null into the snapshot that later runs are compared with;
        // this makes sure the documents were really loaded.
        QCOMPARE_JSON(sample["documents"]["documents"][0]["document_id"], "home");

        QVERIFY2(startKeeping(), m_standIn.output().constData());
        // The state folder does not exist yet, and a first run with it has to begin from the same
        // sample.
        QCOMPARE_JSON(everything(), sample);
        QCOMPARE(saveChanges("Kept between runs"), (QList<int>{200, 200, 200}));
        const Json saved = everything();
        QCOMPARE_JSON(saved["documents"]["documents"][0]["content"]["subtitle"], "Kept between runs");
        // The three kinds of content are kept in a file each.
        QVERIFY(QFile::exists(stateDir() + QStringLiteral("/website-documents.json")));
        QVERIFY(QFile::exists(stateDir() + QStringLiteral("/sandbox-trips.json")));
        QVERIFY(QFile::exists(stateDir() + QStringLiteral("/email-templates.json")));
        QCOMPARE_JSON(saved["emails"]["templates"][0]["subject"], "Kept between runs");

        // The next run with the same folder starts where this one stopped, versions and all.
        QVERIFY2(startKeeping(), m_standIn.output().constData());
        QCOMPARE_JSON(everything(), saved);
        QCOMPARE(saveChanges("Changed again"), (QList<int>{200, 200, 200}));
        const Json again = everything();
        // One save raises a version by exactly 1 from the value before the restart. Had the run
        // gone back to the sample's numbers, the sums here would not match.
        QCOMPARE_JSON(again["documents"]["documents"][0]["content_version"],
                      saved["documents"]["documents"][0]["content_version"].get<qint64>() + 1);
        QCOMPARE_JSON(again["trips"]["trips"][0]["version"],
                      saved["trips"]["trips"][0]["version"].get<qint64>() + 1);
        QCOMPARE_JSON(again["emails"]["templates"][0]["version"],
                      saved["emails"]["templates"][0]["version"].get<qint64>() + 1);

        // Without the option a run starts from the sample, and leaves the folder alone.
        QVERIFY2(startRun(), m_standIn.output().constData());
        QCOMPARE_JSON(everything(), sample);
        // The saves are accepted as usual, which makes the next check meaningful: they were made,
        // yet must not reach the folder.
        QCOMPARE(saveChanges("Not kept"), (QList<int>{200, 200, 200}));
        QVERIFY2(startKeeping(), m_standIn.output().constData());
        // The snapshot from before the run without the option, so neither its start nor its saves
        // touched the kept files.
        QCOMPARE_JSON(everything(), again);

        // Deleting the folder starts again from the sample.
        m_standIn.stop();
        // The services are stopped first, so that no running process can still use the folder
        // while it is removed.
        QVERIFY(QDir(stateDir()).removeRecursively());
        QVERIFY2(startKeeping(), m_standIn.output().constData());
        QCOMPARE_JSON(everything(), sample);
    }

    void unusableStateFolderFailsTheStart() {
        // A plain file stands where the state folder's parent should be, so "a-file/state" cannot
        // be created.
        QFile blocker(m_dir.filePath(QStringLiteral("a-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto [code, errors] = failedStart(blocker.fileName() + QStringLiteral("/state"));
        // The start has to end with an error instead of going on without keeping anything.
        QCOMPARE(code, 2);
        QVERIFY(errors.contains("state folder"));
    }

    void malformedKeptFileFailsTheStart() {
        const QString folder = m_dir.filePath(QStringLiteral("broken"));
        QVERIFY(QDir().mkpath(folder));
        QFile kept(folder + QStringLiteral("/sandbox-trips.json"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        // The text breaks off inside a string, so it cannot be parsed as JSON.
        kept.write("{\"trips\": [{\"trip_id\": \"cut short");
        kept.close();
        const auto [code, errors] = failedStart(folder);
        // A damaged file must stop the start; falling back to the sample would pass over the kept
        // changes in silence.
        QCOMPARE(code, 2);
        // The message names the file, so a user can tell which one to mend or delete.
        QVERIFY(errors.contains("sandbox-trips.json"));
    }
};

QTEST_GUILESS_MAIN(StandInKeptStateTest)
#include "stand-in-kept-state-test.moc"
