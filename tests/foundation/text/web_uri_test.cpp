/*
 * Runs a table of texts through StringExtension::webUri and compares the host of the answer, or
 * its absence, with the row's expectation.
 */
#include "app/foundation/text/text_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(WebUriTest, AcceptsWebAddressesWithAHost)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("https://example.com/sub?token=1"), QStringLiteral("example.com")},
        {QStringLiteral("http://127.0.0.1:8080/x"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("ftp://files.example.org/a.yaml"), QStringLiteral("files.example.org")},
        {QStringLiteral("HTTPS://Example.COM/"), QStringLiteral("example.com")},
        {QStringLiteral("https://user:p@ss@example.com/x"), QStringLiteral("example.com")},
        {QStringLiteral("https://us@er:p@ss@example.com:443/x@y"), QStringLiteral("example.com")},
        {QStringLiteral("socks5://example.com:1080"), std::nullopt},
        {QStringLiteral("file:///etc/passwd"), std::nullopt},
        {QStringLiteral("example.com/sub"), std::nullopt},
        {QStringLiteral("https://"), std::nullopt},
        {QStringLiteral("https://exa mple.com/"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[text, host] : cases) {
        const auto url = StringExtension::webUri(text);
        // An absent url becomes nullopt, so one comparison covers both outcomes.
        EXPECT_EQ(url ? std::optional(url->host()) : std::nullopt, host) << text.toStdString();
    }
}

} // namespace
