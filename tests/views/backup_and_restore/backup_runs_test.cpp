// Backups from the page over a real database file in the test's home: to
// rclone on 127.0.0.1, to the test HTTP server that refuses the upload, and
// to the save dialog that the user cancels.

#include "app/views/backup_and_restore/backup_and_restore_view.h"

#include "app/common/files/app_path.h"
#include "app/common/system/picker.h"
#include "app/database/backup/backup_archive.h"
#include "app/l10n/l10n.h"
#include "app/models/migration_data.h"
#include "app/providers/settings_cells.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/common/net/dav_test_servers.h"
#include "tests/common/net/test_http_server.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/screen_scene.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace backuprunstest {

// The save dialog, cancelled.
class CancellingPicker final : public FilePickerService
{
public:
    QCoro::Task<std::optional<PickedFile>> pickFile() override { co_return std::optional<PickedFile>(); }
    QCoro::Task<std::optional<QString>> saveFile(QString, QByteArray, QString) override
    {
        ++saves;
        co_return std::optional<QString>();
    }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::optional<QString>(); }

    int saves = 0;
};

class BackupRuns : public providertest::CellsOverDatabaseTest
{
protected:
    void SetUp() override
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        temp = awaitTask(appPath().tempPath());
        picker().setService(pickerService);
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("backup_and_restore"),
            ScreenScene::Options{.overrides = {optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys})}});
        navigator = scene->mount(new ui::Navigator(&scene->window()), QSize(1000, 800));
        page = makeScreen<BackupAndRestore>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        scene->settle();
    }

    void TearDown() override
    {
        root.reset();
        delete navigator.data();
        scene->settle();
        runPosted();
        scene.reset();
        picker().setService(nullptr);
    }

    void bind(const QString &uri)
    {
        scene->container().notifier(davSettingProvider).setValue(
            DAVProps{.uri = uri, .user = QString::fromUtf8(davtest::kDavUser),
                     .password = QString::fromUtf8(davtest::kDavPassword)});
        ASSERT_TRUE(spinUntil([this] { return page->connection().value().has_value(); }));
    }

    [[nodiscard]] const QList<MessageDialog> &messages() const { return notices.recorded().messages(); }

    [[nodiscard]] QStringList workFolders() const
    {
        return QDir(temp).entryList({QStringLiteral("backup*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QString temp;
    std::shared_ptr<CancellingPicker> pickerService = std::make_shared<CancellingPicker>();
    std::unique_ptr<ScreenScene> scene;
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    QPointer<BackupAndRestore> page;
};

TEST_F(BackupRuns, AWebDavBackupLandsOnTheServerAndSaysSo)
{
    using Start = QString (*)(davtest::ServerProcess &, const QString &, QString &, QString &);
    const struct
    {
        const char *name;
        Start start;
        // Where the server keeps what it is sent, below its root.
        const char *served;
    } servers[] = {
        {"rclone, Basic", &davtest::startRclone, "/served"},
        {"lighttpd, Digest", &davtest::startLighttpd, "/www/remote/dav"},
    };
    qsizetype shown = 0;
    for (const auto &server : servers) {
        SCOPED_TRACE(server.name);
        QTemporaryDir served;
        davtest::ServerProcess process;
        QString skip;
        QString failure;
        const QString root = served.filePath(QStringLiteral("dav"));
        const QString base = server.start(process, root, skip, failure);
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        bind(base);
        ASSERT_EQ(page->connection().value(), std::optional<bool>(true));

        awaitTask(page->backupOnWebDAV());

        ASSERT_EQ(messages().size(), shown + 1);
        EXPECT_EQ(messages().last().text, QStringLiteral("Backup successful"));
        EXPECT_EQ(messages().last().title, std::optional<QString>(QStringLiteral("Backup")));
        shown = messages().size();
        const QString archive = root + QLatin1String(server.served) + QStringLiteral("/Larkmoor/backup.zip");
        ASSERT_TRUE(QFile::exists(archive)) << archive.toStdString();
        QTemporaryDir staging;
        EXPECT_NO_THROW(static_cast<void>(awaitTask(readBackupArchive(archive, staging.path()))));
        EXPECT_EQ(workFolders(), QStringList{});
    }
}

TEST_F(BackupRuns, ARefusedUploadShowsTheServersAnswerAndNoSuccess)
{
    TestHttpServer server([](const ReceivedRequest &request) {
        if (request.method == "MKCOL")
            return TestReply{.status = 201};
        if (request.method == "PUT")
            return TestReply{.status = 507};
        return TestReply{.status = 200};
    });
    ASSERT_TRUE(server.start());
    bind(server.url(QStringLiteral("/")));

    awaitTask(page->backupOnWebDAV());

    ASSERT_EQ(messages().size(), 1);
    // The failure's user text, as every run shows a failed request.
    EXPECT_EQ(messages().first().text, QStringLiteral("The server ran into a problem (HTTP 507). Try again later"));
    EXPECT_EQ(messages().first().title, std::optional<QString>(QStringLiteral("Backup")));
    EXPECT_EQ(workFolders(), QStringList{});
}

TEST_F(BackupRuns, CancellingTheSaveDialogShowsNothingAndLeavesNoArchive)
{
    awaitTask(page->backupOnLocal());

    EXPECT_EQ(pickerService->saves, 1);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(workFolders(), QStringList{});
}

} // namespace backuprunstest
