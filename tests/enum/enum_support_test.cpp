/*
 * Runs one set of checks over every enum listed in AllEnums, then pins single texts, indexes and
 * messages. The list exists only as a type: a compile-time fold checks the order of each table,
 * and a run-time fold sends each value through its JSON text and its name and back. An enum left
 * out of the list gets neither check. The message test swaps the program-wide lookup and clears it
 * before it ends.
 */
#include "app/foundation/text/number_helpers.h"
#include "app/enum/core_enums.h"
#include "app/enum/key_enums.h"
#include "app/foundation/base/log_level.h"
#include "app/enum/proxy_field.h"
#include "app/enum/rule_enums.h"
#include "app/enum/settings_enums.h"
#include "app/enum/ui_enums.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Carries a pack of types in an empty object, so a function can deduce the pack from its argument
// without a value of any of the enums.
template <class... E>
struct EnumList
{
};

using AllEnums =
    EnumList<SupportPlatform, GroupType, LoadBalanceStrategy, IpVersion, DelayTestPhase, Mode, ViewMode, LogLevel,
             RecordTone, MessageLevel, TrafficUnit, NavigationItemMode, ProxiesSortType, TunStack, AccessControlMode,
             AccessSortType, ProfileType, CoreEventType, FindProcessMode, InterfaceNameMode, RestoreOption,
             CommonCardType, ProxiesType, ProxiesLayout, ProxyCardType, DnsMode, DnsCacheAlgorithm, FakeIpFilterMode,
             ExternalControllerStatus, KeyboardModifier, HotAction, ProxiesIconStyle, EditorFontSize, AuthorizeCode,
             TunAuthorizationState, FunctionTag, DashboardWidget, DnsQueryInitiator, IpType, IpQualityLevel,
             IpQualitySource, IpQualitySourceStatus, GeodataLoader, GeoResource, PageLabel, ProxyFieldKind,
             RulePayloadError, ExtendType, RuleTarget, ProviderKind, RuleProviderBehavior, RuleProviderFormat,
             RestoreStrategy, TabAnimation, Language, QueryTag, LoadingTag, CoreStatus, UpdatingScope, ItemPosition,
             ProbePhase, RuleAction, ProxyField, ColorRole>;

// Evaluated by the static assertion below, so one table out of order makes the whole fold false
// and stops the build instead of failing a test.
template <class... E>
constexpr bool allInDeclaredOrder(EnumList<E...>)
{
    return (enumTableInDeclaredOrder<E>() && ...);
}
static_assert(allInDeclaredOrder(AllEnums{}), "every table lists its values once, in declared order");

// Every value reads back from its JSON text and from its name, and no two
// values share either.
template <class E>
void expectTextsRoundTrip()
{
    QSet<QString> jsonTexts;
    QSet<QString> names;
    for (const E value : enumValues<E>()) {
        // Reading back gives an optional, so a text that is not recognised shows up as a mismatch
        // with the value.
        EXPECT_EQ(enumFromJson<E>(enumJson(value)), value) << enumText(value).toStdString();
        EXPECT_EQ(enumFromName<E>(enumName(value)), value) << enumText(value).toStdString();
        jsonTexts.insert(enumJson(value));
        names.insert(enumName(value));
    }
    // Values that share a text leave the set too small: three values with two texts give 2 against
    // 3. The cast matches the signed size of the set.
    EXPECT_EQ(jsonTexts.size(), qsizetype(enumValues<E>().size())) << enumTypeName<E>().toStdString();
    EXPECT_EQ(names.size(), qsizetype(enumValues<E>().size())) << enumTypeName<E>().toStdString();
}

// Expands to one call per listed enum, in list order. The checks inside are not fatal, so a
// failure in one enum does not hide those in later ones.
template <class... E>
void expectAllRoundTrip(EnumList<E...>)
{
    (expectTextsRoundTrip<E>(), ...);
}

TEST(EnumTexts, EveryValueRoundTripsThroughItsTexts)
{
    expectAllRoundTrip(AllEnums{});
}

TEST(EnumTexts, FormsThatDifferFromTheNames)
{
    // Holds texts and not enum values, because the rows come from different enum types that could
    // not share one member.
    struct Case
    {
        QString json;
        QString name;
        const char *expectedJson;
    };
    // Not every name is rewritten: stickySessions becomes sticky-sessions, while DOMAIN_SUFFIX and
    // backup_restore keep their underscores.
    const Case cases[] = {
        {enumJson(GroupType::Selector), enumName(GroupType::Selector), "select"},
        {enumJson(GroupType::URLTest), enumName(GroupType::URLTest), "url-test"},
        {enumJson(GroupType::LoadBalance), enumName(GroupType::LoadBalance), "load-balance"},
        {enumJson(LoadBalanceStrategy::consistentHashing), enumName(LoadBalanceStrategy::consistentHashing),
         "consistent-hashing"},
        {enumJson(LoadBalanceStrategy::stickySessions), enumName(LoadBalanceStrategy::stickySessions),
         "sticky-sessions"},
        {enumJson(IpVersion::ipv4Prefer), enumName(IpVersion::ipv4Prefer), "ipv4-prefer"},
        {enumJson(IpVersion::ipv6Prefer), enumName(IpVersion::ipv6Prefer), "ipv6-prefer"},
        {enumJson(DnsMode::fakeIp), enumName(DnsMode::fakeIp), "fake-ip"},
        {enumJson(DnsMode::redirHost), enumName(DnsMode::redirHost), "redir-host"},
        {enumJson(ExternalControllerStatus::close), enumName(ExternalControllerStatus::close), ""},
        {enumJson(ExternalControllerStatus::open), enumName(ExternalControllerStatus::open), "127.0.0.1:9090"},
        {enumJson(GeoResource::GEOIP), enumName(GeoResource::GEOIP), "geoip"},
        {enumJson(RuleAction::DOMAIN_SUFFIX), enumName(RuleAction::DOMAIN_SUFFIX), "DOMAIN_SUFFIX"},
        {enumJson(RuleTarget::REJECT_DROP), enumName(RuleTarget::REJECT_DROP), "REJECT_DROP"},
        {enumJson(LoadingTag::backup_restore), enumName(LoadingTag::backup_restore), "backup_restore"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.json, QLatin1String(c.expectedJson)) << c.name.toStdString();

    EXPECT_EQ(coreValue(ExternalControllerStatus::close), QString());
    // The empty text is a real value for this enum, so it has to be read as close and not as a
    // missing one.
    EXPECT_EQ(enumFromJson<ExternalControllerStatus>(u""), ExternalControllerStatus::close);
    EXPECT_EQ(enumFromJson<DnsMode>(u"fakeIp"), std::nullopt) << "the name is not a JSON text where they differ";
}

TEST(EnumTexts, TextFormAndIndex)
{
    EXPECT_EQ(enumText(CoreStatus::connected), QStringLiteral("CoreStatus.connected"));
    EXPECT_EQ(enumText(RuleAction::DOMAIN_SUFFIX), QStringLiteral("RuleAction.DOMAIN_SUFFIX"));
    EXPECT_EQ(enumIndex(HotAction::exit), 11) << "hot-key ids run from 0 to 11";
    EXPECT_EQ(enumValues<RuleAction>().size(), 37u);
    EXPECT_EQ(enumValues<ProxyField>().size(), 59u);
    // Indexes start at 0, so the last of 59 fields has index 58. A new field placed after
    // ipVersion would leave this line passing but break the count above, while one placed before
    // it breaks both.
    EXPECT_EQ(enumIndex(ProxyField::ipVersion), 58);
}

TEST(EnumTexts, MessageLookupFallsBackToTheKey)
{
    EXPECT_EQ(getMessage(RulePayloadError::dscpRange), QStringLiteral("invalidDscpContent"));
    // The brackets prove that a text went through the lookup, since a bare key would look the same
    // as the fallback.
    installMessageLookup(
        [](const QString &key, const QVariantList &) { return QLatin1String("<") + key + QLatin1String(">"); });
    EXPECT_EQ(getMessage(RulePayloadError::network), QStringLiteral("<invalidNetworkContent>"));
    EXPECT_EQ(getDesc(RuleAction::MATCH), QStringLiteral("<ruleActionMatchDesc>"));
    // Installing an empty function brings the fallback to the key back.
    installMessageLookup({});
    EXPECT_EQ(getMessage(RulePayloadError::numberRange), QStringLiteral("invalidRangeContent"));
    // Without a lookup the arguments are appended in parentheses, so 3 gives daysAgo(3), while a
    // message without arguments stays a bare key.
    EXPECT_EQ(lookupMessage(QStringLiteral("daysAgo"), {3}), QStringLiteral("daysAgo(3)"));
}

} // namespace
