/*
 * Drives a form answers store against a fake HTTP service on this machine and checks what it asks
 * for, which replies it accepts and what it leaves on disk. Most tests register a route on the
 * service, call load or download on a fresh store and run the returned task to its end, then
 * compare the failure text, the recorded requests or the folder's files. An empty failure text
 * stands for success throughout. The service, the settings that point at it and the save dialog's
 * scripted answer are shared members, set anew before each test row.
 */
#include "foundation/errors.h"
#include "support/fake-http-service.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/task-failure.h"
#include "website-editor/form-answers/form-answers-store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// QTest keeps the cells of a data table as QVariants, so addColumn and QFETCH need these types
// known to Qt's meta-type system. The macro specialises a Qt template and therefore has to stand
// at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(FakeResponse)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(FormAnswersScope)

namespace {

// The header checks below spell this value out again as "Bearer session-token-1", so a change here
// has to be made there too.
const QString token = QStringLiteral("session-token-1");
const QString submissionsPath = QStringLiteral("/website/submissions");
const QString submissionId = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QString fileId = QStringLiteral("f0e1d2c3-b4a5-4968-8776-655443322110");
// Built from the constants above, which works because objects in one source file are initialised
// in the order they are written; moving it higher would join strings that are still empty.
const QString filePath = submissionsPath + QLatin1Char('/') + submissionId + QStringLiteral("/files/") + fileId;

// The failure texts below are compared whole. This one has no "Bad state: " in front, unlike those
// after it, so the two kinds of failure can be told apart by their text.
const QString signIn = QStringLiteral("Sign in with an Ops administrator account to read answers.");
const QString invalidResponse = QStringLiteral("Bad state: The form service returned an invalid response.");
const QString invalidAnswer = QStringLiteral("Bad state: The form service returned an invalid answer.");
const QString invalidTrip = QStringLiteral("Bad state: Invalid trip waitlist identity.");
const QString invalidAttachment = QStringLiteral("Bad state: Invalid attachment identity.");
const QString tooLarge = QStringLiteral("Bad state: The answer response was too large.");

// The status is part of the message: couldNotLoad(500) gives "Bad state: Could not load answers
// (500). Please try again when ready."
QString couldNotLoad(int status) {
    return QStringLiteral("Bad state: Could not load answers (%1). Please try again when ready.").arg(status);
}

// A submission the store accepts, with all the keys it looks for. Tests copy it and spoil one key
// at a time, so a refusal can be traced to that key.
Json submission() {
    return {{"id", submissionId.toStdString()},
            {"form_title", "Contact"},
            {"submitted_at", "2026-03-01T12:30:00Z"},
            {"answers", Json::array({{{"id", "email"}, {"label", "Email"}, {"type", "email"}, {"value", "a@b.org"}}})},
            {"files", Json::array()},
            {"consents", Json::array()}};
}

// Wraps submissions in the reply's envelope. The default cursor becomes a JSON null, the mark of a
// last page; passing a value of another type, such as 12, makes an envelope the store refuses.
Json page(Json submissions, Json next = nullptr) {
    return {{"contract_version", "website-forms-v1"}, {"submissions", std::move(submissions)},
            {"next_before", std::move(next)}};
}

Json attachment(const QString& id = fileId, const char* name = "cv.pdf") {
    return {{"id", id.toStdString()}, {"name", name}};
}

// A file that cannot be opened reads as "<missing>" rather than as empty bytes, so a comparison
// tells a lost file from one that was emptied.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Opening with WriteOnly truncates, so earlier content is gone, and the bytes reach the disk when
// the QFile is destroyed at the end. A failed QVERIFY returns from this helper alone: the test is
// marked failed but its caller runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The permissions of the file at `path` for its owner, its group and others.
QFileDevice::Permissions ownerGroupAndOthers(const QString& path) {
    // The mask drops Qt's "User" bits (0x0700), which repeat the rights of whoever runs the test.
    // A file its owner may read and write reports 0x6600, for example, and comes out as 0x6000,
    // equal to ReadOwner | WriteOwner.
    return QFile::permissions(path) & QFileDevice::Permissions(0x7077);
}

} // namespace

// QTest runs each private slot as a test, takes its rows from the slot of the same name ending in
// _data, and calls init() and cleanup() around each row. Rows therefore share no requests, dialog
// answers or settings.
class FormAnswersStoreTest : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<FakeHttpService> m_service;
    Settings m_settings;
    // What the save dialog was asked to suggest, and what it answers.
    QStringList m_suggested;
    // No value means the user cancelled the dialog, and that is how init() leaves it. A test that
    // expects a file to be written has to set a path first.
    std::optional<QString> m_chosenPath;

    // Gives a store that reads the members as they are now, so change settings before calling it.
    // Used as store().load(...) inside runTask or taskFailure, the temporary lives to the end of
    // that statement and so outlasts the coroutine; a task kept for a later statement would lose
    // its store.
    FormAnswersStore store() {
        return FormAnswersStore(
            token,
            [this](QString suggested) -> QCoro::Task<std::optional<QString>> {
                // The suggestion is a parameter by value, so it is copied into the coroutine's
                // frame. The captured this stays in the lambda object, which has to live as long
                // as the coroutine runs.
                m_suggested.append(suggested);
                co_return m_chosenPath;
            },
            m_settings);
    }

  private slots:
    // The service has to exist before its address can be copied into the settings. A new one for
    // each row also starts with no routes and no recorded requests, which the exact request counts
    // below depend on.
    void init() {
        m_service = std::make_unique<FakeHttpService>();
        m_settings.apiBaseUrl = m_service->url();
        m_suggested.clear();
        m_chosenPath.reset();
    }
    void cleanup() { m_service.reset(); }

    // ---------------------------------------------------------------- the request

    void buildsTheQuery_data() {
        QTest::addColumn<std::optional<QString>>("before");
        QTest::addColumn<FormAnswersScope>("scope");
        QTest::addColumn<QString>("target");
        // A typed empty optional, because QTest checks each cell against its column's type and a
        // bare std::nullopt has a type of its own.
        const std::optional<QString> none;
        QTest::newRow("no option") << none << FormAnswersScope{} << submissionsPath;
        QTest::newRow("forms") << none << FormAnswersScope{.excludeWaitlists = true}
                               << QStringLiteral("/website/submissions?scope=forms");
        QTest::newRow("the cursor x y") << std::optional(QStringLiteral("x y"))
                                        << FormAnswersScope{.excludeWaitlists = true}
                                        << QStringLiteral("/website/submissions?before=x+y&scope=forms");
        // Checks form encoding character by character: + becomes %2B, & becomes %26, = becomes
        // %3D, a space becomes +, and é becomes its two UTF-8 bytes %C3%A9, while ~ stays as it
        // is. A + left bare would be read back as a space.
        QTest::newRow("a cursor of + & = é ~")
            << std::optional(QStringLiteral("a+b&c=d é~")) << FormAnswersScope{}
            << QStringLiteral("/website/submissions?before=a%2Bb%26c%3Dd+%C3%A9~");
        // A cursor that is present but empty still puts its key in the query, without an equals
        // sign. Only an absent cursor leaves the key out, as in the first row.
        QTest::newRow("an empty cursor") << std::optional(QString()) << FormAnswersScope{.excludeWaitlists = true}
                                         << QStringLiteral("/website/submissions?before&scope=forms");
        // The scope comes before trip_id; the targets are compared as text, so the order of the
        // parameters counts.
        QTest::newRow("waitlist of trip-1")
            << none << FormAnswersScope{.waitlistOnly = true, .tripId = QStringLiteral("trip-1")}
            << QStringLiteral("/website/submissions?scope=waitlist&trip_id=trip-1");
        QTest::newRow("every waitlist") << none << FormAnswersScope{.waitlistOnly = true}
                                        << QStringLiteral("/website/submissions?scope=waitlist");
    }
    void buildsTheQuery() {
        QFETCH(std::optional<QString>, before);
        QFETCH(FormAnswersScope, scope);
        QFETCH(QString, target);
        // The path is checked twice, here as the function builds it and below as the service
        // received it, so any encoding added or undone on the way to the wire would show.
        QCOMPARE(formSubmissionsPath(before, scope), target);

        // The route is registered without a query, yet it answers the targets that have one, so a
        // single route serves all the rows.
        m_service->route("GET", submissionsPath, FakeResponse::json(200, encodeJson(page(Json::array()))));
        const Json reply = runTask(store().load(before, scope));
        QCOMPARE_JSON(reply, page(Json::array()));
        QCOMPARE(m_service->requests().size(), 1);
        const RecordedRequest& sent = m_service->requests().constFirst();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(QString::fromLatin1(sent.target), target);
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer session-token-1"));
        QCOMPARE(sent.header("user-agent"), QByteArray("TarnwickOps/1.0"));
        // Names are lowered because HTTP header names ignore case. The whole list is compared in
        // order, so a header added by the network layer, such as an accepted encoding, fails the
        // test.
        QList<QByteArray> names;
        for (const auto& [name, value] : sent.headers)
            names.append(name.toLower());
        QCOMPARE(names, (QList<QByteArray>{"host", "user-agent", "authorization", "connection"}));
        QVERIFY(sent.body.isEmpty());
    }

    void refusesTripIdsBeforeAnyRequest_data() {
        QTest::addColumn<FormAnswersScope>("scope");
        QTest::addColumn<QString>("expected");
        const auto waitlistOf = [](const QString& id) { return FormAnswersScope{.waitlistOnly = true, .tripId = id}; };
        QTest::newRow("a leading hyphen") << waitlistOf(QStringLiteral("-trip")) << invalidTrip;
        // An empty id is refused, while leaving the id out asks for every waitlist, as the query
        // table above shows.
        QTest::newRow("empty") << waitlistOf(QString()) << invalidTrip;
        QTest::newRow("121 characters") << waitlistOf(QString(121, QLatin1Char('a'))) << invalidTrip;
        // A line feed at the very end is worth its own row: in a regular expression, a closing $
        // also matches just before a final line feed.
        QTest::newRow("a line feed") << waitlistOf(QStringLiteral("a\n")) << invalidTrip;
        // A trip id has no meaning outside the waitlist scope, so it is refused even though the id
        // itself is well formed.
        QTest::newRow("without waitlistOnly") << FormAnswersScope{.tripId = QStringLiteral("a")} << invalidTrip;
        QTest::newRow("both scopes") << FormAnswersScope{.waitlistOnly = true, .excludeWaitlists = true}
                                     << QStringLiteral("Invalid argument(s): A load asks for waitlists only or "
                                                       "for none, not both.");
        // The last two rows mark the shortest and the longest id accepted, 1 and 120 characters.
        // An empty expectation means the load succeeds and exactly one request is sent.
        QTest::newRow("a") << waitlistOf(QStringLiteral("a")) << QString();
        QTest::newRow("120 characters") << waitlistOf(QString(120, QLatin1Char('a'))) << QString();
    }
    void refusesTripIdsBeforeAnyRequest() {
        QFETCH(FormAnswersScope, scope);
        QFETCH(QString, expected);
        m_service->route("GET", submissionsPath, FakeResponse::json(200, encodeJson(page(Json::array()))));
        QCOMPARE(taskFailure(store().load(std::nullopt, scope)), expected);
        // A refused scope leaves the service with no request at all, so the check has to come
        // before anything is sent.
        QCOMPARE(m_service->requests().size(), expected.isEmpty() ? 1 : 0);
    }

    // ---------------------------------------------------------------- the reply

    void checksTheReply_data() {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        const auto reply = [](const Json& body) { return FakeResponse::json(200, encodeJson(body)); };
        QTest::newRow("401") << FakeResponse::json(401, R"({"error":"unauthorized"})") << signIn;
        QTest::newRow("403") << FakeResponse::json(403, R"({"error":"forbidden"})") << signIn;
        QTest::newRow("500") << FakeResponse::json(500, "oops") << couldNotLoad(500);
        // The status decides before the size does: this body is 4,097 bytes over the cap of
        // 16,777,216, yet the failure names the 404 and not the size.
        FakeResponse hugeRefusal = FakeResponse::json(404, QByteArray(16777217 + 4096, 'x'));
        hugeRefusal.chunkSize = 1 << 20;
        QTest::newRow("a 404 larger than the cap") << hugeRefusal << couldNotLoad(404);
        // The byte C3 opens a two-byte UTF-8 sequence, but 28, an opening parenthesis, cannot
        // continue one. The JSON around it is well formed, so the encoding alone causes the
        // refusal.
        QTest::newRow("malformed UTF-8")
            << FakeResponse::json(200, "{\"contract_version\":\"website-forms-v1\",\"x\":\"\xC3\x28\"}")
            << QStringLiteral("FormatException");
        QTest::newRow("not JSON") << FakeResponse::json(200, "{") << QStringLiteral("FormatException");
        QTest::newRow("an empty last page") << reply(page(Json::array())) << QString();
        // A missing next_before passes just as a null one does, while a number in its place is
        // refused further down.
        Json withoutNext = page(Json::array({submission()}));
        withoutNext.erase("next_before");
        QTest::newRow("no next_before") << reply(withoutNext) << QString();
        Json extra = page(Json::array({submission()}), "cursor");
        extra["served_by"] = "eu-1";
        extra["submissions"][0]["source"] = "website";
        QTest::newRow("extra keys pass") << reply(extra) << QString();
        QTest::newRow("a numeric next_before") << reply(page(Json::array(), 12)) << invalidResponse;
        Json wrongVersion = page(Json::array());
        wrongVersion["contract_version"] = "website-forms-v2";
        QTest::newRow("another contract") << reply(wrongVersion) << invalidResponse;
        QTest::newRow("submissions not a list") << reply(page(Json::object())) << invalidResponse;
        QTest::newRow("a list at the top") << reply(Json::array()) << invalidResponse;
        // The first submission is valid and the second is not, and the load still fails: one bad
        // submission refuses the page. Faults in the envelope give invalidResponse, those inside a
        // submission invalidAnswer.
        Json noFiles = submission();
        noFiles.erase("files");
        QTest::newRow("a missing files") << reply(page(Json::array({submission(), noFiles}))) << invalidAnswer;
        Json numericId = submission();
        numericId["id"] = 7;
        QTest::newRow("a numeric id") << reply(page(Json::array({numericId}))) << invalidAnswer;
        QTest::newRow("a submission not an object") << reply(page(Json::array({"x"}))) << invalidAnswer;
        // Checking stops at the submission's own shape. The entries of its answers list and the
        // type of submitted_at pass unchecked, so code that shows them has to cope with any JSON
        // value there.
        Json oddEntries = submission();
        oddEntries["answers"] = Json::array({1, "two"});
        oddEntries["submitted_at"] = 5;
        QTest::newRow("entries are not checked") << reply(page(Json::array({oddEntries}))) << QString();
    }
    void checksTheReply() {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        m_service->route("GET", submissionsPath, response);
        const QString failure = taskFailure(store().load(std::nullopt));
        // Rows that expect a FormatException fix the kind of failure only; the detail after the
        // colon may vary, and it is printed if the kind is wrong.
        if (expected == QLatin1String("FormatException"))
            QVERIFY2(failure.startsWith(QStringLiteral("FormatException: ")), qPrintable(failure));
        else
            QCOMPARE(failure, expected);
    }

    // The cap counts the body of a 200 only: 16 MiB is read, one byte more is refused.
    void capsTheReply_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("at the cap") << 16777216 << QString();
        QTest::newRow("one byte over") << 16777217 << tooLarge;
    }
    void capsTheReply() {
        QFETCH(int, size);
        QFETCH(QString, expected);
        QByteArray body = encodeJson(page(Json::array({submission()})));
        // JSON allows white space after its value, so padding with blanks reaches the exact size
        // while the content stays valid. The two rows then differ by one byte and nothing else.
        body.append(QByteArray(size - body.size(), ' '));
        FakeResponse response = FakeResponse::json(200, body);
        response.chunkSize = 1 << 20;
        m_service->route("GET", submissionsPath, response);
        QCOMPARE(taskFailure(store().load(std::nullopt)), expected);
    }

    // The address points at a port that refuses connections. Catching PlatformError is the passing
    // outcome; any other exception leaves the test and fails it.
    void reportsLostConnections() {
        m_settings.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpService::refusedPort()));
        try {
            runTask(store().load(std::nullopt));
            QFAIL("the load succeeded");
        } catch (const PlatformError&) {
        }
    }

    // ---------------------------------------------------------------- attachments

    void suggestsPlainFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suggested");
        // Both kinds of slash separate folders, whatever system the test runs on, and what follows
        // the last one is kept.
        QTest::newRow("a Windows path") << QStringLiteral("C:\\Users\\a\\cv.pdf") << QStringLiteral("cv.pdf");
        QTest::newRow("a folder") << QStringLiteral("uploads/cv.pdf") << QStringLiteral("cv.pdf");
        QTest::newRow("a plain name") << QStringLiteral("Lebenslauf Müller.pdf") << QStringLiteral("Lebenslauf Müller.pdf");
        // Nothing follows the last separator, so the suggestion is empty; the fallback name
        // "attachment" is for names made of points or invisible characters, as in the rows below.
        QTest::newRow("ending in a separator") << QStringLiteral("uploads/") << QString();
        QTest::newRow("..") << QStringLiteral("..") << QStringLiteral("attachment");
        QTest::newRow("a folder then .") << QStringLiteral("uploads\\.") << QStringLiteral("attachment");
        QTest::newRow("a hidden name") << QStringLiteral(".pdf") << QStringLiteral("attachment.pdf");
        QTest::newRow("only invisible characters") << QStringLiteral("\u200B\u202E") << QStringLiteral("attachment");
        QTest::newRow("a line feed") << QStringLiteral("cv\n.pdf") << QStringLiteral("cv.pdf");
        // After the override character the rest is drawn right to left, so this name would look
        // like "invoiceexe.pdf" on screen. Removing the character shows the real ending.
        QTest::newRow("a right-to-left override")
            << QStringLiteral("invoice\u202Efdp.exe") << QStringLiteral("invoicefdp.exe");
        QTest::newRow("isolates and marks") << QStringLiteral("\u2066a\u2069\u200Eb\u200F.txt") << QStringLiteral("ab.txt");
        QTest::newRow("an Arabic letter mark") << QStringLiteral("a\u061Cb.pdf") << QStringLiteral("ab.pdf");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c.txt") << QStringLiteral("abc.txt");
        QTest::newRow("zero-width characters")
            << QStringLiteral("\u200Bc\u200Cv\u200D\u2060\uFEFF\u00AD.pdf") << QStringLiteral("cv.pdf");
        // Invisible characters have to go before the test for "..", or this name would pass that
        // test and turn into ".." afterwards.
        QTest::newRow(".. with a zero-width space") << QStringLiteral("..\u200B") << QStringLiteral("attachment");
        QTest::newRow("a bell and a delete") << QStringLiteral("a\u0007\u007Fb\u0085.txt") << QStringLiteral("ab.txt");
        QTest::newRow("255 bytes stay whole") << QString(251, QLatin1Char('a')) + QStringLiteral(".pdf")
                                               << QString(251, QLatin1Char('a')) + QStringLiteral(".pdf");
        QTest::newRow("over 255 bytes keeps the extension")
            << QString(300, QLatin1Char('a')) + QStringLiteral(".pdf") << QString(251, QLatin1Char('a')) + QStringLiteral(".pdf");
        // The limit counts UTF-8 bytes. With 4 taken by ".pdf", 251 remain; é takes 2 bytes, so
        // 125 letters fit and the name has 254 bytes.
        QTest::newRow("two-byte letters are not split")
            << QString(200, QChar(0xE9)) + QStringLiteral(".pdf") << QString(125, QChar(0xE9)) + QStringLiteral(".pdf");
        // Each emoji takes 4 bytes and ".jpeg" takes 5, so 250 bytes hold 62 of them, 253 bytes in
        // all. Each is also two QChars, so a cut by QChar could leave half a pair.
        QTest::newRow("emoji are not split")
            << QString(QStringLiteral("\U0001F600")).repeated(70) + QStringLiteral(".jpeg")
            << QString(QStringLiteral("\U0001F600")).repeated(62) + QStringLiteral(".jpeg");
        // An e with its accent is one visible character of 3 bytes; 83 of them fill 249 of the 251
        // bytes, and the next is dropped whole.
        QTest::newRow("a letter keeps its combining mark")
            << QStringLiteral("e\u0301").repeated(100) + QStringLiteral(".txt")
            << QStringLiteral("e\u0301").repeated(83) + QStringLiteral(".txt");
        // A single visible character of 601 bytes cannot fit, so here the cut does go inside it: 1
        // byte for the a and 125 marks of 2 bytes fill the 251 exactly.
        QTest::newRow("one character longer than the room is cut inside")
            << QStringLiteral("a") + QString(300, QChar(0x0301)) + QStringLiteral(".pdf")
            << QStringLiteral("a") + QString(125, QChar(0x0301)) + QStringLiteral(".pdf");
        QTest::newRow("a point with its marks cut to a point")
            << QStringLiteral(".") + QString(300, QChar(0x0301)) + QStringLiteral(".") << QStringLiteral("attachment");
        QTest::newRow("a hidden name cut to the limit")
            << QStringLiteral(".") + QString(300, QLatin1Char('x')) + QStringLiteral(".pdf") << QStringLiteral("attachment.pdf");
        QTest::newRow("no extension") << QString(300, QLatin1Char('b')) << QString(255, QLatin1Char('b'));
        // An ending this long gets no protection. The name is cut as a whole to 255 bytes, 2 for
        // "a." and 253 letters.
        QTest::newRow("a long extension is cut with the name")
            << QStringLiteral("a.") + QString(300, QLatin1Char('x')) << QStringLiteral("a.") + QString(253, QLatin1Char('x'));
    }
    void suggestsPlainFileNames() {
        QFETCH(QString, name);
        QFETCH(QString, suggested);
        const QString shown = suggestedAttachmentName(name);
        QCOMPARE(shown, suggested);
        QVERIFY(shown.toUtf8().size() <= 255);
    }

    void checksIdsBeforeTheDialog_data() {
        QTest::addColumn<QString>("submission");
        QTest::addColumn<Json>("file");
        QTest::newRow("an upper-case submission id") << submissionId.toUpper() << attachment();
        QTest::newRow("a short submission id") << submissionId.left(35) << attachment();
        // This id has the right length of 36 characters, so it is the slash that must be noticed;
        // in the request's path it would start a new segment.
        QTest::newRow("a submission id with a slash")
            << submissionId.left(35) + QLatin1Char('/') << attachment();
        QTest::newRow("an upper-case file id") << submissionId << attachment(fileId.toUpper());
        QTest::newRow("a numeric file id") << submissionId << Json{{"id", 5}, {"name", "cv.pdf"}};
        QTest::newRow("no file id") << submissionId << Json{{"name", "cv.pdf"}};
    }
    void checksIdsBeforeTheDialog() {
        QFETCH(QString, submission);
        QFETCH(Json, file);
        // The dialog would answer with a path if it were asked, so the empty list of suggestions
        // below shows that the ids were refused before it.
        m_chosenPath = QStringLiteral("/tmp/never-written");
        QCOMPARE(taskFailure(store().download(submission, file)), invalidAttachment);
        QVERIFY(m_suggested.isEmpty());
        QVERIFY(m_service->requests().isEmpty());
    }

    // Cancelling counts as success, not as a failure. The dialog was still asked, with the folder
    // already taken off the name.
    void cancelledDialogSendsNothing() {
        QCOMPARE(taskFailure(store().download(submissionId, attachment(fileId, "uploads/cv.pdf"))), QString());
        QCOMPARE(m_suggested, QStringList{QStringLiteral("cv.pdf")});
        QVERIFY(m_service->requests().isEmpty());
    }

    void savesTheWholeAttachmentOverAFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cv.pdf"));
        writeFile(path, "older bytes");
        m_chosenPath = path;
        // 300,009 bytes, mostly a control character, so that text conversion or a reply cut short
        // would change the comparison.
        const QByteArray bytes = QByteArray("%PDF-1.4 ") + QByteArray(300000, '\x07');
        m_service->route("GET", filePath, FakeResponse::text(200, bytes, "application/pdf"));

        QCOMPARE(taskFailure(store().download(submissionId, attachment())), QString());
        QCOMPARE(readFile(path), bytes);
        const RecordedRequest& sent = m_service->requests().constFirst();
        QCOMPARE(QString::fromLatin1(sent.target), filePath);
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer session-token-1"));
        // Just the chosen file may be listed, so a partial file left beside it under another name
        // would show.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("cv.pdf")});
    }

    // The file chosen keeps its permissions, and a link chosen is written through.
    void savesAsASaveDialogsUserExpects() {
        QTemporaryDir folder;
        const QString kept = folder.filePath(QStringLiteral("private.pdf"));
        writeFile(kept, "older bytes");
        QVERIFY(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner));
        const QString link = folder.filePath(QStringLiteral("link.pdf"));
        QVERIFY(QFile::link(kept, link));
        m_service->route("GET", filePath, FakeResponse::text(200, "new bytes", "application/pdf"));

        m_chosenPath = kept;
        QCOMPARE(taskFailure(store().download(submissionId, attachment())), QString());
        QCOMPARE(readFile(kept), QByteArray("new bytes"));
        QCOMPARE(ownerGroupAndOthers(kept), QFile::ReadOwner | QFile::WriteOwner);

        // The older bytes are put back so that the second download, through the link, has
        // something to replace; otherwise the new bytes could be left from the first.
        writeFile(kept, "older bytes");
        m_chosenPath = link;
        QCOMPARE(taskFailure(store().download(submissionId, attachment())), QString());
        // Replacing the chosen path by a new file would turn the link into a plain file and leave
        // its target unchanged; both are ruled out here.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(kept), QByteArray("new bytes"));
        QCOMPARE(ownerGroupAndOthers(kept), QFile::ReadOwner | QFile::WriteOwner);
        // Hidden and system entries are listed as well, so leftovers with a leading point or a
        // dangling link would be seen.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
                 (QStringList{QStringLiteral("link.pdf"), QStringLiteral("private.pdf")}));
    }

    void failedFetchLeavesTheFileAlone_data() {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        QTest::newRow("404") << FakeResponse::json(404, R"({"error":"not_found"})") << couldNotLoad(404);
        QTest::newRow("403") << FakeResponse::json(403, "{}") << signIn;
        // The service closes after 1,000 of the 4,096 bytes. "platform" is a marker of this table,
        // not a message: the test accepts any failure text for it.
        FakeResponse broken = FakeResponse::text(200, QByteArray(4096, 'b'), "application/pdf");
        broken.closeAfterBodyBytes = 1000;
        QTest::newRow("a reply that breaks off") << broken << QStringLiteral("platform");
        // Attachments have the same cap as the list of answers, and this body is one byte over it.
        FakeResponse huge = FakeResponse::text(200, QByteArray(16777217, 'b'), "application/pdf");
        huge.chunkSize = 1 << 20;
        QTest::newRow("over the cap") << huge << tooLarge;
    }
    void failedFetchLeavesTheFileAlone() {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cv.pdf"));
        writeFile(path, "older bytes");
        m_chosenPath = path;
        m_service->route("GET", filePath, response);
        const QString failure = taskFailure(store().download(submissionId, attachment()));
        if (expected == QLatin1String("platform"))
            QVERIFY(!failure.isEmpty());
        else
            QCOMPARE(failure, expected);
        // Whether the fetch fails at the status, in mid-body or at the cap, the user's older file
        // keeps its bytes.
        QCOMPARE(readFile(path), QByteArray("older bytes"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("cv.pdf")});
    }

    void reportsAFileThatCannotBeWritten() {
        QTemporaryDir folder;
        // A folder stands where the file should go.
        const QString path = folder.filePath(QStringLiteral("taken"));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("taken")));
        m_chosenPath = path;
        m_service->route("GET", filePath, FakeResponse::text(200, "bytes", "application/pdf"));
        try {
            runTask(store().download(submissionId, attachment()));
            QFAIL("the download succeeded");
        } catch (const PlatformError& error) {
            // The fetch itself succeeds here, so the failure comes from writing. Only the presence
            // of a message is checked, as its wording may depend on the system.
            QVERIFY(!error.message().isEmpty());
        }
    }
};

// A QCoreApplication is enough, as the save dialog is replaced by a lambda and no widget is made.
QTEST_GUILESS_MAIN(FormAnswersStoreTest)
#include "form-answers-store-test.moc"
