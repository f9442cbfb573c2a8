#pragma once

// The open and save dialogs and the image picker, and the import of a
// profile address from a QR-code picture. The dialogs themselves are a
// service that the widget layer implements and installs at start-up.

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// A file the user picked.
struct PickedFile
{
    QString name;
    QString path;

    // Its content, read on a worker. Raises FileSystemException.
    [[nodiscard]] QCoro::Task<QByteArray> readBytes() const;
};

// What an open dialog offers first; every kind lets any file be chosen.
enum class PickKind {
    any,
    profile, // *.yaml *.yml, then all files
};

class FilePickerService
{
public:
    virtual ~FilePickerService() = default;

    // The open dialog for one file of any type; none when cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<PickedFile>> pickFile() = 0;
    // The same, offering the files of `kind` first and starting in
    // `initialDirectory`; services without kinds or folders open `pickFile`.
    [[nodiscard]] virtual QCoro::Task<std::optional<PickedFile>> pickFileIn(PickKind kind, QString initialDirectory)
    {
        Q_UNUSED(kind);
        Q_UNUSED(initialDirectory);
        return pickFile();
    }
    // The save dialog, suggesting `fileName` in `initialDirectory`: writes
    // `bytes` to the chosen file and answers its URI; none when cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes,
                                                                       QString initialDirectory) = 0;
    // The image picker: the path of the chosen image; none when cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> pickImage() = 0;
};

class Picker
{
public:
    void setService(std::shared_ptr<FilePickerService> service) { _service = std::move(service); }

    // The open dialog in the downloads folder, the files of `kind` first.
    [[nodiscard]] QCoro::Task<std::optional<PickedFile>> pickerFile(PickKind kind = PickKind::any);
    // The save dialog in the downloads folder; a "file" URI answered is
    // also written here. Gives the dialog's answer.
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes);
    // The save dialog with the bytes of the file at `path` (made empty when
    // missing), which is deleted afterwards, whatever the dialog answered.
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveFileWithPath(QString fileName, QString path);
    // The profile address of the QR code in a picked image; none when no
    // image is picked. Raises MessageException `pleaseUploadValidQrcode`
    // when the image holds no QR code with one, and MessageException "Cannot
    // read the QR code: ..." when the QR code reader cannot be loaded.
    [[nodiscard]] QCoro::Task<std::optional<QString>> pickerConfigQRCode();

private:
    [[nodiscard]] FilePickerService &service() const;
    // The service's save dialog in the downloads folder.
    [[nodiscard]] QCoro::Task<std::optional<QString>> openSaveDialog(QString fileName, QByteArray bytes);

    std::shared_ptr<FilePickerService> _service;
};

Picker &picker();
