#pragma once

// Fractional order keys: texts whose plain character order is the display
// order of rules, proxy groups and custom proxies. A key can always be made
// between two neighbours, so a move rewrites one row.
//
// A key is an integer part and a fraction over the 62 digits 0-9A-Za-z. The
// integer part's head letter fixes its length: "a".."z" head 2..27
// characters (zero and the positive integers), "Z".."A" head 2..27
// characters (the negative ones). The fraction never ends with "0". Keys are
// stored, so this format is fixed: every key once written stays valid and
// keeps its place.

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// Invalid order keys and bounds out of order.
class OrderKeyError : public std::invalid_argument
{
public:
    explicit OrderKeyError(const QString &message);

    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};

namespace Indexing {

using Key = std::optional<QString>;

// One key strictly between `a` and `b`; an absent bound is open.
[[nodiscard]] QString generateKeyBetween(const Key &a, const Key &b);
// `n` ascending keys strictly between `a` and `b`. With an upper bound the
// keys crowd towards `a`.
[[nodiscard]] QList<QString> generateNKeysBetween(const Key &a, const Key &b, int n);
// `n` ascending keys from "a0" on.
[[nodiscard]] QList<QString> generateNKeys(int n);

// Raises OrderKeyError unless `key` is a valid order key.
void validateOrderKey(QStringView key);

} // namespace Indexing
