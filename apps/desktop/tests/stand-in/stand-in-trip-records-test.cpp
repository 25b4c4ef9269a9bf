/*
 * Checks the records kept beside a trip (intake forms, preparation notes, payment schedule and
 * e-mails) and the template libraries, through the console's own stores. The record kinds follow
 * one protocol, so a table gives each its load and save calls and its texts, and the same test
 * bodies run for every row. A record has version 0 until its first save; each accepted save must
 * name the current version and raises it by one. Invalid bodies and unknown paths go out by plain
 * HTTP, so the answer is the service's own. The Alpine trip stands for existing records, the
 * Bighorn trip for none yet.
 */
#include "foundation/errors.h"
#include "foundation/http-exchange.h"
#include "foundation/sha256.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/run-task.h"
#include "support/stand-in-sample.h"
#include "support/stand-in-session.h"
#include "support/task-failure.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/trips/trip-email-store.h"
#include "website-editor/trips/trip-intake-store.h"
#include "website-editor/trips/trip-payment-schedule-store.h"
#include "website-editor/trips/trip-preparation-store.h"

#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

const QString alpine = QStringLiteral("trip-alpine-medicine-2026");
const QString bighorn = QStringLiteral("trip-bighorn-2026");
// An id the sample does not use, for the answers about a trip outside the catalogue.
const QString unknownTrip = QStringLiteral("trip-not-in-the-catalogue");

// One kind of trip record, reached through the console's own store.
struct RecordKind {
    // The key of the data in the loaded and saved replies, and also in the sample file's record.
    const char* dataKey;
    // Token and settings are arguments, so a test can call the same kind with a session the
    // service rejects.
    std::function<QCoro::Task<Json>(const Settings&, const QString& token, const QString& tripId)> load;
    // The version is the one the caller last loaded; the service refuses the save when it is no
    // longer current.
    std::function<QCoro::Task<Json>(const Settings&, const QString& token, const QString& tripId, qint64 version,
                                    Json data)>
        save;
    // Data the service accepts, other than the sample's.
    Json edited;
    // The failure text of a save under an old version. Each store words it in its own way.
    QString conflict;
    // The failure text for a trip outside the catalogue, the same for loading and saving.
    QString notInCatalog;
    // A session the service does not know.
    QString rejected = QStringLiteral("An active Ops connection is required.");
};

// The keys serve as row names and as lookup keys of the tests, so they must match exactly. The
// initialisers follow the order of the struct's members; a kind that leaves out the last one gets
// the default text for a rejected session.
QMap<QString, RecordKind> recordKinds() {
    QMap<QString, RecordKind> kinds;
    kinds.insert(QStringLiteral("intake"),
                 {"forms",
                  [](const Settings& settings, const QString& token, const QString& trip) {
                      return TripIntakeStore(token, settings).load(trip);
                  },
                  [](const Settings& settings, const QString& token, const QString& trip, qint64 version, Json forms) {
                      return TripIntakeStore(token, settings).save(trip, version, std::move(forms));
                  },
                  Json::array({intakeForm("arrival"), intakeForm("departure", 3)}),
                  QStringLiteral("Bad state: This intake or template changed elsewhere. Your edits are retained; "
                                 "load the saved website before replacing them."),
                  QStringLiteral("Bad state: Save this trip’s Spots & payments configuration before adding intake "
                                 "forms.")});
    // This store and the payment schedule's load through request(), the other two through load();
    // the table hides the difference from the tests.
    kinds.insert(QStringLiteral("preparation"),
                 {"notes",
                  [](const Settings& settings, const QString& token, const QString& trip) {
                      return TripPreparationStore(token, settings).request(trip);
                  },
                  [](const Settings& settings, const QString& token, const QString& trip, qint64 version, Json notes) {
                      return TripPreparationStore(token, settings).save(trip, version, std::move(notes));
                  },
                  Json::array({preparationNote("visa"), preparationNote("insurance")}),
                  QStringLiteral("Bad state: Preparation notes changed elsewhere. Your edits are kept here; copy any "
                                 "edits you want to keep before loading the saved website again."),
                  QStringLiteral("Bad state: Save this trip’s Spots & payments configuration before adding "
                                 "preparation notes.")});
    // The only kind whose data is a single object and not a list. The edited data is the valid
    // fixture with another way of collecting.
    kinds.insert(QStringLiteral("payment schedule"),
                 {"schedule",
                  [](const Settings& settings, const QString& token, const QString& trip) {
                      return TripPaymentScheduleStore(token, settings).request(trip);
                  },
                  [](const Settings& settings, const QString& token, const QString& trip, qint64 version,
                     Json schedule) {
                      return TripPaymentScheduleStore(token, settings).save(trip, version, std::move(schedule));
                  },
                  patched(paymentSchedule(), {set("/collection", R"("payment_request")")}),
                  QStringLiteral("Bad state: Payment settings changed elsewhere. Your edits are kept here; copy any "
                                 "edits you want to keep before loading the saved website again."),
                  QStringLiteral("Bad state: Save this trip’s Spots & payments configuration before configuring "
                                 "final payments.")});
    // The last initialiser replaces the default text for a rejected session, because the e-mail
    // store speaks of a session and not of a connection.
    kinds.insert(QStringLiteral("emails"),
                 {"emails",
                  [](const Settings& settings, const QString& token, const QString& trip) {
                      return TripEmailStore(token, settings).load(trip);
                  },
                  [](const Settings& settings, const QString& token, const QString& trip, qint64 version, Json emails) {
                      return TripEmailStore(token, settings).save(trip, version, std::move(emails));
                  },
                  Json::array({tripEmail("visa-reminder", 30), tripEmail("welcome", 0)}),
                  QStringLiteral("Bad state: This email changed elsewhere. Your edits are retained; reopen the saved "
                                 "timeline before replacing it."),
                  QStringLiteral("Bad state: Save this trip’s Spots & payments configuration first."),
                  QStringLiteral("An active Ops session is required.")});
    return kinds;
}

// The start date of a trip of the sample catalogue.
Json sampleStartDate(const QString& tripId) {
    const Json catalogue = standInSampleFile(QStringLiteral("sandbox-trips.json"));
    for (const Json& trip : catalogue["trips"]) {
        if (trip["trip_id"] == tripId.toStdString())
            return trip["start_date"];
    }
    // A trip that is not found gives a JSON null, so a comparison with a real date fails instead
    // of passing unnoticed.
    return nullptr;
}

} // namespace

// The trips' intake forms, preparation notes and payment schedules and the
// intake template library of the stand-in services, driven by the console's own stores.
class StandInTripRecordsTest : public QObject {
    Q_OBJECT
  private:
    StandInSession m_run;

    // Loads with the session's valid token; tests of a rejected session call the kind's own
    // function.
    Json load(const RecordKind& kind, const QString& tripId) {
        return runTask(kind.load(m_run.settings, m_run.token, tripId));
    }

  private slots:
    void init() { QVERIFY2(m_run.start(), m_run.standIn.output().constData()); }
    void cleanup() { m_run.standIn.stop(); }

    void kinds_data() {
        QTest::addColumn<QString>("kind");
        // Each kind becomes a row of its own, so it runs between its own init and cleanup, on a
        // newly started service. keys() returns a list by value, which the loop keeps alive after
        // the map is gone.
        for (const QString& kind : recordKinds().keys())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    // The sample's Alpine Medicine trip has each record; another trip of the catalogue has none yet.
    void kinds() {
        QFETCH(QString, kind);
        // The entry is copied because the map is a temporary that ends with this statement.
        const RecordKind record = recordKinds()[kind];
        const Json sample = standInSampleFile(QStringLiteral("sandbox-trip-records.json"));
        // The sample file writes the key with a hyphen: "payment schedule" becomes
        // "payment-schedule", while the other kinds use their name unchanged.
        const std::string name = kind == QLatin1String("payment schedule") ? "payment-schedule" : kind.toStdString();
        const Json seeded = load(record, alpine);
        QCOMPARE_JSON(seeded[record.dataKey], sample["trips"][alpine.toStdString()][name][record.dataKey]);
        // A record that exists has been saved at least once, so its version is 1 or more; 0 is
        // left for a trip without one.
        QVERIFY(seeded["version"].get<qint64>() >= 1);
        // The start date is compared only where the reply has it. It must be the catalogue's, as
        // the records in the sample are looked up without one.
        if (seeded.contains("start_date"))
            QCOMPARE_JSON(seeded["start_date"], sampleStartDate(alpine));

        const Json none = load(record, bighorn);
        QCOMPARE_JSON(none["version"], 0);
        // Without a record a list kind answers an empty list, and the schedule, being one object,
        // answers null. The key is made a std::string because comparing two char pointers would
        // compare addresses, not text.
        QCOMPARE_JSON(none[record.dataKey], std::string(record.dataKey) == "schedule" ? Json() : Json::array());
    }

    // Load, save with the loaded version, load again: the saved data at the
    // next version. A save with the old version is refused; a trip outside the
    // catalogue has no records.
    void roundTrips_data() { kinds_data(); }
    void roundTrips() {
        QFETCH(QString, kind);
        const RecordKind record = recordKinds()[kind];
        // The Alpine trip replaces an existing record; the Bighorn trip creates one, going from
        // version 0 to 1.
        for (const QString& trip : {alpine, bighorn}) {
            const Json loaded = load(record, trip);
            const qint64 version = loaded["version"].get<qint64>();
            const Json saved = runTask(record.save(m_run.settings, m_run.token, trip, version, record.edited));
            QCOMPARE_JSON(saved["version"], version + 1);
            QCOMPARE_JSON(saved[record.dataKey], record.edited);
            const Json again = load(record, trip);
            // The whole replies are compared, so the answer to a save has to hold everything that
            // a later load gives.
            QCOMPARE_JSON(again, saved);

            // The old version comes with the data that belonged to it, as from an editor that
            // never saw the save. For the Bighorn trip that is version 0 with an empty list or
            // null.
            QCOMPARE(taskFailure(record.save(m_run.settings, m_run.token, trip, version, loaded[record.dataKey])),
                     record.conflict);
            // Loading again shows that the refused save changed neither the data nor the version.
            QCOMPARE_JSON(load(record, trip), again);
        }
        QCOMPARE(taskFailure(record.load(m_run.settings, m_run.token, unknownTrip)), record.notInCatalog);
        // Version 0 is right for a trip without records, so the refusal is about the trip and not
        // about a conflict.
        QCOMPARE(taskFailure(record.save(m_run.settings, m_run.token, unknownTrip, 0, record.edited)), record.notInCatalog);
        // The Alpine trip has every record, so only the unknown session can cause this failure.
        QCOMPARE(taskFailure(record.load(m_run.settings, QStringLiteral("not-a-session"), alpine)), record.rejected);
    }

    // A body that breaks its contract is refused with 400 and changes nothing.
    void refusesInvalidRecords_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Json>("body");
        const QString intake = QStringLiteral("/sandbox/trips/trip-bighorn-2026/intake");
        const QString preparation = QStringLiteral("/sandbox/trips/trip-bighorn-2026/preparation");
        const QString payment = QStringLiteral("/sandbox/trips/trip-bighorn-2026/payment-schedule");
        // A body the service would take: the Bighorn trip has no record, so version 0 is current.
        // Each row then breaks one thing in a copy, which makes that change the reason for the
        // refusal. The other three base bodies below are built in the same way.
        const Json forms{{"contract_version", "tarnwick-trip-intake-v1"},
                         {"mode", "sandbox"},
                         {"expected_version", 0},
                         {"forms", Json::array({intakeForm("f")})}};
        // The values given to set() are JSON text, so the raw string holds two quotation marks and
        // means an empty text.
        QTest::newRow("question without wording") << intake << patched(forms, {set("/forms/0/questions/0/label", R"("")")});
        QTest::newRow("choice question of one choice")
            << intake << patched(forms, {removed("/forms/0/questions/1/choices/1")});
        // The other contract's name is one the service knows, from the preparation notes, but it
        // does not belong to this path.
        QTest::newRow("intake of another contract")
            << intake << patched(forms, {set("/contract_version", R"("tarnwick-trip-preparation-v1")")});
        QTest::newRow("live mode") << intake << patched(forms, {set("/mode", R"("live")")});
        // The key names the right trip and is still refused: the body may hold no keys beyond
        // those of its contract.
        QTest::newRow("extra key") << intake << patched(forms, {set("/trip_id", R"("trip-bighorn-2026")")});
        // The digit is right but quoted, so it is a text; the service does not convert it to a
        // number.
        QTest::newRow("version as text") << intake << patched(forms, {set("/expected_version", R"("0")")});
        const Json notes{{"contract_version", "tarnwick-trip-preparation-v1"},
                         {"mode", "sandbox"},
                         {"expected_version", 0},
                         {"notes", Json::array({preparationNote("n")})}};
        // The date has the right form but no February has 30 days, so a check of the pattern alone
        // would let it pass.
        QTest::newRow("note on 2025-02-30") << preparation << patched(notes, {set("/notes/0/date", R"("2025-02-30")")});
        // U+FEFF has no visible shape, so the title would look like plain "Kit" on screen.
        // jsonString turns the text into the JSON form that set() takes.
        QTest::newRow("note title with a byte order mark")
            << preparation << patched(notes, {set("/notes/0/title", jsonString(QStringLiteral("Kit\uFEFF")))});
        const Json schedule{{"contract_version", "tarnwick-trip-payment-schedule-v1"},
                            {"mode", "sandbox"},
                            {"expected_version", 0},
                            {"schedule", paymentSchedule()}};
        QTest::newRow("manual collection") << payment << patched(schedule, {set("/schedule/collection", R"("manual")")});
        // In the raw string the backslash and n stay two characters; they become a line feed only
        // when the JSON is parsed.
        QTest::newRow("subject with a line feed")
            << payment << patched(schedule, {set("/schedule/automated_emails/automatic/0/subject", R"("a\nb")")});
        // A missing key is not the same as null, which is how the service shows a trip without a
        // schedule.
        QTest::newRow("no schedule key") << payment << patched(schedule, {removed("/schedule")});
        const QString emails = QStringLiteral("/sandbox/trips/trip-bighorn-2026/emails");
        const Json list{{"contract_version", "tarnwick-trip-emails-v1"},
                        {"mode", "sandbox"},
                        {"expected_version", 0},
                        {"emails", Json::array({tripEmail("e")})}};
        QTest::newRow("e-mail 3651 days before") << emails << patched(list, {set("/emails/0/days_before_start", "3651")});
        QTest::newRow("e-mail subject with a line feed") << emails << patched(list, {set("/emails/0/subject", R"("a\nb")")});
        // Index 1 is just past the only e-mail, so this adds a second one, equal to the first, and
        // both share an id.
        QTest::newRow("e-mails twice under one id")
            << emails << patched(list, {set("/emails/1", encodeJson(tripEmail("e")))});
    }
    void refusesInvalidRecords() {
        QFETCH(QString, path);
        QFETCH(Json, body);
        const HttpReply reply = m_run.standIn.exchange(m_run.settings.apiBaseUrl, "PUT", path, encodeJson(body), m_run.token);
        QCOMPARE(reply.status, 400);
        // The same path answers a GET with the record. Version 0 shows that the refused body was
        // not stored, not even in part.
        const HttpReply after = m_run.standIn.exchange(m_run.settings.apiBaseUrl, "GET", path, {}, m_run.token);
        QCOMPARE(after.status, 200);
        QCOMPARE_JSON(parseJson(after.body)["version"], 0);
    }

    // Paths of a trip that name no record, or more than one segment past the
    // trip, are no endpoint; the catalogue's own save takes no further segment.
    void unknownPaths_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // The method is wrapped in QByteArray because a bare literal would be stored as a QString,
        // which does not match the column's type.
        QTest::newRow("unknown record") << QByteArray("GET") << QStringLiteral("/sandbox/trips/trip-bighorn-2026/flights");
        QTest::newRow("catalogue save with a record")
            << QByteArray("PUT") << QStringLiteral("/sandbox/trips/trip-bighorn-2026/intake/extra");
        QTest::newRow("catalogue save with a slash") << QByteArray("PUT") << QStringLiteral("/sandbox/trips/trip-bighorn-2026/");
        QTest::newRow("records by POST") << QByteArray("POST") << QStringLiteral("/sandbox/trips/trip-bighorn-2026/intake");
    }
    void unknownPaths() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // A real trip serves as the body of the writing requests, so the 404 comes from the path
        // or method and not from a faulty trip. A GET is sent without a body.
        const Json trip = standInSampleFile(QStringLiteral("sandbox-trips.json"))["trips"][1];
        const HttpReply reply = m_run.standIn.exchange(m_run.settings.apiBaseUrl, method, path,
                                                   method == "GET" ? std::nullopt : std::optional(encodeJson(trip)), m_run.token);
        QCOMPARE(reply.status, 404);
    }

    // The library of the sample's two templates; a saved template is answered
    // alone, replaces the one of its id, and is listed after the others.
    void intakeTemplates() {
        const TripIntakeStore store(m_run.token, m_run.settings);
        const Json sample = standInSampleFile(QStringLiteral("sandbox-trip-records.json"))["intake_templates"];
        // The test uses sample[0] and sample[1] by index and compares the whole library, so it
        // first makes sure there are exactly two.
        QCOMPARE(sample.size(), std::size_t(2));
        QCOMPARE_JSON(runTask(store.templates()), sample);

        const Json added = intakeTemplate("intake-template-1760000000000000", "Arrival check");
        QCOMPARE_JSON(runTask(store.saveTemplate(added)), added);
        // The copy keeps its id, so saving it replaces the first template instead of adding one.
        Json renamed = sample[0];
        renamed["name"] = "Medical history (long)";
        QCOMPARE_JSON(runTask(store.saveTemplate(renamed)), renamed);
        // The renamed template keeps its place at the front, although it was saved last; only the
        // new id goes to the end.
        QCOMPARE_JSON(runTask(store.templates()), Json::array({renamed, sample[1], added}));

        Json invalid{{"contract_version", "tarnwick-intake-templates-v1"}, {"mode", "sandbox"}, {"template", added}};
        // The template was accepted above with its questions; without them the service refuses it.
        invalid["template"]["questions"] = Json::array();
        QCOMPARE(m_run.standIn.exchange(m_run.settings.apiBaseUrl, "POST", QStringLiteral("/sandbox/intake-templates"),
                                    encodeJson(invalid), m_run.token)
                     .status,
                 400);
    }

    // The sample's trip whose first e-mail save is kept but not scheduled: the
    // list is saved under the old version, and the repeat with that version succeeds.
    void emailSchedulingNotConfirmed() {
        const QString ski = QStringLiteral("trip-backcountry-ski");
        const TripEmailStore store(m_run.token, m_run.settings);
        const Json emails = Json::array({tripEmail("avalanche-course", 45)});
        // Version 0 before the save is what makes the later checks telling: the failed save must
        // leave it there.
        QCOMPARE_JSON(runTask(store.load(ski))["version"], 0);
        QCOMPARE(taskFailure(store.save(ski, 0, emails)),
                 QStringLiteral("Bad state: Events were saved, but scheduling was not confirmed. Choose Save event "
                                "again to retry scheduling."));
        // The e-mails are stored but the version has not moved. That is why the retry can go out
        // with the version the editor already has and meets no conflict.
        const Json kept = runTask(store.load(ski));
        QCOMPARE_JSON(kept["version"], 0);
        QCOMPARE_JSON(kept["emails"], emails);
        const Json saved = runTask(store.save(ski, 0, emails));
        QCOMPARE_JSON(saved["version"], 1);
        // An empty list is a valid save and counts like others: it takes the trip from version 1
        // to 2, not back to 0.
        QCOMPARE_JSON(runTask(store.save(ski, 1, Json::array()))["version"], 2);
    }

    // Trip e-mail templates are saved one at a time; the timeline's template
    // list is the stand-in catalogue's, without its payment confirmation.
    void emailTemplates() {
        const TripEmailStore store(m_run.token, m_run.settings);
        const Json added = tripEmailTemplate("email-template-1760000000000000", "Arrival day");
        QCOMPARE_JSON(runTask(store.saveTemplate(added)), added);
        Json invalid{{"contract_version", "tarnwick-trip-email-templates-v1"}, {"mode", "sandbox"}, {"template", added}};
        // The leading space is the only difference from the template accepted above, so the
        // service refuses the name and does not trim it.
        invalid["template"]["name"] = " Padded";
        QCOMPARE(m_run.standIn.exchange(m_run.settings.apiBaseUrl, "POST", QStringLiteral("/sandbox/trip-email-templates"),
                                    encodeJson(invalid), m_run.token)
                     .status,
                 400);

        const Json catalogue = standInSampleFile(QStringLiteral("email-templates.json"))["templates"];
        Json expected = Json::array();
        for (const Json& entry : catalogue) {
            if (entry["payment_confirmation"] == true)
                continue;
            // The timeline's id is made from the entry's kind and the SHA-256 of its catalogue id
            // in hex: kind "welcome" gives "email-welcome-" followed by the hash. Name, subject
            // and body are taken over unchanged.
            expected.push_back({{"id", "email-" + entry["kind"].get<std::string>() + "-" +
                                           sha256Hex(QByteArray::fromStdString(entry["id"].get<std::string>())).toStdString()},
                                {"name", entry["name"]},
                                {"subject", entry["subject"]},
                                {"body", entry["body"]}});
        }
        // Exactly one entry was left out. The check guards the comparison below: with no payment
        // confirmation in the sample, it would not show that one is dropped.
        QVERIFY(expected.size() + 1 == catalogue.size());
        // The template saved at the start of the test is not in this list, which holds only the
        // catalogue's entries, in their order.
        QCOMPARE_JSON(runTask(store.templates()), expected);
    }

    // With a state folder, saved records and templates outlive the run.
    void keptBetweenRuns() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList keeping{QStringLiteral("--state"), dir.path()};
        // The service started by init has no state folder; this start gives it one before anything
        // is saved.
        QVERIFY2(m_run.start(keeping), m_run.standIn.output().constData());
        const RecordKind notes = recordKinds()[QStringLiteral("preparation")];
        // Version 0 is right here because the Bighorn trip has no notes in the sample.
        const Json saved = runTask(notes.save(m_run.settings, m_run.token, bighorn, 0, notes.edited));
        const Json added = intakeTemplate("intake-template-kept", "Kept");
        runTask(TripIntakeStore(m_run.token, m_run.settings).saveTemplate(added));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sandbox-trip-records.json"))));

        // The second start gets the same folder, so what it knows beyond the sample must come from
        // there.
        QVERIFY2(m_run.start(keeping), m_run.standIn.output().constData());
        QCOMPARE_JSON(load(notes, bighorn), saved);
        // A new template is listed after those of the sample, so the kept one is the last.
        QCOMPARE_JSON(runTask(TripIntakeStore(m_run.token, m_run.settings).templates()).back(), added);

        // A start without the folder shows the sample alone again, with no notes for this trip:
        // the saved records live only in the state folder.
        QVERIFY2(m_run.start(), m_run.standIn.output().constData());
        QCOMPARE_JSON(load(notes, bighorn)["version"], 0);
    }
};

QTEST_GUILESS_MAIN(StandInTripRecordsTest)
#include "stand-in-trip-records-test.moc"
