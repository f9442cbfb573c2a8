/*
 * Exports the log list through a recording save dialog and checks what the dialog is offered, what
 * the caller gets back and that no temporary file remains. The fixture installs the dialog in the
 * process-wide picker, adds entries through the logs notifier and awaits the export. A chosen path
 * gives true, no path gives false, and an exception from the dialog passes through to the caller.
 */
#include "app/common/files/app_path.h"
#include "app/common/system/picker.h"
#include "app/providers/app_state_cells.h"
#include "tests/providers/providers_test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A save dialog that keeps what it was offered and answers as told.
class RecordingSaveDialog : public FilePickerService
{
public:
    QString offeredName;
    QByteArray offeredBytes;
    QString offeredFolder;
    std::optional<QString> answer;
    bool fails = false;

    QCoro::Task<std::optional<PickedFile>> pickFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes, QString folder) override
    {
        offeredName = fileName;
        offeredBytes = bytes;
        offeredFolder = folder;
        // Thrown only after the offer is recorded. As this is a coroutine, the exception surfaces
        // where the task is awaited, not at the call.
        if (fails)
            throw std::runtime_error("the dialog broke");
        co_return answer;
    }
};

class LogExportTest : public ::testing::Test
{
protected:
    // `dialog` is already built here, as member initialisers run before the constructor body.
    LogExportTest() { picker().setService(dialog); }
    // The picker outlives the test, so it must not keep this dialog for the next one.
    ~LogExportTest() override { picker().setService(nullptr); }

    bool exportLogs() { return awaitTask(cells.notifier(logsProvider).exportLogs()); }
    void add(LogLevel level, const QString &payload, const QString &dateTime)
    {
        cells.notifier(logsProvider)
            .add(std::make_shared<const Log>(Log{.logLevel = level, .payload = payload, .dateTime = dateTime}));
    }
    // Looks at plain files only, so directories under the temporary path do not count.
    [[nodiscard]] QStringList temporaryFiles() const
    {
        return QDir(awaitTask(appPath().tempPath())).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    std::shared_ptr<RecordingSaveDialog> dialog = std::make_shared<RecordingSaveDialog>();
    cells::ProviderContainer cells;
};

} // namespace

TEST_F(LogExportTest, OffersTheLinesOldestFirstUnderTheDatedName)
{
    add(LogLevel::error, QStringLiteral("boom"), QStringLiteral("2025-03-04 05:06:07"));
    add(LogLevel::info, QStringLiteral("next"), QStringLiteral("2025-03-04 05:06:08"));
    dialog->answer = QStringLiteral("/chosen/place.log");

    EXPECT_TRUE(exportLogs());
    // Lines are joined by a newline with none after the last, in the order they were added.
    EXPECT_EQ(dialog->offeredBytes, "Log(logLevel: LogLevel.error, payload: boom, dateTime: 2025-03-04 05:06:07)\n"
                                    "Log(logLevel: LogLevel.info, payload: next, dateTime: 2025-03-04 05:06:08)");
    EXPECT_EQ(dialog->offeredName,
              QStringLiteral("Larkmoor_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ".log");
    EXPECT_EQ(dialog->offeredFolder, awaitTask(appPath().downloadDirPath()));
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(LogExportTest, AnEmptyListIsOfferedAsAnEmptyFileAndADismissedDialogGivesFalse)
{
    // `answer` is left unset, which is how the dialog reports being dismissed.
    EXPECT_FALSE(exportLogs());
    EXPECT_EQ(dialog->offeredBytes, QByteArray());
    EXPECT_FALSE(dialog->offeredName.isEmpty()) << "offered all the same";
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(LogExportTest, AFailingDialogReachesTheCallerAndLeavesNoTemporaryFile)
{
    add(LogLevel::warning, QStringLiteral("w"), QStringLiteral("2025-03-04 05:06:07"));
    dialog->fails = true;
    EXPECT_THROW(exportLogs(), std::runtime_error);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}
