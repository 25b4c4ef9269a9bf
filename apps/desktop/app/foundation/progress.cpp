/*
 * Forwards progress steps to an optional sink and formats counts in a fixed English locale.
 */
#include "foundation/progress.h"

#include <QLocale>

void reportProgress(const ProgressSink& progress, QString text, qint64 done, qint64 total) {
    if (progress)
        progress(ProgressStep{std::move(text), done, total});
}

QString groupedNumber(qint64 count) {
    return QLocale(QLocale::English).toString(count);
}
