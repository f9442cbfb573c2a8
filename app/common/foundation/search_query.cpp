/*
 * Splits a query into lower-cased terms and accepts fields when their joined, lower-cased text
 * contains every term, in whatever order; a separate sweep drops cache entries whose owner has
 * expired.
 */
#include "app/common/foundation/search_query.h"

#include <QRegularExpression>

SearchQuery::SearchQuery(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    _terms = text.toLower().split(whitespace, Qt::SkipEmptyParts);
}

bool SearchQuery::matches(const SearchFields &fields) const
{
    return _terms.isEmpty() || matchesText(textOf(fields));
}

bool SearchQuery::matchesText(const QString &text) const
{
    for (const QString &term : _terms) {
        if (!text.contains(term))
            return false;
    }
    return true;
}

QString SearchQuery::textOf(const SearchFields &fields)
{
    qsizetype length = 0;
    for (const auto &field : fields)
        length += field ? field->size() + 1 : 0;
    QString out;
    out.reserve(length);
    bool first = true;
    for (const auto &field : fields) {
        if (!field)
            continue;
        // Terms hold no whitespace, so this newline stops one from matching across two fields:
        // "ab" is not found in "a" and "b".
        if (!first)
            out += u'\n';
        first = false;
        out += *field;
    }
    // Lower-cased in place: the text is not shared yet.
    return std::move(out).toLower();
}

void SearchTextCache::sweep()
{
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (it->second.owner.expired())
            it = _entries.erase(it);
        else
            ++it;
    }
    // Twice the survivors, but at least 256: 100 entries left give 256, 300 give 600.
    _sweepAt = std::max<std::size_t>(256, _entries.size() * 2);
}
