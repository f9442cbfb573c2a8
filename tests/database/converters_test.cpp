/*
 * Checks how column values are read from and written to the database. Most cases read a stored
 * value and write it back, so a table of texts is enough to compare. Damaged input goes one of two
 * ways, depending on the converter: a default value with one logged warning, or an exception and
 * no log line. Written text is compared with the dump of the same value's JSON tree. Dates and
 * enumerations are tested at the end, by their rounding and their exact names.
 */
#include "app/database/converters.h"
#include "app/enum/rule_enums.h"
#include "app/foundation/records/format_exception.h"
#include "app/foundation/records/record_json.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace {

// Reads a stored text and writes the value back: the form it reads as.
using Rewrite = std::function<SqlValue(const SqlValue &stored)>;

// For converters that read plain text. The stored value must hold a text, because the pointer from
// text() is followed without a check.
template <class Converter>
Rewrite textRewrite()
{
    return [](const SqlValue &stored) -> SqlValue { return Converter::toSql(Converter::fromSql(*stored.text())); };
}

// For converters that take the whole stored value, so that NULL or a number can reach them too.
template <class Converter>
Rewrite nullTakingRewrite()
{
    return [](const SqlValue &stored) { return Converter::toSql(Converter::fromSql(stored)); };
}

// readsAs has two kinds of nothing: std::nullopt means that reading raises, while an empty
// SqlValue means that the value reads without error and is written back as NULL.
struct ReadCase
{
    const char *name;
    Rewrite rewrite;
    SqlValue stored;
    // Nothing: reading raises (the row is unreadable).
    std::optional<SqlValue> readsAs;
    // The label of the restore warning, or none when nothing is logged.
    const char *warning = nullptr;
};

TEST(ColumnConverters, ReadDefensivelyAndWriteCompactly)
{
    const auto map = textRewrite<StringMapConverter>();
    const auto list = textRewrite<StringListConverter>();
    const auto set = textRewrite<StringSetConverter>();
    const auto json = textRewrite<JsonMapConverter>();
    const auto icons = textRewrite<IconSetIconsConverter>();
    const auto info = nullTakingRewrite<SubscriptionInfoConverter>();
    const auto overrides = nullTakingRewrite<ProfileOverridesConverter>();
    // One bad element costs the whole value: ["a",null] reads as an empty list, not as ["a"].
    // Lists keep repeats, while sets keep the first of each, so ["a","b","a"] becomes ["a","b"].
    // Overrides equal to their defaults are written as NULL, which is why "{}" does not come back
    // as "{}".
    const QList<ReadCase> cases = {
        {"string map", map, R"({"g": "p", "a": "q"})", R"({"g":"p","a":"q"})"},
        {"string map from an array", map, R"(["a"])", "{}", "string map"},
        {"string map with a number", map, R"({"g":1})", "{}", "string map"},
        {"string map from broken text", map, "{", "{}", "string map"},
        {"string list", list, R"(["b","a","b"])", R"(["b","a","b"])"},
        {"string list from an object", list, "{}", "[]", "string list"},
        {"string list with a null", list, R"(["a",null])", "[]", "string list"},
        {"string set keeps first places", set, R"(["a","b","a"])", R"(["a","b"])"},
        {"string set from a text", set, R"("a")", "[]", "string set"},
        {"json map", json, R"({"server":"h","port":1,"opts":{"x":[true,null]}})",
         R"({"server":"h","port":1,"opts":{"x":[true,null]}})"},
        {"json map from an array", json, "[]", std::nullopt},
        {"json map from broken text", json, "{", std::nullopt},
        {"icons", icons, R"([{"name":"n","url":"https://i/x.png"}])", R"([{"name":"n","url":"https://i/x.png"}])"},
        {"icon without url", icons, R"([{"name":"n"}])", std::nullopt},
        {"icon that is no object", icons, "[1]", std::nullopt},
        {"icons from broken text", icons, "x", std::nullopt},
        {"subscription info", info, R"({"upload":1,"download":2,"total":3,"expire":4})",
         R"({"upload":1,"download":2,"total":3,"expire":4})"},
        {"subscription info NULL", info, SqlValue(), SqlValue()},
        {"subscription info from an array", info, "[]", SqlValue(), "subscription info"},
        {"subscription info from broken text", info, "x", SqlValue(), "subscription info"},
        {"profile overrides NULL", overrides, SqlValue(), SqlValue()},
        {"profile overrides from an array", overrides, "[]", SqlValue(), "profile overrides"},
        {"profile overrides of a number", overrides, 5, SqlValue(), "profile overrides"},
        {"profile overrides at their defaults", overrides, "{}", SqlValue()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the line counts below belong to that case alone.
        LogCapture log;
        if (!c.readsAs) {
            EXPECT_ANY_THROW(c.rewrite(c.stored));
            // A converter that raises leaves the reporting to its caller and logs nothing itself.
            EXPECT_TRUE(log.lines().isEmpty());
            continue;
        }
        EXPECT_EQ(c.rewrite(c.stored), *c.readsAs);
        if (c.warning) {
            // Exactly one warning for each damaged value; the test stops if there is none, since
            // first() needs a line.
            ASSERT_EQ(log.lines().size(), 1);
            EXPECT_TRUE(log.lines().first().contains(QLatin1String("Discarded damaged ") + QLatin1String(c.warning)))
                << log.lines().first().toStdString();
        } else {
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
        }
    }
}

// Damaged text fails as each converter promises: a default with a warning,
// or a format failure that makes the row unreadable. Neither quotes the
// stored text, which may hold a password.
TEST(ColumnConverters, DamagedTextFailsAsPromisedAndQuotesNothing)
{
    // Four kinds of damage: two numbers too large for a double, whose limit is about 1.8e308, a
    // text that ends inside a string, and one that ends after opening 500 nested arrays. The first
    // three would be easy to quote in an error message along with the secret.
    const QString damaged[] = {
        QStringLiteral(R"({"password":"secret","port":1e400})"),
        QStringLiteral(R"(["secret",-1e400])"),
        QStringLiteral(R"({"password":"secret)"),
        QStringLiteral(R"({"password":"secret","deep":)") + QString(500, u'['),
    };
    const auto quotesNothing = [](const QString &text) { return !text.contains(QLatin1String("secret")); };
    for (const QString &text : damaged) {
        SCOPED_TRACE(text.left(40).toStdString());
        LogCapture log;
        EXPECT_TRUE(StringMapConverter::fromSql(text).isEmpty());
        EXPECT_TRUE(StringListConverter::fromSql(text).isEmpty());
        EXPECT_TRUE(StringSetConverter::fromSql(text).isEmpty());
        EXPECT_EQ(SubscriptionInfoConverter::fromSql(SqlValue(text)), std::nullopt);
        EXPECT_EQ(ProfileOverridesConverter::fromSql(SqlValue(text)), std::nullopt);
        // One line from each of the five reads above, so none of them fell back to its default
        // silently.
        ASSERT_EQ(log.lines().size(), 5);
        for (const QString &line : log.lines()) {
            EXPECT_TRUE(line.contains(QLatin1String("Discarded damaged "))) << line.toStdString();
            EXPECT_TRUE(quotesNothing(line)) << line.toStdString();
        }
        // Only a FormatException is caught. Reading without an exception is reported as a failure,
        // and an exception of another type would leave the block and fail the test.
        try {
            (void)JsonMapConverter::fromSql(text);
            ADD_FAILURE() << "json map read";
        } catch (const FormatException &e) {
            EXPECT_TRUE(quotesNothing(e.message())) << e.message().toStdString();
        }
        try {
            (void)IconSetIconsConverter::fromSql(text);
            ADD_FAILURE() << "icons read";
        } catch (const FormatException &e) {
            EXPECT_TRUE(quotesNothing(e.message())) << e.message().toStdString();
        }
    }
}

// Columns are written straight from the values: the text is the dump of
// their tree, for awkward texts too.
TEST(ColumnConverters, WrittenTextIsTheDumpOfTheTree)
{
    // The reference form: builds the complete JSON tree for a value and dumps it, which the
    // converters' direct writing must match character for character.
    const auto dumped = [](const auto &value) { return QString::fromStdString(rec::writeValue(value).dump()); };
    // Texts that need care in JSON: quotes, backslashes and the short escapes, then control
    // characters including zero, letters outside ASCII and one outside the basic plane. The last
    // is half a surrogate pair, which has no valid UTF-8 form of its own.
    const QStringList texts = {QString(), QStringLiteral("plain"), QStringLiteral("q\"\\/\b\f\n\r\t"),
                               QString(QChar(0)) + QChar(0x1f) + QChar(0x7f),
                               QStringLiteral("\u00e9 \u4e2d \U0001F600"), QString(QChar(0xd800))};
    OrderedMap<QString, QString> map;
    OrderedSet<QString> set;
    OrderedMap<QString, Json> json;
    for (const QString &text : texts) {
        // Each text is both key and value, because keys have to be escaped just as values do.
        map.insert(text, text);
        set.insert(text);
        // Adds the values that are easily written differently: a fraction, a negative zero, null
        // and an empty object inside an array.
        json.insert(text, Json::array({rec::toJsonText(text), 1.5, -0.0, nullptr, Json::object()}));
    }
    EXPECT_EQ(StringMapConverter::toSql(map), dumped(map));
    EXPECT_EQ(StringListConverter::toSql(texts), dumped(texts));
    EXPECT_EQ(StringSetConverter::toSql(set), dumped(set));
    EXPECT_EQ(JsonMapConverter::toSql(json), dumped(json));
    const QList<IconSetIcon> icons = {IconSetIcon{.name = texts.at(2), .url = QStringLiteral("https://i/\u00e9.png")}};
    EXPECT_EQ(IconSetIconsConverter::toSql(icons), dumped(icons));

    const SubscriptionInfo info{.upload = 1, .download = -2, .total = 3, .expire = 4};
    EXPECT_EQ(*SubscriptionInfoConverter::toSql(info).text(), dumped(info));
    // One changed key is needed: overrides at their defaults are written as NULL, and there would
    // be no text to compare.
    const ProfileOverrides overrides = ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        o.dnsOverrideKeys.insert(DnsOverrideKey::enable);
    });
    EXPECT_EQ(*ProfileOverridesConverter::toSql(overrides).text(), dumped(overrides));
}

TEST(ColumnConverters, ProfileOverridesSalvageWhatTheyCan)
{
    const ProfileOverrides changed = ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        o.dnsOverrideKeys.insert(DnsOverrideKey::enable);
    });
    const SqlValue stored = ProfileOverridesConverter::toSql(changed);
    // The text is followed as a pointer further down, so the test stops here if NULL was written.
    ASSERT_NE(stored.text(), nullptr);
    EXPECT_EQ(ProfileOverridesConverter::fromSql(stored), changed);

    // A damaged section costs that section only.
    Json damaged = Json::parse(stored.text()->toStdString());
    // A number where a section belongs. That section was never changed, so falling back to its
    // default must give the same overrides as before, with the DNS key kept.
    damaged["ntp"] = 7;
    LogCapture log;
    const auto read = ProfileOverridesConverter::fromSql(QString::fromStdString(damaged.dump()));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, changed);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QLatin1String("profile overrides")));
}

TEST(ColumnConverters, DateTimesKeepWholeSecondsTowardZero)
{
    // The 999 ms would carry over into the next second if the value were rounded to the nearest
    // one.
    const QDateTime noon(QDate(2024, 5, 6), QTime(12, 0, 0, 999));
    // The case before 1970 tells cutting off from rounding down: -1500 ms must give -1, where
    // rounding down would give -2.
    const struct
    {
        QDateTime value;
        qint64 seconds;
    } cases[] = {
        {noon, noon.toSecsSinceEpoch()},
        {QDateTime::fromMSecsSinceEpoch(1999, Qt::UTC), 1},
        {QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC), -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateTimeConverter::toSql(c.value), c.seconds) << c.value.toString(Qt::ISODateWithMs).toStdString();
    // Reading back gives 12:00:00 exactly, since the milliseconds were never stored.
    EXPECT_EQ(DateTimeConverter::fromSql(DateTimeConverter::toSql(noon)), QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
}

TEST(ColumnConverters, EnumerationsAreReadByTheirExactNames)
{
    EXPECT_EQ(EnumNameConverter<RuleAction>::toSql(RuleAction::DOMAIN_SUFFIX), QStringLiteral("DOMAIN_SUFFIX"));
    EXPECT_EQ(EnumNameConverter<RuleAction>::fromSql(QStringLiteral("DOMAIN_REGEX")), RuleAction::DOMAIN_REGEX);
    // Near misses: a hyphen for the underscore, the wrong case, and no name at all. Each must
    // raise an error and not fall back to some action.
    for (const char *text : {"DOMAIN-SUFFIX", "domain_suffix", ""})
        EXPECT_THROW((void)EnumNameConverter<RuleAction>::fromSql(QString::fromUtf8(text)), ColumnReadError) << text;
}

} // namespace
