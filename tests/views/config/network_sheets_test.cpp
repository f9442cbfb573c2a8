// The dashboard's network sheets with the network page's sections, as the
// application's route table gives them.

#include "app/views/config/network_sections.h"
#include "app/views/config/network_view.h"

#include "app/models/network_props.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/quick_switches.h"

#include "tests/support/scoped_routes.h"
#include "tests/views/config/config_scene.h"

#include <gtest/gtest.h>

namespace networksheetstest {

using configtest::ConfigScene;

// A bare page to open the sheets from, with the sheets' route entries.
struct SheetScene
{
    // Fills the route table before the scene is built. The page is a plain QWidget, so the
    // sections a test finds come from the sheet and not from a network page underneath.
    explicit SheetScene(QSize size = {1000, 900})
        : routes([](Routes &table) {
            for (const NetworkSheetRoute route :
                 {NetworkSheetRoute::tun, NetworkSheetRoute::systemProxy, NetworkSheetRoute::vpn})
                table.networkSheets[route] = [route](Screen &sheet, QWidget *parent) {
                    // The route is captured by value because the loop variable is gone by the time
                    // a sheet is opened and this callback runs.
                    return placeNetworkSheetSections(route, sheet, parent);
                };
        })
        , config(size, [](QWidget *parent) { return new QWidget(parent); })
    {
    }

    // Returns the sheet only when the window holds exactly one. None and several both give null,
    // so a caller's null check also catches a second sheet left open.
    NetworkSheet *open(QuickSwitchKind kind)
    {
        openNetworkSheet(config.page, kind);
        // The sheet is looked up after the scene has settled, so that opening it has taken effect
        // before the window is searched.
        config.settle();
        const QList<NetworkSheet *> sheets = testsupport::descendantsOf<NetworkSheet>(&config.scene.window());
        return sheets.size() == 1 ? sheets.first() : nullptr;
    }

    // Must stay above config: members are built in this order and destroyed in reverse, so the
    // routes are in place before the scene exists and remain until it is gone.
    ScopedRoutes routes;
    ConfigScene config;
};

// The kinds of the sections, in order.
QStringList kindsOf(const NetworkSheet &sheet)
{
    // Tells the sections apart by their dynamic type. An unknown widget is listed as "other"
    // instead of being skipped, so an unexpected section makes the comparison with the wanted list
    // fail.
    QStringList kinds;
    for (QWidget *section : sheet.sections()) {
        if (dynamic_cast<SystemProxySection *>(section))
            kinds << "system";
        else if (dynamic_cast<NetworkOptionsSection *>(section))
            kinds << "options";
        else if (dynamic_cast<VpnSections *>(section))
            kinds << "vpn";
        else
            kinds << "other";
    }
    return kinds;
}

// Searches for the text as a part of any RowText under the sheet. Text drawn by another kind of
// widget is not found, and a hidden label does not count, which lets the tests check that a line
// is absent.
bool shows(const NetworkSheet &sheet, const QString &text)
{
    for (QWidget *widget : sheet.findChildren<QWidget *>()) {
        auto *plain = dynamic_cast<RowText *>(widget);
        if (plain && plain->text().contains(text) && plain->isVisibleTo(&sheet))
            return true;
    }
    return false;
}

TEST(NetworkSheets, EachSheetShowsItsSectionsOfTheNetworkPage)
{
    struct Case
    {
        QuickSwitchKind kind;
        QString title;
        QStringList sections;
    };
    // The order inside each list matters, since kindsOf keeps the order of the sheet's sections:
    // the VPN sheet must have its own sections before the options.
    const Case cases[] = {
        {QuickSwitchKind::tun, "TUN", {"options"}},
        {QuickSwitchKind::systemProxy, "System proxy", {"system"}},
        {QuickSwitchKind::vpn, "VPN", {"vpn", "options"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // A new scene for each sheet. With one scene for all three, an earlier sheet still open
        // would make open return null.
        SheetScene s;
        NetworkSheet *sheet = s.open(c.kind);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(kindsOf(*sheet), c.sections);
        EXPECT_TRUE(shows(*sheet, c.title));
    }
}

// Changes the setting while the sheet is open, so it checks that the footer follows the cell and
// not just that it is right when first built.
TEST(NetworkSheets, TheVpnFooterNamesAuthenticationOnlyWhileItIsOn)
{
    SheetScene s;
    NetworkSheet *sheet = s.open(QuickSwitchKind::vpn);
    ASSERT_NE(sheet, nullptr);
    const QString line = QStringLiteral("The system proxy is not applied while authentication is on.");
    EXPECT_FALSE(shows(*sheet, line));
    // A line that must be there from the start. It shows that the footer can be found by this
    // search, so the absence checked just before means something.
    EXPECT_TRUE(shows(*sheet, QStringLiteral("With IPv6 on, the VPN allows IPv6 inbound.")));
    s.config.container().notifier(networkSettingProvider).update([](NetworkProps p) {
        p.authentication.enable = true;
        return p;
    });
    // The footer is rebuilt in response to the change, so the scene must settle before the sheet
    // is searched again.
    s.config.settle();
    EXPECT_TRUE(shows(*sheet, line));
}

TEST(NetworkSheets, TheSystemProxySwitchWritesTheSetting)
{
    SheetScene s;
    NetworkSheet *sheet = s.open(QuickSwitchKind::systemProxy);
    ASSERT_NE(sheet, nullptr);
    // The search is limited to the sheet's first section, so the row tapped is the one in the
    // system proxy section.
    ListItem *item = s.config.row(QStringLiteral("System proxy"), sheet->sections().first());
    ASSERT_NE(item, nullptr);
    // Pins down the starting value. Without it, the false expected after the tap could simply have
    // been there from the beginning.
    EXPECT_TRUE(s.config.container().read(networkSettingProvider).systemProxy);
    item->tap();
    s.config.settle();
    EXPECT_FALSE(s.config.container().read(networkSettingProvider).systemProxy);
}

// Two widths for each of the three sheets give six scenes. The image name joins the sheet's name
// and the width, for example "vpn-sheet-1000", so renaming an entry also means renaming its stored
// images.
TEST(NetworkSheets, Look)
{
    const std::pair<QuickSwitchKind, const char *> sheets[] = {
        {QuickSwitchKind::tun, "tun-sheet"},
        {QuickSwitchKind::systemProxy, "system-proxy-sheet"},
        {QuickSwitchKind::vpn, "vpn-sheet"},
    };
    for (const auto &[kind, name] : sheets) {
        for (const int width : {400, 1000}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(width));
            SheetScene s({width, 900});
            ASSERT_NE(s.open(kind), nullptr);
            s.config.expectBoth(QStringLiteral("%1-%2").arg(QString::fromLatin1(name)).arg(width));
        }
    }
}

} // namespace networksheetstest
