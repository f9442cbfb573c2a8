/*
 * Checks the value types behind the shell's tray, navigation, theme, message, app bar and option
 * widgets. Each test builds states by hand, passes them through a static or free function or a
 * copy, and compares the result with a literal. Much of it pins down equality: which fields take
 * part, whether order counts, and when two callbacks are the same. The tests share nothing but the
 * entry helper, so they can run in any order.
 */
#include "app/models/shell_state.h"
#include "app/models/appearance_props.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using M = KeyboardModifier;

NavigationItem entry(PageLabel label, QList<NavigationItemMode> modes)
{
    return NavigationItem{.label = label, .modes = std::move(modes)};
}

TEST(ShellState, TrayShowsOnlyModifiedRegisteredHotKeysTheLaterWinning)
{
    // One binding per reason to be kept or dropped: view has no modifiers, mode has no key, proxy
    // has just capsLock and fn, and tun is in the set passed as second argument. Start is bound
    // twice.
    const QList<HotKeyAction> bindings{
        {.action = HotAction::start, .key = 1, .modifiers = {M::control}},
        {.action = HotAction::view, .key = 2, .modifiers = {}},
        {.action = HotAction::mode, .modifiers = {M::alt}},
        {.action = HotAction::start, .key = 3, .modifiers = {M::meta, M::shift}},
        {.action = HotAction::proxy, .key = 4, .modifiers = {M::capsLock, M::fn}},
        {.action = HotAction::tun, .key = 5, .modifiers = {M::alt}},
    };
    const auto keys = TrayState::menuHotKeys(bindings, {HotAction::tun});
    EXPECT_EQ(keys.keys(), (QList<HotAction>{HotAction::start}));
    // Key 3 comes from the second start binding, so the later one replaces key 1 and does not
    // stand beside it.
    EXPECT_EQ(keys.value(HotAction::start).key, 3);
}

TEST(ShellState, NavigationIndexAndLayouts)
{
    // Logs appears twice on purpose, at 1 for desktop and at 3 for mobile, so the tests below can
    // tell which of the two was picked.
    const QList<NavigationItem> items{
        entry(PageLabel::dashboard, {NavigationItemMode::mobile, NavigationItemMode::desktop}),
        entry(PageLabel::logs, {NavigationItemMode::desktop, NavigationItemMode::more}),
        entry(PageLabel::dns, {NavigationItemMode::moreFull}),
        entry(PageLabel::logs, {NavigationItemMode::mobile}),
        entry(PageLabel::tools, {}),
    };
    // With a duplicate label the last position wins. A label that is not listed gives 0, the same
    // answer as for the first item, so a caller cannot tell the two apart by the index.
    EXPECT_EQ(NavigationState::indexOf(items, PageLabel::logs), 3);
    EXPECT_EQ(NavigationState::indexOf(items, PageLabel::profiles), 0);

    struct Case
    {
        double width;
        QList<PageLabel> labels;
    };
    const NavigationItemsState all{.value = items};
    // The labels come out alike at each width, because logs is listed for both layouts. The rows
    // show that the boundary and NaN still give a full navigation; the modes checked after the
    // loop tell the layouts apart.
    const Case cases[] = {
        {600, {PageLabel::dashboard, PageLabel::logs}},
        {600.5, {PageLabel::dashboard, PageLabel::logs}},
        {std::nan(""), {PageLabel::dashboard, PageLabel::logs}},
    };
    for (const Case &c : cases) {
        QList<PageLabel> labels;
        const auto shown = all.forViewWidth(c.width).value;
        for (const auto &item : shown)
            labels.append(item.label);
        EXPECT_EQ(labels, c.labels) << c.width;
    }
    // Exactly 600 still counts as mobile and picks the logs entry at index 3; 601 picks the one at
    // index 1, whose first mode is desktop.
    EXPECT_EQ(all.forViewWidth(600).value[1].modes, (QList<NavigationItemMode>{NavigationItemMode::mobile}));
    EXPECT_EQ(all.forViewWidth(601).value[1].modes.first(), NavigationItemMode::desktop);

    // On desktop the more page lists moreFull items alone, since logs is already in the navigation
    // there. On mobile the entry marked more joins it.
    EXPECT_EQ(moreToolsItems(items, ViewMode::desktop).value, (QList<NavigationItem>{items[2]}));
    EXPECT_EQ(moreToolsItems(items, ViewMode::mobile).value, (QList<NavigationItem>{items[1], items[2]}));
}

TEST(ShellState, ThemeColorsAreDefaultOnlyAsAWhole)
{
    const QList<qint64> palette = defaultPrimaryColors();
    QList<qint64> reordered = palette;
    // Same colours in another order, to show that the palette is compared as a list. The swap
    // needs at least two default colours.
    std::swap(reordered[0], reordered[1]);
    struct Case
    {
        const char *what;
        std::optional<qint64> color;
        QList<qint64> colors;
        DynamicSchemeVariant variant;
        bool isDefault;
    };
    // The first row matches the defaults in all three inputs; the others change one input each,
    // and one change is enough to lose the default.
    const Case cases[] = {
        {"defaults", 0xFFD8C0C3, palette, DynamicSchemeVariant::content, true},
        {"variant", 0xFFD8C0C3, palette, DynamicSchemeVariant::tonalSpot, false},
        {"palette order", 0xFFD8C0C3, reordered, DynamicSchemeVariant::content, false},
        {"no colour", std::nullopt, palette, DynamicSchemeVariant::content, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ThemeColorsSelectorState::of(c.color, c.colors, c.variant).isDefault, c.isDefault) << c.what;
}

TEST(ShellState, MessagesLastByLevelAndStayApartById)
{
    using std::chrono::seconds;
    struct Case
    {
        MessageLevel level;
        bool action;
        seconds duration;
    };
    // An action raises info from 3 to 6 seconds, but leaves error at 6, so the action time is not
    // added to the level's own.
    const Case cases[] = {
        {MessageLevel::info, false, seconds{3}},    {MessageLevel::success, false, seconds{3}},
        {MessageLevel::warning, false, seconds{5}}, {MessageLevel::error, false, seconds{6}},
        {MessageLevel::info, true, seconds{6}},     {MessageLevel::error, true, seconds{6}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommonMessage::durationFor(c.level, c.action), c.duration) << int(c.level) << c.action;

    const CommonMessage a = CommonMessage::make("Saved", MessageLevel::success);
    const CommonMessage b = CommonMessage::make("Saved", MessageLevel::success);
    // 36 characters are 32 hex digits and 4 hyphens, so the id carries no braces.
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_EQ(QUuid::fromString(a.id).version(), QUuid::Random);
    EXPECT_NE(a, b);
    // Giving b the id of a makes them equal, which proves that the id was the sole difference
    // between two messages with the same text and level.
    EXPECT_EQ(a, b.copyWith([&](CommonMessage &m) { m.id = a.id; }));
}

TEST(ShellState, AppBarSearchComparesItsCallback)
{
    const Callback<void(const QString &)> search([](const QString &) {});
    const AppBarSearchState closed{.onSearch = search};
    const AppBarState bar{.searchState = closed};
    EXPECT_FALSE(bar.isSearching());
    // Setting the query is what starts a search, even when it is set to a null QString; the closed
    // state leaves it unset.
    const AppBarState open{.searchState = closed.copyWith([](AppBarSearchState &s) { s.query = QString(); })};
    EXPECT_TRUE(open.isSearching());
    EXPECT_NE(open, bar);
    // The lambda does the same, but it is wrapped in a callback of its own, so the states differ.
    // Copies stay equal because they share one callback.
    EXPECT_NE(closed, (AppBarSearchState{.onSearch = Callback<void(const QString &)>([](const QString &) {})}));
    EXPECT_EQ(bar, bar.copyWith([](AppBarState &s) { s.editState = AppBarEditState{}; }));
}

TEST(ShellState, SelectValueComparesByContentAndType)
{
    const SelectValue<QList<QString>> list{{"a", "b"}};
    // A list compares by content and order, and equal lists must hash alike to work as hash keys.
    EXPECT_EQ(list, (SelectValue<QList<QString>>{{"a", "b"}}));
    EXPECT_EQ(qHash(list), qHash(SelectValue<QList<QString>>{{"a", "b"}}));
    EXPECT_NE(list, (SelectValue<QList<QString>>{{"b", "a"}}));
    const SelectValue<OrderedSet<QString>> set{{"a", "b"}};
    // An ordered set ignores insertion order when compared, unlike the list above.
    EXPECT_EQ(set, (SelectValue<OrderedSet<QString>>{{"b", "a"}}));
    // Same elements, different container: the hashes differ too.
    EXPECT_NE(qHash(set), qHash(list));
    static_assert(!std::is_same_v<decltype(set), decltype(list)>);
    EXPECT_EQ(list.toString(), QStringLiteral("SelectValue<List<String>>(value: [a, b])"));
    EXPECT_EQ(set.toString(), QStringLiteral("SelectValue<Set<String>>(value: {a, b})"));
}

TEST(ShellState, TrayTitleOfNoTrafficIsTheZeroSample)
{
    EXPECT_EQ(TrayTitleState{}, (TrayTitleState{.traffic = Traffic{}}));
    EXPECT_TRUE(TrayTitleState{}.toString().startsWith(QStringLiteral("TrayTitleState(traffic: Traffic(")));
}

} // namespace
