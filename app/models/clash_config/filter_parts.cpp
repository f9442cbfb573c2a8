/*
 * Splits and joins pattern lists kept as one text; a missing text and an empty list stand for each
 * other.
 */
#include "app/models/clash_config/filter_parts.h"

QStringList filterParts(const std::optional<QString> &stored)
{
    if (!stored)
        return {};
    return stored->split(u'`', Qt::SkipEmptyParts);
}

std::optional<QString> joinFilterParts(const QStringList &patterns)
{
    if (patterns.isEmpty())
        return std::nullopt;
    return patterns.join(u'`');
}
