/*
 * Checks where the source and compiled files of a rule provider lie, which of them the core is
 * given, and what reading the source yields before and after it exists. The first test puts no
 * files, so its paths come from the provider alone. The second writes to the path it is told and
 * reads the same file back.
 */
#include "app/common/files/app_path.h"
#include "app/common/files/rule_provider_files.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(RuleProviderFilesTest, PathsFollowTheFileNameAndCompiledForm)
{
    const QString rules = awaitTask(appPath().homeDirPath()) + QStringLiteral("/providers/rules/");
    using B = RuleProviderBehavior;
    using F = RuleProviderFormat;
    const struct
    {
        B behavior;
        F format;
        // Among these rows only the domain set in yaml is handed over compiled. The classical set
        // and the set already in mrs format go to the core as the source file.
        bool coreReadsCompiled;
    } cases[] = {
        {B::domain, F::yaml, true},
        {B::classical, F::text, false},
        {B::ipcidr, F::mrs, false},
    };
    for (const auto &c : cases) {
        const ClashProvider provider{.id = 7,
                                     .label = QStringLiteral("set"),
                                     .url = QStringLiteral("https://example.com/rules.yaml"),
                                     .behavior = c.behavior,
                                     .format = c.format};
        // One name serves all rows, so behavior and format have no part in it.
        const QString source = rules + QStringLiteral("9a84b52423c35e6d5778713b04839d45");
        EXPECT_EQ(awaitTask(ClashProviderExt::path(provider)), source);
        EXPECT_EQ(awaitTask(ClashProviderExt::compiledPath(provider)), source + QStringLiteral(".mrs"));
        EXPECT_EQ(awaitTask(ClashProviderExt::corePath(provider)),
                  c.coreReadsCompiled ? source + QStringLiteral(".mrs") : source);
    }
}

TEST(RuleProviderFilesTest, ContentAndInfoOfTheSourceFile)
{
    const ClashProvider provider = ClashProvider::create(QStringLiteral("local"));
    // A source that was never written reads as nullopt, not as an empty text or an error.
    EXPECT_EQ(awaitTask(ClashProviderExt::content(provider)), std::nullopt);
    EXPECT_EQ(awaitTask(ClashProviderExt::fileInfo(provider)), std::nullopt);

    filetest::put(awaitTask(ClashProviderExt::path(provider)), "payload:\n  - DOMAIN,example.com\n");
    EXPECT_EQ(awaitTask(ClashProviderExt::content(provider)), QStringLiteral("payload:\n  - DOMAIN,example.com\n"));
    const auto info = awaitTask(ClashProviderExt::fileInfo(provider));
    ASSERT_TRUE(info);
    // The size is in bytes: 9 for the payload line and 23 for the rule line, newlines included.
    EXPECT_EQ(info->size, 32);
}

} // namespace
