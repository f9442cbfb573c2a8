/*
 * Builds pages of picture widgets, mounts them in a ScreenScene and checks how each looks under a
 * name, in most tests for light and dark and for both text directions. Target icons load and
 * decode in the background, so their test waits for settledIcon() to hold for each icon before the
 * look is checked. The usage animation runs on a hand-driven clock instead, which fixes the moment
 * each frame shows.
 */
#include "app/icons/tools_glyphs.h"
#include "app/widgets/pictures/app_icon_tile.h"
#include "app/widgets/pictures/link_badge.h"
#include "app/widgets/pictures/source_icon.h"
#include "app/widgets/text/centred_text.h"
#include "app/widgets/profile/subscription_info_view.h"
#include "app/widgets/pictures/target_icon.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"
#include "tests/widgets/pictures/picture_test_support.h"

#include <QGridLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace picturesscreenstest {

using picturetest::dataUrlOf;
using picturetest::IconServer;

const Qt::LayoutDirection kDirections[] = {Qt::LeftToRight, Qt::RightToLeft};

// Every state of a target icon in one row: loaded PNG, JPEG, remote SVG
// and SVG data URL; loading; failed with and without a monogram; then the
// monograms of a plain name, a flag-led name, a lone emoji, a digit and an
// empty name.
QList<CommonTargetIcon *> addIconRow(QGridLayout *grid, int row, const IconServer &server)
{
    // The icons that load carry a name as well, so their picture has to win over the monogram.
    // Neither /held.png nor /missing.png is in the server's files: the caller must put the first
    // in `held`, or it is answered with a 404 and settledIcon() goes on waiting for it to be
    // loading.
    const std::optional<QString> name = QStringLiteral("proxy-hk");
    const QList<CommonTargetIconContent> contents = {
        {server.url("/badge.png"), name},
        {server.url("/photo.jpg"), name},
        {server.url("/star.SVG"), name},
        {dataUrlOf("image/svg+xml", picturetest::starSvg("#0891b2")), name},
        {server.url("/held.png"), name},
        {server.url("/missing.png"), QStringLiteral("Tokyo")},
        {server.url("/broken.png"), std::nullopt},
        {QString(), QStringLiteral("proxy-hk")},
        {QString(), QStringLiteral("\U0001F1ED\U0001F1F0 Hong Kong")},
        {QString(), QStringLiteral("\U0001F680")},
        {QString(), QStringLiteral("9 lives")},
        {QString(), QString()},
    };
    QList<CommonTargetIcon *> icons;
    for (int column = 0; column < contents.size(); ++column) {
        auto *icon = new CommonTargetIcon(contents[column]);
        grid->addWidget(icon, row, column, Qt::AlignCenter);
        icons.append(icon);
    }
    return icons;
}

// Judges an icon by the widget it shows at the moment: a BytesImage for a data URL, an
// ImageCacheWidget for a remote one. The caller polls it, so the shown widget is looked up afresh
// each time.
bool settledIcon(CommonTargetIcon *icon)
{
    // A data URL's picture decodes off the UI thread as well.
    if (auto *bytes = dynamic_cast<BytesImage *>(icon->shownWidget()))
        return bytes->state() != BytesImage::State::decoding;
    auto *remote = dynamic_cast<ImageCacheWidget *>(icon->shownWidget());
    // A monogram has nothing to load or decode, so it counts as settled at once.
    if (!remote)
        return true;
    // The server never answers this one before the look is checked, so loading is the state to
    // wait for.
    if (remote->url().endsWith(QLatin1String("/held.png")))
        return remote->shown() == ImageCacheWidget::Shown::loading;
    if (remote->shown() == ImageCacheWidget::Shown::loading)
        return false;
    // A finished load may still be decoding. No image at all means that the load failed, which is
    // settled too.
    return !remote->image() || remote->image()->state() != BytesImage::State::decoding;
}

TEST(PictureScreens, TargetIconsLoadedLoadingFailedAndMonograms)
{
    for (const Qt::LayoutDirection direction : kDirections) {
        // A new server for each direction starts with empty caches and an empty request list. It
        // is declared before the scene and so outlives the widgets that read from it.
        IconServer server;
        server.held.append("/held.png");
        ScreenScene scene("pictures");
        auto *page = kittest::pageIn(direction);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(16);
        auto *small = new QWidget;
        auto *smallGrid = new QGridLayout(small);
        smallGrid->setContentsMargins(0, 0, 0, 0);
        smallGrid->setHorizontalSpacing(12);
        auto *large = new QWidget;
        // The theme belongs to `large`, so the second row is drawn at 40 and the first keeps the
        // default size.
        new IconTheme(large, {.size = 40});
        auto *largeGrid = new QGridLayout(large);
        largeGrid->setContentsMargins(0, 0, 0, 0);
        largeGrid->setHorizontalSpacing(12);
        column->addWidget(small);
        column->addWidget(large);
        column->addStretch(1);
        QList<CommonTargetIcon *> icons = addIconRow(smallGrid, 0, server);
        icons += addIconRow(largeGrid, 0, server);
        // The large row needs 12 icons of 40 and 11 gaps of 12, which is 612, or 644 with the
        // margins, so it fits into 680.
        scene.mount(page, QSize(680, 140));
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(icons.begin(), icons.end(), &settledIcon); }, 10000));
        kittest::expectLightThenDark(scene, "target-icons", direction);
        // The held downloads end, so that no load waits past the test.
        for (qsizetype i = 0; i < server.server.requests().size(); ++i)
            server.server.answerHeld(i, {404, {}, {}});
        // The answers arrive through the event loop, so the test keeps it running until no icon is
        // loading, while server and scene are still alive.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // An icon without an ImageCacheWidget has no remote load to wait for.
                return std::all_of(icons.begin(), icons.end(), [](CommonTargetIcon *icon) {
                    auto *remote = dynamic_cast<ImageCacheWidget *>(icon->shownWidget());
                    return !remote || remote->shown() != ImageCacheWidget::Shown::loading;
                });
            },
            10000));
    }
}

TEST(PictureScreens, SourceKindsAtEachUsage)
{
    const SourceKind kinds[] = {SourceKind::remote, SourceKind::file, SourceKind::custom};
    // The last entry is "usage unknown", which differs from a usage of 0: the remote source then
    // shows its badged cloud without water.
    const std::optional<double> usages[] = {0.0, 0.5, 1.0, std::nullopt};
    for (const Qt::LayoutDirection direction : kDirections) {
        ScreenScene scene("pictures");
        auto *page = kittest::pageIn(direction);
        auto *grid = new QGridLayout(page);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setSpacing(16);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) {
                // The tappable tile is given only with known usage, as the
                // profiles page does.
                std::function<void()> tap;
                // Tests whether a usage is present, not its value, so the 0.0 column gets a tap as
                // well.
                if (usages[column])
                    tap = [] {};
                grid->addWidget(new SourceIcon({.kind = kinds[row], .usage = usages[column],
                                                .tooltip = QStringLiteral("Subscription info")},
                                               tap),
                                row, column);
            }
        }
        // Row 3 and column 4 hold no tiles. They take up the spare space, so the tiles stay
        // together at the leading top corner.
        grid->setRowStretch(3, 1);
        grid->setColumnStretch(4, 1);
        // Four tiles of 40 with gaps and margins of 16 need 240 by 184.
        scene.mount(page, QSize(260, 200));
        kittest::expectLightThenDark(scene, "source-icons", direction);
    }
}

TEST(PictureScreens, SourceUsageAnimationFrames)
{
    ScreenScene scene("pictures");
    auto *page = kittest::pageIn(Qt::LeftToRight);
    auto *frames = new QWidget(page);
    // 16 + 40 + 16 makes the 72 of the page, an equal border round the tile.
    frames->setGeometry(16, 16, 40, 40);
    ui::MotionScope motion(false);
    // Time moves just when the test advances this clock, so the frames do not depend on the speed
    // of the machine. The ticker is attached to `frames`, and the icon created beneath it takes
    // its frames from there.
    ui::ManualFrameClock clock{ui::FrameTime(1000)};
    ui::FrameTicker ticker{clock};
    new ui::FrameTickerScope(frames, &ticker);
    auto *icon = new SourceIcon({.kind = SourceKind::remote, .usage = 0.2}, {}, frames);
    scene.mount(page, QSize(72, 72));
    // The first content shows without animation, so the run from 0.2 to 0.9 has to start with a
    // second one, after mounting.
    icon->setContent({.kind = SourceKind::remote, .usage = 0.9});
    int at = 0;
    for (const int ms : {0, 60, 150, 300}) {
        // The list holds moments since the start, while the clock takes steps: 0, 60, 90 and 150
        // ms. The last moment, 300 ms, is the full length of the run.
        clock.advance(std::chrono::milliseconds(ms - at));
        at = ms;
        kittest::expectFrameLooksLike(scene, QStringLiteral("source-usage-%1ms").arg(ms));
    }
}

SubscriptionInfo sampleInfo()
{
    // Held in 64 bits because the totals below, such as 100 GiB, do not fit into a 32-bit int.
    constexpr qint64 kGiB = qint64(1024) * 1024 * 1024;
    // Multiplying before halving gives 1.5 GiB up. With 27 GiB down that is 28.5 of 100 GiB used.
    // The expiry is set at noon local time, well away from midnight, where the day would change.
    return {.upload = 3 * kGiB / 2, .download = 27 * kGiB, .total = 100 * kGiB,
            .expire = QDateTime(QDate(2027, 6, 30), QTime(12, 0)).toSecsSinceEpoch()};
}

TEST(PictureScreens, SubscriptionViewsNarrowAndWide)
{
    struct Width
    {
        // Becomes part of the picture's name, as in "subscription-narrow".
        const char *name;
        int width;
    };
    for (const Width size : {Width{"narrow", 360}, Width{"wide", 720}}) {
        for (const Qt::LayoutDirection direction : kDirections) {
            ScreenScene scene("pictures");
            auto *page = kittest::pageIn(direction);
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(16, 16, 16, 16);
            column->setSpacing(16);
            column->addWidget(new SubscriptionInfoView(sampleInfo()));
            // Too narrow for the expiry, which goes before the usage is cut.
            auto *tight = new SubscriptionInfoView(sampleInfo());
            tight->setFixedWidth(150);
            // Aligned to the leading edge, so the narrow view changes sides with the text
            // direction instead of being centred in the column.
            column->addWidget(tight, 0, Qt::AlignLeading);
            // With a total of 0 there is no share of use to work out, and no expiry is given
            // either.
            column->addWidget(new SubscriptionInfoView({.download = 5, .total = 0}));
            column->addWidget(new SubscriptionInfoDetailView(sampleInfo()));
            column->addStretch(1);
            scene.mount(page, QSize(size.width, 440));
            // The joined name is a temporary that lives until the end of this statement, so the
            // pointer holds for the whole call.
            kittest::expectLightThenDark(scene, (QByteArray("subscription-") + size.name).constData(), direction);
        }
    }
}

// The application's icon on its tile, idle and focused from the keyboard,
// the link badges, and centred text wrapped within its widest line.
TEST(PictureScreens, AppIconTileLinkBadgesAndCentredText)
{
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        ScreenScene scene("pictures", {.brightness = brightness});
        auto *page = kittest::pageIn(Qt::LeftToRight);
        auto *idle = new AppIconTile(QStringLiteral("Larkmoor"), {}, defaultAppIconTile, page);
        idle->move(16, 16);
        auto *focused = new AppIconTile(QStringLiteral("Larkmoor"), {}, defaultAppIconTile, page);
        focused->move(128, 16);
        // The badges stand 56 apart, at 240, 296 and 352.
        int x = 240;
        for (const Glyph &glyph : {toolsglyphs::codeBrackets(), toolsglyphs::chip(), toolsglyphs::paperPlane()}) {
            (new LinkBadge(glyph, defaultLinkBadge, page))->move(x, 16);
            x += 56;
        }
        auto *text = new CentredText({.text = QStringLiteral("A line of text long enough to wrap onto a second line, "
                                                            "each line centred"),
                                      .maxWidth = 240},
                                     page);
        // The height is asked for the same 380 that the widget gets, although its text wraps
        // within 240. The remaining width shows that the lines are centred.
        text->setGeometry(16, 128, 380, text->heightForWidth(380));
        scene.mount(page, QSize(412, 200));
        EXPECT_TRUE(idle->hasIcon());
        // Keyboard focus needs an active window. Focus is put on the first tile and a real Tab key
        // then moves it to the second, so the focus ring comes from the keyboard and the first
        // tile is drawn idle.
        kittest::activate(scene.window());
        idle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(idle, Qt::Key_Tab);
        scene.settle();
        EXPECT_TRUE(focused->state().focusVisible);
        EXPECT_EQ(text->accessibleName(), text->content().text);
        scene.expectLooksLike(brightness == colour::Brightness::light ? QStringLiteral("app-icon-tile")
                                                                       : QStringLiteral("app-icon-tile-dark"));
    }
}

} // namespace picturesscreenstest
