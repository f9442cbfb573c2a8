// The simple mode over the real page table and a real preferences file in
// a temporary directory: what the flag makes of the table with and without
// the account portal, and when the table is computed again.

#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/views/home/home_content.h"
#include "app/shell/navigation/pages_navigation.h"
#include "app/actions/lm_simple_mode.h"
#include "app/actions/store_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/navigation_state.h"
#include "tests/support/await_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace simplemodetest {

using L = PageLabel;
using homecontent::labelsOf;

// The real table, counting how often the page table is computed.
class CountingTable final : public PageTable
{
public:
    [[nodiscard]] QList<NavigationItem> getItems(bool hasProxies, bool openLogs, bool simpleMode) const override
    {
        ++computed;
        return navigation()->getItems(hasProxies, openLogs, simpleMode);
    }
    // Mutable because getItems is const. Tests note the count before a step and compare it
    // afterwards, so earlier computations do not matter.
    mutable int computed = 0;
};

struct SimpleModeFixture
{
    // `portal`: whether the account portal is set up.
    explicit SimpleModeFixture(bool portal)
    {
        LookupEndpoints endpoints;
        // The portal's base address is the only thing that differs between the two kinds of
        // fixture.
        if (portal)
            endpoints.accountPortal.apiBase = QStringLiteral("https://portal.test");
        container = std::make_unique<cells::ProviderContainer>(QList<cells::Override>{
            navigationTableProvider.overrideWithValue(std::shared_ptr<const PageTable>(table)),
            simpleModeFlagOverride(),
            preferencesStoreProvider.overrideWithValue(preferences()),
            lookupEndpointsProvider.overrideWithValue(endpoints),
            profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1}}),
        });
        // A width of 1000 lies on the sidebar side of the boundary, so items() gives the wide
        // layout.
        container->notifier(viewSizeProvider).setValue(ViewSize{.width = 1000, .height = 700});
        container->notifier(appSettingProvider).update([](AppSettingProps p) {
            p.openLogs = true;
            return p;
        });
    }

    // Made on the first call and then shared, so a test that saves directly writes to the same
    // store the container reads. The constructor already calls this, which works because dir and
    // _preferences are initialised before its body runs.
    [[nodiscard]] std::shared_ptr<Preferences> preferences()
    {
        if (!_preferences) {
            _preferences = std::make_shared<Preferences>(
                [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
                    co_return PreferencesFile::open(path);
                },
                std::make_shared<MemoryCredentialStore>());
        }
        return _preferences;
    }

    // What a second run reads from the same file.
    [[nodiscard]] bool storedFlag()
    {
        // A separate object over the same path has none of the values the fixture's store may hold
        // in memory, so its answer comes from the file or, for a missing key, from the default.
        auto again = std::make_shared<Preferences>(
            [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
                co_return PreferencesFile::open(path);
            },
            std::make_shared<MemoryCredentialStore>());
        return awaitTask(again->getLmSimpleMode());
    }
    // Searches the raw file for the key, which tells a stored value from a default that merely
    // reads the same. A file that cannot be opened, such as one not yet written, counts as having
    // no key.
    [[nodiscard]] bool hasKey()
    {
        QFile file(dir.filePath(QStringLiteral("prefs.json")));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("lmSimpleMode");
    }

    LmSimpleMode &mode() { return *container->read(lmSimpleModeProvider); }
    QList<L> items() { return labelsOf(container->read(currentNavigationItemsStateProvider).value); }
    QList<L> more() { return labelsOf(container->read(moreToolsSelectorStateProvider).navigationItems); }
    qsizetype tableSize() { return container->read(navigationItemsStateProvider).value.size(); }

    // The directory comes first, so it is there before the preferences use its path and is removed
    // after the members below are gone.
    QTemporaryDir dir;
    std::shared_ptr<CountingTable> table = std::make_shared<CountingTable>();
    std::shared_ptr<Preferences> _preferences;
    std::unique_ptr<cells::ProviderContainer> container;
};

TEST(SimpleMode, AFreshInstallationWithThePortalGivesTheTwoPageTable)
{
    SimpleModeFixture fixture(true);
    // Nothing is stored yet, so init leaves the flag at its default, which is on.
    awaitTask(fixture.mode().init());
    EXPECT_TRUE(fixture.mode().isOn());
    EXPECT_EQ(fixture.items(), (QList<L>{L::dashboard, L::tools}));
    EXPECT_TRUE(fixture.more().isEmpty());
    // The simple home has a strip key of its own, so flipping builds anew.
    const QList<NavigationItem> items = fixture.container->read(navigationItemsStateProvider).value;
    EXPECT_EQ(items.first().key, QStringLiteral("dashboard/simple"));
    EXPECT_FALSE(items.first().keep);
}

TEST(SimpleMode, AStoredFalseGivesTheFullTableComputedAgainOnceAfterInit)
{
    SimpleModeFixture fixture(true);
    // Saved through the preferences and not through the mode, so the running flag does not hear of
    // it until init reads the store.
    awaitTask(fixture.preferences()->saveLmSimpleMode(false));
    // Still two pages, since the stored false has not been read. This read also has to come before
    // the count is noted, or the first computation would be added to the one that init causes.
    EXPECT_EQ(fixture.tableSize(), 2);
    const int before = fixture.table->computed;
    awaitTask(fixture.mode().init());
    EXPECT_EQ(fixture.tableSize(), 9);
    // Exactly one more: init applies the stored value in a single change, and reading the size
    // again computes nothing further.
    EXPECT_EQ(fixture.table->computed, before + 1);
    EXPECT_FALSE(fixture.container->read(lmSimpleModeFlagProvider));
}

TEST(SimpleMode, UpdateStoresAndRecomputesOnlyAChange)
{
    SimpleModeFixture fixture(true);
    awaitTask(fixture.mode().init());
    EXPECT_EQ(fixture.tableSize(), 2);
    const int before = fixture.table->computed;
    // The flag is on already, so this update must neither compute the table again nor write to the
    // file; the missing key shows that the true seen so far is only the default.
    awaitTask(fixture.mode().update(true));
    EXPECT_EQ(fixture.table->computed, before);
    EXPECT_FALSE(fixture.hasKey());

    awaitTask(fixture.mode().update(false));
    EXPECT_EQ(fixture.tableSize(), 9);
    EXPECT_FALSE(fixture.container->read(lmSimpleModeFlagProvider));
    // The key was missing before and the default is true, so reading false here proves that the
    // update reached the file.
    EXPECT_FALSE(fixture.storedFlag());
    awaitTask(fixture.mode().update(true));
    EXPECT_EQ(fixture.items(), (QList<L>{L::dashboard, L::tools}));
    // True is also the default, but false was stored just before, so this shows that the second
    // update changed the file as well.
    EXPECT_TRUE(fixture.storedFlag());
}

TEST(SimpleMode, WithoutThePortalTheFlagIsKeptButTheTableIsFull)
{
    SimpleModeFixture fixture(false);
    awaitTask(fixture.mode().init());
    // flag() is the user's setting by itself, while isOn() also needs the portal. Without the
    // portal the setting stays true and the table still has its nine items.
    EXPECT_TRUE(fixture.mode().flag());
    EXPECT_FALSE(fixture.mode().isOn());
    EXPECT_EQ(fixture.tableSize(), 9);
    EXPECT_TRUE(fixture.container->read(lmSimpleModeFlagProvider));
    // The program's own overrides answer the same.
    cells::ProviderContainer program(navigationOverrides());
    // No init has run in this container, so the answer does not depend on a stored preference
    // having been loaded.
    EXPECT_FALSE(program.read(simpleModeFlagProvider)->isOn());
}

} // namespace simplemodetest
