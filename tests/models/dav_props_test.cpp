/*
 * Checks the stored WebDAV settings and the hot key records. For the settings the password is the
 * centre: it stays out of the JSON and the printed text, and its stored forms are decoded by
 * decodeDavPassword, both directly and through DAVProps::fromJson. For hot keys the tests cover
 * unbound keys, repeated modifiers, refused input and the default bindings.
 */
#include "app/models/dav_props.h"
#include "app/models/hot_key_action.h"
#include "tests/models/record_test_support.h"

namespace {

// Sixteen fixed bytes, so that scrambling gives the same text on every run.
const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");

TEST(DavProps, PasswordIsNeverWrittenOrShown)
{
    const DAVProps dav{.uri = QStringLiteral("https://dav.example"),
                       .user = QStringLiteral("me"),
                       .password = QStringLiteral("s3cret")};
    // The password key stays in the JSON, but the value s3cret must not appear there.
    EXPECT_EQ(dav.toJson(), Json::parse(R"({"uri": "https://dav.example", "user": "me", "password": "",
                                           "fileName": "backup.zip"})"));
    EXPECT_EQ(dav.toString(),
              QStringLiteral("DAVProps(uri: https://dav.example, user: me, password: ***, fileName: backup.zip)"));
    EXPECT_NE(dav, dav.copyWith([](DAVProps &d) { d.password.clear(); })) << "equality includes the password";
    EXPECT_THROW((void)DAVProps::fromJson(Json::parse(R"({"uri": "u"})")), rec::DecodeError);
    // A null password is accepted and reads as empty, whereas an object with nothing but the uri
    // throws.
    EXPECT_EQ(DAVProps::fromJson(Json::parse(R"({"uri": "u", "user": "me", "password": null})")).password, QString());
}

TEST(DavProps, StoredPasswordForms)
{
    // The scrambled form has three parts divided by dots: v1, the salt and the scrambled bytes.
    // Letters outside ASCII check that the password passes through UTF-8.
    const QString scrambled = scrambleDavPasswordV1(QStringLiteral("pässwörd ✓"), salt);
    // A salt of 15 bytes is one short of the 16 used above.
    const QString shortSalt = QStringLiteral("v1.")
        + QString::fromLatin1(QByteArray(15, 'x').toBase64(QByteArray::Base64UrlEncoding)) + QStringLiteral(".AAAA");
    // Flipping the first scrambled byte turns the password's 'A' into 0xFF.
    const QString oneByte = scrambleDavPasswordV1(QStringLiteral("A"), salt);
    QByteArray bytes = QByteArray::fromBase64(oneByte.section(u'.', 2).toLatin1(), QByteArray::Base64UrlEncoding);
    // The letter A is 0x41, and 0x41 ^ 0xBE is 0xFF, a byte that never occurs in UTF-8. The
    // changed bits show up unchanged in the decoded password.
    bytes[0] = char(quint8(bytes[0]) ^ 0xBE);
    const QString invalidUtf8 =
        oneByte.section(u'.', 0, 1) + u'.' + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));

    // Text that does not have the form of v1 with exactly three parts is taken as a password in
    // clear and returned unchanged, such as v2.a.b or v1.a.b.c. Text that has the form but cannot
    // be decoded gives an empty password and not the raw text.
    const std::pair<QString, QString> cases[] = {
        {scrambled, QStringLiteral("pässwörd ✓")},
        {QStringLiteral("in clear"), QStringLiteral("in clear")},
        {QStringLiteral("v2.a.b"), QStringLiteral("v2.a.b")},
        {QStringLiteral("v1.a"), QStringLiteral("v1.a")},
        {QStringLiteral("v1.a.b.c"), QStringLiteral("v1.a.b.c")},
        {shortSalt, QString()},
        {QStringLiteral("v1.!!!.AAAA"), QString()},
        {invalidUtf8, QString()},
        {QString(), QString()},
    };
    for (const auto &[stored, password] : cases) {
        EXPECT_EQ(decodeDavPassword(stored), password) << stored.toStdString();
        const Json json{{"uri", "u"}, {"user", "me"}, {"password", stored.toStdString()}};
        // Reading the whole record has to follow the same rules as the direct call.
        EXPECT_EQ(DAVProps::fromJson(json).password, password) << stored.toStdString();
    }
    EXPECT_EQ(decodeDavPassword(std::nullopt), QString());
}

TEST(HotKeyAction, ReadsWritesAndFails)
{
    const HotKeyAction unbound{.action = HotAction::tun};
    // An unbound action keeps its key entry and writes it as null.
    EXPECT_TRUE(unbound.toJson()["key"].is_null());
    expectRoundTrip(unbound);

    const HotKeyAction read = HotKeyAction::fromJson(
        Json::parse(R"({"action": "exit", "key": 458756, "modifiers": ["alt", "alt", "control"]})"));
    // The repeated alt is dropped, and the order of first appearance stays.
    EXPECT_EQ(read.modifiers.items(), (QList<KeyboardModifier>{KeyboardModifier::alt, KeyboardModifier::control}));
    EXPECT_EQ(read.key, 458756);
    // In turn: no action, an unknown action and an unknown modifier.
    for (const char *json :
         {R"({"key": 1})", R"({"action": "launch"})", R"({"action": "exit", "modifiers": ["hyper"]})"})
        EXPECT_THROW((void)HotKeyAction::fromJson(Json::parse(json)), rec::DecodeError) << json;
}

TEST(HotKeyAction, DefaultBindings)
{
    const QList<HotKeyAction> &bindings = defaultHotKeyActions();
    const std::pair<HotAction, qint64> expected[] = {
        {HotAction::view, 0x00070019},  {HotAction::start, 0x00070016},     {HotAction::mode, 0x00070010},
        {HotAction::proxy, 0x00070013}, {HotAction::delayTest, 0x00070007},
    };
    // Guards the loop below, which indexes both lists by position, so the order of the bindings
    // counts too.
    ASSERT_EQ(bindings.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bindings[i].action, expected[i].first);
        EXPECT_EQ(bindings[i].key, expected[i].second);
        EXPECT_EQ(bindings[i].modifiers,
                  (OrderedSet<KeyboardModifier>{KeyboardModifier::control, KeyboardModifier::alt}));
    }
}

} // namespace
