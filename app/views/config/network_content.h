#pragma once

// What the network page and the dashboard's network sheets show: one
// content per section, read from the network, VPN and patch settings, and
// the rules of the page's number rows and interface name. Reads only.

#include "app/enum/core_enums.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class AppLocalizations;
struct PatchClashConfig;

namespace cells {
class Ref;
} // namespace cells

// "System": the system proxy and the domains that bypass it.
struct SystemProxySectionContent
{
    bool systemProxy = true;
    QStringList bypassDomain;

    friend bool operator==(const SystemProxySectionContent &, const SystemProxySectionContent &) = default;
};

// "Options": TUN, the automatic system DNS, the stack and the outbound
// interface. The interface name row and its footer line are shown only
// while the mode is Custom; the stored name stays when they are not.
struct NetworkOptionsSectionContent
{
    bool tunEnabled = false;
    bool autoSetSystemDns = true;
    TunStack stack = TunStack::mips;
    InterfaceNameMode interfaceNameMode = InterfaceNameMode::clear;
    QString interfaceName;

    [[nodiscard]] bool showsInterfaceName() const { return interfaceNameMode == InterfaceNameMode::custom; }

    friend bool operator==(const NetworkOptionsSectionContent &, const NetworkOptionsSectionContent &) = default;
};

// "TUN": the device's MTU, congestion control (only for the `mips` stack;
// the stored controller stays otherwise), the private-route bypass and the
// routes.
struct TunSectionContent
{
    qint64 mtu = 9000;
    TunStack stack = TunStack::mips;
    QString congestionController;
    bool bypassPrivateRoute = true;
    QStringList routeAddress;
    QStringList routeExcludeAddress;

    [[nodiscard]] bool showsCongestionController() const { return stack == TunStack::mips; }

    friend bool operator==(const TunSectionContent &, const TunSectionContent &) = default;
};

// "Outbound": TCP keep-alive.
struct OutboundSectionContent
{
    bool disableKeepAlive = false;
    qint64 keepAliveIdle = 15;
    qint64 keepAliveInterval = 30;

    friend bool operator==(const OutboundSectionContent &, const OutboundSectionContent &) = default;
};

// The VPN sheet's two sections: the VPN switch, then its options.
struct VpnSectionsContent
{
    bool enable = true;
    bool systemProxy = true;
    QStringList bypassDomain;
    bool allowBypass = true;
    bool ipv6 = false;
    bool dnsHijacking = false;
    // The local proxy asks for credentials: the system proxy is not applied.
    bool authentication = false;

    friend bool operator==(const VpnSectionsContent &, const VpnSectionsContent &) = default;
};

struct NetworkContent
{
    SystemProxySectionContent systemProxy;
    NetworkOptionsSectionContent options;
    TunSectionContent tun;
    OutboundSectionContent outbound;

    friend bool operator==(const NetworkContent &, const NetworkContent &) = default;
};

[[nodiscard]] SystemProxySectionContent systemProxySectionContent(cells::Ref &ref);
[[nodiscard]] NetworkOptionsSectionContent networkOptionsSectionContent(cells::Ref &ref);
[[nodiscard]] TunSectionContent tunSectionContent(cells::Ref &ref);
[[nodiscard]] OutboundSectionContent outboundSectionContent(cells::Ref &ref);
[[nodiscard]] VpnSectionsContent vpnSectionsContent(cells::Ref &ref);
[[nodiscard]] NetworkContent networkContent(cells::Ref &ref);

namespace network {

// The footers, lines joined by line breaks.
[[nodiscard]] QString optionsFooter(const NetworkOptionsSectionContent &content, const AppLocalizations &texts);
[[nodiscard]] QString vpnFooter(const VpnSectionsContent &content, const AppLocalizations &texts);

// The choices of the option rows, in order.
[[nodiscard]] QList<TunStack> stackChoices();
[[nodiscard]] QList<InterfaceNameMode> interfaceNameModeChoices();
[[nodiscard]] QStringList congestionControllerChoices();
[[nodiscard]] QString interfaceNameModeText(InterfaceNameMode mode, const AppLocalizations &texts);

// A number row of the patch settings: its bounds (both allowed), whether
// its value counts seconds, and the value Reset stores (the field of the
// default patch).
struct NumberRule
{
    enum class Field { mtu, keepAliveIdle, keepAliveInterval };
    Field field = Field::mtu;
    qint64 minimum = 0;
    qint64 maximum = 0;
    bool inSeconds = false;

    friend bool operator==(const NumberRule &, const NumberRule &) = default;
};

[[nodiscard]] NumberRule mtuRule();
[[nodiscard]] NumberRule keepAliveIdleRule();
[[nodiscard]] NumberRule keepAliveIntervalRule();

// At most this many characters can be typed into a number dialog.
inline constexpr int kNumberMaxLength = 10;

[[nodiscard]] QString numberTitle(const NumberRule &rule, const AppLocalizations &texts);
[[nodiscard]] qint64 numberValue(const NumberRule &rule, const PatchClashConfig &config);
[[nodiscard]] qint64 resetValue(const NumberRule &rule);
// The row's second line: "n seconds" for a row in seconds, else the plain
// number.
[[nodiscard]] QString numberSubtitle(const NumberRule &rule, qint64 value, const AppLocalizations &texts);
// The trimmed text as a 64-bit integer; none when it is not one.
[[nodiscard]] std::optional<qint64> parseNumber(const QString &text);
// The dialog's check: "<title> must be a number", "<title> must be between
// <min> and <max>", or none.
[[nodiscard]] std::optional<QString> checkNumber(const NumberRule &rule, const QString &text,
                                                 const AppLocalizations &texts);
// Whether a dialog opened on `value` offers Reset (else Cancel).
[[nodiscard]] bool offersReset(const NumberRule &rule, qint64 value);

// The interface name dialog's length limit; the name is stored trimmed and
// may not be empty.
inline constexpr int kInterfaceNameMaxLength = 64;
[[nodiscard]] std::optional<QString> checkInterfaceName(const QString &text, const AppLocalizations &texts);

// The length limits of the list rows' entries.
inline constexpr int kBypassDomainMaxLength = 512;
inline constexpr int kRouteMaxLength = 64;

} // namespace network
