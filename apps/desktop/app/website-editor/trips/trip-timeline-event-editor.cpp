/*
 * Edits one timeline event as a form whose widgets hold no event data themselves. The constructor
 * builds inputs for the event's kind, and `refresh()` copies the draft's values into them; input
 * goes the other way through `change()`, which hands a small edit to the drafts. Date and template
 * dialogs run as coroutines that share the `m_dialogOpen` flag, so one of them is open at a time.
 * Since the editor or the drafts can go away during a wait, both are held by `QPointer`, and a
 * coroutine tests `self` again before it touches the editor after waiting.
 */
#include "website-editor/trips/trip-timeline-event-editor.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/accessible-controls.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/trips/intake-template-actions.h"
#include "website-editor/trips/template-picker.h"
#include "website-editor/trips/trip-date-field.h"
#include "website-editor/trips/trip-intake-questions.h"
#include "website-editor/trips/trip-timeline-drafts.h"
#include "website-editor/trips/trip-timeline-rules.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace {

// The result code with which the date picker finishes when a day was chosen; `pickDate` takes
// other codes as a cancel.
constexpr int pickedDate = 1;
// Counted in characters as typed, before the name is trimmed.
constexpr int maximumTemplateName = 160;

// What a day-count field shows: the text typed, or the number stored.
QString dayCountText(const Json& value) {
    // A count can be text, kept exactly as typed even if it is no number, or a JSON number: a
    // stored 30 is encoded to "30", and null leaves the field empty.
    if (value.is_string())
        return textOf(value);
    if (value.is_null())
        return QString();
    return QString::fromUtf8(encodeJson(value));
}

// The dialog "Save email as template": completes with the trimmed name, or
// none when it is cancelled; "Save template" does nothing while the name is blank.
QCoro::Task<std::optional<QString>> askTemplateName(QWidget* parent) {
    QDialog* dialog = dialogFrame(parent, QStringLiteral("save-email-template-dialog"),
                                  QStringLiteral("Save email as template"));
    QLabel* label = plainLabel(QStringLiteral("Template name"), QStringLiteral("DraftFieldLabel"), dialog);
    auto* name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("EmailTemplateName"));
    name->setAccessibleName(label->text());
    name->setMaxLength(maximumTemplateName);
    label->setBuddy(name);
    dialog->layout()->addWidget(label);
    dialog->layout()->addWidget(name);
    const QList<QPushButton*> buttons =
        addDialogButtons(dialog, {{QStringLiteral("Cancel")}, {QStringLiteral("Save template"), true}});
    // Shared with the submit handler, so the name can be read after the wait without touching the
    // line edit, which belongs to the dialog.
    auto chosen = std::make_shared<QString>();
    QObject::connect(buttons[0], &QPushButton::clicked, dialog, &QDialog::reject);
    const auto submit = [dialog, name, chosen] {
        const QString trimmed = trimText(name->text());
        if (trimmed.isEmpty())
            return;
        *chosen = trimmed;
        dialog->accept();
    };
    // The button and the Return key run the same handler, so neither can accept a blank name.
    QObject::connect(buttons[1], &QPushButton::clicked, dialog, submit);
    QObject::connect(name, &QLineEdit::returnPressed, dialog, submit);
    name->setFocus();
    const int result = co_await dialogResult(dialog);
    // The second test covers a dialog accepted by some way other than `submit`, which would leave
    // `chosen` empty.
    if (result != QDialog::Accepted || chosen->isEmpty())
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace

// The order matters: the builders append to the layout of `m_inputs`, so it must exist first, and
// `refresh()` writes to the save and remove buttons, so it must come after `buildActions()`. A
// kind that is not payment, form or email gets the note inputs.
TripTimelineEventEditor::TripTimelineEventEditor(TripTimelineDrafts& drafts, QString kind, QString id,
                                                 TimelineTemplateCallbacks templates, TimelineClocks clocks,
                                                 QWidget* parent)
    : QWidget(parent), m_drafts(&drafts), m_kind(std::move(kind)), m_id(std::move(id)),
      m_templates(std::move(templates)), m_clocks(std::move(clocks)) {
    setObjectName(QStringLiteral("TimelineEventEditor"));
    auto* outer = marginFree(new QVBoxLayout(this), 0);
    m_inputs = new QWidget(this);
    marginFree(new QVBoxLayout(m_inputs), 14);
    outer->addWidget(m_inputs);
    if (m_kind == QLatin1String("payment"))
        buildPayment();
    else if (m_kind == QLatin1String("form"))
        buildForm();
    else if (m_kind == QLatin1String("email"))
        buildEmail();
    else
        buildNote();
    buildActions();
    refresh();
}

// Looked up anew on each call, by kind and id. Call it again after a `co_await` instead of keeping
// the pointer, because the event may be gone by then.
const Json* TripTimelineEventEditor::event() const {
    return m_drafts ? m_drafts->event(m_kind, m_id) : nullptr;
}

// Does nothing once the drafts are destroyed. Callers pass lambdas that capture their locals by
// reference, so `edit` has to run before this call returns and must not be stored.
void TripTimelineEventEditor::change(const std::function<void(Json& event)>& edit) {
    if (m_drafts)
        m_drafts->changeEvent(m_kind, m_id, edit);
}

// Binds in both directions: the callback writes typed text to `key`, and the entry in `m_fields`
// lets `refresh()` read it back. The field starts out empty and gets its text from the first
// refresh. The key is copied into a string because both lambdas outlive this call.
DraftField* TripTimelineEventEditor::textField(const QString& label, const char* key, int lines, const QString& hint) {
    const std::string name = key;
    auto* field = new DraftField(
        label, QString(),
        [this, name](const QString& text) { change([&](Json& event) { event[name] = jsonText(text); }); }, lines,
        hint, QString(), m_inputs);
    m_inputs->layout()->addWidget(field);
    m_fields.append({field, [name](const Json& event) { return textOf(member(event, name.c_str())); }});
    return field;
}

// The button has no text until `refresh()` fills it. An editor can hold one date field, since the
// button and its label are kept in single members that a second call would overwrite.
void TripTimelineEventEditor::buildDateField(const QString& label) {
    m_dateLabel = label;
    auto* box = new QWidget(m_inputs);
    auto* column = marginFree(new QVBoxLayout(box), 6);
    QLabel* caption = plainLabel(label, QStringLiteral("DraftFieldLabel"), box);
    m_dateButton = actionButton(QString(), QStringLiteral("outlined"), box);
    m_dateButton->setObjectName(QStringLiteral("TimelineDateButton"));
    m_dateButton->setIcon(opsIcon(OpsIcon::Calendar));
    m_dateButton->setIconSize(QSize(16, 16));
    caption->setBuddy(m_dateButton);
    connect(m_dateButton, &QPushButton::clicked, this, &TripTimelineEventEditor::chooseDate);
    column->addWidget(caption);
    column->addWidget(m_dateButton, 0, Qt::AlignLeft);
    m_inputs->layout()->addWidget(box);
}

void TripTimelineEventEditor::buildPayment() {
    buildDateField(QStringLiteral("Payment due date"));
    m_manual = new QCheckBox(QStringLiteral("Manual payment only"), m_inputs);
    m_manual->setObjectName(QStringLiteral("Switch"));
    connect(m_manual, &QCheckBox::toggled, this, [this](bool on) {
        const Json* schedule = event();
        const bool stored = schedule && textEquals(member(*schedule, "collection"), "payment_request");
        // Only a real difference is written, so a toggle that ends at the stored state does not
        // mark the payment unsaved. With "payment_request" stored, turning the box on changes
        // nothing, while turning it off stores "automatic".
        if (on != stored)
            change([on](Json& event) { event["collection"] = on ? "payment_request" : "automatic"; });
    });
    auto* line = plainLabel(QStringLiteral("When off, the remaining balance is collected automatically under the "
                                           "terms accepted at checkout."),
                            QStringLiteral("TimelineHint"), m_inputs);
    line->setWordWrap(true);
    static_cast<QVBoxLayout*>(m_inputs->layout())->addWidget(m_manual, 0, Qt::AlignLeft);
    m_inputs->layout()->addWidget(line);
}

void TripTimelineEventEditor::buildForm() {
    textField(QStringLiteral("Client-facing form name"), "title");
    buildDateField(QStringLiteral("Form deadline"));
    // Gives the questions widget a live reference into the draft, not a copy, and finds it afresh
    // each time. If the form is gone or has no question list, the widget gets a static stand-by
    // array, emptied on each such call so that nothing written to it earlier shows up again.
    const auto questions = [this]() -> Json& {
        static Json none;
        Json* form = m_drafts ? m_drafts->event(m_kind, m_id) : nullptr;
        if (!form || !(*form)["questions"].is_array()) {
            none = Json::array();
            return none;
        }
        return (*form)["questions"];
    };
    // The widget's edit takes no event, so the lambda ignores the one it is given; going through
    // `change()` still sends question edits down the same path as the text fields.
    m_questions = new TripIntakeQuestions(
        questions, [this](const TripIntakeQuestions::Edit& edit) { change([&](Json&) { edit(); }); }, m_clocks.now,
        m_inputs);
    m_inputs->layout()->addWidget(m_questions);
    m_intakeActions = new IntakeTemplateActions(
        [this] {
            // Returns a copy, so later typing cannot alter the form being saved as a template. A
            // missing form is reported by an exception because this callback has no empty result
            // to give.
            const Json* form = event();
            if (!form)
                throw StateError(QStringLiteral("This form is no longer open."));
            return Json(*form);
        },
        [this](const Json& intakeTemplate) {
            // A template replaces the title and the questions only; the form's other values, such
            // as its deadline, stay as they are.
            change([&](Json& form) {
                form["title"] = member(intakeTemplate, "title");
                form["questions"] = Json(member(intakeTemplate, "questions"));
            });
        },
        m_templates.loadIntakeTemplates, m_templates.saveIntakeTemplate, m_clocks.now, m_inputs);
    m_inputs->layout()->addWidget(m_intakeActions);
}

void TripTimelineEventEditor::buildEmail() {
    auto* note = plainLabel(QStringLiteral("This email is sent privately and does not appear on the client timeline."),
                            QStringLiteral("TimelineHint"), m_inputs);
    note->setWordWrap(true);
    m_inputs->layout()->addWidget(note);
    // Built by hand instead of with `textField()`, because the stored count may be a number, which
    // needs `dayCountText` to show. Typing stores text, so the value can change from the number 30
    // to the string "30".
    auto* days = new DraftField(
        QStringLiteral("Send this many days before trip start"), QString(),
        [this](const QString& text) { change([&](Json& event) { event["days_before_start"] = jsonText(text); }); }, 1,
        QStringLiteral("Choose 0–3650 days"), QString(), m_inputs);
    m_inputs->layout()->addWidget(days);
    m_fields.append({days, [](const Json& event) { return dayCountText(member(event, "days_before_start")); }});
    textField(QStringLiteral("Email subject"), "subject");
    textField(QStringLiteral("Email message"), "body", 8);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    QPushButton* use = actionButton(QStringLiteral("Use email template"), QStringLiteral("outlined"), m_inputs);
    QPushButton* store = actionButton(QStringLiteral("Save as new template"), QStringLiteral("outlined"), m_inputs);
    connect(use, &QPushButton::clicked, this, &TripTimelineEventEditor::useEmailTemplate);
    connect(store, &QPushButton::clicked, this, &TripTimelineEventEditor::storeEmailTemplate);
    row->addWidget(use);
    row->addWidget(store);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(m_inputs->layout())->addLayout(row);
}

// Each builder appends to the same layout, so the order of these calls is the order on screen.
void TripTimelineEventEditor::buildNote() {
    textField(QStringLiteral("Note title"), "title");
    buildDateField(QStringLiteral("Timeline date"));
    textField(QStringLiteral("Note for clients"), "note", 7);
}

void TripTimelineEventEditor::buildActions() {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    // Both buttons are children of the editor and not of `m_inputs`, so disabling the inputs
    // during a save leaves the save button enabled and able to keep the focus.
    m_save = new BusyButton(QStringLiteral("Save event"), this);
    m_save->setProperty("variant", QStringLiteral("filled"));
    m_save->setObjectName(QStringLiteral("TimelineSaveEvent"));
    m_remove = actionButton(QStringLiteral("Remove event"), QStringLiteral("text"), this);
    m_remove->setObjectName(QStringLiteral("TimelineRemoveEvent"));
    m_remove->setIcon(opsIcon(OpsIcon::Delete, QColor(0xb3, 0x26, 0x1e)));
    m_remove->setIconSize(QSize(16, 16));
    // The returned task is dropped on purpose: a QCoro task starts running at once and carries on
    // without its handle. `this` becomes a `QPointer` held by the coroutine.
    connect(m_save, &QPushButton::clicked, this, [this] { save(this); });
    connect(m_remove, &QPushButton::clicked, this, [this] { remove(this); });
    row->addWidget(m_save);
    row->addStretch(1);
    row->addWidget(m_remove);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addSpacing(20);
    layout->addLayout(row);
}

// Meaningful for forms and notes only; a payment stores a day count instead of a date, and an
// email has no date button.
const char* TripTimelineEventEditor::dateKey() const {
    return m_kind == QLatin1String("form") ? "due_date" : "date";
}

std::optional<QString> TripTimelineEventEditor::dateText() const {
    const Json* current = event();
    if (!current || !m_drafts)
        return std::nullopt;
    if (m_kind == QLatin1String("payment")) {
        // The date is worked out from the trip's start: with a start on 30 June and a count of 30,
        // the button shows 31 May. Without a readable start or count there is no date.
        const std::optional<QDate> due =
            timelinePaymentDueDate(m_drafts->startDate(), member(*current, "days_before_start"));
        return due ? std::optional(tripDateValue(*due)) : std::nullopt;
    }
    // Shown as stored, without parsing, so text that is no valid date still appears on the button.
    const QString text = textOf(member(*current, dateKey()));
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

void TripTimelineEventEditor::focusFirstInput() {
    // The focus chain is a ring, so the walk ends on leaving the editor or on coming back to
    // `m_inputs`. Visibility is tested relative to the editor, which lets this work before the
    // editor itself is on screen. If no input qualifies, the save button takes the focus.
    for (QWidget* next = m_inputs->nextInFocusChain(); next && next != m_inputs; next = next->nextInFocusChain()) {
        if (!isAncestorOf(next))
            break;
        // Not as a Tab would: the field's text is not selected, so a keystroke adds to it.
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(this)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    m_save->setFocus(Qt::OtherFocusReason);
}

// Safe to repeat, since it only copies the draft's state into the widgets. When the event is gone,
// the widgets keep what they last showed.
void TripTimelineEventEditor::refresh() {
    const Json* current = event();
    if (!current || !m_drafts)
        return;
    const bool saving = m_drafts->saving();
    m_inputs->setEnabled(!saving);
    for (const auto& [field, value] : m_fields)
        field->setValue(value(*current));
    if (m_dateButton) {
        const QString shown = dateText().value_or(QStringLiteral("Select date"));
        m_dateButton->setText(shown);
        m_dateButton->setAccessibleName(m_dateLabel + QStringLiteral(", ") + shown);
        // A payment date can only be turned into a day count if the trip has a readable start
        // date, so without one the button stays disabled. It is set on the button itself, because
        // enabling `m_inputs` does not enable a child that was disabled explicitly.
        const bool payable =
            m_kind != QLatin1String("payment") ||
            timelinePaymentPickerDays(m_drafts->startDate(), member(*current, "days_before_start")).has_value();
        m_dateButton->setEnabled(payable && !saving);
    }
    if (m_manual) {
        // Without the blocker, `setChecked` would emit `toggled` and run the edit handler during a
        // mere display update.
        const QSignalBlocker quiet(m_manual);
        m_manual->setChecked(textEquals(member(*current, "collection"), "payment_request"));
    }
    if (m_questions)
        m_questions->refresh();
    const QString saveText = saving ? QStringLiteral("Saving…") : QStringLiteral("Save event");
    m_save->setText(saveText);
    m_save->setAccessibleName(saveText);
    // Keeps the focus through the save, looking and reading busy; a press then does nothing.
    m_save->setBusy(saving);
    m_remove->setEnabled(!saving);
}

void TripTimelineEventEditor::chooseDate() {
    pickDate(this);
}

void TripTimelineEventEditor::useEmailTemplate() {
    fillFromTemplate(this);
}

void TripTimelineEventEditor::storeEmailTemplate() {
    saveAsTemplate(this);
}

// Static, with a guarded pointer, because the editor may be destroyed while the picker is open. A
// non-null event also proves that `m_drafts` is alive, so `saving()` must stay last in the
// condition below.
QCoro::Task<> TripTimelineEventEditor::pickDate(QPointer<TripTimelineEventEditor> self) {
    const Json* current = self->event();
    if (!current || self->m_dialogOpen || self->m_drafts->saving())
        co_return;
    const bool payment = self->m_kind == QLatin1String("payment");
    // Copied before the wait, so the day count is measured from the same start date that set the
    // picker's range, even if the trip's start changes meanwhile.
    const QString startDate = self->m_drafts->startDate();
    TripDatePickerDays days;
    if (payment) {
        const std::optional<TripDatePickerDays> range =
            timelinePaymentPickerDays(startDate, member(*current, "days_before_start"));
        if (!range)
            co_return;
        days = *range;
    } else {
        days = timelineDatePickerDays(textOf(member(*current, self->dateKey())), startDate, self->m_clocks.today());
    }
    QDialog* picker = tripDatePicker(self, self->m_dateLabel, days);
    QPointer<QCalendarWidget> calendar = tripDatePickerCalendar(picker);
    auto picked = std::make_shared<QDate>();
    // The selected day is read as the dialog finishes, while the calendar still exists. After a
    // cancel `picked` remains a null date, which is how the code after the wait recognises it.
    QObject::connect(picker, &QDialog::finished, picker, [calendar, picked](int result) {
        if (result == pickedDate && calendar)
            *picked = calendar->selectedDate();
    });
    self->m_dialogOpen = true;
    co_await dialogResult(picker);
    if (!self)
        co_return;
    self->m_dialogOpen = false;
    if (!picked->isValid())
        co_return;
    if (payment) {
        // A payment keeps the distance to the start, stored as a number: picking 31 May for a
        // start on 30 June stores 30. Other kinds store the date as text.
        const qint64 count = timelinePaymentDays(*picked, startDate);
        self->change([count](Json& event) { event["days_before_start"] = count; });
    } else {
        const std::string key = self->dateKey();
        const QString value = tripDateValue(*picked);
        self->change([&](Json& event) { event[key] = jsonText(value); });
    }
}

// Does nothing if another dialog of this editor is open or no template loader was supplied.
// Choosing an entry overwrites subject and body but leaves the day count alone; a cancel changes
// nothing.
QCoro::Task<> TripTimelineEventEditor::fillFromTemplate(QPointer<TripTimelineEventEditor> self) {
    if (self->m_dialogOpen || !self->m_templates.loadEmailTemplates)
        co_return;
    self->m_dialogOpen = true;
    TemplatePicker picker{QStringLiteral("use-email-template-dialog"),
                          QStringLiteral("Use email template"),
                          QStringLiteral("EmailTemplates"),
                          QStringLiteral("Email templates"),
                          QStringLiteral("No email templates saved yet."),
                          QStringLiteral("Cancel"),
                          480,
                          320,
                          [](const Json& entry) { return textOf(member(entry, "subject")); }};
    QCoro::Task<std::optional<Json>> choosing = chooseTemplate(self, std::move(picker), self->m_templates.loadEmailTemplates);
    const std::optional<Json> chosen = co_await std::move(choosing);
    if (!self)
        co_return;
    self->m_dialogOpen = false;
    if (!chosen)
        co_return;
    self->change([&](Json& event) {
        event["subject"] = member(*chosen, "subject");
        event["body"] = member(*chosen, "body");
    });
}

QCoro::Task<> TripTimelineEventEditor::saveAsTemplate(QPointer<TripTimelineEventEditor> self) {
    if (self->m_dialogOpen || !self->m_templates.saveEmailTemplate)
        co_return;
    self->m_dialogOpen = true;
    QCoro::Task<std::optional<QString>> asking = askTemplateName(self);
    const std::optional<QString> name = co_await std::move(asking);
    if (!self)
        co_return;
    self->m_dialogOpen = false;
    // Read after the dialog closes, so the template takes the email's text as it is then, and
    // nothing is saved if the event has gone in the meantime.
    const Json* current = self->event();
    if (!name || !current)
        co_return;
    // The clock makes the id, so a reading of 1234 gives "email-template-1234". Subject and body
    // are trimmed for the template only; the event keeps its text as typed.
    const Json emailTemplate{
        {"id", jsonText(QStringLiteral("email-template-") + QString::number(self->m_clocks.now()))},
        {"name", jsonText(*name)},
        {"subject", jsonText(trimText(textOf(member(*current, "subject"))))},
        {"body", jsonText(trimText(textOf(member(*current, "body"))))}};
    QString notice;
    // Success and failure both end as a notice, so an exception does not leave the coroutine. The
    // editor can vanish during this wait too, and then no notice is shown.
    try {
        QCoro::Task<Json> saving = self->m_templates.saveEmailTemplate(emailTemplate);
        co_await std::move(saving);
        notice = QStringLiteral("Email template saved.");
    } catch (const std::exception& error) {
        notice = QStringLiteral("Template was not saved: ") + errorText(error);
    }
    if (self)
        showNotice(self, notice);
}

// Saves the whole kind, so unsaved edits to other events of that kind go with it. Nothing touches
// `self` after the wait, so it needs no second test.
QCoro::Task<> TripTimelineEventEditor::save(QPointer<TripTimelineEventEditor> self) {
    if (!self->m_drafts)
        co_return;
    // Failures are the timeline's red lines; nothing escapes the click.
    QCoro::Task<bool> saving = self->m_drafts->saveKind(self->m_kind);
    co_await std::move(saving);
}

QCoro::Task<> TripTimelineEventEditor::remove(QPointer<TripTimelineEventEditor> self) {
    if (!self->m_drafts)
        co_return;
    // No kind or id is passed, so the drafts decide which event is removed, not this editor's
    // `m_id`.
    QCoro::Task<bool> removing = self->m_drafts->remove();
    co_await std::move(removing);
}
