#pragma once

#include <QString>
#include <QStringList>

class QImage;

namespace qrcode {

// The texts of the QR codes in the image, in the order they are found (no
// other barcode format is looked for); empty when there is none. Pure: it
// may run on any thread.
[[nodiscard]] QStringList decodeQrCodes(const QImage &image);

// The same for the image file at `path`; empty when the file is no image
// that can be read.
[[nodiscard]] QStringList decodeQrCodesInFile(const QString &path);

} // namespace qrcode
