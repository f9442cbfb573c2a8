// The writer of the proxy group under edit over a real store and the
// stand-in core: a new group's one id, a second save updating it, an edit
// made while the filter check runs, a name taken meanwhile, and the save
// with the core stopped.

#include "tests/actions/custom_profile_action_support.h"

#include "app/actions/proxy_group_form_action.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "app/providers/editor_cells.h"
#include "app/providers/proxy_groups.h"

namespace proxygroupformactiontest {

using namespace customprofiletest;

// Saves a proxy group from an edit form and checks the answer, the edited copy and the stored
// groups. The fixture stores a profile that already holds one group and one proxy, and `begin`
// opens a child container around the group to be edited. A save runs as a spawned task, so a test
// can either wait for it with `save` or call `startSave` and change something while it is under
// way. `begin` must come first, and the subscriptions it makes must stay alive until the save has
// ended.
constexpr qint64 kProfile = 41;

class ProxyGroupFormActionTest : public CustomProfileActionTest
{
protected:
    void SetUp() override
    {
        CustomProfileActionTest::SetUp();
        CustomParts parts;
        // Group 5 is already stored, so a test that adds one group ends with two.
        parts.groups = {selectGroup(5, QStringLiteral("Old"), {"HK1"})};
        parts.proxies = {httpProxy(11, QStringLiteral("HK1"))};
        storeCustom(customProfile(kProfile, QStringLiteral("Mine")), parts);
        openCells();
    }
    void TearDown() override
    {
        // The subscriptions go before the container they listen in, and that container goes before
        // the parent, which belongs to the base fixture.
        data = {};
        copy = {};
        scope.reset();
        CustomProfileActionTest::TearDown();
    }

    std::shared_ptr<ProxyGroupFormAction> begin(const ProxyGroup &group)
    {
        scope = std::make_unique<cells::ProviderContainer>(cells(), proxyGroupFormScope(group, kProfile));
        data = scope->listen(customProfileDataProvider(kProfile), [](const auto &, const auto &) {});
        // Watched, as the form sheet watches it: the copy lives while edited.
        copy = scope->listen(proxyGroupProvider, [](const auto &, const auto &) {});
        // The profile's data loads in the background; without this wait a save could start before
        // it is there.
        waitUntil([&] { return scope->read(customProfileDataProvider(kProfile)).has_value(); });
        return scope->read(proxyGroupFormActionProvider);
    }
    // Starts a save; `result` holds its answer once it ends.
    void startSave(const std::shared_ptr<ProxyGroupFormAction> &action)
    {
        // An old answer would end the next wait at once, before the new save is finished.
        result.reset();
        cells::spawn(run(action, &result), QStringLiteral("save"));
    }
    // The action is passed by value so that the running task keeps it alive. `out` points into the
    // fixture, which must outlive the save.
    static QCoro::Task<> run(std::shared_ptr<ProxyGroupFormAction> action, std::optional<ProxyGroupSaveResult> *out)
    {
        QCoro::Task<ProxyGroupSaveResult> saving = action->save();
        *out = co_await std::move(saving);
    }
    ProxyGroupSaveResult save(const std::shared_ptr<ProxyGroupFormAction> &action)
    {
        startSave(action);
        waitUntil([&] { return result.has_value(); });
        drain();
        // If the wait ran out, the default answer is returned instead of reading an empty
        // optional.
        return result.value_or(ProxyGroupSaveResult{});
    }
    [[nodiscard]] ProxyGroup edited() const { return scope->read(proxyGroupProvider); }

    std::unique_ptr<cells::ProviderContainer> scope;
    cells::Subscription data;
    cells::Subscription copy;
    std::optional<ProxyGroupSaveResult> result;
};

TEST_F(ProxyGroupFormActionTest, ANewGroupGetsOneIdAndASecondSaveUpdatesIt)
{
    const auto action = begin(ProxyGroup{.id = -1, .name = QStringLiteral("New"), .proxies = QList<QString>{"HK1"}});
    ASSERT_TRUE(save(action).stored);
    // Read from the edited copy: the save has to put the new id there, or the second save would
    // still carry -1 and create another group.
    const qint64 id = edited().id;
    EXPECT_NE(id, -1);
    EXPECT_TRUE(edited().order.has_value()) << "the copy is the stored group";
    action->update([](const ProxyGroup &g) { return g.copyWith([](ProxyGroup &n) { n.name = "Renamed"; }); });
    ASSERT_TRUE(save(action).stored);
    const QList<ProxyGroup> groups = storedGroups(kProfile);
    // The old group and the new one; a second insert would make three.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.last().id, id);
    EXPECT_EQ(groups.last().name, QStringLiteral("Renamed"));
}

// The edit follows the start of the save with no wait in between. The store must end up with
// "Later", so the save may not keep using the group as it was when it started.
TEST_F(ProxyGroupFormActionTest, AnEditDuringTheFilterCheckIsSavedInItsFinalForm)
{
    const auto action = begin(ProxyGroup{.id = 5, .name = QStringLiteral("Old"), .proxies = QList<QString>{"HK1"},
                                         .filter = QStringLiteral("hk")});
    startSave(action);
    action->update([](const ProxyGroup &g) { return g.copyWith([](ProxyGroup &n) { n.name = "Later"; }); });
    waitUntil([&] { return result.has_value(); });
    drain();
    ASSERT_TRUE(result && result->stored);
    EXPECT_EQ(storedGroups(kProfile).first().name, QStringLiteral("Later"));
}

TEST_F(ProxyGroupFormActionTest, ANameTakenWhileTheCheckRunsIsRefusedByTheStore)
{
    const auto action = begin(ProxyGroup{.id = -1, .name = QStringLiteral("HK"), .proxies = QList<QString>{"HK1"},
                                         .filter = QStringLiteral("hk")});
    startSave(action);
    // Takes the name HK under another id while the save is under way, so a check of names made
    // only at the start would miss it.
    ASSERT_TRUE(scope->notifier(proxyGroupsProvider(kProfile))
                    .put(selectGroup(77, QStringLiteral("HK"), {"HK1"})));
    waitUntil([&] { return result.has_value(); });
    drain();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->stored);
    ASSERT_EQ(result->refusal.size(), 1);
    EXPECT_EQ(result->refusal.first().toString(), QStringLiteral("CustomIssue.duplicateName(name: HK)"));
    QList<qint64> ids;
    for (const ProxyGroup &group : storedGroups(kProfile))
        ids.append(group.id);
    // Only the two other groups are stored; the refused one has left nothing behind.
    EXPECT_EQ(ids, (QList<qint64>{5, 77}));
}

TEST_F(ProxyGroupFormActionTest, WithTheCoreStoppedTheFiltersPassAndTheSaveProceeds)
{
    // An unclosed parenthesis is no valid regular expression, so this save can succeed only
    // because the filter goes unchecked.
    const auto action = begin(ProxyGroup{.id = 5, .name = QStringLiteral("Old"), .proxies = QList<QString>{"HK1"},
                                         .filter = QStringLiteral("(")});
    // Closed after `begin` and before the save, so the form opens normally and only the check
    // finds no core.
    awaitTask(core->close());
    const ProxyGroupSaveResult answer = save(action);
    EXPECT_TRUE(answer.stored);
    EXPECT_EQ(storedGroups(kProfile).first().filter, QStringLiteral("("));
}

} // namespace proxygroupformactiontest
