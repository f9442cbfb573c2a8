#include "app/ui_services/file_picker.h"

#include "app/common/files/file_ops.h"
#include "app/l10n/l10n.h"
#include "app/providers/dialogs.h"
#include "platform/ui/look/look.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPalette>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <coroutine>
#include <memory>
#include <utility>

namespace file_picker_detail {

// The look's colours in the roles the dialog's widgets paint with.
QPalette paletteOf(const ui::Look &look)
{
    const auto c = [&look](ui::ColorRole role) { return look.color(role); };
    using S = colour::ColorScheme;
    QPalette palette;
    palette.setColor(QPalette::Window, c(&S::surface));
    palette.setColor(QPalette::WindowText, c(&S::onSurface));
    palette.setColor(QPalette::Base, c(&S::surfaceContainerLow));
    palette.setColor(QPalette::AlternateBase, c(&S::surfaceContainer));
    palette.setColor(QPalette::Text, c(&S::onSurface));
    palette.setColor(QPalette::PlaceholderText, c(&S::onSurfaceVariant));
    palette.setColor(QPalette::Button, c(&S::surfaceContainerHigh));
    palette.setColor(QPalette::ButtonText, c(&S::onSurface));
    palette.setColor(QPalette::BrightText, c(&S::error));
    palette.setColor(QPalette::Highlight, c(&S::primary));
    palette.setColor(QPalette::HighlightedText, c(&S::onPrimary));
    palette.setColor(QPalette::ToolTipBase, c(&S::inverseSurface));
    palette.setColor(QPalette::ToolTipText, c(&S::surface));
    palette.setColor(QPalette::Link, c(&S::primary));
    palette.setColor(QPalette::Light, c(&S::surfaceBright));
    palette.setColor(QPalette::Midlight, c(&S::surfaceContainerHighest));
    palette.setColor(QPalette::Mid, c(&S::outlineVariant));
    palette.setColor(QPalette::Dark, c(&S::outline));
    palette.setColor(QPalette::Shadow, c(&S::shadow));
    QColor disabled = c(&S::onSurface);
    disabled.setAlphaF(0.38f);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

// The widget form of the dialog over `window`, deleted once it is closed,
// in the colours of the program's look. Qt's own overwrite question would
// run a nested event loop, so the save dialog leaves it to `saveFile`.
QFileDialog *makeDialog(QWidget *window, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(window);
    dialog->setPalette(paletteOf(*ui::Look::current()));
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
    return pickFileIn(PickKind::any, QDir::homePath());
}

QCoro::Task<std::optional<PickedFile>> DesktopFilePicker::pickFileIn(PickKind kind, QString initialDirectory)
{
    QFileDialog *dialog = makeDialog(_window, QFileDialog::AcceptOpen);
    // A folder that is gone opens the home folder, never the working one.
    dialog->setDirectory(QFileInfo(initialDirectory).isDir() ? initialDirectory : QDir::homePath());
    const QString allFiles = QStringLiteral("All files (*)");
    if (kind == PickKind::profile)
        dialog->setNameFilters({QStringLiteral("Profiles (*.yaml *.yml)"), allFiles});
    else
        dialog->setNameFilter(allFiles);
    const std::optional<QString> path = co_await chosenIn(dialog);
    if (!path)
        co_return std::nullopt;
    co_return PickedFile{QFileInfo(*path).fileName(), *path};
}

QCoro::Task<std::optional<QString>> DesktopFilePicker::pickImage()
{
    QFileDialog *dialog = makeDialog(_window, QFileDialog::AcceptOpen);
    dialog->setDirectory(QDir::homePath());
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
        dialog->setDirectory(QFileInfo(directory).isDir() ? directory : QDir::homePath());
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
