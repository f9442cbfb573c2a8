/*
 * Checks what a list that paints its rows tells assistive technology. The canvas answers as a
 * list, and interfaces for its rows are made when a child is asked for and kept by the row's key.
 * ListScene mounts a list of generated records with accessibility on or off; the tests then walk
 * the children, press them, change the items and look at the events recorded. Counting the
 * interfaces made shows that a long list costs nothing until it is read.
 */
#include "app/widgets/lists/keyed_animated_list.h"
#include "app/widgets/lists/painted_list.h"
#include "app/widgets/lists/painted_list_accessible.h"
#include "app/widgets/lists/record_rows.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/accessible_events.h"

#include <QAccessible>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace paintedlistaccessibletest {

using namespace std::chrono_literals;

using Records = KeyedAnimatedList<RecordContent>;

// Builds rows with the unique keys r0, r1 and so on. The seconds are i % 60 padded to two digits,
// so row 3 reads 12:00:03 and row 75 reads 12:00:15; times repeat in long lists, keys don't. With
// `taps` given, each row gets a tap handler and a second label with its own; both keep the
// pointer, so the list of taps must outlive the rows.
std::vector<RecordContent> records(int count, QStringList *taps = nullptr)
{
    std::vector<RecordContent> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        RecordContent row{.key = QStringLiteral("r%1").arg(i),
                          .timestamp = QStringLiteral("12:00:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                          .labels = {{QStringLiteral("TCP"), RecordTone::neutral, {}}},
                          .body = {{QStringLiteral("host-%1.example.org:443").arg(i)}},
                          .tone = RecordTone::neutral};
        if (taps) {
            row.labels.push_back({QStringLiteral("rule"), RecordTone::warning, [taps, i] {
                                      taps->append(QStringLiteral("label %1").arg(i));
                                  }});
            row.onTap = [taps, i] { taps->append(QStringLiteral("row %1").arg(i)); };
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Returns a list without a parent; ListScene hands it to mount(). The rows are moved into a shared
// const vector, so a later change means passing a new vector to setItems().
Records *recordList(std::vector<RecordContent> rows)
{
    auto *list = new Records([](const RecordContent &r) { return r.key; }, std::make_shared<RecordRowPainter>());
    list->setItems(std::make_shared<const std::vector<RecordContent>>(std::move(rows)));
    return list;
}

struct ListScene
{
    explicit ListScene(std::vector<RecordContent> rows, bool active = true)
        : events(active)
    {
        list = scene.mount(recordList(std::move(rows)), QSize(400, 600));
    }
    [[nodiscard]] QAccessibleInterface *canvas() const { return QAccessible::queryAccessibleInterface(list->canvas()); }
    // No row store at all counts as 0, the same as an empty one.
    [[nodiscard]] int made() const
    {
        const auto *rows = list->accessibleRows();
        return rows ? rows->count() : 0;
    }

    // The order of these members matters: `events` is built before `scene` and so before the list
    // is mounted, and it is destroyed last.
    AccessibleEvents events;
    ScreenScene scene{"records"};
    Records *list = nullptr;
};

TEST(PaintedListAccessibility, TheCanvasIsAListWithAChildPerRowMadeOnlyWhenAsked)
{
    ListScene s(records(10000));
    QAccessibleInterface *canvas = s.canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->role(), QAccessible::List);
    EXPECT_EQ(canvas->childCount(), 10000);
    // Asking for the child count must not create any row interface, even with 10000 rows.
    EXPECT_EQ(s.made(), 0);
    const RowExtentIndex::Range inView = s.list->rowsInView();
    ASSERT_GT(inView.last, inView.first);
    // The range includes its last row, hence `<=` here and the + 1 in the count below: rows 0 to
    // 11 would make 12 interfaces.
    for (int row = inView.first; row <= inView.last; ++row) {
        QAccessibleInterface *item = canvas->child(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_FALSE(item->state().offscreen);
        EXPECT_EQ(item->parent(), canvas);
        EXPECT_EQ(canvas->indexOfChild(item), row);
        EXPECT_EQ(canvas->child(row), item) << "kept by its key";
    }
    EXPECT_EQ(s.made(), inView.last - inView.first + 1) << "interfaces for the rows walked only";
    // The name holds the time, the labels and the body.
    EXPECT_EQ(canvas->child(3)->text(QAccessible::Name), "12:00:03 TCP host-3.example.org:443");
    // Where it is drawn, on screen.
    const QRect drawn = s.list->drawnRect(3).toAlignedRect();
    // Accessible rectangles are in screen coordinates, so the drawn rectangle is moved from the
    // viewport to the screen first.
    EXPECT_EQ(canvas->child(3)->rect(), QRect(s.list->viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
    // Row 9000 is far out of view yet still answers. It is asked for only after the count was
    // checked, because asking makes one more interface.
    EXPECT_TRUE(canvas->child(9000)->state().offscreen);
}

TEST(PaintedListAccessibility, PressActionsActivateTheRowOrItsLabel)
{
    QStringList taps;
    ListScene s(records(20, &taps));
    QAccessibleInterface *row = s.canvas()->child(2);
    ASSERT_NE(row->actionInterface(), nullptr);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The row has two labels, "TCP" and "rule", but only the second has a tap handler, so only
    // that one is a child.
    ASSERT_EQ(row->childCount(), 1) << "the label with a tap of its own";
    QAccessibleInterface *label = row->child(0);
    EXPECT_EQ(label->role(), QAccessible::Button);
    EXPECT_EQ(label->text(QAccessible::Name), "rule");
    EXPECT_EQ(label->parent(), row);
    label->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // One entry per press, in order: pressing the label doesn't set off the tap of the row around
    // it as well.
    EXPECT_EQ(taps, (QStringList{"row 2", "label 2"}));
}

TEST(PaintedListAccessibility, FocusAndModelChangesAreToldAndGoneRowsTurnInvalid)
{
    ListScene s(records(30));
    // The interfaces of rows 0 and 5 are held across the removal below, to see how they answer
    // once their rows are gone.
    QAccessibleInterface *canvas = s.canvas();
    QAccessibleInterface *first = canvas->child(0);
    QAccessibleInterface *fifth = canvas->child(5);
    s.list->canvas()->setFocus();
    s.list->setFocusedRow(5);
    ASSERT_FALSE(s.events.events.empty());
    EXPECT_EQ(s.events.events.back().type, QAccessible::Focus);
    EXPECT_EQ(s.events.events.back().iface, fifth);
    EXPECT_TRUE(fifth->state().selected);
    EXPECT_EQ(canvas->focusChild(), fifth);

    // Rows 0 to 9 go at once (no animation while motion is reduced).
    std::vector<RecordContent> rest = records(30);
    // Drops r0 to r9, which leaves 20 of 30 rows and makes r10 the new child 0.
    rest.erase(rest.begin(), rest.begin() + 10);
    s.list->setItems(std::make_shared<const std::vector<RecordContent>>(std::move(rest)));
    s.scene.settle();
    // Assistive technology may still hold these pointers, so they must remain callable and answer
    // as invalid, with an empty name and the index -1.
    EXPECT_FALSE(first->isValid());
    EXPECT_FALSE(fifth->isValid());
    EXPECT_TRUE(fifth->state().invalid);
    EXPECT_TRUE(fifth->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(canvas->indexOfChild(fifth), -1);
    EXPECT_EQ(canvas->childCount(), 20);
    EXPECT_EQ(canvas->child(0)->text(QAccessible::Name), "12:00:10 TCP host-10.example.org:443");
    EXPECT_GE(s.events.count(QAccessible::TableModelChanged, s.list->canvas()), 1);
}

TEST(PaintedListAccessibility, ALeavingRowIsNoChild)
{
    ListScene s(records(5));
    // Turns motion on until the end of the test, so that the removed row leaves with an animation
    // and there is a moment in which it is painted but no longer an item.
    ui::MotionScope motion(false);
    std::vector<RecordContent> rest = records(5);
    rest.erase(rest.begin() + 1);
    s.list->setItems(std::make_shared<const std::vector<RecordContent>>(std::move(rest)));
    ASSERT_TRUE(s.list->isTransitioning());
    ASSERT_EQ(s.list->rowCount(), 5) << "the leaving row is still painted";
    QAccessibleInterface *canvas = s.canvas();
    // Children count the items, not the painted rows: with r1 leaving, five rows are painted and
    // four are children, and child 1 is already r2.
    EXPECT_EQ(canvas->childCount(), 4);
    QStringList names;
    // A name such as "12:00:00 TCP host-0.example.org:443" splits at spaces into time, label and
    // host; section 2 keeps the host.
    for (int i = 0; i < canvas->childCount(); ++i)
        names << canvas->child(i)->text(QAccessible::Name).section(' ', 2);
    EXPECT_EQ(names, (QStringList{"host-0.example.org:443", "host-2.example.org:443", "host-3.example.org:443",
                                  "host-4.example.org:443"}));
    // Moves the scene's own clock past the animation, so the test doesn't wait in real time.
    s.scene.clock().advance(400ms);
    s.scene.settle();
    EXPECT_EQ(s.list->rowCount(), 4);
}

TEST(PaintedListAccessibility, NothingIsMadeWhileNoAssistiveTechnologyIsActive)
{
    // Scrolling, focusing the canvas and moving the focused row are the steps that could make row
    // interfaces; with accessibility off, not even the store for them may exist afterwards.
    ListScene s(records(200), false);
    s.list->jumpTo(2000);
    s.list->canvas()->setFocus();
    s.list->setFocusedRow(50);
    s.scene.settle();
    EXPECT_EQ(s.list->accessibleRows(), nullptr);
}

} // namespace paintedlistaccessibletest
