/*
 * Splits the amount into dollars and cents by integer arithmetic, so nothing is rounded.
 */
#include "foundation/money.h"

QString moneyText(qint64 cents) {
    const bool negative = cents < 0;
    // Work in unsigned so the smallest qint64 has a magnitude too.
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    const QString dollars = QString::number(magnitude / 100);
    QString grouped;
    for (qsizetype i = 0; i < dollars.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: in "1234", at i = 1.
        if (i > 0 && (dollars.size() - i) % 3 == 0)
            grouped.append(QLatin1Char(','));
        grouped.append(dollars.at(i));
    }
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + grouped + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}
