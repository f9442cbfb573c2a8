#include "app/foundation/base/indexing.h"

#include <algorithm>
#include <array>

OrderKeyError::OrderKeyError(const QString &message)
    : std::invalid_argument(message.toStdString())
    , _message(message)
{
}

namespace indexing_detail {

constexpr char16_t digits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int base = 62;

// The reserved smallest integer: never a whole key.
const QString &smallestInteger()
{
    static const QString value = QStringLiteral("A") + QString(26, u'0');
    return value;
}

// Digit values by code unit; -1 for anything that is no digit.
constexpr auto digitValues = [] {
    std::array<signed char, 128> table{};
    table.fill(-1);
    for (int i = 0; i < base; ++i)
        table[std::size_t(digits[i])] = static_cast<signed char>(i);
    return table;
}();

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    return u < digitValues.size() ? digitValues[u] : -1;
}

// Written without an early exit so that it vectorises: keys grow long
// where rows are inserted at one place again and again.
bool allDigits(QStringView text)
{
    const char16_t *units = text.utf16();
    quint16 bad = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint16 u = units[i];
        const quint16 digit = quint16(u - u'0') <= 9;
        const quint16 letter = quint16((u | 0x20) - u'a') <= 25;
        bad |= quint16(1 - (digit | letter));
    }
    return bad == 0;
}

QChar digitChar(int value)
{
    return QChar(digits[value]);
}

[[noreturn]] void invalidKey(QStringView key)
{
    throw OrderKeyError(QLatin1String("Invalid order key: ") + key.toString());
}

int integerLength(QChar head)
{
    const char16_t u = head.unicode();
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 2;
    if (u >= u'A' && u <= u'Z')
        return u'Z' - u + 2;
    throw OrderKeyError(QLatin1String("Invalid order key head: ") + head);
}

QStringView integerPart(QStringView key)
{
    if (key.isEmpty())
        invalidKey(key);
    const int length = integerLength(key.front());
    if (length > key.size())
        invalidKey(key);
    return key.left(length);
}

void validateInteger(QStringView integer)
{
    if (integer.isEmpty() || integerLength(integer.front()) != integer.size())
        throw OrderKeyError(QLatin1String("Invalid integer part of order key: ") + integer.toString());
}

// Adds `delta` (1 or -1) to the digits after the head, from the last one
// on; true when the carry or borrow passes the first of them ("zz" + 1
// gives "00", "00" - 1 gives "zz").
bool stepDigits(QString &integer, int delta)
{
    QChar *digits = integer.data();
    for (qsizetype i = integer.size() - 1; i >= 1; --i) {
        const int value = digitValue(digits[i]) + delta;
        if (value >= 0 && value < base) {
            digits[i] = digitChar(value);
            return false;
        }
        digits[i] = digitChar(value < 0 ? base - 1 : 0);
    }
    return true;
}

// The integer part one step up or down (`delta`), made in one text: keys
// are made by the thousand when a list is stored.
std::optional<QString> stepped(QStringView integer, int delta)
{
    validateInteger(integer);
    const QChar head = integer.front();
    QString out = integer.toString();
    if (!stepDigits(out, delta))
        return out;
    // The digits wrapped around: the head moves on, and the integer part
    // gets longer or shorter by one digit.
    const bool up = delta > 0;
    if (head == (up ? u'Z' : u'a'))
        return up ? QStringLiteral("a0") : QStringLiteral("Zz");
    if (head == (up ? u'z' : u'A'))
        return std::nullopt;
    const QChar next(head.unicode() + delta);
    out[0] = next;
    if (up ? next > u'a' : next < u'Z')
        out += up ? u'0' : u'z';
    else
        out.chop(1);
    return out;
}

// Incremented integer part; none above the largest.
std::optional<QString> increment(QStringView integer)
{
    return stepped(integer, 1);
}

// Decremented integer part; none below the smallest.
std::optional<QString> decrement(QStringView integer)
{
    return stepped(integer, -1);
}

// A fraction strictly between `a` and `b` (no upper bound when `b` is absent).
QString midpoint(QStringView a, std::optional<QStringView> b)
{
    if (b && a.compare(*b) >= 0) {
        throw OrderKeyError(QLatin1String("Second order key must be greater than the first: ") + a.toString() +
                            QLatin1String(", ") + b->toString());
    }
    if (a.endsWith(u'0') || (b && b->endsWith(u'0'))) {
        throw OrderKeyError(QLatin1String("Trailing zeros are not allowed: ") + a.toString() + QLatin1String(", ") +
                            (b ? b->toString() : QStringLiteral("null")));
    }
    QString out;
    if (b) {
        const qsizetype shared = std::min(a.size(), b->size());
        qsizetype n = std::mismatch(a.begin(), a.begin() + shared, b->begin()).first - a.begin();
        if (n == a.size()) {
            while (n < b->size() && (*b)[n] == u'0')
                ++n;
        }
        if (n > 0) {
            out += b->left(n);
            a = n < a.size() ? a.mid(n) : QStringView();
            b = b->mid(n);
        }
    }
    // The tail steps only ever move right through `a` with no upper bound
    // left, so they run as a loop rather than a recursion of key length.
    for (;;) {
        const int da = a.isEmpty() ? 0 : digitValue(a.front());
        const int db = (!b || b->isEmpty()) ? base : digitValue(b->front());
        if (db - da > 1) {
            out += digitChar((da + db + 1) / 2);
            return out;
        }
        if (b && b->size() > 1) {
            out += b->front();
            return out;
        }
        out += digitChar(da);
        a = a.isEmpty() ? QStringView() : a.mid(1);
        b.reset();
    }
}

} // namespace indexing_detail

namespace Indexing {

using namespace indexing_detail;

void validateOrderKey(QStringView key)
{
    if (key == smallestInteger())
        invalidKey(key);
    const QStringView integer = integerPart(key);
    // Only the 62 digits are ever written; anything else would order wrongly.
    if (!allDigits(key.mid(1)))
        invalidKey(key);
    if (key.size() > integer.size() && key.endsWith(u'0'))
        invalidKey(key);
}

QString generateKeyBetween(const Key &a, const Key &b)
{
    if (a)
        validateOrderKey(*a);
    if (b)
        validateOrderKey(*b);
    if (a && b && a->compare(*b) >= 0) {
        throw OrderKeyError(QLatin1String("Second order key must be greater than the first: ") + *a +
                            QLatin1String(", ") + *b);
    }
    if (!a && !b)
        return QStringLiteral("a0");
    if (!a) {
        const QStringView ib = integerPart(*b);
        const QStringView fb = QStringView(*b).mid(ib.size());
        if (ib == smallestInteger())
            return ib.toString() + midpoint(QStringView(), fb);
        if (ib.size() < b->size())
            return ib.toString();
        const auto lower = decrement(ib);
        if (!lower)
            invalidKey(*b);
        // The smallest integer is no key by itself: go below `b` by a fraction.
        if (*lower == smallestInteger())
            return *lower + midpoint(QStringView(), std::nullopt);
        return *lower;
    }
    const QStringView ia = integerPart(*a);
    const QStringView fa = QStringView(*a).mid(ia.size());
    if (!b) {
        const auto higher = increment(ia);
        return higher ? *higher : ia.toString() + midpoint(fa, std::nullopt);
    }
    const QStringView ib = integerPart(*b);
    const QStringView fb = QStringView(*b).mid(ib.size());
    if (ia == ib)
        return ia.toString() + midpoint(fa, fb);
    const auto higher = increment(ia);
    if (higher && higher->compare(*b) < 0)
        return *higher;
    return ia.toString() + midpoint(fa, std::nullopt);
}

QList<QString> generateNKeysBetween(const Key &a, const Key &b, int n)
{
    if (n < 1)
        return {};
    if (n == 1)
        return {generateKeyBetween(a, b)};
    QList<QString> keys;
    keys.reserve(n);
    if (!b) {
        Key previous = a;
        for (int i = 0; i < n; ++i) {
            previous = generateKeyBetween(previous, std::nullopt);
            keys.append(*previous);
        }
        return keys;
    }
    Key upper = b;
    for (int i = 0; i < n; ++i) {
        upper = generateKeyBetween(a, upper);
        keys.append(*upper);
    }
    std::reverse(keys.begin(), keys.end());
    return keys;
}

QList<QString> generateNKeys(int n)
{
    return generateNKeysBetween(std::nullopt, std::nullopt, n);
}

} // namespace Indexing
