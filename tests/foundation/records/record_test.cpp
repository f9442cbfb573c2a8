/*
 * Checks what a record type gets from its fields() list: equality, hash, copyWith, the readable
 * text form, and JSON in both directions. Inner and Sample serve most tests; the smaller records
 * each single out one trait, such as a std::tuple list, an incomplete or misordered list, a
 * section reader or a credential. full() supplies the filled Sample whose exact values the copy,
 * equality, text and round-trip tests rely on. The reading tests go from lenient rules to strict
 * failures, where a bad value must end in a DecodeError and not in a guessed value.
 */
#include "app/foundation/records/record.h"
#include "app/foundation/records/record_json.h"

#include <gtest/gtest.h>

#include <concepts>
#include <limits>

namespace {

enum class Shade { light, dark, system };

constexpr auto enumTable(Shade)
{
    // The third text, where given, is the one used in JSON: Shade::system is written and read as
    // "follow-system", and the error for an unknown value lists that text. The readable form is
    // built differently, as in Shade.dark.
    return EnumTable<Shade, 3>{"Shade", {{{Shade::light, "light"}, {Shade::dark, "dark"}, {Shade::system, "system", "follow-system"}}}};
}

struct Inner : Record<Inner>
{
    qint64 size = 1;
    QString label = QStringLiteral("x");
    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&Inner::size, "size"), field(&Inner::label, "label")};
    }
    static constexpr std::string_view typeName = "Inner";

    [[nodiscard]] Json toJson() const { return rec::writeJson(*this); }
    [[nodiscard]] static Inner fromJson(const Json &json) { return rec::readJson<Inner>(json); }
};

struct Sample : Record<Sample>
{
    QString name;
    qint64 count = 0;
    double ratio = 1.5;
    std::optional<QString> note;
    // The default is a number on purpose: a null in the JSON gives 5 on reading, which an empty
    // default could not tell apart from null being kept.
    std::optional<qint64> limit = 5;
    // The two shades differ in how they read unknown text: this one has no fallback and fails,
    // while lenientShade is marked orDefault() and keeps Shade::light.
    Shade shade = Shade::system;
    Shade lenientShade = Shade::light;
    QList<QString> tags;
    OrderedSet<QString> flags;
    OrderedMap<QString, qint64> weights;
    Inner inner;
    QList<Inner> inners;
    std::chrono::microseconds timeout{0};
    QString token;
    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Sample::name, "name").require(),
            field(&Sample::count, "count"),
            field(&Sample::ratio, "ratio"),
            field(&Sample::note, "note"),
            field(&Sample::limit, "limit"),
            field(&Sample::shade, "shade"),
            field(&Sample::lenientShade, "lenientShade", "lenient-shade").orDefault(),
            field(&Sample::tags, "tags"),
            field(&Sample::flags, "flags"),
            field(&Sample::weights, "weights"),
            field(&Sample::inner, "inner"),
            field(&Sample::inners, "inners"),
            field(&Sample::timeout, "timeout"),
            field(&Sample::token, "token").hidden(),
        };
    }
    static constexpr std::string_view typeName = "Sample";

    [[nodiscard]] Json toJson() const { return rec::writeJson(*this); }
    [[nodiscard]] static Sample fromJson(const Json &json) { return rec::readJson<Sample>(json); }
};

// Same fields as Inner, another type, listed in a std::tuple.
struct Twin : Record<Twin>
{
    qint64 size = 1;
    QString label = QStringLiteral("x");
    static auto fields()
    {
        using namespace rec;
        // A plain std::tuple is accepted in place of rec::FieldList and must give the same
        // results. Twin has no toJson or fromJson of its own, so its test calls the rec functions
        // directly.
        return std::tuple{field(&Twin::size, "size"), field(&Twin::label, "label")};
    }
    static constexpr std::string_view typeName = "Twin";
};

// Sample with the count left out of its field list, and with two fields
// listed in the wrong order.
struct MissingCount : Record<MissingCount>
{
    QString name;
    qint64 count = 0;
    bool on = false;

    static auto fields()
    {
        // The list jumps from name to on and passes over count between them, which the coverage
        // check must notice.
        return rec::FieldList{rec::field(&MissingCount::name, "name"), rec::field(&MissingCount::on, "on")};
    }
    static constexpr std::string_view typeName = "MissingCount";
};

struct Swapped : Record<Swapped>
{
    bool on = false;
    qint64 count = 0;
    bool off = false;

    static auto fields()
    {
        // All three fields are listed, but off stands before count, so counting the fields would
        // not be enough to reject this list.
        return rec::FieldList{rec::field(&Swapped::on, "on"), rec::field(&Swapped::off, "off"),
                              rec::field(&Swapped::count, "count")};
    }
    static constexpr std::string_view typeName = "Swapped";
};

// A section's tolerant reader: a size that is not an integer reads as -1,
// and the label shows that the reader ran.
Inner innerTolerantly(const Json &section)
{
    // The end() test must come first, since a missing size leaves nothing to read through.
    // {"size":4} gives 4, "big" gives -1, and so does 4.0, because it is stored as a
    // floating-point number.
    const auto size = section.find("size");
    return Inner{.size = size != section.end() && size->is_number_integer() ? size->get<qint64>() : -1,
                 .label = QStringLiteral("read")};
}

struct Settings : Record<Settings>
{
    Inner section;
    QString password;

    static auto fields()
    {
        using namespace rec;
        // The reader function gets only the object found under "section"; the password can be read
        // but is written empty.
        return rec::FieldList{field(&Settings::section, "section").readSection(&innerTolerantly),
                              field(&Settings::password, "password").credential()};
    }
    static constexpr std::string_view typeName = "Settings";
};

// These run at compile time, so a field added to a struct but not to its list stops the build
// before any test runs.
static_assert(rec::fieldsCoverRecord<Settings>());
static_assert(rec::fieldsCoverRecord<Sample>());
static_assert(rec::fieldsCoverRecord<Inner>());
static_assert(rec::fieldsCoverRecord<Twin>());
// The two negated checks prove that the coverage test can say no, once for a gap and once for a
// wrong order.
static_assert(!rec::fieldsCoverRecord<MissingCount>());
static_assert(!rec::fieldsCoverRecord<Swapped>());

Sample full()
{
    // Ratio, limit and lenientShade are left at their defaults of 1.5, 5 and light. The text test
    // spells out every value, defaults too, so a change here or in the struct must be carried over
    // there.
    return Sample{
        .name = QStringLiteral("alpha"),
        .count = 3,
        .note = QStringLiteral("hello"),
        .shade = Shade::dark,
        .tags = {QStringLiteral("a"), QStringLiteral("b")},
        .flags = {QStringLiteral("x"), QStringLiteral("y")},
        .weights = {{QStringLiteral("k1"), 1}, {QStringLiteral("k2"), 2}},
        .inner = Inner{.size = 7},
        .inners = {Inner{.size = 2}, Inner{.label = QStringLiteral("z")}},
        .timeout = std::chrono::microseconds(1500),
        .token = QStringLiteral("s3cret"),
    };
}

TEST(RecordCopyWith, KeepsClearsAndChangesNestedFields)
{
    const Sample s = full();
    // An edit that does nothing must give an equal record, which shows that every field is carried
    // over.
    EXPECT_EQ(s.copyWith([](Sample &) {}), s);

    const Sample cleared = s.copyWith([](Sample &c) { c.note.reset(); });
    EXPECT_FALSE(cleared.note.has_value());
    EXPECT_EQ(cleared.limit, 5);

    const Sample nested = s.copyWith([](Sample &c) { c.inner.label = QStringLiteral("changed"); });
    EXPECT_EQ(nested.inner.label, QStringLiteral("changed"));
    EXPECT_EQ(nested.inner.size, 7);
    // Putting back an Inner of size 7 restores the original only because its label falls back to
    // "x", the same default that full() relies on.
    EXPECT_EQ(nested.copyWith([](Sample &c) { c.inner = Inner{.size = 7}; }), s);
    EXPECT_EQ(s.inner.label, QStringLiteral("x")) << "the original stays as it was";
}

TEST(RecordEquality, ListsOrderedSetsAndMapsNot)
{
    const Sample s = full();
    const Sample reorderedList = s.copyWith([](Sample &c) { c.tags = {QStringLiteral("b"), QStringLiteral("a")}; });
    const Sample reorderedSetAndMap = s.copyWith([](Sample &c) {
        c.flags = {QStringLiteral("y"), QStringLiteral("x")};
        // Same pairs in the other order; equality and hash have to ignore order together, or equal
        // records would land in different hash buckets.
        c.weights = {{QStringLiteral("k2"), 2}, {QStringLiteral("k1"), 1}};
    });
    EXPECT_NE(s, reorderedList);
    EXPECT_EQ(s, reorderedSetAndMap);
    EXPECT_EQ(qHash(s), qHash(reorderedSetAndMap));
    // k1 is already in the map, so this replaces its 1 with 9 and leaves the keys as they were.
    EXPECT_NE(s, s.copyWith([](Sample &c) { c.weights.insert(QStringLiteral("k1"), 9); }));
    EXPECT_NE(s, s.copyWith([](Sample &c) { c.token = QStringLiteral("other"); })) << "hidden fields still count";

    static_assert(!std::equality_comparable_with<Inner, Twin>, "records of different types never compare");
    // Both hold size 1 and label "x", so hashing the field values alone would give the same
    // number; the type has to count as well.
    EXPECT_NE(qHash(Inner{}), qHash(Twin{}));
}

TEST(RecordFieldList, AStdTupleListGivesTheSameForms)
{
    const Twin twin{.size = 4, .label = QStringLiteral("q")};
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(twin, (Twin{.size = 4, .label = QStringLiteral("q")}));
    EXPECT_NE(twin, twin.copyWith([](Twin &c) { c.label = QStringLiteral("r"); }));
    EXPECT_NE(qHash(twin), qHash(twin.copyWith([](Twin &c) { c.size = 5; })));
    EXPECT_EQ(twin.toString(), QStringLiteral("Twin(size: 4, label: q)"));
    EXPECT_EQ(rec::writeJson(twin), rec::writeJson(Inner{.size = 4, .label = QStringLiteral("q")}));
    std::string text;
    // Reads a Twin and writes it straight to text; the input must come back byte for byte, so it
    // is given without spaces and in field order.
    rec::appendJsonFields(text, rec::readJson<Twin>(Json::parse(R"({"size":9,"label":"z"})")));
    EXPECT_EQ(text, R"({"size":9,"label":"z"})");
}

TEST(RecordText, FollowsDeclaredOrderAndHidesSecrets)
{
    EXPECT_EQ(Inner{}.toString(), QStringLiteral("Inner(size: 1, label: x)"));
    // Lists are shown in square brackets, sets and maps in braces, 1500 microseconds as
    // 0:00:00.001500, and the hidden token as stars.
    EXPECT_EQ(full().toString(),
              QStringLiteral("Sample(name: alpha, count: 3, ratio: 1.5, note: hello, limit: 5, shade: Shade.dark, "
                             "lenientShade: Shade.light, tags: [a, b], flags: {x, y}, weights: {k1: 1, k2: 2}, "
                             "inner: Inner(size: 7, label: x), inners: [Inner(size: 2, label: x), Inner(size: 1, "
                             "label: z)], timeout: 0:00:00.001500, token: ***)"));
    EXPECT_TRUE(Sample{.name = QStringLiteral("n")}.toString().contains(QStringLiteral("note: null")));
    EXPECT_EQ(rec::textOf(3.0), QStringLiteral("3.0"));
    // 4000000000 is above the largest int, 2147483647, so going through a signed 32-bit number
    // would print a negative one.
    EXPECT_EQ(rec::textOf(quint32(4'000'000'000u)), QStringLiteral("4000000000"));
    // Bytes are shown by their count alone, never by their content.
    EXPECT_EQ(rec::textOf(QByteArray(3, 'x')), QStringLiteral("<3 bytes>"));
}

TEST(RecordJson, WritesEveryFieldInDeclaredOrder)
{
    const Json json = Sample{.name = QStringLiteral("n"), .shade = Shade::system}.toJson();
    // The dumped text is compared because it shows the order of the keys. It also shows an absent
    // note as null and empty containers as [] and {}, not left out.
    EXPECT_EQ(json.dump(),
              R"({"name":"n","count":0,"ratio":1.5,"note":null,"limit":5,"shade":"follow-system",)"
              R"("lenient-shade":"light","tags":[],"flags":[],"weights":{},"inner":{"size":1,"label":"x"},)"
              R"("inners":[],"timeout":0,"token":""})");
}

TEST(RecordJson, RoundTripsAndAppliesReadingRules)
{
    const Sample s = full();
    // The token takes part in this comparison, so hiding a field affects its readable text and not
    // its JSON.
    EXPECT_EQ(Sample::fromJson(s.toJson()), s);

    // Only note is compared after reading: limit is written as null too, and null would bring it
    // back as its default of 5.
    const Sample withoutNote = Sample{.name = QStringLiteral("n"), .limit = std::nullopt};
    EXPECT_EQ(Sample::fromJson(withoutNote.toJson()).note, std::nullopt);

    // One document tries several rules at once: 3.7 is cut to 3, the integer 3 serves as a double,
    // an unknown key is skipped with all it holds, and null for a record gives its default.
    const Sample read = Sample::fromJson(Json::parse(
        R"({"name":"n","count":3.7,"ratio":3,"limit":null,"unused":{"deep":[1]},"inner":null,"lenient-shade":"neon"})"));
    EXPECT_EQ(read.count, 3);
    EXPECT_DOUBLE_EQ(read.ratio, 3.0);
    EXPECT_EQ(read.limit, 5) << "null takes the declared default";
    EXPECT_EQ(read.inner, Inner{});
    EXPECT_EQ(read.lenientShade, Shade::light) << "unknown text with a fallback keeps the default";
    // The fraction is cut toward zero: -3.7 gives -3, where rounding down would give -4.
    EXPECT_EQ(Sample::fromJson(Json::parse(R"({"name":"n","count":-3.7})")).count, -3);
}

TEST(RecordJson, StrictReaderFailures)
{
    struct Case
    {
        const char *json;
        const char *messagePart;
    };
    // A null counts as missing for a required key. A bad size inside inner is reported with the
    // outer key, and an unknown shade lists the texts JSON accepts, not the enumerator names.
    const Case cases[] = {
        {R"({"count":1})", "Missing required key \"name\""},
        {R"({"name":null})", "Missing required key \"name\""},
        {R"({"name":"n","count":"3"})", "key \"count\""},
        {R"({"name":"n","tags":["a",2]})", "key \"tags\""},
        {R"({"name":"n","inner":[]})", "key \"inner\""},
        {R"({"name":"n","inner":{"size":"big"}})", "key \"inner\""},
        {R"({"name":"n","shade":"neon"})", "\"neon\"; supported values: light, dark, follow-system"},
        {R"([1,2])", "Expected map"},
    };
    for (const auto &c : cases) {
        // Written out instead of EXPECT_THROW because the message has to be checked as well; the
        // failure line is reached only when nothing was thrown.
        try {
            (void)Sample::fromJson(Json::parse(c.json));
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const rec::DecodeError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.messagePart))) << c.json << " -> " << e.what();
        }
    }
}

// The section reader gets the object under the field's own key, never the
// whole document, and only when there is one.
TEST(RecordJson, SectionIsReadUnderItsOwnKey)
{
    struct Case
    {
        const char *json;
        Inner section;
    };
    const Inner readAs4{.size = 4, .label = QStringLiteral("read")};
    // The label tells whether the reader ran: a missing or null section keeps "x". The outer size
    // of 99 is a trap, since a reader given the whole document would return 99 and not 4.
    const Case cases[] = {
        {R"({})", Inner{}},
        {R"({"section": null})", Inner{}},
        {R"({"size": 99, "section": {"size": 4}})", readAs4},
        {R"({"section": {"size": "big"}})", Inner{.size = -1, .label = QStringLiteral("read")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rec::readJson<Settings>(Json::parse(c.json)).section, c.section) << c.json;

    // A value that is not an object must be refused before the reader is called, as this tolerant
    // reader would turn it into -1. The error has to name the key at its end.
    for (const char *json : {R"({"section": 5})", R"({"section": [{"size": 4}]})", R"({"section": "x"})"}) {
        try {
            (void)rec::readJson<Settings>(Json::parse(json));
            ADD_FAILURE() << "accepted " << json;
        } catch (const rec::DecodeError &e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String("Expected map"))) << e.what();
            EXPECT_TRUE(e.message().endsWith(QLatin1String("(key \"section\")"))) << e.what();
        }
    }
}

// A credential is written as the empty text and hidden in the text form;
// one that a stored form still holds is read.
TEST(RecordJson, CredentialsAreNeverWritten)
{
    const Settings settings{.password = QStringLiteral("pw-1")};
    const Json json = rec::writeJson(settings);
    EXPECT_EQ(json["password"], "");
    EXPECT_EQ(json["section"], Inner{}.toJson()) << "the other fields are written as they are";
    EXPECT_FALSE(settings.toString().contains(QLatin1String("pw-1")));
    EXPECT_TRUE(settings.toString().endsWith(QLatin1String("password: ***)")));

    EXPECT_EQ(rec::readJson<Settings>(Json::parse(R"({"password": "older"})")).password, QStringLiteral("older"));
    // What was just written holds an empty password, so a write followed by a read loses the
    // credential by design; whoever needs it must keep it elsewhere.
    EXPECT_EQ(rec::readJson<Settings>(json).password, QString());
}

// Integers keep a number's integer part only when the field's type can hold
// it; anything else is a decode error, never a wrapped or undefined value.
TEST(RecordJson, IntegersOutOfRangeFailToDecode)
{
    struct Case
    {
        Json value;
        std::optional<qint64> count;
    };
    // The limits are tried on both sides: 9223372036854775807 is the largest qint64 and the next
    // number up must fail. 9.3e18 lies just past that limit, about 9.22e18. Infinity and NaN are
    // built as values because JSON text cannot express them.
    const Case cases[] = {
        {Json::parse("42"), 42},
        {Json::parse("-7.9"), -7},
        {Json::parse("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {Json::parse("-9223372036854775808"), std::numeric_limits<qint64>::min()},
        {Json::parse("1e30"), std::nullopt},
        {Json::parse("-1e30"), std::nullopt},
        {Json::parse("9223372036854775808"), std::nullopt},
        {Json::parse("18446744073709551615"), std::nullopt},
        {Json::parse("9.3e18"), std::nullopt},
        {Json(std::numeric_limits<double>::infinity()), std::nullopt},
        {Json(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
    };
    for (const auto &c : cases) {
        // The name is required, so without it each read would fail for the wrong reason and the
        // throwing cases would prove nothing.
        const Json json = {{"name", "n"}, {"count", c.value}};
        if (c.count) {
            EXPECT_EQ(Sample::fromJson(json).count, *c.count) << json.dump();
        } else {
            EXPECT_THROW((void)Sample::fromJson(json), rec::DecodeError) << json.dump();
        }
    }

    // The range is the field's own: 3000000000 fits a qint64, not an int.
    EXPECT_EQ(rec::readValue<qint64>(Json(3000000000LL)), 3000000000LL);
    EXPECT_THROW((void)rec::readValue<int>(Json(3000000000LL)), rec::DecodeError);
    EXPECT_THROW((void)rec::readValue<int>(Json(-3e9)), rec::DecodeError);
    // The fraction is dropped before the range is checked: 2147483647.5 is above the largest int,
    // but its integer part still fits.
    EXPECT_EQ(rec::readValue<int>(Json(2147483647.5)), 2147483647);
}

TEST(RecordJson, JsonValuesCompareOrderFree)
{
    // Numbers are compared by value, so 1 equals 1.0, and keys may come in any order; the order
    // inside an array still counts.
    EXPECT_TRUE(rec::jsonEquals(Json::parse(R"({"a":1,"b":[1,2]})"), Json::parse(R"({"b":[1,2],"a":1.0})")));
    EXPECT_FALSE(rec::jsonEquals(Json::parse(R"({"b":[1,2]})"), Json::parse(R"({"b":[2,1]})")));
    // Objects that compare equal need equal hashes from the same seed, here 0, whatever the order
    // of their keys.
    EXPECT_EQ(rec::jsonHash(Json::parse(R"({"a":1,"b":2})"), 0), rec::jsonHash(Json::parse(R"({"b":2,"a":1})"), 0));
}

} // namespace
