/*
 * Clicks are sent to a real window to check that a badge attached to a card can be hit where it
 * hangs over the card's edge. A DeferPointer ties the badge to the card and registers with the
 * handler found above the card; the handler then tries its markers before the ordinary hit test.
 * The fixture builds this tree once per test, and the tests move, hide, delete or reparent the
 * card and see whether the badge follows. The last test does without a handler and expects plain
 * child behaviour and one warning.
 */
#include "app/widgets/boxes/defer_pointer.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace deferpointertest {

// A button that counts its clicks.
struct Counted
{
    QPushButton *button = new QPushButton;
    int clicks = 0;

    Counted()
    {
        // The lambda keeps the address of this object, so a Counted must stay where it was built
        // and not be copied.
        QObject::connect(button, &QPushButton::clicked, button, [this] { ++clicks; });
    }
};

// A 400 × 300 window whose handler holds a page with a 120 × 80 card at
// (100, 100); the card's badge hangs 8 px above and right of its corner.
class DeferPointerTest : public ::testing::Test
{
protected:
    DeferPointerTest()
    {
        window.resize(400, 300);
        handler = new DeferredPointerHandler(&window);
        handler->setGeometry(window.rect());
        auto *page = new QWidget;
        handler->setChild(page);
        card.button->setParent(page);
        card.button->setGeometry(100, 100, 120, 80);
        // The card is already inside the handler's page at this point, so the marker can find the
        // handler among its ancestors.
        marker = new DeferPointer(badge.button, card.button);
        // Relative to the card: 100 + 104 and 100 - 8 put the badge at (204, 92) in the window, 8
        // px beyond the card's right edge at 220.
        marker->setGeometry(QRect(120 - 16, -8, 24, 24));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Sent to the window and not to a widget, so that finding the receiver is part of what is
    // tested.
    void click(QPoint at) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at); }

    QWidget window;
    DeferredPointerHandler *handler = nullptr;
    Counted card;
    Counted badge;
    DeferPointer *marker = nullptr;
};

TEST_F(DeferPointerTest, TheBadgeTakesClicksOnItsPartOutsideTheCard)
{
    EXPECT_EQ(marker->handler(), handler);
    EXPECT_EQ(badge.button->geometry(), QRect(204, 92, 24, 24));
    click({224, 96});
    EXPECT_EQ(badge.clicks, 1);
    click({210, 110});
    EXPECT_EQ(badge.clicks, 2);
    EXPECT_EQ(card.clicks, 0);
}

TEST_F(DeferPointerTest, AMissRunsTheOrdinaryHitTest)
{
    click({150, 140});
    EXPECT_EQ(card.clicks, 1);
    click({300, 250});
    EXPECT_EQ(card.clicks, 1);
    EXPECT_EQ(badge.clicks, 0);
}

TEST_F(DeferPointerTest, OfTwoOverlappingMarkedChildrenTheLastAttachedWins)
{
    Counted second;
    auto *other = new DeferPointer(second.button, card.button);
    // This one covers (210, 98) to (233, 121) in the window. (220, 104) lies in both badges, (206,
    // 94) in the first alone.
    other->setGeometry(QRect(120 - 10, -2, 24, 24));
    ASSERT_EQ(handler->markers().size(), 2U);
    EXPECT_EQ(handler->markers().back(), other);
    click({220, 104});
    EXPECT_EQ(second.clicks, 1);
    EXPECT_EQ(badge.clicks, 0);
    click({206, 94});
    EXPECT_EQ(badge.clicks, 1);
}

TEST_F(DeferPointerTest, AChildUnderAPaintOffsetIsHitWhereItIsDrawn)
{
    // The card is drawn 20 px lower, which takes the badge's top from 92 to 112; the click at y 96
    // now falls above it.
    setPaintOffset(card.button, QPointF(0, 20));
    EXPECT_EQ(badge.button->geometry(), QRect(204, 112, 24, 24));
    click({224, 96});
    EXPECT_EQ(badge.clicks, 0);
    click({226, 114});
    EXPECT_EQ(badge.clicks, 1);
    // The card moving by layout carries its badge along too.
    card.button->move(40, 40);
    EXPECT_EQ(badge.button->geometry(), QRect(144, 52, 24, 24));
}

TEST_F(DeferPointerTest, AHiddenOrRemovedCardsBadgeTakesNoHits)
{
    card.button->hide();
    EXPECT_FALSE(badge.button->isVisible());
    click({224, 96});
    EXPECT_EQ(badge.clicks, 0);
    card.button->show();
    click({224, 96});
    EXPECT_EQ(badge.clicks, 1);

    // Deleting the card is expected to delete the badge too, which a plain pointer could not show.
    QPointer<QPushButton> gone = badge.button;
    delete card.button;
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(handler->markers().empty());
    click({224, 96});
}

TEST_F(DeferPointerTest, ACardMovedOutOfTheHandlerTakesItsBadgeAlong)
{
    QWidget elsewhere;
    card.button->setParent(&elsewhere);
    EXPECT_TRUE(handler->markers().empty());
    EXPECT_EQ(badge.button->parentWidget(), card.button);
    click({224, 96});
    EXPECT_EQ(badge.clicks, 0);
}

TEST_F(DeferPointerTest, ABadgeWithoutGeometryTakesNoHits)
{
    Counted unplaced;
    new DeferPointer(unplaced.button, card.button);
    EXPECT_FALSE(unplaced.button->isVisible());
}

// A message handler is a plain function and cannot capture, so the list is reached through this
// pointer; null means nothing is recorded.
QStringList *captured = nullptr;
void capture(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (captured && type == QtWarningMsg)
        captured->append(message);
}

TEST(DeferPointerWithoutHandler, BehavesAsAnOrdinaryChildAndWarnsOnce)
{
    QStringList warnings;
    captured = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    QWidget window;
    window.resize(300, 200);
    Counted card;
    card.button->setParent(&window);
    card.button->setGeometry(50, 50, 100, 60);
    Counted badge;
    auto *marker = new DeferPointer(badge.button, card.button);
    marker->setGeometry(QRect(84, -8, 24, 24));
    // An extra sync must not add a second warning to the one counted below.
    marker->sync();
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Restored before the checks, and the pointer cleared, since the list it points to is local to
    // this test.
    qInstallMessageHandler(previous);
    captured = nullptr;

    EXPECT_EQ(marker->handler(), nullptr);
    EXPECT_EQ(badge.button->parentWidget(), card.button);
    EXPECT_EQ(warnings.size(), 1);
    // The badge spans (134, 42) to (157, 65) in the window and the card starts at (50, 50), so
    // this point lies in both.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(140, 55));
    EXPECT_EQ(badge.clicks, 1);
    // Outside the card an ordinary child is clipped away.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(155, 46));
    EXPECT_EQ(badge.clicks, 1);
}

} // namespace deferpointertest
