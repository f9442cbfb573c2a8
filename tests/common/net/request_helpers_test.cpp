#include "app/common/net/request.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

struct TargetCase
{
    const char *url;
    const char *address;
    const char *credentials; // decoded "user:password", or nullptr for no header
};

TEST(DownloadTarget, MovesTheUserInfoIntoABasicHeader)
{
    const TargetCase cases[] = {
        {"https://us%40er:pa%3Ass@host/sub", "https://host/sub", "us@er:pa:ss"},
        {"https://a:b%20c:d@host/", "https://host/", "a:b c:d"},
        {"https://name:p@ss@host/x?y=1", "https://host/x?y=1", "name:p@ss"},
        {"https://us%ZZer:pw%41@host/", "https://host/", "us%ZZer:pwA"},
        {"http://only-user@host:8080/p", "http://host:8080/p", "only-user"},
        {"https://host/path", "https://host/path", nullptr},
        {"https://host/p?mail=a@b", "https://host/p?mail=a@b", nullptr},
        {"https://@host/", "https://host/", nullptr},
        {"no scheme at all", "no%20scheme%20at%20all", nullptr},
    };
    for (const auto &c : cases) {
        const DownloadTarget target = downloadTarget(QString::fromUtf8(c.url));
        EXPECT_EQ(target.url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.address)) << c.url;
        if (!c.credentials) {
            EXPECT_TRUE(target.headers.isEmpty()) << c.url;
            continue;
        }
        ASSERT_EQ(target.headers.size(), 1) << c.url;
        EXPECT_EQ(target.headers[0].first, "authorization");
        EXPECT_EQ(target.headers[0].second, "Basic " + QByteArray(c.credentials).toBase64()) << c.url;
    }
    EXPECT_EQ(downloadTarget(QStringLiteral("https://us%40er:pa%3Ass@host/sub")).headers[0].second,
              "Basic dXNAZXI6cGE6c3M=");
}

TEST(ContentDisposition, PrefersTheExtendedFileName)
{
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("attachment; filename=\"plain.yaml\"; filename*=UTF-8''%E9%85%8D%E7%BD%AE.yaml"),
         QStringLiteral("配置.yaml")},
        {QStringLiteral("attachment; filename=\"my \\\"list\\\".yaml\""), QStringLiteral("my \"list\".yaml")},
        {QStringLiteral("attachment; FILENAME=bare.yaml"), QStringLiteral("bare.yaml")},
        {QStringLiteral("attachment; filename*=no-quotes.yaml; filename=\"fallback.yaml\""),
         QStringLiteral("fallback.yaml")},
        {QStringLiteral("attachment; filename*=UTF-8''only%20star.yaml"), QStringLiteral("only star.yaml")},
        {QStringLiteral("attachment"), std::nullopt},
        {QStringLiteral("inline; size=12"), std::nullopt},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(getFileNameForDisposition(value), expected) << value.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(UserAgent, UsesTheUsersOwnWhenItIsNotBlank)
{
    EXPECT_EQ(packageUserAgent(QStringLiteral("1.2.3+4")),
              QStringLiteral("Larkmoor/v1.2.3+4 zivir-irovu Platform/macos"));
    const QString own = packageUserAgent(QStringLiteral("2.0.0"));
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, own},
        {QStringLiteral("  "), own},
        {QStringLiteral(" clash.meta/1.18 "), QStringLiteral("clash.meta/1.18")},
        // Line breaks and tabs around the text are blanks, trimmed before the
        // header check.
        {QStringLiteral("\tmy-agent/1.0\n"), QStringLiteral("my-agent/1.0")},
        {QStringLiteral("\r\nmy-agent/1.0\r\n"), QStringLiteral("my-agent/1.0")},
        {QStringLiteral("\n\r\t"), own},
    };
    for (const auto &[globalUa, expected] : cases)
        EXPECT_EQ(downloadUserAgent(globalUa, QStringLiteral("2.0.0")), expected);
    EXPECT_EQ(downloadUserAgent(QStringLiteral("\tmy-agent/1.0\n"), QStringLiteral("1.4.2")),
              QStringLiteral("my-agent/1.0"));
}

// A stored choice with a line break would add header lines to every
// download: the built-in agent goes instead, and the warning does not hold
// the text.
TEST(UserAgent, AChoiceThatWouldAddHeaderLinesIsNotSent)
{
    const QString own = packageUserAgent(QStringLiteral("2.0.0"));
    const QString cases[] = {
        QStringLiteral("a\r\nX-Injected: 1"),
        QStringLiteral("a\nX-Injected: 1"),
        QStringLiteral("a\rX-Injected: 1"),
        QStringLiteral("a") + QChar(0) + QStringLiteral("X-Injected: 1"),
        // Trimming takes only the blanks around the text, not a break inside.
        QStringLiteral("\ta\nX-Injected: 1\n"),
    };
    for (const QString &choice : cases) {
        LogCapture log;
        EXPECT_EQ(downloadUserAgent(choice, QStringLiteral("2.0.0")), own);
        ASSERT_EQ(log.lines().size(), 1) << choice.toStdString();
        EXPECT_FALSE(log.lines().first().contains(QStringLiteral("X-Injected")));
        // The same text asked for again logs no second line.
        EXPECT_EQ(downloadUserAgent(choice, QStringLiteral("2.0.0")), own);
        EXPECT_EQ(log.lines().size(), 1);
    }
}

TEST(MaskedUrl, HidesUserInfoAndQuery)
{
    EXPECT_EQ(maskedUrl(QUrl(QStringLiteral("https://u:secret@host:8443/sub?token=abc#frag"))),
              QStringLiteral("https://***@host:8443/sub?***"));
    EXPECT_EQ(maskedUrl(QUrl(QStringLiteral("http://host/plain"))), QStringLiteral("http://host/plain"));
    EXPECT_EQ(maskUrlsInText(QStringLiteral("Get \"https://h/s?key=k\": EOF; then http://u:p@h2/x failed")),
              QStringLiteral("Get \"https://h/s?***\": EOF; then http://***@h2/x failed"));
}

// Every address of a text loses its user info and query, however the text
// runs them together; none of the secrets is left anywhere in it.
TEST(MaskedUrl, HidesTheSecretsOfEveryAddressInAText)
{
    const std::pair<const char *, const char *> cases[] = {
        {"https://a.example/x,https://user:PW1@b.example/y", "https://a.example/x,https://***@b.example/y"},
        {"https://a.example/xhttps://user:PW1@b.example/y", "https://a.example/xhttps://***@b.example/y"},
        {"https://user:PW1@a.example/x,https://b.example/y?token=TK1",
         "https://***@a.example/x,https://b.example/y?***"},
        {"http://a.example/?u=https://user:PW1@b.example/c?token=TK1",
         "http://a.example/?***https://***@b.example/c?***"},
        {"HTTPS://USER:PW1@A.example/a?token=TK1#frag", "https://***@a.example/a?***"},
        {"https://h.example/s?key=TK1,TK2 refused", "https://h.example/s?*** refused"},
        {"(https://user:PW1@b.example/y)", "(https://***@b.example/y)"},
        {"<https://user:PW1@b.example/y>,'http://u:PW2@c.example'", "<https://***@b.example/y>,'http://***@c.example'"},
        // Not readable as addresses: the whole of each is hidden.
        {"https://u:PW1#PW2@h.example/x failed", "https://*** failed"},
        {"https://user:PW1@PW2@b.example/y", "https://***"},
        {"https://user:PW1@b.example:PW2/y", "https://***"},
        {"https://user:PW1@[::1/x,http://h.example/", "https://***http://h.example/"},
        {"no address, only https:// and text", "no address, only https:// and text"},
    };
    for (const auto &[text, masked] : cases) {
        const QString result = maskUrlsInText(QString::fromUtf8(text));
        EXPECT_EQ(result.toStdString(), masked) << text;
        for (const char *secret : {"PW1", "PW2", "TK1", "TK2", "frag"})
            EXPECT_FALSE(result.contains(QLatin1String(secret))) << text << " -> " << result.toStdString();
    }
}

TEST(HttpException, TextFormsKeepSecretsOut)
{
    const QUrl url(QStringLiteral("https://user:secret@host/sub?token=abc"));
    const HttpException plain(HttpFailureKind::receiveTimeout, url, QStringLiteral("late"));
    EXPECT_EQ(plain.compactText(), QStringLiteral("HttpException(receiveTimeout)"));
    const QString text = QString::fromUtf8(plain.what());
    EXPECT_FALSE(text.contains(QLatin1String("secret")) || text.contains(QLatin1String("abc"))) << text.toStdString();
    EXPECT_FALSE(plain.url().toString().contains(QLatin1String("secret")));

    const HttpException noStatus(HttpFailureKind::badResponse, url, QString(), std::nullopt, HttpResponse{});
    EXPECT_EQ(noStatus.compactText(), QStringLiteral("HttpException(badResponse)"));
    const HttpException notFound(HttpFailureKind::badResponse, url, QString(), std::nullopt, HttpResponse{404});
    EXPECT_EQ(compactError(notFound), QStringLiteral("HttpException(badResponse, HTTP 404)"));
}

} // namespace
