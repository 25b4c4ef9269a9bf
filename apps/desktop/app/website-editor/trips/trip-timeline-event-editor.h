#pragma once

#include "foundation/json.h"
#include "foundation/request-id.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class BusyButton;
class DraftField;
class IntakeTemplateActions;
class QCheckBox;
class QLabel;
class QPushButton;
class TripIntakeQuestions;
class TripTimelineDrafts;

// The template libraries an event editor reaches: the shared intake templates
// for forms, and for e-mails the template catalogue to fill from and the trip
// e-mail templates to save into.
struct TimelineTemplateCallbacks {
    std::function<QCoro::Task<Json>()> loadIntakeTemplates;
    std::function<QCoro::Task<Json>(Json intakeTemplate)> saveIntakeTemplate;
    std::function<QCoro::Task<Json>()> loadEmailTemplates;
    std::function<QCoro::Task<Json>(Json emailTemplate)> saveEmailTemplate;
};

// The clocks of the timeline's screens: microseconds since the epoch for new
// ids, and today's date where a picker has nothing else to open on.
struct TimelineClocks {
    std::function<qint64()> now = systemMicroseconds;
    std::function<QDate()> today = &QDate::currentDate;
};

// The editor of the one open event of a trip's timeline: the payment date
// with its collection, an intake form with its deadline and questions, a
// private e-mail with its day count, or a client-facing note. It owns no data:
// it shows the event as the timeline's drafts hold it (found by kind and id)
// and hands every edit to them, which marks the kind unsaved. Texts are stored
// as typed. "Save event" saves the event's kind; "Remove event" removes it and
// saves at once. While a save runs nothing takes input.
class TripTimelineEventEditor : public QWidget {
    Q_OBJECT
  public:
    TripTimelineEventEditor(TripTimelineDrafts& drafts, QString kind, QString id, TimelineTemplateCallbacks templates,
                            TimelineClocks clocks = {}, QWidget* parent = nullptr);

    const QString& kind() const { return m_kind; }
    const QString& id() const { return m_id; }

    // Shows the event as the drafts hold it now; a field being typed in keeps its text and caret.
    void refresh();

    // The date button of the event's date (its accessible name is its caption, ", " and the date it shows).
    QPushButton* dateButton() const { return m_dateButton; }
    // "Save event", or "Saving…" while a save runs; it keeps the keyboard
    // focus through a save (it stays focusable, and ignores presses meanwhile).
    BusyButton* saveButton() const { return m_save; }
    // Gives the keyboard focus to the editor's first input.
    void focusFirstInput();
    // Opens the event's date picker, as its button does.
    void chooseDate();
    // Fills the e-mail from a template of the catalogue, as "Use email template" does.
    void useEmailTemplate();
    // Saves the e-mail as a new trip e-mail template, as "Save as new template" does.
    void storeEmailTemplate();

  private:
    static QCoro::Task<> pickDate(QPointer<TripTimelineEventEditor> self);
    static QCoro::Task<> fillFromTemplate(QPointer<TripTimelineEventEditor> self);
    static QCoro::Task<> saveAsTemplate(QPointer<TripTimelineEventEditor> self);
    static QCoro::Task<> save(QPointer<TripTimelineEventEditor> self);
    static QCoro::Task<> remove(QPointer<TripTimelineEventEditor> self);

    // The event in the drafts; null when it is gone.
    const Json* event() const;
    // Runs `edit` on the event through the drafts.
    void change(const std::function<void(Json& event)>& edit);
    // A text field bound to the event's `key`.
    DraftField* textField(const QString& label, const char* key, int lines = 1, const QString& hint = {});
    void buildDateField(const QString& label);
    void buildPayment();
    void buildForm();
    void buildEmail();
    void buildNote();
    void buildActions();
    // The date text the date button shows; none for "Select date".
    std::optional<QString> dateText() const;
    const char* dateKey() const;

    QPointer<TripTimelineDrafts> m_drafts;
    QString m_kind;
    QString m_id;
    TimelineTemplateCallbacks m_templates;
    TimelineClocks m_clocks;
    QWidget* m_inputs = nullptr;
    QList<QPair<DraftField*, std::function<QString(const Json&)>>> m_fields;
    QPushButton* m_dateButton = nullptr;
    QString m_dateLabel;
    QCheckBox* m_manual = nullptr;
    TripIntakeQuestions* m_questions = nullptr;
    IntakeTemplateActions* m_intakeActions = nullptr;
    BusyButton* m_save = nullptr;
    QPushButton* m_remove = nullptr;
    bool m_dialogOpen = false;
};
