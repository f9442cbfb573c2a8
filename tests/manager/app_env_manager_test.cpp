// The safe-mode ribbon over the second page of a navigator, on the shared
// screenshot fixture: pixels at the band and through it, light and dark.

#include "app/manager/app_env_manager.h"
#include "app/providers/app_state_cells.h"
#include "app/widgets/scaffold/corner_ribbon.h"
#include "tests/support/screen_scene.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/controls/view.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace appenvtest {

// A page painted in one colour of the look.
class FilledPage final : public ui::View
{
public:
    explicit FilledPage(ui::ColorRole role)
        : _role(role)
    {
    }

protected:
    // The role is kept, not a colour, and looked up at each paint, so a page already mounted
    // follows a later switch to dark.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), look().color(_role));
    }

private:
    ui::ColorRole _role;
};

const QSize windowSize(360, 240);

// Plain pointers into the mounted tree; nothing here deletes them.
struct Mounted
{
    AppEnvManager *manager;
    QWidget *pushed;
};

// Builds two pages, the pushed one on top, and wraps their navigator in the manager. The ribbon is
// mounted on the window itself rather than on a page, and settling lets queued work finish before
// a test looks at geometry or pixels.
Mounted mountOverPushedPage(ScreenScene &scene)
{
    auto *navigator = new ui::Navigator;
    navigator->add(std::make_unique<ui::PageRoute>(new FilledPage(&colour::ColorScheme::surface)));
    auto *pushed = new FilledPage(&colour::ColorScheme::secondaryContainer);
    navigator->add(std::make_unique<ui::PageRoute>(pushed));
    auto *manager = new AppEnvManager(scene.container(), navigator);
    scene.mount(manager, windowSize);
    manager->mountRibbon(&scene.window());
    scene.settle();
    return {manager, pushed};
}

// Beside the message on the band's centre line, near the window's edge.
QPoint bandPoint(const CornerRibbon &ribbon, QWidget &window)
{
    const QPointF centre = ribbon.bandCentre();
    // The two halvings cancel, so the point lands 1.5 pixels inside the ribbon's right edge, as
    // far down from the centre as it is to the right. With a width of 100 and a centre at (70,
    // 30), along is 57 and the point is (98.5, 58.5).
    const double along = (ribbon.width() - centre.x()) * 2 - 3;
    const QPointF point = centre + QPointF(along, along) / 2;
    return ribbon.mapTo(&window, point.toPoint());
}

bool isRibbonRed(QRgb pixel)
{
    // Red must lead both other channels by more than 60: (200, 130, 130) passes, (200, 140, 100)
    // does not. The channels are ints, so adding 60 cannot wrap.
    return qRed(pixel) > qGreen(pixel) + 60 && qRed(pixel) > qBlue(pixel) + 60;
}

TEST(SafeModeRibbon, OnItLiesOverThePageOnTopAndLetsThePointerThrough)
{
    ScreenScene scene("manager", {.overrides = {safeModeProvider.overrideWithValue(true)}});
    const Mounted mounted = mountOverPushedPage(scene);
    CornerRibbon *ribbon = mounted.manager->ribbon();
    ASSERT_NE(ribbon, nullptr);
    ASSERT_TRUE(ribbon->isVisible());
    EXPECT_EQ(ribbon->message(), "SAFE MODE");
    EXPECT_EQ(ribbon->geometry().topRight(), scene.window().rect().topRight());

    const QPoint onBand = bandPoint(*ribbon, scene.window());
    const QImage image = scene.render();
    EXPECT_TRUE(isRibbonRed(image.pixel(onBand))) << std::hex << image.pixel(onBand);
    // A spot far from the ribbon gives the page's own colour, which the outermost corner must
    // match exactly: the ribbon paints its band and leaves the rest of its square clear.
    const QRgb page = image.pixel(10, 200);
    EXPECT_FALSE(isRibbonRed(page));
    EXPECT_EQ(image.pixel(scene.window().width() - 2, 2), page) << "the corner beyond the band is covered";

    // The same point that shows red must still find the pushed page, or a child of it, when asked
    // for the widget there.
    QWidget *hit = scene.window().childAt(onBand);
    EXPECT_TRUE(hit == mounted.pushed || mounted.pushed->isAncestorOf(hit)) << "the ribbon took the pointer";

    scene.expectLooksLike("safe-mode-ribbon-light");
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike("safe-mode-ribbon-dark");
}

TEST(SafeModeRibbon, OffThereIsNone)
{
    ScreenScene scene("manager", {.overrides = {safeModeProvider.overrideWithValue(false)}});
    const Mounted mounted = mountOverPushedPage(scene);
    // With safe mode off the ribbon object still exists and is merely hidden, so its visibility is
    // what counts.
    ASSERT_NE(mounted.manager->ribbon(), nullptr);
    EXPECT_FALSE(mounted.manager->ribbon()->isVisible());
    const QImage image = scene.render();
    // One point further in, where a band could run, and one in the outermost corner.
    for (const QPoint corner : {QPoint(scene.window().width() - 30, 30), QPoint(scene.window().width() - 2, 2)})
        EXPECT_FALSE(isRibbonRed(image.pixel(corner)));
    EXPECT_EQ(AppEnvManager::bannerMessage(false), std::nullopt);
}

TEST(SafeModeRibbon, ALayerAddedAndRaisedLaterStaysBelowIt)
{
    ScreenScene scene("manager", {.overrides = {safeModeProvider.overrideWithValue(true)}});
    const Mounted mounted = mountOverPushedPage(scene);
    auto *layer = new FilledPage(&colour::ColorScheme::primary);
    layer->setParent(&scene.window());
    layer->setGeometry(scene.window().rect());
    layer->show();
    // The layer fills the whole window and is raised after the ribbon was mounted, so red at the
    // band shows only if the ribbon has come back on top by the time of the render.
    layer->raise();
    scene.settle();
    const QPoint onBand = bandPoint(*mounted.manager->ribbon(), scene.window());
    const QImage image = scene.render();
    EXPECT_TRUE(isRibbonRed(image.pixel(onBand))) << std::hex << image.pixel(onBand);
}

TEST(SafeModeRibbon, UnderRightToLeftTextItTakesTheTopLeftCorner)
{
    ScreenScene scene("manager", {.overrides = {safeModeProvider.overrideWithValue(true)}});
    // Set before mounting, so the ribbon is placed for this direction from the start.
    scene.window().setLayoutDirection(Qt::RightToLeft);
    const Mounted mounted = mountOverPushedPage(scene);
    CornerRibbon *ribbon = mounted.manager->ribbon();
    EXPECT_EQ(ribbon->geometry().topLeft(), QPoint(0, 0));
    // Mirrors the sum in bandPoint: the point ends 1.5 pixels from the left edge and as far below
    // the centre as it moved left. A centre at (30, 30) gives (1.5, 58.5).
    const QPointF centre = ribbon->bandCentre();
    const QImage image = scene.render();
    // Beside the message, towards the window's left edge.
    const QPoint onBand = ribbon->mapTo(&scene.window(), (centre - QPointF(centre.x() - 1.5, -(centre.x() - 1.5))).toPoint());
    EXPECT_TRUE(isRibbonRed(image.pixel(onBand))) << std::hex << image.pixel(onBand);
    EXPECT_FALSE(isRibbonRed(image.pixel(scene.window().width() - 30, 30)));
}

} // namespace appenvtest
