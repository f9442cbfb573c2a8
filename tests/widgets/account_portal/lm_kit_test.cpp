// The account portal's formatters, status texts and palette rules.

#include "app/widgets/account_portal/lm_format.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_texts.h"

#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <ctime>

namespace lmkittest {

TEST(LmFormatTest, BytesChooseTheUnitBeforeRounding)
{
    // The products pass the 32-bit range, PiB being 2 to the 50th, so the constants are qint64
    // from the start.
    constexpr qint64 KiB = 1024, GiB = KiB * KiB * KiB, PiB = GiB * KiB * KiB;
    // 1048575 is one byte short of 1024 KB. The unit is chosen first, so 1023.999 is rounded
    // within KB to "1024 KB" and does not become "1.00 MB". TB is the last unit, hence 5 PiB as 5
    // * 1024 = 5120 TB, and a negative count reads as zero.
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 B"},           {-5, "0 B"},          {512, "512 B"},        {1536, "1.50 KB"},
        {10 * GiB, "10.0 GB"}, {1048575, "1024 KB"}, {5 * PiB, "5120 TB"}, {1023, "1023 B"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lmFormatBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// Sets the process's time zone for one test and puts the old one back.
class ZoneScope
{
public:
    // The old value is read in the initialisers, before the body overwrites it. The variable
    // belongs to the whole process, so scopes must nest and no other thread should be reading the
    // zone meanwhile.
    explicit ZoneScope(const char *zone)
        : _had(qEnvironmentVariableIsSet("TZ"))
        , _old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // Makes the C library take up the changed TZ at once.
        tzset();
    }
    ~ZoneScope()
    {
        // A variable that was not set must be removed again, since an empty TZ does not mean the
        // same as none.
        if (_had)
            qputenv("TZ", _old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool _had;
    QByteArray _old;
};

TEST(LmFormatTest, TheDateIsTheLocalDay)
{
    // Shanghai is eight hours ahead of UTC, so 20:00 on the 6th is 04:00 on the 7th there. The
    // scope needs a name: a temporary would restore the zone before the next line.
    const ZoneScope zone("Asia/Shanghai");
    EXPECT_EQ(lmFormatDate(QDateTime::fromString(QStringLiteral("2025-03-06T20:00:00Z"), Qt::ISODate)),
              QStringLiteral("2025-03-07"));
}

TEST(LmFormatTest, DaysLeftAreCutTowardZero)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-01T12:00:00Z"), Qt::ISODate);
    constexpr qint64 hour = 3600;
    // 156 hours are 6.5 days and give 6; -12 hours give 0; -49 hours give -2, where rounding down
    // would give -3.
    const struct
    {
        qint64 seconds;
        qint64 days;
    } cases[] = {{156 * hour, 6}, {-12 * hour, 0}, {-48 * hour, -2}, {0, 0}, {-49 * hour, -2}};
    for (const auto &c : cases)
        EXPECT_EQ(lmDaysLeft(now.addSecs(c.seconds), now), c.days) << c.seconds;
}

TEST(LmTextsTest, StatusTextsAndUnknownStatusesAsTheyAre)
{
    const struct
    {
        const char *status;
        QString text;
    } cases[] = {
        {"active", QStringLiteral("生效中")},    {"expired", QStringLiteral("已到期")},
        {"exhausted", QStringLiteral("流量用尽")}, {"suspended", QStringLiteral("已暂停")},
        {"frozen", QStringLiteral("frozen")},    {"", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lmStatusText(QString::fromLatin1(c.status)), c.text) << c.status;
}

TEST(LmStyleTest, TitleTrackingTightensFromSize26)
{
    const ui::Look look;
    // The step includes 26 itself, and sizes on either side of it show that nothing is
    // interpolated.
    const struct
    {
        double size;
        double spacing;
    } cases[] = {{25, -0.3}, {26, -0.8}, {27, -0.8}};
    for (const auto &c : cases)
        EXPECT_EQ(lmTitleStyle(look, c.size).letterSpacing, c.spacing) << c.size;
    EXPECT_EQ(lmTitleStyle(look, 15, QColor(Qt::white)).color, QColor(Qt::white));
    EXPECT_EQ(lmTitleStyle(look, 15).weight, 600);
}

TEST(LmStyleTest, DelayColoursByBand)
{
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        const ui::Look look(ScreenScene::themeOf(ScreenScene::kSeed, brightness), 1);
        // The values sit on both sides of each border: up to 0 the secondary label colour, 1 to
        // 199 good, 200 to 499 orange, from 500 red. The table is built inside the loop because
        // some colours depend on the look.
        const struct
        {
            int ms;
            QColor colour;
        } cases[] = {{-1, lmSecondaryLabel(look)}, {0, lmSecondaryLabel(look)}, {1, lmGood(look)},
                     {199, lmGood(look)},          {200, kLmOrange},             {499, kLmOrange},
                     {500, kLmRed}};
        for (const auto &c : cases)
            EXPECT_EQ(lmDelayColor(look, c.ms), c.colour) << c.ms;
    }
}

TEST(LmStyleTest, ThePaletteFollowsTheBrightness)
{
    // Both looks share one seed, so they differ by brightness alone.
    const ui::Look light(ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::light), 1);
    const ui::Look dark(ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::dark), 1);
    EXPECT_EQ(lmAccent(light), QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(lmAccent(dark), QColor(0x0A, 0x84, 0xFF));
    EXPECT_EQ(lmCardColor(light), light.color(&colour::ColorScheme::surface));
    EXPECT_EQ(lmCardColor(dark), dark.color(&colour::ColorScheme::surfaceContainerHigh));
    EXPECT_EQ(lmPageColor(dark), dark.color(&colour::ColorScheme::surfaceContainerLow));
    EXPECT_NE(lmFill(light), lmFill(dark));
}

} // namespace lmkittest
