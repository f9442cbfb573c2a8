// The icon readers on any bytes: the SVG check, the SVG render, the raster
// decode and the data-URL decode. None may open a file the bytes name:
// every open64() (Qt's way to open files) during a decode is seen here, and
// one outside the system's own folders (plug-ins, fonts) aborts.

#include "app/foundation/text/common_print.h"
#include "app/foundation/images/icon_bytes_cache.h"

#include <QGuiApplication>

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> decoding{false};

bool isSystemFile(const char *path)
{
    for (const char *folder : {"/usr/", "/etc/", "/proc/", "/sys/", "/dev/", "/var/cache/fontconfig/"}) {
        if (std::strncmp(path, folder, std::strlen(folder)) == 0)
            return true;
    }
    const char *home = std::getenv("HOME");
    return home && std::strncmp(path, home, std::strlen(home)) == 0 && std::strstr(path, "/.cache/fontconfig/");
}

void seen(const char *path)
{
    if (decoding.load() && path && !isSystemFile(path)) {
        std::fprintf(stderr, "an icon decode opened %s\n", path);
        std::abort();
    }
}

} // namespace

extern "C" int open64(const char *path, int flags, ...)
{
    static const auto real = reinterpret_cast<int (*)(const char *, int, ...)>(dlsym(RTLD_NEXT, "open64"));
    va_list arguments;
    va_start(arguments, flags);
    const int mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, int) : 0;
    va_end(arguments);
    seen(path);
    return real(path, flags, mode);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication *const app = new QGuiApplication(*argc, *argv);
    (void)app;
    // The data-URL reader logs every invalid payload.
    (void)commonPrint().setConsoleWriter([](const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 256 * 1024)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    decoding = true;
    const bool selfContained = svgIsSelfContained(bytes);
    const QImage svg = renderSvgIcon(bytes, QSize(24, 24));
    if (!svg.isNull() && !selfContained)
        std::abort();
    (void)decodeRasterIcon(bytes, QSize(48, 48));
    decoding = false;
    // A data URL's text, as an icon field would hold it.
    const IconBytes decoded = decodeIcon(QString::fromLatin1(bytes));
    if (decoded && decoded->isEmpty())
        std::abort();
    decodedIcons().clear();
    return 0;
}
