#include "app/l10n/l10n.h"
#include "app/widgets/core_options/config_validators.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace validatorstest {

using Validator = std::function<std::optional<QString>(const std::optional<QString> &, const AppLocalizations &)>;

struct Case
{
    QString text;
    bool valid;
};

// Checks every case of `cases` against `validate`; an invalid one must give
// exactly `message`.
void expectCases(const Validator &validate, const std::vector<Case> &cases, const QString &message)
{
    const AppLocalizations &texts = currentAppLocalizations();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QString> result = validate(c.text, texts);
        if (c.valid)
            EXPECT_FALSE(result.has_value()) << result->toStdString();
        else
            EXPECT_EQ(result, std::optional<QString>(message));
    }
    // A missing text counts as the empty one.
    EXPECT_EQ(validate(std::nullopt, texts), validate(QString(), texts));
}

QString labels(int count, int length)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(QString(length, QLatin1Char('a' + i % 26)));
    return parts.join(QLatin1Char('.'));
}

} // namespace validatorstest

using namespace validatorstest;

TEST(ConfigValidators, PortRange)
{
    expectCases(validatePortRange,
                {{"443", true},
                 {"8000-9000", true},
                 {"0", true},
                 {"65535", true},
                 {"9000-8000", true},
                 {"65536", false},
                 {"1-70000", false},
                 {"", false},
                 {"80,443", false},
                 {" 443", false},
                 {"123456", false},
                 {"80-", false},
                 {"-80", false}},
                QStringLiteral("Enter a port or a range such as 443 or 8000-9000"));
}

TEST(ConfigValidators, ListenAddress)
{
    expectCases(validateListenAddress,
                {{"0.0.0.0:1053", true},
                 {":53", true},
                 {"[::1]:53", true},
                 {"localhost:7890", true},
                 {"my_host.lan:8080", true},
                 {"0.0.0.0:65535", true},
                 {"::1:53", false},
                 {"1053", false},
                 {"0.0.0.0:0", false},
                 {"0.0.0.0:65536", false},
                 {"[::1]53", false},
                 {"localhost:", false},
                 {"a..b:53", false},
                 {"[not-ip]:53", false},
                 {"", false}},
                QStringLiteral("Enter an address and port such as 0.0.0.0:1053"));
}

TEST(ConfigValidators, Host)
{
    const QString label63(63, QLatin1Char('a'));
    const QString label64(64, QLatin1Char('a'));
    // 4 labels of 62 and 3 dots: 251; with one more "ab." 254.
    const QString name253 = labels(4, 62) + QStringLiteral(".a");
    const QString name254 = labels(4, 62) + QStringLiteral(".ab");
    ASSERT_EQ(name253.size(), 253);
    ASSERT_EQ(name254.size(), 254);
    expectCases(validateHost,
                {{"example.com", true},
                 {"192.168.1.1", true},
                 {"::1", true},
                 {"_sip.example.com", true},
                 {label63 + ".com", true},
                 {name253, true},
                 {"a-b.com", true},
                 {"", false},
                 {"[::1]", false},
                 {"-a.com", false},
                 {"a-.com", false},
                 {"example.com.", false},
                 {".example.com", false},
                 {label64 + ".com", false},
                 {name254, false},
                 {"exa mple.com", false}},
                QStringLiteral("Enter a domain or an IP address"));
}

TEST(ConfigValidators, IpMatcher)
{
    expectCases(validateIpMatcher,
                {{"geoip:cn", true},
                 {"GEOIP:CN", true},
                 {"GeoIP:", true},
                 {"rule-set:anything at all", true},
                 {"RULE-SET:x", true},
                 {"10.0.0.0/8", true},
                 {"10.0.0.0", false},
                 {"geoip", false},
                 {"geo:cn", false}},
                QStringLiteral("Enter an IP range in CIDR form such as 192.168.0.0/16"));
}

TEST(ConfigValidators, Cidr)
{
    expectCases(validateCidr,
                {{"192.168.0.0/16", true},
                 {"fd00::/8", true},
                 {"0.0.0.0/0", true},
                 {"192.168.0.0/33", false},
                 {"256.0.0.0/8", false},
                 {"10.0.0/8", false},
                 {"fe80::1%eth0/64", false},
                 {"10.0.0.0/08", false},
                 {"10.0.0.0", false},
                 {"", false}},
                QStringLiteral("Enter an IP range in CIDR form such as 192.168.0.0/16"));
}
