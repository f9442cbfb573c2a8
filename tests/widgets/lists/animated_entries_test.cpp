/*
 * Checks a list whose rows are matched by key and animated as they come and go. setChildren
 * compares the new keys with the shown ones: a missing row stays on screen while it fades and then
 * closes, and places in the section are worked out at once without it. Tests move the scene's
 * clock by hand, then drain microtasks, because the final removal is handed over in one. With
 * reduced motion the animation is left out but that hand-over remains.
 */
#include "app/widgets/lists/animated_entries.h"

#include "app/screen_support/page_scopes.h"
#include "app/widgets/lists/settings_rows.h"
#include "platform/cells/microtask.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/motion.h"
#include "tests/support/screen_scene.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace animatedentriestest {

using namespace std::chrono_literals;

// A row of 40 px that reads its place in the section.
class Row final : public ui::View
{
public:
    Row()
    {
        // Keeps the latest place the scope gives, so a test can read what the row itself was told.
        onScope<ItemPositionProvider>([this](const ItemPosition &p) { position = p; });
    }
    // The fixed height tells a fully open row, 40 px, from one that is still closing.
    [[nodiscard]] int heightForWidth(int) const override { return 40; }
    [[nodiscard]] QSize sizeHint() const override { return {200, 40}; }

    std::optional<ItemPosition> position;
};

// Makes new rows on every call, so a key kept from one call to the next comes with another widget.
// Only the key ties the two together.
QList<AnimatedEntry> entriesOf(const QString &spaced)
{
    QList<AnimatedEntry> out;
    for (const QString &key : spaced.split(' ', Qt::SkipEmptyParts))
        out.append({key, new Row});
    return out;
}

struct Fixture
{
    Fixture(const QString &keys, bool motion)
        : scene("animated_entries")
    {
        if (motion)
            motionScope.emplace(false);
        entries = new AnimatedEntries(entriesOf(keys), true);
        scene.mount(entries, QSize(200, 300));
    }

    [[nodiscard]] std::string shown() const { return entries->shownKeys().join(' ').toStdString(); }
    [[nodiscard]] std::optional<ItemPosition> positionOf(const QString &key) const
    {
        // Null for a key that is not shown. The cast relies on every child being a Row, which
        // entriesOf sees to.
        EntryTransition *row = entries->transitionOf(key);
        return row ? static_cast<Row *>(row->child())->position : std::nullopt;
    }

    ScreenScene scene;
    // Empty when motion is reduced. Declared after the scene, so it is destroyed before it.
    std::optional<ui::MotionScope> motionScope;
    AnimatedEntries *entries = nullptr;
};

TEST(EntryTransitions, PlacesShownKeysInTheirSection)
{
    struct Case
    {
        QStringList keys;
        // How many rows follow the keys in the same section. With one of them, "a" alone is a
        // start and not startAndEnd, and the last key becomes a middle.
        int trailing;
        std::vector<ItemPosition> positions;
    };
    const Case cases[] = {
        {{"a"}, 0, {ItemPosition::startAndEnd}},
        {{"a"}, 1, {ItemPosition::start}},
        {{"a", "b"}, 0, {ItemPosition::start, ItemPosition::end}},
        {{"a", "b", "c"}, 1, {ItemPosition::start, ItemPosition::middle, ItemPosition::middle}},
    };
    QWidget owner;
    for (const Case &c : cases) {
        EntryTransitions transitions(&owner, {});
        transitions.place(c.keys, c.trailing);
        for (int i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(transitions.positionOf(c.keys[i]), c.positions[std::size_t(i)]) << i;
    }
    EntryTransitions transitions(&owner, {});
    // A key that was never placed counts as a middle.
    EXPECT_EQ(transitions.positionOf("unknown"), ItemPosition::middle);
}

TEST(AnimatedEntries, TheFirstChildrenAppearAtOnce)
{
    Fixture f("a b c", true);
    for (const QString key : {"a", "b", "c"}) {
        // Rows present from the start have no controller: they stand at full height without
        // entering.
        EXPECT_EQ(f.entries->transitions().animationOf(key), nullptr);
        EXPECT_EQ(f.entries->transitionOf(key)->height(), 40);
    }
    EXPECT_EQ(f.positionOf("a"), ItemPosition::start);
    EXPECT_EQ(f.positionOf("c"), ItemPosition::end);
}

TEST(AnimatedEntries, AMiddleRowLeavesInPlaceWithThePlacesUpdatedAtOnce)
{
    Fixture f("a b c", true);
    std::vector<QString> left;
    f.entries->setChildren(entriesOf("a c"));
    EXPECT_EQ(f.shown(), "a b c");
    EXPECT_TRUE(f.entries->transitions().isLeaving("b"));
    EXPECT_EQ(f.positionOf("a"), ItemPosition::start);
    EXPECT_EQ(f.positionOf("c"), ItemPosition::end) << "b no longer counts";
    EXPECT_EQ(f.positionOf("b"), ItemPosition::middle) << "b keeps its place while it goes";
    f.scene.clock().advance(100ms);
    EntryTransition *b = f.entries->transitionOf("b");
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->opacity(), 0);
    EXPECT_LT(b->opacity(), 1) << "a leaving row fades out first";
    EXPECT_GT(b->sizeFactor(), 0.75) << "while its space stays almost open";
    EXPECT_TRUE(b->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(b->child()->isVisible()) << "the fade is painted from a snapshot";
    // 170 ms in all: the fade is over while the space is still closing. The two follow one
    // another, so the row is never seen squeezed.
    f.scene.clock().advance(70ms);
    EXPECT_EQ(b->opacity(), 0);
    EXPECT_GT(b->sizeFactor(), 0);
    EXPECT_LT(b->sizeFactor(), 0.75) << "then it closes";
    // The closing row asks for a new layout through a posted event, which has to be delivered
    // before its height is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_LT(b->height(), 40) << "the column gives it the height it shows";
    f.scene.clock().advance(300ms);
    // The end of the animation does not drop the row itself. That waits for a microtask, so the
    // shown keys are right only after the drain.
    cells::drainMicrotasks();
    EXPECT_EQ(f.shown(), "a c");
}

TEST(AnimatedEntries, ARowPutBackWithinItsLeaveTurnsRound)
{
    Fixture f("a b c", true);
    f.entries->setChildren(entriesOf("a c"));
    f.scene.clock().advance(150ms);
    ui::AnimationController *b = f.entries->transitions().animationOf("b");
    ASSERT_NE(b, nullptr);
    // Kept to show that turning round goes on from the value reached, without a jump.
    const double at = b->value();
    EXPECT_LT(at, 1);
    f.entries->setChildren(entriesOf("a b c"));
    EXPECT_FALSE(f.entries->transitions().isLeaving("b"));
    // A new controller would start from its own beginning, so the pointer itself is compared.
    EXPECT_EQ(f.entries->transitions().animationOf("b"), b) << "the same controller turns round";
    EXPECT_EQ(b->status(), ui::AnimationStatus::forward);
    EXPECT_NEAR(b->value(), at, 1e-9);
    f.scene.settle();
    cells::drainMicrotasks();
    EXPECT_EQ(f.shown(), "a b c");
    EXPECT_EQ(f.entries->transitionOf("b")->height(), 40);
}

TEST(AnimatedEntries, WithMotionReducedRowsGoAtOnceThroughOnLeft)
{
    Fixture f("a b c", false);
    f.entries->setChildren(entriesOf("a"));
    EXPECT_EQ(f.shown(), "a b c") << "the hand-over waits for a microtask";
    cells::drainMicrotasks();
    EXPECT_EQ(f.shown(), "a");
    EXPECT_EQ(f.positionOf("a"), ItemPosition::startAndEnd);
    f.entries->setChildren(entriesOf("a d"));
    EXPECT_EQ(f.entries->transitionOf("d")->sizeFactor(), 1) << "entered without motion";
}

TEST(AnimatedEntries, TheSectionShowsItsEndsOnlyWithRows)
{
    ScreenScene scene("animated_entries");
    // Made with no rows, so the title and the text below it have nothing to frame and stay hidden
    // until the first row comes.
    AnimatedSection *section = generateAnimatedSection({}, QStringLiteral("Rules"), QStringLiteral("Applied in order"));
    scene.mount(section, QSize(300, 300));
    EXPECT_FALSE(section->header()->isVisible());
    EXPECT_FALSE(section->footer()->isVisible());
    section->setChildren(entriesOf("a"));
    EXPECT_TRUE(section->header()->isVisible());
    EXPECT_TRUE(section->footer()->isVisible());
}

} // namespace animatedentriestest
