#include "app/foundation/text/search_query.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <cstring>

SearchQuery::SearchQuery(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    _terms = text.toLower().split(whitespace, Qt::SkipEmptyParts);
}

bool SearchQuery::matches(const SearchFields &fields) const
{
    return _terms.isEmpty() || matchesText(textOf(fields));
}

namespace search_query_detail {

// Eight UTF-16 units side by side (the compiler's vector extension: SSE2 or
// NEON registers).
using Units = std::uint16_t __attribute__((vector_size(16)));
constexpr qsizetype unitsPerBlock = 8;

Units unitsAt(const char16_t *at)
{
    Units units;
    std::memcpy(&units, at, sizeof units);
    return units;
}

using Lanes = std::int16_t __attribute__((vector_size(16)));

bool anyLane(Lanes lanes)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Whether `term` occurs in `text`, code unit for code unit (QString::contains
// with case). Places where the term's first and last units both fit are
// found eight at a time; only those are compared in full.
bool containsUnits(QStringView text, QStringView term)
{
    const qsizetype n = text.size();
    const qsizetype m = term.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char16_t *t = text.utf16();
    const char16_t *p = term.utf16();
    const auto matchesAt = [&](qsizetype i) {
        return t[i] == p[0] && t[i + m - 1] == p[m - 1] && (m <= 2 || std::equal(p + 1, p + m - 1, t + i + 1));
    };
    const qsizetype places = n - m + 1;
    qsizetype i = 0;
    if (places >= unitsPerBlock) {
        const Units first = Units{} + std::uint16_t(p[0]);
        const Units last = Units{} + std::uint16_t(p[m - 1]);
        for (; i + unitsPerBlock <= places; i += unitsPerBlock) {
            const auto hits = (unitsAt(t + i) == first) & (unitsAt(t + i + m - 1) == last);
            if (!anyLane(hits))
                continue;
            for (qsizetype k = i; k < i + unitsPerBlock; ++k) {
                if (matchesAt(k))
                    return true;
            }
        }
    }
    for (; i < places; ++i) {
        if (matchesAt(i))
            return true;
    }
    return false;
}

} // namespace search_query_detail

using namespace search_query_detail;

bool SearchQuery::matchesText(const QString &text) const
{
    for (const QString &term : _terms) {
        if (!containsUnits(text, term))
            return false;
    }
    return true;
}

QString SearchQuery::textOf(const SearchFields &fields)
{
    qsizetype length = 0;
    for (const auto &field : fields)
        length += field ? field->size() + 1 : 0;
    SearchTextBuilder text(length);
    for (const auto &field : fields)
        text.add(field);
    return text.take();
}

SearchTextBuilder::SearchTextBuilder(qsizetype length)
    : _text(length, Qt::Uninitialized)
{
}

// Copied and lower-cased in one pass, ASCII letters by hand: search texts
// are made for every row of a live feed, and nearly all of them are ASCII.
void SearchTextBuilder::add(QStringView field)
{
    const qsizetype needed = _size + field.size() + 1;
    if (needed > _text.size())
        _text.resize(std::max(needed, _text.size() * 2));
    char16_t *at = reinterpret_cast<char16_t *>(_text.data()) + _size;
    if (_any)
        *at++ = u'\n';
    _any = true;
    const char16_t *from = field.utf16();
    char16_t seen = 0;
    for (qsizetype i = 0, n = field.size(); i < n; ++i) {
        const char16_t c = from[i];
        seen |= c;
        at[i] = char16_t(c + (char16_t(c - u'A') < 26 ? 32 : 0));
    }
    _seen |= seen;
    _size = at + field.size() - reinterpret_cast<const char16_t *>(_text.constData());
}

QString SearchTextBuilder::take()
{
    QString text = std::exchange(_text, QString());
    text.truncate(_size);
    _size = 0;
    _any = false;
    // Beyond ASCII, Qt's full case mapping. It maps each character on its
    // own, so the letters lowered already come out the same.
    if (std::exchange(_seen, 0) >= 0x80)
        return std::move(text).toLower();
    return text;
}

void SearchTextCache::sweep()
{
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (it->second.owner.expired())
            it = _entries.erase(it);
        else
            ++it;
    }
    _sweepAt = std::max<std::size_t>(256, _entries.size() * 2);
}
