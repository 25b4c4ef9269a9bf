/*
 * Keeps a JSON draft per trip and timeline kind in the editor state, and loads, edits, saves and
 * drops these drafts for the openings that show them. Loads and saves run as static coroutines on
 * guarded pointers and look their draft up again after the wait, since the opening or the state
 * may have gone. One Shared object per state lists the openings and the saves in flight; it is
 * what makes edits refused during a save and what carries the news to the other openings. A kind
 * has to be loaded before it can be added to or saved.
 */
#include "website-editor/trips/trip-timeline-drafts.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/request-id.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/trips/trip-intake-contract.h"
#include "website-editor/trips/trip-payment-schedule.h"
#include "website-editor/trips/trip-preparation.h"

#include <QHash>
#include <QSet>
#include <limits>
#include <vector>

namespace {

// Inside loadKind() and sending() the sentence ends up as the kind's error, through their catch
// blocks.
[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

bool isPayment(const TimelineKind& kind) {
    return kind.kind == QLatin1String("payment");
}

// For names that must exist: an unknown one throws here, where timelineKind() returns null. The
// reference points into a static list and stays valid.
const TimelineKind& kindNamed(const QString& name) {
    const TimelineKind* kind = timelineKind(name);
    if (!kind)
        throw ArgumentError(QStringLiteral("No timeline kind ") + name);
    return *kind;
}

// An empty payment is null and an empty list kind is []: canAdd() tests for that null, and add()
// appends to that array.
Json emptyKindDraft(const TimelineKind& kind) {
    Json draft = Json::object();
    draft["version"] = 0;
    draft["loaded"] = false;
    draft["changed"] = false;
    draft[kind.dataKey] = isPayment(kind) ? Json() : Json::array();
    return draft;
}

// The trip's kind draft of `kind`, the trip's timeline draft made first when it has none.
Json& kindDraftIn(Json& drafts, const QString& tripId, const TimelineKind& kind) {
    const std::string trip = tripId.toStdString();
    // The first call for a trip makes its four kind drafts together, so a later lookup of another
    // kind finds its entry in place.
    if (!drafts.contains(trip)) {
        Json timeline = Json::object();
        for (const TimelineKind& each : timelineKinds())
            timeline[each.kind.toStdString()] = emptyKindDraft(each);
        drafts[trip] = std::move(timeline);
    }
    return drafts[trip][kind.kind.toStdString()];
}

Json& kindDraftIn(EditorState& state, const QString& tripId, const TimelineKind& kind) {
    return kindDraftIn(state.timelineDrafts(), tripId, kind);
}

// A reply of this trip with an integer version and the kind's data; else `sentence`.
void checkReply(const Json& reply, const QString& tripId, const TimelineKind& kind, const char* sentence) {
    // The trip id is compared so that a reply for another trip is not stored under this one. The
    // data key only has to be present: a null schedule passes here.
    const Json& trip = member(reply, "trip_id");
    if (!trip.is_string() || textOf(trip) != tripId || !isWholeNumber(member(reply, "version")) ||
        !reply.contains(kind.dataKey))
        fail(sentence);
}

// The rule of a kind's data, run on a load and before a save. E-mails have
// none here: their store checks them.
void checkRule(const TimelineKind& kind, const Json& data) {
    if (isPayment(kind))
        validatePaymentSchedule(data);
    else if (kind.kind == QLatin1String("form"))
        validateTripIntakeForms(data);
    else if (kind.kind == QLatin1String("note"))
        validatePreparationNotes(data);
}

// A kind draft's version as sent; versions past 64 bits do not occur.
qint64 versionOf(const Json& draft) {
    const Json& version = member(draft, "version");
    // The unsigned test has to come first, because is_number_integer() is true for unsigned
    // numbers too. A larger value is capped at the 64-bit signed maximum, and anything but an
    // integer counts as version 0, as in an empty draft.
    if (version.is_number_unsigned())
        return qint64(qMin<std::uint64_t>(version.get<std::uint64_t>(), std::numeric_limits<qint64>::max()));
    return version.is_number_integer() ? version.get<qint64>() : 0;
}

// A payment gets no id, since a trip holds one schedule at most. Forms and notes start on the
// trip's start date, payments and e-mails at 0 days before it.
Json newEvent(const TimelineKind& kind, const std::string& id, const QString& startDate) {
    if (isPayment(kind)) {
        return {{"days_before_start", 0},
                {"collection", "automatic"},
                {"automated_emails", {{"automatic", Json::array()}, {"payment_request", Json::array()}}}};
    }
    if (kind.kind == QLatin1String("form")) {
        return {{"id", id},
                {"title", ""},
                {"due_date", jsonText(startDate)},
                {"send_immediately", false},
                {"questions", Json::array()}};
    }
    if (kind.kind == QLatin1String("email"))
        return {{"id", id}, {"days_before_start", 0}, {"subject", ""}, {"body", ""}};
    return {{"id", id}, {"title", ""}, {"date", jsonText(startDate)}, {"note", ""}};
}

// The event of `id` in a list kind's data; null when there is none.
Json* eventIn(Json& data, const QString& id) {
    if (!data.is_array())
        return nullptr;
    const std::string wanted = id.toStdString();
    // With duplicate ids the first event is the one found.
    for (Json& event : data) {
        if (textEquals(member(event, "id"), wanted))
            return &event;
    }
    return nullptr;
}

} // namespace

const QList<TimelineKind>& timelineKinds() {
    // Static, so that the pointers and references handed out by timelineKind() and kindNamed()
    // stay valid for the rest of the program.
    static const QList<TimelineKind> kinds{
        {QStringLiteral("payment"), QStringLiteral("Payment Due Date"), "schedule"},
        {QStringLiteral("form"), QStringLiteral("Form"), "forms"},
        {QStringLiteral("email"), QStringLiteral("Email"), "emails"},
        {QStringLiteral("note"), QStringLiteral("Note"), "notes"},
    };
    return kinds;
}

const TimelineKind* timelineKind(const QString& kind) {
    for (const TimelineKind& each : timelineKinds()) {
        if (each.kind == kind)
            return &each;
    }
    return nullptr;
}

std::optional<qint64> timelineDayCount(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // A number above the signed maximum would turn negative in the cast, so it counts as no
        // day count.
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_string())
        return std::nullopt;
    const QString whole = toQString(value.get_ref<const std::string&>());
    const QStringView text = trimView(whole); // a view into `whole`, which lives to the end of the function
    qsizetype at = 0;
    const bool negative = !text.isEmpty() && text[0] == QLatin1Char('-');
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || negative))
        at = 1;
    // Nothing is left to read: the text was blank or a lone sign.
    if (at == text.size())
        return std::nullopt;
    qint64 number = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Each digit is added with the sign already on it, so "-42" runs 0, -4, -42. Building the
        // positive number first and negating it at the end would refuse the lowest 64-bit value,
        // whose positive twin does not fit. An overflow in either step gives no number.
        if (__builtin_mul_overflow(number, 10, &number) ||
            __builtin_add_overflow(number, negative ? -digit : digit, &number))
            return std::nullopt;
    }
    return number;
}

// The state shared by the openings over one EditorState. It is a QObject so that the editor state
// can own it as a child and sending() can hold it through a QPointer that turns null when it goes.
struct TripTimelineDrafts::Shared : QObject {
    QList<QPointer<TripTimelineDrafts>> openings;
    // "<trip id>\n<kind>" of every save and removal in flight.
    QSet<QString> running;

    static QString key(const QString& tripId, const QString& kind) { return tripId + u'\n' + kind; }

    bool tripRunning(const QString& tripId) const {
        // The newline closes the prefix: without it, trip "12" would count as saving while
        // "123\nform" is in flight.
        const QString prefix = tripId + u'\n';
        for (const QString& each : running) {
            if (each.startsWith(prefix))
                return true;
        }
        return false;
    }

    void notify(const QString& tripId) {
        // A copy is walked because a slot on changed() may create or destroy openings, which
        // alters the list. The guarded pointer is tested at its turn, as an earlier slot may have
        // deleted that opening.
        const QList<QPointer<TripTimelineDrafts>> now = openings;
        for (const QPointer<TripTimelineDrafts>& opening : now) {
            if (opening && opening->m_tripId == tripId)
                emit opening->changed();
        }
    }
};

TripTimelineDrafts::Shared& TripTimelineDrafts::sharedOf(EditorState& state) {
    static const QString name = QStringLiteral("trip-timeline-shared");
    // Found by object name among the state's direct children. Shared declares no Q_OBJECT, so
    // qobject_cast cannot identify it; the name is what justifies the static_cast, and no other
    // direct child may carry it.
    if (QObject* found = state.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return *static_cast<Shared*>(found);
    auto* shared = new Shared;
    shared->setObjectName(name);
    // The state owns the object from here on, so a plain pointer to it may be used only while the
    // state lives.
    shared->setParent(&state);
    return *shared;
}

QList<TripTimelineKind> TripTimelineDrafts::unsavedKinds(EditorState& state) {
    const Shared& shared = sharedOf(state);
    QList<TripTimelineKind> unsaved;
    for (const auto& [trip, timeline] : state.timelineDrafts().items()) {
        const QString tripId = toQString(trip);
        for (const TimelineKind& kind : timelineKinds()) {
            const Json& draft = member(timeline, kind.kind.toUtf8().constData());
            // Compared with the JSON value true, so a draft without the mark does not count as
            // changed.
            if (member(draft, "changed") == true && !shared.running.contains(Shared::key(tripId, kind.kind)))
                unsaved.append({tripId, kind.kind});
        }
    }
    return unsaved;
}

// Works in two passes: first the drafts are reset and the kinds noted, then the openings are told.
// fetchAgain() emits changed() and starts loads, which must not happen while the map is being
// walked.
void TripTimelineDrafts::dropSavedKinds(EditorState& state, const QList<TripTimelineKind>& alsoUnsaved) {
    Shared& shared = sharedOf(state);
    // Trip id → the kinds dropped that held something (loaded, or edited).
    QHash<QString, QSet<QString>> dropped;
    Json& drafts = state.timelineDrafts();
    for (auto entry = drafts.begin(); entry != drafts.end(); ++entry) {
        Json& timeline = entry.value();
        if (!timeline.is_object())
            continue;
        const QString tripId = toQString(entry.key());
        for (const TimelineKind& kind : timelineKinds()) {
            const auto found = timeline.find(kind.kind.toStdString());
            if (found == timeline.end() || shared.running.contains(Shared::key(tripId, kind.kind)))
                continue;
            const bool changed = member(*found, "changed") == true;
            // An unsaved kind stays unless the caller named it. With the payment loaded, the
            // e-mails edited and the notes not loaded, and nothing named, the payment is reset and
            // fetched again, the e-mails stay, and the notes cause no fetch.
            if (changed && !alsoUnsaved.contains(TripTimelineKind{tripId, kind.kind}))
                continue;
            if (changed || member(*found, "loaded") == true)
                dropped[tripId].insert(kind.kind);
            *found = emptyKindDraft(kind);
        }
    }
    const QList<QPointer<TripTimelineDrafts>> now = shared.openings;
    for (const QPointer<TripTimelineDrafts>& opening : now) {
        if (opening && dropped.contains(opening->m_tripId))
            opening->fetchAgain(dropped[opening->m_tripId]);
    }
}

TripTimelineDrafts::TripTimelineDrafts(EditorState& state, QString tripId, QString startDate,
                                       TimelineLoaders loaders, TimelineSavers savers, Clock now, QObject* parent)
    : QObject(parent), m_state(&state), m_shared(&sharedOf(state)), m_tripId(std::move(tripId)),
      m_startDate(std::move(startDate)), m_loaders(std::move(loaders)), m_savers(std::move(savers)),
      m_now(now ? std::move(now) : &systemMicroseconds) {
    // Called for its side effect: it makes the trip's entry with its four kinds. No load starts
    // here, so loading() stays true until a load() has run to its end.
    kindDraftIn(state, m_tripId, timelineKinds().front());
    m_shared->openings.append(this);
}

TripTimelineDrafts::~TripTimelineDrafts() {
    // m_shared is a plain pointer to a child of the state, so once m_state is null it must not be
    // touched. Entries whose opening has gone are swept out as well.
    if (m_state)
        m_shared->openings.removeIf([this](const QPointer<TripTimelineDrafts>& each) { return !each || each == this; });
}

bool TripTimelineDrafts::saving() const {
    // Once the state is gone nothing can be in flight for it, and m_shared is not read.
    return m_state && m_shared->tripRunning(m_tripId);
}

void TripTimelineDrafts::notifyTrip() {
    // Without the state there is no list of openings left, so this one tells only its own
    // listeners.
    if (m_state)
        m_shared->notify(m_tripId);
    else
        emit changed();
}

void TripTimelineDrafts::fetchAgain(const QSet<QString>& dropped) {
    m_errors.removeIf([&](const QPair<QString, QString>& entry) { return dropped.contains(entry.first); });
    // The open event lived in the data just dropped, so the selection closes before listeners are
    // told.
    if (m_selectedKind && dropped.contains(*m_selectedKind)) {
        m_selectedKind.reset();
        m_selectedId.reset();
    }
    m_loading = true;
    emit changed();
    // The task is not awaited: a QCoro task starts when called and runs on without its handle.
    // Kinds still loaded return at once, so only those dropped or not loaded yet are fetched.
    load();
}

Json& TripTimelineDrafts::draftOf(const QString& kind) {
    return kindDraftIn(*m_state, m_tripId, kindNamed(kind));
}

const Json& TripTimelineDrafts::part(const QString& kind) const {
    // The cast is needed because the lookup makes a missing entry; the constructor has already
    // made this trip's.
    return const_cast<TripTimelineDrafts*>(this)->draftOf(kind);
}

const Json& TripTimelineDrafts::values(const QString& kind) const {
    return member(part(kind), kindNamed(kind).dataKey);
}

bool TripTimelineDrafts::isLoaded(const QString& kind) const {
    return member(part(kind), "loaded") == true;
}

bool TripTimelineDrafts::isChanged(const QString& kind) const {
    return member(part(kind), "changed") == true;
}

void TripTimelineDrafts::setError(const QString& kind, const QString& text) {
    // A kind has one entry at most: a new failure replaces the text in place and keeps its
    // position in the list.
    for (auto& entry : m_errors) {
        if (entry.first == kind) {
            entry.second = text;
            return;
        }
    }
    m_errors.append({kind, text});
}

void TripTimelineDrafts::clearError(const QString& kind) {
    m_errors.removeIf([&](const QPair<QString, QString>& entry) { return entry.first == kind; });
}

void TripTimelineDrafts::select(const QString& kind, const std::optional<QString>& id) {
    // Called only for its throw on an unknown name, before the selection is touched.
    kindNamed(kind);
    m_selectedKind = kind;
    m_selectedId = kind == QLatin1String("payment") ? std::nullopt : id;
    emit changed();
}

void TripTimelineDrafts::closeEvent() {
    m_selectedKind.reset();
    m_selectedId.reset();
    emit changed();
}

const Json* TripTimelineDrafts::active() const {
    // A payment is open without an id; for another kind, a missing id means that no event is open.
    if (!m_selectedKind || (!m_selectedId && *m_selectedKind != QLatin1String("payment")))
        return nullptr;
    return const_cast<TripTimelineDrafts*>(this)->event(*m_selectedKind, m_selectedId.value_or(QString()));
}

Json* TripTimelineDrafts::event(const QString& kind, const QString& id) {
    Json& data = draftOf(kind)[kindNamed(kind).dataKey];
    // The id is ignored for a payment. A null schedule is not an object, so it gives null, and
    // changeEvent() then returns false.
    if (kind == QLatin1String("payment"))
        return data.is_object() ? &data : nullptr;
    return eventIn(data, id);
}

QCoro::Task<> TripTimelineDrafts::load() {
    std::vector<QCoro::Task<>> running;
    for (const TimelineKind& kind : timelineKinds()) {
        TimelineLoader loader;
        for (const auto& [name, each] : m_loaders) {
            if (name == kind.kind)
                loader = each;
        }
        // The call runs the load up to its first wait, so the kinds are under way together and the
        // awaits below only collect them. A kind without a loader is passed on too, and loadKind()
        // records the error.
        running.push_back(loadKind(m_state, this, m_tripId, kind, std::move(loader)));
    }
    const QPointer<TripTimelineDrafts> self(this);
    // Numbers this run. If fetchAgain() starts run 2 while run 1 waits, run 1 wakes to find
    // m_loads at 2 and leaves the loading flag to run 2.
    const int run = ++m_loads;
    for (QCoro::Task<>& each : running)
        co_await std::move(each);
    // `self` is asked first: the opening may have been deleted during the waits, and its members
    // are then gone.
    if (!self || self->m_loads != run)
        co_return;
    self->m_loading = false;
    emit self->changed();
}

QCoro::Task<> TripTimelineDrafts::loadKind(QPointer<EditorState> state, QPointer<TripTimelineDrafts> self,
                                           QString tripId, TimelineKind kind, TimelineLoader loader) {
    // A kind loaded by an earlier opening is kept as it is, which is how unsaved edits survive
    // closing and reopening the tab.
    if (!state || kindDraftIn(*state, tripId, kind)["loaded"] == true)
        co_return;
    try {
        // Raised inside the try, so a missing loader shows as the kind's error like a failed
        // request.
        if (!loader)
            fail("This event service is not connected.");
        QCoro::Task<Json> loading = loader();
        Json reply = co_await std::move(loading);
        if (!state)
            co_return;
        // Both checks come before the draft is touched: a refused reply leaves the kind not
        // loaded, and a later load() asks again.
        checkReply(reply, tripId, kind, "Invalid timeline response.");
        checkRule(kind, reply[kind.dataKey]);
        Json& draft = kindDraftIn(*state, tripId, kind);
        // Another opening of this trip's timeline may have loaded it meanwhile, and been edited since.
        if (draft["loaded"] != true) {
            draft["version"] = std::move(reply["version"]);
            draft[kind.dataKey] = std::move(reply[kind.dataKey]);
            draft["loaded"] = true;
        }
        if (self)
            self->clearError(kind.kind);
    } catch (...) {
        if (self)
            self->setError(kind.kind, errorText(std::current_exception()));
    }
    // Emitted kind by kind, after success or failure, so that one kind can show while others still
    // wait.
    if (self)
        emit self->changed();
}

bool TripTimelineDrafts::change(const QString& kind, const std::function<void(Json& data)>& edit) {
    if (saving())
        return false;
    applyChange(kind, edit);
    return true;
}

// Kept apart from change() for the sake of remove(), which has already taken its place in flight
// when it edits; change() would refuse it.
void TripTimelineDrafts::applyChange(const QString& kind, const std::function<void(Json& data)>& edit) {
    Json& draft = draftOf(kind);
    edit(draft[kindNamed(kind).dataKey]);
    draft["changed"] = true;
    clearError(kind);
    m_status.reset();
    notifyTrip();
}

bool TripTimelineDrafts::changeEvent(const QString& kind, const QString& id,
                                     const std::function<void(Json& event)>& edit) {
    if (saving())
        return false;
    Json* found = event(kind, id);
    if (!found)
        return false;
    // `found` points into the same data that change() hands to the edit, so the argument is not
    // needed. The pointer holds because the edit runs at once, before anything else alters the
    // drafts.
    return change(kind, [&](Json&) { edit(*found); });
}

bool TripTimelineDrafts::canAdd(const QString& kind) const {
    // The name is tested first, so an unknown kind gives false instead of the exception that
    // isLoaded() would raise.
    return timelineKind(kind) && isLoaded(kind) && (kind != QLatin1String("payment") || values(kind).is_null());
}

bool TripTimelineDrafts::add(const QString& kind) {
    if (saving() || !canAdd(kind))
        return false;
    const TimelineKind& named = kindNamed(kind);
    const QString id = QStringLiteral("event-") + QString::number(m_now());
    // The selection is set before change(), which emits changed(): listeners then find the new
    // event already open. The check above has ruled out a save, so change() does not refuse and
    // leave a selection without its event.
    m_selectedKind = kind;
    m_selectedId = isPayment(named) ? std::nullopt : std::optional(id);
    return change(kind, [&](Json& data) {
        Json event = newEvent(named, id.toStdString(), m_startDate);
        if (isPayment(named))
            data = std::move(event);
        else
            data.push_back(std::move(event));
    });
}

Json TripTimelineDrafts::normalized(const QString& kind) const {
    const TimelineKind& named = kindNamed(kind);
    // Works on a copy, so the draft keeps the text as typed until a reply replaces it.
    Json copy = values(kind);
    if (!isPayment(named) && copy.is_array()) {
        for (Json& event : copy) {
            if (!event.is_object())
                continue;
            for (const char* key : {"title", "subject", "body", "note"}) {
                auto found = event.find(key);
                if (found != event.end() && found->is_string())
                    *found = jsonText(trimText(toQString(found->get_ref<const std::string&>())));
            }
            if (named.kind == QLatin1String("email") && event.contains("days_before_start")) {
                // " +7 " becomes 7 and "soon" becomes null. E-mails have no rule here, so that
                // null goes on to the saver.
                const std::optional<qint64> days = timelineDayCount(event["days_before_start"]);
                event["days_before_start"] = days ? Json(*days) : Json();
            }
        }
    }
    // The rule sees the trimmed texts: a title of spaces is judged as an empty one.
    checkRule(named, copy);
    return copy;
}

std::optional<TimelineSaver> TripTimelineDrafts::saverToStart(const TimelineKind& kind) const {
    // saving() covers the whole trip, so a form being saved also holds back a save of the notes.
    if (!m_state || saving() || !isLoaded(kind.kind))
        return std::nullopt;
    for (const auto& [name, each] : m_savers) {
        if (name == kind.kind && each)
            return each;
    }
    return std::nullopt;
}

QCoro::Task<bool> TripTimelineDrafts::saveKind(QString kind) {
    const TimelineKind& named = kindNamed(kind);
    std::optional<TimelineSaver> saver = saverToStart(named);
    if (!saver)
        return []() -> QCoro::Task<bool> { co_return false; }();
    // The place in flight is taken before listeners are told, so they already find saving() true,
    // and a second call gets no saver. sending() gives the place back.
    m_shared->running.insert(Shared::key(m_tripId, kind));
    notifyTrip();
    return sending(m_state, this, named, std::move(*saver), std::nullopt);
}

QCoro::Task<bool> TripTimelineDrafts::remove() {
    const Json* open = active();
    std::optional<TimelineSaver> saver = open ? saverToStart(kindNamed(*m_selectedKind)) : std::nullopt;
    if (!saver)
        return []() -> QCoro::Task<bool> { co_return false; }();
    // The kind and the id are copied because the edit below notifies listeners, and a slot may
    // change the selection.
    const TimelineKind kind = kindNamed(*m_selectedKind);
    const std::string id = m_selectedId.value_or(QString()).toStdString();
    // The whole kind draft is copied, not only the event, so that a failed save can also restore
    // the version and the changed mark.
    Json before = draftOf(kind.kind);
    // Taken before the edit, so that the notice sent by applyChange() already shows the trip as
    // saving.
    m_shared->running.insert(Shared::key(m_tripId, kind.kind));
    applyChange(kind.kind, [&](Json& data) {
        if (isPayment(kind)) {
            data = Json();
            return;
        }
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (textEquals(member(*it, "id"), id)) {
                // Erasing invalidates the iterator, so the edit ends here, with the first match.
                data.erase(it);
                return;
            }
        }
    });
    return sending(m_state, this, kind, std::move(*saver), std::move(before));
}

QCoro::Task<bool> TripTimelineDrafts::sending(QPointer<EditorState> state, QPointer<TripTimelineDrafts> self,
                                              TimelineKind kind, TimelineSaver saver, std::optional<Json> before) {
    // Copied out of the opening before the first wait, since `self` may be null afterwards.
    const QPointer<Shared> shared = self->m_shared;
    const QString tripId = self->m_tripId;
    // The kind draft the save starts from: only this one takes the reply.
    const Json sent = kindDraftIn(*state, tripId, kind);
    // Still the draft this save started from: nothing edits or drops a kind while it is sent.
    const auto startedFrom = [&]() -> Json* {
        if (!state || !shared)
            return nullptr;
        Json& draft = kindDraftIn(*state, tripId, kind);
        // Compared by content with the copy taken at the start. If they differ, neither the reply
        // nor the earlier copy is written over the draft.
        return draft == sent ? &draft : nullptr;
    };
    bool saved = false;
    std::optional<QString> error;
    try {
        // A broken rule throws here, before the saver is called, and takes the same path as a
        // failed request.
        Json data = self->normalized(kind.kind);
        QCoro::Task<Json> sendingData = saver(versionOf(sent), std::move(data));
        Json reply = co_await std::move(sendingData);
        checkReply(reply, tripId, kind, "Invalid saved timeline response.");
        // The reply's version is what the next save sends: after a save at version 4 answered with
        // 5, the next one goes out at 5.
        if (Json* draft = startedFrom()) {
            (*draft)["version"] = std::move(reply["version"]);
            (*draft)[kind.dataKey] = std::move(reply[kind.dataKey]);
            (*draft)["changed"] = false;
        }
        saved = true;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // Only a removal carries `before`. A failed plain save leaves the edited draft and its mark,
    // so the user can save again.
    if (!saved && before) {
        if (Json* draft = startedFrom())
            *draft = std::move(*before);
    }
    if (self) {
        // The notice or error goes only to the opening that started the save; other openings of
        // the trip see just the draft.
        if (saved) {
            self->clearError(kind.kind);
            self->m_status = kind.label + QStringLiteral(" saved.");
            if (before) {
                // The removed event is closed, so that the list shows with the notice.
                self->m_selectedKind.reset();
                self->m_selectedId.reset();
            }
        } else if (error) {
            self->setError(kind.kind, *error);
        }
    }
    if (shared) {
        // The place is given up last, when draft, notice and error are settled. One notification
        // then shows the listeners the outcome together with saving() back at false; the starting
        // opening is reached through it too.
        shared->running.remove(Shared::key(tripId, kind.kind));
        shared->notify(tripId);
    }
    co_return saved;
}
