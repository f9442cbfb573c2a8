/*
 * Turns hand-written proxy JSON into groups, once by calling the builder directly and otherwise
 * through its background task, and compares what comes back. The JSON text becomes a ProxiesData,
 * which goes into a ComputeGroupsState together with a sort type. The built groups are flattened
 * to one text line per group, so a mismatch shows names and order at a glance. The task form is
 * awaited, so its result or its exception arrives in the test body.
 */
#include "app/common/tasks/background_tasks.h"
#include "tests/support/await_task.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// The core's proxy list from JSON text: name to object, and the order.
ProxiesData proxiesFrom(const char *proxies, QList<QString> all)
{
    ProxiesData data;
    // Kept in a named variable because items() refers to the value it was called on and does not
    // own it.
    const Json parsed = Json::parse(proxies);
    for (const auto &[name, object] : parsed.items())
        data.proxies.insert(QString::fromStdString(name), JsonValue(object));
    data.all = std::move(all);
    return data;
}

// "group: member member" per group, in order.
QStringList groupLines(const QList<Group> &groups)
{
    QStringList lines;
    for (const Group &group : groups) {
        QStringList members;
        for (const Proxy &proxy : group.all)
            members.append(proxy.name);
        lines.append(group.name + QStringLiteral(": ") + members.join(u' '));
    }
    return lines;
}

// Auto lists b-node before a-node so that sorting by name changes its line, while the members of
// Proxy are in name order already.
constexpr const char *proxyList = R"({
    "DIRECT": {"name": "DIRECT", "type": "Direct"},
    "REJECT": {"name": "REJECT", "type": "Reject"},
    "b-node": {"name": "b-node", "type": "Http"},
    "a-node": {"name": "a-node", "type": "Socks5"},
    "Auto": {"name": "Auto", "type": "URLTest", "all": ["b-node", "gone", "a-node"], "now": "a-node"},
    "Proxy": {"name": "Proxy", "type": "Selector", "all": ["Auto", "DIRECT", 7, "b-node"]},
    "Bare": {"name": "Bare", "type": "Fallback", "all": "not a list"},
    "Odd": {"name": "Odd", "type": "selector", "all": []}
})";

} // namespace

TEST(BuildGroupsTest, GroupsFollowTheCoreOrderWithKnownMembersOnly)
{
    const struct
    {
        const char *label;
        ProxiesSortType sort;
        QStringList groups;
    } cases[] = {
        // Only the listed names count, in their order; proxies, an entry
        // whose type is spelled otherwise and names without an entry are
        // left out, and a member list that is not a list is empty.
        {"core order", ProxiesSortType::none, {"Proxy: Auto DIRECT b-node", "Auto: b-node a-node", "Bare: "}},
        {"by name", ProxiesSortType::name, {"Proxy: Auto DIRECT b-node", "Auto: a-node b-node", "Bare: "}},
    };
    // This list picks the groups, not their members: b-node is missing here and still appears
    // inside Proxy and Auto.
    const ProxiesData data = proxiesFrom(proxyList, {"DIRECT", "Proxy", "a-node", "Auto", "Bare", "Odd", "REJECT"});
    for (const auto &c : cases) {
        const ComputeGroupsState state{.proxiesData = data, .sortType = c.sort};
        EXPECT_EQ(groupLines(buildGroups(state)), c.groups) << c.label;
    }
}

TEST(BuildGroupsTest, TheJobRunsOnAWorkerAndEmptyDataGivesNoGroups)
{
    const ComputeGroupsState groups{.proxiesData = proxiesFrom(proxyList, {"Auto"})};
    const QList<Group> built = awaitTask(toGroupsTask(groups));
    ASSERT_EQ(built.size(), 1);
    EXPECT_EQ(built.first().type, GroupType::URLTest);
    EXPECT_EQ(built.first().now, QStringLiteral("a-node"));

    // Auto is listed but has no entry, so the name is passed over instead of failing the job.
    const ComputeGroupsState empty{.proxiesData = proxiesFrom("{}", {"Auto"})};
    EXPECT_TRUE(awaitTask(toGroupsTask(empty)).isEmpty());
}

TEST(BuildGroupsTest, AGroupThatDoesNotReadFailsTheJob)
{
    // The entry is of a group type but has no "name", and the exception this raises on reading
    // crosses the task to whoever awaits it.
    const ComputeGroupsState state{
        .proxiesData = proxiesFrom(R"({"Proxy": {"type": "Selector", "all": []}})", {"Proxy"})};
    EXPECT_THROW((void)awaitTask(toGroupsTask(state)), std::exception);
}
