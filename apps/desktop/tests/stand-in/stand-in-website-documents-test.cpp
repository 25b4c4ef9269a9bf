/*
 * Checks saving and loading of the website from end to end: a WebsiteStore loads the documents
 * from a service started for each test, an EditorState takes them as a snapshot and is edited, and
 * the records it gives go back through a store. A store remembers the document versions of its
 * last load or save, so the order of loads and saves, and which store makes them, decides whether
 * a save is accepted. The refusal tests use this with a second store that has fallen behind and
 * with one that has loaded nothing, then read the website again to see what stands.
 */
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/run-task.h"
#include "support/sample-website.h"
#include "support/stand-in-session.h"
#include "support/task-failure.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/website-store.h"

#include <QTest>

namespace {

const QString conflict = QStringLiteral("Bad state: A newer website draft was saved elsewhere. Load the "
                                        "saved website before saving your changes.");

Json asList(const QList<Json>& items) {
    // Made an array before anything is added, so that an empty list compares as an empty array and
    // not as null.
    Json list = Json::array();
    for (const Json& item : items)
        list.push_back(item);
    return list;
}

// The save records without the archived ones, as a later load reads them back.
QList<Json> liveRecords(const QList<Json>& records) {
    QList<Json> live;
    for (const Json& record : records) {
        if (record["archived"] == false)
            live.append(record);
    }
    return live;
}

} // namespace

// The saved website documents of the stand-in services, driven by the console's own store.
class StandInWebsiteDocumentsTest : public QObject {
    Q_OBJECT
  private:
    StandInSession m_run;

    // An editor state loaded from the service through `store`.
    void loadInto(WebsiteStore& store, EditorState& state) {
        // The load does two things: it gives the documents for the editor, and it leaves their
        // versions in the store. A test that saves this state later has to do so through the same
        // store.
        state.loadSavedSnapshot(savedSnapshot(asList(runTask(store.load(m_run.token)))));
    }

    // Dates for the sample's undated trip: a trip without dates cannot be saved.
    static void dateTheUndatedTrip(EditorState& state) {
        TripDraft& ski = *tripWithId(state, "trip-backcountry-ski");
        state.editTrip(ski, [&] {
            ski.startDate = "2027-01-10";
            ski.endDate = "2027-01-16";
        });
    }

  private slots:
    // A fresh service, seeded from the sample, and a session of its active account, per test.
    void init() {
        QVERIFY2(m_run.start(), m_run.standIn.output().constData());
    }
    // Stopped here and not at the end of each test, because a failing QCOMPARE returns from the
    // test at once.
    void cleanup() { m_run.standIn.stop(); }

    void loadsTheSampleWebsite() {
        WebsiteStore store(m_run.settings);
        const Json sample = sampleWebsiteDocuments();
        QCOMPARE_JSON(asList(runTask(store.load(m_run.token))), sample);
        // The load fills the store's table of versions, one entry for each document of the sample;
        // a later save is measured against these numbers.
        QCOMPARE(store.versions().value("__site_frame__"), 7);
        QCOMPARE(store.versions().value("page-gallery"), 5);
        QCOMPARE(store.versions().size(), qsizetype(sample.size()));
    }

    // Loaded, edited and saved, the website reads back with exactly the edits.
    void savedEditsReadBack() {
        WebsiteStore store(m_run.settings);
        EditorState state;
        loadInto(store, state);

        dateTheUndatedTrip(state);
        state.editHome([&] { state.home()->subtitle = "Medicine where it matters."; });
        state.editNavigation([&] { (*state.frame())["follow_heading"] = "Follow along"; });
        state.editPage(*pageTitled(state, "Our Story"), "Browser title", "Our Story So Far");
        TripDraft& alpine = *tripWithId(state, "trip-alpine-medicine-2026");
        state.editTrip(alpine, [&] {
            alpine.title = "Alpine Medicine II";
            alpine.filledSeats = "9";
            alpine.editSectionLabel(3, "Day by day");
        });
        state.removeTrip(*tripWithId(state, "trip-reef-rescue-2025"));
        const TripDraftPtr added = state.addTrip("River Rescue");
        state.editTrip(*added, [&] {
            added->startDate = "2027-05-02";
            added->endDate = "2027-05-08";
            added->addWebsitePhoto("/media/uploads/river.jpg");
        });
        state.addPage(2, "Join Us", "Story page");
        // The new page is the last of its group. Its id is made by the editor, so it is read now,
        // to recognise the document after the reload.
        const QString addedPage = textOf(*state.pages()[2].last()->websiteRecord->find("id"));

        // Kept in a variable because the checks below need the very records that were sent: for
        // the versions, for the expected contents and for the second load.
        const QList<Json> records = state.websiteSaveRecords();
        runTask(store.save(m_run.token, records));
        state.markDraftSaved();
        QCOMPARE(state.pendingCount(), 0);
        // Every record saved once more: the service's versions, as the store now knows them.
        for (const Json& record : records) {
            const QString id = textOf(record["document_id"]);
            const Json sample = sampleWebsiteDocuments();
            qint64 before = 0;
            for (const Json& document : sample) {
                if (document["document_id"] == record["document_id"])
                    before = document["content_version"].get<qint64>();
            }
            // A document the sample holds at version 5 must now stand at 6. The added page and
            // trip are not in the sample, so `before` stays 0 and their version must be 1.
            QCOMPARE(store.versions().value(id), before + 1);
        }

        // The service now holds the sample with exactly these edits.
        WebsiteStore reader(m_run.settings);
        const Json reread = asList(runTask(reader.load(m_run.token)));
        Json expected = sampleWebsiteDocuments();
        // A sample document with a record takes over the content that was sent and moves up one
        // version; one without a record must come back as it was.
        for (Json& document : expected) {
            for (const Json& record : records) {
                if (record["document_id"] == document["document_id"]) {
                    document["content"] = record["content"];
                    document["content_version"] = document["content_version"].get<qint64>() + 1;
                }
            }
        }
        // Two more for the added page and trip. The removed trip still counts, since it is
        // archived and stays in the list.
        QCOMPARE(reread.size(), expected.size() + 2);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Json& document = reread[i];
            QCOMPARE_JSON(document["document_id"], expected[i]["document_id"]);
            QCOMPARE_JSON(document["content"], expected[i]["content"]);
            QCOMPARE_JSON(document["content_version"], expected[i]["content_version"]);
            if (document["document_id"] == "trip-reef-rescue-2025")
                QVERIFY(document["archived_at"].is_string());
            else
                QCOMPARE_JSON(document["archived_at"], expected[i]["archived_at"]);
        }
        // New documents follow those of the sample, the page before the trip, although the trip
        // was added first.
        QCOMPARE_JSON(reread[expected.size()]["document_id"], jsonText(addedPage));
        QCOMPARE_JSON(reread[expected.size() + 1]["document_id"], jsonText(added->id));

        // Every other document reads back as it was in the sample.
        const Json sample = sampleWebsiteDocuments();
        // The comparison above takes its contents from the records, so it would miss a change that
        // the editor itself made to an untouched document. This one goes back to the sample. The
        // removed trip is not in the list: archiving must leave its content alone.
        const QStringList edited = {"home", "__site_frame__", "page-story", "trip-alpine-medicine-2026",
                                    "trip-backcountry-ski"};
        for (std::size_t i = 0; i < sample.size(); ++i) {
            if (!edited.contains(textOf(sample[i]["document_id"])))
                QCOMPARE_JSON(reread[i]["content"], sample[i]["content"]);
        }

        // What the edits changed, spelled out.
        QCOMPARE_JSON(reread[0]["content"]["subtitle"], "Medicine where it matters.");
        Json rereadDocuments = reread;
        const Json& alpineSaved = savedDocument(rereadDocuments, "trip-alpine-medicine-2026")["content"];
        QCOMPARE_JSON(alpineSaved["title"], "Alpine Medicine II");
        // The draft was given the text "9"; the document must hold the number. The remaining seats
        // were not set by the test and must fit the new count.
        QCOMPARE_JSON(alpineSaved["filled_seats"], 9);
        QCOMPARE_JSON(alpineSaved["remaining_seats"], 3);
        QCOMPARE_JSON(alpineSaved["sections"][3]["label"], "Day by day");

        // Loaded again, the website gives the same documents to save.
        EditorState again;
        loadInto(reader, again);
        // The removed trip was sent as an archived record, and the freshly loaded editor gives
        // none for it, so the archived ones are left out of the expected list.
        compareRecords(again.websiteSaveRecords(), liveRecords(records));
    }

    void staleStoreIsRefused() {
        WebsiteStore first(m_run.settings);
        WebsiteStore second(m_run.settings);
        EditorState firstState, secondState;
        loadInto(first, firstState);
        loadInto(second, secondState);
        // Both states get the dates, so that the second save is refused for its old versions and
        // not for an undated trip.
        dateTheUndatedTrip(firstState);
        dateTheUndatedTrip(secondState);

        firstState.editHome([&] { firstState.home()->subtitle = "First"; });
        runTask(first.save(m_run.token, firstState.websiteSaveRecords()));
        secondState.editHome([&] { secondState.home()->subtitle = "Second"; });
        // The first save raised the versions in the service, but the second store still has those
        // of its own load.
        QCOMPARE(taskFailure(second.save(m_run.token, secondState.websiteSaveRecords())), conflict);

        // The first save stands; after a new load the second store saves again.
        WebsiteStore reader(m_run.settings);
        QCOMPARE_JSON(runTask(reader.load(m_run.token))[0]["content"]["subtitle"], "First");
        EditorState reloaded;
        loadInto(second, reloaded);
        // No dates are needed this time: they came back with the first store's save.
        reloaded.editHome([&] { reloaded.home()->subtitle = "Second"; });
        runTask(second.save(m_run.token, reloaded.websiteSaveRecords()));
        QCOMPARE_JSON(runTask(reader.load(m_run.token))[0]["content"]["subtitle"], "Second");
    }

    void firstSaveWithoutLoadIsRefused() {
        EditorState state;
        // The state comes straight from the fixture, not through the store, so the store knows no
        // versions and its save counts as the first one of a website. The service is already
        // seeded and must refuse it.
        state.loadSavedSnapshot(savedSnapshot(sampleWebsiteDocuments()));
        dateTheUndatedTrip(state);
        WebsiteStore store(m_run.settings);
        QCOMPARE(
            taskFailure(store.save(m_run.token, state.websiteSaveRecords())),
            QStringLiteral("Bad state: A saved website already exists. Use Load saved website before making "
                           "a new save."));
        QCOMPARE_JSON(asList(runTask(WebsiteStore(m_run.settings).load(m_run.token))), sampleWebsiteDocuments());
    }

    void serviceRefusals() {
        WebsiteStore store(m_run.settings);
        QCOMPARE(taskFailure(store.load(QStringLiteral("not-a-session"))),
                 QStringLiteral("An active Ops administrator session is required to save the website."));

        // A new website over the existing one, and a malformed save, change nothing.
        const Json record = {{"document_id", "home"},
                             {"document_type", "home"},
                             {"content", {{"id", "home"}}},
                             {"archived", false},
                             {"expected_version", 4}};
        // Sent to the service directly, without the store, so that the test can choose
        // `initialize` and the operation id itself and see the bare HTTP status.
        Json body = {{"contract_version", "website-edit-v1"},
                     {"operation_id", "00010203-0405-4607-8809-0a0b0c0d0e0f"},
                     {"initialize", true},
                     {"documents", Json::array({record})}};
        const QString path = QStringLiteral("/website/documents");
        QCOMPARE(m_run.standIn.exchange(m_run.settings.apiBaseUrl, "POST", path, encodeJson(body), m_run.token).status,
                 409);
        // Without `initialize` the request no longer asks for a new website, the reason for the
        // 409 above. The bad operation id must now give 400, a malformed request and not a
        // conflict.
        body["initialize"] = false;
        body["operation_id"] = "not-a-uuid";
        QCOMPARE(m_run.standIn.exchange(m_run.settings.apiBaseUrl, "POST", path, encodeJson(body), m_run.token).status,
                 400);
        QCOMPARE_JSON(asList(runTask(store.load(m_run.token))), sampleWebsiteDocuments());
    }

  private:
    // Not a slot, so Qt Test does not run it as a test. A failing QCOMPARE leaves only this
    // function and the caller goes on, so it suits the end of a test. The sizes are compared first
    // to keep the index within both lists.
    static void compareRecords(const QList<Json>& actual, const QList<Json>& expected) {
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i)
            QCOMPARE_JSON(actual[i], expected[i]);
    }
};

// A test without windows: a QCoreApplication gives the event loop that the tasks need, and no
// display is required. The moc file is included below because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(StandInWebsiteDocumentsTest)
#include "stand-in-website-documents-test.moc"
