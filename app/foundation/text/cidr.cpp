/*
 * Subtracts one set of CIDR blocks from another and checks CIDR text. Addresses of both families
 * become 128-bit integers, so one set of range functions serves IPv4 and IPv6. For each width, the
 * texts are parsed into inclusive ranges, sorted and fused, subtracted in one forward sweep, and
 * cut back into aligned blocks. The subtraction relies on both inputs having gone through the
 * merge first. The strict check stands apart and shares nothing with the lenient parser.
 */
#include "app/foundation/text/cidr.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QtConcurrent>

#include <algorithm>
#include <optional>

namespace cidr_detail {

using U128 = unsigned __int128;

constexpr U128 allOnes = ~U128(0);

// Inclusive on both ends.
struct Range
{
    U128 start;
    U128 end;
};

struct Block
{
    int width;
    Range range;
};

// 2^bits - 1, for bits from 0 to 128.
U128 lowMask(int bits)
{
    // Shifting a 128-bit value by 128 is undefined, so the full mask needs its own branch.
    return bits >= 128 ? allOnes : (U128(1) << bits) - 1;
}

std::optional<Block> parseBlock(const QString &entry)
{
    const qsizetype slash = entry.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    QHostAddress address;
    if (!address.setAddress(entry.left(slash).trimmed()))
        return std::nullopt;
    bool ok = false;
    const int prefix = entry.mid(slash + 1).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;

    U128 value = 0;
    int width = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        width = 32;
        value = address.toIPv4Address();
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        width = 128;
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        for (int i = 0; i < 16; ++i)
            value = (value << 8) | bytes[i];
    } else {
        return std::nullopt;
    }
    if (prefix < 0 || prefix > width)
        return std::nullopt;
    const U128 hostBits = lowMask(width - prefix);
    const U128 start = value & ~hostBits;
    return Block{width, Range{start, start + hostBits}};
}

QList<Range> parseAll(const QList<QString> &entries, int width)
{
    QList<Range> ranges;
    for (const QString &entry : entries) {
        // Entries of the other family are dropped here as well, so the caller runs once per width
        // over the same lists.
        if (const auto block = parseBlock(entry); block && block->width == width)
            ranges.append(block->range);
    }
    return ranges;
}

// Sorted, with overlapping and adjacent ranges fused.
QList<Range> merge(QList<Range> ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    QList<Range> merged;
    for (const Range &range : ranges) {
        // An end of allOnes is tested first because adding 1 would wrap to 0 and the next range
        // would not fuse. The + 1 joins neighbours: 0-127 and 128-255 become 0-255.
        if (!merged.isEmpty() && (merged.last().end == allOnes || range.start <= merged.last().end + 1))
            merged.last().end = std::max(merged.last().end, range.end);
        else
            merged.append(range);
    }
    return merged;
}

// Both lists merged; the index into `excluded` only moves forward.
QList<Range> subtract(const QList<Range> &ranges, const QList<Range> &excluded)
{
    // With the range 0-100 and exclusions 10-19 and 50-200, the loop emits 0-9, moves the cursor
    // to 20, emits 20-49 and stops as covered.
    QList<Range> out;
    qsizetype i = 0;
    for (const Range &range : ranges) {
        // Only exclusions that end before this range are passed for good. The inner loop uses its
        // own index because one exclusion may reach into the next range too.
        while (i < excluded.size() && excluded[i].end < range.start)
            ++i;
        U128 cursor = range.start;
        bool covered = false; // the cursor ran past the range's end
        for (qsizetype j = i; j < excluded.size() && excluded[j].start <= range.end; ++j) {
            if (excluded[j].start > cursor)
                out.append(Range{cursor, excluded[j].start - 1});
            // Leaving here also keeps the + 1 below from wrapping, since an exclusion that goes on
            // has an end below the range's end.
            if (excluded[j].end >= range.end) {
                covered = true;
                break;
            }
            cursor = excluded[j].end + 1;
        }
        if (!covered)
            out.append(Range{cursor, range.end});
    }
    return out;
}

int trailingZeros(U128 value, int width)
{
    // Zero is aligned to every block size, and the loop below would never finish on it.
    if (value == 0)
        return width;
    int count = 0;
    while ((value & 1) == 0) {
        value >>= 1;
        ++count;
    }
    return count;
}

int bitLength(U128 value)
{
    int length = 0;
    while (value != 0) {
        value >>= 1;
        ++length;
    }
    return length;
}

QString formatAddress(U128 value, int width)
{
    if (width == 32)
        return QHostAddress(quint32(value)).toString();
    Q_IPV6ADDR bytes;
    for (int i = 15; i >= 0; --i) {
        bytes[i] = quint8(value & 0xff);
        value >>= 8;
    }
    return QHostAddress(bytes).toString();
}

// The largest aligned blocks from low to high.
void appendBlocks(int width, const Range &range, QList<QString> &out)
{
    U128 cursor = range.start;
    while (true) {
        const U128 remaining = range.end - cursor; // count - 1, which always fits
        // The full 128-bit space holds 2^128 addresses, one more than the type can count, so its
        // bit length of 129 is given directly.
        const int length = remaining == allOnes ? 129 : bitLength(remaining + 1);
        // A block may be no larger than the cursor's alignment allows, nor larger than what
        // remains. For last bytes 1 to 4 the sizes are 0, 1 and 0, giving .1/32, .2/31 and .4/32.
        const int size = std::min(trailingZeros(cursor, width), length - 1);
        out.append(formatAddress(cursor, width) + u'/' + QString::number(width - size));
        const U128 last = cursor + lowMask(size);
        // The test comes before the step, so a range ending at the highest address never moves the
        // cursor past it.
        if (last >= range.end)
            return;
        cursor = last + 1;
    }
}

} // namespace cidr_detail

QList<QString> subtractCidrs(const QList<QString> &routed, const QList<QString> &excluded)
{
    using namespace cidr_detail;
    QList<QString> out;
    for (const int width : {32, 128}) {
        QList<Range> routes = parseAll(routed, width);
        if (routes.isEmpty())
            routes.append(Range{0, lowMask(width)});
        for (const Range &range : subtract(merge(routes), merge(parseAll(excluded, width))))
            appendBlocks(width, range, out);
    }
    return out;
}

QFuture<QList<QString>> subtractCidrsTask(const QList<QString> &routed, const QList<QString> &excluded)
{
    // QtConcurrent keeps its own copies of the arguments, so the caller's lists need not outlive
    // the call.
    return QtConcurrent::run(&subtractCidrs, routed, excluded);
}

bool isCidr(const QString &text)
{
    // At most three digits are let through, so the toInt calls below cannot overflow.
    static const QRegularExpression decimal(QStringLiteral("^(0|[1-9][0-9]{0,2})$"));
    const qsizetype slash = text.lastIndexOf(u'/');
    if (slash < 0)
        return false;
    const QString address = text.left(slash);
    const QString prefix = text.mid(slash + 1);
    if (!decimal.match(prefix).hasMatch() || address.contains(u'%'))
        return false;

    int width = 0;
    // A colon alone decides the family. The dotted form is checked by hand, so "10.1" fails for
    // having two parts instead of being left to QHostAddress.
    if (address.contains(u':')) {
        QHostAddress parsed;
        if (address != address.trimmed() || !parsed.setAddress(address)
            || parsed.protocol() != QAbstractSocket::IPv6Protocol)
            return false;
        width = 128;
    } else {
        const QStringList parts = address.split(u'.');
        if (parts.size() != 4)
            return false;
        for (const QString &part : parts) {
            if (!decimal.match(part).hasMatch() || part.toInt() > 255)
                return false;
        }
        width = 32;
    }
    return prefix.toInt() <= width;
}
