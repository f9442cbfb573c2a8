/*
 * Gathers what the network page and sheets show from three settings cells, and holds the rules for
 * the values typed there. The section functions each watch the cells they need and copy out single
 * fields, so sections can be compared by value. The functions in the `network` namespace touch no
 * cell: they take a content, a rule or a text and return footers, choices, bounds or messages. A
 * number row is driven by its NumberRule, whose field selects the title, the current value and the
 * reset value. Nothing here stores a setting.
 */
#include "app/views/config/network_content.h"

#include "app/l10n/l10n.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/network_props.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

SystemProxySectionContent systemProxySectionContent(cells::Ref &ref)
{
    const NetworkProps props = ref.watch(networkSettingProvider);
    return {.systemProxy = props.systemProxy, .bypassDomain = props.bypassDomain};
}

// The section mixes two sources: the automatic DNS switch comes from the network settings, the
// rest from the patch. The initialisers must follow the order of the struct's fields, so
// reordering the struct means reordering them here.
NetworkOptionsSectionContent networkOptionsSectionContent(cells::Ref &ref)
{
    const NetworkProps props = ref.watch(networkSettingProvider);
    const PatchClashConfig patch = ref.watch(patchClashConfigProvider);
    return {.tunEnabled = patch.tun.enable,
            .autoSetSystemDns = props.autoSetSystemDns,
            .stack = patch.tun.stack,
            .interfaceNameMode = patch.interfaceNameMode,
            .interfaceName = patch.interfaceName};
}

// Only the private-route bypass comes from the network settings. The controller is filled in for
// every stack, and showsCongestionController() decides whether it is shown.
TunSectionContent tunSectionContent(cells::Ref &ref)
{
    const NetworkProps props = ref.watch(networkSettingProvider);
    const PatchClashConfig patch = ref.watch(patchClashConfigProvider);
    return {.mtu = patch.tun.mtu,
            .stack = patch.tun.stack,
            .congestionController = patch.tun.congestionController,
            .bypassPrivateRoute = props.bypassPrivateRoute,
            .routeAddress = patch.tun.routeAddress,
            .routeExcludeAddress = patch.tun.routeExcludeAddress};
}

OutboundSectionContent outboundSectionContent(cells::Ref &ref)
{
    const PatchClashConfig patch = ref.watch(patchClashConfigProvider);
    return {.disableKeepAlive = patch.disableKeepAlive,
            .keepAliveIdle = patch.keepAliveIdle,
            .keepAliveInterval = patch.keepAliveInterval};
}

// `systemProxy` is the VPN's own switch, while the bypass list and the authentication flag come
// from the network settings. The bypass list is therefore the same one the "System" section shows.
VpnSectionsContent vpnSectionsContent(cells::Ref &ref)
{
    const VpnProps vpn = ref.watch(vpnSettingProvider);
    const NetworkProps props = ref.watch(networkSettingProvider);
    return {.enable = vpn.enable,
            .systemProxy = vpn.systemProxy,
            .bypassDomain = props.bypassDomain,
            .allowBypass = vpn.allowBypass,
            .ipv6 = vpn.ipv6,
            .dnsHijacking = vpn.dnsHijacking,
            .authentication = props.authentication.enable};
}

// Builds the four sections with one Ref, so the caller depends on both the network and the patch
// settings. The VPN sections are not part of it and are read on their own.
NetworkContent networkContent(cells::Ref &ref)
{
    return {.systemProxy = systemProxySectionContent(ref),
            .options = networkOptionsSectionContent(ref),
            .tun = tunSectionContent(ref),
            .outbound = outboundSectionContent(ref)};
}

namespace network {

// One line, or two in Custom mode, following the same test that shows the name row.
QString optionsFooter(const NetworkOptionsSectionContent &content, const AppLocalizations &texts)
{
    QStringList lines{texts.tunDesc()};
    if (content.showsInterfaceName())
        lines.append(texts.interfaceNameDesc());
    return lines.join(u'\n');
}

// Three lines with authentication on, the authentication note first; otherwise two.
QString vpnFooter(const VpnSectionsContent &content, const AppLocalizations &texts)
{
    QStringList lines;
    if (content.authentication)
        lines.append(texts.authenticationSystemProxyDesc());
    lines.append(texts.bypassDomainDesc());
    lines.append(texts.ipv6InboundDesc());
    return lines.join(u'\n');
}

// A stack added to the enum is not offered until it is listed here.
QList<TunStack> stackChoices()
{
    return {TunStack::gvisor, TunStack::system, TunStack::mixed, TunStack::mips};
}

QList<InterfaceNameMode> interfaceNameModeChoices()
{
    return {InterfaceNameMode::clear, InterfaceNameMode::follow, InterfaceNameMode::custom};
}

QStringList congestionControllerChoices()
{
    return {QStringLiteral("cubic"), QStringLiteral("reno"), QStringLiteral("bbr"), QStringLiteral("bbr3")};
}

QString interfaceNameModeText(InterfaceNameMode mode, const AppLocalizations &texts)
{
    // Has no default branch, so a compiler can warn when a new mode lacks a text; a value outside
    // the enum gives an empty string.
    switch (mode) {
    case InterfaceNameMode::clear:
        return texts.interfaceNameModeClear();
    case InterfaceNameMode::follow:
        return texts.interfaceNameModeFollow();
    case InterfaceNameMode::custom:
        return texts.interfaceNameModeCustom();
    }
    return {};
}

namespace {

// 2^32 - 1: the largest keep-alive time the core takes.
constexpr qint64 kMaxSeconds = 4294967295LL;

} // namespace

// Both bounds pass: 1280 and 65535 are accepted, 1279 and 65536 are refused.
NumberRule mtuRule()
{
    return {.field = NumberRule::Field::mtu, .minimum = 1280, .maximum = 65535, .inSeconds = false};
}

// The upper bound 4294967295 does not fit a 32-bit int, hence the 64-bit fields. It has ten
// digits, exactly what kNumberMaxLength lets a user type.
NumberRule keepAliveIdleRule()
{
    return {.field = NumberRule::Field::keepAliveIdle, .minimum = 0, .maximum = kMaxSeconds, .inSeconds = true};
}

NumberRule keepAliveIntervalRule()
{
    return {.field = NumberRule::Field::keepAliveInterval, .minimum = 0, .maximum = kMaxSeconds, .inSeconds = true};
}

// The title also goes into the messages of checkNumber, so a new field needs a case here as well
// as in numberValue.
QString numberTitle(const NumberRule &rule, const AppLocalizations &texts)
{
    switch (rule.field) {
    case NumberRule::Field::mtu:
        return QStringLiteral("MTU");
    case NumberRule::Field::keepAliveIdle:
        return texts.keepAliveIdle();
    case NumberRule::Field::keepAliveInterval:
        return texts.keepAliveIntervalDesc();
    }
    return {};
}

// Serves the live configuration and, through resetValue, a default one, so the shown value and the
// reset value always come from the same field.
qint64 numberValue(const NumberRule &rule, const PatchClashConfig &config)
{
    switch (rule.field) {
    case NumberRule::Field::mtu:
        return config.tun.mtu;
    case NumberRule::Field::keepAliveIdle:
        return config.keepAliveIdle;
    case NumberRule::Field::keepAliveInterval:
        return config.keepAliveInterval;
    }
    return 0;
}

// Reads a freshly made patch, so changing a default in the model changes Reset with no edit here.
qint64 resetValue(const NumberRule &rule)
{
    return numberValue(rule, PatchClashConfig{});
}

QString numberSubtitle(const NumberRule &rule, qint64 value, const AppLocalizations &texts)
{
    return rule.inSeconds ? texts.secondsCount(value) : QString::number(value);
}

// " 15 " gives 15. Empty text, "1.5", "1,500" and a number too large for 64 bits all give none,
// since toLongLong reports each as a failure. Negative numbers do parse and are left to the range
// check.
std::optional<qint64> parseNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Parses first, then checks the range, so each failure has its own message. For the MTU, "abc"
// gets the number message, "1279" the range message with 1280 and 65535, and "1280" passes. For
// the idle time "-5" parses but is below 0. The number itself is not returned, so the caller
// parses the text again to store it.
std::optional<QString> checkNumber(const NumberRule &rule, const QString &text, const AppLocalizations &texts)
{
    const QString title = numberTitle(rule, texts);
    const std::optional<qint64> value = parseNumber(text);
    if (!value)
        return texts.numberTip(title);
    if (*value < rule.minimum || *value > rule.maximum)
        return texts.numberRangeTip(title, QString::number(rule.minimum), QString::number(rule.maximum));
    return std::nullopt;
}

// At the default value a reset would change nothing, so it is not offered.
bool offersReset(const NumberRule &rule, qint64 value)
{
    return value != resetValue(rule);
}

// Spaces alone count as empty. The text is only tested, so trimming it is left to the code that
// stores it.
std::optional<QString> checkInterfaceName(const QString &text, const AppLocalizations &texts)
{
    if (text.trimmed().isEmpty())
        return texts.emptyTip(texts.interfaceName());
    return std::nullopt;
}

} // namespace network
