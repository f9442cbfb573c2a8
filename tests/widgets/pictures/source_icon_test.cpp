#include "app/widgets/source_icon.h"

#include <gtest/gtest.h>

namespace sourceicontest {

TEST(SourceArt, CloudBoundsAndBadgeNotch)
{
    const QRectF bounds = sourceCloudPath().boundingRect();
    EXPECT_NEAR(bounds.left(), 5.5, 0.01);
    EXPECT_NEAR(bounds.top(), 9.5, 0.01);
    EXPECT_NEAR(bounds.right(), 34.5, 0.01);
    EXPECT_NEAR(bounds.bottom(), 30.0, 0.01);
    EXPECT_EQ(&sourceCloudPath(), &sourceCloudPath());

    EXPECT_TRUE(sourceCloudPath().contains(QPointF(30.5, 27.0)));
    EXPECT_FALSE(sourceBadgedCloudPath().contains(QPointF(30.5, 27.0)));
    EXPECT_TRUE(sourceBadgedCloudPath().contains(QPointF(15.0, 20.0)));
}

TEST(SourceArt, WaterLevelAndWaveAcrossTheRange)
{
    struct Case
    {
        double level;
        double surface;
        double wave;
    };
    // The curve's extreme sits at half the control offset.
    for (const Case &c : {Case{0.0, 30.0, 0.0}, Case{0.5, 19.75, 1.2}, Case{1.0, 9.5, 0.0}}) {
        SCOPED_TRACE(c.level);
        const QPainterPath water = sourceWaterPath(c.level);
        EXPECT_NEAR(water.pointAtPercent(0.0).y(), c.surface, 1e-9);
        const QRectF bounds = water.boundingRect();
        EXPECT_NEAR(bounds.top(), c.surface - c.wave, 0.01);
        EXPECT_DOUBLE_EQ(bounds.left(), 5.5);
        EXPECT_DOUBLE_EQ(bounds.right(), 34.5);
        EXPECT_DOUBLE_EQ(bounds.bottom(), 30.0);
    }
    EXPECT_EQ(sourceWaterPath(1.7).boundingRect(), sourceWaterPath(1.0).boundingRect());
}

} // namespace sourceicontest
