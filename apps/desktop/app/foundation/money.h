#pragma once

#include <QString>

// An amount of US cents as "$" with grouped dollars and two-digit cents:
// 0 → "$0.00", 5 → "$0.05", 123456 → "$1,234.56"; a negative amount is "-$…".
QString moneyText(qint64 cents);
