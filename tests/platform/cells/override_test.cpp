/*
 * Checks how overrides replace builds and values, and how nested containers decide which of them
 * holds a cell. A cell that a scope overrides or lists with inScope lives in that scope; others
 * are looked up in the parent, so reads and writes through a scope may reach the root. EditedName
 * stands for cells that have no value without an override, which makes a missing override show up
 * as a StateError. Scopes are declared after their parent, except where a test closes one early.
 */
#include "tests/platform/cells/cells_test_support.h"

#include <gtest/gtest.h>

namespace {

using cells::ProviderContainer;
using cells::Ref;

// An editor cell: no value of its own until a scope gives it one.
class EditedName : public cells::Notifier<QString>
{
public:
    // There is no return statement, so this relies on mustBeOverridden to throw. It is given ref,
    // and the error names the cell.
    QString build(Ref &ref) override { cells::mustBeOverridden(ref); }
};

// Catches only StateError, so an exception of another type fails the test and cannot pass for the
// expected one. An empty result means that nothing was thrown, which the isEmpty checks below rely
// on.
template <class F>
QString stateFailureOf(F &&read)
{
    try {
        read();
    } catch (const cells::StateError &e) {
        return e.message();
    }
    return {};
}

TEST(Overrides, StartUpOverridesReplaceTheBuild)
{
    const cells::Provider<QString> plain{"plain", [](Ref &) { return QStringLiteral("built"); }};
    const SettableProvider<int> settable{"settable"};
    const cells::FutureProvider<int> future{"future", [](Ref &) -> QCoro::Task<int> { co_return 1; }};
    ProviderContainer container({
        plain.overrideWith([](Ref &) { return QStringLiteral("overridden"); }),
        settable.overrideWithValue(7),
        future.overrideWithValue(9),
    });
    EXPECT_EQ(container.read(plain), "overridden");
    EXPECT_EQ(container.read(settable), 7);
    // The override only replaces the starting value; the notifier still works on it, and 7 becomes
    // 8.
    container.notifier(settable).update([](int n) { return n + 1; });
    EXPECT_EQ(container.read(settable), 8) << "a seeded cell keeps its operations";
    // The value is there at once: no coroutine is awaited and the event loop does not turn.
    EXPECT_EQ(container.read(future).requireValue(), 9);
}

TEST(Overrides, ACellThatMustBeOverriddenFailsOutsideAScope)
{
    const cells::NotifierProvider<EditedName> ruleProvider{"ruleProvider"};
    ProviderContainer root;
    EXPECT_EQ(stateFailureOf([&] { (void)root.read(ruleProvider); }), "ruleProvider must be overridden before it is read");
    // The failed read in the root does not matter to the sheet, which has a cell of its own for
    // the same provider.
    ProviderContainer sheet(root, {ruleProvider.overrideWithValue("DOMAIN,a.com")});
    EXPECT_EQ(sheet.read(ruleProvider), "DOMAIN,a.com");
}

// Two sheets open at once (one inside the other, and a sibling) each edit
// their own copy; the root never sees them.
TEST(Overrides, EachNestedScopeKeepsItsOwnCopy)
{
    const cells::NotifierProvider<EditedName> groupProvider{"proxyGroupProvider"};
    ProviderContainer root;
    ProviderContainer outer(root, {groupProvider.overrideWithValue("outer")});
    // Opened inside outer, so it has to prefer its own override to the one it would find in its
    // parent.
    ProviderContainer inner(outer, {groupProvider.overrideWithValue("inner")});
    ProviderContainer sibling(root, {groupProvider.overrideWithValue("sibling")});
    // A subscription in each scope holds its copy in place while the others are edited.
    auto watchOuter = outer.listen(groupProvider, [](const QString &) {});
    auto watchInner = inner.listen(groupProvider, [](const QString &) {});
    auto watchSibling = sibling.listen(groupProvider, [](const QString &) {});

    inner.notifier(groupProvider).update([](const QString &name) { return name + " edited"; });
    sibling.notifier(groupProvider).setValue("sibling edited");

    EXPECT_EQ(outer.read(groupProvider), "outer");
    EXPECT_EQ(inner.read(groupProvider), "inner edited");
    EXPECT_EQ(sibling.read(groupProvider), "sibling edited");
    // No scope's override leaks upwards: the root still has no value and fails.
    EXPECT_FALSE(stateFailureOf([&] { (void)root.read(groupProvider); }).isEmpty());
}

TEST(Overrides, CellsAScopeDoesNotOverrideAreTheParents)
{
    const SettableProvider<int> shared{"shared", cells::Lifetime::keepAlive};
    const cells::NotifierProvider<EditedName> edited{"edited"};
    ProviderContainer root;
    ProviderContainer sheet(root, {edited.overrideWithValue("x")});
    // The sheet does not list shared, so this write through the sheet lands in the root's cell.
    sheet.notifier(shared).setValue(3);
    EXPECT_EQ(root.read(shared), 3);
    // Equal addresses show one notifier behind both containers, not two that happen to hold the
    // same value.
    EXPECT_EQ(&root.notifier(shared), &sheet.notifier(shared));
}

TEST(Overrides, ACellListedInAScopeWatchesTheScopesCells)
{
    const cells::NotifierProvider<EditedName> edited{"edited"};
    const cells::Provider<QString> title{"title", [&](Ref &ref) { return QStringLiteral("Edit ") + ref.watch(edited); }};
    ProviderContainer root;
    // Without inScope, title would be built in the root and watch the root's edited, which fails;
    // the last check of this test shows that failure. Listed here, it finds the sheet's copy and
    // is rebuilt when that changes.
    ProviderContainer sheet(root, {edited.overrideWithValue("group"), title.inScope()});
    QStringList heard;
    auto watching = sheet.listen(title, [&](const QString &t) { heard.append(t); }, {.fireImmediately = true});
    sheet.notifier(edited).setValue("rule");
    EXPECT_EQ(heard, (QStringList{"Edit group", "Edit rule"}));
    EXPECT_FALSE(stateFailureOf([&] { (void)root.read(title); }).isEmpty());
}

TEST(Overrides, AScopeTakesItsCellsAndListenersWithIt)
{
    const SettableProvider<int> shared{"shared"};
    const cells::NotifierProvider<EditedName> edited{"edited"};
    int disposed = 0;
    const cells::Provider<int> local{"local", [&](Ref &ref) {
                                         ref.onDispose([&] { ++disposed; });
                                         // Takes one cell from the root and one from the sheet:
                                         // shared is 0 and the text ab has size 2, so the value is
                                         // 2.
                                         return ref.watch(shared) + int(ref.watch(edited).size());
                                     }};
    ProviderContainer root;
    // The list type is written out because make_unique cannot deduce it from a bare braced list.
    auto sheet = std::make_unique<ProviderContainer>(root, QList<cells::Override>{edited.overrideWithValue("ab"), local.inScope()});
    int heard = 0;
    auto watching = sheet->listen(local, [&](int) { ++heard; });
    EXPECT_EQ(sheet->read(local), 2);
    sheet.reset();
    EXPECT_EQ(disposed, 1);
    EXPECT_FALSE(watching.isActive());
    // shared belongs to the root and is not freed with the sheet; it has merely lost its last
    // watcher and goes when the loop turns.
    turnEventLoop();
    EXPECT_FALSE(root.exists(shared)) << "the root cell only the scope watched is free to go";
    EXPECT_EQ(heard, 0);
}

// A sheet closed from a listener while a change is being delivered: its
// own listeners of that change are not called, and closing them later is
// harmless.
TEST(Overrides, AScopeClosedWhileAChangeIsDeliveredGoesCleanly)
{
    const SettableProvider<int> shared{"shared", cells::Lifetime::keepAlive};
    const cells::NotifierProvider<EditedName> edited{"edited"};
    ProviderContainer root;
    auto sheet = std::make_unique<ProviderContainer>(root, QList<cells::Override>{edited.overrideWithValue("x")});
    int sheetHeard = 0;
    cells::Subscription inSheet;
    // Has to be registered before inSheet, so that it is called first and the sheet is gone before
    // its own listener's turn.
    auto closer = root.listen(shared, [&](int) {
        sheet.reset();
        // The subscription has already ended with its sheet, so this has to be harmless. On the
        // second write both calls run again, with sheet already null.
        inSheet.close();
    });
    inSheet = sheet->listen(shared, [&](int) { ++sheetHeard; });
    root.notifier(shared).setValue(1);
    EXPECT_FALSE(sheet);
    EXPECT_EQ(sheetHeard, 0);
    // A further change shows that the root still delivers and keeps values after a scope went away
    // in the middle of a delivery.
    root.notifier(shared).setValue(2);
    EXPECT_EQ(root.read(shared), 2);
}

} // namespace
