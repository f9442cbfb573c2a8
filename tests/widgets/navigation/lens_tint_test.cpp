#include "app/widgets/navigation/lens_tint.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace lenstinttest {

const QColor kContent(0x49, 0x45, 0x4f);
const QColor kPrimary(0x67, 0x50, 0xa4);
const QSizeF kItem(72, 54);

// The item painted with a solid block of content over most of it and a
// half-transparent strip along its bottom.
QImage render(dock::LensTint &tint, const QPainterPath &lens, qreal ratio = 1)
{
    QImage out(kItem.toSize(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    tint.paint(p, kItem, ratio, lens, kPrimary, [](QPainter &c) {
        c.fillRect(QRectF(4, 4, 64, 40), kContent);
        QColor faint = kContent;
        faint.setAlpha(128);
        c.fillRect(QRectF(4, 46, 64, 6), faint);
    });
    return out;
}

TEST(LensTint, InsideIsPrimaryOutsideKeepsItsColourAndTheEdgeIsOnTheLens)
{
    dock::LensTint tint;
    QPainterPath half;
    half.addRect(0, 0, 36, 54);
    const QImage image = render(tint, half);
    EXPECT_EQ(image.pixelColor(35, 20).rgb(), kPrimary.rgb());
    EXPECT_EQ(image.pixelColor(36, 20).rgb(), kContent.rgb());
    EXPECT_EQ(image.pixelColor(5, 5).rgb(), kPrimary.rgb());
    EXPECT_EQ(image.pixelColor(66, 40).rgb(), kContent.rgb());
    // Nothing is painted where the content has nothing, lens or not.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    // The tint keeps the painted alpha.
    EXPECT_NEAR(image.pixelColor(10, 48).alpha(), 128, 1);
    EXPECT_NEAR(image.pixelColor(60, 48).alpha(), 128, 1);
}

TEST(LensTint, APillHalfOverTheSlotSplitsAlongItsOutline)
{
    dock::LensTint tint;
    QPainterPath pill;
    pill.addRoundedRect(QRectF(36, 0, 72, 54), 27, 27);
    const QImage image = render(tint, pill);
    // Beside the pill's round end, above its centre line: outside.
    EXPECT_EQ(image.pixelColor(40, 8).rgb(), kContent.rgb());
    // On the centre line, just inside the end.
    EXPECT_EQ(image.pixelColor(40, 27).rgb(), kPrimary.rgb());
    EXPECT_EQ(image.pixelColor(30, 27).rgb(), kContent.rgb());
}

TEST(LensTint, TheImageIsKeptUntilTheSizeOrRatioChanges)
{
    dock::LensTint tint;
    QPainterPath lens;
    lens.addRect(0, 0, 72, 54);
    render(tint, lens);
    const uchar *first = tint.image().constBits();
    render(tint, lens);
    EXPECT_EQ(tint.image().constBits(), first);
    render(tint, lens, 2);
    EXPECT_EQ(tint.image().size(), QSize(2 * (72 + 32), 2 * (54 + 32)));

    // A lens away from the item paints no inside and leaves the image be.
    dock::LensTint away;
    QPainterPath far;
    far.addRect(200, 0, 72, 54);
    const QImage image = render(away, far);
    EXPECT_TRUE(away.image().isNull());
    EXPECT_EQ(image.pixelColor(20, 20).rgb(), kContent.rgb());
}

} // namespace lenstinttest
