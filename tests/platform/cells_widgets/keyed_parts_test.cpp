/*
 * Drives keyed parts, callbacks that each watch cells on behalf of one key, through sync, flush
 * and clear. One table cell feeds a derived cell per key, and a key's part copies that cell's
 * value and logs its run. The tests then compare the log, the cells still alive and the number of
 * flush requests. A cell that loses its last watcher goes only when posted events are delivered,
 * so they are sent before a cell is expected to be gone.
 */
#include "platform/cells_widgets/keyed_parts.h"

#include <QCoreApplication>

#include <QHash>
#include <QString>

#include <gtest/gtest.h>

namespace keyedpartstest {

using cells::Ref;

class Values : public cells::Notifier<QHash<QString, int>>
{
public:
    QHash<QString, int> build(Ref &) override { return {}; }
};

// One row's value, a cell per key, built from the table; disposed when
// nothing watches it.
struct Scene
{
    const cells::NotifierProvider<Values> table{"table"};
    const cells::ProviderFamily<int, QString> value{
        "value", [this](Ref &ref, const QString &key) {
            // Selecting one entry keeps a write to another key from reaching this cell's watchers.
            // A key missing from the table reads as 0.
            return ref.watch(table.select([key](const QHash<QString, int> &all) { return all.value(key); }));
        }};
    cells::ProviderContainer container;
    QHash<QString, int> shown;
    QStringList runs;
    int schedules = 0;
    // Declared after the container and the records its callbacks touch, so it is destroyed before
    // them.
    cells::KeyedParts<QString> parts{container,
                                     [this](const QString &key, Ref &ref) {
                                         shown[key] = ref.watch(value(key));
                                         runs.append(key);
                                     },
                                     [this] { ++schedules; }};

    void set(const QString &key, int v)
    {
        container.notifier(table).update([&](QHash<QString, int> all) {
            all[key] = v;
            return all;
        });
    }
    // Asks whether each cell exists instead of reading it, since a read would build the cell being
    // counted.
    [[nodiscard]] int built(const QStringList &keys) const
    {
        int n = 0;
        for (const QString &key : keys)
            n += container.exists(value(key)) ? 1 : 0;
        return n;
    }
};

TEST(KeyedParts, PartsFollowTheKeysGivenAndHoldOnlyTheirCells)
{
    Scene scene;
    const QStringList all{"a", "b", "c", "d"};
    EXPECT_EQ(scene.parts.sync({"a", "b"}), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(scene.runs, (QStringList{"a", "b"})) << "a part runs when it opens";
    EXPECT_EQ(scene.built(all), 2);

    scene.runs.clear();
    // Only newly opened keys are returned: going from a, b to b, c gives c alone.
    EXPECT_EQ(scene.parts.sync({"b", "c"}), (std::vector<QString>{"c"}));
    EXPECT_EQ(scene.runs, (QStringList{"c"})) << "a kept part does not run again";
    EXPECT_FALSE(scene.parts.contains("a"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(scene.built(all), 2);
    EXPECT_FALSE(scene.container.exists(scene.value("a"))) << "the part that ended let its cell go";

    scene.parts.clear();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(scene.built(all), 0);
    EXPECT_EQ(scene.parts.size(), 0u);
}

TEST(KeyedParts, ChangesRunOnlyTheirPartsOncePerFlush)
{
    Scene scene;
    scene.parts.sync({"a", "b", "c"});
    scene.runs.clear();

    scene.set("b", 1);
    scene.set("b", 2);
    scene.set("z", 9);
    EXPECT_TRUE(scene.runs.isEmpty()) << "nothing runs in the delivery";
    // Both writes to b fall before the flush and share one request; z has no part.
    EXPECT_EQ(scene.schedules, 1);
    EXPECT_TRUE(scene.parts.pending());
    scene.parts.flush();
    EXPECT_EQ(scene.runs, (QStringList{"b"}));
    EXPECT_EQ(scene.shown.value("b"), 2);

    // A change to a key out of the set runs no part.
    scene.runs.clear();
    scene.set("d", 4);
    scene.parts.flush();
    EXPECT_TRUE(scene.runs.isEmpty());
    scene.set("a", 5);
    scene.set("c", 6);
    // A part that leaves before the flush does not run.
    scene.parts.sync({"a"});
    scene.parts.flush();
    EXPECT_EQ(scene.runs, (QStringList{"a"}));
}

} // namespace keyedpartstest
