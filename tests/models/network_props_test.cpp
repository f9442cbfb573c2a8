/*
 * Covers reading the network, authentication and VPN settings from JSON, with defaults filling
 * what is absent. It also pins how credentials are formed and how the password is kept out of
 * written and printed forms. A bad value in the nested access control section makes the whole VPN
 * read throw.
 */
#include "app/models/network_props.h"
#include "tests/models/record_test_support.h"

namespace {

TEST(NetworkPropsRead, DefaultsAndStoredLists)
{
    // A null document and an empty object both read as the default record.
    const NetworkProps none = NetworkProps::fromJson(Json());
    EXPECT_EQ(none, NetworkProps{});
    EXPECT_EQ(NetworkProps::fromJson(Json::object()), NetworkProps{});
    // The ASSERT stops the test before the fixed positions below are used on a list of another
    // length.
    ASSERT_EQ(none.bypassDomain.size(), 17);
    EXPECT_EQ(none.bypassDomain.at(5), QStringLiteral("localhost"));
    EXPECT_EQ(none.bypassDomain.at(13), QStringLiteral("172.2*"));
    EXPECT_EQ(none.bypassDomain.last(), QStringLiteral("192.168.*"));
    EXPECT_FALSE(none.authentication.enable);
    // A stored empty list is kept as the user's value and not replaced by the 17 defaults.
    EXPECT_TRUE(NetworkProps::fromJson(Json::parse(R"({"bypassDomain": []})")).bypassDomain.isEmpty());
    EXPECT_EQ(NetworkProps::fromJson(Json::parse(R"({"routeMode": "x"})")), NetworkProps{});
}

TEST(AuthenticationProps, CredentialsAndHiddenPassword)
{
    struct Case
    {
        AuthenticationProps auth;
        QList<QString> credentials;
    };
    // Credentials need both the enable flag and a username. A missing password still gives an
    // entry, "u:", while a missing username or a cleared flag gives an empty list.
    const Case cases[] = {
        {{.enable = true, .username = QStringLiteral("u"), .password = QStringLiteral("p")}, {QStringLiteral("u:p")}},
        {{.enable = true, .username = QStringLiteral("u")}, {QStringLiteral("u:")}},
        {{.enable = true, .password = QStringLiteral("p")}, {}},
        {{.enable = false, .username = QStringLiteral("u"), .password = QStringLiteral("p")}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.auth.credentials(), c.credentials) << c.auth.username.toStdString();

    const AuthenticationProps secret{.enable = true, .username = QStringLiteral("u"), .password = QStringLiteral("pw")};
    // The writer blanks the password, so a record that holds one does not survive a round trip.
    // The reader still accepts a password found in stored JSON, as the last check shows.
    EXPECT_EQ(secret.toJson(), Json::parse(R"({"enable": true, "username": "u", "password": ""})"));
    EXPECT_EQ(secret.toString(), QStringLiteral("AuthenticationProps(enable: true, username: u, password: ***)"));
    EXPECT_EQ(AuthenticationProps::fromJson(Json::parse(R"({"password": "older"})")).password, QStringLiteral("older"));
}

TEST(VpnPropsRead, DefaultsNestedSectionAndStrictMode)
{
    EXPECT_EQ(VpnProps::fromJson(Json()), VpnProps{});
    // Null for the nested section means defaults, while an unknown mode inside it throws.
    EXPECT_EQ(VpnProps::fromJson(Json::parse(R"({"accessControlProps": null})")), VpnProps{});
    EXPECT_EQ(VpnProps{}.accessControlProps.mode, AccessControlMode::rejectSelected);
    EXPECT_THROW((void)VpnProps::fromJson(Json::parse(R"({"accessControlProps": {"mode": "all"}})")), rec::DecodeError);

    EXPECT_TRUE((AccessControlProps{.rejectList = {QStringLiteral("app")}}.hasPackages()));
    EXPECT_TRUE((AccessControlProps{.acceptList = {QStringLiteral("app")}}.hasPackages()));
    // Only the package lists decide this; turning the feature on does not.
    EXPECT_FALSE(AccessControlProps{.enable = true}.hasPackages());

    // The values are chosen to travel through the nested section too, so a field lost there would
    // break the equality.
    expectRoundTrip(VpnProps{.enable = false,
                             .ipv6 = true,
                             .accessControlProps = {.enable = true,
                                                    .mode = AccessControlMode::acceptSelected,
                                                    .acceptList = {QStringLiteral("a")},
                                                    .sort = AccessSortType::time}});
}

} // namespace
