#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/stand-in-sample.h"
#include "support/stand-in-session.h"
#include "support/task-failure.h"
#include "website-editor/form-answers/form-answers-store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString reefTrip = QStringLiteral("trip-reef-rescue-2025");

// Gives the value of the first answer whose id is "waitlist_trip_id", or an empty string without
// one. The tests below tell waitlist submissions from the others by that emptiness alone.
QString waitlistTripOf(const Json& submission) {
    for (const Json& answer : submission["answers"]) {
        if (answer["id"] == "waitlist_trip_id")
            return textOf(answer["value"]);
    }
    return {};
}

// The ids of the sample's submissions that `keep` takes, in the sample's order.
QStringList sampleIds(const std::function<bool(const Json&)>& keep) {
    QStringList ids;
    const Json sample = standInSampleFile(QStringLiteral("form-submissions.json"));
    for (const Json& submission : sample["submissions"]) {
        if (keep(submission))
            ids.append(textOf(submission["id"]));
    }
    return ids;
}

} // namespace

// The form submissions of the stand-in API service, read through the console's own store.
class StandInFormSubmissionsTest : public QObject {
    Q_OBJECT
  private:
    StandInSession m_run;
    // The path the store's callback answers with when asked where to save; unset, the callback
    // gives no path.
    std::optional<QString> m_savePath;

    // The callback copies m_savePath while the store is built, so a later change does not reach
    // it. The store is returned by value, and running its task in the same expression as store()
    // keeps it alive until the task is done.
    FormAnswersStore store() const {
        return FormAnswersStore(
            m_run.token, [path = m_savePath](QString) -> QCoro::Task<std::optional<QString>> { co_return path; },
            m_run.settings);
    }

    // Every page of a listing, following the cursors: the ids in order, and
    // each cursor the service gave.
    struct Listing {
        QStringList ids;
        QStringList cursors;
        bool samplePathServed = false;
    };
    // Starts without a cursor and passes each page's next_before to the next load; a value that is
    // not a string ends the listing.
    Listing allPages(const FormAnswersScope& scope) const {
        Listing listing;
        std::optional<QString> before;
        // The loop stops once it has 20 cursors, so a service that kept giving cursors would fail
        // the id comparison instead of hanging the test.
        do {
            const Json page = runTask(store().load(before, scope));
            // "file" is the sample's own path to an attachment's bytes. It is looked for on every
            // page because the service must not pass it on.
            for (const Json& submission : page["submissions"]) {
                for (const Json& file : submission["files"])
                    listing.samplePathServed = listing.samplePathServed || file.contains("file");
                listing.ids.append(textOf(submission["id"]));
            }
            before = page["next_before"].is_string() ? std::optional(textOf(page["next_before"])) : std::nullopt;
            if (before)
                listing.cursors.append(*before);
        } while (before && listing.cursors.size() < 20);
        return listing;
    }

  private slots:
    void init() {
        QVERIFY2(m_run.start(), m_run.standIn.output().constData());
        // One test object runs all the tests, so a path set by an earlier one would otherwise
        // remain.
        m_savePath.reset();
    }
    void cleanup() { m_run.standIn.stop(); }

    void pagesThroughEachScope() {
        const Listing all = allPages({});
        QCOMPARE(all.ids, sampleIds([](const Json&) { return true; }));
        // Two cursors mean at least three pages, so a cursor taken from a followed page is used as
        // well as the first.
        QVERIFY(all.cursors.size() >= 2);
        QVERIFY(!all.samplePathServed);
        // The cursors are the service's own, with a blank and a "+" to carry through the query.
        for (const QString& cursor : all.cursors)
            QVERIFY(cursor.contains(QLatin1Char(' ')) && cursor.contains(QLatin1Char('+')));
        // The two flags split the sample: a submission without a waitlist trip belongs here, one
        // with a trip in the listing below.
        QCOMPARE(allPages({.excludeWaitlists = true}).ids,
                 sampleIds([](const Json& s) { return waitlistTripOf(s).isEmpty(); }));
        QCOMPARE(allPages({.waitlistOnly = true}).ids,
                 sampleIds([](const Json& s) { return !waitlistTripOf(s).isEmpty(); }));
        const QStringList reef = allPages({.waitlistOnly = true, .tripId = reefTrip}).ids;
        QCOMPARE(reef, sampleIds([](const Json& s) { return waitlistTripOf(s) == reefTrip; }));
        // Without this, two empty lists would pass the comparison above.
        QVERIFY(reef.size() >= 2);
        // An unknown trip gives an empty listing, not an error.
        QVERIFY(allPages({.waitlistOnly = true, .tripId = QStringLiteral("trip-unknown")}).ids.isEmpty());
    }

    void refusesCursorsItDidNotGive() {
        // The empty QString is still passed as a cursor, unlike std::nullopt, which asks for the
        // first page. The last one has both a blank and a "+", so looking right is not enough.
        for (const QString& cursor : {QStringLiteral("older than"), QString(), QStringLiteral("older than+x")}) {
            QCOMPARE(taskFailure(store().load(cursor, {.excludeWaitlists = true})),
                     QStringLiteral("Bad state: Could not load answers (400). Please try again when ready."));
        }
        // A cursor of one listing is not one of another's.
        const Json forms = runTask(store().load(std::nullopt, {.excludeWaitlists = true}));
        // The check below needs a real cursor, so the listing without waitlists must have more
        // than one page.
        QVERIFY(forms["next_before"].is_string());
        QCOMPARE(taskFailure(store().load(textOf(forms["next_before"]), {.waitlistOnly = true})),
                 QStringLiteral("Bad state: Could not load answers (400). Please try again when ready."));
    }

    void savesAnAttachmentsBytes() {
        const Json sample = standInSampleFile(QStringLiteral("form-submissions.json"));
        QTemporaryDir folder;
        int saved = 0;
        for (const Json& submission : sample["submissions"]) {
            for (const Json& file : submission["files"]) {
                // Set before store() is called, which copies it. The counter gives saved-0,
                // saved-1 and so on, so no download can pass on the bytes of an earlier one.
                m_savePath = folder.filePath(QStringLiteral("saved-%1").arg(saved++));
                // An empty text from taskFailure means that the task succeeded.
                QCOMPARE(taskFailure(store().download(textOf(submission["id"]), file)), QString());
                QFile original(standInSampleDir + QLatin1Char('/') + textOf(file["file"]));
                QVERIFY(original.open(QIODevice::ReadOnly));
                QFile written(*m_savePath);
                QVERIFY(written.open(QIODevice::ReadOnly));
                QCOMPARE(written.readAll(), original.readAll());
            }
        }
        // Guards against a sample without attachments, for which the loops would check nothing.
        QVERIFY(saved >= 2);

        m_savePath = folder.filePath(QStringLiteral("missing"));
        const Json& first = sample["submissions"][0];
        // The submission exists and only the attachment id is unknown, so the 404 is about the
        // attachment.
        QCOMPARE(taskFailure(store().download(textOf(first["id"]),
                                              {{"id", "00000000-0000-4000-8000-000000000000"}, {"name", "x.pdf"}})),
                 QStringLiteral("Bad state: Could not load answers (404). Please try again when ready."));
        // A path was on offer, yet a failed download must not leave a file there.
        QVERIFY(!QFile::exists(*m_savePath));
    }

    void refusesCallersWithoutASession() {
        // Replaces the token of the run before store() reads it. The refusal then asks for a
        // sign-in instead of giving a status number.
        m_run.token = QStringLiteral("not-a-session");
        QCOMPARE(taskFailure(store().load(std::nullopt)),
                 QStringLiteral("Sign in with an Ops administrator account to read answers."));
    }
};

QTEST_GUILESS_MAIN(StandInFormSubmissionsTest)
#include "stand-in-form-submissions-test.moc"
