// The profile form's arithmetic without widgets: starting texts, rows,
// checks, the edited profile, the steps of Save, the file row and the
// masking of the final configuration.

#include "app/views/profiles/edit_profile_content.h"

#include "app/foundation/codec/yaml_writer.h"
#include "app/l10n/l10n.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace editprofilecontenttest {

using namespace std::chrono_literals;

// The extra 30 seconds keep the interval from being a whole number of minutes. That lets the tests
// tell a text cut down to minutes (90) from a stored interval that was left alone, which is still
// 90 min 30 s.
Profile subscription(bool autoUpdate = true)
{
    Profile p = Profile::normal(QStringLiteral("Sub"), QStringLiteral("https://example.org/sub"));
    p.id = 7;
    p.ageSecretKey = QStringLiteral("AGE-SECRET-KEY-1OLD");
    p.autoUpdate = autoUpdate;
    p.autoUpdateDuration = 90min + 30s;
    return p;
}

// Built without a URL, this is the file profile of the tests. Automatic update is off, so a
// pending file on it raises no question, and id 8 is the text the editor title falls back to.
Profile fileProfile()
{
    Profile p = Profile::normal(QStringLiteral("Local"));
    p.id = 8;
    p.autoUpdate = false;
    return p;
}

TEST(EditProfileContent, TheIntervalStartsInWholeMinutes)
{
    const EditProfileFields fields = editprofile::startFields(subscription());
    // The whole struct is compared, so any field that starts with another text fails here too. 90
    // min 30 s becomes "90": the seconds are dropped, not rounded up or shown as a fraction.
    EXPECT_EQ(fields, (EditProfileFields{.label = QStringLiteral("Sub"),
                                         .url = QStringLiteral("https://example.org/sub"),
                                         .ageSecretKey = QStringLiteral("AGE-SECRET-KEY-1OLD"),
                                         .autoUpdate = true,
                                         .interval = QStringLiteral("90")}));
}

TEST(EditProfileContent, RowsFollowTheTypeTheSwitchAndTheFileInformation)
{
    // Flags a case doesn't name keep their defaults, so `{}` means that a custom profile shows no
    // rows even with the switch on and the file known. A file profile ignores the switch: with it
    // on there is still no switch row and no interval row. For a URL profile the switch row stays
    // when the switch is off and only the interval goes. The file row needs the file information
    // in both types.
    const struct
    {
        ProfileType type;
        bool autoUpdate;
        bool fileKnown;
        EditProfileRows rows;
    } cases[] = {
        {ProfileType::file, true, true, {.ageSecretKey = true, .file = true}},
        {ProfileType::file, false, false, {.ageSecretKey = true}},
        {ProfileType::url, true, true,
         {.url = true, .ageSecretKey = true, .autoUpdate = true, .interval = true, .file = true}},
        {ProfileType::url, false, true, {.url = true, .ageSecretKey = true, .autoUpdate = true, .file = true}},
        {ProfileType::custom, true, true, {}},
    };
    for (const auto &c : cases) {
        // The enum is cast to int so that the trace can print it; a failure then names the type,
        // the switch and the file flag of the case.
        SCOPED_TRACE(testing::Message() << int(c.type) << ' ' << c.autoUpdate << ' ' << c.fileKnown);
        EXPECT_EQ(editprofile::rowsFor(c.type, c.autoUpdate, c.fileKnown), c.rows);
    }
}

TEST(EditProfileContent, FieldChecksGiveTheirMessages)
{
    using Check = std::optional<QString> (*)(const QString &);
    // A message of nullopt means the text is accepted. The name check doesn't trim, so a single
    // space passes while an empty text fails. The URL check wants a web scheme: no scheme, file
    // and ftp all get the same message.  For the interval, 0 passes and -5 doesn't; 9999999999 is
    // beyond 32 bits yet valid, while the twenty nines exceed the 64-bit maximum of about 9.2e18
    // and are refused.
    const struct
    {
        Check check;
        const char *text;
        std::optional<QString> message;
    } cases[] = {
        {&editprofile::checkName, "", QStringLiteral("Please enter the profile name")},
        {&editprofile::checkName, " ", std::nullopt},
        {&editprofile::checkUrl, "", QStringLiteral("Please enter the profile URL")},
        {&editprofile::checkUrl, "example.org/sub", QStringLiteral("Please enter a valid profile URL")},
        {&editprofile::checkUrl, "file:///etc/passwd", QStringLiteral("Please enter a valid profile URL")},
        {&editprofile::checkUrl, "ftp://example.org/sub", QStringLiteral("Please enter a valid profile URL")},
        {&editprofile::checkUrl, "https://example.org/sub?token=1", std::nullopt},
        {&editprofile::checkInterval, "", QStringLiteral("Please enter the auto-update interval")},
        {&editprofile::checkInterval, "99999999999999999999", QStringLiteral("Please enter a valid interval")},
        {&editprofile::checkInterval, "-5", QStringLiteral("Please enter a valid interval")},
        {&editprofile::checkInterval, "0", std::nullopt},
        {&editprofile::checkInterval, "9999999999", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.check(QString::fromUtf8(c.text)), c.message);
    }
}

TEST(EditProfileContent, TheEditedProfileTakesTheTextsAsTypedTheKeyTrimmedAndAReadableInterval)
{
    const Profile stored = subscription();
    // The large interval also guards the conversion to microseconds: 9,999,999,999 minutes are
    // about 6.0e17 µs, which fits in 64 bits, but the same product in 32-bit arithmetic would
    // overflow.
    const struct
    {
        const char *interval;
        std::chrono::microseconds expected;
    } intervals[] = {
        {"45", 45min},
        {"9999999999", std::chrono::minutes(9'999'999'999LL)},
        // No number: the stored interval stays.
        {"", stored.autoUpdateDuration},
        {"99999999999999999999", stored.autoUpdateDuration},
    };
    for (const auto &c : intervals) {
        SCOPED_TRACE(c.interval);
        // The label and the URL keep their outer spaces, as the expectations below show; only the
        // key is trimmed, and its trailing newline goes with the spaces. Stray white space is
        // common in a pasted key, and this is the one text here that is changed.
        const Profile edited = editprofile::editedProfile(
            stored, {.label = QStringLiteral("  New name "),
                     .url = QStringLiteral(" https://example.org/new"),
                     .ageSecretKey = QStringLiteral("  AGE-SECRET-KEY-1NEW \n"),
                     .autoUpdate = false,
                     .interval = QString::fromLatin1(c.interval)});
        EXPECT_EQ(edited.label, "  New name ");
        EXPECT_EQ(edited.url, " https://example.org/new");
        EXPECT_EQ(edited.ageSecretKey, "AGE-SECRET-KEY-1NEW");
        EXPECT_FALSE(edited.autoUpdate);
        EXPECT_EQ(edited.autoUpdateDuration, c.expected);
        // The form has no field for the id or the date of the last update, so both must come
        // through from the stored profile. Losing the id would make Save write to another profile.
        EXPECT_EQ(edited.id, stored.id);
        EXPECT_EQ(edited.lastUpdateDate, stored.lastUpdateDate);
    }
}

TEST(EditProfileContent, SaveStepsFollowTheChangeTheTypeAndThePendingFile)
{
    const Profile url = subscription();
    const Profile file = fileProfile();
    // Makes the edited side of a case from a copy, so `url` and `file` stay as they are and each
    // case differs from its stored profile only by the change it names.
    const auto with = [](const Profile &p, auto change) { return p.copyWith(change); };
    // A pending file outranks the other changes: with a new URL as well, the step is still
    // savePendingFile and not a download. Without one, a changed URL or key on a subscription
    // means a download, and a changed key on a file profile means checking the stored file again.
    // A new name or interval is just stored.
    const struct
    {
        const char *name;
        Profile stored;
        Profile edited;
        bool pending;
        EditProfileSave step;
        bool asks;
    } cases[] = {
        {"name only", url, with(url, [](Profile &p) { p.label = QStringLiteral("Other"); }), false,
         EditProfileSave::store, false},
        {"interval only", url, with(url, [](Profile &p) { p.autoUpdateDuration = 5min; }), false,
         EditProfileSave::store, false},
        {"new URL", url, with(url, [](Profile &p) { p.url = QStringLiteral("https://example.org/b"); }), false,
         EditProfileSave::storeAndDownload, false},
        {"new key on a subscription", url, with(url, [](Profile &p) { p.ageSecretKey.clear(); }), false,
         EditProfileSave::storeAndDownload, false},
        {"new key on a file", file, with(file, [](Profile &p) { p.ageSecretKey = QStringLiteral("k"); }), false,
         EditProfileSave::recheckStoredFile, false},
        {"pending file, updating subscription", url, url, true, EditProfileSave::savePendingFile, true},
        {"pending file, new URL", url, with(url, [](Profile &p) { p.url = QStringLiteral("https://x.org"); }), true,
         EditProfileSave::savePendingFile, true},
        {"pending file, update off", url, with(url, [](Profile &p) { p.autoUpdate = false; }), true,
         EditProfileSave::savePendingFile, false},
        {"pending file on a file profile", file, file, true, EditProfileSave::savePendingFile, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editprofile::saveStep(c.stored, c.edited, c.pending), c.step);
        // The question depends on the edited profile, not the stored one: someone who has already
        // turned the switch off in the form isn't asked to turn it off again.
        EXPECT_EQ(editprofile::asksToStopAutoUpdate(c.edited, c.pending), c.asks);
    }
}

TEST(EditProfileContent, TheEditorTitleIsTheTrimmedLabelOrTheId)
{
    Profile p = fileProfile();
    p.label = QStringLiteral("  Home  ");
    EXPECT_EQ(editprofile::fileEditorTitle(p), "Home");
    // Spaces alone trim to nothing, so the title becomes the id, 8, and is never blank.
    p.label = QStringLiteral("   ");
    EXPECT_EQ(editprofile::fileEditorTitle(p), "8");
}

TEST(EditProfileContent, TheFileRowShowsTheSizeAndTheTime)
{
    // The time is passed in, so the result can be compared exactly without a clock. 1536 bytes /
    // 1024 = 1.5, hence "1.5KB" below.
    const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const FileInfo info = editprofile::pendingFileInfo(QByteArray(1536, 'x'), now);
    EXPECT_EQ(info.size, 1536);
    EXPECT_EQ(editprofile::fileRowContent(info), (ProfileFileRowContent{.sizeText = QStringLiteral("1.5KB"),
                                                                        .modified = now}));
    // Only the size is set. The row must still show it, without a fraction for plain bytes, and
    // leave the time unset.
    FileInfo unknown;
    unknown.size = 12;
    EXPECT_EQ(editprofile::fileRowContent(unknown), (ProfileFileRowContent{.sizeText = QStringLiteral("12B")}));
}

TEST(EditProfileContent, AnUploadIsTextOnlyWhenItIsUtf8)
{
    // The two bytes c3 a9 are one character in UTF-8, so the text must come back with a single é
    // and not two Latin-1 characters.
    EXPECT_EQ(editprofile::uploadedText("rules: [MATCH,DIRECT] # \xc3\xa9"),
              QStringLiteral("rules: [MATCH,DIRECT] # \u00e9"));
    // An empty upload is valid text: the result holds an empty string, which differs from the
    // nullopt of a binary file.
    EXPECT_EQ(editprofile::uploadedText(QByteArray()), QString());
    // The bytes ff and fe can't occur in UTF-8, so the upload isn't text, although it begins with
    // readable letters.
    EXPECT_EQ(editprofile::uploadedText("age\xff\xfe binary"), std::nullopt);
    // c3 opens a two-byte sequence that ends here. A cut-off sequence must be refused too, not
    // replaced by a substitute character.
    EXPECT_EQ(editprofile::uploadedText("cut \xc3"), std::nullopt);
}

// The configuration as the writer builds it, with the credentials in it.
QString builtConfig(const nlohmann::ordered_json &secret, const nlohmann::ordered_json &authentication)
{
    // The ordered type writes keys in the order they are added. The test depends on it: the two
    // ports come before the credentials, and everything from `proxies` on comes after them.
    nlohmann::ordered_json config;
    config["mixed-port"] = 7890;
    config["external-controller"] = "127.0.0.1:9090";
    config["secret"] = secret;
    config["authentication"] = authentication;
    // This proxy has a `password` and a `secret` of its own. They lie deeper than the top-level
    // credentials and must survive the masking.
    config["proxies"] = nlohmann::ordered_json::array(
        {{{"name", "node"}, {"type", "ss"}, {"password", "proxy-pass"}, {"secret", "kept"}}});
    config["rules"] = nlohmann::ordered_json::array({"MATCH,DIRECT"});
    return writeYaml(config);
}

TEST(EditProfileContent, TheFinalConfigurationShowsTheSecretAndThePasswordsMasked)
{
    // The mask has eight dots whatever it hides, so it doesn't give away the length: the secrets
    // "x" and "s3cr3t" look alike.
    const QString mask = QStringLiteral("••••••••");
    // In an entry of `authentication` the name ends at the first colon, so the password of bob is
    // p:"q", colon and quotes included. The writer escapes quotes, which is why the hidden text is
    // searched for with its backslash. An empty password (carol) is masked as well, but an empty
    // secret stays "". A secret of several lines must go as a whole, not just its first line.
    const struct
    {
        const char *name;
        nlohmann::ordered_json secret;
        nlohmann::ordered_json authentication;
        QStringList hidden;
        QStringList shown;
    } cases[] = {
        {"one of each", "s3cr3t", {"alice:pa55"}, {"s3cr3t", "pa55"},
         {"secret: \"" + mask + "\"", "alice:" + mask}},
        {"a password with a colon and quotes", "x", {"bob:p:\"q\"", "carol:"}, {"p:", "\\\"q"},
         {"bob:" + mask, "carol:" + mask}},
        {"a secret over several lines", "line one\nline two\n", nlohmann::ordered_json::array(), {"line one", "line two"},
         {"secret: \"" + mask + "\""}},
        {"no secret", "", nlohmann::ordered_json::array(), {}, {"secret: \"\""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString built = builtConfig(c.secret, c.authentication);
        const QString masked = editprofile::maskFinalConfig(built);
        for (const QString &gone : c.hidden)
            EXPECT_FALSE(masked.contains(gone)) << masked.toStdString();
        for (const QString &there : c.shown)
            EXPECT_TRUE(masked.contains(there)) << masked.toStdString();
        // Everything from the proxies on is as built, their own keys too.
        const qsizetype from = built.indexOf(QStringLiteral("proxies:"));
        // indexOf gives -1 when the text isn't found; without this stop the comparison of the tail
        // would no longer start at the proxies.
        ASSERT_GE(from, 0);
        EXPECT_TRUE(masked.endsWith(built.mid(from))) << masked.toStdString();
        EXPECT_TRUE(masked.startsWith(QStringLiteral("mixed-port: 7890\nexternal-controller: \"127.0.0.1:9090\"\n")))
            << masked.toStdString();
    }
}

} // namespace editprofilecontenttest
