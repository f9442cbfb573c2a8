/*
 * Takes small flat images through checkGolden in record and compare mode, and checks both the
 * returned verdict and the files left on disk. The first test is one sequence on the same three
 * paths: each step relies on the golden or the leftovers of the step before, so the order matters.
 */
#include "tests/support/golden_check.h"

#include <QColor>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(GoldenCheck, RecordingWritesNewAndChangedGoldensAndKeepsMatchingOnes)
{
    const QTemporaryDir dir;
    // None of these subdirectories exists yet, so recording has to create them.
    const GoldenFiles files{.golden = dir.filePath("golden/area/card.png"),
                            .actual = dir.filePath("out/card.actual.png"),
                            .diff = dir.filePath("out/card.diff.png")};
    QImage first(16, 16, QImage::Format_ARGB32);
    first.fill(QColor(40, 80, 120));

    const GoldenCheck created = checkGolden(first, files, GoldenMode::record);
    EXPECT_TRUE(created.passed);
    EXPECT_TRUE(created.recorded);
    // QImage equality also compares the format, and a loaded PNG may come back in another one,
    // hence the conversion.
    EXPECT_EQ(QImage(files.golden).convertToFormat(QImage::Format_ARGB32), first);

    // Within the tolerance: the golden stays byte for byte.
    QImage close = first;
    // Red moves by 1, from 40 to 41, which still counts as matching.
    close.fill(QColor(41, 80, 120));
    const GoldenCheck kept = checkGolden(close, files, GoldenMode::record);
    EXPECT_TRUE(kept.passed);
    EXPECT_FALSE(kept.recorded);
    EXPECT_EQ(QImage(files.golden).convertToFormat(QImage::Format_ARGB32), first);

    // A failing comparison leaves its files; recording the change passes
    // and clears them.
    QImage other = first;
    other.fill(QColor(200, 10, 10));
    const GoldenCheck failed = checkGolden(other, files, GoldenMode::compare);
    EXPECT_FALSE(failed.passed);
    ASSERT_TRUE(failed.difference.has_value());
    // A flat fill changes everywhere, so all 256 pixels differ.
    EXPECT_EQ(failed.difference->differingPixels, 16 * 16);
    EXPECT_TRUE(QFileInfo::exists(files.actual));
    EXPECT_TRUE(QFileInfo::exists(files.diff));
    const GoldenCheck rewritten = checkGolden(other, files, GoldenMode::record);
    EXPECT_TRUE(rewritten.recorded);
    EXPECT_EQ(QImage(files.golden).convertToFormat(QImage::Format_ARGB32), other);
    EXPECT_FALSE(QFileInfo::exists(files.actual));
    EXPECT_FALSE(QFileInfo::exists(files.diff));
}

TEST(GoldenCheck, ASizeChangeIsNamedInTheMessage)
{
    const QTemporaryDir dir;
    const GoldenFiles files{
        .golden = dir.filePath("g.png"), .actual = dir.filePath("a.png"), .diff = dir.filePath("d.png")};
    QImage golden(20, 10, QImage::Format_ARGB32);
    golden.fill(Qt::white);
    ASSERT_TRUE(golden.save(files.golden));
    // Both images are plain white, so only the two extra rows can make the check fail.
    QImage taller(20, 12, QImage::Format_ARGB32);
    taller.fill(Qt::white);
    const GoldenCheck check = checkGolden(taller, files, GoldenMode::compare);
    EXPECT_FALSE(check.passed);
    EXPECT_TRUE(check.message.contains(QStringLiteral("the render is 20x12, the golden 20x10")))
        << check.message.toStdString();
}

} // namespace
