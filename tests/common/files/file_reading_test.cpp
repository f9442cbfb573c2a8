/*
 * Checks reading a text file into a string and looking up a file's size and modification time,
 * using real files in a temporary folder. Both lookups give an empty optional for a missing file.
 * They differ on a folder: the text reader throws, the info lookup gives an empty optional.
 */
#include "app/common/files/file_reading.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/records/format_exception.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/time.h>

namespace {

TEST(FileReadingTest, TextIsUtf8OrAFailure)
{
    QTemporaryDir dir;
    const QString text = dir.path() + QStringLiteral("/text.js");
    const QString broken = dir.path() + QStringLiteral("/broken.js");
    const QString cutShort = dir.path() + QStringLiteral("/cut.js");
    filetest::put(text, QStringLiteral("const ü = '€';\n").toUtf8());
    filetest::put(broken, QByteArray("ok \xff\xfe"));
    // The sign '€' takes three bytes in UTF-8, e2 82 ac; here only two are written, so the text
    // stops inside a character.
    filetest::put(cutShort, QByteArray("ends in \xe2\x82"));

    EXPECT_EQ(awaitTask(readTextFileTask(text)), QStringLiteral("const ü = '€';\n"));
    EXPECT_EQ(awaitTask(readTextFileTask(dir.path() + QStringLiteral("/missing.js"))), std::nullopt);
    EXPECT_THROW((void)awaitTask(readTextFileTask(broken)), FormatException);
    EXPECT_THROW((void)awaitTask(readTextFileTask(cutShort)), FormatException);
    EXPECT_THROW((void)awaitTask(readTextFileTask(dir.path())), FileSystemException);
}

TEST(FileReadingTest, InfoGivesSizeAndOnlyRealTimes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/rules.yaml");
    filetest::put(path, QByteArray(1234, 'x'));

    const struct
    {
        qint64 modified;
        // False for a time within 1970: the info must then leave the time out, yet still give the
        // size.
        bool hasTime;
    } cases[] = {
        {0, false},
        {86400 * 200, false},       // still 1970
        {86400 * 400, true},        // 1971
        {1714547000, true},
    };
    for (const auto &c : cases) {
        filetest::setModified(path, c.modified);
        const auto info = getFileInfo(path);
        // Stops the test before the lines below dereference an empty optional.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->size, 1234);
        EXPECT_EQ(info->lastModified.has_value(), c.hasTime) << c.modified;
        if (c.hasTime) {
            EXPECT_EQ(info->lastModified->toSecsSinceEpoch(), c.modified);
        }
    }
    EXPECT_EQ(getFileInfo(dir.path() + QStringLiteral("/missing")), std::nullopt);
    EXPECT_EQ(getFileInfo(dir.path()), std::nullopt);
}

} // namespace
