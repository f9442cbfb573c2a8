/*
 * Drives the keyed list through changes of its items and checks which rows it keeps, enters, lets
 * leave, slides or measures again. A fixture mounts the list with a painter that counts its
 * measurements and notes its separators. Tests hand over a new item list, look at the state right
 * after it, then step the scene's clock and look again at the middle or the end of the transition.
 * Gone rows stay among the entries until the transition ends, so row indexes taken during it count
 * them too.
 */
#include "app/widgets/lists/keyed_animated_list.h"
#include "app/widgets/style/list_row_style.h"

#include "app/widgets/lists/keyed_runs.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/motion.h"
#include "tests/support/screen_scene.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace keyedlisttest {

using namespace std::chrono_literals;
using Phase = KeyedAnimatedListBase::Phase;

// The height is part of the item, so a test decides how tall a row is. The list compares items
// with == to find changed rows, and value lets an item differ without changing its height.
struct Item
{
    QString key;
    double extent = 40;
    int value = 0;

    friend bool operator==(const Item &, const Item &) = default;
};

using Items = std::shared_ptr<const std::vector<Item>>;

// Returns a new list object on each call, so even equal items reach the list as a new object and
// are compared, not skipped.
Items itemsOf(const QStringList &keys, double extent = 40)
{
    auto items = std::make_shared<std::vector<Item>>();
    for (const QString &key : keys)
        items->push_back({key, extent});
    return items;
}

// Skipping empty parts makes "" an empty list and not a list with one empty key.
QStringList keysOf(const QString &spaced)
{
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Both methods are const in the base class, so what they record for the tests has to be mutable.
class Painter final : public KeyedRowPainter<Item>
{
public:
    double measure(const Item &item, double, const ui::Look &) const override
    {
        ++measures;
        return item.extent;
    }
    void paint(QPainter &painter, const Item &item, const PaintedRowState &state, const ui::Look &look) const override
    {
        painter.fillRect(QRectF(QPointF(0, 0), state.size), look.color(&colour::ColorScheme::surfaceContainerHigh));
        // Holds the answer of the latest paint for each key and is not emptied by itself; a test
        // that needs fresh answers clears it first.
        separated[item.key] = state.separated;
    }

    mutable int measures = 0;
    mutable QHash<QString, bool> separated;
};

struct Fixture
{
    // With `motion`, animations run on the scene's clock.
    explicit Fixture(const QStringList &keys, bool motion = true, QSize size = QSize(300, 400))
        : scene("keyed_list")
        , painter(std::make_shared<Painter>())
    {
        // Comes before the list is built, so the scope is already there for its first change.
        if (motion)
            motionScope.emplace(false);
        list = new KeyedAnimatedList<Item>([](const Item &item) { return item.key; }, painter);
        // The first items are in place before the list is mounted, so each test starts from rows
        // at rest.
        list->setItems(itemsOf(keys));
        scene.mount(list, size);
    }

    // Covers every entry in order, including rows that are still leaving, so during a transition
    // this is longer than the items last set.
    [[nodiscard]] QString shown() const
    {
        QStringList keys;
        for (const auto &entry : list->entries())
            keys.append(entry.key);
        return keys.join(QLatin1Char(' '));
    }
    [[nodiscard]] QString leaving() const
    {
        QStringList keys;
        for (const auto &entry : list->entries())
            if (entry.phase == Phase::leaving)
                keys.append(entry.key);
        return keys.join(QLatin1Char(' '));
    }
    void advance(ui::FrameTime by) { scene.clock().advance(by); }

    // Members are destroyed in reverse order, so the motion scope ends before the scene it was
    // used in.
    ScreenScene scene;
    std::optional<ui::MotionScope> motionScope;
    std::shared_ptr<Painter> painter;
    KeyedAnimatedList<Item> *list = nullptr;
};

// A gone item is kept directly before the next item that survived, or at the end if none did. For
// "A B C D E" to "E C", D goes before E, and A and B go before C, which gives "D E A B C".
TEST(KeyedRuns, KeepsLeavingItemsBeforeTheNextKeptItemOrAtTheEnd)
{
    struct Case
    {
        const char *previous;
        const char *next;
        const char *merged;
    };
    const Case cases[] = {
        {"A B C D", "B D", "A B C D"},
        {"A B C", "A", "A B C"},
        {"A B C", "C B A", "C B A"},
        {"A B C", "X A", "X A B C"},
        {"A B C", "", "A B C"},
        {"", "A B", "A B"},
        {"A B C D E", "E C", "D E A B C"},
    };
    for (const Case &c : cases) {
        const QList<QString> merged = keyedruns::keepLeaving(keysOf(c.previous), keysOf(c.next),
                                                             [](const QString &key) { return key; });
        EXPECT_EQ(merged.join(' ').toStdString(), c.merged) << c.previous << " -> " << c.next;
    }
    // Only the first occurrence of a key counts: in "A B A C B" those are indexes 0, 1 and 3.
    EXPECT_EQ(keyedruns::distinctIndexes(keysOf("A B A C B"), "test"), (std::vector<int>{0, 1, 3}));
}

// Checks each change twice: right after setItems, when gone rows are still among the entries, and
// once it has settled.
TEST(KeyedAnimatedList, DiffsByKey)
{
    struct Case
    {
        const char *name;
        QStringList before;
        QStringList after;
        QString shown;
        QString leaving;
        bool animates;
    };
    // These lists sit on both sides of the limit for animating. 25 gone and 25 new keys make 50
    // changes and still animate; one more new key makes 51, and the rows are replaced at once.
    QStringList fifty;
    QStringList fiftyOne;
    QStringList base;
    for (int i = 0; i < 25; ++i)
        base.append(QStringLiteral("k%1").arg(i));
    for (int i = 0; i < 25; ++i)
        fifty.append(QStringLiteral("n%1").arg(i));
    fiftyOne = fifty;
    fiftyOne.append(QStringLiteral("n25"));
    const Case cases[] = {
        {"gone rows leave before the next kept row", keysOf("A B C D"), keysOf("B D"), "A B C D", "A C", true},
        {"gone rows at the end trail", keysOf("A B C"), keysOf("A"), "A B C", "B C", true},
        {"new rows enter in place", keysOf("A C"), keysOf("A B C"), "A B C", "", true},
        {"50 added and removed animate, the gone rows trailing", base, fifty, (fifty + base).join(' '), base.join(' '), true},
        {"51 added and removed replace at once", base, fiftyOne, fiftyOne.join(' '), "", false},
        {"repeated keys: the first wins", keysOf("A B"), keysOf("A C A B C"), "A C B", "", true},
    };
    for (const Case &c : cases) {
        Fixture f(c.before);
        f.list->setItems(itemsOf(c.after));
        EXPECT_EQ(f.shown().toStdString(), c.shown.toStdString()) << c.name;
        EXPECT_EQ(f.leaving().toStdString(), c.leaving.toStdString()) << c.name;
        // Tells the two ways apart: a replaced list has no transition, and so no leaving rows
        // either.
        EXPECT_EQ(f.list->isTransitioning(), c.animates) << c.name;
        f.scene.settle();
        // The keys expected at the end are the new ones without repeats, in order of first
        // appearance, so "A C A B C" becomes "A C B".
        QStringList distinct;
        for (const QString &key : c.after)
            if (!distinct.contains(key))
                distinct.append(key);
        EXPECT_EQ(f.shown(), distinct.join(' ')) << c.name << ": after the transition";
    }
}

// The list recognises an object it already holds and does not look inside. A caller that changes
// its items must hand over a new object, or the change stays unseen.
TEST(KeyedAnimatedList, TheSameListObjectChangesNothing)
{
    Fixture f(keysOf("A B C"), false);
    auto items = std::make_shared<std::vector<Item>>(*itemsOf(keysOf("A B")));
    f.list->setItems(items);
    const int generation = f.list->generation();
    // Possible only because the test kept a pointer that is not const; the list itself sees its
    // items as const.
    items->push_back({"Z"});
    f.list->setItems(items);
    EXPECT_EQ(f.list->generation(), generation);
    EXPECT_EQ(f.shown(), "A B");
}

// Only one transition runs at a time. A change that comes in the middle of one drops its leaving
// rows first and then starts its own.
TEST(KeyedAnimatedList, AChangeDuringATransitionSettlesItFirst)
{
    Fixture f(keysOf("A B C"));
    f.list->setItems(itemsOf(keysOf("A C")));
    f.advance(150ms);
    // Proves that the transition is still under way, as the next change would otherwise interrupt
    // nothing.
    ASSERT_EQ(f.leaving(), "B");
    f.list->setItems(itemsOf(keysOf("A C D")));
    EXPECT_EQ(f.shown(), "A C D") << "B went at once";
    EXPECT_EQ(f.leaving(), "");
    EXPECT_EQ(f.list->entries().back().phase, Phase::entering);
}

TEST(KeyedAnimatedList, EnteringAndLeavingRowsShareOneTransition)
{
    Fixture f(keysOf("A B C"));
    f.list->setItems(itemsOf(keysOf("A C D")));
    // B leaves (row 1), D enters (row 3).
    EXPECT_DOUBLE_EQ(f.list->extents().extentOf(1), 40);
    // The merged order is A B C D, so B is row 1 and D row 3. At the start the leaving row still
    // has its full 40 px and the new one has none.
    EXPECT_DOUBLE_EQ(f.list->extents().extentOf(3), 0);
    f.advance(150ms);
    const double leaving = f.list->extents().extentOf(1);
    const double entering = f.list->extents().extentOf(3);
    EXPECT_GT(leaving, 0);
    EXPECT_LT(leaving, 40);
    EXPECT_GT(entering, 20) << "ease-out: past half way at half time";
    EXPECT_LT(entering, 40);
    f.scene.settle();
    EXPECT_EQ(f.shown(), "A C D");
    // Three rows of 40 px: D has reached its full height and nothing of B is left.
    EXPECT_DOUBLE_EQ(f.list->extents().totalExtent(), 120);
}

TEST(KeyedAnimatedList, KeptRowsAreNotMeasuredAgain)
{
    Fixture f(keysOf("A B C D"));
    // The first rows were measured while the fixture was built, so only what comes on top of that
    // is counted.
    const int measured = f.painter->measures;
    f.list->setItems(itemsOf(keysOf("A C D E")));
    f.scene.settle();
    EXPECT_EQ(f.painter->measures, measured + 1) << "only E, the new row";
    // Equal items under the same keys: nothing to measure.
    f.list->setItems(itemsOf(keysOf("A C D E")));
    // A new list object, but each item equals the old one under its key, so the earlier heights
    // are used again.
    EXPECT_EQ(f.painter->measures, measured + 1);
    auto changed = std::make_shared<std::vector<Item>>(*itemsOf(keysOf("A C D E")));
    (*changed)[1].value = 7;
    // Only value differs, not the height. The list cannot know that, so any difference between the
    // items makes it measure again.
    f.list->setItems(changed);
    EXPECT_EQ(f.painter->measures, measured + 2) << "C changed";
}

// Takes both paths through a change. B moves to the front and grows to 64 px while C goes. With 60
// new rows on top, the change is beyond what is animated, and the new height must still not be
// lost.
TEST(KeyedAnimatedList, KeptRowsThatChangedAreMeasuredAgainWhenRowsComeAndGo)
{
    for (const bool many : {false, true}) {
        QStringList keys = keysOf("A B C");
        Fixture f(keys);
        auto next = std::make_shared<std::vector<Item>>(*itemsOf(keysOf("B A")));
        (*next)[0].extent = 64;
        // 60 new rows take the instant path.
        for (int i = 0; many && i < 60; ++i)
            next->push_back({QStringLiteral("n%1").arg(i)});
        // The heights are read after settling, so both paths have to end with B 64 px tall and A
        // starting right below it.
        f.list->setItems(next);
        f.scene.settle();
        EXPECT_DOUBLE_EQ(f.list->rowRect(0).height(), 64) << (many ? "replaced" : "animated");
        EXPECT_DOUBLE_EQ(f.list->rowRect(1).top(), 64) << (many ? "replaced" : "animated");
    }
}

// A slide starts at the old top minus the new one. In the swap A goes from 0 to 40 and starts at
// -40, while B goes from 40 to 0 and starts at 40. A shift of half a pixel starts no slide.
TEST(KeyedAnimatedList, KeptRowsSlideFromWhereTheyWere)
{
    struct Case
    {
        const char *name;
        std::function<Items()> change;
        QString key;
        double start;
    };
    const Case cases[] = {
        {"swapped down 40 px", [] { return itemsOf(keysOf("B A C")); }, "A", -40},
        {"swapped up 40 px", [] { return itemsOf(keysOf("B A C")); }, "B", 40},
        {"pushed 40 px by a taller row above",
         [] {
             auto items = std::make_shared<std::vector<Item>>(*itemsOf(keysOf("A B C")));
             (*items)[0].extent = 80;
             return Items(items);
         },
         "B", -40},
        {"moved by half a pixel",
         [] {
             auto items = std::make_shared<std::vector<Item>>(*itemsOf(keysOf("A B C")));
             (*items)[0].extent = 40.5;
             return Items(items);
         },
         "B", 0},
    };
    for (const Case &c : cases) {
        Fixture f(keysOf("A B C"));
        f.list->setItems(c.change());
        // Read before any clock step, so this is the distance at which the row is still drawn
        // where it was.
        EXPECT_DOUBLE_EQ(f.list->translationOf(c.key), c.start) << c.name;
        EXPECT_EQ(f.list->isSliding(c.key), c.start != 0) << c.name;
        // A row that does not slide has nothing to follow through the steps below.
        if (c.start == 0)
            continue;
        // Held at its start until the first frame, then fast at first.
        f.advance(f.scene.clock().interval());
        f.advance(150ms);
        EXPECT_LT(std::abs(f.list->translationOf(c.key)), std::abs(c.start) / 2) << c.name;
        EXPECT_GT(std::abs(f.list->translationOf(c.key)), 0) << c.name;
        // A full duration on top of the 150 ms already gone, so the slide must be over whatever
        // was left of it.
        f.advance(defaultKeyedList.duration);
        EXPECT_EQ(f.list->translationOf(c.key), 0) << c.name;
        EXPECT_FALSE(f.list->isSliding(c.key)) << c.name;
        f.scene.settle();
        // A clock that still wanted frames would keep the list repainting with nothing left to
        // move.
        EXPECT_FALSE(f.scene.clock().framesWanted()) << c.name << ": no frames once every row rests";
    }
}

// 100 rows of 40 px in a 400 px view leave r50 far below it, at 2000 px. It moves to the top
// without sliding in from there, while r0, which was in view, is pushed from 0 to 40 and slides.
TEST(KeyedAnimatedList, ARowThatWasNotInViewJustAppears)
{
    QStringList keys;
    for (int i = 0; i < 100; ++i)
        keys.append(QStringLiteral("r%1").arg(i));
    Fixture f(keys);
    QStringList moved = keys;
    moved.move(50, 0);
    f.list->setItems(itemsOf(moved));
    EXPECT_FALSE(f.list->isSliding("r50"));
    EXPECT_TRUE(f.list->isSliding("r0")) << "pushed down while in view";
    EXPECT_DOUBLE_EQ(f.list->translationOf("r0"), -40);
}

TEST(KeyedAnimatedList, AClickDuringASlideHitsTheRowWhereItIsDrawn)
{
    Fixture f(keysOf("A B C"));
    QString clicked;
    f.list->onActivated([&](int row, int) { clicked = f.list->keyOf(row); });
    // No clock step follows, so the clicks below meet the slide at its very start.
    f.list->setItems(itemsOf(keysOf("B A C")));
    // A is laid at 40 but still drawn at 0.
    QWidget *canvas = f.list->canvas();
    // The point is given as seen in the viewport and mapped to the canvas, which is the widget
    // that gets the click.
    const QPoint at = canvas->mapFrom(f.list->viewport(), QPoint(100, 10));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicked, "A");
    // The other half of the swap: B is laid out at 0 but drawn from 40 to 80, so a point at 50
    // belongs to row 0.
    EXPECT_EQ(f.list->hitAt(QPointF(100, 50)).row, 0) << "B, drawn at 40";
}

TEST(KeyedAnimatedList, TheRowBeforeALeavingLastRowKeepsItsSeparator)
{
    Fixture f(keysOf("A B C"));
    f.list->setItems(itemsOf(keysOf("A B")));
    f.advance(100ms);
    // Grabbing the canvas makes it paint, and that is what fills the painter's notes about
    // separators.
    f.list->canvas()->grab();
    // C is still there below B while it leaves, so B keeps its line. C is the last row drawn and
    // has none.
    EXPECT_TRUE(f.painter->separated.value("B"));
    EXPECT_FALSE(f.painter->separated.value("C"));
    f.scene.settle();
    // Emptied so that the answer for B from the first paint cannot stand in for the second.
    f.painter->separated.clear();
    f.list->canvas()->grab();
    // The default of true makes the check fail if B was not painted at all.
    EXPECT_FALSE(f.painter->separated.value("B", true)) << "B is last once C has gone";
}

} // namespace keyedlisttest
