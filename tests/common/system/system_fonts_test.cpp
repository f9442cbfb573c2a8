/*
 * Checks how a raw list of font families is cleaned and sorted, and what loading gives when the
 * list cannot be read. The loading tests swap the shared reader function for their own, and a
 * guard object puts the previous one back at the end of its scope, so the last test meets the
 * default reader again.
 */
#include "app/common/system/system_fonts.h"

#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(SortFontFamiliesTest, TrimsDropsHiddenAndRepeatsAndSortsWithoutCase)
{
    EXPECT_EQ(sortFontFamilies({" Helvetica ", "helvetica", ".Hidden", "", "Arial"}),
              QStringList({"Arial", "Helvetica"}));
    // Of names that differ only in case the first spelling stays, so "noto Sans" wins over "NOTO
    // SANS". A leading dot hides a name, even with a blank after it.
    EXPECT_EQ(sortFontFamilies({"noto Sans", "Noto Mono", "  ", ". Dot", "DejaVu Sans", "NOTO SANS"}),
              QStringList({"DejaVu Sans", "Noto Mono", "noto Sans"}));
    EXPECT_EQ(sortFontFamilies({}), QStringList());
}

// Puts a reader in place for the test and the default back afterwards.
class FontReaderSlot
{
public:
    explicit FontReaderSlot(FontFamiliesReader reader)
        : _previous(std::exchange(systemFontFamiliesReader(), std::move(reader)))
    {
    }
    ~FontReaderSlot() { systemFontFamiliesReader() = std::move(_previous); }

private:
    FontFamiliesReader _previous;
};

TEST(LoadSystemFontFamiliesTest, GivesTheReadersListOrNothingWithOneWarning)
{
    {
        FontReaderSlot slot([]() -> QCoro::Task<QStringList> { co_return QStringList{"Arial"}; });
        EXPECT_EQ(awaitTask(loadSystemFontFamilies()), QStringList{"Arial"});
    }
    FontReaderSlot slot([]() -> QCoro::Task<QStringList> {
        // The co_return below is never reached but makes the lambda a coroutine, so the exception
        // is kept in the task and thrown when it is awaited.
        throw std::runtime_error("fontconfig could not list the fonts");
        co_return {};
    });
    LogCapture log;
    EXPECT_EQ(awaitTask(loadSystemFontFamilies()), QStringList());
    EXPECT_EQ(log.lines(), QStringList{"[APP] loadSystemFontFamilies: fontconfig could not list the fonts"});
}

TEST(LoadSystemFontFamiliesTest, TheDefaultReaderListsTheInstalledFamiliesSorted)
{
    const QStringList families = awaitTask(loadSystemFontFamilies());
    if (families.isEmpty())
        GTEST_SKIP() << "skipped: fontconfig knows no fonts on this machine";
    EXPECT_EQ(sortFontFamilies(families), families);
}

} // namespace
