#pragma once

// The desktop file picker: the widget form of QFileDialog, opened
// window-modal over the main window and awaited without a nested event
// loop, so it also runs offscreen. It takes the colours of the program's
// look, so a dark program gets a dark dialog.

#include "app/common/system/picker.h"

#include <QPointer>
#include <QWidget>

class DesktopFilePicker final : public FilePickerService
{
public:
    // `window` is the window the dialogs open over; without one they open
    // as windows of their own.
    explicit DesktopFilePicker(QWidget *window = nullptr);

    // Starts in the home folder.
    [[nodiscard]] QCoro::Task<std::optional<PickedFile>> pickFile() override;
    [[nodiscard]] QCoro::Task<std::optional<PickedFile>> pickFileIn(PickKind kind, QString initialDirectory) override;
    // Writes the bytes atomically to the chosen file.
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes,
                                                               QString initialDirectory) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> pickImage() override;

private:
    QPointer<QWidget> _window;
};
