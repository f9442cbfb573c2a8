#include "app/providers/state/proxy_names.h"

#include "app/enum/rule_enums.h"
#include "app/foundation/records/record.h"

#include <nlohmann/json.hpp>

namespace proxy_names_detail {

const QRegularExpression &unnamedLinkPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(-\\d+)?$"));
    return pattern;
}

// The value under `key` as text; the empty text when absent or null.
QString textUnder(const Json &map, const char *key)
{
    if (!map.is_object())
        return {};
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    return rec::textOf(*it);
}

} // namespace proxy_names_detail

using namespace proxy_names_detail;

const QStringList &builtInProxyNames()
{
    return ruleTargetNames();
}

QString linkProxyName(const Json &proxy)
{
    const QString name = textUnder(proxy, "name").trimmed();
    if (!unnamedLinkPattern().match(name).hasMatch())
        return name;
    if (proxy.is_object() && proxy.contains("server") && !proxy.at("server").is_null())
        return textUnder(proxy, "server");
    return textUnder(proxy, "type");
}

QString numberedName(const QString &name, int number)
{
    return name + u'-' + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QString freeProxyName(const QString &name, QSet<QString> &taken)
{
    QString candidate = name;
    for (int k = 1; taken.contains(candidate); ++k)
        candidate = numberedName(name, k);
    taken.insert(candidate);
    return candidate;
}

const QRegularExpression &numberSuffix()
{
    static const QRegularExpression pattern(QStringLiteral("-\\d{2,}$"));
    return pattern;
}
