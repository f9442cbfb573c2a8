// What the network page's writes do to the running core: a TUN or private
// route change is a new in-place update, an outbound interface or keep-alive
// change a new setup patch (the profile is applied again), the system proxy
// neither.

#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/core_requests.h"
#include "app/models/network_props.h"
#include "app/actions/settings_action.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/setup_cells.h"

#include "platform/cells/cells.h"

#include <gtest/gtest.h>

#include <functional>

namespace networkeffectstest {

// One watched container for a single case. The listen calls come before any read, so the two
// derived cells are already being watched when a test takes its first value from them.
struct Cells
{
    // Declared first on purpose: members are built from top to bottom, so the container exists
    // when the subscriptions below call listen on it, and it is destroyed after them.
    cells::ProviderContainer container;
    // The settings sections live as long as the document is watched.
    cells::Subscription document = container.listen(configProvider, [](const Config &) {});
    // The callback is empty because the tests compare values they read themselves. The
    // subscription is there to keep the cell watched between the read before a write and the read
    // after it.
    cells::Subscription live = container.listen(updateParamsProvider, [](const UpdateParams &) {});
    cells::Subscription setup = container.listen(setupPatchProvider, [](const SetupPatch &) {});

    // Reads the provider at each call instead of keeping a pointer, so a test can call it between
    // writes without holding on to an earlier result.
    [[nodiscard]] SettingsAction &settings() { return *container.read(settingsActionProvider); }
};

// Compares the two derived values before and after a single write. A changed UpdateParams stands
// for the in-place path and a changed SetupPatch for applying the profile again.
TEST(NetworkSettingsEffects, EachWriteReachesTheCoreInPlaceOrByApplyingTheProfileAgain)
{
    struct Case
    {
        const char *name;
        std::function<void(SettingsAction &)> write;
        // The two flags are independent expectations: inPlace says that UpdateParams must differ
        // after the write, applied that SetupPatch must. With both false, the write must leave
        // both values equal.
        bool inPlace;
        bool applied;
    };
    // A row expecting a change must write something other than the starting value, or nothing
    // would differ. The last row uses this the other way round: the MTU starts at 9000, so writing
    // 9000 leaves both values equal. A changed default can therefore break a row here without any
    // change to the setters.
    const Case cases[] = {
        {"MTU", [](SettingsAction &a) { a.setTunMtu(1500); }, true, false},
        {"bypass private addresses", [](SettingsAction &a) { a.setBypassPrivateRoute(false); }, true, false},
        {"stack", [](SettingsAction &a) { a.setTunStack(TunStack::gvisor); }, true, false},
        {"route addresses", [](SettingsAction &a) { a.setRouteAddresses({"10.0.0.0/8"}); }, true, false},
        {"TUN", [](SettingsAction &a) { a.setTunEnabled(true); }, true, false},
        {"keep-alive idle", [](SettingsAction &a) { a.setKeepAliveIdle(4294967295LL); }, false, true},
        {"keep-alive interval", [](SettingsAction &a) { a.setKeepAliveInterval(0); }, false, true},
        {"disable keep-alive", [](SettingsAction &a) { a.setDisableKeepAlive(true); }, false, true},
        {"interface mode", [](SettingsAction &a) { a.setInterfaceNameMode(InterfaceNameMode::custom); }, false, true},
        {"interface name", [](SettingsAction &a) { a.setInterfaceName(QStringLiteral("eth0")); }, false, true},
        {"system proxy", [](SettingsAction &a) { a.setSystemProxy(false); }, false, false},
        {"bypass domains", [](SettingsAction &a) { a.setBypassDomains({"intranet.test"}); }, false, false},
        {"an equal MTU", [](SettingsAction &a) { a.setTunMtu(9000); }, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New cells for each row, so that a write from an earlier row cannot become part of the
        // next row's starting point.
        Cells cells;
        // Both starting values are copies taken before the write. A reference could end up showing
        // the new value and make the comparison below meaningless.
        const UpdateParams live = cells.container.read(updateParamsProvider);
        const SetupPatch setup = cells.container.read(setupPatchProvider);
        c.write(cells.settings());
        // Both values are checked for each row, so a write that takes the expected path and also
        // disturbs the other one fails as well.
        EXPECT_EQ(cells.container.read(updateParamsProvider) != live, c.inPlace);
        EXPECT_EQ(cells.container.read(setupPatchProvider) != setup, c.applied);
    }
}

// Follows the exclude list from the settings into the tun of UpdateParams, first with the private
// bypass in its starting state, which is on, and then with it off.
TEST(NetworkSettingsEffects, TheSentTunExcludesPrivateRangesWithAutoRouteWhileTheBypassIsOn)
{
    Cells cells;
    cells.settings().setRouteExcludeAddresses({"203.0.113.0/24"});
    cells.settings().setTunMtu(1400);
    const Tun on = cells.container.read(updateParamsProvider).tun;
    EXPECT_TRUE(on.autoRoute);
    EXPECT_EQ(on.mtu, 1400);
    // The user's own range must come first, with the private ranges somewhere after it. The two
    // contains checks below do not fix the order of those.
    EXPECT_EQ(on.routeExcludeAddress.first(), QStringLiteral("203.0.113.0/24"));
    EXPECT_TRUE(on.routeExcludeAddress.contains(QStringLiteral("192.168.0.0/16")));
    EXPECT_TRUE(on.routeExcludeAddress.contains(QStringLiteral("10.0.0.0/8")));

    // With the bypass off the list shrinks to exactly the user's one range, which shows that the
    // private ranges are added while deriving the value and are not stored among the user's
    // entries. Auto-route stays on in both states.
    cells.settings().setBypassPrivateRoute(false);
    const Tun off = cells.container.read(updateParamsProvider).tun;
    EXPECT_TRUE(off.autoRoute);
    EXPECT_EQ(off.routeExcludeAddress, (QStringList{"203.0.113.0/24"}));
}

TEST(NetworkSettingsEffects, TheSetupPatchCarriesKeepAliveAndTheInterface)
{
    Cells cells;
    // 4294967295 is 2^32 - 1, the largest unsigned 32-bit value. Squeezed into a signed 32-bit
    // integer it would turn into -1, so it has to travel as a 64-bit number all the way to the
    // patch.
    cells.settings().setKeepAliveIdle(4294967295LL);
    // Zero is an ordinary value here and must arrive as 0, not be replaced by a default as if it
    // were unset.
    cells.settings().setKeepAliveInterval(0);
    cells.settings().setDisableKeepAlive(true);
    cells.settings().setInterfaceNameMode(InterfaceNameMode::custom);
    cells.settings().setInterfaceName(QStringLiteral("eth0"));
    const PatchClashConfig patch = cells.container.read(setupPatchProvider).patchConfig;
    EXPECT_EQ(patch.keepAliveIdle, 4294967295LL) << "no wrapping";
    EXPECT_EQ(patch.keepAliveInterval, 0);
    EXPECT_TRUE(patch.disableKeepAlive);
    EXPECT_EQ(patch.interfaceNameMode, InterfaceNameMode::custom);
    EXPECT_EQ(patch.interfaceName, QStringLiteral("eth0"));
}

// Runs one list action on a prepared list in each row and compares the whole result, so both the
// contents and the order count.
TEST(NetworkSettingsEffects, ExcludedSsidsStayDistinctAndInTheUsersOrder)
{
    struct Case
    {
        const char *name;
        QStringList before;
        std::function<void(SettingsAction &)> write;
        QStringList after;
    };
    // The move row shows how the target index is meant: taking "a" from a, b, c leaves b, c, and
    // inserting it at 2 gives b, c, a. Were 2 an index in the old list to insert before, the
    // result would be b, a, c. A replacement is likewise not put in the old entry's place:
    // replacing "a" by "z" gives b, c, z.
    const Case cases[] = {
        {"add goes last", {"a", "b"}, [](SettingsAction &s) { s.addExcludedSsid("c"); }, {"a", "b", "c"}},
        {"add drops duplicates kept before", {"a", "a", "b"}, [](SettingsAction &s) { s.addExcludedSsid("c"); },
         {"a", "b", "c"}},
        {"replace moves last", {"a", "b", "c"}, [](SettingsAction &s) { s.replaceExcludedSsid("a", "z"); },
         {"b", "c", "z"}},
        {"replace with itself stores nothing", {"a", "b"}, [](SettingsAction &s) { s.replaceExcludedSsid("a", "a"); },
         {"a", "b"}},
        {"remove the selection", {"a", "b", "c"}, [](SettingsAction &s) { s.removeExcludedSsids({"a", "c"}); }, {"b"}},
        {"move to the final index", {"a", "b", "c"}, [](SettingsAction &s) { s.moveExcludedSsid(0, 2); },
         {"b", "c", "a"}},
        {"a move outside the list does nothing", {"a", "b"}, [](SettingsAction &s) { s.moveExcludedSsid(0, 5); },
         {"a", "b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cells cells;
        // Sets the list through the notifier, not through the action, so that a row can begin with
        // duplicates such as a, a, b, which the add action itself would clean up.
        cells.container.notifier(excludeSSIDsProvider).setValue(c.before);
        c.write(cells.settings());
        EXPECT_EQ(cells.container.read(excludeSSIDsProvider), c.after);
    }
}

} // namespace networkeffectstest
