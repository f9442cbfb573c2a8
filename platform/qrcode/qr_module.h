#pragma once

// The one function of the QR code module, liblarkmoor_qr.so beside the
// program: the module holds the QR reader and links its library, so that
// the program loads them when it first reads an image, not at every start.
// A plain C function, so that no C++ type crosses between the two.

#include <cstddef>

extern "C" {

// Receives each code's text, UTF-8 of `size` bytes (not terminated).
using LarkmoorQrText = void (*)(void *context, const char *text, std::size_t size);

// Reads the QR codes of an 8-bit grayscale image of `width` by `height`
// pixels, rows `bytesPerLine` apart, and passes each code's text to
// `found`, in the order they are found; no other barcode format is looked
// for. Returns 0, or -1 when the reader failed (out of memory, say) and
// passed nothing.
int larkmoor_qr_read(const unsigned char *pixels, int width, int height, int bytesPerLine, LarkmoorQrText found,
                     void *context);
}
