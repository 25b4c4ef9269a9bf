#include "website-editor/trips/trip-timeline-drafts.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/request-id.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/trips/trip-intake-contract.h"
#include "website-editor/trips/trip-payment-schedule.h"
#include "website-editor/trips/trip-preparation.h"

#include <limits>
#include <vector>

namespace {

[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

bool isPayment(const TimelineKind& kind) {
    return kind.kind == QLatin1String("payment");
}

const TimelineKind& kindNamed(const QString& name) {
    const TimelineKind* kind = timelineKind(name);
    if (!kind)
        throw ArgumentError(QStringLiteral("No timeline kind ") + name);
    return *kind;
}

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
    if (version.is_number_unsigned())
        return qint64(qMin<std::uint64_t>(version.get<std::uint64_t>(), std::numeric_limits<qint64>::max()));
    return version.is_number_integer() ? version.get<qint64>() : 0;
}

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
    for (Json& event : data) {
        if (textEquals(member(event, "id"), wanted))
            return &event;
    }
    return nullptr;
}

} // namespace

const QList<TimelineKind>& timelineKinds() {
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
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_string())
        return std::nullopt;
    const QStringView text = trimView(toQString(value.get_ref<const std::string&>()));
    qsizetype at = 0;
    const bool negative = !text.isEmpty() && text[0] == QLatin1Char('-');
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || negative))
        at = 1;
    if (at == text.size())
        return std::nullopt;
    qint64 number = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (__builtin_mul_overflow(number, 10, &number) ||
            __builtin_add_overflow(number, negative ? -digit : digit, &number))
            return std::nullopt;
    }
    return number;
}

TripTimelineDrafts::TripTimelineDrafts(EditorState& state, QString tripId, QString startDate,
                                       TimelineLoaders loaders, TimelineSavers savers, Clock now, QObject* parent)
    : QObject(parent), m_state(&state), m_tripId(std::move(tripId)), m_startDate(std::move(startDate)),
      m_loaders(std::move(loaders)), m_savers(std::move(savers)), m_now(now ? std::move(now) : &systemMicroseconds) {
    kindDraftIn(state, m_tripId, timelineKinds().front());
}

Json& TripTimelineDrafts::draftOf(const QString& kind) {
    return kindDraftIn(*m_state, m_tripId, kindNamed(kind));
}

const Json& TripTimelineDrafts::part(const QString& kind) const {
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
    if (!m_selectedKind || (!m_selectedId && *m_selectedKind != QLatin1String("payment")))
        return nullptr;
    return const_cast<TripTimelineDrafts*>(this)->event(*m_selectedKind, m_selectedId.value_or(QString()));
}

Json* TripTimelineDrafts::event(const QString& kind, const QString& id) {
    Json& data = draftOf(kind)[kindNamed(kind).dataKey];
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
        running.push_back(loadKind(m_state, this, m_tripId, kind, std::move(loader)));
    }
    const QPointer<TripTimelineDrafts> self(this);
    for (QCoro::Task<>& each : running)
        co_await std::move(each);
    if (!self)
        co_return;
    self->m_loading = false;
    emit self->changed();
}

QCoro::Task<> TripTimelineDrafts::loadKind(QPointer<EditorState> state, QPointer<TripTimelineDrafts> self,
                                           QString tripId, TimelineKind kind, TimelineLoader loader) {
    if (!state || kindDraftIn(*state, tripId, kind)["loaded"] == true)
        co_return;
    try {
        if (!loader)
            fail("This event service is not connected.");
        QCoro::Task<Json> loading = loader();
        Json reply = co_await std::move(loading);
        checkReply(reply, tripId, kind, "Invalid timeline response.");
        checkRule(kind, reply[kind.dataKey]);
        if (!state)
            co_return;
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
    if (self)
        emit self->changed();
}

bool TripTimelineDrafts::change(const QString& kind, const std::function<void(Json& data)>& edit) {
    if (m_saving)
        return false;
    Json& draft = draftOf(kind);
    edit(draft[kindNamed(kind).dataKey]);
    draft["changed"] = true;
    clearError(kind);
    m_status.reset();
    emit changed();
    return true;
}

bool TripTimelineDrafts::changeEvent(const QString& kind, const QString& id,
                                     const std::function<void(Json& event)>& edit) {
    if (m_saving)
        return false;
    Json* found = event(kind, id);
    if (!found)
        return false;
    return change(kind, [&](Json&) { edit(*found); });
}

bool TripTimelineDrafts::canAdd(const QString& kind) const {
    return timelineKind(kind) && isLoaded(kind) && (kind != QLatin1String("payment") || values(kind).is_null());
}

bool TripTimelineDrafts::add(const QString& kind) {
    if (m_saving || !canAdd(kind))
        return false;
    const TimelineKind& named = kindNamed(kind);
    const QString id = QStringLiteral("event-") + QString::number(m_now());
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
                const std::optional<qint64> days = timelineDayCount(event["days_before_start"]);
                event["days_before_start"] = days ? Json(*days) : Json();
            }
        }
    }
    checkRule(named, copy);
    return copy;
}

QCoro::Task<bool> TripTimelineDrafts::saveKind(QString kind) {
    return saving(m_state, this, kindNamed(kind));
}

QCoro::Task<bool> TripTimelineDrafts::saving(QPointer<EditorState> state, QPointer<TripTimelineDrafts> self,
                                             TimelineKind kind) {
    if (!state || !self || self->m_saving || !self->isLoaded(kind.kind))
        co_return false;
    TimelineSaver saver;
    for (const auto& [name, each] : self->m_savers) {
        if (name == kind.kind)
            saver = each;
    }
    if (!saver)
        co_return false;
    const QString tripId = self->m_tripId;
    self->m_saving = true;
    emit self->changed();
    bool saved = false;
    try {
        Json data = self->normalized(kind.kind);
        const qint64 version = versionOf(kindDraftIn(*state, tripId, kind));
        QCoro::Task<Json> sending = saver(version, std::move(data));
        Json reply = co_await std::move(sending);
        checkReply(reply, tripId, kind, "Invalid saved timeline response.");
        if (state) {
            Json& draft = kindDraftIn(*state, tripId, kind);
            draft["version"] = std::move(reply["version"]);
            draft[kind.dataKey] = std::move(reply[kind.dataKey]);
            draft["changed"] = false;
        }
        if (self) {
            self->clearError(kind.kind);
            self->m_status = kind.label + QStringLiteral(" saved.");
        }
        saved = true;
    } catch (...) {
        if (self)
            self->setError(kind.kind, errorText(std::current_exception()));
    }
    if (self) {
        self->m_saving = false;
        emit self->changed();
    }
    co_return saved;
}

QCoro::Task<bool> TripTimelineDrafts::remove() {
    return removing(m_state, this);
}

QCoro::Task<bool> TripTimelineDrafts::removing(QPointer<EditorState> state, QPointer<TripTimelineDrafts> self) {
    if (!state || !self || self->m_saving || !self->active())
        co_return false;
    const TimelineKind kind = kindNamed(*self->m_selectedKind);
    const std::optional<QString> id = self->m_selectedId;
    const QString tripId = self->m_tripId;
    const Json before = kindDraftIn(*state, tripId, kind);
    self->change(kind.kind, [&](Json& data) {
        if (isPayment(kind)) {
            data = Json();
            return;
        }
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (textEquals(member(*it, "id"), id->toStdString())) {
                data.erase(it);
                return;
            }
        }
    });
    QCoro::Task<bool> pending = self->saveKind(kind.kind);
    const bool saved = co_await std::move(pending);
    if (saved) {
        if (self)
            self->closeEvent();
        co_return true;
    }
    if (state)
        kindDraftIn(*state, tripId, kind) = before;
    if (self)
        emit self->changed();
    co_return false;
}
