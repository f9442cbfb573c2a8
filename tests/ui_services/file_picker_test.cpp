#include "app/ui_services/file_picker.h"

#include "app/providers/dialogs.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/screen_scene.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QPalette>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace filepickertest {

// The file dialog open now among the top-level widgets; null when none is.
QFileDialog *shownDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The file dialog once one is open; null when none opens before the hang
// guard.
QFileDialog *openDialog()
{
    return spinUntil([] { return shownDialog() != nullptr; }) ? shownDialog() : nullptr;
}

// Chooses `path` in the dialog and accepts it, as its Open or Save button does.
void choose(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept();
}

// Answers every message with a preset value and keeps what it was asked.
class AnsweringDialogs final : public Dialogs
{
public:
    explicit AnsweringDialogs(std::optional<bool> answer)
        : _answer(answer)
    {
    }
    void showNotifier(const QString &, MessageLevel, std::optional<MessageActionState>) override {}
    QCoro::Task<std::optional<bool>> showMessage(MessageDialog dialog) override
    {
        asked.append(dialog);
        co_return _answer;
    }

    QList<MessageDialog> asked;

private:
    std::optional<bool> _answer;
};

ino_t inodeOf(const QString &path)
{
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_ino;
}

struct PickerScene
{
    PickerScene()
    {
        window.resize(600, 400);
        window.show();
        path = folder.filePath(QStringLiteral("profile.yaml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("proxies: []\n");
    }
    ~PickerScene()
    {
        // A dialog a failed case left open goes with the window.
        if (QFileDialog *dialog = shownDialog())
            dialog->reject();
        runPosted();
    }

    QWidget window;
    DesktopFilePicker picker{&window};
    QTemporaryDir folder;
    QString path;
};

TEST(DesktopFilePicker, AnOpenDialogIsWindowModalOverTheWindowAndTheLoopKeepsRunning)
{
    PickerScene scene;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();

    std::optional<std::optional<PickedFile>> picked;
    auto task = storeResult(scene.picker.pickFile(), picked);
    // The call came back with its dialog open: nothing waits inside it.
    QFileDialog *dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(picked.has_value());
    EXPECT_EQ(dialog->parentWidget(), &scene.window);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    const int before = ticks;
    EXPECT_TRUE(spinUntil([&] { return ticks > before; }));
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    runPosted();
}

TEST(DesktopFilePicker, AcceptedAnswersTheFileAndRejectedAnswersNone)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "rejected");
        PickerScene scene;
        std::optional<std::optional<PickedFile>> picked;
        auto task = storeResult(scene.picker.pickFile(), picked);
        QFileDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        if (accept) {
            choose(dialog, scene.path);
        } else {
            dialog->reject();
        }
        runPosted();
        ASSERT_TRUE(picked.has_value());
        if (accept) {
            ASSERT_TRUE(picked->has_value());
            EXPECT_EQ((*picked)->name, QStringLiteral("profile.yaml"));
            EXPECT_EQ((*picked)->path, scene.path);
        } else {
            EXPECT_FALSE(picked->has_value());
        }
        EXPECT_EQ(shownDialog(), nullptr);
    }
}

// The dialog starts in the folder it is given (or home, never the working
// folder), offers profiles first and takes the program's dark look.
TEST(DesktopFilePicker, AProfileIsPickedFromTheGivenFolderAmongYamlFilesInTheProgramsLook)
{
    ScreenScene scene("file-picker", {.brightness = colour::Brightness::dark});
    DesktopFilePicker picker{&scene.window()};
    QTemporaryDir downloads;
    struct Case
    {
        const char *name;
        PickKind kind;
        QString folder;
        QString opened;
        QStringList filters;
    };
    const Case cases[] = {
        {"profile", PickKind::profile, downloads.path(), downloads.path(),
         {QStringLiteral("Profiles (*.yaml *.yml)"), QStringLiteral("All files (*)")}},
        {"any file", PickKind::any, downloads.path(), downloads.path(), {QStringLiteral("All files (*)")}},
        {"a folder that is gone", PickKind::any, downloads.filePath(QStringLiteral("gone")), QDir::homePath(),
         {QStringLiteral("All files (*)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<PickedFile>> picked;
        auto task = storeResult(picker.pickFileIn(c.kind, c.folder), picked);
        QFileDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(c.opened).absolutePath());
        EXPECT_EQ(dialog->nameFilters(), c.filters);
        EXPECT_EQ(dialog->selectedNameFilter(), c.filters.first());
        EXPECT_LT(dialog->palette().color(QPalette::Window).lightness(), 80) << "dark as the program";
        EXPECT_GT(dialog->palette().color(QPalette::WindowText).lightness(), 170);
        dialog->reject();
        runPosted();
    }
    // Without a folder the dialog opens the home folder.
    std::optional<std::optional<PickedFile>> picked;
    auto task = storeResult(picker.pickFile(), picked);
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::home().absolutePath());
    EXPECT_NE(dialog->directory().absolutePath(), QDir::current().absolutePath());
    dialog->reject();
    runPosted();
}

TEST(DesktopFilePicker, AnImageIsPickedAmongTheImageFormats)
{
    PickerScene scene;
    const QString image = scene.folder.filePath(QStringLiteral("code.png"));
    QFile(image).open(QIODevice::WriteOnly);
    std::optional<std::optional<QString>> picked;
    auto task = storeResult(scene.picker.pickImage(), picked);
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    const QString filter = dialog->nameFilters().join(u';');
    for (const char *pattern : {"*.png", "*.jpg", "*.bmp"})
        EXPECT_TRUE(filter.contains(QLatin1String(pattern))) << qPrintable(filter);
    EXPECT_FALSE(filter.contains(QLatin1String("*.yaml")));
    choose(dialog, image);
    runPosted();
    ASSERT_TRUE(picked && *picked);
    EXPECT_EQ(**picked, image);
}

TEST(DesktopFilePicker, SaveAsProposesTheNameAndWritesTheBytesAtTheChosenPath)
{
    PickerScene scene;
    const QByteArray bytes("name: \xE2\x9C\x93\r\n\0tail", 16);
    std::optional<std::optional<QString>> saved;
    auto task = storeResult(scene.picker.saveFile(QStringLiteral("export.yaml"), bytes, scene.folder.path()), saved);
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(scene.folder.path()).absolutePath());
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().front()).fileName(), QStringLiteral("export.yaml"));

    const QString chosen = scene.folder.filePath(QStringLiteral("elsewhere.yaml"));
    choose(dialog, chosen);
    runPosted();
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(**saved, QUrl::fromLocalFile(chosen).toString());
    EXPECT_EQ(QUrl(**saved).scheme(), QStringLiteral("file"));
    QFile written(chosen);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    // Nothing but the two files: no temporary copy is left behind.
    EXPECT_EQ(QDir(scene.folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(DesktopFilePicker, AnExistingFileIsReplacedWholeOnlyAfterReplace)
{
    for (const std::optional<bool> answer : {std::optional<bool>(true), std::optional<bool>(false),
                                             std::optional<bool>()}) {
        SCOPED_TRACE(answer ? (*answer ? "replace" : "cancel") : "dismissed");
        PickerScene scene;
        const std::shared_ptr<AnsweringDialogs> asking = std::make_shared<AnsweringDialogs>(answer);
        const std::shared_ptr<Dialogs> previous = installDialogs(asking);
        const ino_t before = inodeOf(scene.path);
        std::optional<std::optional<QString>> saved;
        auto task = storeResult(scene.picker.saveFile(QStringLiteral("profile.yaml"), "new", scene.folder.path()),
                                saved);
        QFileDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        choose(dialog, scene.path);
        runPosted();
        ASSERT_EQ(asking->asked.size(), 1);
        EXPECT_TRUE(asking->asked.front().text.contains(QStringLiteral("profile.yaml")));
        QFile file(scene.path);
        if (answer == true) {
            ASSERT_TRUE(saved && *saved);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("new"));
            // Written beside and renamed over the old file, never in place.
            EXPECT_NE(inodeOf(scene.path), before);
        } else {
            // Back in the save dialog, on the same name; leaving it keeps the file.
            EXPECT_FALSE(saved.has_value());
            QFileDialog *again = openDialog();
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(QFileInfo(again->selectedFiles().value(0)).fileName(), QStringLiteral("profile.yaml"));
            again->reject();
            runPosted();
            ASSERT_TRUE(saved.has_value());
            EXPECT_FALSE(saved->has_value());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("proxies: []\n"));
        }
        installDialogs(previous);
    }
}

TEST(DesktopFilePicker, ADialogThatGoesWithItsWindowAnswersNone)
{
    auto scene = std::make_unique<PickerScene>();
    std::optional<std::optional<PickedFile>> picked;
    auto task = storeResult(scene->picker.pickFile(), picked);
    ASSERT_NE(openDialog(), nullptr);
    scene.reset();
    ASSERT_TRUE(picked.has_value());
    EXPECT_FALSE(picked->has_value());
}

} // namespace filepickertest
