/*
 * Lets the user choose a trip's start or end date from a calendar instead of typing it. A click, a
 * key or the icon leads to openPicker, which starts the coroutine pick. That computes the allowed
 * days, opens the dialog, waits for it and stores the chosen day as text through editTrip. The
 * flag m_picking keeps a field to one dialog at a time, and a QPointer tells the coroutine whether
 * the field still exists after a wait.
 */
#include "website-editor/trips/trip-date-field.h"

#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/dialogs.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/website/trip-dates.h"
#include "website-editor/shared-pages/website/trip-draft.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

const QDate firstDay(2000, 1, 1);
const QDate lastDay(2099, 12, 31);

// Must differ from 0, the result QDialog::reject gives, because the finished handler in pick tells
// OK from Cancel by it.
constexpr int pickedResult = 1;

} // namespace

// With a start of 2025-06-10 and no end, the end picker runs from 2025-06-10 to 2099-12-31 and
// opens on 2025-06-10, taken from the other field.
TripDatePickerDays tripDatePickerDays(const TripDraft& trip, bool start, const QDate& today) {
    const std::optional<QDate> startDay = tripDate(trip.startDate);
    const std::optional<QDate> endDay = tripDate(trip.endDate);
    TripDatePickerDays days;
    days.earliest = !start && startDay ? *startDay : firstDay;
    days.latest = start && endDay ? *endDay : lastDay;
    const std::optional<QDate> own = start ? startDay : endDay;
    const std::optional<QDate> other = start ? endDay : startDay;
    days.initial = own ? *own : other ? *other : today;
    // The field's own date can lie beyond the bound set by the other one. With start 2025-06-20
    // and end 2025-06-10, the start picker's last day is 2025-06-10, so it opens there. An invalid
    // day opens on the earliest one.
    if (!days.initial.isValid() || days.initial < days.earliest)
        days.initial = days.earliest;
    else if (days.initial > days.latest)
        days.initial = days.latest;
    return days;
}

QDialog* tripDatePicker(QWidget* parent, const QString& label, const TripDatePickerDays& days) {
    QDialog* dialog = dialogFrame(parent, QStringLiteral("TripDatePicker"), label, 360);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("TripDatePickerCalendar"));
    calendar->setDateRange(days.earliest, days.latest);
    calendar->setSelectedDate(days.initial);
    calendar->setCurrentPage(days.initial.year(), days.initial.month());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setAccessibleName(label);
    dialog->layout()->addWidget(calendar);
    const QList<QPushButton*> buttons = addDialogButtons(
        dialog, {{QStringLiteral("Cancel"), false, 0}, {QStringLiteral("OK"), true, pickedResult}});
    QObject::connect(buttons.first(), &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(buttons.last(), &QPushButton::clicked, dialog, [dialog] { dialog->done(pickedResult); });
    // A double click or Enter on a day accepts it, just as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, [dialog] { dialog->done(pickedResult); });
    return dialog;
}

// Finds the calendar by the object name set in tripDatePicker, so the two names must stay equal. A
// null picker gives null.
QCalendarWidget* tripDatePickerCalendar(QDialog* picker) {
    return picker ? picker->findChild<QCalendarWidget*>(QStringLiteral("TripDatePickerCalendar")) : nullptr;
}

TripDateField::TripDateField(EditorState& state, std::shared_ptr<TripDraft> trip, const QString& label,
                             bool start, EditorState::Clock today, QWidget* parent)
    : QWidget(parent), m_state(state), m_trip(std::move(trip)), m_label(label), m_start(start),
      m_today(std::move(today)) {
    // A draft field's frame round a read-only line.
    const auto [layout, caption] = draftFieldFrame(this, label);
    m_line = new QLineEdit(this);
    m_line->setObjectName(QStringLiteral("TripDateLine"));
    m_line->setReadOnly(true);
    m_line->setPlaceholderText(QStringLiteral("Select date"));
    m_line->setAccessibleName(label);
    m_line->setCursor(Qt::PointingHandCursor);
    QAction* icon = m_line->addAction(opsIcon(OpsIcon::Calendar), QLineEdit::TrailingPosition);
    // The icon is a button of its own inside the line, so its clicks need this connection besides
    // the event filter.
    connect(icon, &QAction::triggered, this, &TripDateField::openPicker);
    m_line->installEventFilter(this);
    caption->setBuddy(m_line);
    layout->addWidget(m_line);
    refresh();
}

QString TripDateField::stored() const {
    return m_start ? m_trip->startDate : m_trip->endDate;
}

void TripDateField::refresh() {
    // Setting the same text again would drop the line's selection, so an unchanged value is left
    // alone.
    if (m_line->text() != stored())
        m_line->setText(stored());
}

// Returning true stops the line from handling the event itself. Other keys, such as Tab, pass on
// so that focus can still move.
bool TripDateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_line) {
        if (event->type() == QEvent::MouseButtonRelease) {
            openPicker();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                openPicker();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TripDateField::openPicker() {
    // The task can be dropped, because a QCoro task starts at once and runs on without its handle.
    if (!m_picking)
        pick(this);
}

// Static and handed a QPointer, since the field may be destroyed while the dialog is open and
// `this` would then dangle.
QCoro::Task<> TripDateField::pick(QPointer<TripDateField> self) {
    try {
        self->m_picking = true;
        const QDate today = self->m_today ? self->m_today() : QDate::currentDate();
        QDialog* picker =
            tripDatePicker(self, self->m_label, tripDatePickerDays(*self->m_trip, self->m_start, today));
        QPointer<QCalendarWidget> calendar = tripDatePickerCalendar(picker);
        auto picked = std::make_shared<QDate>();
        // The day is read while the dialog is finishing, because the calendar goes away with it.
        // The shared date outlives both and stays invalid unless the picker was accepted.
        QObject::connect(picker, &QDialog::finished, picker, [calendar, picked](int result) {
            if (result == pickedResult && calendar)
                *picked = calendar->selectedDate();
        });
        co_await dialogResult(picker);
        if (!self)
            co_return;
        self->m_picking = false;
        // An invalid date means the picker was cancelled or closed, so no edit is made.
        if (!picked->isValid())
            co_return;
        const QString value = tripDateValue(*picked);
        TripDraft& trip = *self->m_trip;
        const bool start = self->m_start;
        self->m_state.editTrip(trip,
                               [&trip, start, &value] { (start ? trip.startDate : trip.endDate) = value; });
        // Checked again because handlers run by the edit may have removed the field.
        if (self)
            self->refresh();
    } catch (const std::exception& error) {
        if (self) {
            self->m_picking = false;
            showNotice(self, errorText(error));
        }
    }
}
