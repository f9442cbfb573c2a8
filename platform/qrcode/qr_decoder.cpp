/*
 * Decodes QR codes through a C function looked up in a shared library at run time. The image is
 * converted to 8-bit grayscale, and the texts come back through a callback that fills a
 * QStringList.
 */
#include "platform/qrcode/qr_decoder.h"

#include "platform/process/executable_folder.h"

#include <QImage>
#include <QImageReader>

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace qrcode {

namespace detail {

ReadFunction loadReader(const std::string &path)
{
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not in the
    // middle of a later read.
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror() clears its message when read and may return null, so it is called once and the
        // path stands in.
        const char *reason = ::dlerror();
        throw ReaderUnavailable("the QR code reader is not installed (" + (reason ? std::string(reason) : path) +
                                ")");
    }
    const auto read = reinterpret_cast<ReadFunction>(::dlsym(module, "larkmoor_qr_read"));
    if (!read) {
        ::dlclose(module);
        throw ReaderUnavailable("the QR code reader " + path + " lacks larkmoor_qr_read");
    }
    // The handle stays open on success, because the returned pointer is valid only while the
    // module is loaded.
    return read;
}

} // namespace detail

namespace {

// The module beside the executable, never from the working directory or the
// library path; loaded once and kept for the process.
detail::ReadFunction qrReader()
{
    // Concurrent first calls wait for one initialisation; if it throws, nothing is stored and the
    // next call tries again.
    static const detail::ReadFunction read = [] {
        std::error_code error;
        const std::filesystem::path folder = process::executableFolder(error);
        if (error)
            throw ReaderUnavailable("the QR code reader cannot be found: the program's folder is unknown (" +
                                    error.message() + ")");
        return detail::loadReader((folder / "liblarkmoor_qr.so").string());
    }();
    return read;
}

void appendText(void *context, const char *text, std::size_t size)
{
    static_cast<QStringList *>(context)->append(QString::fromUtf8(text, qsizetype(size)));
}

} // namespace

QStringList decodeQrCodes(const QImage &image)
{
    if (image.isNull())
        return {};
    const detail::ReadFunction read = qrReader();
    // Rows of a QImage are padded to four bytes, so a 5-pixel row takes 8; the reader therefore
    // needs bytesPerLine as well as the width.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QStringList texts;
    if (read(gray.constBits(), gray.width(), gray.height(), int(gray.bytesPerLine()), &appendText, &texts) != 0)
        throw std::runtime_error("the QR code reader failed on the image");
    return texts;
}

QStringList decodeQrCodesInFile(const QString &path)
{
    // The reader's allocation limit keeps an outsized picture from being
    // decoded into memory.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A failed read gives a null image, for which the result is an empty list.
    return decodeQrCodes(reader.read());
}

} // namespace qrcode
