/*
 * Chooses display names for proxies and for copies of groups. A proxy read from a link gets its
 * own name or a fallback from its fields, and clashes are settled by appending a number to the
 * name. Both naming loops record the name they chose in a set of taken names, so later picks in
 * the same run avoid it.
 */
#include "app/providers/state/proxy_names.h"

#include "app/enum/rule_enums.h"
#include "app/foundation/base/snowflake.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/foundation/records/record.h"

#include <nlohmann/json.hpp>

namespace proxy_names_detail {

const QRegularExpression &unnamedLinkPattern()
{
    // Matches the empty text and a bare number suffix such as "-2", which is what remains when the
    // part before it was empty.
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
    // Pads to at least two digits: 3 gives "-03", while 120 gives "-120".
    return name + u'-' + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// With "x" and "x-01" taken, the result is "x-02". The caller's set is updated, so passing the
// same set for a whole batch keeps its names distinct.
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
    // Needs two digits or more, matching what `numberedName` appends, so a name ending in "-1"
    // keeps its ending.
    static const QRegularExpression pattern(QStringLiteral("-\\d{2,}$"));
    return pattern;
}

QHash<qint64, ProxyGroup> duplicatedGroups(const QList<ProxyGroup> &groups, const QSet<qint64> &ids,
                                           const QStringList &proxyNames)
{
    // The built-in policies a group may never be named after.
    static const QStringList builtIn{QStringLiteral("DIRECT"),     QStringLiteral("REJECT"),
                                     QStringLiteral("REJECT-DROP"), QStringLiteral("COMPATIBLE"),
                                     QStringLiteral("PASS"),       QStringLiteral("PASS-RULE")};
    QSet<QString> taken(builtIn.cbegin(), builtIn.cend());
    for (const QString &name : proxyNames)
        taken.insert(name);
    for (const ProxyGroup &group : groups)
        taken.insert(group.name);

    QHash<qint64, ProxyGroup> copies;
    for (const ProxyGroup &group : groups) {
        // Of several groups with one id only the first is copied, as the result is keyed by the
        // original id.
        if (!ids.contains(group.id) || copies.contains(group.id))
            continue;
        QString base = group.name;
        // Dropping the old suffix keeps numbers from piling up: a copy of "Auto-01" starts from
        // "Auto", finds "Auto-01" taken and becomes "Auto-02", not "Auto-01-01".
        base.remove(numberSuffix());
        QString name;
        for (int n = 1;; ++n) {
            name = numberedName(base, n);
            if (!taken.contains(name))
                break;
        }
        taken.insert(name);
        copies.insert(group.id, group.copyWith([&name](ProxyGroup &copy) {
            copy.id = Snowflake::shared().id();
            copy.name = name;
        }));
    }
    return copies;
}
