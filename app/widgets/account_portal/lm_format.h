#pragma once

// The byte and date texts of the account portal's plan views.

#include <QDateTime>
#include <QString>

// "0 B" below one byte; else the value divided by 1024 at most four times
// (B, KB, MB, GB, TB) while it is 1024 or more, then written with 0, 1 or 2
// decimals for values from 100, from 10 and below 10. Rounding comes after
// the unit is chosen, so 1048575 reads "1024 KB".
[[nodiscard]] QString lmFormatBytes(qint64 bytes);

// The local date as "yyyy-MM-dd".
[[nodiscard]] QString lmFormatDate(const QDateTime &date);

// The whole days from `now` to `expiry`, cut toward zero: half a day past
// the expiry is 0, two days past it is -2.
[[nodiscard]] qint64 lmDaysLeft(const QDateTime &expiry, const QDateTime &now);
