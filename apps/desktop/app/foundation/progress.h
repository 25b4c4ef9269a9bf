#pragma once

#include <QString>
#include <functional>

// One step of a long run, for a progress display: its text and, where known,
// how far it has come (`done` of `total`; both -1 when not counted).
struct ProgressStep {
    QString text;
    qint64 done = -1;
    qint64 total = -1;
};
// Receives each step as it starts and as its counts move; may be empty.
using ProgressSink = std::function<void(const ProgressStep&)>;

// Hands the step to `progress` when there is one.
void reportProgress(const ProgressSink& progress, QString text, qint64 done = -1, qint64 total = -1);

// A count as a progress text shows it, grouped by thousands: 1,200.
QString groupedNumber(qint64 count);
