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
// Nor are their sizes bounded, so the dialog shows at most what can be read:
// the first `shownTasks` tasks and `shownQuestions` questions in all, each
// text bounded as every dialog's wrapped label is (its start and "…", the
// whole text a click away), and a line "… more
// questions not shown." under a form whose questions were cut, "… more tasks
// not shown." at the end; each answer is found through an index of its form's
// answers, so opening the dialog costs in step with what it shows.
class TripTaskDetail : public QWidget {
    Q_OBJECT
  public:
    static constexpr int contentWidth = 620;
    static constexpr qsizetype shownTasks = 200;
    static constexpr qsizetype shownQuestions = 300;

    // The content of the dialog for `tasks` (a plan's `tasks`).
    explicit TripTaskDetail(const Json& tasks, QWidget* parent = nullptr);

    // The dialog above `parent`'s window, owned by the window; it deletes itself when closed.
    static QDialog* dialog(QWidget* parent, const Json& tasks);
    // Opens the dialog and completes once it has closed.
    static QCoro::Task<> show(QWidget* parent, Json tasks);
};
