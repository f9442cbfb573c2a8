// Golden images of the header strip in a 400-pixel window, light and dark:
// opaque as the narrow layout shows it, and see-through over a backdrop
// that stands for the desktop behind a translucent window.

#include "app/manager/window_header.h"
#include "app/providers/app_state_cells.h"
#include "packages/window/desktop_window.h"
#include "tests/support/fake_host.h"
#include "tests/support/screen_scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace windowheaderscreens {

// The page under the strip: the surface with one line of text at its top.
class SamplePage final : public ui::View
{
public:
    using View::View;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surface));
        const ui::TextStyle style = look().textTheme().titleMedium;
        painter.setFont(style.font(look().textScale()));
        painter.setPen(look().color(&colour::ColorScheme::onSurface));
        painter.drawText(rect().adjusted(16, 12, -16, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Dashboard"));
    }
};

// What shows through a see-through window: a diagonal wash of two colours.
class Backdrop final : public ui::View
{
public:
    explicit Backdrop(QWidget *content, QWidget *parent = nullptr)
        : View(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient wash(rect().topLeft(), rect().bottomRight());
        wash.setColorAt(0, look().color(&colour::ColorScheme::primaryContainer));
        wash.setColorAt(1, look().color(&colour::ColorScheme::tertiaryContainer));
        painter.fillRect(rect(), wash);
    }
};

class WindowHeaderScreens : public ::testing::Test
{
protected:
    WindowHeaderScreens()
    {
        for (const char *flag : {"isAlwaysOnTop", "isMaximized", "isFullScreen"})
            host.answers[flag] = false;
    }

    FakeHost host{"window"};
    DesktopWindow desktop{host.app(), std::make_shared<FakeScreenGeometry>()};
};

const QSize windowSize(400, 120);


TEST_F(WindowHeaderScreens, OpaqueInTheNarrowLayoutLightAndDark)
{
    const ViewSize narrow{.width = 400, .height = 120};
    ScreenScene scene("manager", {.overrides = {versionProvider.overrideWithValue(14),
                                                viewSizeProvider.overrideWithValue(narrow)}});
    auto *strip = new WindowHeaderContainer(scene.container(), desktop, new SamplePage, &scene.window());
    scene.mount(new Backdrop(strip), windowSize);
    ASSERT_NE(strip->header(), nullptr);
    scene.expectLooksLike("window-header-light");
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike("window-header-dark");
}

TEST_F(WindowHeaderScreens, SeeThroughWhileTheBlurIsOnLightAndDark)
{
    // The strip is see-through only outside the narrow layout.
    ScreenScene scene("manager", {.overrides = {isMobileViewProvider.overrideWithValue(false),
                                                windowBlurProvider.overrideWithValue(true)}});
    auto *layout = new WindowHeaderLayout(28, new WindowHeader(scene.container(), desktop), new SamplePage,
                                          &scene.window());
    scene.mount(new Backdrop(layout), windowSize);
    scene.expectLooksLike("window-header-see-through-light");
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike("window-header-see-through-dark");
}

} // namespace windowheaderscreens
