#include "app/common/ui/service/file_picker.h"

#include "app/common/files/file_ops.h"
#include "app/l10n/l10n.h"
#include "app/providers/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <coroutine>
#include <memory>
#include <utility>

namespace file_picker_detail {

// The widget form of the dialog over `window`, deleted once it is closed.
// Qt's own overwrite question would run a nested event loop, so the save
// dialog leaves it to `saveFile`.
QFileDialog *makeDialog(QWidget *window, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(window);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    return dialog;
}

// Resumes its awaiter once the dialog is closed or gone, whichever comes
// first.
class DialogClosed final
{
public:
    explicit DialogClosed(QFileDialog *dialog)
        : _dialog(dialog)
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return !_dialog; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        auto waiting = std::make_shared<std::coroutine_handle<>>(awaiting);
        const auto resumeOnce = [waiting] {
            if (const std::coroutine_handle<> handle = std::exchange(*waiting, {}))
                handle.resume();
        };
        QObject::connect(_dialog, &QDialog::finished, resumeOnce);
        QObject::connect(_dialog, &QObject::destroyed, resumeOnce);
    }
    void await_resume() const noexcept {}

private:
    QPointer<QFileDialog> _dialog;
};

// Opens `dialog` and answers the file chosen in it; none when it is
// rejected or goes with its window. Nothing waits in a loop of its own.
QCoro::Task<std::optional<QString>> chosenIn(QFileDialog *dialog)
{
    auto chosen = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString &file) { *chosen = file; });
    QObject::connect(dialog, &QDialog::rejected, dialog, [chosen] { chosen->reset(); });
    dialog->open();
    co_await DialogClosed(dialog);
    co_return *chosen;
}

// "Images (*.png *.jpg …)" of every format Qt reads here.
QString imageFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return QStringLiteral("Images (%1)").arg(patterns.join(u' '));
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileSystemException(QStringLiteral("Cannot write file"), path, errno);
}

} // namespace file_picker_detail

using namespace file_picker_detail;

DesktopFilePicker::DesktopFilePicker(QWidget *window)
    : _window(window)
{
}

QCoro::Task<std::optional<PickedFile>> DesktopFilePicker::pickFile()
{
    const std::optional<QString> path = co_await chosenIn(makeDialog(_window, QFileDialog::AcceptOpen));
    if (!path)
        co_return std::nullopt;
    co_return PickedFile{QFileInfo(*path).fileName(), *path};
}

QCoro::Task<std::optional<QString>> DesktopFilePicker::pickImage()
{
    QFileDialog *dialog = makeDialog(_window, QFileDialog::AcceptOpen);
    dialog->setNameFilter(imageFilter());
    co_return co_await chosenIn(dialog);
}

QCoro::Task<std::optional<QString>> DesktopFilePicker::saveFile(QString fileName, QByteArray bytes,
                                                                QString initialDirectory)
{
    QString directory = initialDirectory;
    QString proposed = fileName;
    while (true) {
        QFileDialog *dialog = makeDialog(_window, QFileDialog::AcceptSave);
        if (!directory.isEmpty())
            dialog->setDirectory(directory);
        dialog->selectFile(proposed);
        const std::optional<QString> path = co_await chosenIn(dialog);
        if (!path)
            co_return std::nullopt;
        const QFileInfo target(*path);
        if (target.exists()) {
            // Replacing a file is asked about in the app's own dialog; any
            // answer but "Replace" goes back to the save dialog there.
            const AppLocalizations &texts = currentAppLocalizations();
            MessageDialog question;
            question.text = texts.existsTip(target.fileName());
            question.confirmText = texts.replace();
            if (co_await dialogs().showMessage(question) != true) {
                directory = target.absolutePath();
                proposed = target.fileName();
                continue;
            }
        }
        writeAtomically(*path, bytes);
        co_return QUrl::fromLocalFile(target.absoluteFilePath()).toString();
    }
}
