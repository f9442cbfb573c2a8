#include "platform/qrcode/qr_decoder.h"

#include <QImage>
#include <QImageReader>

// Texts as UTF-8 std::string, the form of the library's next release.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace qrcode {

QStringList decodeQrCodes(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true);
    QStringList texts;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid())
            texts.append(QString::fromStdString(result.text()));
    return texts;
}

QStringList decodeQrCodesInFile(const QString &path)
{
    // The reader's allocation limit keeps an outsized picture from being
    // decoded into memory.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return decodeQrCodes(reader.read());
}

} // namespace qrcode
