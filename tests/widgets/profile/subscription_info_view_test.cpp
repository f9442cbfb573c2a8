/*
 * Tests how a subscription's traffic and expiry become figures and how two views show them. The
 * first test feeds plain functions with edge cases; the next three take the compact view through
 * missing totals, overuse, narrow widths and right-to-left order; the last reads, selects and
 * copies the detail view's text. The view tests add their views to a Host window that is already
 * shown. Such children stay hidden until shown themselves, so the checks ask isVisibleTo, which
 * looks at visibility relative to the view.
 */
#include "app/widgets/profile/subscription_info_view.h"

#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/loading.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace subscriptioninfotest {

// 64 bits wide, so that products such as 100 * kGiB do not overflow an int.
constexpr qint64 kGiB = qint64(1024) * 1024 * 1024;

// 2026-03-01 12:00 local time, in seconds since the epoch.
qint64 expiryOf(int year, int month, int day)
{
    // Noon is far from both midnights, so a shift of an hour would not change the date that is
    // read back.
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toSecsSinceEpoch();
}

TEST(SubscriptionInfoTexts, FiguresAndEdgeCases)
{
    struct Case
    {
        const char *name;
        SubscriptionInfo info;
        std::optional<double> progress;
        QString expiry;
    };
    // Progress is upload plus download over the total, held at 1 at most: (0.5 + 1) / 6 = 0.25,
    // and 8 GiB of 1 GiB gives 1.0. A total of 0 gives no progress at all, unlike the 0.0 of a
    // total with nothing used. In the last case the plain sum would exceed qint64, and the result
    // must still be 1.0. A missing expiry and one too large for a date read the same.
    const Case cases[] = {
        {"a share of the total", {.upload = kGiB / 2, .download = kGiB, .total = 6 * kGiB, .expire = expiryOf(2026, 3, 1)},
         0.25, QStringLiteral("2026-03-01")},
        {"no total", {.upload = 5, .download = 5, .total = 0}, std::nullopt, QStringLiteral("Never expires")},
        {"more used than the total", {.upload = 4 * kGiB, .download = 4 * kGiB, .total = kGiB}, 1.0,
         QStringLiteral("Never expires")},
        {"an expiry beyond any date", {.total = kGiB, .expire = std::numeric_limits<qint64>::max()}, 0.0,
         QStringLiteral("Never expires")},
        {"counts that would overflow", {.upload = std::numeric_limits<qint64>::max(), .download = 10, .total = kGiB},
         1.0, QStringLiteral("Never expires")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subscriptioninfo::progressOf(c.info), c.progress);
        EXPECT_EQ(subscriptioninfo::expiryText(c.info), c.expiry);
    }
    EXPECT_EQ(subscriptioninfo::trafficText(3 * kGiB / 2), QStringLiteral("1.5GB"));
    // The two widths need a gap of 12 between them: 100 + 50 + 12 = 162 just fits, 161.9 does not.
    EXPECT_TRUE(subscriptioninfo::expiryFits(100, 50, 162));
    EXPECT_FALSE(subscriptioninfo::expiryFits(100, 50, 161.9));
}

struct Host
{
    Host() { window.show(); }
    QWidget window;
};

TEST(SubscriptionInfoCompact, NothingWithoutATotalAndAFullBarWhenOverused)
{
    Host host;
    auto *none = new SubscriptionInfoView({.upload = 10, .download = 10}, &host.window);
    EXPECT_EQ(none->sizeHint(), QSize(0, 0));
    EXPECT_EQ(none->heightForWidth(300), 0);
    EXPECT_FALSE(none->usageText()->isVisibleTo(none));
    EXPECT_FALSE(none->bar()->isVisibleTo(none));

    auto *over = new SubscriptionInfoView({.upload = 3 * kGiB, .download = 0, .total = kGiB}, &host.window);
    over->resizeToWidth(300);
    // The bar stops at full, while the usage text below keeps the real figures, 3GB of 1GB.
    EXPECT_EQ(over->bar()->content().value, 1.0);
    EXPECT_EQ(over->bar()->content().height, 4);
    EXPECT_EQ(over->bar()->content().trackColor,
              ColorExtension::opacity15(over->look().color(&colour::ColorScheme::primary)));
    EXPECT_EQ(over->usageText()->text(), QStringLiteral("3GB / 1GB"));
    EXPECT_EQ(over->expiryText()->text(), QStringLiteral("Never expires"));
}

TEST(SubscriptionInfoCompact, TheExpiryGoesBeforeTheUsageIsCut)
{
    Host host;
    auto *view = new SubscriptionInfoView(
        {.upload = kGiB, .download = 2 * kGiB, .total = 100 * kGiB, .expire = expiryOf(2027, 12, 31)}, &host.window);
    view->show();
    const int natural = view->sizeHint().width();
    struct Case
    {
        int width;
        bool expiry;
    };
    // The natural width holds usage and expiry with nothing to spare, so one pixel less drops the
    // expiry. The view is widened again after the narrow cases, which also checks that the expiry
    // comes back.
    for (const Case c : {Case{natural + 40, true}, Case{natural, true}, Case{natural - 1, false}, Case{80, false}}) {
        SCOPED_TRACE(c.width);
        view->resizeToWidth(c.width);
        EXPECT_EQ(view->showsExpiry(), c.expiry);
        EXPECT_EQ(view->expiryText()->isVisibleTo(view), c.expiry);
        EXPECT_EQ(view->bar()->geometry().width(), c.width);
        if (!c.expiry) {
            EXPECT_EQ(view->usageText()->width(), c.width) << "the usage text takes the whole line";
        }
    }
    view->resizeToWidth(natural + 40);
    EXPECT_LT(view->usageText()->geometry().right(), view->expiryText()->geometry().left());
    // QRect::right() is the last pixel inside the rectangle, x + width - 1, hence the width() - 1.
    EXPECT_EQ(view->expiryText()->geometry().right(), view->width() - 1) << "at the line's end";
    // No resize follows, so the view has to lay itself out again on the change of direction alone.
    view->setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(view->usageText()->geometry().right(), view->width() - 1);
    EXPECT_EQ(view->expiryText()->geometry().left(), 0);
}

TEST(SubscriptionInfoCompact, TheBarRunsFromTheLineStart)
{
    Host host;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        auto *view = new SubscriptionInfoView({.download = kGiB, .total = 4 * kGiB}, &host.window);
        view->setLayoutDirection(direction);
        view->resizeToWidth(200);
        view->show();
        const QImage bar = view->bar()->grab().toImage();
        const QColor primary = view->look().color(&colour::ColorScheme::primary);
        const int y = bar.height() / 2;
        // One GiB of four fills a quarter, 50 of 200 px. A pixel 10 px from the line's start is
        // therefore in the filled part and one 10 px from its end is on the track; right to left
        // swaps the two.
        const int start = direction == Qt::LeftToRight ? 10 : bar.width() - 10;
        const int end = direction == Qt::LeftToRight ? bar.width() - 10 : 10;
        EXPECT_EQ(bar.pixelColor(start, y).rgb(), primary.rgb());
        EXPECT_NE(bar.pixelColor(end, y).rgb(), primary.rgb());
    }
}

TEST(SubscriptionInfoDetail, FiguresInTwoSectionsSelectableAndCopyable)
{
    Host host;
    auto *zero = new SubscriptionInfoDetailView({}, &host.window);
    ASSERT_EQ(zero->figures().size(), 3);
    EXPECT_EQ(zero->figures()[0]->text(), QStringLiteral("0B")) << "zero figures still show";
    EXPECT_EQ(zero->figures()[1]->text(), QStringLiteral("0B"));
    EXPECT_EQ(zero->figures()[2]->text(), QStringLiteral("Never expires"));
    const QList<QWidget *> below = zero->findChildren<QWidget *>();
    // The cast finds the rows among the descendants by their C++ type, whether or not that type
    // has Qt meta-object data.
    EXPECT_EQ(std::count_if(below.begin(), below.end(),
                            [](QWidget *w) { return dynamic_cast<DecorationListItem *>(w) != nullptr; }),
              3);

    auto *view = new SubscriptionInfoDetailView(
        {.upload = kGiB, .download = kGiB / 2, .total = 10 * kGiB, .expire = expiryOf(2026, 3, 1)}, &host.window);
    view->resize(360, view->sizeHint().height());
    view->show();
    QStringList figures;
    for (SelectableText *figure : view->figures())
        figures.append(figure->text());
    EXPECT_EQ(figures, QStringList({"1.5GB", "10GB", "2026-03-01"}));

    QLabel *used = view->figures()[0]->label();
    EXPECT_EQ(used->textFormat(), Qt::PlainText);
    EXPECT_TRUE(used->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(used->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    EXPECT_EQ(used->contextMenuPolicy(), Qt::DefaultContextMenu) << "the standard menu with Copy";

    // Selecting by dragging over the text and copying with the keyboard.
    QTest::mousePress(used, Qt::LeftButton, {}, QPoint(1, used->height() / 2));
    QTest::mouseMove(used, QPoint(used->width() - 1, used->height() / 2));
    QTest::mouseRelease(used, Qt::LeftButton, {}, QPoint(used->width() - 1, used->height() / 2));
    EXPECT_EQ(used->selectedText(), QStringLiteral("1.5GB"));
    // The clipboard is shared by the whole application, so it is cleared first: text left from
    // before must not pass for the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(used, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1.5GB"));

    QLabel *expiry = view->figures()[2]->label();
    expiry->setFocus();
    QTest::keyClick(expiry, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(expiry->selectedText(), QStringLiteral("2026-03-01"));
}

} // namespace subscriptioninfotest
