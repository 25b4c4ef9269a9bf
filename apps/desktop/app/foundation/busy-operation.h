#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The busy flag of a screen whose operations run one at a time, and the
// failure of the last one (its text form).
struct BusyOperation {
    bool busy = false;
    std::optional<QString> error;

    // Runs `step` as the operation of `owner`, the screen that holds `held`:
    // nothing while another one runs. Otherwise the screen is busy and its
    // error cleared, `changed` runs, `step` is called and awaited, and, when
    // `owner` still exists, a failure becomes the error, the screen is no
    // longer busy and `changed` runs again. No exception leaves it.
    static QCoro::Task<> run(QPointer<QObject> owner, BusyOperation* held,
                             std::function<QCoro::Task<>()> step, std::function<void()> changed);
};
