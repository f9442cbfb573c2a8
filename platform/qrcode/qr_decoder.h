#pragma once

#include "platform/qrcode/qr_module.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

class QImage;

namespace qrcode {

// The QR code reader cannot be used; its text ends a sentence: "the QR code
// reader is not installed (<the loader's reason>)".
class ReaderUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The texts of the QR codes in the image, in the order they are found (no
// other barcode format is looked for); empty when there is none. Pure: it
// may run on any thread. The reader is a module beside the program
// (qr_module.h), loaded by the first image that is not null; raises
// ReaderUnavailable while it cannot be loaded, and std::runtime_error when
// it fails on the image.
[[nodiscard]] QStringList decodeQrCodes(const QImage &image);

// The same for the image file at `path`; empty when the file is no image
// that can be read.
[[nodiscard]] QStringList decodeQrCodesInFile(const QString &path);

namespace detail {

using ReadFunction = decltype(&::larkmoor_qr_read);

// The reading function of the module at this absolute path; raises
// ReaderUnavailable when the file cannot be loaded or lacks it.
[[nodiscard]] ReadFunction loadReader(const std::string &path);

} // namespace detail

} // namespace qrcode
