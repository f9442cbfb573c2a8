/*
 * Draws barcodes with ZXing's writer and reads them back through the decoder, from images in
 * memory and from files. Images without a QR code and files that are not images have to give an
 * empty list, while a reader library that cannot be loaded has to throw with its reason.
 */
#include "platform/qrcode/qr_decoder.h"

#include "tests/support/file_test_support.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// A barcode of `format` holding `text`, drawn black on white.
QImage barcodeImage(ZXing::BarcodeFormat format, const std::string &text, int width, int height)
{
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
    // Sized by the matrix and not by the request, since the loops below go over every module the
    // writer returned.
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            image.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// The images side by side on a white ground.
QImage sideBySide(const QList<QImage> &parts)
{
    int width = 0;
    int height = 0;
    for (const QImage &part : parts) {
        // Each part brings a gap of 20 after it, which keeps the codes apart: widths of 240, 480
        // and 240 make 1020.
        width += part.width() + 20;
        height = std::max(height, part.height());
    }
    QImage out(width, height, QImage::Format_RGB32);
    // A new QImage is not initialised, and the gaps and the space below lower parts are not
    // painted over.
    out.fill(Qt::white);
    QPainter painter(&out);
    int x = 0;
    for (const QImage &part : parts) {
        painter.drawImage(x, 0, part);
        x += part.width() + 20;
    }
    return out;
}

TEST(QrDecoderTest, ReadsEveryQrCodeAndNoOtherFormat)
{
    const QImage first = barcodeImage(ZXing::BarcodeFormat::QRCode, "https://a.example/s", 240, 240);
    const QImage second = barcodeImage(ZXing::BarcodeFormat::QRCode, "ss://YWVz@b.example:8388", 240, 240);
    const QImage linear = barcodeImage(ZXing::BarcodeFormat::Code128, "https://c.example/", 480, 120);

    EXPECT_EQ(qrcode::decodeQrCodes(first), QStringList{"https://a.example/s"});
    QStringList both = qrcode::decodeQrCodes(sideBySide({first, linear, second}));
    // Sorted so that the test does not depend on the order in which the codes are found.
    both.sort();
    EXPECT_EQ(both, QStringList({"https://a.example/s", "ss://YWVz@b.example:8388"}));
    EXPECT_EQ(qrcode::decodeQrCodes(linear), QStringList());
    EXPECT_EQ(qrcode::decodeQrCodes(QImage()), QStringList());
}

TEST(QrDecoderTest, ReadsImageFilesAndNothingFromOtherFiles)
{
    QTemporaryDir dir;
    const QString qrencode = QStandardPaths::findExecutable("qrencode");
    if (!qrencode.isEmpty()) {
        const QString png = dir.filePath("code.png");
        // This part runs only where qrencode is installed; the checks after it need no tool.
        ASSERT_EQ(QProcess::execute(qrencode, {"-o", png, "clash://install-config?url=https%3A%2F%2Fa.example%2Fs"}),
                  0);
        EXPECT_EQ(qrcode::decodeQrCodesInFile(png),
                  QStringList{"clash://install-config?url=https%3A%2F%2Fa.example%2Fs"});
    }
    // The name says PNG but the content does not.
    filetest::put(dir.filePath("text.png"), "not an image");
    EXPECT_EQ(qrcode::decodeQrCodesInFile(dir.filePath("text.png")), QStringList());
    EXPECT_EQ(qrcode::decodeQrCodesInFile(dir.filePath("missing.png")), QStringList());
}

TEST(QrDecoderTest, AReaderThatCannotBeLoadedIsRefusedWithItsReason)
{
    // Qt's core library: present, and not the reader.
    Dl_info qtCore{};
    // dladdr gives the file of the library that holds qVersion, so the path is right wherever Qt
    // is installed.
    ASSERT_NE(::dladdr(reinterpret_cast<const void *>(&qVersion), &qtCore), 0);
    const std::string notTheReader = qtCore.dli_fname;
    // Two ways to fail: no file at that path, and a library that loads but lacks the function.
    // Each text is only the beginning of the message, as the loader may add more.
    const struct
    {
        std::string path;
        std::string failure;
    } cases[] = {
        {"/nonexistent/liblarkmoor_qr.so",
         "the QR code reader is not installed (/nonexistent/liblarkmoor_qr.so: cannot open shared object file"},
        {notTheReader, "the QR code reader " + notTheReader + " lacks larkmoor_qr_read"},
    };
    for (const auto &c : cases) {
        try {
            (void)qrcode::detail::loadReader(c.path);
            ADD_FAILURE() << c.path << " was loaded";
        } catch (const qrcode::ReaderUnavailable &e) {
            // Cut to the length of the expected text; a shorter message is compared whole and
            // fails.
            EXPECT_EQ(std::string(e.what()).substr(0, c.failure.size()), c.failure) << e.what();
        }
    }
}

} // namespace
