#include "platform/qrcode/qr_module.h"

// Texts as UTF-8 std::string, the form of the library's next release.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <string>
#include <vector>

extern "C" __attribute__((visibility("default"))) int larkmoor_qr_read(const unsigned char *pixels, int width,
                                                                       int height, int bytesPerLine,
                                                                       LarkmoorQrText found, void *context)
{
    // No exception may leave a C function: the texts are collected first,
    // so a failure passes none of them.
    std::vector<std::string> texts;
    try {
        const ZXing::ImageView view(pixels, width, height, ZXing::ImageFormat::Lum, bytesPerLine);
        const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true);
        for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints))
            if (result.isValid())
                texts.push_back(result.text());
    } catch (...) {
        return -1;
    }
    for (const std::string &text : texts)
        found(context, text.data(), text.size());
    return 0;
}
