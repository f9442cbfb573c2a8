// Golden images of sortable rows, light and dark, left-to-right and
// right-to-left: rows entering sort mode at 0, 15, 50 and 100 % of the morph,
// a focused and a grabbed handle, and a row lifted mid-drag.

#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/style/list_row_style.h"
#include "app/widgets/style/kit_curves.h"
#include "platform/ui/motion/animation.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/lists/reorder_test_support.h"

#include <gtest/gtest.h>

namespace sortablescreens {
namespace {

using reordertest::Grip;
using reordertest::TestRow;

// The page: the surface with a list of four card rows, under a sort mode.
class SortPage final : public ui::View
{
public:
    // The mode is created in the initializer list, before the view and the list, so it is in place
    // by the time a row is built.
    SortPage(Grip grip, bool sorting, SuperSliverReorderableList::Options options = {})
        : mode(new SortModeScope(this, sorting))
    {
        view = new ScrollView(this);
        list = new SuperSliverReorderableList(
            [grip](int index) {
                // One name for each of the four items; a larger item count needs more names, or
                // the index runs past the array.
                static const char *const names[] = {"Mainland direct", "Streaming", "Office", "Fallback"};
                return new SortableItem(index, new TestRow(QString::fromLatin1(names[index]), 56, grip));
            },
            4, [](int, int) {}, std::move(options));
        view->setWidget(list);
    }

    [[nodiscard]] TestRow *row(int index) const
    {
        // The casts are unchecked and hold because the builder above wraps a TestRow in a
        // SortableItem; change the two together.
        return static_cast<TestRow *>(static_cast<SortableItem *>(list->rowWidget(index))->row());
    }

    SortModeScope *mode;
    ScrollView *view;
    SuperSliverReorderableList *list;

protected:
    // The 8 px margins leave 224 px of the 240 px page, just the height of four 56 px rows.
    void resizeEvent(QResizeEvent *) override { view->setGeometry(rect().adjusted(0, 8, 0, -8)); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }
};

// A lifted copy marked with the eased lift progress, so the row rounds its
// corners as it rises, over a soft shadow.
class LiftedCopy final : public ui::View
{
public:
    // The scope starts from the lift's current value, so the copy is right before the first
    // valueChanged, and it exists before the row moves in.
    LiftedCopy(QWidget *row, ui::Animation &lift, QWidget *parent)
        : View(parent)
        , _row(row)
        , _lift(&lift)
        , _scope(new ProxyDecoratorProvider(this, kitcurves::easeInOut()(lift.value())))
    {
        row->setParent(this);
        // setParent() hides a widget, so the row has to be shown again.
        row->show();
        // With the copy as context, the connection ends when the copy is destroyed. The easing
        // matches the constructor's, so the progress does not jump at the first change; update()
        // is needed because the shadow is painted from the scope's value.
        connect(&lift, &ui::Animation::valueChanged, this, [this](double value) {
            _scope->setValue(kitcurves::easeInOut()(value));
            update();
        });
    }

protected:
    void resizeEvent(QResizeEvent *) override { _row->setGeometry(rect()); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double p = _scope->value();
        const QRectF card = QRectF(rect()).adjusted(8, 2, -8, -2);
        // Four translucent shapes, each 1 px lower than the one before, overlap into the shadow.
        // At p = 0.5 each has radius 12 and alpha 7, at p = 1 radius 24 and alpha 14; at 0 nothing
        // shows.
        for (int ring = 1; ring <= 4; ++ring)
            painter.fillPath(ui::AppShape::all(24 * p).path(card.adjusted(0, ring, 0, ring)),
                             QColor(0, 0, 0, int(14 * p)));
    }

private:
    QWidget *_row;
    QPointer<ui::Animation> _lift;
    ProxyDecoratorProvider *_scope;
};

ui::View *liftedCopy(QWidget *row, ui::Animation &lift, QWidget *parent)
{
    return new LiftedCopy(row, lift, parent);
}

struct Variant
{
    colour::Brightness brightness;
    Qt::LayoutDirection direction;
    const char *suffix;
};

// The suffixes must differ, since they end the image names: "enter-15" with "dark-rtl" gives
// enter-15-dark-rtl.
const Variant kVariants[] = {
    {colour::Brightness::light, Qt::LeftToRight, "light"},
    {colour::Brightness::dark, Qt::LeftToRight, "dark"},
    {colour::Brightness::light, Qt::RightToLeft, "light-rtl"},
    {colour::Brightness::dark, Qt::RightToLeft, "dark-rtl"},
};

constexpr QSize kSize(360, 240);

// Compares the window as it stands without moving the clock, so the caller picks the moment. A
// mismatch is a non-fatal failure, and the later frames are still checked.
void frame(ScreenScene &scene, const QString &name)
{
    QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const GoldenCheck check = checkGolden(image, scene.filesOf(name));
    EXPECT_TRUE(check.passed) << check.message.toStdString();
}

TEST(SortableScreens, RowsEnteringSortMode)
{
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.suffix);
        ScreenScene scene("sortable", {.brightness = v.brightness});
        scene.window().setLayoutDirection(v.direction);
        auto *page = scene.mount(new SortPage(Grip::sortable, false), kSize);
        // Motion has to be on when the mode changes; with it reduced the row would jump to its
        // final state and there would be no morph to capture.
        ui::MotionScope motion(false);
        page->mode->setValue(true);
        QCoreApplication::sendPostedEvents();
        const QString suffix = QLatin1Char('-') + QString::fromLatin1(v.suffix);
        frame(scene, QStringLiteral("enter-0") + suffix);
        // The first frame starts the morph's time; at 15 % the trailing
        // widget has shrunk halfway and the handle slides in.
        scene.clock().advance(scene.clock().interval());
        // Multiplying first matters: 15 / 100 on its own is zero in integer arithmetic.
        scene.clock().advance(defaultReorder.enterDuration * 15 / 100);
        QCoreApplication::sendPostedEvents();
        frame(scene, QStringLiteral("enter-15") + suffix);
        // The advances add up: 15 + 35 gives 50 %.
        scene.clock().advance(defaultReorder.enterDuration * 35 / 100);
        QCoreApplication::sendPostedEvents();
        frame(scene, QStringLiteral("enter-50") + suffix);
        // A whole duration on top of 50 % goes past the end, so the morph has finished.
        scene.clock().advance(defaultReorder.enterDuration);
        QCoreApplication::sendPostedEvents();
        frame(scene, QStringLiteral("enter-100") + suffix);
    }
}

TEST(SortableScreens, FocusedAndGrabbedHandles)
{
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.suffix);
        ScreenScene scene("sortable", {.brightness = v.brightness});
        scene.window().setLayoutDirection(v.direction);
        auto *page = scene.mount(new SortPage(Grip::sortable, true), kSize);
        QApplication::setActiveWindow(&scene.window());
        auto *trailing = page->row(1)->findChild<SortableTrailing *>();
        ASSERT_NE(trailing, nullptr);
        ASSERT_NE(trailing->handle(), nullptr);
        trailing->handle()->setFocus();
        const QString suffix = QLatin1Char('-') + QString::fromLatin1(v.suffix);
        scene.expectLooksLike(QStringLiteral("handle-focused") + suffix);
        QTest::keyClick(trailing->handle(), Qt::Key_Space);
        ASSERT_TRUE(trailing->handle()->isGrabbed());
        scene.expectLooksLike(QStringLiteral("handle-grabbed") + suffix);
    }
}

TEST(SortableScreens, ARowLiftedMidDrag)
{
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.suffix);
        ScreenScene scene("sortable", {.brightness = v.brightness});
        scene.window().setLayoutDirection(v.direction);
        auto *page = scene.mount(new SortPage(Grip::handle, false, {.proxyDecorator = liftedCopy}), kSize);
        reordertest::RoutedPointer pointer(&scene.window());
        SortHandle *handle = page->row(0)->handle;
        // The pointer works in window coordinates. Mapping the handle's own centre finds it on
        // either side, whichever way the layout runs.
        const QPoint from = handle->mapTo(&scene.window(), handle->rect().center());
        pointer.press(from);
        ASSERT_TRUE(page->list->isDragging());
        pointer.move(from + QPoint(0, 40));
        // 80 px is between one and two rows of 56 px, so the lifted row is shown between slots.
        pointer.move(from + QPoint(0, 80));
        const QString suffix = QLatin1Char('-') + QString::fromLatin1(v.suffix);
        scene.expectLooksLike(QStringLiteral("lifted") + suffix);
        // Ends the drag before the pointer and the scene are destroyed at the end of the pass.
        pointer.release(from + QPoint(0, 80));
    }
}

} // namespace
} // namespace sortablescreens
