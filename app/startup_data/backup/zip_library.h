#pragma once

// The functions of libzip that the backup archive calls, bound from the
// system's library on first use instead of by the loader at every start:
// libzip brings libcrypto and libbz2 with it, and only a backup or a
// restore needs them. The header gives the types and constants; the
// program does not link the library.
//
//   const ZipLibrary &zip = ZipLibrary::get();
//   zip_t *archive = zip.zip_open(path, ZIP_RDONLY, &error);

#include <stdexcept>

#include <zip.h>

// Each function by its own name, so that a call reads as libzip's does.
#define LARKMOOR_ZIP_FUNCTIONS(X)                                                                                \
    X(zip_close)                                                                                                 \
    X(zip_discard)                                                                                               \
    X(zip_error_fini)                                                                                            \
    X(zip_error_init_with_code)                                                                                  \
    X(zip_error_strerror)                                                                                        \
    X(zip_fclose)                                                                                                \
    X(zip_file_add)                                                                                              \
    X(zip_file_get_error)                                                                                        \
    X(zip_file_get_external_attributes)                                                                          \
    X(zip_file_set_external_attributes)                                                                          \
    X(zip_file_set_mtime)                                                                                        \
    X(zip_fopen_index)                                                                                           \
    X(zip_fread)                                                                                                 \
    X(zip_get_error)                                                                                             \
    X(zip_get_name)                                                                                              \
    X(zip_get_num_entries)                                                                                       \
    X(zip_open)                                                                                                  \
    X(zip_source_buffer)                                                                                         \
    X(zip_source_file)                                                                                           \
    X(zip_source_free)                                                                                           \
    X(zip_stat_index)                                                                                            \
    X(zip_strerror)

struct ZipLibrary
{
#define LARKMOOR_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
    LARKMOOR_ZIP_FUNCTIONS(LARKMOOR_ZIP_MEMBER)
#undef LARKMOOR_ZIP_MEMBER

    // The system's libzip of the version the headers are from, loaded by
    // the first call and kept for the process. Raises ZipLibraryError while
    // it cannot be loaded; a later call tries again.
    [[nodiscard]] static const ZipLibrary &get();

    // Loads the library of this file name from the system's library path.
    [[nodiscard]] static ZipLibrary load(const char *fileName);
};

// Why the library cannot be used, as the end of a sentence: "the zip
// library is not installed (<the loader's reason>)".
class ZipLibraryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
