/*
 * Tests a tab bar that scrolls when its labels do not fit, from the mask calculation to rendered
 * pixels. A test sets the content, mounts the bar at a width and settles the scene; overflow then
 * decides whether the More button, the fade and the extra end padding exist. Input events are sent
 * straight to the bar, and tab rectangles are read back in scrolled coordinates, so they have to
 * be fetched again after a scroll.
 */
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/tabs/scrollable_tab_bar.h"
#include "app/widgets/popups/tooltip.h"
#include "platform/ui/look/look.h"

#include "tests/support/screen_scene.h"

#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using colour::ColorScheme;

namespace scrollabletabbartest {

const QList<QString> kLabels{QStringLiteral("Proxy"), QStringLiteral("🇭🇰 Hong Kong"), QStringLiteral("Auto"),
                             QStringLiteral("Streaming 🎬"), QStringLiteral("Fallback"), QStringLiteral("Final")};

// The bar on the surface it stands on in a page.
class Page final : public ui::View
{
public:
    Page()
        : bar(new ScrollableTabBar(this))
    {
    }
    ScrollableTabBar *bar;

protected:
    void resizeEvent(QResizeEvent *) override { bar->setGeometry(rect()); }
    // Gives the bar an opaque ground, so that its faded part blends into the page's surface colour
    // in the pictures.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), look().color(&ColorScheme::surface)); }
};

// Channels of `a` and `b` within `tolerance`.
bool near(QColor a, QColor b, int tolerance)
{
    // Alpha is ignored, and a difference equal to the tolerance still passes.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The fade runs from 64 to 48 px before the right edge, stored as fractions of the width: at 400
// px that is 336 / 400 to 352 / 400. At 64 px it would start at 0 and there is no mask; 65 px is
// the first width with one, starting at 1 / 65.
TEST(TabsMask, FadesOverTheSixteenPixelsBeforeTheMoreRoom)
{
    struct Case
    {
        double width;
        bool overflow;
        std::optional<TabsMask> mask;
    };
    const Case cases[] = {
        {400, true, TabsMask{336.0 / 400, 352.0 / 400}},
        {1000, true, TabsMask{936.0 / 1000, 952.0 / 1000}},
        {400, false, std::nullopt},
        {64, true, std::nullopt},
        {65, true, TabsMask{1.0 / 65, 17.0 / 65}},
        {0, true, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tabsMask(c.width, c.overflow), c.mask) << c.width << " " << c.overflow;
}

TEST(ScrollableTabBar, OverflowShowsMoreAndTheFadeAndWideningRemovesBoth)
{
    ScreenScene scene(QStringLiteral("tabs"));
    auto *bar = new ScrollableTabBar;
    // The long selected tab carries the indicator across the fade.
    QList<QString> labels{QStringLiteral("A very long group name that crosses the whole row")};
    labels += kLabels;
    std::vector<bool> told;
    // Registered before the content and the mount, so that the first report is caught; the end of
    // the test relies on it being true.
    bar->setOnOverflowChanged([&](bool overflow) { told.push_back(overflow); });
    bar->setContent({.labels = labels, .index = 0});
    bool more = false;
    bar->setOnMore([&] { more = true; });
    scene.mount(bar, QSize(300, 48));
    scene.settle();

    ASSERT_TRUE(bar->overflows());
    EXPECT_TRUE(bar->moreButton()->isVisible());
    EXPECT_EQ(bar->moreButton()->tooltip()->message(), QStringLiteral("More"));
    // QRect::right() is the last pixel inside, one less than the edge, hence the + 1.
    EXPECT_EQ(bar->moreButton()->geometry().right() + 1, 300);
    EXPECT_EQ(bar->moreButton()->geometry().width(), 48);
    // The end padding grows to the More room while the tabs overflow.
    EXPECT_DOUBLE_EQ(bar->maxScrollExtent(), bar->tabRect(int(labels.size()) - 1).right() + 48 - 300);

    const QColor primary = scene.look().color(&ColorScheme::primary);
    const QImage shot = scene.render();
    // Two pixels above the bottom, on the selected tab's indicator. At 300 px the fade covers x =
    // 236 to 252, so the samples at 234, 244 and 253 lie before it, in its middle and just behind
    // it.
    const int y = 48 - 2;
    const QColor background = shot.pixelColor(290, 2);
    EXPECT_TRUE(near(shot.pixelColor(300 - 64 - 2, y), primary, 2)) << "solid up to the fade";
    const QColor middle = shot.pixelColor(300 - 56, y);
    EXPECT_FALSE(near(middle, primary, 16)) << "half-way through the fade";
    EXPECT_FALSE(near(middle, background, 16));
    EXPECT_TRUE(near(shot.pixelColor(300 - 48 + 1, y), background, 2)) << "hidden under the More room";

    bar->moreButton()->click();
    EXPECT_TRUE(more);

    scene.resize(QSize(1400, 48));
    scene.settle();
    EXPECT_FALSE(bar->overflows());
    EXPECT_FALSE(bar->moreButton()->isVisible());
    EXPECT_EQ(bar->scrollOffset(), 0);
    const QImage wide = scene.render();
    // The indicator ends before the tab does, by the label padding; the sample is taken 2 px
    // inside that end.
    const double end = bar->tabRect(0).right() - defaultTabs.labelPadding;
    EXPECT_TRUE(near(wide.pixelColor(int(end) - 2, y), primary, 2)) << "no fade once it fits";
    // Calling front() or back() on an empty vector is undefined, so the test has to stop here if
    // nothing was reported.
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.front());
    EXPECT_FALSE(told.back());
}

// A wheel step of 120 scrolls 48 px, so the 1200 sent back asks for 480 and is clamped at 0. A
// drag moves the bar by its full length, 200 - 120 = 80, and must not report a tab on release.
TEST(ScrollableTabBar, WheelAndDragScrollAndAClickReportsTheTab)
{
    ScreenScene scene(QStringLiteral("tabs"));
    auto *bar = new ScrollableTabBar;
    bar->setContent({.labels = kLabels, .index = 0});
    std::vector<int> tapped;
    bar->setOnTab([&](int index) { tapped.push_back(index); });
    scene.mount(bar, QSize(320, 48));
    scene.settle();
    ASSERT_TRUE(bar->overflows());

    QWheelEvent wheel(QPointF(100, 24), bar->mapToGlobal(QPointF(100, 24)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
    EXPECT_EQ(bar->scrollOffset(), 48);
    QWheelEvent back(QPointF(100, 24), bar->mapToGlobal(QPointF(100, 24)), QPoint(), QPoint(0, 1200), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &back);
    EXPECT_EQ(bar->scrollOffset(), 0) << "clamped at the start";

    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(200, 24));
    QTest::mouseMove(bar, QPoint(120, 24));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(120, 24));
    EXPECT_EQ(bar->scrollOffset(), 80);
    EXPECT_TRUE(tapped.empty()) << "a drag is no click";

    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2000, 24));
    QTest::mouseMove(bar, QPoint(-2000, 24));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-2000, 24));
    EXPECT_EQ(bar->scrollOffset(), bar->maxScrollExtent()) << "clamped at the end";

    const QRectF third = bar->tabRect(2);
    bar->scrollTo(0);
    // Read after the scroll back to 0: the rectangle fetched before it belongs to the far end of
    // the row, and a click at its centre could hit another tab.
    const QPoint centre = bar->tabRect(2).center().toPoint();
    QTest::mouseClick(bar, Qt::LeftButton, {}, centre);
    EXPECT_EQ(tapped, std::vector<int>{2});
    EXPECT_FALSE(third.isNull());
}

// Content set with a new index and position scrolls at once, without a settle in between. The last
// tab stops with its right edge at 320 - 48 = 272, clear of the More button, and selecting the
// first brings the offset back to 0.
TEST(ScrollableTabBar, SelectingATabOutOfViewScrollsItIn)
{
    ScreenScene scene(QStringLiteral("tabs"));
    auto *bar = new ScrollableTabBar;
    bar->setContent({.labels = kLabels, .index = 0});
    scene.mount(bar, QSize(320, 48));
    scene.settle();
    bar->setContent({.labels = kLabels, .index = 5, .position = 5});
    const QRectF last = bar->tabRect(5);
    // The last tab can only reach the More room: its end lies in the fade.
    EXPECT_DOUBLE_EQ(last.right(), 320 - 48);
    EXPECT_GE(last.left(), 0);
    bar->setContent({.labels = kLabels, .index = 0, .position = 0});
    EXPECT_EQ(bar->scrollOffset(), 0);
}

// The position may lie between two tabs: 1.5 draws the indicator halfway from tab 1 to tab 2 while
// the index stays 1. One bar serves the four cases of a brightness, so each sets its whole content
// and width anew. Light pictures carry no suffix, dark ones end in -dark.
TEST(ScrollableTabBarScreens, FittingAndOverflowingLightAndDark)
{
    struct Case
    {
        const char *name;
        int width;
        bool mobile;
        double position;
    };
    const Case cases[] = {
        {"fit-1000", 1000, false, 1},
        {"overflow-480", 480, false, 1},
        {"overflow-mobile-480", 480, true, 1},
        {"between-tabs-1000", 1000, false, 1.5},
    };
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        ScreenScene scene(QStringLiteral("tabs"), {.brightness = brightness});
        ScrollableTabBar *bar = scene.mount(new Page, QSize(480, 48))->bar;
        for (const Case &c : cases) {
            bar->setContent({.labels = kLabels, .index = 1, .position = c.position, .mobileView = c.mobile});
            scene.resize(QSize(c.width, 48));
            scene.settle();
            const QString suffix = brightness == colour::Brightness::dark ? QStringLiteral("-dark") : QString();
            scene.expectLooksLike(QString::fromLatin1(c.name) + suffix);
        }
    }
}

} // namespace scrollabletabbartest
