/*
 * Tests the small label widgets: when a title row keeps its expiry chip, how the chips take
 * presses and focus, and the arithmetic that centres capitals in a line. Expected widths are
 * measured with the scene's own look and text styles, so the checks do not depend on fixed font
 * widths. Where a chip compares its date with the present, a clock scope supplies one fixed
 * instant, so the result does not change with the day of the run.
 */
#include "app/foundation/text/date_helpers.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/popups/tooltip.h"
#include "app/widgets/clock/wall_clock.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/measure.h"

#include "tests/support/screen_scene.h"

#include <QTest>

#include <gtest/gtest.h>

using colour::ColorScheme;

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 5, 1), QTime(12, 0));

qint64 nowMs()
{
    return kNow.toMSecsSinceEpoch();
}

TEST(ChipTitle, KeepsTheExpiryChipWhileTheRestHoldsTheTitleOrHalfTheRow)
{
    ScreenScene scene("chips");
    const ui::Look &look = scene.look();
    const QDateTime expire = kNow.addDays(30);
    const ChipTitleContent shortTitle{.title = QStringLiteral("Home"), .chip = QStringLiteral("Local"), .expire = expire};
    const ChipTitleContent longTitle{.title = QStringLiteral("A subscription with a rather long name for its row"),
                                     .chip = QStringLiteral("Local"),
                                     .expire = expire};
    // Both chips bring an 8 px gap. The expiry chip stays if the rest of the row, width - chips,
    // holds the whole title or is at least half of the width.
    const double chips = TonalChip::widthOf(look, QStringLiteral("Local")) + 8 + ExpireChip::widthOf(look, expire) + 8;
    const double shortWidth =
        look.measure().computeTextSize({.text = shortTitle.title, .style = look.textTheme().bodyMedium}).width();
    const double longWidth =
        look.measure().computeTextSize({.text = longTitle.title, .style = look.textTheme().bodyMedium}).width();
    // The widest case below leaves a rest of 2 * chips. The title must be longer than that, so
    // that the half-row rule decides there and not a title that fits.
    ASSERT_GT(longWidth, 2 * chips) << "the long title must be longer than the chips";

    struct Case
    {
        const char *name;
        const ChipTitleContent &content;
        double width;
        bool shown;
    };
    // With chips taken as 100, the long title at 200 has a rest of 100, exactly half; at 199 it
    // has 99, below 99.5; at 300 it has 200, above 150.
    const Case cases[] = {
        {"short title, room for all", shortTitle, chips + shortWidth, true},
        {"short title, a pixel short", shortTitle, chips + shortWidth - 1, false},
        {"long title, rest is half the row", longTitle, 2 * chips, true},
        {"long title, rest just below half", longTitle, 2 * chips - 1, false},
        {"long title, wide row", longTitle, 3 * chips, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChipTitle::fitsExpire(look, c.content, c.width), c.shown) << c.name;

    WallClockScope clock(nowMs);
    auto *title = new ChipTitle(longTitle);
    // The cast drops the fraction before 1 is taken off, so the row is at least one pixel short of
    // 2 * chips.
    scene.mount(title, QSize(int(2 * chips) - 1, 24));
    EXPECT_FALSE(title->showsExpire());
    EXPECT_FALSE(title->expireChip()->isVisible());
    EXPECT_TRUE(title->tonalChip()->isVisible()) << "the tonal chip is never dropped";
    scene.resize(QSize(int(3 * chips), 24));
    EXPECT_TRUE(title->showsExpire());
    EXPECT_TRUE(title->expireChip()->isVisible());
    const int fits = title->fitCount();
    scene.resize(QSize(int(3 * chips), 40));
    EXPECT_EQ(title->fitCount(), fits) << "only a new width refits";
}

TEST(ExpireChip, PastDatesInErrorFutureOnesInPrimary)
{
    ScreenScene scene("chips");
    WallClockScope clock(nowMs);
    auto *page = new QWidget;
    auto *past = new ExpireChip(kNow.addSecs(-60), page);
    auto *future = new ExpireChip(kNow.addSecs(60), page);
    scene.mount(page, QSize(200, 60));
    EXPECT_TRUE(past->isExpired());
    EXPECT_EQ(past->color(), scene.look().color(&ColorScheme::error));
    EXPECT_FALSE(future->isExpired());
    EXPECT_EQ(future->color(), scene.look().color(&ColorScheme::primary));
    EXPECT_EQ(past->tooltip().message(), QStringLiteral("Expiration time"));
    // The 16 is the room that the chip adds around its text; the tonal chip below adds 12.
    EXPECT_EQ(ExpireChip::widthOf(scene.look(), kNow),
              scene.look()
                      .measure()
                      .computeTextSize({.text = DateTimeExtension::show(kNow), .style = scene.look().textTheme().labelMedium, .maxLines = 1})
                      .width()
                  + 16);
}

TEST(TonalChip, TakesAPressOnlyWithOnPressed)
{
    ScreenScene scene("chips");
    auto *page = new QWidget;
    int presses = 0;
    const TonalChipContent content{.label = QStringLiteral("Rule"),
                                   .backgroundColor = Qt::lightGray,
                                   .foregroundColor = Qt::black};
    // An empty callback makes the chip inert: it shows no pressed state and takes no focus.
    auto *inert = new TonalChip(content, {}, page);
    auto *pressable = new TonalChip(content, [&] { ++presses; }, page);
    inert->setGeometry(0, 0, 60, 20);
    pressable->setGeometry(80, 0, 60, 20);
    scene.mount(page, QSize(200, 60));

    QTest::mousePress(inert, Qt::LeftButton);
    // Checked between the press and the release, since after a release no chip would be pressed
    // and the check would prove nothing.
    EXPECT_FALSE(inert->widgetStates().pressed());
    QTest::mouseRelease(inert, Qt::LeftButton);
    EXPECT_EQ(inert->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(presses, 0);
    QTest::mouseClick(pressable, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(TonalChip::widthOf(scene.look(), content.label),
              scene.look().measure().computeTextSize({.text = content.label, .style = scene.look().textTheme().labelMedium, .maxLines = 1}).width() + 12);
}

TEST(CommonChip, TheCloseGlyphIsAFocusablePressTarget)
{
    ScreenScene scene("chips");
    int deleted = 0;
    auto *chip = new CommonChip(QStringLiteral("tokyo"), [&] { ++deleted; });
    scene.mount(chip, chip->sizeHint());
    ui::Control *close = chip->closeButton();
    EXPECT_NE(close->focusPolicy() & Qt::TabFocus, 0);
    QTest::mouseClick(close, Qt::LeftButton);
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Space);
    // One call comes from the click and one from the Space key. The chip reports the request and
    // stays in place, which is why the same button works twice.
    EXPECT_EQ(deleted, 2);
}

TEST(CapCentered, CapHeightFollowsTheTextScaleAndCentresTheCapBand)
{
    // The cap height is 0.7 of the font size times the text scale: 0.7 * 12 = 8.4, and 16.8 at
    // scale 2.
    EXPECT_DOUBLE_EQ(CapCentered::capHeightOf(12, 1), 8.4);
    EXPECT_DOUBLE_EQ(CapCentered::capHeightOf(12, 2), 1.4 * 12);
    // A 16 px line with its baseline 12 px down and caps 8 px high: the band
    // from 4 to 12 moves to 4 to 12 of the box, so no shift; a deeper
    // baseline moves the line up.
    EXPECT_DOUBLE_EQ(CapCentered::shiftOf(16, 8, 12), 0);
    // Caps from 6 to 14 have their middle at 10 and the box has its middle at 8, hence -2. In
    // general the shift is (line + caps) / 2 - baseline, here 12 - 14.
    EXPECT_DOUBLE_EQ(CapCentered::shiftOf(16, 8, 14), -2);
}

} // namespace
