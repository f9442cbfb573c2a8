/*
 * Covers the life of a Profile: creation by the factories, the label shown to the user, making
 * labels unique, lookup by id, and the JSON form. The JSON reader is strict about the profile's
 * own fields but repairs a damaged overrides section and logs what it dropped. Copies made with
 * copyWith keep their id and type, which the tests rely on when they build variants of one
 * profile.
 */
#include "app/models/profile.h"
#include "tests/models/record_test_support.h"

#include <gtest/gtest.h>

namespace {

// Builds a profile with a known id, which the factories can't give. The default duration is set
// here so that the result equals a profile read from JSON with the same one-day interval.
Profile profileWith(qint64 id, const QString &label, const QString &url = {})
{
    return Profile{.id = id, .label = label, .url = url, .autoUpdateDuration = Profile::defaultAutoUpdateDuration};
}

TEST(ProfileTest, FactoriesGiveNewProfilesOfTheirType)
{
    // The type depends only on whether the URL is empty. Text that is no valid URL still gives a
    // url profile.
    const std::pair<QString, ProfileType> cases[] = {
        {QString(), ProfileType::file},
        {QStringLiteral("https://example.com/sub"), ProfileType::url},
        {QStringLiteral("not a url"), ProfileType::url},
    };
    for (const auto &[url, type] : cases) {
        const Profile profile = Profile::normal(QStringLiteral("Home"), url);
        EXPECT_EQ(profile.type, type) << url.toStdString();
        EXPECT_EQ(profile.url, url);
        EXPECT_EQ(profile.autoUpdateDuration, std::chrono::seconds(86400));
        EXPECT_TRUE(profile.autoUpdate);
        EXPECT_FALSE(profile.lastUpdateDate);
        EXPECT_EQ(profile.overrides, ProfileOverrides{});
    }
    EXPECT_EQ(Profile::normal().label, QString());
    // Each call draws a new id, even with equal arguments.
    EXPECT_NE(Profile::normal().id, Profile::normal().id);

    const Profile custom = Profile::custom(QStringLiteral("Mine"));
    EXPECT_EQ(custom.type, ProfileType::custom);
    // A custom profile starts with updates off and a date already set, the reverse of a normal
    // one.
    EXPECT_FALSE(custom.autoUpdate);
    EXPECT_TRUE(custom.lastUpdateDate);
    EXPECT_EQ(custom.url, QString());
}

TEST(ProfileTest, RealLabelFallsBackToTheHostOrTheId)
{
    const std::pair<Profile, QString> cases[] = {
        {profileWith(7, QStringLiteral("  Home  "), QStringLiteral("https://example.com/a")), QStringLiteral("Home")},
        {profileWith(7, QStringLiteral("   "), QStringLiteral("https://example.com/a")), QStringLiteral("example.com")},
        {profileWith(7, QString(), QStringLiteral("ftp://files.example.org/a")), QStringLiteral("files.example.org")},
        {profileWith(7, QString(), QStringLiteral("https://us@er:p@ss@example.com/a")), QStringLiteral("example.com")},
        {profileWith(7, QString(), QStringLiteral("socks5://example.com:1080")), QStringLiteral("7")},
        {profileWith(7, QString(), QStringLiteral("not a url")), QStringLiteral("7")},
    };
    for (const auto &[profile, expected] : cases)
        EXPECT_EQ(profile.realLabel(), expected) << profile.url.toStdString();
    EXPECT_EQ(profileWith(42, QString()).updatingKey(), QStringLiteral("profile_42"));
}

TEST(ProfileTest, CopyWithKeepsIdAndType)
{
    const Profile profile = Profile::normal(QStringLiteral("a"), QStringLiteral("https://example.com"));
    // The id and type set here are put back by copyWith; only the label change lasts.
    const Profile copy = profile.copyWith([](Profile &p) {
        p.id = 1;
        p.type = ProfileType::custom;
        p.label = QStringLiteral("b");
    });
    EXPECT_EQ(copy.id, profile.id);
    EXPECT_EQ(copy.type, ProfileType::url);
    EXPECT_EQ(copy.label, QStringLiteral("b"));
}

struct LabelCase
{
    const char *name;
    QList<Profile> stored;
    Profile profile;
    QString expected;
};

TEST(ProfileTest, OptimizeLabelMakesLabelsUniqueAmongOtherProfiles)
{
    // Longer than the 64 characters a label may have, so the long label row has to be cut.
    const QString seventy = QString(70, u'x');
    // Other profiles are told apart by id, so a profile doesn't clash with its own stored entry.
    // Labels are trimmed and compared by case, and a blank one takes the host or id before the
    // clash check. The suffix counts up until free: with A, A(1) and A(2) taken, the result is
    // A(3). The suffix must fit the limit too: 70 x's cut to 64 are taken, so 61 of them plus
    // "(1)" make 64 again.
    const LabelCase cases[] = {
        {"own entry", {profileWith(1, QStringLiteral("Home"))}, profileWith(1, QStringLiteral("Home")),
         QStringLiteral("Home")},
        {"counts up",
         {profileWith(1, QStringLiteral("A")), profileWith(2, QStringLiteral("A(1)")),
          profileWith(3, QStringLiteral("A(2)"))},
         profileWith(4, QStringLiteral("A")), QStringLiteral("A(3)")},
        {"case counts", {profileWith(1, QStringLiteral("home"))}, profileWith(2, QStringLiteral("Home")),
         QStringLiteral("Home")},
        {"trimmed", {}, profileWith(1, QStringLiteral("  Home ")), QStringLiteral("Home")},
        {"blank takes the default", {}, profileWith(9, QStringLiteral(" ")), QStringLiteral("9")},
        {"long label", {profileWith(1, seventy.left(64))}, profileWith(2, seventy),
         seventy.left(61) + QStringLiteral("(1)")},
        {"host clash", {profileWith(1, QStringLiteral("example.com"))},
         profileWith(2, QString(), QStringLiteral("https://example.com/sub")), QStringLiteral("example.com(1)")},
    };
    for (const auto &[name, stored, profile, expected] : cases) {
        const Profile result = optimizeLabel(stored, profile);
        EXPECT_EQ(result.label, expected) << name;
        const QString label = profile.label;
        // Putting the old label back must give the input again, which shows that no other field
        // was touched.
        EXPECT_EQ(result.copyWith([&](Profile &p) { p.label = label; }), profile) << name;
    }
}

TEST(ProfileTest, GetProfileFindsTheFirstWithTheId)
{
    // Two entries share id 2, so the result shows that the earlier one is returned. An unknown id
    // and an absent id both give an empty result.
    const QList<Profile> profiles{profileWith(1, QStringLiteral("a")), profileWith(2, QStringLiteral("b")),
                                  profileWith(2, QStringLiteral("c"))};
    EXPECT_EQ(getProfile(profiles, 2)->label, QStringLiteral("b"));
    EXPECT_FALSE(getProfile(profiles, 3));
    EXPECT_FALSE(getProfile(profiles, std::nullopt));
}

TEST(ProfileTest, JsonRoundTripsAndReadsMissingKeysAsDefaults)
{
    const Profile stored = profileWith(5, QStringLiteral("Home"), QStringLiteral("https://example.com"));
    // Gives many fields a value of their own, so that one lost in writing or reading makes the
    // round trip unequal.
    const Profile full = stored.copyWith([](Profile &p) {
        p.currentGroupName = QStringLiteral("Proxy");
        p.ageSecretKey = QStringLiteral("AGE-SECRET-KEY-1XYZ");
        // The odd 123 milliseconds reveal a writer that rounds to whole seconds.
        p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000123);
        p.subscriptionInfo = SubscriptionInfo{.upload = 1, .total = 9};
        p.autoUpdate = false;
        p.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("a")}};
        p.unfoldSet = {QStringLiteral("x"), QStringLiteral("y")};
        p.extendType = ExtendType::script;
        p.scriptId = 3;
        p.matchTarget = QStringLiteral("DIRECT");
        p.order = 0;
        p.overrides.ntpOverrideKeys = {NtpOverrideKey::enable};
    });
    const Json written = full.toJson();
    // The duration is stored in microseconds: 86400 seconds times 1000000.
    EXPECT_EQ(written["autoUpdateDuration"], 86400000000LL);
    EXPECT_EQ(written["type"], "file");
    expectRoundTrip(full);
    // The key survives the round trip above but must not appear in the text form.
    EXPECT_FALSE(full.toString().contains(QStringLiteral("AGE-SECRET")));

    // These two keys are the only required ones. Anything else missing, or null overrides, reads
    // as the default.
    const Profile minimal = Profile::fromJson(Json::parse(R"({"id":5,"autoUpdateDuration":86400000000})"));
    EXPECT_EQ(minimal, profileWith(5, QString()));
    EXPECT_TRUE(minimal.autoUpdate);
    EXPECT_EQ(Profile::fromJson(Json::parse(R"({"id":5,"autoUpdateDuration":86400000000,"overrides":null})")), minimal);

    // The first two rows each lack one required key. The others hold a value of the wrong type, an
    // unknown enum name or a date that can't be parsed.
    const char *const damaged[] = {
        R"({"autoUpdateDuration":1})",
        R"({"id":5})",
        R"({"id":"5","autoUpdateDuration":1})",
        R"({"id":5,"autoUpdateDuration":1,"type":"ftp"})",
        R"({"id":5,"autoUpdateDuration":1,"extendType":"x"})",
        R"({"id":5,"autoUpdateDuration":1,"lastUpdateDate":"yesterday"})",
    };
    for (const char *bad : damaged)
        EXPECT_THROW((void)Profile::fromJson(Json::parse(bad)), rec::DecodeError) << bad;
}

TEST(ProfileTest, DamagedOverridesAreSalvagedInsideTheProfile)
{
    // "pool" is not a valid ntp section, so that value alone is dropped. The valid key list beside
    // it and the rest of the profile are kept, and one warning names the dropped path.
    const Json json = Json::parse(R"({"id": 5, "autoUpdateDuration": 86400000000, "label": "kept",
        "overrides": {"ntp": "pool", "ntp-override-keys": ["enable"]}})");
    const auto read = readLogged(&Profile::fromJson, json);
    EXPECT_EQ(read.value.label, QStringLiteral("kept"));
    EXPECT_EQ(read.value.overrides, ProfileOverrides{.ntpOverrideKeys = {NtpOverrideKey::enable}});
    expectOneWarning(read.lines, QStringLiteral("Discarded damaged profile overrides values ntp: "));
}

TEST(ProfileTest, UnfoldSetOrderDoesNotMatter)
{
    const auto unfolded = [](OrderedSet<QString> groups) {
        return profileWith(1, {}).copyWith([&](Profile &p) { p.unfoldSet = groups; });
    };
    const Profile a = unfolded({QStringLiteral("x"), QStringLiteral("y")});
    const Profile b = unfolded({QStringLiteral("y"), QStringLiteral("x")});
    EXPECT_EQ(a, b);
    // Equal values need equal hashes, or a hash container would treat them as different keys. The
    // hash must therefore ignore insertion order as the comparison does.
    EXPECT_EQ(qHash(a), qHash(b));
}

} // namespace
