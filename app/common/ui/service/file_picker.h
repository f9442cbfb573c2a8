#pragma once

// The desktop file picker: the widget form of QFileDialog, opened
// window-modal over the main window and awaited without a nested event
// loop, so it also runs offscreen.

#include "app/common/system/picker.h"

#include <QPointer>
#include <QWidget>

class DesktopFilePicker final : public FilePickerService
{
public:
    // `window` is the window the dialogs open over; without one they open
    // as windows of their own.
    explicit DesktopFilePicker(QWidget *window = nullptr);

    [[nodiscard]] QCoro::Task<std::optional<PickedFile>> pickFile() override;
    // Writes the bytes atomically to the chosen file.
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes,
                                                               QString initialDirectory) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> pickImage() override;

private:
    QPointer<QWidget> _window;
};
