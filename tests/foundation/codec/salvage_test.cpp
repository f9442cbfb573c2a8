/*
 * Checks the salvaging decoder, which runs a strict reader and, when that fails, decodes again
 * without the damaged values, so that one bad entry does not cost the whole document. The record
 * types below give it required keys, optional ones, nested lists, a map, an enumeration and a
 * section that salvages itself. The tests compare the value that is left and the single log line
 * naming the dropped paths. A LogCapture is therefore created before each decode whose log is
 * checked.
 */
#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <span>

namespace salvagetest {

// A list item with one required key and one with a default: a bad regex can be dropped alone, but
// an item without a name is lost as a whole.
struct Filter : Record<Filter>
{
    QString name;
    QString regex = QStringLiteral(".*");
    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&Filter::name, "name").require(), field(&Filter::regex, "regex")};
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
        return rec::FieldList{field(&Theme::primaryColor, "primaryColor"), field(&Theme::pure, "pure")};
    }
    static constexpr std::string_view typeName = "Theme";
    [[nodiscard]] Json toJson() const { return rec::writeJson(*this); }
    [[nodiscard]] static Theme fromJson(const Json &json) { return rec::readJson<Theme>(json); }
    static Theme safeFromJson(const Json &json)
    {
        // Null stands for a section that is not stored and gives the defaults without a log line.
        // Otherwise the section drops its own bad values and logs under its own label, so damage
        // here does not make the outer reader fail.
        return json.is_null() ? Theme{} : decodeSalvaging(QStringLiteral("theme settings"), json, &Theme::fromJson);
    }
};

// A record that needs two keys, as a proxy group needs its name and type.
struct TypedGroup : Record<TypedGroup>
{
    QString name;
    QString type;
    std::optional<qint64> interval;
    std::optional<bool> lazy;
    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&TypedGroup::name, "name").require(), field(&TypedGroup::type, "type").require(),
                              field(&TypedGroup::interval, "interval"), field(&TypedGroup::lazy, "lazy")};
    }
    static constexpr std::string_view typeName = "TypedGroup";
    [[nodiscard]] Json toJson() const { return rec::writeJson(*this); }
    [[nodiscard]] static TypedGroup fromJson(const Json &json) { return rec::readJson<TypedGroup>(json); }
};

// The outer document. Only id is required, so every other entry can be dropped and falls back to
// the default written here.
struct Settings : Record<Settings>
{
    QString id;
    qint64 port = 7890;
    QList<Filter> filters;
    QList<TypedGroup> groups;
    OrderedMap<QString, qint64> limits;
    LogLevel level = LogLevel::info;
    Theme theme;
    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Settings::id, "id").require(),
            field(&Settings::port, "port"),
            field(&Settings::filters, "filters"),
            field(&Settings::groups, "groups"),
            field(&Settings::limits, "limits"),
            field(&Settings::level, "level"),
            field(&Settings::theme, "theme").readWith([](const Json &o) {
                // The reader gets the whole object, not the member. A missing key has to become
                // null here, because the const operator[] of the JSON library must not be used on
                // a key that is absent.
                return Theme::safeFromJson(o.contains("theme") ? o["theme"] : Json());
            }),
        };
    }
    static constexpr std::string_view typeName = "Settings";
    [[nodiscard]] Json toJson() const { return rec::writeJson(*this); }
    [[nodiscard]] static Settings fromJson(const Json &json) { return rec::readJson<Settings>(json); }
};

// The label "config" comes back in the expected log lines as "damaged config values".
Settings salvaged(const char *json)
{
    return decodeSalvaging(QStringLiteral("config"), Json::parse(json), &Settings::fromJson);
}

TEST(Salvage, SoundDataDecodesOnceAndQuietly)
{
    LogCapture log;
    int calls = 0;
    // Counts the decodes: sound data must pass on the first try, without any trial.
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
    // Two faults at different depths in one document. The bad port falls back to 7890 and the
    // third filter loses only its regex, so all four filters stay.
    const Settings s = salvaged(
        R"({"id":"a","port":"wrong","filters":[{"name":"f0"},{"name":"f1"},{"name":"f2","regex":5},{"name":"f3"}]})");
    EXPECT_EQ(s.port, 7890);
    ASSERT_EQ(s.filters.size(), 4);
    EXPECT_EQ(s.filters[2], (Filter{.name = QStringLiteral("f2")})) << "only the regex of the third item is dropped";
    EXPECT_EQ(s.filters[3].name, QStringLiteral("f3"));
    ASSERT_EQ(log.lines().size(), 1);
    // One line lists all dropped paths, but the reason after them is that of the first, here the
    // port.
    EXPECT_EQ(log.lines().first(), QStringLiteral("[APP] Discarded damaged config values port, filters[2].regex: "
                                                  "Expected integer but found string (key \"port\")"));
}

TEST(Salvage, DropsAnItemThatCannotBeMendedKeepingOrder)
{
    LogCapture log;
    // No value can be removed from the second item to make it decode, since its name is missing.
    // The item goes, and f2 moves up to index 1. The path in the log keeps the index of the stored
    // list.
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
    // Both entries of the map are bad, so the log names limits once and not limits.x and limits.y.
    // The port stored after the map is still read.
    const Settings s = salvaged(R"({"id":"a","limits":{"x":"1","y":[2]},"port":2})");
    EXPECT_TRUE(s.limits.isEmpty());
    EXPECT_EQ(s.port, 2);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] Discarded damaged config values limits: ")));
}

TEST(Salvage, NestedSectionLogsItsOwnLineAndOuterDecodesWithoutSalvage)
{
    LogCapture log;
    // The section mends itself inside the outer decode, which then succeeds at once. So the only
    // line has the label of the theme, and pure keeps its stored value.
    const Settings s = salvaged(R"({"id":"a","theme":{"primaryColor":"red","pure":true}})");
    EXPECT_EQ(s.theme, (Theme{.pure = true}));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(),
              QStringLiteral("[APP] Discarded damaged theme settings values primaryColor: "
                             "Expected integer but found string (key \"primaryColor\")"));
}

TEST(Salvage, NestedSalvageInsideOuterTrialsStaysQuiet)
{
    LogCapture log;
    // Here the outer document is damaged too, and its trials read the theme again and again. The
    // nested salvage must not log during them, or one load would write many lines; only the port
    // is reported.
    const Settings s = salvaged(R"({"id":"a","port":"x","theme":{"primaryColor":"red"}})");
    EXPECT_EQ(s.port, 7890);
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] Discarded damaged config values port: ")));
}

TEST(Salvage, UnknownEnumerationTextTakesItsDefault)
{
    LogCapture log;
    // An unknown name is treated like a wrong type: the entry is dropped, level takes its default,
    // and the reason lists the supported names.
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
    // Dropping entries cannot supply the missing id, so the error has to reach the caller instead
    // of a made-up record.
    EXPECT_THROW(salvaged(R"({"port":1})"), rec::DecodeError);
    // The depth outlives the call, so an exception must not leave it raised for the next salvage.
    EXPECT_EQ(salvage::probingDepth(), 0) << "the depth is lowered on failure too";
}

TEST(Salvage, RequiredKeysAfterADamagedOptionKeepTheRecord)
{
    struct Case
    {
        const char *json;
        TypedGroup expected;
        const char *dropped;
    };
    const TypedGroup lazyA{.name = QStringLiteral("A"), .type = QStringLiteral("url-test"), .lazy = true};
    // The damaged option is stored before or between the required keys. A trial that holds only
    // the entries read so far would fail for want of name or type, and sound options would be
    // blamed for it. Each case therefore expects every sound option to stay, whatever the order:
    // with lazy bad, interval 5 is kept.
    const Case cases[] = {
        {R"({"interval":"bad","lazy":true,"name":"A","type":"url-test"})", lazyA, "interval"},
        {R"({"name":"A","interval":"bad","type":"url-test","lazy":true})", lazyA, "interval"},
        {R"({"lazy":"no","interval":5,"type":"url-test","name":"A"})",
         TypedGroup{.name = QStringLiteral("A"), .type = QStringLiteral("url-test"), .interval = 5}, "lazy"},
        {R"({"interval":[1],"lazy":{},"type":"url-test","name":"A"})",
         TypedGroup{.name = QStringLiteral("A"), .type = QStringLiteral("url-test")}, "interval, lazy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // A new capture for each case, so that the count of one line below is for this case alone.
        LogCapture log;
        EXPECT_EQ(decodeSalvaging(QStringLiteral("group"), Json::parse(c.json), &TypedGroup::fromJson), c.expected);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] Discarded damaged group values %1: ")
                                                       .arg(QLatin1String(c.dropped))))
            << log.lines().first().toStdString();
    }
}

TEST(Salvage, NestedRecordsKeepOptionsStoredBeforeTheirRequiredKeys)
{
    LogCapture log;
    // The same rule one level down, and with the id of the document itself stored last. The first
    // filter is sound, the second loses its regex, the first group loses its interval, and the
    // second group has no name to be saved by.
    const Settings s = salvaged(R"({"filters":[{"regex":"^a","name":"f0"},{"regex":5,"name":"f1"}],
        "groups":[{"interval":"bad","lazy":true,"name":"A","type":"url-test"},{"lazy":true,"type":"select"}],
        "port":"x","id":"a"})");
    EXPECT_EQ(s.filters, (QList<Filter>{Filter{.name = QStringLiteral("f0"), .regex = QStringLiteral("^a")},
                                        Filter{.name = QStringLiteral("f1")}}));
    const TypedGroup mended{.name = QStringLiteral("A"), .type = QStringLiteral("url-test"), .lazy = true};
    EXPECT_EQ(s.groups, QList<TypedGroup>{mended}) << "the group without a name cannot be mended";
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral(
        "[APP] Discarded damaged config values filters[1].regex, groups[0].interval, groups[1], port: ")))
        << "paths in document order: " << log.lines().first().toStdString();
}

// A port only counts with a host: the kind of tie between entries that
// makes the caller name keys to judge first (a row's own columns).
struct Endpoint : Record<Endpoint>
{
    QString name;
    std::optional<QString> host;
    std::optional<qint64> port;
    std::optional<qint64> retries;
    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&Endpoint::name, "name").require(), field(&Endpoint::host, "host"),
                              field(&Endpoint::port, "port"), field(&Endpoint::retries, "retries")};
    }
    static constexpr std::string_view typeName = "Endpoint";
    [[nodiscard]] Json toJson() const { return rec::writeJson(*this); }
    [[nodiscard]] static Endpoint fromJson(const Json &json)
    {
        Endpoint e = rec::readJson<Endpoint>(json);
        // The tie between two fields can be checked only after both are read. Its error names no
        // key, and whether port passes depends on host being present in the same trial.
        if (e.port && !e.host)
            throw rec::DecodeError(QStringLiteral("A port needs a host"));
        return e;
    }
};

TEST(Salvage, KeysNamedFirstAreJudgedBeforeTheOtherEntries)
{
    const Json document = Json::parse(R"({"retries":"x","port":80,"host":"h","name":"n"})");
    // The cases below hold only a span, a view without ownership, so this array must live as long
    // as they are used.
    constexpr std::array<const char *, 1> hostFirst{"host"};
    struct Case
    {
        std::span<const char *const> firstKeys;
        std::optional<qint64> port;
        const char *dropped;
    };
    // The document stores port before host. Without first keys, port is judged while host is still
    // absent, fails and is dropped, although both are sound. With host named first, port 80 passes
    // and only retries, which is really damaged, goes.
    for (const Case &c : {Case{{}, std::nullopt, "retries, port"}, Case{hostFirst, 80, "retries"}}) {
        SCOPED_TRACE(c.dropped);
        LogCapture log;
        const Endpoint e = decodeSalvaging(QStringLiteral("endpoint"), document, &Endpoint::fromJson, c.firstKeys);
        EXPECT_EQ(e.host, QStringLiteral("h"));
        EXPECT_EQ(e.port, c.port);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(
            QStringLiteral("[APP] Discarded damaged endpoint values %1: ").arg(QLatin1String(c.dropped))))
            << log.lines().first().toStdString();
    }
}

// The work of a salvage grows with the document, not with its square: every
// trial together decodes the list only a few times over, however many of its
// items are damaged.
TEST(Salvage, TrialsDecodeALongListOnlyAFewTimesOver)
{
    constexpr int count = 1600;
    struct Case
    {
        const char *name;
        // Every how many items one is damaged: with 1600 only the last item is, with 1 each of
        // them.
        int damagedEvery;
    };
    for (const Case &c : {Case{"one damaged item", count}, Case{"every item damaged", 1}}) {
        SCOPED_TRACE(c.name);
        Json filters = Json::array();
        for (int i = 0; i < count; ++i) {
            Json item{{"name", "f" + std::to_string(i)}, {"regex", ".*"}};
            // A number where text is expected. Dropping it brings back the default ".*", the same
            // text the sound items hold, so both cases expect the same last filter.
            if ((i + 1) % c.damagedEvery == 0)
                item["regex"] = i;
            filters.push_back(std::move(item));
        }
        const Json document{{"id", "a"}, {"filters", filters}};
        std::size_t itemsDecoded = 0;
        // Adds up the list length of each decode, the first attempt and the trials alike. A trial
        // may hold no list at all, so that is checked first. The bound below allows 12 * 1600 =
        // 19200 items.
        const auto strict = [&](const Json &j) {
            if (j.contains("filters") && j["filters"].is_array())
                itemsDecoded += j["filters"].size();
            return Settings::fromJson(j);
        };
        LogCapture log;
        const Settings s = decodeSalvaging(QStringLiteral("config"), document, strict);
        ASSERT_EQ(s.filters.size(), count) << "only the damaged regular expressions are dropped";
        EXPECT_EQ(s.filters.last(), (Filter{.name = QStringLiteral("f1599")}));
        // About five passes with one damaged item, nine when all are damaged;
        // trials beside every kept item would take some eight hundred.
        EXPECT_LE(itemsDecoded, std::size_t(12 * count));
    }
}

TEST(Salvage, RestoreDefaultLogsAndReturnsTheRestoredValue)
{
    LogCapture log;
    // The reader always throws, so the second function supplies the value, and the text of the
    // error ends the log line. The first lambda states its return type because a body that only
    // throws would otherwise be deduced as void.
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
    // Nothing stored is not damage, so the defaults come without a log line.
    EXPECT_EQ(Theme::safeFromJson(Json()), Theme{});
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace salvagetest
