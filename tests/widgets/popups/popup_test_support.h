/*
 * Gives popup tests a page to push popups over and counts the input that reaches it. A PopupScene
 * builds the window, the navigator and a PressPage as the first route; a test adds a popup with
 * push, brings it to rest with settle, sends presses through click and can read the page's
 * counters to learn what got past the popup.
 */
#pragma once

#include "app/widgets/popups/popup.h"
#include "app/widgets/popups/popup_menu.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/controls/view.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <memory>

namespace popuptestsupport {

// A page that counts the presses that reach it.
class PressPage final : public ui::View
{
public:
    using View::View;
    int presses = 0;
    int wheels = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // Accepting ends the event here, so it does not travel on to the parent widgets.
        event->accept();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

// A plain popup of a fixed size.
class Card final : public QWidget
{
public:
    explicit Card(QSize size = QSize(200, 120))
        : _size(size)
    {
    }
    QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::darkCyan); }

private:
    QSize _size;
};

// A 400 × 800 window on a manual clock with motion on and a navigator
// holding a first page.
struct PopupScene : MotionScene
{
    PopupScene()
    {
        window.resize(400, 800);
        navigator = new ui::Navigator(&window);
        navigator->resize(400, 800);
        page = new PressPage;
        navigator->add(std::make_unique<ui::PageRoute>(page));
        window.show();
        settle();
    }

    void settle()
    {
        // The clock goes first, so that work posted during its frames is run before this returns.
        clock.settle();
        runPosted();
    }

    CommonPopupRoute *push(CommonPopupRoute::Builder builder, CommonPopupOptions options = {},
                           QRectF anchor = QRectF(300, 100, 48, 48))
    {
        // The anchor is captured by value because the route can ask for it after push has
        // returned. Ownership moves to the navigator; the caller gets a plain pointer to the route
        // made here, which is why the cast holds.
        auto route = std::make_unique<CommonPopupRoute>([anchor] { return std::optional<QRectF>(anchor); },
                                                        ui::ModalBarrierLabels{}, std::move(builder),
                                                        std::move(options));
        return static_cast<CommonPopupRoute *>(navigator->pushRoute(std::move(route)));
    }

    // Press and release at a window point on the deepest widget there.
    void click(QPoint at, bool release = true)
    {
        QWidget *target = window.childAt(at);
        if (!target)
            target = &window;
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
        if (release) {
            // The press may have opened, closed or moved something, so the widget is looked up
            // again instead of using a pointer that may be gone.
            target = window.childAt(at) ? window.childAt(at) : &window;
            QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
        }
    }

    ui::Navigator *navigator = nullptr;
    PressPage *page = nullptr;
};

} // namespace popuptestsupport
