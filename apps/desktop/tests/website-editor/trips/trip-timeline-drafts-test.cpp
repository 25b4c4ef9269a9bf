// A trip's timeline drafts for one opening of the tab, over the editor
// state's timelineDrafts(), with fake loads and saves whose replies, failures
// and completion the test decides.
#include "foundation/errors.h"
#include "support/json-compare.h"
#include "support/json-patch.h"
#include "support/manual-gate.h"
#include "support/run-task.h"
#include "support/task-failure.h"
#include "support/timeline-fixtures.h"
#include "support/trip-record-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/trips/trip-timeline-drafts.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

const QString tripId = QStringLiteral("trip-alpine");
const std::string trip = "trip-alpine";
const QString startDate = QStringLiteral("2027-06-12");

qint64 fixedClock() {
    return 1760000000000000;
}

} // namespace

class TripTimelineDraftsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EditorState> m_state;
    FakeTimelineServices m_services;

    std::unique_ptr<TripTimelineDrafts> open(const QString& start = startDate) {
        return std::make_unique<TripTimelineDrafts>(*m_state, tripId, start, m_services.loaders(),
                                                    m_services.savers(), &fixedClock);
    }
    // An opening whose first load has ended.
    std::unique_ptr<TripTimelineDrafts> opened() {
        auto timeline = open();
        runTask(timeline->load());
        return timeline;
    }
    const Json& kindDraft(const char* kind) { return m_state->timelineDrafts()[trip][kind]; }

  private slots:
    void init() {
        m_state = std::make_unique<EditorState>();
        m_services = FakeTimelineServices();
    }

    // The first opening makes the trip's drafts, kinds and keys in their order.
    void firstOpening() {
        auto timeline = open();
        QCOMPARE_JSON(m_state->timelineDrafts(),
                      Json::parse(R"({"trip-alpine": {
                          "payment": {"version": 0, "loaded": false, "changed": false, "schedule": null},
                          "form": {"version": 0, "loaded": false, "changed": false, "forms": []},
                          "email": {"version": 0, "loaded": false, "changed": false, "emails": []},
                          "note": {"version": 0, "loaded": false, "changed": false, "notes": []}}})"));
        QVERIFY(timeline->loading());
        QSignalSpy changed(timeline.get(), &TripTimelineDrafts::changed);
        runTask(timeline->load());
        QVERIFY(!timeline->loading());
        QVERIFY(!changed.isEmpty());
        QCOMPARE(m_services.loads, (QStringList{"payment", "form", "email", "note"}));
        QCOMPARE_JSON(kindDraft("note"), Json({{"version", 5}, {"loaded", true}, {"changed", false},
                                               {"notes", m_services.stored["note"]["notes"]}}));
        QCOMPARE_JSON(kindDraft("payment")["schedule"], paymentSchedule());
        QVERIFY(timeline->errors().isEmpty());
    }

    // A second opening loads only the kinds not loaded yet and keeps the
    // earlier edits and marks; a failed load leaves its kind unloaded with its
    // error while the others work.
    void secondOpening() {
        m_services.loadFailures[QStringLiteral("email")] = QStringLiteral("Email service failed (500). Your edits are retained.");
        m_services.loadFailures[QStringLiteral("form")] = QStringLiteral("Intake service failed (502). Your edits are retained.");
        {
            auto timeline = opened();
            QCOMPARE(timeline->errors(),
                     (QList<QPair<QString, QString>>{
                         {"form", "Bad state: Intake service failed (502). Your edits are retained."},
                         {"email", "Bad state: Email service failed (500). Your edits are retained."}}));
            QVERIFY(!timeline->isLoaded(QStringLiteral("email")));
            QVERIFY(!timeline->canAdd(QStringLiteral("email")));
            QVERIFY(timeline->canAdd(QStringLiteral("note")));
            QVERIFY(!timeline->canAdd(QStringLiteral("payment"))); // the trip has its schedule
            QVERIFY(timeline->values(QStringLiteral("email")).empty());
            QVERIFY(timeline->changeEvent(QStringLiteral("note"), QStringLiteral("note-2"),
                                          [](Json& note) { note["title"] = "Edited"; }));
        }
        m_services.loadFailures.clear();
        m_services.loads.clear();
        auto again = opened();
        QCOMPARE(m_services.loads, (QStringList{"form", "email"}));
        QVERIFY(again->errors().isEmpty());
        QVERIFY(again->isChanged(QStringLiteral("note")));
        QCOMPARE_JSON(again->values(QStringLiteral("note"))[1]["title"], "Edited");
        QCOMPARE_JSON(again->values(QStringLiteral("email")), m_services.stored["email"]["emails"]);
    }

    // Without a load for a kind, that kind is not connected.
    void missingLoader() {
        TimelineLoaders loaders = m_services.loaders();
        loaders.removeAt(1);
        TripTimelineDrafts timeline(*m_state, tripId, startDate, loaders, m_services.savers(), &fixedClock);
        runTask(timeline.load());
        QCOMPARE(timeline.errors(), (QList<QPair<QString, QString>>{
                                        {"form", "Bad state: This event service is not connected."}}));
    }

    // A reply of another trip, with a version that is no integer, or without
    // the kind's data is refused on a load and on a save and changes nothing;
    // so is loaded data that breaks its kind's rule.
    void refusedReplies_data() {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("onLoad");
        QTest::addColumn<QString>("onSave");
        const QString load = QStringLiteral("Bad state: Invalid timeline response.");
        const QString save = QStringLiteral("Bad state: Invalid saved timeline response.");
        QTest::newRow("another trip") << QStringList{set("/trip_id", R"("trip-bighorn")")} << load << save;
        QTest::newRow("version 1.5") << QStringList{set("/version", "1.5")} << load << save;
        QTest::newRow("version as text") << QStringList{set("/version", R"("6")")} << load << save;
        QTest::newRow("no notes") << QStringList{removed("/notes")} << load << save;
        QTest::newRow("a note without a title")
            << QStringList{set("/notes/0/title", R"("")")}
            << QStringLiteral("Bad state: Give each note a title, valid YYYY-MM-DD date and note text.") << QString();
    }
    void refusedReplies() {
        QFETCH(QStringList, change);
        QFETCH(QString, onLoad);
        QFETCH(QString, onSave);
        const QString note = QStringLiteral("note");
        m_services.reshape = [change](Json reply) { return reply.contains("notes") ? patched(reply, change) : reply; };
        auto timeline = opened();
        QCOMPARE(timeline->errors(), (QList<QPair<QString, QString>>{{note, onLoad}}));
        QVERIFY(!timeline->isLoaded(note));
        QCOMPARE_JSON(kindDraft("note")["version"], 0);

        m_services.reshape = [](Json reply) { return reply; };
        timeline = opened();
        QVERIFY(timeline->changeEvent(note, QStringLiteral("note-1"), [](Json& event) { event["title"] = "Kit"; }));
        const Json before = kindDraft("note");
        m_services.reshape = [change](Json reply) { return reply.contains("notes") ? patched(reply, change) : reply; };
        QCOMPARE(runTask(timeline->saveKind(note)), onSave.isEmpty());
        if (onSave.isEmpty())
            return; // a save's reply is not checked against the rule
        QCOMPARE(timeline->errors(), (QList<QPair<QString, QString>>{{note, onSave}}));
        QCOMPARE_JSON(kindDraft("note"), before);
        QVERIFY(!timeline->status());
    }

    // An e-mail's day count is read from the text typed: a sign and white space
    // around the digits are allowed, anything else sends none.
    void dayCounts_data() {
        QTest::addColumn<Json>("typed");
        QTest::addColumn<Json>("sent");
        QTest::newRow("12") << Json("12") << Json(12);
        QTest::newRow("padded +7") << Json(" +7 ") << Json(7);
        QTest::newRow("no-break spaces") << Json("\u00A012\u00A0") << Json(12);
        QTest::newRow("-3") << Json("-3") << Json(-3);
        QTest::newRow("letters") << Json("abc") << Json();
        QTest::newRow("nothing") << Json("") << Json();
        QTest::newRow("a sign alone") << Json("+") << Json();
        QTest::newRow("5.0") << Json("5.0") << Json();
        QTest::newRow("Arabic-Indic digits") << Json("\u0661\u0662") << Json();
        QTest::newRow("thirty digits") << Json(std::string(30, '9')) << Json();
        QTest::newRow("the largest") << Json("9223372036854775807") << Json(9223372036854775807LL);
        QTest::newRow("a stored number") << Json(30) << Json(30);
        QTest::newRow("a stored 5.0") << Json(5.0) << Json();
        QTest::newRow("a stored true") << Json(true) << Json();
    }
    void dayCounts() {
        QFETCH(Json, typed);
        QFETCH(Json, sent);
        auto timeline = opened();
        const QString email = QStringLiteral("email");
        timeline->changeEvent(email, QStringLiteral("email-1"), [&](Json& event) { event["days_before_start"] = typed; });
        QCOMPARE_JSON(timeline->normalized(email)[0]["days_before_start"], sent);
        QCOMPARE_JSON(timeline->values(email)[0]["days_before_start"], typed); // the draft keeps what was typed
    }

    // Texts are sent trimmed; questions are not touched; the reply replaces the draft.
    void savesTrimmedTexts() {
        auto timeline = opened();
        const QString email = QStringLiteral("email");
        timeline->changeEvent(email, QStringLiteral("email-1"), [](Json& event) {
            event["subject"] = "  Packing list\u00A0";
            event["body"] = "\uFEFFBring boots.\n";
        });
        QVERIFY(runTask(timeline->saveKind(email)));
        const auto& [kind, version, data] = m_services.saves.first();
        QCOMPARE(kind, email);
        QCOMPARE(version, 4);
        QCOMPARE_JSON(data[0]["subject"], "Packing list");
        QCOMPARE_JSON(data[0]["body"], "Bring boots.");
        QCOMPARE_JSON(kindDraft("email"), Json({{"version", 5}, {"loaded", true}, {"changed", false}, {"emails", data}}));
        QCOMPARE(timeline->status(), QStringLiteral("Email saved."));

        const QString form = QStringLiteral("form");
        timeline->changeEvent(form, QStringLiteral("form-1"), [](Json& event) { event["title"] = " Intake "; });
        QVERIFY(!timeline->status());
        QCOMPARE_JSON(timeline->normalized(form)[0]["title"], "Intake");
        QCOMPARE_JSON(timeline->values(form)[0]["title"], " Intake ");
        timeline->changeEvent(form, QStringLiteral("form-1"), [](Json& event) { event["questions"][0]["label"] = " Spaced "; });
        QCOMPARE(callFailure([&] { timeline->normalized(form); }),
                 QStringLiteral("Bad state: Give every question a unique identity, wording, valid type and required setting."));
    }

    // New events: their ids from the clock, their shapes with keys in order,
    // opened at once and marked changed; one payment date per trip.
    void add() {
        auto timeline = opened();
        QVERIFY(!timeline->add(QStringLiteral("payment")));
        QVERIFY(timeline->add(QStringLiteral("form")));
        QCOMPARE(timeline->selectedKind(), QStringLiteral("form"));
        QCOMPARE(timeline->selectedId(), QStringLiteral("event-1760000000000000"));
        QCOMPARE_JSON(*timeline->active(), Json::parse(R"({"id": "event-1760000000000000", "title": "",
            "due_date": "2027-06-12", "send_immediately": false, "questions": []})"));
        QVERIFY(timeline->isChanged(QStringLiteral("form")));
        QVERIFY(timeline->add(QStringLiteral("email")));
        QCOMPARE_JSON(timeline->values(QStringLiteral("email")).back(),
                      Json::parse(R"({"id": "event-1760000000000000", "days_before_start": 0, "subject": "", "body": ""})"));
        auto other = std::make_unique<TripTimelineDrafts>(*m_state, QStringLiteral("trip-new"), QStringLiteral("soon"),
                                                          m_services.loaders(), m_services.savers(), &fixedClock);
        m_services.stored[QStringLiteral("payment")]["schedule"] = nullptr;
        m_services.reshape = [](Json reply) {
            reply["trip_id"] = "trip-new";
            return reply;
        };
        runTask(other->load());
        QVERIFY(other->add(QStringLiteral("note")));
        QCOMPARE_JSON(*other->active(), Json::parse(R"({"id": "event-1760000000000000", "title": "", "date": "soon", "note": ""})"));
        QVERIFY(other->add(QStringLiteral("payment")));
        QCOMPARE(other->selectedKind(), QStringLiteral("payment"));
        QVERIFY(!other->selectedId());
        QCOMPARE_JSON(*other->active(), Json::parse(R"({"days_before_start": 0, "collection": "automatic",
            "automated_emails": {"automatic": [], "payment_request": []}})"));
        QVERIFY(!other->canAdd(QStringLiteral("payment")));
    }

    // A change notifies once, marks its kind, and clears its error and the notice.
    void change() {
        m_services.saveFailures[QStringLiteral("note")] = QStringLiteral("Preparation service failed (500). Your edits are kept here.");
        auto timeline = opened();
        QVERIFY(!runTask(timeline->saveKind(QStringLiteral("note"))));
        QCOMPARE(timeline->errors().size(), 1);
        QVERIFY(runTask(timeline->saveKind(QStringLiteral("payment"))));
        QVERIFY(timeline->status());
        QSignalSpy changed(timeline.get(), &TripTimelineDrafts::changed);
        QVERIFY(timeline->changeEvent(QStringLiteral("note"), QStringLiteral("note-1"), [](Json& note) { note["note"] = "x"; }));
        QCOMPARE(changed.size(), 1);
        QVERIFY(timeline->errors().isEmpty());
        QVERIFY(!timeline->status());
        QVERIFY(timeline->isChanged(QStringLiteral("note")));
        QVERIFY(!timeline->changeEvent(QStringLiteral("note"), QStringLiteral("note-9"), [](Json& note) { note["note"] = "y"; }));
        QCOMPARE(changed.size(), 1);
    }

    // A new form without questions is refused before anything is sent.
    void ruleRefusesBeforeSending() {
        auto timeline = opened();
        timeline->add(QStringLiteral("form"));
        timeline->changeEvent(QStringLiteral("form"), *timeline->selectedId(), [](Json& form) { form["title"] = "Arrival"; });
        QVERIFY(!runTask(timeline->saveKind(QStringLiteral("form"))));
        QVERIFY(m_services.saves.isEmpty());
        QCOMPARE(timeline->errors(), (QList<QPair<QString, QString>>{
                                        {"form", "Bad state: Add between 1 and 50 questions to each intake."}}));
        QVERIFY(timeline->isChanged(QStringLiteral("form")));
        QCOMPARE_JSON(kindDraft("form")["version"], 3);
    }

    // Removing an event saves its kind at once; a failed save puts back the
    // event, the version and the earlier mark, and the event stays open.
    void remove_data() {
        QTest::addColumn<bool>("editedBefore");
        QTest::newRow("saved before") << false;
        QTest::newRow("edited before") << true;
    }
    void remove() {
        QFETCH(bool, editedBefore);
        const QString note = QStringLiteral("note");
        auto timeline = opened();
        if (editedBefore)
            timeline->changeEvent(note, QStringLiteral("note-2"), [](Json& event) { event["title"] = "Edited"; });
        timeline->select(note, QStringLiteral("note-1"));
        const Json before = kindDraft("note");
        m_services.saveFailures[note] = QStringLiteral("Preparation notes changed elsewhere.");
        QVERIFY(!runTask(timeline->remove()));
        QCOMPARE_JSON(kindDraft("note"), before);
        QCOMPARE(timeline->selectedId(), QStringLiteral("note-1"));
        QVERIFY(timeline->active());
        QCOMPARE(timeline->errors(), (QList<QPair<QString, QString>>{{note, "Bad state: Preparation notes changed elsewhere."}}));
        QCOMPARE(std::get<2>(m_services.saves.first()).size(), std::size_t(1));

        m_services.saveFailures.clear();
        QVERIFY(runTask(timeline->remove()));
        QVERIFY(!timeline->selectedKind());
        QCOMPARE(timeline->status(), QStringLiteral("Note saved."));
        QCOMPARE_JSON(kindDraft("note")["notes"], Json::array({before["notes"][1]}));
        QCOMPARE_JSON(kindDraft("note")["version"], 6);
        QVERIFY(!timeline->isChanged(note));

        timeline->select(QStringLiteral("payment"), QStringLiteral("ignored"));
        QVERIFY(runTask(timeline->remove()));
        QCOMPARE_JSON(std::get<2>(m_services.saves.last()), nullptr);
        QVERIFY(timeline->canAdd(QStringLiteral("payment")));
    }

    // One save at a time, and no edits while it runs; a save that ends after
    // the tab was left still goes into the shared draft.
    void savesOneAtATime() {
        ManualGate gate;
        m_services.saveGate = &gate;
        auto timeline = opened();
        const QString email = QStringLiteral("email");
        timeline->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["subject"] = "New subject"; });
        QCoro::Task<bool> first = timeline->saveKind(email);
        QVERIFY(timeline->saving());
        QVERIFY(!runTask(timeline->saveKind(QStringLiteral("note"))));
        QVERIFY(!runTask(timeline->remove()));
        QVERIFY(!timeline->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["subject"] = "Lost"; }));
        QVERIFY(!timeline->add(QStringLiteral("note")));
        QCOMPARE(m_services.saves.size(), 1);

        timeline.reset();
        gate.open();
        QVERIFY(runTask(std::move(first)));
        QCOMPARE_JSON(kindDraft("email")["version"], 5);
        QCOMPARE_JSON(kindDraft("email")["changed"], false);
        QCOMPARE_JSON(kindDraft("email")["emails"][0]["subject"], "New subject");
    }

    // A save or removal in flight belongs to the trip's drafts, not to the
    // opening that started it: another opening of the trip sees it and takes
    // no edit, addition or save meanwhile; when it lands, every opening is told
    // and takes edits again, and nothing typed afterwards is overwritten.
    void inFlightForEveryOpening_data() {
        QTest::addColumn<bool>("removal");
        QTest::newRow("save") << false;
        QTest::newRow("failed removal") << true;
    }
    void inFlightForEveryOpening() {
        QFETCH(bool, removal);
        ManualGate gate;
        m_services.saveGate = &gate;
        const QString email = QStringLiteral("email");
        const QString note = QStringLiteral("note");
        auto first = opened();
        auto second = opened();
        first->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["subject"] = "First"; });
        const Json before = kindDraft("email");
        QCoro::Task<bool> running = [&] {
            if (!removal)
                return first->saveKind(email);
            m_services.saveFailures[email] = QStringLiteral("This email changed elsewhere.");
            first->select(email, QStringLiteral("email-1"));
            return first->remove();
        }();
        QVERIFY(first->saving());
        QVERIFY(second->saving());
        QSignalSpy secondTold(second.get(), &TripTimelineDrafts::changed);
        QVERIFY(!second->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["subject"] = "Second"; }));
        QVERIFY(!second->changeEvent(note, QStringLiteral("note-1"), [](Json& event) { event["title"] = "Second"; }));
        QVERIFY(!second->add(note));
        QVERIFY(!runTask(second->saveKind(note)));
        second->select(note, QStringLiteral("note-1"));
        QVERIFY(!runTask(second->remove()));
        QCOMPARE(m_services.saves.size(), 1);

        gate.open();
        QCOMPARE(runTask(std::move(running)), !removal);
        QVERIFY(!first->saving());
        QVERIFY(!second->saving());
        QVERIFY(!secondTold.isEmpty());
        if (removal) {
            QCOMPARE_JSON(kindDraft("email"), before);
            QCOMPARE(first->selectedId(), QStringLiteral("email-1"));
        } else {
            QCOMPARE_JSON(kindDraft("email")["version"], 5);
            QVERIFY(!second->isChanged(email));
            QCOMPARE(first->status(), QStringLiteral("Email saved."));
        }
        QVERIFY(second->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["subject"] = "Second"; }));
        QCOMPARE_JSON(kindDraft("email")["emails"][0]["subject"], "Second");
        QVERIFY(first->isChanged(email));
    }

    // After a version conflict, a reload whose loss the user agreed to drops
    // every kind: the opening still shown and the next one fetch every kind
    // again, and the next save sends the version fetched.
    void droppedDraftsAreFetchedAgain() {
        const QString email = QStringLiteral("email");
        auto timeline = opened();
        timeline->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["subject"] = "Mine"; });
        m_services.saveFailures[email] = QStringLiteral("This email changed elsewhere.");
        QVERIFY(!runTask(timeline->saveKind(email)));
        m_services.saveFailures.clear();
        m_services.stored[email]["version"] = 9;
        m_services.loads.clear();

        const QList<TripTimelineKind> unsaved = TripTimelineDrafts::unsavedKinds(*m_state);
        QVERIFY(unsaved == QList<TripTimelineKind>({{tripId, email}}));
        TripTimelineDrafts::dropSavedKinds(*m_state, unsaved);
        QTRY_VERIFY(!timeline->loading());
        QCOMPARE(m_services.loads, (QStringList{"payment", "form", "email", "note"}));
        QVERIFY(timeline->errors().isEmpty());
        QVERIFY(!timeline->isChanged(email));
        QCOMPARE_JSON(kindDraft("email")["version"], 9);

        auto again = opened();
        QCOMPARE(m_services.loads.size(), 4);
        again->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["subject"] = "Mine again"; });
        QVERIFY(runTask(again->saveKind(email)));
        QCOMPARE(std::get<1>(m_services.saves.last()), 9);
    }

    // Dropping keeps every kind with unsaved edits that it is not told to
    // lose, with its error and open event; the other kinds of every trip are
    // fetched again, at once by an opening still shown, later by the next one.
    void dropKeepsUnsavedKinds() {
        const QString note = QStringLiteral("note");
        const QString form = QStringLiteral("form");
        auto timeline = opened();
        m_services.tripId = "trip-other";
        auto other = std::make_unique<TripTimelineDrafts>(*m_state, QStringLiteral("trip-other"), startDate,
                                                          m_services.loaders(), m_services.savers(), &fixedClock);
        runTask(other->load());
        other.reset();
        m_services.tripId = trip;
        QVERIFY(timeline->changeEvent(note, QStringLiteral("note-2"), [](Json& event) { event["title"] = "Typed"; }));
        m_services.saveFailures[note] = QStringLiteral("These notes changed elsewhere.");
        QVERIFY(!runTask(timeline->saveKind(note)));
        timeline->select(note, QStringLiteral("note-2"));
        QVERIFY(TripTimelineDrafts::unsavedKinds(*m_state) == QList<TripTimelineKind>({{tripId, note}}));
        m_services.loads.clear();
        m_services.stored[form]["version"] = 8;

        TripTimelineDrafts::dropSavedKinds(*m_state);
        QTRY_VERIFY(!timeline->loading());
        QCOMPARE(m_services.loads, (QStringList{"payment", "form", "email"}));
        QCOMPARE_JSON(kindDraft("form")["version"], 8);
        QVERIFY(timeline->isChanged(note));
        QCOMPARE_JSON(kindDraft("note")["version"], 5);
        QCOMPARE_JSON(kindDraft("note")["notes"][1]["title"], "Typed");
        QCOMPARE(timeline->errors(), (QList<QPair<QString, QString>>{
                                         {note, "Bad state: These notes changed elsewhere."}}));
        QCOMPARE(timeline->selectedId(), QStringLiteral("note-2"));
        // The other trip's kinds wait, not loaded, for its next opening.
        for (const TimelineKind& kind : timelineKinds())
            QCOMPARE_JSON(m_state->timelineDrafts()["trip-other"][kind.kind.toStdString()]["loaded"], false);
        QCOMPARE(m_services.loads.size(), 3);
    }

    // A save or removal under way when the drafts are dropped keeps its kind:
    // when it lands, the kind holds the version the service now holds, so
    // that its next save is not refused as changed elsewhere.
    void dropWhileSaving_data() {
        QTest::addColumn<bool>("removal");
        QTest::newRow("save") << false;
        QTest::newRow("removal") << true;
    }
    void dropWhileSaving() {
        QFETCH(bool, removal);
        ManualGate gate;
        m_services.saveGate = &gate;
        const QString email = QStringLiteral("email");
        auto timeline = opened();
        timeline->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["subject"] = "Sent"; });
        QCoro::Task<bool> running = [&] {
            if (!removal)
                return timeline->saveKind(email);
            timeline->select(email, QStringLiteral("email-1"));
            return timeline->remove();
        }();
        QVERIFY(TripTimelineDrafts::unsavedKinds(*m_state).isEmpty()); // the reply decides
        m_services.loads.clear();
        TripTimelineDrafts::dropSavedKinds(*m_state);
        QTRY_VERIFY(!timeline->loading());
        QCOMPARE(m_services.loads, (QStringList{"payment", "form", "note"}));
        QVERIFY(timeline->saving());

        gate.open();
        QVERIFY(runTask(std::move(running)));
        QVERIFY(!timeline->saving());
        QCOMPARE_JSON(kindDraft("email")["version"], 5);
        QCOMPARE_JSON(m_services.stored[email]["version"], 5);
        QCOMPARE_JSON(kindDraft("email")["changed"], false);
        QCOMPARE_JSON(kindDraft("email")["emails"], m_services.stored[email]["emails"]);
        QCOMPARE(timeline->status(), QStringLiteral("Email saved."));

        m_services.saveGate = nullptr;
        QVERIFY(runTask(timeline->saveKind(email)));
        QCOMPARE(std::get<1>(m_services.saves.last()), 5);
    }

    // A load that ends after the tab was left is kept too.
    void loadAfterLeaving() {
        ManualGate gate;
        m_services.loadGate = &gate;
        auto timeline = open();
        QCoro::Task<> loading = timeline->load();
        timeline.reset();
        gate.open();
        runTask(std::move(loading));
        QCOMPARE_JSON(kindDraft("email")["loaded"], true);
        QCOMPARE_JSON(kindDraft("email")["version"], 4);
    }

    // Saved but not scheduled: the old version and the edits stay, and the
    // repeated save sends the same expected version.
    void schedulingNotConfirmed() {
        const QString email = QStringLiteral("email");
        const QString sentence = QStringLiteral(
            "Events were saved, but scheduling was not confirmed. Choose Save event again to retry scheduling.");
        m_services.saveFailures[email] = sentence;
        auto timeline = opened();
        timeline->changeEvent(email, QStringLiteral("email-1"), [](Json& event) { event["days_before_start"] = "30"; });
        QVERIFY(!runTask(timeline->saveKind(email)));
        QCOMPARE(timeline->errors(), (QList<QPair<QString, QString>>{{email, "Bad state: " + sentence}}));
        QCOMPARE_JSON(kindDraft("email")["version"], 4);
        QCOMPARE_JSON(kindDraft("email")["emails"][0]["days_before_start"], "30");
        QVERIFY(timeline->isChanged(email));

        m_services.saveFailures.clear();
        QVERIFY(runTask(timeline->saveKind(email)));
        QCOMPARE(std::get<1>(m_services.saves[0]), 4);
        QCOMPARE(std::get<1>(m_services.saves[1]), 4);
        QCOMPARE_JSON(kindDraft("email")["emails"][0]["days_before_start"], 30);
        QVERIFY(timeline->errors().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TripTimelineDraftsTest)
#include "trip-timeline-drafts-test.moc"
