/*
 * Decodes damaged JSON through decodeSalvaging and checks what survives and what is logged. The
 * record types below supply a required field, defaults, a list, a map, an enumeration and a
 * section with its own salvage. Damaged parts are dropped and fall back to their defaults, and one
 * log line names their paths. An error that dropping parts cannot cure reaches the caller.
 */
#include "app/common/foundation/salvage.h"
#include "app/models/record_kit/record_json.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

// A bad regex can be dropped because it has a default, but an item without a name cannot be mended
// and is lost as a whole.
struct Filter : Record<Filter>
{
    QString name;
    QString regex = QStringLiteral(".*");
    static auto fields()
    {
        using namespace rec;
        return std::tuple{field(&Filter::name, "name").require(), field(&Filter::regex, "regex")};
    }
    static constexpr std::string_view typeName = "Filter";
    [[nodiscard]] Json toJson() const { return rec::writeJson(*this); }
    [[nodiscard]] static Filter fromJson(const Json &json) { return rec::readJson<Filter>(json); }
};

// A section that salvages itself, the way the settings document reads its
// theme section.
struct Theme : Record<Theme>
{
    qint64 primaryColor = 0xff00ff;
    bool pure = false;
    static auto fields()
    {
        using namespace rec;
        return std::tuple{field(&Theme::primaryColor, "primaryColor"), field(&Theme::pure, "pure")};
    }
    static constexpr std::string_view typeName = "Theme";
    [[nodiscard]] Json toJson() const { return rec::writeJson(*this); }
    [[nodiscard]] static Theme fromJson(const Json &json) { return rec::readJson<Theme>(json); }
    // Null means the section is absent and gives defaults without a log line. Other input is
    // salvaged under its own label, which is the wording its log line carries.
    static Theme safeFromJson(const Json &json)
    {
        return json.is_null() ? Theme{} : decodeSalvaging(QStringLiteral("theme settings"), json, &Theme::fromJson);
    }
};

// The id is the one required field, so a document without it is beyond salvage. The other fields
// can each fall back alone.
struct Settings : Record<Settings>
{
    QString id;
    qint64 port = 7890;
    QList<Filter> filters;
    OrderedMap<QString, qint64> limits;
    LogLevel level = LogLevel::info;
    Theme theme;
    static auto fields()
    {
        using namespace rec;
        return std::tuple{
            field(&Settings::id, "id").require(),
            field(&Settings::port, "port"),
            field(&Settings::filters, "filters"),
            field(&Settings::limits, "limits"),
            field(&Settings::level, "level"),
            field(&Settings::theme, "theme").readWith([](const Json &o) {
                // The reader receives the whole settings object and has to look up its own key; an
                // absent one is passed on as null. Damage inside the theme is mended here, so the
                // settings decode does not fail over it.
                return Theme::safeFromJson(o.contains("theme") ? o["theme"] : Json());
            }),
        };
    }
    static constexpr std::string_view typeName = "Settings";
    [[nodiscard]] Json toJson() const { return rec::writeJson(*this); }
    [[nodiscard]] static Settings fromJson(const Json &json) { return rec::readJson<Settings>(json); }
};

// The text must be well-formed JSON. Salvage starts from a parsed document, so a syntax error
// would be thrown before it.
Settings salvaged(const char *json)
{
    return decodeSalvaging(QStringLiteral("config"), Json::parse(json), &Settings::fromJson);
}

TEST(Salvage, SoundDataDecodesOnceAndQuietly)
{
    LogCapture log;
    // Counts the decoder's runs: sound data must succeed on the first, with no further trials.
    int calls = 0;
    const auto strict = [&](const Json &j) {
        ++calls;
        return Settings::fromJson(j);
    };
    const Settings s = decodeSalvaging(QStringLiteral("config"), Json::parse(R"({"id":"a","port":1})"), strict);
    EXPECT_EQ(s.port, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(Salvage, DropsOnlyTheDamagedListItemAndNamesItsPath)
{
    LogCapture log;
    const Settings s = salvaged(
        R"({"id":"a","port":"wrong","filters":[{"name":"f0"},{"name":"f1"},{"name":"f2","regex":5},{"name":"f3"}]})");
    EXPECT_EQ(s.port, 7890);
    // The size is asserted because the indexes below would be out of range in a shorter list.
    ASSERT_EQ(s.filters.size(), 4);
    EXPECT_EQ(s.filters[2], (Filter{.name = QStringLiteral("f2")})) << "only the regex of the third item is dropped";
    EXPECT_EQ(s.filters[3].name, QStringLiteral("f3"));
    ASSERT_EQ(log.lines().size(), 1);
    // Both damaged paths share one line, but the reason given is that of port alone.
    EXPECT_EQ(log.lines().first(), QStringLiteral("[APP] Discarded damaged config values port, filters[2].regex: "
                                                  "Expected integer but found string (key \"port\")"));
}

TEST(Salvage, DropsAnItemThatCannotBeMendedKeepingOrder)
{
    LogCapture log;
    // The second item has no name, so removing its regex would not help and the item itself goes.
    // The third moves up to index 1, while the log keeps the index from the input, filters[1].
    const Settings s = salvaged(R"({"id":"a","filters":[{"name":"f0"},{"regex":"no name"},{"name":"f2"}]})");
    ASSERT_EQ(s.filters.size(), 2);
    EXPECT_EQ(s.filters[0].name, QStringLiteral("f0"));
    EXPECT_EQ(s.filters[1].name, QStringLiteral("f2"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] Discarded damaged config values filters[1]: ")));
}

TEST(Salvage, WhollyDamagedMapReportsOnlyItsOwnPath)
{
    LogCapture log;
    // Neither entry is an integer: x is text and y is a list. With nothing left to keep, the log
    // names limits and not limits.x and limits.y.
    const Settings s = salvaged(R"({"id":"a","limits":{"x":"1","y":[2]},"port":2})");
    EXPECT_TRUE(s.limits.isEmpty());
    EXPECT_EQ(s.port, 2);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] Discarded damaged config values limits: ")));
}

TEST(Salvage, NestedSectionLogsItsOwnLineAndOuterDecodesWithoutSalvage)
{
    LogCapture log;
    const Settings s = salvaged(R"({"id":"a","theme":{"primaryColor":"red","pure":true}})");
    // The readable value pure is kept, and primaryColor returns to its default.
    EXPECT_EQ(s.theme, (Theme{.pure = true}));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(),
              QStringLiteral("[APP] Discarded damaged theme settings values primaryColor: "
                             "Expected integer but found string (key \"primaryColor\")"));
}

TEST(Salvage, NestedSalvageInsideOuterTrialsStaysQuiet)
{
    LogCapture log;
    // The bad port makes the outer salvage try the document again, and those trials run the
    // theme's salvage too. If that one logged as usual, its lines would mix with trial runs; the
    // config line must stay the only one.
    const Settings s = salvaged(R"({"id":"a","port":"x","theme":{"primaryColor":"red"}})");
    EXPECT_EQ(s.port, 7890);
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] Discarded damaged config values port: ")));
}

TEST(Salvage, UnknownEnumerationTextTakesItsDefault)
{
    LogCapture log;
    // An unknown word counts as damage just like a wrong type and costs only its own key. The
    // expected reason lists the supported values, so it changes when LogLevel does.
    const Settings s = salvaged(R"({"id":"a","port":3,"level":"loud"})");
    EXPECT_EQ(s.level, LogLevel::info);
    EXPECT_EQ(s.port, 3);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(),
              QStringLiteral("[APP] Discarded damaged config values level: Unknown LogLevel value \"loud\"; "
                             "supported values: debug, info, warning, error, silent"));
}

TEST(Salvage, FailureOfTheSalvagedDocumentReachesTheCaller)
{
    LogCapture log;
    // Dropping port cannot supply the missing id, so the error passes through.
    EXPECT_THROW(salvaged(R"({"port":1})"), rec::DecodeError);
    // A depth left raised would carry over into later decodes.
    EXPECT_EQ(salvage::probingDepth(), 0) << "the depth is lowered on failure too";
}

TEST(Salvage, RestoreDefaultLogsAndReturnsTheRestoredValue)
{
    LogCapture log;
    // The reader throws, so the value has to come from the second function. Nothing is salvaged
    // piece by piece here: the whole list is replaced, and the log ends with the error's message.
    const QStringList value = decodeOrRestoreDefault(
        QStringLiteral("string list"),
        []() -> QStringList { throw rec::DecodeError(QStringLiteral("bad list")); },
        [] { return QStringList{QStringLiteral("fallback")}; });
    EXPECT_EQ(value, QStringList{QStringLiteral("fallback")});
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("[APP] Discarded damaged string list and restored defaults: bad list")});
}

TEST(Salvage, SafeReaderOfNothingGivesDefaultsQuietly)
{
    LogCapture log;
    EXPECT_EQ(Theme::safeFromJson(Json()), Theme{});
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace
