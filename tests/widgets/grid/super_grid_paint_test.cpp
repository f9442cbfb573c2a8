#include "app/widgets/grid/super_grid_paint.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace supergridpainttest {

// A red 100 × 60 card at (50, 50) painted on a clear 200 × 200 canvas.
QImage lifted(double t, bool withSnapshot = true)
{
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPixmap card(100, 60);
    card.fill(Qt::red);
    QPainter painter(&canvas);
    supergrid::paintLiftedSurface(painter, QRectF(50, 50, 100, 60), withSnapshot ? card : QPixmap(), t, Qt::blue);
    return canvas;
}

TEST(SuperGridPaint, LiftCastsAShadowAndGrowsTheCardAboutItsCentre)
{
    const QImage flat = lifted(0);
    const QImage full = lifted(1);
    EXPECT_EQ(flat.pixelColor(100, 80), QColor(Qt::red));
    EXPECT_EQ(full.pixelColor(100, 80), QColor(Qt::red));
    // Grown by 3 %: 1.5 px past each side edge, 0.9 px past the top.
    EXPECT_EQ(flat.pixelColor(150, 80).alpha(), 0);
    EXPECT_EQ(full.pixelColor(150, 80), QColor(Qt::red));
    // The shadows fall below the card only when lifted.
    EXPECT_EQ(flat.pixelColor(100, 114).alpha(), 0);
    EXPECT_GT(full.pixelColor(100, 114).alpha(), 0);
    EXPECT_LT(full.pixelColor(100, 114).alpha(), 255);
}

TEST(SuperGridPaint, CornersAreRoundedAndTheSurfaceShowsWithoutASnapshot)
{
    EXPECT_EQ(lifted(0).pixelColor(51, 51).alpha(), 0);
    EXPECT_EQ(lifted(0, false).pixelColor(100, 80), QColor(Qt::blue));
}

TEST(SuperGridPaint, OverhangCoversGrowthAndShadows)
{
    const QRectF card(0, 0, 100, 60);
    EXPECT_EQ(supergrid::liftedOverhang(card, 0), 0);
    EXPECT_GT(supergrid::liftedOverhang(card, 1), 1.5 + 14 * 0.57735 * 3);
}

} // namespace supergridpainttest
