#pragma once

#include "foundation/json.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorState;

// A trip's timeline holds four kinds of dated items, each kept by the API
// service as a record of its own with its own version: the final-payment due
// date (the payment schedule), intake forms, private scheduled e-mails and
// client-facing preparation notes.
struct TimelineKind {
    // "payment", "form", "email" or "note".
    QString kind;
    // How every text of the timeline names it: "Payment Due Date", "Form", "Email", "Note".
    QString label;
    // The key of its data in a kind draft and in a reply: "schedule", "forms", "emails", "notes".
    const char* dataKey;
};

// The four kinds, in the order that loading, the add dialog and the event list follow.
const QList<TimelineKind>& timelineKinds();
// The kind named `kind`; null for any other name.
const TimelineKind* timelineKind(const QString& kind);

// A kind's load: the reply map of the kind's store, holding at least "trip_id",
// "version" and the kind's data key.
using TimelineLoader = std::function<QCoro::Task<Json>()>;
// A kind's save of its data (a schedule map or null for "payment", a list of
// maps for the others) at the expected version; the reply map, as a load's.
using TimelineSaver = std::function<QCoro::Task<Json>(qint64 expectedVersion, Json data)>;
// The callbacks by kind, in the order they are listed.
using TimelineLoaders = QList<QPair<QString, TimelineLoader>>;
using TimelineSavers = QList<QPair<QString, TimelineSaver>>;

// An e-mail's day count as a whole number: a JSON integer as it is, a text of
// ASCII digits with an optional sign and white space around it (" +7 " is 7);
// none for anything else (letters, nothing, "5.0", a number past 64 bits).
std::optional<qint64> timelineDayCount(const Json& value);

// One kind of one trip's timeline.
struct TripTimelineKind {
    QString tripId;
    // "payment", "form", "email" or "note".
    QString kind;
    bool operator==(const TripTimelineKind&) const = default;
};

// The timeline of one trip for one opening of its tab: the trip's drafts of
// the four kinds, kept in the editor state's timelineDrafts() so that unsaved
// edits outlive the tab, with what this opening shows besides (errors by kind,
// the saved notice, the open event, the loading and saving flags).
//
// The trip's entry of timelineDrafts() is made at the first opening: one kind
// draft per kind, in kind order, each {"version": 0, "loaded": false,
// "changed": false, data key: null or []}; nothing removes it. A kind draft is
// always found again by trip id and kind after a wait, never held across one:
// other insertions into the map may move it.
//
// A save or a removal in flight belongs to the shared draft, not to the
// opening that started it: while one runs for any kind of the trip, every
// opening of that trip takes no edit, addition or other save, and when it
// lands every opening of the trip is told. Its reply (or a failed removal's
// earlier copy) goes into the kind draft it started from, which nothing
// drops meanwhile (dropSavedKinds() keeps it).
//
// A load or save that ends after this object has gone still goes into the
// shared draft; only this opening's errors, notice and flags are dropped.
class TripTimelineDrafts : public QObject {
    Q_OBJECT
  public:
    // Microseconds since the Unix epoch: the stamp of new event ids.
    using Clock = std::function<qint64()>;

    TripTimelineDrafts(EditorState& state, QString tripId, QString startDate, TimelineLoaders loaders,
                       TimelineSavers savers, Clock now = {}, QObject* parent = nullptr);
    ~TripTimelineDrafts() override;

    const QString& tripId() const { return m_tripId; }
    // The trip's start date text, "YYYY-MM-DD" or anything else.
    const QString& startDate() const { return m_startDate; }

    // The kind draft of `kind`: {"version", "loaded", "changed", data key}.
    const Json& part(const QString& kind) const;
    // The kind's data: its schedule (or null), or its list of events.
    const Json& values(const QString& kind) const;
    bool isLoaded(const QString& kind) const;
    bool isChanged(const QString& kind) const;

    // Each kind's last failure as shown after "<label>: ", in the order the failures came.
    const QList<QPair<QString, QString>>& errors() const { return m_errors; }
    // "<label> saved." after a save, until the next edit.
    const std::optional<QString>& status() const { return m_status; }
    // Until the first load has ended.
    bool loading() const { return m_loading; }
    // While a kind of this trip is being saved or an event removed, from this
    // opening or another one of the trip; edits are refused meanwhile.
    bool saving() const;

    // The open event: a kind and, but for "payment", the event's id.
    const std::optional<QString>& selectedKind() const { return m_selectedKind; }
    const std::optional<QString>& selectedId() const { return m_selectedId; }
    void select(const QString& kind, const std::optional<QString>& id);
    void closeEvent();
    // The open event's map in the draft, or null when none is open or it is gone.
    const Json* active() const;
    // The map of the event `id` of `kind` (the schedule for "payment") in the
    // draft, or null when there is none; changed only inside the edits of
    // change() and changeEvent(). Valid until the drafts next change.
    Json* event(const QString& kind, const QString& id);

    // Loads every kind that is not loaded yet, all at once; ends when all have.
    QCoro::Task<> load();
    // Runs `edit` on the kind's data, marks the kind changed, clears its error
    // and the notice, and notifies once. Refused (false) while saving.
    bool change(const QString& kind, const std::function<void(Json& data)>& edit);
    // The same on one event: the schedule for "payment" (when there is one),
    // else the event of `id` in the kind's list. False when there is none.
    bool changeEvent(const QString& kind, const QString& id, const std::function<void(Json& event)>& edit);
    // Whether an event of `kind` may be added: the kind is loaded, and for
    // "payment" the trip has no schedule yet.
    bool canAdd(const QString& kind) const;
    // Adds a new event of `kind` (id "event-" + the clock's microseconds) as
    // one change and opens it; false when canAdd says no.
    bool add(const QString& kind);
    // A deep copy of the kind's data made ready to send: texts of "title",
    // "subject", "body" and "note" trimmed, an e-mail's day count read from
    // its text (null when it holds none), then the kind's rule. Raises the
    // rule's StateError.
    Json normalized(const QString& kind) const;
    // Saves the kind whole at the version it holds; the reply's data replaces
    // the draft's. False, changing nothing, while another save runs, before
    // the kind is loaded or without a saver; false after a failure, which is
    // kept as the kind's error with the draft's data, version and mark unchanged.
    QCoro::Task<bool> saveKind(QString kind);
    // Removes the open event and saves its kind at once; when the save fails,
    // the kind draft is put back as it was (event, version and mark) and the
    // event stays open.
    QCoro::Task<bool> remove();

    // The kinds of every trip's timeline with edits not saved yet, trip by
    // trip in kind order; a kind whose save or removal is under way is not
    // among them (its reply decides).
    static QList<TripTimelineKind> unsavedKinds(EditorState& state);
    // Forgets every trip's timeline kinds that hold no unsaved edit, and the
    // unsaved ones named in `alsoUnsaved`: each goes back to not loaded (its
    // error and open event with it), so that its trip's timeline fetches it
    // again, at once where one is shown. A kind whose save or removal is under
    // way is kept: it takes the service's version and data when the reply lands.
    static void dropSavedKinds(EditorState& state, const QList<TripTimelineKind>& alsoUnsaved = {});

  signals:
    // Anything shown changed: a draft, an error, the notice, the selection or a flag.
    void changed();

  private:
    // What every opening over one editor state shares: the openings and the
    // saves in flight by trip and kind.
    struct Shared;
    static Shared& sharedOf(EditorState& state);

    static QCoro::Task<> loadKind(QPointer<EditorState> state, QPointer<TripTimelineDrafts> self, QString tripId,
                                  TimelineKind kind, TimelineLoader loader);
    // Sends the kind draft as it is now, holding the kind's place in flight
    // (taken by the caller); for a removal, `before` is the kind draft to put
    // back when it fails.
    static QCoro::Task<bool> sending(QPointer<EditorState> state, QPointer<TripTimelineDrafts> self,
                                     TimelineKind kind, TimelineSaver saver, std::optional<Json> before);
    // The save of `kind` when one may start now; none otherwise.
    std::optional<TimelineSaver> saverToStart(const TimelineKind& kind) const;
    // Runs `edit` on the kind's data and marks it changed, without asking whether a save runs.
    void applyChange(const QString& kind, const std::function<void(Json& data)>& edit);
    // Tells every opening of this trip (this one too) that its drafts changed.
    void notifyTrip();
    // The kinds `dropped` of this trip were dropped: their errors and open
    // event go, and they load again.
    void fetchAgain(const QSet<QString>& dropped);

    Json& draftOf(const QString& kind);
    void setError(const QString& kind, const QString& text);
    void clearError(const QString& kind);

    QPointer<EditorState> m_state;
    Shared* m_shared = nullptr;
    QString m_tripId;
    QString m_startDate;
    TimelineLoaders m_loaders;
    TimelineSavers m_savers;
    Clock m_now;
    QList<QPair<QString, QString>> m_errors;
    std::optional<QString> m_status;
    std::optional<QString> m_selectedKind;
    std::optional<QString> m_selectedId;
    bool m_loading = true;
    // Counts the loads started, so that only the last one ends the loading.
    int m_loads = 0;
};
