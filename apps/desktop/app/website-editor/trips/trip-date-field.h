#pragma once

#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-dates.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QCalendarWidget;
class QDialog;
class QLineEdit;
class TripDraft;

// The picker's days for the start (`start` on) or end date of `trip`: the end
// date never before a valid start date, the start date never after a valid end
// date, otherwise 2000-01-01 to 2099-12-31; opened on the field's own valid
// date, else the other one's, else `today`, kept inside those bounds.
TripDatePickerDays tripDatePickerDays(const TripDraft& trip, bool start, const QDate& today);

// The modal date picker above `parent`'s window: a calendar limited to the
// days, the label as its help text, OK and Cancel. It deletes itself when closed.
QDialog* tripDatePicker(QWidget* parent, const QString& label, const TripDatePickerDays& days);
// The picker's calendar.
QCalendarWidget* tripDatePickerCalendar(QDialog* picker);

// A trip's start or end date: a read-only field showing the stored text (even
// one that is no valid date) with a calendar icon; a click opens the picker and
// a picked day is stored in one editTrip. Cancel or closing changes nothing.
class TripDateField : public QWidget {
    Q_OBJECT
  public:
    TripDateField(EditorState& state, std::shared_ptr<TripDraft> trip, const QString& label, bool start,
                  EditorState::Clock today = &QDate::currentDate, QWidget* parent = nullptr);

    // Shows the stored date text again.
    void refresh();
    QLineEdit* line() const { return m_line; }
    // Opens the picker, as a click on the field does.
    void openPicker();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static QCoro::Task<> pick(QPointer<TripDateField> self);
    QString stored() const;

    EditorState& m_state;
    std::shared_ptr<TripDraft> m_trip;
    QString m_label;
    bool m_start;
    EditorState::Clock m_today;
    QLineEdit* m_line = nullptr;
    bool m_picking = false;
};
