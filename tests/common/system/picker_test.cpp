/*
 * Drives Picker with scripted dialogs and checks what it hands to them and what it does with their
 * answers. Each test sets an answer on the recording service, calls the picker, and then looks at
 * the recorded arguments and at files in a temporary directory. The work around the dialogs is the
 * real subject: choosing the start folder, writing and deleting files, and reading a QR code from
 * an image.
 */
#include "app/common/system/picker.h"

#include "app/common/files/app_path.h"
#include "app/foundation/base/message_exception.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The dialogs as a test drives them: records what they were given and
// answers as told.
class RecordingPickerService : public FilePickerService
{
public:
    // Copies: the task would move from a member it is handed.
    QCoro::Task<std::optional<PickedFile>> pickFile() override { co_return std::optional<PickedFile>(picked); }

    QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes, QString initialDirectory) override
    {
        // Recorded before the failure switch is looked at, so a failing dialog leaves its
        // arguments behind too.
        saves.append({fileName, bytes, initialDirectory});
        // Since this is a coroutine, the exception does not leave the call itself. The task keeps
        // it and throws it to whoever awaits the result.
        if (failSave)
            throw std::runtime_error("the dialog failed");
        co_return std::optional<QString>(saveAnswer);
    }

    QCoro::Task<std::optional<PickedFile>> pickFileIn(PickKind kind, QString initialDirectory) override
    {
        opens.append({kind, initialDirectory});
        co_return std::optional<PickedFile>(picked);
    }

    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::optional<QString>(image); }

    QList<std::pair<PickKind, QString>> opens;

    struct Save
    {
        QString fileName;
        QByteArray bytes;
        QString initialDirectory;
    };
    QList<Save> saves;
    // Without a value the dialog counts as cancelled, which is the state at the start of a test.
    std::optional<QString> saveAnswer;
    bool failSave = false;
    std::optional<PickedFile> picked;
    std::optional<QString> image;
};

class PickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The fixture keeps its own reference to the service, so an answer changed in the middle
        // of a test applies to the picker's next call.
        picker.setService(service);
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPickerService> service = std::make_shared<RecordingPickerService>();
    Picker picker;
};

TEST_F(PickerTest, SaveFileOpensTheDialogInDownloadsAndWritesAFileAnswer)
{
    const QString target = dir.filePath("chosen/profile.yaml");
    // The service only records the bytes, so the file found at the target was written by the
    // picker. The folder chosen does not exist beforehand and has to be created as well.
    service->saveAnswer = QUrl::fromLocalFile(target).toString();
    EXPECT_EQ(awaitTask(picker.saveFile("profile.yaml", "proxies: []\n")), service->saveAnswer);
    ASSERT_EQ(service->saves.size(), 1);
    EXPECT_EQ(service->saves[0].fileName, "profile.yaml");
    EXPECT_EQ(service->saves[0].initialDirectory, awaitTask(appPath().downloadDirPath()));
    EXPECT_EQ(filetest::contentOf(target), "proxies: []\n");

    // A location that is no file is left to the dialog.
    service->saveAnswer = "content://documents/7";
    EXPECT_EQ(awaitTask(picker.saveFile("a.txt", "x")), "content://documents/7");
    service->saveAnswer.reset();
    EXPECT_EQ(awaitTask(picker.saveFile("a.txt", "x")), std::nullopt);
}

TEST_F(PickerTest, TheOpenDialogStartsInDownloadsWithTheKindAskedFor)
{
    service->picked = PickedFile{QStringLiteral("p.yaml"), dir.filePath(QStringLiteral("p.yaml"))};
    const std::optional<PickedFile> profile = awaitTask(picker.pickerFile(PickKind::profile));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->path, service->picked->path);
    // Called without a kind, which must reach the dialog as any, the second pair in the list
    // below.
    EXPECT_TRUE(awaitTask(picker.pickerFile()));
    const QString downloads = awaitTask(appPath().downloadDirPath());
    // The expected folder below comes from downloadDirPath itself, so this rules out separately
    // that it is merely the working directory.
    EXPECT_NE(downloads, QDir::currentPath());
    EXPECT_EQ(service->opens, (QList<std::pair<PickKind, QString>>{{PickKind::profile, downloads},
                                                                    {PickKind::any, downloads}}));
}

// The source must be gone after a cancelled, a successful and a failed save alike. Each round puts
// it back, since the one before has removed it.
TEST_F(PickerTest, SaveFileWithPathDeletesItsSourceOnEveryWayOut)
{
    const QString source = dir.filePath("export/log.txt");
    filetest::put(source, "line\n");
    service->saveAnswer.reset(); // cancelled
    EXPECT_EQ(awaitTask(picker.saveFileWithPath("log.txt", source)), std::nullopt);
    // The bytes reached the dialog although it was cancelled, so the source is read before the
    // dialog opens.
    EXPECT_EQ(service->saves.last().bytes, "line\n");
    EXPECT_FALSE(filetest::exists(source));

    filetest::put(source, "line\n");
    service->saveAnswer = QUrl::fromLocalFile(dir.filePath("saved.txt")).toString();
    EXPECT_EQ(awaitTask(picker.saveFileWithPath("log.txt", source)), service->saveAnswer);
    EXPECT_FALSE(filetest::exists(source));

    filetest::put(source, "line\n");
    service->failSave = true;
    EXPECT_THROW(awaitTask(picker.saveFileWithPath("log.txt", source)), std::runtime_error);
    EXPECT_FALSE(filetest::exists(source));

    // A missing source is saved empty, and is gone afterwards as well.
    service->failSave = false;
    // Neither the file nor its folders exist. The dialog still gets a save, with empty contents,
    // and the location answered in the round before still applies.
    const QString missing = dir.filePath("new/folder/empty.txt");
    awaitTask(picker.saveFileWithPath("empty.txt", missing));
    EXPECT_EQ(service->saves.last().bytes, QByteArray());
    EXPECT_FALSE(filetest::exists(missing));
}

TEST_F(PickerTest, PickedFilesReadTheirBytes)
{
    EXPECT_EQ(awaitTask(picker.pickerFile()), std::nullopt);
    // The length is given because the data begins with a zero byte; without it QByteArray would
    // stop there and be empty.
    filetest::put(dir.filePath("a.bin"), QByteArray("\x00\x01\x02", 3));
    service->picked = PickedFile{"a.bin", dir.filePath("a.bin")};
    const std::optional<PickedFile> picked = awaitTask(picker.pickerFile());
    ASSERT_TRUE(picked);
    EXPECT_EQ(awaitTask(picked->readBytes()), QByteArray("\x00\x01\x02", 3));
    EXPECT_THROW(awaitTask(PickedFile{"gone", dir.filePath("gone")}.readBytes()), std::runtime_error);
}

TEST_F(PickerTest, WithoutAnInstalledServiceEveryDialogFails)
{
    Picker bare;
    // A std::logic_error marks a missing set-up and is not caught by handlers for the
    // std::runtime_error that a failing dialog throws here.
    EXPECT_THROW(awaitTask(bare.pickerFile()), std::logic_error);
    EXPECT_THROW(awaitTask(bare.pickerConfigQRCode()), std::logic_error);
}

TEST_F(PickerTest, AConfigQrCodeGivesItsProfileAddress)
{
    // Cancelling gives no value and is not an error. This stands before the check for qrencode, so
    // it runs on machines without that program too.
    EXPECT_EQ(awaitTask(picker.pickerConfigQRCode()), std::nullopt); // nothing picked

    const QString qrencode = QStandardPaths::findExecutable("qrencode");
    if (qrencode.isEmpty())
        GTEST_SKIP() << "skipped: qrencode is missing";
    const QString image = dir.filePath("code.png");
    // Makes a real image, so the test covers reading the code as well as taking the profile
    // address out of the link in it.
    ASSERT_EQ(QProcess::execute(qrencode, {"-o", image, "-s", "6",
                                           "clash://install-config?url=https%3A%2F%2Fa.example%2Fs"}),
              0);
    service->image = image;
    EXPECT_EQ(awaitTask(picker.pickerConfigQRCode()), "https://a.example/s");
}

// One image is readable but holds no code, the other is not an image at all. Both must end in the
// same message for the user.
TEST_F(PickerTest, AnImageWithoutAUsableCodeAsksForAValidOne)
{
    const QString blank = dir.filePath("blank.png");
    QImage white(200, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(blank));
    filetest::put(dir.filePath("broken.png"), "not an image");
    for (const QString &image : {blank, dir.filePath("broken.png")}) {
        service->image = image;
        // EXPECT_THROW would check only the type, and the message matters here too. ADD_FAILURE
        // notes a missing exception and lets the loop go on to the next image.
        try {
            awaitTask(picker.pickerConfigQRCode());
            ADD_FAILURE() << "no failure for " << image.toStdString();
        } catch (const MessageException &error) {
            EXPECT_EQ(error.message(), "pleaseUploadValidQrcode");
        }
    }
}

} // namespace
