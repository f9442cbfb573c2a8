/*
 * Checks a slider from its colours to its painted look. Whatever moves it, a call, a key or the
 * pointer, the value ends up inside the range and, when divisions are set, on a step. Handlers
 * hear of a key press only if it changed the value. Pressing a stepped slider also opens a value
 * bubble in the window, which follows the thumb and goes on release. Tests that depend on layout,
 * focus or the bubble mount the slider in a ScreenScene first.
 */
#include "app/widgets/inputs/slider.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/controls/horizontal_drag.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace slidertest {

using ui::WidgetState;
using ui::WidgetStates;

// The order of the states is pressed, then hovered, then focused: hovered with focused gives
// hover's 0.08, and adding pressed gives 0.1.
TEST(SliderDefaultsM3, OverlayByState)
{
    const SliderDefaultsM3 theme(ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::light).colorScheme);
    const QColor primary = theme.primary;
    struct Case
    {
        WidgetStates states;
        double alpha;
    };
    const std::vector<Case> cases = {
        {{}, 0},
        {{WidgetState::focused}, 0.1},
        {{WidgetState::hovered}, 0.08},
        {{WidgetState::hovered, WidgetState::focused}, 0.08},
        {{WidgetState::pressed, WidgetState::hovered}, 0.1},
        {{WidgetState::pressed, WidgetState::hovered, WidgetState::focused}, 0.1},
    };
    for (const Case &c : cases) {
        const QColor overlay = theme.overlayColor(c.states);
        // An alpha rounded to eight bits can be off by half of 1/255, about 0.002. The tolerance
        // lets that pass and still tells 0.08 from 0.1.
        EXPECT_NEAR(overlay.alphaF(), c.alpha, 0.003);
        // A fully transparent overlay shows no colour, so the colour is compared only above 0.
        // rgb() leaves the alpha out of the comparison.
        if (c.alpha > 0) {
            EXPECT_EQ(overlay.rgb(), primary.rgb());
        }
    }
    EXPECT_EQ(theme.trackHeight, 16);
    EXPECT_EQ(theme.tickMarkRadius, 2);
}

TEST(Slider, ClampsSnapsAndSteps)
{
    Slider slider;
    slider.setRange(0, 10);
    slider.setValue(42);
    EXPECT_EQ(slider.value(), 10);
    slider.setValue(-3);
    EXPECT_EQ(slider.value(), 0);
    // NaN is false in every ordered comparison, so limits alone would not catch it. The value must
    // still be a number afterwards.
    slider.setValue(std::nan(""));
    EXPECT_EQ(slider.value(), 0);
    slider.setDivisions(5);
    // Five divisions of 0 to 10 make steps of 2. 4.9 is 0.9 from 4 and 1.1 from 6, so it snaps to
    // 4.
    slider.setValue(4.9);
    EXPECT_EQ(slider.value(), 4);

    std::vector<double> heard;
    slider.onChanged([&](double v) { heard.push_back(v); });
    // Each key starts from the value the one before it left, beginning at 4, so the order matters.
    // The third Up finds the slider at 10 already, which is why ten keys give nine calls. Page
    // keys move by one step here.
    const std::vector<std::pair<Qt::Key, double>> keys = {
        {Qt::Key_Right, 6}, {Qt::Key_Up, 8}, {Qt::Key_Up, 10}, {Qt::Key_Up, 10}, {Qt::Key_Left, 8},
        {Qt::Key_Down, 6},  {Qt::Key_Home, 0}, {Qt::Key_PageUp, 2}, {Qt::Key_End, 10}, {Qt::Key_PageDown, 8},
    };
    for (const auto &[key, expected] : keys) {
        QTest::keyClick(&slider, key);
        EXPECT_EQ(slider.value(), expected) << QTest::toString(key);
    }
    EXPECT_EQ(heard, (std::vector<double>{6, 8, 10, 8, 6, 0, 2, 10, 8})) << "no call when the value stays";

    // The value is 8 at this point, so a mirrored Left has one step of room up to 10.
    slider.setLayoutDirection(Qt::RightToLeft);
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_EQ(slider.value(), 10) << "right to left, left is more";
}

TEST(Slider, TakesItsOwnHorizontalDrags)
{
    Slider slider;
    EXPECT_TRUE(ui::isHorizontalDragHandler(&slider));
    slider.setRange(0, 100);
    slider.resize(228, 44);
    // The press lands at half of the width of 228, hence 50. The later move to x 214 is still 14
    // px inside the widget but already gives 100, as the track ends before the widget does.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(114, 22));
    EXPECT_TRUE(slider.states().pressed());
    EXPECT_NEAR(slider.value(), 50, 0.5);
    // A drag has no button of its own in Qt: the event names none as its cause and carries the
    // left one as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(214, 22), QPointF(214, 22), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&slider, &move);
    EXPECT_EQ(slider.value(), 100) << "past the end stays at the end";
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(214, 22));
    EXPECT_FALSE(slider.states().pressed());
}

TEST(Slider, ValueBubbleWhileDraggingAStepped)
{
    ScreenScene scene("widgets");
    auto *column = kittest::pageIn(Qt::LeftToRight);
    auto *layout = new QVBoxLayout(column);
    layout->addStretch(1);
    auto *stepped = new Slider;
    stepped->setRange(0.8, 1.4);
    // A range of 0.6 in 12 divisions makes steps of 0.05, so 1 lies on the fourth step.
    stepped->setDivisions(12);
    stepped->setValue(1);
    stepped->setValueLabel([](double v) { return QStringLiteral("%1%").arg(qRound(v * 100)); });
    auto *continuous = new Slider;
    // This slider has a label too, so the lack of a bubble below comes from the missing divisions
    // alone.
    continuous->setValueLabel([](double v) { return QString::number(v); });
    layout->addWidget(stepped);
    layout->addWidget(continuous);
    scene.mount(column, QSize(300, 200));

    const QPoint thumb = stepped->frame().thumb.toPoint();
    QTest::mousePress(stepped, Qt::LeftButton, {}, thumb);
    QWidget *bubble = stepped->valueIndicator();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isVisible());
    const QRect above = bubble->geometry();
    // The bubble is placed in window coordinates, so points of the slider are mapped to the window
    // before they are compared.
    const QPoint thumbInWindow = stepped->mapTo(&scene.window(), thumb);
    EXPECT_LT(above.bottom(), stepped->mapTo(&scene.window(), QPoint(0, 0)).y()) << "above the slider's box";
    EXPECT_NEAR(above.center().x(), thumbInWindow.x(), 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(stepped->width() - 1, thumb.y()),
                     QPointF(stepped->width() - 1, thumb.y()), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(stepped, &move);
    EXPECT_GT(stepped->valueIndicator()->geometry().center().x(), above.center().x()) << "follows the thumb";
    QTest::mouseRelease(stepped, Qt::LeftButton, {}, QPoint(stepped->width() - 1, thumb.y()));
    // The bubble is removed by a deferred delete. No event loop runs here to carry that out, so
    // the event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stepped->valueIndicator(), nullptr) << "gone on release";

    QTest::mousePress(continuous, Qt::LeftButton, {}, continuous->rect().center());
    EXPECT_EQ(continuous->valueIndicator(), nullptr) << "a continuous slider shows no bubble";
    QTest::mouseRelease(continuous, Qt::LeftButton, {}, continuous->rect().center());
}

TEST(Slider, Goldens)
{
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            ScreenScene scene("widgets", {.brightness = brightness});
            auto *column = kittest::pageIn(direction);
            auto *layout = new QVBoxLayout(column);
            // Returns the slider, so that a caller can disable it or keep it for the focus and the
            // press below.
            const auto add = [&](double value, int divisions) {
                auto *slider = new Slider;
                slider->setDivisions(divisions);
                slider->setValue(value);
                layout->addWidget(slider);
                return slider;
            };
            add(0.3, 0);
            add(0.6, 5);
            add(0.5, 0)->setEnabled(false);
            add(0.4, 10)->setEnabled(false);
            auto *focused = add(0.7, 0);
            auto *pressed = add(0.25, 4);
            pressed->setValueLabel([](double v) { return QStringLiteral("%1%").arg(qRound(v * 100)); });
            scene.mount(column, QSize(300, 320));
            // Focus and press come after mounting, since focus needs a window and the thumb's
            // place needs the final size.
            focused->setFocus(Qt::TabFocusReason);
            QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->frame().thumb.toPoint());
            // Light and left to right add nothing: the names run from "slider" to
            // "slider-dark-rtl".
            scene.expectLooksLike(QStringLiteral("slider%1%2")
                                      .arg(brightness == colour::Brightness::dark ? "-dark" : "",
                                           direction == Qt::RightToLeft ? "-rtl" : ""));
            // The press is held until the image is taken, so that the pressed look and the bubble
            // are in it.
            QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->frame().thumb.toPoint());
        }
    }
}

} // namespace slidertest
