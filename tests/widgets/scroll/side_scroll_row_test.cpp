// The sideways row: it scrolls only when wider than its box, by the wheel
// and by a drag, keeps a widget brought into view there across resizes,
// and scrolls to a widget reached from the keyboard.

#include "app/widgets/scroll/side_scroll_row.h"

#include <QFocusEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace sidescrollrowtest {

struct Row
{
    Row()
    {
        window.resize(300, 60);
        row = new SideScrollRow(&window, 8, 16);
        QList<QWidget *> widgets;
        for (int i = 0; i < 6; ++i) {
            auto *button = new QPushButton(QStringLiteral("Item %1").arg(i));
            button->setFixedSize(100, 40);
            widgets.append(button);
        }
        row->setWidgets(widgets);
        row->setGeometry(0, 0, 300, 40);
        window.show();
    }
    [[nodiscard]] QWidget *at(int i) const { return row->widgets()[i]; }
    void wheel(QPoint angle)
    {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(row, &event);
    }

    QWidget window;
    SideScrollRow *row = nullptr;
};

TEST(SideScrollRow, ScrollsOnlyWhenWiderAndWithinItsEnds)
{
    Row r;
    // Six of 100 with 8 between and 16 at both ends.
    EXPECT_EQ(r.row->maxOffset(), 6 * 100 + 5 * 8 + 2 * 16 - 300);
    EXPECT_EQ(r.at(0)->x(), 16);
    struct Case
    {
        const char *name;
        QPoint angle;
        int offset;
    };
    for (const Case &c : {Case{"a wheel step down moves on", {0, -120}, 60}, Case{"sideways too", {-240, 0}, 180},
                          Case{"never past the end", {0, -12000}, 372}, Case{"nor before the start", {0, 12000}, 0}}) {
        SCOPED_TRACE(c.name);
        r.wheel(c.angle);
        EXPECT_EQ(r.row->offset(), c.offset);
        EXPECT_EQ(r.at(0)->x(), 16 - c.offset);
    }
    r.row->setGeometry(0, 0, 800, 40);
    EXPECT_EQ(r.row->maxOffset(), 0);
    r.wheel({0, -120});
    EXPECT_EQ(r.row->offset(), 0) << "a row that fits does not scroll";
}

TEST(SideScrollRow, DragAndKeepingAWidgetInView)
{
    Row r;
    QTest::mousePress(r.at(1), Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseMove(r.at(1), QPoint(-50, 20));
    QTest::mouseRelease(r.at(1), Qt::LeftButton, {}, QPoint(-50, 20));
    EXPECT_EQ(r.row->offset(), 100) << "a drag moves the row by the distance";

    r.row->bringIntoView(r.at(5));
    EXPECT_EQ(r.row->offset(), r.row->maxOffset());
    r.row->setGeometry(0, 0, 250, 40);
    EXPECT_EQ(r.at(5)->geometry().right() + 16, 249) << "still shown whole after a resize";

    r.row->setOffset(r.row->maxOffset());
    // As the keyboard gives it (the offscreen window is never active).
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(r.at(0), &focusIn);
    EXPECT_EQ(r.row->offset(), 0) << "focus scrolls to the widget";
}

} // namespace sidescrollrowtest
