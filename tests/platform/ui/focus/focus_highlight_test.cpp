/*
 * Sends touch, mouse and key events to one shown window and checks the mode that the shared
 * FocusHighlight instance reports after them. A counter on modeChanged records the switches along
 * the way.
 */
#include "platform/ui/focus/focus_highlight.h"

#include <QObject>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace focushighlighttest {

TEST(FocusHighlight, KeysAndMouseShowFocusTouchHidesIt)
{
    QWidget window;
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ui::FocusHighlight &highlight = ui::FocusHighlight::instance();
    int changes = 0;
    QObject::connect(&highlight, &ui::FocusHighlight::modeChanged, &window, [&] { ++changes; });

    const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    QTest::touchEvent(&window, touchScreen.get()).press(0, QPoint(10, 10));
    QTest::touchEvent(&window, touchScreen.get()).release(0, QPoint(10, 10));
    EXPECT_EQ(highlight.mode(), ui::FocusHighlightMode::touch);
    EXPECT_FALSE(highlight.showsFocus());

    QTest::mouseClick(&window, Qt::LeftButton);
    EXPECT_EQ(highlight.mode(), ui::FocusHighlightMode::traditional);

    QTest::touchEvent(&window, touchScreen.get()).press(0, QPoint(10, 10));
    QTest::touchEvent(&window, touchScreen.get()).release(0, QPoint(10, 10));
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(highlight.showsFocus());
    // One count for each switch: touch, mouse back to traditional, touch again, then Tab. The
    // releases add nothing, because the press before them has already set touch. The first touch
    // counts only if the shared instance did not start in touch mode.
    EXPECT_EQ(changes, 4);
}

} // namespace focushighlighttest
