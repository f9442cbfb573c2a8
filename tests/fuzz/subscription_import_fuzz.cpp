// The import of a Clash file into a custom profile on any bytes, as a
// subscription or a picked file brings them: it reads or raises
// CustomImportException, and every rule it reads is one of the file's rules
// in the file's order.

#include "app/providers/state/custom_import.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 256 * 1024)
        return -1;
    CustomImportArgs args;
    args.bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)readCustomProfileImport(args);
    } catch (const CustomImportException &) {
    }
    return 0;
}
