/*
 * Holds navigators still in the middle of a drag back and checks how they look at that moment.
 * expectEachLook builds a fresh scene for each layout direction and passes it to a callback, which
 * mounts a host, adds a first route, pushes a second one and settles before holdDragged presses
 * and moves it. The looks are checked while the button is still down, since a release would start
 * the page moving again. SheetHost and SheetPage do the same for a sheet whose height depends on
 * the page in it.
 */
#include "app/widgets/navigation/page_routes.h"

#include "platform/ui/route/drag_back.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/navigator_resizable.h"

#include "tests/platform/ui/drag_pointer.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/sheets/sheet_test_support.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Renders `shoot` in the light and the dark look, left to right and right
// to left.
void expectEachLook(const QString &name, const std::function<void(ScreenScene &, const QString &)> &shoot)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene(QStringLiteral("routes"));
        scene.window().setLayoutDirection(direction);
        const QString side = direction == Qt::LeftToRight ? QStringLiteral("ltr") : QStringLiteral("rtl");
        shoot(scene, name + QLatin1Char('-') + side);
    }
}

// Works on one live scene, so the drag must still be held while both looks are taken. The scene is
// left dark. A full name is put together like "dragged-25-ltr-light".
void expectBothBrightnesses(ScreenScene &scene, const QString &name)
{
    scene.setBrightness(colour::Brightness::light);
    scene.expectLooksLike(name + QStringLiteral("-light"));
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(name + QStringLiteral("-dark"));
}

// Drags the pressed page sideways toward the end side by `share` of its
// width and holds it there.
void holdDragged(ScreenScene &scene, DragPointer &pointer, QWidget *page, double share)
{
    // The end side is on the left in a right-to-left layout, so the sign flips. With a share of
    // 0.25 on a page 400 wide the pointer moves by 100 or by -100.
    const int end = page->isRightToLeft() ? -1 : 1;
    pointer.press(page, QPoint(page->width() / 2, page->height() / 2));
    scene.clock().advance(std::chrono::milliseconds(20));
    pointer.move(end * int(share * page->width()));
    // Time passes without a move, so the page is held at rest rather than in a fling.
    scene.clock().advance(std::chrono::milliseconds(50));
}

// The navigator's pages fade through the look's surface colour.
void fillWithSurface(ui::Navigator &navigator, const ui::Look &look)
{
    QPalette palette = navigator.palette();
    palette.setColor(QPalette::Window, look.color(&colour::ColorScheme::surface));
    navigator.setPalette(palette);
}

TEST(DragBackScreens, AFullPageDraggedOverThePageBelow)
{
    for (const int percent : {25, 50, 75}) {
        expectEachLook(QStringLiteral("dragged-%1").arg(percent), [percent](ScreenScene &scene, const QString &name) {
            ui::Navigator *navigator = scene.mount(new SurfaceNavigatorHost(&scene.window()), QSize(400, 600))->navigator;
            navigator->add(
                std::make_unique<CommonRoute>(new TestRows(nullptr, 12, QStringLiteral("Page below row"), 56, true)));
            ui::Route *top = navigator->pushRoute(
                std::make_unique<CommonRoute>(new TestRows(nullptr, 12, QStringLiteral("Dragged page row"), 56, true)));
            // The entrance has to finish first: a route that is still entering does not take a
            // drag.
            scene.settle();
            DragPointer pointer;
            holdDragged(scene, pointer, top->page(), percent / 100.0);
            expectBothBrightnesses(scene, name);
            pointer.release();
            scene.settle();
        });
    }
}

// A page of a sheet: its content measured, moved by the slide while dragged.
class SheetPage final : public ui::ResizableNavigatorRoute<ui::DragBack<ui::DeferredPush<ui::PageRoute>>>
{
public:
    SheetPage(int rows, QString label)
        : ResizableNavigatorRoute(nullptr)
        , _rows(rows)
        , _label(std::move(label))
    {
    }

protected:
    // Each row is 56 high, so the natural height of a page is its row count times 56. The sheet's
    // height is derived from this.
    QWidget *buildPage() override { return resizableContent(new TestRows(nullptr, _rows, _label, 56, true)); }
    void paintTransition(QPainter &painter, const ui::RouteFrame &frame) const override
    {
        // The callback draws the page's pixmap at the frame's own place; dragBackSlide decides
        // where that ends up while the page is dragged.
        dragBackSlide(painter, frame, [&frame](QPainter &p) { p.drawPixmap(frame.box.topLeft(), *frame.page); });
    }

private:
    int _rows;
    QString _label;
};

// A sheet at the bottom of the window whose height is the box's.
class SheetHost final : public ui::View
{
public:
    explicit SheetHost(QWidget *parent)
        : View(parent)
        , box(new ui::NavigatorResizable(this))
    {
    }

    ui::NavigatorResizable *box;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        box->setGeometry(0, 120, width(), height() - 120);
        // Also run on a resize, so that the navigator has its surface colour from the first layout
        // on and not only after a change of look.
        lookChanged();
    }
    // The pages move over the sheet's own colour.
    void lookChanged() override { fillWithSurface(box->navigator(), look()); }
    bool event(QEvent *event) override
    {
        // paintEvent derives the sheet from the box's current height, so a new layout has to
        // repaint the host as well, not just the box.
        if (event->type() == QEvent::LayoutRequest)
            update();
        return View::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surfaceDim));
        // The sheet reaches 16 px beyond the box above and below, which keeps the rounded corners
        // clear of the pages. A box 308 high gives a sheet from y = 104 to y = 444.
        const QRectF sheet(0, 120 - 16, width(), box->currentSize().height() + 32);
        QPainterPath path;
        path.addRoundedRect(sheet, 16, 16);
        painter.fillPath(path, look().color(&colour::ColorScheme::surface));
    }
};

TEST(DragBackScreens, AResizableSheetNavigatorBetweenTwoPageSizes)
{
    // Each look from the start: the pages are snapshots of the look they
    // were dragged in.
    for (const auto &[brightness, suffix] : {std::pair{colour::Brightness::light, "light"},
                                             std::pair{colour::Brightness::dark, "dark"}}) {
        // The structured bindings are copied by name because a plain reference capture cannot take
        // them before C++20.
        expectEachLook(QStringLiteral("resizable-halfway"), [&, brightness = brightness, suffix = suffix](
                                                                ScreenScene &scene, const QString &name) {
            scene.setBrightness(brightness);
            auto *host = scene.mount(new SheetHost(&scene.window()), QSize(400, 800));
            ui::Navigator &navigator = host->box->navigator();
            navigator.add(std::make_unique<SheetPage>(3, QStringLiteral("Short page row")));
            scene.settle();
            ui::Route *top = navigator.pushRoute(std::make_unique<SheetPage>(8, QStringLiteral("Tall page row")));
            scene.settle();
            DragPointer pointer;
            holdDragged(scene, pointer, top->page(), 0.5);
            scene.settle();
            // The height follows the drag linearly between the two pages: 3 rows are 168, 8 rows
            // are 448, and halfway lies 308.
            EXPECT_NEAR(host->box->currentSize().height(), (3 + 8) * 56 / 2.0, 1e-6) << name.toStdString();
            scene.expectLooksLike(name + QLatin1Char('-') + QLatin1String(suffix));
            pointer.release();
            scene.settle();
        });
    }
}

} // namespace
