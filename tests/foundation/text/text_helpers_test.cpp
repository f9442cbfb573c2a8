/*
 * Covers the small text helpers: choosing and numbering labels, recognising web addresses and
 * share links, taking names out of paths, decoding base64 payloads, splitting, digests and random
 * texts. Most tests are tables of input and expected output whose rows mark the limits of a rule.
 * The base64 test also captures the log, because only one kind of bad input is reported there.
 */
#include "app/foundation/text/text_helpers.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using namespace StringExtension;

TEST(TextHelpers, TakeFirstValid)
{
    // Candidates with nothing but white space are passed over, and the chosen one is returned
    // trimmed. If none is left, the result is empty.
    EXPECT_EQ(
        StringNullExt::takeFirstValid(QStringLiteral("  "), {QString(), QStringLiteral(" \t"), QStringLiteral(" x ")}),
        QStringLiteral("x"));
    EXPECT_EQ(StringNullExt::takeFirstValid(QStringLiteral(" a "), {QStringLiteral("b")}), QStringLiteral("a"));
    EXPECT_EQ(StringNullExt::takeFirstValid(QString(), {}), QString());
}

TEST(TextHelpers, UniqueLabelFor)
{
    const QString long64 = QString(64, u'x');
    struct Case
    {
        QString label;
        QString fallback;
        QStringList taken;
        QString expected;
    };
    // A label is trimmed before it is compared with the taken ones. An existing counter is raised
    // in its own style, so "Home (2)" keeps its space. With 64 characters taken, the base is cut
    // to 61 to make room for the three of "(1)", and the result is again 64 long.
    const Case cases[] = {
        {QStringLiteral("Home"), {}, {}, QStringLiteral("Home")},
        {QStringLiteral(" Home "), {}, {QStringLiteral("Home")}, QStringLiteral("Home(1)")},
        {QStringLiteral("Home"), {}, {QStringLiteral("Home"), QStringLiteral("Home(1)")}, QStringLiteral("Home(2)")},
        {QStringLiteral("Home (2)"), {}, {QStringLiteral("Home (2)")}, QStringLiteral("Home (3)")},
        {QStringLiteral("Home(9)"),
         {},
         {QStringLiteral("Home(9)"), QStringLiteral("Home(10)")},
         QStringLiteral("Home(11)")},
        {QStringLiteral("  "), QStringLiteral(" Profile "), {}, QStringLiteral("Profile")},
        {long64, {}, {long64}, QString(61, u'x') + QStringLiteral("(1)")},
        {long64 + QStringLiteral("yz"), {}, {}, long64},
    };
    for (const auto &c : cases) {
        const QString made = uniqueLabelFor(c.label, c.fallback, [&](const QString &l) { return c.taken.contains(l); });
        EXPECT_EQ(made, c.expected) << c.label.toStdString();
        EXPECT_LE(made.size(), 64);
    }
}

TEST(TextHelpers, WebUri)
{
    struct Case
    {
        const char *text;
        const char *host; // nullptr: no web address
    };
    // The host starts after the last '@', so a password may itself contain that character. Scheme
    // and host are matched without regard to case, and the host comes back in lower case. A
    // missing scheme, an empty host, a space in the host or a scheme such as file or vmess gives
    // no address.
    const Case cases[] = {
        {"https://example.com/sub?token=1", "example.com"},
        {"http://user:p@ss@host.example/path", "host.example"},
        {"http://user:p@ss@word@host.example", "host.example"},
        {"ftp://files.example", "files.example"},
        {"HTTPS://Example.COM", "example.com"},
        {"example.com/path", nullptr},
        {"file:///etc/passwd", nullptr},
        {"http://", nullptr},
        {"vmess://abc", nullptr},
        {"http://a b.example", nullptr},
    };
    for (const auto &c : cases) {
        const auto url = webUri(QString::fromLatin1(c.text));
        if (c.host) {
            // The assertion has to come before the dereference below, which is undefined for an
            // empty optional.
            ASSERT_TRUE(url.has_value()) << c.text;
            EXPECT_EQ(url->host(), QLatin1String(c.host)) << c.text;
        } else {
            EXPECT_FALSE(url.has_value()) << c.text;
        }
        EXPECT_EQ(isUrl(QString::fromLatin1(c.text)), c.host != nullptr) << c.text;
    }
    EXPECT_EQ(webUri(QStringLiteral("http://user:p@ss@host.example"))->password(), QStringLiteral("p@ss"));
}

TEST(TextHelpers, IsShareLink)
{
    // The scheme may be in any case, something must follow "://", and the text must be a single
    // line: two links joined by a line break are refused.
    const std::pair<const char *, bool> cases[] = {
        {"vmess://eyJ2IjoyfQ==", true},    {"SS://abc@host:1", true}, {"hy2+realm://x", true},
        {"http://example.com", false},     {"vless://", false},       {"://abc", false},
        {"trojan://a\ntrojan://b", false}, {"wireguard://x", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(isShareLink(QString::fromLatin1(text)), expected) << text;
}

TEST(TextHelpers, NamesAndPaths)
{
    // The last dot separates the extension, so "a.b.yaml" gives "a.b". A dot at the very start
    // separates nothing, and ".profile" stays whole.
    const std::pair<const char *, const char *> stems[] = {
        {".profile", ".profile"}, {"a.b.yaml", "a.b"}, {"plain", "plain"}, {"x.", "x"}};
    for (const auto &[text, stem] : stems)
        EXPECT_EQ(fileStem(QString::fromLatin1(text)), QLatin1String(stem)) << text;

    // A trailing slash is ignored, so the last directory supplies the name. The query is left out,
    // and percent escapes are decoded.
    const std::pair<const char *, const char *> names[] = {
        {"https://h.example/a/b/config.yaml?x=1", "config.yaml"},
        {"https://h.example/a/dir/", "dir"},
        {"https://h.example", ""},
        {"https://h.example/my%20list.txt", "my list.txt"},
    };
    for (const auto &[text, name] : names)
        EXPECT_EQ(urlFileName(QString::fromLatin1(text)), QString::fromLatin1(name)) << text;

    // A data URI is judged by its media type, anything else by the extension of its path, ignoring
    // case and query. A relative path works too.
    const std::pair<const char *, bool> svgs[] = {
        {"data:image/svg+xml;base64,PHN2Zz4=", true},
        {"data:image/png;base64,AAAA", false},
        {"https://h.example/icon.SVG?v=2", true},
        {"https://h.example/icon.png", false},
        {"icons/flag.svg", true},
    };
    for (const auto &[text, svg] : svgs)
        EXPECT_EQ(isSvg(QString::fromLatin1(text)), svg) << text;
}

TEST(TextHelpers, Base64Payload)
{
    LogCapture log;
    // The payload ends at the line break, so "rest" is not decoded.
    EXPECT_EQ(getBase64(QStringLiteral("data:image/png;base64,aGVsbG8=\nrest")), QByteArray("hello"));
    EXPECT_EQ(getBase64(QStringLiteral("no marker here")), std::nullopt);
    EXPECT_EQ(getBase64(QStringLiteral("data:x;base64,")), std::nullopt);
    // A missing marker and an empty payload both return nothing without a log line. Only a payload
    // that fails to decode, such as "a$b", is reported.
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(getBase64(QStringLiteral("data:x;base64,a$b")), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QLatin1String("[APP] invalid base64 data ")));
}

TEST(TextHelpers, SplitDigestFlagTake)
{
    EXPECT_EQ(splitByMultipleSeparators(QStringLiteral("a, b;;c  d")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    // With only one part left after splitting, the input comes back unchanged, including its
    // spaces and comma.
    EXPECT_EQ(splitByMultipleSeparators(QStringLiteral(" a, ")), QStringList{QStringLiteral(" a, ")});
    EXPECT_EQ(toMd5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Each letter maps to its regional indicator, counted from U+1F1E6 for 'a': 'u' is 20 further
    // on, at U+1F1FA. Anything other than two letters is returned as it is.
    EXPECT_EQ(countryFlagEmoji(QStringLiteral("us")), QStringLiteral("\U0001F1FA\U0001F1F8"));
    EXPECT_EQ(countryFlagEmoji(QStringLiteral("usa")), QStringLiteral("usa"));
    EXPECT_EQ(countryFlagEmoji(QStringLiteral("u1")), QStringLiteral("u1"));
    EXPECT_EQ(take(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    EXPECT_EQ(take(QStringLiteral("ab"), 3), QStringLiteral("ab"));
    // The length counts UTF-16 code units. The emoji takes two, so a cut after two units would
    // split it, and the result stops one unit earlier.
    EXPECT_EQ(take(QStringLiteral("a\U0001F600"), 2), QStringLiteral("a")) << "no half surrogate pair";
}

TEST(TextHelpers, RandomTexts)
{
    const QString secret = generateRandomSecret(32);
    EXPECT_EQ(secret.size(), 32);
    // isLetterOrNumber() also accepts letters outside ASCII, hence the second condition.
    for (const QChar c : secret)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << secret.toStdString();
    EXPECT_NE(generateRandomSecret(32), secret);

    const QString sample = generateRandomString();
    // Length and content vary from run to run, so only the bounds can be checked: 20 to 200 units,
    // each an ASCII letter or digit or a character from U+4E00 to U+9FA5.
    EXPECT_GE(sample.size(), 20);
    EXPECT_LE(sample.size(), 200);
    for (const QChar c : sample)
        EXPECT_TRUE((c.unicode() < 128 && c.isLetterOrNumber()) || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5));
}

} // namespace
