/*
 * Runs the website store against a fake HTTP service and checks what it sends, what it accepts and
 * what it remembers. A test sets routes for GET and POST, runs a load or save to its end and then
 * looks at the recorded requests, the version map and the loaded flag. The versions tie the two
 * calls together: replies supply them by document id, and the next save sends them back as
 * expected versions. A store that has not loaded looks at the service before its first save.
 * Failed calls must leave the known versions as they were.
 */
#include "foundation/errors.h"
#include "support/fake-api.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/task-failure.h"
#include "website-editor/shared-pages/website/website-store.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QString token = QStringLiteral("session-token-1");
const QString documentsPath = QStringLiteral("/website/documents");

// This text has no "Bad state: " in front, unlike the ones below, because the failure is an
// exception type of its own, OpsAuthException.
const QString authFailure =
    QStringLiteral("An active Ops administrator session is required to save the website.");
const QString conflict = QStringLiteral("Bad state: A newer website draft was saved elsewhere. Load the "
                                        "saved website before saving your changes.");
const QString invalid = QStringLiteral("Bad state: The website service returned an invalid response.");
const QString tooLarge = QStringLiteral("Bad state: The saved website response is too large.");

// The version is a Json value and not an integer, so that tests can also send 3.7, 1e300 or the
// text "3". A null archived_at marks a document that is not archived.
Json savedDocument(const char* id, const char* type, Json version, Json archivedAt = nullptr) {
    return {{"document_id", id},
            {"document_type", type},
            {"content", {{"id", id}}},
            {"content_version", std::move(version)},
            {"archived_at", std::move(archivedAt)}};
}

// The reply envelope: the store refuses one whose contract version differs or whose documents are
// not a list.
QByteArray documentsReply(const Json& documents) {
    return encodeJson({{"contract_version", "website-edit-v1"}, {"documents", documents}});
}

// There is no expected_version here, since adding it is the store's task.
Json saveRecord(const char* id, const char* type, bool archived = false) {
    return {{"document_id", id}, {"document_type", type}, {"content", {{"id", id}}}, {"archived", archived}};
}

// Two documents of the service: the frame at version 7 and a trip archived at version 3.
const Json storedDocuments = Json::array({savedDocument("__site_frame__", "frame", 7),
                                          savedDocument("trip-old", "trip", 3, "2025-01-10T12:00:00Z")});

// A documents reply whose one document's content is `content`, given as JSON text.
QByteArray replyWithContent(const QByteArray& content) {
    // The reply is put together as text, so very deep or malformed content can be sent without
    // first building it as a Json value.
    return R"({"contract_version":"website-edit-v1","documents":[{"document_id":"page-deep",)"
           R"("document_type":"page","content":)" +
           content + R"(,"content_version":1,"archived_at":null}]})";
}

// Inserting an id twice keeps the later version, the same rule that the store follows for replies.
QHash<QString, qint64> versionMap(std::initializer_list<std::pair<QString, qint64>> entries) {
    QHash<QString, qint64> map;
    for (const auto& [id, version] : entries)
        map.insert(id, version);
    return map;
}

} // namespace

class WebsiteStoreTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test function and again for each data row. Routes and
    // recorded requests therefore start empty, and a base address changed by one test is set back
    // for the next.
    void init() {
        m_service = std::make_unique<FakeHttpService>();
        m_settings = apiSettingsOf(*m_service); // a path of the base is replaced
    }
    // The store of a test is a local variable and is gone by now, so the service outlives its
    // client.
    void cleanup() { m_service.reset(); }

    void loadsEveryDocument() {
        Json reply = parseJson(documentsReply(storedDocuments));
        reply["served_at"] = "2025-06-15T00:00:00Z"; // other reply keys are ignored
        m_service->route("GET", documentsPath, FakeResponse::json(200, encodeJson(reply)));
        WebsiteStore store(m_settings);
        QVERIFY(!store.loaded());

        const QList<Json> documents = runTask(store.load(token));
        QCOMPARE(documents.size(), 2);
        QCOMPARE_JSON(documents[0], storedDocuments[0]);
        QCOMPARE_JSON(documents[1], storedDocuments[1]); // archived ones included
        QCOMPARE(store.versions(), versionMap({{"__site_frame__", 7}, {"trip-old", 3}}));
        QVERIFY(store.loaded());

        const QList<RecordedRequest> requests = m_service->requests();
        // A load is a single request.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].path, documentsPath);
        QCOMPARE(requests[0].header("authorization"), QByteArray("Bearer session-token-1"));
        QVERIFY(!requests[0].hasHeader("content-type")); // no body, no content type
        QCOMPARE(requests[0].header("user-agent"), QByteArray("TarnwickOps/1.0"));
        QVERIFY(requests[0].body.isEmpty());
    }

    void loadsVersionsAsIntegers() {
        // The id "a" comes twice: 3.7 would give 3, then the later 5 replaces it.
        m_service->route(
            "GET", documentsPath,
            FakeResponse::json(200, documentsReply(Json::array({savedDocument("a", "page", 3.7),
                                                                savedDocument("b", "page", 2),
                                                                savedDocument("a", "page", 5)}))));
        WebsiteStore store(m_settings);
        runTask(store.load(token));
        // A fraction is cut off; a later entry of the same id wins.
        QCOMPARE(store.versions(), versionMap({{"a", 5}, {"b", 2}}));
        // Setting the same route again swaps the answer for the next request.
        m_service->route(
            "GET", documentsPath,
            FakeResponse::json(200, documentsReply(Json::array({savedDocument("a", "page", 3.7)}))));
        runTask(store.load(token));
        // "b" is gone, so a load replaces the whole version map. A save merges its reply instead,
        // as savesWithKnownVersions shows.
        QCOMPARE(store.versions(), versionMap({{"a", 3}}));
    }

    void emptyWebsite() {
        m_service->route("GET", documentsPath, FakeResponse::json(200, documentsReply(Json::array())));
        m_service->route(
            "POST", documentsPath,
            FakeResponse::json(200, documentsReply(Json::array({savedDocument("home", "home", 1)}))));
        WebsiteStore store(m_settings);
        QVERIFY(runTask(store.load(token)).isEmpty());
        // An empty website is still a loaded one, so the flag cannot be derived from the version
        // map being empty.
        QVERIFY(store.loaded());
        QVERIFY(store.versions().isEmpty());

        runTask(store.save(token, {saveRecord("home", "home"), saveRecord("__site_frame__", "frame")}));
        const Json body = parseJson(m_service->requests("POST", documentsPath).at(0).body);
        // With no document known from the load, the save asks the service to set up the website.
        // Once documents are known the flag is false, as in savesWithKnownVersions.
        QCOMPARE_JSON(body["initialize"], true);
        // 0 stands for a document whose version the store does not know.
        QCOMPARE_JSON(body["documents"][0]["expected_version"], 0);
        QCOMPARE_JSON(body["documents"][1]["expected_version"], 0);
        // The reply names home alone. The frame was sent too, but gets no version, since versions
        // come from replies and not from what was sent.
        QCOMPARE(store.versions(), versionMap({{"home", 1}}));
    }

    void savesWithKnownVersions() {
        m_service->route("GET", documentsPath, FakeResponse::json(200, documentsReply(storedDocuments)));
        // The reply names the saved documents with their new versions; the frame is left out.
        m_service->route(
            "POST", documentsPath,
            FakeResponse::json(200, documentsReply(Json::array({savedDocument("trip-new", "trip", 1),
                                                                savedDocument("trip-old", "trip", 4)}))));
        // A predictable source in place of the random one gives the bytes 00 to 0f, so the
        // operation id can be written out in the expected body.
        const auto random = [](int count) {
            QByteArray bytes;
            for (int i = 0; i < count; ++i)
                bytes.append(char(i));
            return bytes;
        };
        WebsiteStore store(m_settings, random);
        runTask(store.load(token));
        Json frame = saveRecord("__site_frame__", "frame");
        frame["expected_version"] = 99; // a stale value of the caller is replaced, at the end
        runTask(
            store.save(token, {frame, saveRecord("trip-new", "trip"), saveRecord("trip-old", "trip", true)}));

        const QList<RecordedRequest> posts = m_service->requests("POST", documentsPath);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].header("authorization"), QByteArray("Bearer session-token-1"));
        QCOMPARE(posts[0].header("content-type"), QByteArray("application/json; charset=utf-8"));
        // The id is the bytes 00 to 0f with the marks of a version 4 UUID set: byte 6 turns from
        // 06 into 46, byte 8 from 08 into 88. The loaded versions 7 and 3 come back as expected
        // versions, the unknown trip-new gets 0, and the caller's 99 is gone.
        QCOMPARE_JSON(parseJson(posts[0].body), parseJson(R"({"contract_version":"website-edit-v1",
                          "operation_id":"00010203-0405-4607-8809-0a0b0c0d0e0f",
                          "initialize":false,
                          "documents":[
                            {"document_id":"__site_frame__","document_type":"frame","content":{"id":"__site_frame__"},
                             "archived":false,"expected_version":7},
                            {"document_id":"trip-new","document_type":"trip","content":{"id":"trip-new"},
                             "archived":false,"expected_version":0},
                            {"document_id":"trip-old","document_type":"trip","content":{"id":"trip-old"},
                             "archived":true,"expected_version":3}]})"));
        // The reply's versions are taken over; the others stay.
        QCOMPARE(store.versions(), versionMap({{"__site_frame__", 7}, {"trip-new", 1}, {"trip-old", 4}}));
    }

    void operationIdIsFreshForEachSave() {
        // The store has not loaded yet, so its first save needs an answer to GET as well. An empty
        // list lets that save go on to the POST.
        m_service->route("GET", documentsPath, FakeResponse::json(200, documentsReply(Json::array())));
        m_service->route("POST", documentsPath, FakeResponse::json(200, documentsReply(Json::array())));
        WebsiteStore store(m_settings);
        runTask(store.save(token, {saveRecord("home", "home")}));
        runTask(store.save(token, {saveRecord("home", "home")}));
        const QList<RecordedRequest> posts = m_service->requests("POST", documentsPath);
        QCOMPARE(posts.size(), 2);
        // The anchored pattern has to match the whole id. The fixed 4 and the [89ab] are the
        // version and variant marks; the other digits are free.
        static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
            QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
        QStringList ids;
        for (const RecordedRequest& post : posts) {
            const Json body = parseJson(post.body);
            ids << textOf(body["operation_id"]);
            QVERIFY2(uuid.match(ids.last()).hasMatch(), qPrintable(ids.last()));
        }
        // Here the store uses its own random source, so two equal ids would mean that an id was
        // kept from one save to the next.
        QVERIFY(ids[0] != ids[1]);
    }

    void firstSaveOverAnExistingWebsite() {
        m_service->route("GET", documentsPath, FakeResponse::json(200, documentsReply(storedDocuments)));
        WebsiteStore store(m_settings);
        QCOMPARE(
            taskFailure(store.save(token, {saveRecord("home", "home")})),
            QStringLiteral("Bad state: A saved website already exists. Use Load saved website before making "
                           "a new save."));
        // The save stops after looking at the service. No POST goes out, so documents that this
        // store has not seen cannot be overwritten.
        QVERIFY(m_service->requests("POST", documentsPath).isEmpty());
    }

    void replyStatuses_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        // An empty text means that the call succeeds.
        QTest::addColumn<QString>("expected");
        for (const char* method : {"GET", "POST"}) {
            // The general failure text differs between loading and saving and keeps %1 open for
            // the status; the texts for 401, 403 and 409 are shared by both methods.
            const QString failed =
                QString::fromLatin1(method) == "GET"
                    ? QStringLiteral("Bad state: Website loading failed (%1). Your current "
                                     "edits have not been discarded.")
                    : QStringLiteral("Bad state: Website saving failed (%1). Your current edits "
                                     "have not been discarded.");
            QTest::addRow("%s 401", method) << QByteArray(method) << 401 << authFailure;
            QTest::addRow("%s 403", method) << QByteArray(method) << 403 << authFailure;
            QTest::addRow("%s 409", method) << QByteArray(method) << 409 << conflict;
            QTest::addRow("%s 500", method) << QByteArray(method) << 500 << failed.arg(500);
            QTest::addRow("%s 404", method) << QByteArray(method) << 404 << failed.arg(404);
            // A redirect counts as a failure with its number, like 404 and 500.
            QTest::addRow("%s 302", method) << QByteArray(method) << 302 << failed.arg(302);
            QTest::addRow("%s 201", method) << QByteArray(method) << 201 << QString();
            // 299 is the upper end tried here: success is not tied to 200 alone.
            QTest::addRow("%s 299", method) << QByteArray(method) << 299 << QString();
        }
    }
    void replyStatuses() {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QString, expected);
        const Json frame = Json::array({savedDocument("__site_frame__", "frame", 7)});
        const FakeResponse answer = FakeResponse::json(status, documentsReply(frame));
        const FakeResponse loaded = FakeResponse::json(200, documentsReply(Json::array()));
        // For a POST row the GET must succeed with an empty website, because the unloaded store
        // asks it first. The status under test then meets the save and not the load before it.
        m_service->route("GET", documentsPath, method == "GET" ? answer : loaded);
        m_service->route("POST", documentsPath, answer);
        WebsiteStore store(m_settings);
        const QString failure = method == "GET"
                                    ? taskFailure(store.load(token))
                                    : taskFailure(store.save(token, {saveRecord("home", "home")}));
        QCOMPARE(failure, expected);
        // A failure changes nothing of the store; a success takes the versions over.
        QCOMPARE(store.versions(), expected.isEmpty() ? versionMap({{"__site_frame__", 7}}) : versionMap({}));
        // In a POST row the load before the save went through, so the store is loaded even when
        // the save fails. In a GET row the flag follows the outcome of the load.
        QCOMPARE(store.loaded(), method == "POST" || expected.isEmpty());
    }

    void authFailureIsItsOwnKind() {
        // "{}" is no valid documents reply, yet the expected failure is about the session: the
        // status is judged before the content.
        m_service->route("GET", documentsPath, FakeResponse::json(401, "{}"));
        WebsiteStore store(m_settings);
        try {
            runTask(store.load(token));
            QFAIL("the load succeeded");
        } catch (const OpsAuthException& error) {
            // The type matters as much as the text, since a caller can catch this failure apart
            // from the others.
            QCOMPARE(error.message(), authFailure);
        }
    }

    void invalidReplies_data() {
        QTest::addColumn<QByteArray>("body");
        // Two kinds of failure are told apart: a text here must match exactly, while an empty one
        // stands for a FormatException whose wording is left open.
        QTest::addColumn<QString>("expected");
        QTest::newRow("later contract")
            << QByteArray(R"({"contract_version":"website-edit-v2","documents":[]})") << invalid;
        QTest::newRow("no contract") << QByteArray(R"({"documents":[]})") << invalid;
        QTest::newRow("no documents") << QByteArray(R"({"contract_version":"website-edit-v1"})") << invalid;
        QTest::newRow("documents not a list")
            << QByteArray(R"({"contract_version":"website-edit-v1","documents":{}})") << invalid;
        // The envelope itself is right but wrapped in a list, so the top level has to be an
        // object.
        QTest::newRow("a list") << QByteArray(R"([{"contract_version":"website-edit-v1","documents":[]}])")
                                << invalid;
        // The first entry is valid in this row and in others below. If versions were taken over
        // entry by entry, "a" would slip into the map before the bad entry is met.
        QTest::newRow("entry without id")
            << documentsReply(Json::array({savedDocument("a", "page", 2), {{"content_version", 2}}}))
            << invalid;
        QTest::newRow("id not a text")
            << documentsReply(
                   Json::array({savedDocument("a", "page", 2), {{"document_id", 5}, {"content_version", 2}}}))
            << invalid;
        QTest::newRow("version as text")
            << documentsReply(Json::array({savedDocument("a", "page", 2), savedDocument("b", "page", "3")}))
            << invalid;
        // 1e300 is a number but lies far outside the range of a 64-bit integer, so it cannot be
        // cut down like 3.7.
        QTest::newRow("version too large")
            << documentsReply(Json::array({savedDocument("a", "page", 1e300)})) << invalid;
        QTest::newRow("entry not a map")
            << documentsReply(Json::array({savedDocument("a", "page", 2), "b"})) << invalid;
        // The text breaks off in the middle, so there is no value to check.
        QTest::newRow("not JSON") << QByteArray("{\"contract_version\": ") << QString();
        // The byte ff occurs nowhere in UTF-8.
        QTest::newRow("not UTF-8") << QByteArray("{\"contract_version\": \"\xff\"}") << QString();
        // Well under the cap, and refused before anything is built from it.
        QTest::newRow("content nested 100,000 deep")
            << replyWithContent(QByteArray(100000, '[') + QByteArray(100000, ']')) << QString();
        // Content lies inside the entry, the documents list and the reply object, so the 512
        // brackets bring the reply to 515 levels.
        QTest::newRow("content nested 512 deep")
            << replyWithContent(QByteArray(512, '[') + QByteArray(512, ']')) << QString();
    }
    void invalidReplies() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // A store that has loaded once keeps its versions and stays loaded.
        m_service->route("GET", documentsPath, FakeResponse::json(200, documentsReply(storedDocuments)));
        WebsiteStore store(m_settings);
        runTask(store.load(token));
        // These versions are the reference for both failing calls below.
        const QHash<QString, qint64> versions = store.versions();

        m_service->route("GET", documentsPath, FakeResponse::json(200, body));
        const QString failure = taskFailure(store.load(token));
        // The wording after the prefix comes from the parser and is shown only when the check
        // fails.
        if (expected.isEmpty())
            QVERIFY2(failure.startsWith(QStringLiteral("FormatException: ")), qPrintable(failure));
        else
            QCOMPARE(failure, expected);
        QCOMPARE(store.versions(), versions);
        QVERIFY(store.loaded());

        // A save whose reply is malformed takes none of its versions.
        m_service->route("POST", documentsPath, FakeResponse::json(200, body));
        // Any failure will do here, because the row's expected text belongs to the load. What
        // counts is the version map afterwards.
        QVERIFY(!taskFailure(store.save(token, {saveRecord("__site_frame__", "frame")})).isEmpty());
        QCOMPARE(store.versions(), versions);

        // A store that never loaded stays unloaded.
        WebsiteStore fresh(m_settings);
        QVERIFY(!taskFailure(fresh.load(token)).isEmpty());
        QVERIFY(!fresh.loaded());
        QVERIFY(fresh.versions().isEmpty());
    }

    // A content object of 200,000 keys (some 4 MiB) loads whole, in its order.
    void loadsAnObjectOfManyKeys() {
        QByteArray content = "{";
        // The keys run downwards from 200000 to 1, so neither sorting by text nor by number would
        // leave key-200000 in front. The last round, with i at 1, closes the object instead of
        // adding a comma.
        for (int i = 200000; i > 0; --i)
            content += "\"key-" + QByteArray::number(i) + "\":" + QByteArray::number(i) + (i > 1 ? "," : "}");
        m_service->route("GET", documentsPath, FakeResponse::json(200, replyWithContent(content)));
        WebsiteStore store(m_settings);
        const QList<Json> documents = runTask(store.load(token));
        QCOMPARE(documents.size(), 1);
        const Json& loaded = documents[0]["content"];
        QCOMPARE(loaded.size(), std::size_t(200000));
        // The first key of the text is still the first one after loading, so the order was kept.
        QCOMPARE(loaded.begin().key(), std::string("key-200000"));
        QCOMPARE_JSON(loaded.at("key-1"), 1);
        QCOMPARE(store.versions(), versionMap({{"page-deep", 1}}));
    }

    // The reply cap holds at exactly 16 MiB, whatever the status.
    void capsReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expected");
        // 16777216 is 16 × 1024 × 1024. The cap itself is still allowed; one more byte is refused.
        QTest::newRow("200 at the cap") << 200 << 16777216 << QString();
        QTest::newRow("200 one byte over") << 200 << 16777217 << tooLarge;
        // The size failure wins over the session failure, so the cap applies before the status is
        // judged.
        QTest::newRow("401 one byte over") << 401 << 16777217 << tooLarge;
    }
    void capsReplies() {
        QFETCH(int, status);
        QFETCH(int, size);
        QFETCH(QString, expected);
        QByteArray body = documentsReply(storedDocuments);
        // The reply is filled up with blanks, which JSON allows after the value. The row at the
        // cap therefore still parses and loads.
        body.append(QByteArray(size - body.size(), ' '));
        FakeResponse response = FakeResponse::json(status, body);
        // In pieces of 1 MiB the larger body is 16 full chunks and one last byte, so the limit has
        // to hold for the running total and not for a single chunk.
        response.chunkSize = 1 << 20;
        m_service->route("GET", documentsPath, response);
        WebsiteStore store(m_settings);
        QCOMPARE(taskFailure(store.load(token)), expected);
        QCOMPARE(store.loaded(), expected.isEmpty());
    }

    void reportsLostConnections() {
        // Nothing accepts connections at this port, so the request fails before there is a status
        // or body to judge.
        m_settings.apiBaseUrl =
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort()));
        WebsiteStore store(m_settings);
        try {
            runTask(store.load(token));
            // A failure of another type is not caught here and would fail the test.
            QFAIL("the load succeeded");
        } catch (const PlatformError&) {
        }
        QVERIFY(!store.loaded());
    }

    void keepsTokenOffInsecureAddresses() {
        // Plain http to a remote host is refused before the token is sent. The loopback address in
        // reportsLostConnections is plain http too but gets as far as connecting, so the rule
        // spares the local machine.
        m_settings.apiBaseUrl = QUrl(QStringLiteral("http://website.example.org"));
        WebsiteStore store(m_settings);
        QCOMPARE(taskFailure(store.load(token)),
                 QStringLiteral(
                     "Bad state: The website service address is not secure, so the session was not sent."));
    }

  private:
    // A pointer, so that init can put a new service in place for each run and cleanup can end it.
    std::unique_ptr<FakeHttpService> m_service;
    // Valid once init has run, since it holds the address of the current service.
    Settings m_settings;
};

// This main gives the tests a QCoreApplication without a GUI. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(WebsiteStoreTest)
#include "website-store-test.moc"
