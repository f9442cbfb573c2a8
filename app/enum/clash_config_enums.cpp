/*
 * Checks the tables of the four override-key enumerations at compile time and splits YAML keys at
 * the first dot: "fallback-filter.geoip" has the parent "fallback-filter" and the field "geoip".
 */
#include "app/enum/clash_config_enums.h"

static_assert(enumTableInDeclaredOrder<DnsOverrideKey>());
static_assert(enumTableInDeclaredOrder<SnifferOverrideKey>());
static_assert(enumTableInDeclaredOrder<NtpOverrideKey>());
static_assert(enumTableInDeclaredOrder<TunOverrideKey>());

namespace override_key_detail {

std::optional<QString> parentOf(const QString &yamlKey)
{
    const qsizetype dot = yamlKey.indexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    return yamlKey.left(dot);
}

QString fieldOf(const QString &yamlKey)
{
    const qsizetype dot = yamlKey.indexOf(u'.');
    return dot < 0 ? yamlKey : yamlKey.mid(dot + 1);
}

} // namespace override_key_detail
