/*
 * Drives text selection in a record list with mouse, keyboard, menu and accessibility input, and
 * checks the selected text, the clipboard, the scroll offset and golden images. The fixture builds
 * rows that share the same body text and turns a row and a character position into a point on the
 * canvas, so the tests can aim at characters rather than pixels. Positions run through the
 * message, a line break and the tag as one string. The clipboard outlives a single test, so it is
 * cleared before each copy that is checked.
 */
#include "app/widgets/lists/record_list.h"
#include "app/widgets/popups/popup_menu.h"
#include "platform/ui/route/navigator.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/accessible_events.h"
#include "tests/widgets/kit_test_support.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace recordselection {

// The tests count on these offsets: "core" is 0 to 4, "started" is 5 to 12, and the whole message
// has 25 characters. Another wording breaks the positions they drag between.
const QString kMessage = QStringLiteral("core started on port 7890");
// Follows the message after a line break. The break is at position 25, so the tag starts at 26.
const QString kTag = QStringLiteral("APP");

// Log-like rows: a header, a message line and a tag line; `count` of them.
std::vector<RecordContent> rows(int count)
{
    // Only the key and the time differ between rows. The seconds wrap at 60, so row 60 would show
    // the time of row 0, but its key "log-60" is still its own.
    std::vector<RecordContent> out;
    for (int i = 0; i < count; ++i)
        out.push_back({.key = QStringLiteral("log-%1").arg(i),
                       .timestamp = QStringLiteral("2026-05-01 09:00:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                       .labels = {{"info", RecordTone::neutral, {}}},
                       .body = {{kMessage, RecordTextKind::body, {}}, {kTag, RecordTextKind::faint, {}}},
                       .tone = RecordTone::neutral});
    return out;
}

// The row callback captures this object and reads its content, so a fixture has to stay where it
// was constructed.
struct Fixture
{
    // `navigated`: the rows on a page of a navigator (where menus open).
    explicit Fixture(int count = 3, QSize size = QSize(420, 400), bool navigated = false)
        : content(rows(count))
    {
        auto *page = new kittest::Surface;
        list = new RecordList(nullptr, nullptr);
        QList<QString> keys;
        for (const RecordContent &row : content)
            keys.append(row.key);
        // The list gets all keys now and asks for a row's content by index later. The index is
        // used unchecked, so the content must keep the length and order of the keys.
        list->setRows(keys, [this](qsizetype row) { return content[std::size_t(row)]; });
        list->setTextSelectable(true);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(list);
        // A plain page is mounted directly. The navigated one becomes a page route and is settled,
        // so the route has come to rest before a test sends input.
        if (!navigated) {
            scene.mount(page, size);
            return;
        }
        auto *navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        scene.settle();
    }

    [[nodiscard]] PaintedList *painted() const { return list->list(); }
    // Receives the simulated input. The list reports its rectangles in viewport coordinates, so
    // points have to be mapped before they are used here.
    [[nodiscard]] QWidget *canvas() const { return painted()->canvas(); }
    // On the canvas: the left edge of the character at `position` of the
    // row's selectable text, halfway down its line.
    [[nodiscard]] QPoint at(int row, int position) const
    {
        // Aiming at a left edge makes the end of a drag exclusive: a drag from 5 to 12 takes
        // characters 5 to 11, "started".
        const QRectF box = painted()->characterRectOf(row, position);
        return canvas()->mapFrom(painted()->viewport(), QPointF(box.left(), box.center().y()).toPoint());
    }
    // Moves in four equal steps between press and release, so the list sees a drag under way and
    // not one jump. Over 200 px the moves fall at 50, 100, 150 and 200, the last one exactly on
    // the release point.
    void drag(QPoint from, QPoint to) const
    {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(canvas(), from + (to - from) * step / 4);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
    }

    ScreenScene scene{QStringLiteral("records")};
    std::vector<RecordContent> content;
    RecordList *list = nullptr;
};

TEST(RecordSelection, ADragOverBodyTextSelectsExactlyThoseCharactersAndCtrlCCopiesThem)
{
    const QString text = kMessage + "\n" + kTag;
    struct Case
    {
        const char *name;
        int from;
        int to;
        QString selected;
    };
    // The last case ends at 25 + 2 = 27, one character into the tag. Its seven characters from 20
    // on are a space, "7890", the line break and "A".
    const Case cases[] = {
        {"a word, left to right", 5, 12, "started"},
        {"right to left", 12, 5, "started"},
        {"from the message into the tag line", 20, int(kMessage.size()) + 2, text.mid(20, int(kMessage.size()) + 2 - 20)},
    };
    for (const Case &c : cases) {
        Fixture f;
        // Otherwise the text copied in the previous case, which is also "started", could make this
        // one pass.
        QGuiApplication::clipboard()->clear();
        f.drag(f.at(1, c.from), f.at(1, c.to));
        EXPECT_EQ(f.painted()->selectedText(), c.selected) << c.name;
        EXPECT_EQ(f.painted()->selectedSpanOf(0), std::nullopt) << c.name << ": other rows keep nothing";
        QTest::keyClick(f.canvas(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.selected) << c.name;
    }
}

TEST(RecordSelection, ADragThatLeavesTheRowSelectsToItsEndsAndScrollsNothing)
{
    // With 40 rows the list is taller than its window and could scroll, so an unchanged offset
    // means something.
    Fixture f(40);
    const double offset = f.painted()->scrollOffset();
    const QPoint start = f.at(1, 5);
    f.drag(start, start + QPoint(0, 200));
    EXPECT_EQ(f.painted()->selectedText(), (kMessage + "\n" + kTag).mid(5)) << "below the row: to its end";
    EXPECT_EQ(f.painted()->scrollOffset(), offset) << "a selecting drag does not scroll";
    // Upwards from position 4 the selection runs back to the row's start, which leaves the first
    // four characters, "core".
    f.drag(f.at(2, 4), f.at(2, 4) - QPoint(0, 200));
    EXPECT_EQ(f.painted()->selectedText(), kMessage.left(4)) << "above the row: to its start";
}

TEST(RecordSelection, APressOffTheTextDragsTheListAndDropsTheSelection)
{
    Fixture f(40);
    // There must be a selection first, or its absence at the end would prove nothing.
    f.drag(f.at(1, 0), f.at(1, 4));
    ASSERT_EQ(f.painted()->selectedText(), "core");
    // The header's time stamp is not selectable text: the press drags.
    const QRectF header = f.painted()->drawnRect(3);
    // A point 14 px below the top of row 3 and 300 px across, which is on its header and clear of
    // the body text.
    const QPoint from = f.canvas()->mapFrom(f.painted()->viewport(), QPoint(300, int(header.top()) + 14));
    f.drag(from, from - QPoint(0, 150));
    // Lets any scrolling that goes on after the release finish before the offset is read. The
    // check asks for more than 50 px although the drag covers 150, so it does not hang on the
    // exact distance.
    f.scene.settle();
    EXPECT_GT(f.painted()->scrollOffset(), 50);
    EXPECT_FALSE(f.painted()->textSelection().has_value());
}

TEST(RecordSelection, ADoubleClickSelectsAWordAndAPressInAnotherRowMovesTheSelection)
{
    Fixture f;
    // Position 7 is inside "started", which spans 5 to 12. The word is selected whole although the
    // click is not at its edge.
    QTest::mouseDClick(f.canvas(), Qt::LeftButton, {}, f.at(0, 7));
    EXPECT_EQ(f.painted()->selectedText(), "started");
    f.drag(f.at(2, 0), f.at(2, 4));
    EXPECT_EQ(f.painted()->selectedText(), "core");
    EXPECT_EQ(f.painted()->selectedSpanOf(0), std::nullopt);
    EXPECT_EQ(f.painted()->selectedSpanOf(2), (std::pair{0, 4}));
    // A click without a drag leaves nothing selected.
    QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, f.at(1, 3));
    EXPECT_FALSE(f.painted()->textSelection().has_value());
}

TEST(RecordSelection, TheMenusCopyTakesTheSelectionElseTheWholeRow)
{
    Fixture f(3, QSize(420, 400), true);
    // Runs the row's menu item and returns what it put on the clipboard. If the menu is not
    // exactly one working "Copy" item, a marker text comes back, so the comparison fails readably
    // and no missing handler is called.
    const auto copied = [&](int row) {
        const QList<CommonPopupMenuItem> items = f.list->menuItems(row);
        if (items.size() != 1 || items[0].label != "Copy" || !items[0].onPressed)
            return QStringLiteral("<no Copy item>");
        QGuiApplication::clipboard()->clear();
        items[0].onPressed();
        return QGuiApplication::clipboard()->text();
    };
    // Nothing is selected yet, so the whole row is copied: time and label on one line, then each
    // body line on its own.
    EXPECT_EQ(copied(0), "2026-05-01 09:00:00 info\n" + kMessage + "\n" + kTag);
    f.drag(f.at(1, 5), f.at(1, 12));
    EXPECT_EQ(copied(1), "started");
    EXPECT_EQ(copied(0), "2026-05-01 09:00:00 info\n" + kMessage + "\n" + kTag) << "another row's selection";

    // A right click opens the menu over the row with its one item.
    QContextMenuEvent event(QContextMenuEvent::Mouse, f.at(1, 3), f.canvas()->mapToGlobal(f.at(1, 3)));
    QCoreApplication::sendEvent(f.canvas(), &event);
    // The menu is a route on the navigator. Settling lets it finish opening before the current
    // route is examined.
    f.scene.settle();
    ui::Navigator *nav = ui::Navigator::of(f.list);
    ASSERT_NE(nav, nullptr);
    EXPECT_NE(dynamic_cast<CommonPopupRoute *>(nav->currentRoute()), nullptr);
    EXPECT_EQ(f.painted()->selectedText(), "started") << "the right click keeps the selection";
}

TEST(RecordSelection, TheMenuKeyOpensTheFocusedRowsMenu)
{
    Fixture f(3, QSize(420, 400), true);
    ui::Navigator *nav = ui::Navigator::of(f.list);
    ASSERT_NE(nav, nullptr);
    f.canvas()->setFocus();
    // The event carries the point (0, 0), so the row cannot be told from the position and has to
    // come from the focus. The result says whether a popup is the current route afterwards.
    const auto menuKey = [&] {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0));
        QCoreApplication::sendEvent(f.canvas(), &event);
        f.scene.settle();
        return dynamic_cast<CommonPopupRoute *>(nav->currentRoute()) != nullptr;
    };
    // Focus on the canvas alone is not enough. This has to be checked before the Down key, which
    // gives a row the focus.
    EXPECT_FALSE(menuKey()) << "no row has the focus yet";
    QTest::keyClick(f.canvas(), Qt::Key_Down);
    EXPECT_TRUE(menuKey());
}

TEST(RecordSelection, ReadersGetTheRowsTextAndItsSelection)
{
    // Declared ahead of the fixture, so it is there before the list exists and is destroyed after
    // it.
    AccessibleEvents events;
    Fixture f;
    QAccessibleInterface *canvas = QAccessible::queryAccessibleInterface(f.canvas());
    ASSERT_NE(canvas, nullptr);
    QAccessibleInterface *row = canvas->child(1);
    ASSERT_NE(row, nullptr);
    QAccessibleTextInterface *text = row->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(row->state().selectableText);
    EXPECT_EQ(text->text(0, text->characterCount()), kMessage + "\n" + kTag);
    EXPECT_EQ(text->selectionCount(), 0);

    f.drag(f.at(1, 5), f.at(1, 12));
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), "started");
    EXPECT_GT(events.count(QAccessible::TextSelectionChanged), 0);
    // A round trip: the interface expects screen coordinates, and the point made from position 8
    // must lead back to 8.
    EXPECT_EQ(text->offsetAtPoint(f.canvas()->mapToGlobal(f.at(1, 8))), 8);

    // A reader selects through the interface as well.
    text->setSelection(0, 0, 4);
    EXPECT_EQ(f.painted()->selectedText(), "core");
}

TEST(RecordSelection, Looks)
{
    for (const int width : {320, 640}) {
        Fixture f(3, QSize(width, 300));
        // From 5 to 27, so the highlight covers the end of the message and the first letter of the
        // tag.
        f.drag(f.at(1, 5), f.at(1, int(kMessage.size()) + 2));
        const QString stem = QStringLiteral("record-selection-%1").arg(width == 320 ? "narrow" : "wide");
        f.scene.setBrightness(colour::Brightness::light);
        f.scene.expectLooksLike(stem + "-light");
        f.scene.setBrightness(colour::Brightness::dark);
        f.scene.expectLooksLike(stem + "-dark");
    }
}

} // namespace recordselection
