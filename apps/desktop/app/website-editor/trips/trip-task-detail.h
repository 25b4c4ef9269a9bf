#pragma once

#include "foundation/json.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class QDialog;

// The dialog "Intake & preparation" that the Participants tab opens from a
// booking's tasks cell: every task of the booking in full, in order. Each
// shows its title, the due line ("Due …" and "Not completed" or "Completed "
// with the day as stored), then a preparation note's text, or each question of
// an intake form with the customer's answer ("Awaiting submission" while the
// form is open), and a divider. It reads what it is given and changes nothing;
// "Close" and Escape close it. Task entries are not checked by any contract:
// a missing title, note, question or answer shows as an empty text.
class TripTaskDetail : public QWidget {
    Q_OBJECT
  public:
    static constexpr int contentWidth = 620;

    // The content of the dialog for `tasks` (a plan's `tasks`).
    explicit TripTaskDetail(const Json& tasks, QWidget* parent = nullptr);

    // The dialog above `parent`'s window, owned by the window; it deletes itself when closed.
    static QDialog* dialog(QWidget* parent, const Json& tasks);
    // Opens the dialog and completes once it has closed.
    static QCoro::Task<> show(QWidget* parent, Json tasks);
};
