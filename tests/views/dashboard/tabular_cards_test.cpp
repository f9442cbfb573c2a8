#include "app/providers/app_state_cells.h"
#include "app/views/dashboard/counter_cards.h"
#include "app/views/dashboard/service_aside.h"
#include "app/views/dashboard/traffic_cards.h"
#include "app/widgets/text/text.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/figures.h"

#include <QFontMetricsF>

#include "tests/views/dashboard/dashboard_test_support.h"

#include <gtest/gtest.h>

// Changing numbers on the cards hold still: digits take one advance, so two
// numbers of one digit count take one width. The cards are set in Noto Serif
// CJK (among the test fonts), whose own digits differ in width: in the
// scenes' DejaVu Sans they would not show the fault. The numbers differ only
// in their middle digits, so that the first and the last digit keep their
// cells, and what follows the number keeps its place, exactly when the
// digits are tabular.
namespace tabularcardstest {

using dashboardtest::mountBoundCard;

void setUnevenDigits(ScreenScene &scene)
{
    ui::ThemeContext theme = ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::light);
    theme.textTheme =
        ui::TextTheme::standard({QStringLiteral("Noto Serif CJK SC")}, ui::toQColor(theme.colorScheme.onSurface));
    scene.scopes().setTheme(std::move(theme), 1);
}

// The columns of `area` in `image` that hold ink: pixels far from the
// colour at the area's top left, the background there.
struct Ink
{
    int left = -1;
    int right = -1;
    bool operator==(const Ink &) const = default;
};

Ink inkIn(const QImage &image, const QRect &area)
{
    const QColor ground = image.pixelColor(area.topLeft());
    Ink ink;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            const int far = std::max({std::abs(c.red() - ground.red()), std::abs(c.green() - ground.green()),
                                      std::abs(c.blue() - ground.blue())});
            if (far > 64) {
                ink.left = ink.left < 0 ? x : ink.left;
                ink.right = x;
                break;
            }
        }
    }
    return ink;
}

QRect inWindow(const QWidget *widget, const QRect &rect)
{
    return QRect(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
}

TEST(TabularCards, TheTrafficTotalsKeepTheirUnitsInPlace)
{
    ScreenScene scene("dashboard");
    setUnevenDigits(scene);
    auto *card = mountBoundCard<TrafficUsage>(scene, 4, 1120, trafficUsageCard);
    QWidget *body = card->frame()->content();
    ASSERT_TRUE(body);
    const double line = scene.look().measure().bodySmallHeight();
    // The two item rows at the body's bottom: upload, then download.
    const auto rows = [&] {
        const int h = int(std::ceil(line));
        const QRect bottom = inWindow(body, QRect(0, body->height() - 2 * h - 8, body->width(), 2 * h + 8));
        return std::pair{QRect(bottom.left(), bottom.top(), bottom.width(), h),
                         QRect(bottom.left(), bottom.bottom() - h + 1, bottom.width(), h)};
    };
    struct Totals
    {
        qint64 up;
        qint64 down;
        const char *golden;
    };
    std::vector<std::pair<Ink, Ink>> inks;
    for (const Totals &totals : {Totals{101, 1001, "traffic-usage-tabular-101"},
                                 Totals{181, 1011, "traffic-usage-tabular-181"}}) {
        scene.container().notifier(totalTrafficProvider).setValue(Traffic{.up = totals.up, .down = totals.down});
        scene.settle();
        const QImage image = scene.render();
        const auto [up, down] = rows();
        inks.emplace_back(inkIn(image, up), inkIn(image, down));
        scene.expectLooksLike(totals.golden);
    }
    ASSERT_GE(inks.front().first.left, 0);
    EXPECT_EQ(inks.front().first, inks.back().first) << "the upload row moved";
    EXPECT_EQ(inks.front().second, inks.back().second) << "the download row moved";
}

TEST(TabularCards, TheRunTimeAndTheFeedCountsTakeOneWidth)
{
    ScreenScene scene("dashboard");
    setUnevenDigits(scene);
    auto *card = mountBoundCard<RunTimeCard>(scene, 4, 1120, runTimeCard);
    TooltipText *text = card->valueText();
    ASSERT_TRUE(text);
    std::vector<double> widths;
    for (const qint64 ms : {qint64(1000) * (3600 + 60 + 1), qint64(1000) * (8 * 3600 + 8 * 60 + 8)}) {
        scene.container().notifier(runTimeProvider).setValue(ms);
        scene.settle();
        widths.push_back(text->block().size().width());
        EXPECT_EQ(text->accessibleName(), text->block().shownText());
    }
    EXPECT_DOUBLE_EQ(widths.front(), widths.back());
    scene.expectLooksLike("run-time-tabular");
}

// The delay at the end of the service-status card, as the card lays it out
// (right-aligned before " ms", in the width reserved for "0000 ms").
TEST(TabularCards, TheServiceDelayKeepsItsCells)
{
    ScreenScene scene("dashboard");
    setUnevenDigits(scene);
    auto *page = scene.mount(new QWidget(&scene.window()), QSize(160, 56));
    auto *aside = new ServiceAside(nullptr, page);
    std::vector<Ink> inks;
    for (const qint64 delay : {101, 181}) {
        aside->setContent({.delay = delay}, 1);
        aside->setGeometry(QRect(QPoint(12, 8), aside->sizeHint()));
        aside->show();
        const QImage image = scene.render();
        inks.push_back(inkIn(image, inWindow(aside, aside->rect())));
        scene.expectLooksLike(QStringLiteral("service-delay-tabular-%1").arg(delay));
    }
    ASSERT_GE(inks.front().left, 0);
    EXPECT_EQ(inks.front(), inks.back());
    // The width reserved for four digits holds any four.
    EXPECT_DOUBLE_EQ(aside->reservedWidth(), std::ceil(ui::figuresAdvance(
        scene.look().textTheme().titleMedium.font(), QStringLiteral("8888")) + QFontMetricsF(
        scene.look().textTheme().labelSmall.font()).horizontalAdvance(QStringLiteral(" ms"))));
}

} // namespace tabularcardstest
