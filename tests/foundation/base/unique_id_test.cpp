/*
 * Checks the makers of random UUIDs, time-based ids, and new files and folders with unique names.
 * The ids are matched against their text form, and the files against a temporary folder that is
 * deleted at the end of the test. Creating something in a folder that does not exist must throw
 * and leave nothing behind.
 */
#include "app/foundation/base/message_exception.h"
#include "app/foundation/base/unique_id.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

TEST(UuidV4, VersionAndVariantPositions)
{
    // The third group starts with 4, the version, and the fourth with 8, 9, a or b, the four hex
    // digits whose top bits are 10, the variant.
    const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = uuidV4();
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(UniqueId, MicrosecondsAndLetters)
{
    // A present-day count of microseconds since 1970 has 16 digits; the eight letters tell apart
    // ids made at the same moment.
    const QRegularExpression shape(QStringLiteral("^\\d{16,}[a-z]{8}$"));
    EXPECT_TRUE(shape.match(uniqueId()).hasMatch()) << uniqueId().toStdString();
}

TEST(UniqueFiles, CreatedNewOwnerOnlyAndDistinct)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSet<QString> names;
    for (int i = 0; i < 20; ++i) {
        const auto file = createUniqueFile(dir.path(), QStringLiteral("work-"), QStringLiteral(".tmp"));
        ASSERT_TRUE(file->isOpen());
        EXPECT_EQ(file->size(), 0);
        // The result is 0 only if none of the listed bits is set.
        EXPECT_EQ(file->permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0);
        EXPECT_TRUE(QFileInfo(file->fileName()).fileName().startsWith(QLatin1String("work-")));
        names.insert(file->fileName());
    }
    EXPECT_EQ(names.size(), 20);

    const QString folder = createUniqueDirectory(dir.path(), QStringLiteral("backup-"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST(UniqueFiles, MissingFolderIsAClearError)
{
    // The unique part makes sure that the folder does not exist already, so the failure comes from
    // the missing parent.
    const QString missing = QDir::temp().filePath(QStringLiteral("no-such-folder-") + uniqueId());
    EXPECT_THROW((void)createUniqueFile(missing), MessageException);
    EXPECT_THROW((void)createUniqueDirectory(missing + QStringLiteral("/inner")), MessageException);
    // Neither call may create the missing parent on the way.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
