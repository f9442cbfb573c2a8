/*
 * Supplies the default dashboard cards, user agents and filters, and reads settings from JSON
 * where a plain field read is not enough. The `read...` functions take the whole settings object
 * and look keys up through `valueAt`, since several of them consult a second key when the first is
 * absent. A null under the first key gives the default without trying the second. Values of enum,
 * list and boolean type then go through the record kit's own readers.
 */
#include "app/models/app_setting_props.h"

#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(Filter);
REC_INSTANTIATE(AppSettingProps);

namespace app_setting_props_detail {

const Json *valueAt(const Json &object, const char *key)
{
    // Null means that the key is absent; a key holding JSON null gives a pointer to that null. The
    // readers below depend on the difference.
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace app_setting_props_detail

REC_JSON_WRITERS(Filter)

Filter Filter::fromJson(const Json &json)
{
    return rec::readJson<Filter>(json);
}

const QList<DashboardWidget> &defaultDashboardWidgets()
{
    static const QList<DashboardWidget> cards{
        DashboardWidget::networkSpeed, DashboardWidget::systemProxyButton, DashboardWidget::tunButton,
        DashboardWidget::outboundMode, DashboardWidget::networkDetection,  DashboardWidget::trafficUsage,
        DashboardWidget::intranetIp,
    };
    return cards;
}

const QList<QString> &defaultUserAgents()
{
    static const QList<QString> agents{QStringLiteral("zivir-irovu/v2.4.2"), QStringLiteral("ClashforWindows/0.19.23")};
    return agents;
}

const QList<Filter> &defaultFilters()
{
    // The lookarounds around short codes demand that no Latin letter touches them, in either case:
    // `sg` matches "SG-02" but not "msg", and `usa?` matches "US 1" and "USA" but not "Russia".
    // Chinese names and flags need no such guard.
    static const QList<Filter> filters{
        {.label = QStringLiteral("Hong Kong"),
         .regex = QStringLiteral(R"((?i)🇭🇰|港|(?<![a-z])hk(?![a-z])|hong\s*kong)")},
        {.label = QStringLiteral("Taiwan"),
         .regex = QStringLiteral(R"((?i)🇹🇼|台湾|台灣|台北|新北|彰化|(?<![a-z])tw(?![a-z])|taiwan)")},
        {.label = QStringLiteral("Japan"),
         .regex = QStringLiteral(R"((?i)🇯🇵|日本|东京|東京|大阪|埼玉|(?<![a-z])jp(?![a-z])|japan|tokyo|osaka)")},
        {.label = QStringLiteral("Singapore"),
         .regex = QStringLiteral(R"((?i)🇸🇬|新加坡|狮城|獅城|(?<![a-z])sg(?![a-z])|singapore)")},
        {.label = QStringLiteral("United States"),
         .regex = QStringLiteral(
             R"((?i)🇺🇸|美国|美國|美西|美东|美東|洛杉矶|圣何塞|西雅图|硅谷|纽约|(?<![a-z])usa?(?![a-z])|united\s*states)")},
        {.label = QStringLiteral("South Korea"),
         .regex = QStringLiteral(R"((?i)🇰🇷|韩国|韓國|首尔|首爾|(?<![a-z])kr(?![a-z])|korea|seoul)")},
        {.label = QStringLiteral("United Kingdom"),
         .regex = QStringLiteral(
             R"((?i)🇬🇧|英国|英國|伦敦|倫敦|(?<![a-z])(uk|gb)(?![a-z])|united\s*kingdom|britain|london)")},
        {.label = QStringLiteral("Remaining Traffic"),
         .regex = QStringLiteral(R"((?i)剩余|剩餘|已用|流量\s*[:：]|traffic|remaining)")},
        {.label = QStringLiteral("Expiry Date"), .regex = QStringLiteral(R"((?i)到期|过期|過期|有效期|expir)")},
        {.label = QStringLiteral("Traffic Reset"), .regex = QStringLiteral(R"((?i)重置|reset)")},
        {.label = QStringLiteral("Website & Notices"),
         .regex = QStringLiteral(
             R"((?i)官网|官網|网址|網址|域名|公告|套餐|客服|群组|群組|频道|頻道|website|telegram|(?<![a-z])tg(?![a-z]))")},
    };
    return filters;
}

QList<DashboardWidget> dashboardWidgetsFromJson(const Json &list)
{
    // Only null brings the defaults. An empty array is a valid choice and gives an empty list.
    if (list.is_null())
        return defaultDashboardWidgets();
    if (!list.is_array())
        rec::failType(list, "list");
    QList<DashboardWidget> cards;
    for (const Json &item : list) {
        // Read as text first, because the three names handled here are dealt with before the enum
        // reader sees the item. Two of them yield no card, and "outboundModeV2" becomes
        // `outboundMode`.
        const QString text = rec::readValue<QString>(item);
        if (text == QLatin1String("overrideDnsButton") || text == QLatin1String("overrideNtpButton"))
            continue;
        const DashboardWidget card = text == QLatin1String("outboundModeV2") ? DashboardWidget::outboundMode
                                                                             : rec::readValue<DashboardWidget>(item);
        // The first occurrence keeps its place: "outboundModeV2" followed by "outboundMode" gives
        // one card, not two.
        if (!cards.contains(card))
            cards.append(card);
    }
    return cards;
}

QList<DashboardWidget> AppSettingProps::readDashboardWidgets(const Json &object)
{
    const Json *list = app_setting_props_detail::valueAt(object, "dashboardWidgets");
    // An absent key is passed on as null, so it gets the default cards as well.
    return dashboardWidgetsFromJson(list ? *list : Json());
}

TabAnimation AppSettingProps::readTabAnimation(const Json &object)
{
    if (const Json *value = app_setting_props_detail::valueAt(object, "tabAnimation"))
        return value->is_null() ? TabAnimation::slide : rec::readValue<TabAnimation>(*value);
    const Json *animate = app_setting_props_detail::valueAt(object, "isAnimateToPage");
    // Only an explicit `false` selects the fade; a missing key, `true` or a value of another type
    // gives the slide.
    return animate && animate->is_boolean() && !animate->get<bool>() ? TabAnimation::fade : TabAnimation::slide;
}

bool AppSettingProps::readSidebarExpanded(const Json &object)
{
    const Json *value = app_setting_props_detail::valueAt(object, "sidebarExpanded");
    // `showLabel` is consulted only when `sidebarExpanded` is absent. With neither key, or with
    // null under the one found, the sidebar is expanded.
    if (!value)
        value = app_setting_props_detail::valueAt(object, "showLabel");
    return !value || value->is_null() ? true : rec::readValue<bool>(*value);
}

QList<QString> AppSettingProps::readUserAgents(const Json &object)
{
    // A stored list replaces the defaults entirely, even when it is empty.
    if (const Json *value = app_setting_props_detail::valueAt(object, "userAgents"))
        return value->is_null() ? defaultUserAgents() : rec::readValue<QList<QString>>(*value);
    const Json *custom = app_setting_props_detail::valueAt(object, "customUserAgent");
    if (!custom || !custom->is_string())
        return defaultUserAgents();
    const QString agent = rec::fromJsonText(*custom).trimmed();
    // A blank text adds nothing, and one that equals a default would appear twice. Otherwise "
    // my-agent " gives three entries: the two defaults, then "my-agent".
    if (agent.isEmpty() || defaultUserAgents().contains(agent))
        return defaultUserAgents();
    QList<QString> agents = defaultUserAgents();
    agents.append(agent);
    return agents;
}

REC_JSON_WRITERS(AppSettingProps)

AppSettingProps AppSettingProps::fromJson(const Json &json)
{
    return rec::readJson<AppSettingProps>(json);
}

AppSettingProps AppSettingProps::safeFromJson(const Json &json)
{
    return decodeSalvagingOrDefault<AppSettingProps>(QStringLiteral("app settings"), json);
}
