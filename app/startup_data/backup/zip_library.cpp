/*
 * Opens libzip at run time and fills a table of function pointers from it, one for each name in
 * the `LARKMOOR_ZIP_FUNCTIONS` list. `get` keeps one loaded table for the process, while each call
 * of `load` makes its own.
 */
#include "app/startup_data/backup/zip_library.h"

#include <dlfcn.h>

#include <string>

#ifndef LARKMOOR_ZIP_LIBRARY
#error "LARKMOOR_ZIP_LIBRARY names the file of the libzip the headers are from"
#endif

namespace {

template <class F>
void bindZipFunction(void *library, const char *fileName, const char *name, F &target)
{
    target = reinterpret_cast<F>(::dlsym(library, name));
    // The handle is closed before raising, so a library that lacks a function is not left open by
    // the failed load.
    if (!target) {
        ::dlclose(library);
        throw ZipLibraryError(std::string("the zip library ") + fileName + " lacks " + name);
    }
}

} // namespace

ZipLibrary ZipLibrary::load(const char *fileName)
{
    // A bare file name: the loader searches the system's library path.
    void *library = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *reason = ::dlerror();
        throw ZipLibraryError(std::string("the zip library is not installed (") + (reason ? reason : fileName) +
                              ")");
    }
    // On success the handle stays open, as the pointers lead into the library.
    ZipLibrary functions;
#define LARKMOOR_ZIP_BIND(name) bindZipFunction(library, fileName, #name, functions.name);
    LARKMOOR_ZIP_FUNCTIONS(LARKMOOR_ZIP_BIND)
#undef LARKMOOR_ZIP_BIND
    return functions;
}

const ZipLibrary &ZipLibrary::get()
{
    // A throwing initialiser leaves it unset, so the next call loads again.
    static const ZipLibrary library = load(LARKMOOR_ZIP_LIBRARY);
    return library;
}
