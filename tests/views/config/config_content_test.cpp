// The content adapters of the network and on-demand pages, read from a
// container without widgets.

#include "app/l10n/l10n.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/network_props.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/location_permissions.h"
#include "app/providers/settings_cells.h"
#include "app/views/config/network_content.h"
#include "app/views/config/on_demand_content.h"

#include "platform/cells/cells.h"

#include <gtest/gtest.h>

namespace configcontenttest {

// Runs content adapters against a bare provider container and compares the plain values and texts
// they give. Each container test writes settings through notifiers first, then reads the content
// once, since content is a value taken at the time of the read. That value goes on to free
// functions in network and ondemand, which work out footers, rows and header actions from it
// alone. The helper below wraps an adapter in a provider because an adapter needs a Ref.
template <class T>
T readWith(cells::ProviderContainer &container, const std::function<T(cells::Ref &)> &adapter)
{
    // The lambda holds the adapter by reference, so the read has to happen before this function
    // returns.
    const cells::Provider<T> probe{"probe", [&](cells::Ref &ref) { return adapter(ref); }};
    return container.read(probe);
}

TEST(NetworkContent, EachSectionReadsItsFieldsAndTheFootersFollowTheSettings)
{
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    cells::ProviderContainer container;
    // The callback does nothing. The subscription stays in a local so that configProvider has a
    // listener through the writes and the read below.
    const cells::Subscription document = container.listen(configProvider, [](const Config &) {});
    container.notifier(patchClashConfigProvider).update([](PatchClashConfig p) {
        p.tun.stack = TunStack::system;
        p.tun.congestionController = QStringLiteral("bbr");
        p.interfaceNameMode = InterfaceNameMode::follow;
        p.interfaceName = QStringLiteral("eth0");
        // 4294967295 is 2^32 - 1, past the signed 32-bit maximum of 2147483647, so this value
        // survives only if the whole path to the content is 64 bits wide.
        p.keepAliveIdle = 4294967295LL;
        return p;
    });
    container.notifier(networkSettingProvider).update([](NetworkProps p) {
        p.authentication.enable = true;
        p.bypassDomain = {"a.test"};
        return p;
    });
    const NetworkContent content = readWith<NetworkContent>(container, &networkContent);
    EXPECT_EQ(content.systemProxy.bypassDomain, QStringList{"a.test"});
    // Hiding a field is separate from clearing it: with the system stack the controller is not
    // shown, yet "bbr" is still carried, and the interface name behaves the same in follow mode.
    EXPECT_FALSE(content.tun.showsCongestionController());
    EXPECT_EQ(content.tun.congestionController, QStringLiteral("bbr")) << "kept while hidden";
    EXPECT_FALSE(content.options.showsInterfaceName());
    EXPECT_EQ(content.options.interfaceName, QStringLiteral("eth0"));
    EXPECT_EQ(content.outbound.keepAliveIdle, 4294967295LL);

    const AppLocalizations &t = currentAppLocalizations();
    EXPECT_EQ(network::optionsFooter(content.options, t), QStringLiteral("TUN works only in administrator mode."));
    // Only the mode differs in this copy, so the second footer line below can come from nothing
    // else.
    NetworkOptionsSectionContent custom = content.options;
    custom.interfaceNameMode = InterfaceNameMode::custom;
    EXPECT_EQ(network::optionsFooter(custom, t), QStringLiteral("TUN works only in administrator mode.\n"
                                                                "Interface name is the network interface outbound "
                                                                "connections use."));

    // A second read of the same container: one write to networkSettingProvider feeds both the
    // system section and the VPN sections.
    const VpnSectionsContent vpn = readWith<VpnSectionsContent>(container, &vpnSectionsContent);
    EXPECT_TRUE(vpn.authentication);
    EXPECT_EQ(vpn.bypassDomain, QStringList{"a.test"}) << "the same field as the system section";
    // Splitting at newlines checks the number of lines and their order along with their wording.
    EXPECT_EQ(network::vpnFooter(vpn, t).split(u'\n'),
              (QStringList{"The system proxy is not applied while authentication is on.",
                           "Bypass domains apply only while the system proxy is on.",
                           "With IPv6 on, the VPN allows IPv6 inbound."}));
}

TEST(NetworkContent, NumberRulesFromTheDefaultPatch)
{
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    const AppLocalizations &t = currentAppLocalizations();
    struct Case
    {
        // Each case pairs the value a reset gives with a different value to show, so the reset
        // offer is tested both ways.
        network::NumberRule rule;
        qint64 reset;
        qint64 shown;
        QString subtitle;
    };
    // The subtitles cover a number with no unit, the singular "1 second" and a plural on a value
    // too large for a signed 32-bit integer.
    const Case cases[] = {
        {network::mtuRule(), 9000, 1500, "1500"},
        {network::keepAliveIdleRule(), 15, 1, "1 second"},
        {network::keepAliveIntervalRule(), 30, 4294967295LL, "4294967295 seconds"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(network::numberTitle(c.rule, t).toStdString());
        EXPECT_EQ(network::resetValue(c.rule), c.reset);
        // A reset is offered only when it would change something: for the MTU, 9000 is the reset
        // value and gets no offer, while 1500 does.
        EXPECT_FALSE(network::offersReset(c.rule, c.reset));
        EXPECT_TRUE(network::offersReset(c.rule, c.shown));
        EXPECT_EQ(network::numberSubtitle(c.rule, c.shown, t), c.subtitle);
    }
    // Spaces around the number are dropped, but the rest must be digits to the end: "12a" gives no
    // value rather than 12, and empty text gives no value rather than 0.
    EXPECT_EQ(network::parseNumber(QStringLiteral(" 4294967295 ")), 4294967295LL);
    EXPECT_EQ(network::parseNumber(QStringLiteral("12a")), std::nullopt);
    EXPECT_EQ(network::parseNumber(QString()), std::nullopt);
}

TEST(OnDemandContent, RowsHeaderAndSelection)
{
    cells::ProviderContainer container;
    const cells::Subscription document = container.listen(configProvider, [](const Config &) {});
    container.notifier(excludeSSIDsProvider).setValue({"a", "b", "c"});
    // The selection is stored under the key "k", and the adapter below has to be given the same
    // key to see "b" as selected.
    container.notifier(itemsProvider(QStringLiteral("k"))).setValue({"b"});
    // This adapter takes a key besides the Ref, so a lambda binds the key to fit the helper.
    const OnDemandContent content = readWith<OnDemandContent>(
        container, [](cells::Ref &ref) { return onDemandContent(ref, QStringLiteral("k")); });
    EXPECT_EQ(content.permission, WifiSsidPermission::denied) << "denied until the first check";
    EXPECT_EQ(ondemand::rows(content),
              (QList<ExcludedSsidRowContent>{{"a", false, ItemPosition::start},
                                             {"b", true, ItemPosition::middle},
                                             {"c", false, ItemPosition::end}}));
    // A selection changes the header: with "b" selected it offers remove and select all, and with
    // nothing selected only add.
    EXPECT_EQ(ondemand::headerActions(content),
              (QList<ondemand::HeaderAction>{ondemand::HeaderAction::remove, ondemand::HeaderAction::selectAll}));
    EXPECT_EQ(ondemand::headerActions(OnDemandContent{.ssids = {"a"}}),
              QList<ondemand::HeaderAction>{ondemand::HeaderAction::add});
    // A lone row is both first and last, so it has a position of its own.
    EXPECT_EQ(ondemand::rows(OnDemandContent{.ssids = {"only"}}).first().position, ItemPosition::startAndEnd);

    // Select all acts as a toggle: a partial selection grows to the full set, and a full one is
    // emptied.
    EXPECT_EQ(ondemand::selectAllToggled({"a", "b"}, {"a"}), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(ondemand::selectAllToggled({"a", "b"}, {"a", "b"}), QSet<QString>{});
    EXPECT_EQ(ondemand::selectionToggled({"a"}, "a"), QSet<QString>{});
    EXPECT_EQ(ondemand::selectionToggled({"a"}, "b"), (QSet<QString>{"a", "b"}));
}

} // namespace configcontenttest
