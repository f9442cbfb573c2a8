/*
 * Checks that a zip library which cannot be loaded, or lacks a needed function, is refused with an
 * error that names the file and the reason.
 */
#include "app/startup_data/backup/zip_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ZipLibraryTest, ALibraryThatCannotBeUsedIsRefusedWithItsReason)
{
    const struct
    {
        const char *fileName;
        std::string failure;
    } cases[] = {
        {"libzip-missing.so.4",
         "the zip library is not installed (libzip-missing.so.4: cannot open shared object file"},
        // zlib is installed wherever the program runs, and holds no zip_* function.
        {"libz.so.1", "the zip library libz.so.1 lacks zip_close"},
    };
    for (const auto &c : cases) {
        try {
            (void)ZipLibrary::load(c.fileName);
            ADD_FAILURE() << c.fileName << " was loaded";
        } catch (const ZipLibraryError &e) {
            // Only the beginning is compared, because the system loader's own wording may go on
            // after it.
            EXPECT_EQ(std::string(e.what()).substr(0, c.failure.size()), c.failure) << e.what();
        }
    }
}

} // namespace
