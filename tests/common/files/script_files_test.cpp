/*
 * Saves scripts into the application's home and reads them back, checking path, text, file mode
 * and the updated time stamp. The second test swaps the scripts folder for a link to show that
 * save throws instead of writing through it.
 */
#include "app/common/files/app_path.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/files/script_files.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The stamp lies far in the past so that any save is strictly later, and the order differs from
// zero so that losing it would show.
Script oldScript()
{
    return Script::create(QStringLiteral("Rewrite")).copyWith([](Script &s) {
        s.lastUpdateTime = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        s.order = 2;
    });
}

TEST(ScriptFilesTest, SaveWritesTheFileAndStampsTheScript)
{
    const Script script = oldScript();
    const QString path = awaitTask(ScriptExt::path(script));
    EXPECT_EQ(path, awaitTask(appPath().homeDirPath()) + QStringLiteral("/scripts/%1.js").arg(script.id));
    EXPECT_EQ(awaitTask(ScriptExt::content(script)), std::nullopt);
    EXPECT_EQ(awaitTask(ScriptExt::fileInfo(script)), std::nullopt);

    const Script saved = awaitTask(ScriptExt::save(script, QStringLiteral("function main(c) { return c; }")));
    EXPECT_GT(saved.lastUpdateTime, script.lastUpdateTime);
    // With the old time put back the copies must be equal, so save changes no other field.
    EXPECT_EQ(saved.copyWith([&](Script &s) { s.lastUpdateTime = script.lastUpdateTime; }), script);
    EXPECT_EQ(awaitTask(ScriptExt::content(saved)), QStringLiteral("function main(c) { return c; }"));
    EXPECT_EQ(filetest::modeOf(path), 0600);

    (void)awaitTask(ScriptExt::save(saved, QStringLiteral("ü")));
    EXPECT_EQ(awaitTask(ScriptExt::content(saved)), QStringLiteral("ü"));
    const auto info = awaitTask(ScriptExt::fileInfo(saved));
    ASSERT_TRUE(info);
    // The letter takes two bytes in UTF-8. A size of 2 also shows that nothing of the longer first
    // text remains.
    EXPECT_EQ(info->size, 2);
    EXPECT_TRUE(info->lastModified);
}

TEST(ScriptFilesTest, SaveRefusesAScriptsFolderThatLeadsOutOfTheHome)
{
    const QString scripts = awaitTask(appPath().scriptsDirPath());
    const QString moved = scripts + QStringLiteral(".kept");
    QTemporaryDir outside;
    // Other tests may have filled this folder, so it is set aside and put back at the end. The
    // link needs its name free.
    if (QFileInfo::exists(scripts)) {
        ASSERT_TRUE(QDir().rename(scripts, moved));
    }
    ASSERT_TRUE(QFile::link(outside.path(), scripts));

    const Script script = oldScript();
    EXPECT_THROW((void)awaitTask(ScriptExt::save(script, QStringLiteral("x"))), MessageException);
    EXPECT_TRUE(QDir(outside.path()).isEmpty());

    // This removes the link and not the folder it points to, and it must come before the rename
    // that needs the name.
    QFile::remove(scripts);
    if (QFileInfo::exists(moved))
        QDir().rename(moved, scripts);
}

} // namespace
