#pragma once

#include "app/widgets/scroll/scroll.h"
#include "app/widgets/scroll/scroll_bar.h"
#include "app/widgets/scroll/scroll_behavior.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/sheets/sheet_test_support.h"

#include <QApplication>
#include <QMouseEvent>

#include <functional>
#include <memory>

// A mouse event sent straight to `target` at a point of its own; moves
// carry the left button while `held`.
inline void sendMouse(QWidget *target, QEvent::Type type, QPointF at, bool held = true)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || !held ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A dark look for everything below `host`.
inline void useDarkLook(QWidget *host)
{
    new ui::LookScope(host, std::make_shared<ui::Look>(
                                ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::dark), 1));
}

// A 400 × 600 window on a manual clock with motion on, holding a kit
// scroll view of `rows` rows of 56 px under the scroll behaviour `behavior`
// (the app-wide one when null).
struct BarScene : MotionScene
{
    explicit BarScene(int rows = 400, ScrollBehaviorPtr behavior = nullptr,
                      std::function<void(ScrollView *)> beforeShow = {})
    {
        window.resize(400, 600);
        if (behavior)
            new ScrollBehaviorScope(&window, std::move(behavior));
        view = new ScrollView(&window);
        view->setGeometry(0, 0, 400, 600);
        view->setWidget(new TestRows(nullptr, rows));
        if (beforeShow)
            beforeShow(view);
        window.show();
        settle();
    }

    void settle()
    {
        clock.settle();
        runPosted();
    }

    [[nodiscard]] CommonScrollBar *bar() const { return CommonScrollBar::of(view); }
    [[nodiscard]] ui::ScrubbableScrollPosition &position() const { return *view->position(); }
    [[nodiscard]] int barCount() const
    {
        int count = 0;
        for (QObject *child : view->children())
            count += dynamic_cast<CommonScrollBar *>(child) != nullptr;
        return count;
    }
    // The middle of the thumb, in the bar's coordinates.
    [[nodiscard]] QPointF thumbCenter() const
    {
        return {defaultScrollBar.stripWidth() / 2.0, bar()->thumb().center()};
    }

    ScrollView *view = nullptr;
};
