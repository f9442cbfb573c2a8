/*
 * Holds two ways of writing JSON to one result: the text that rec::writeText makes directly and
 * the dump of the tree that rec::writeValue builds. Some record types bring a trait that could
 * drive the two apart, such as a custom tree, a custom field writer, a repeated key or no fields
 * at all. expectDumpText makes the comparison for plain values, containers and records, with
 * awkwardTexts and everyField as the hard input. Agreement alone would let both be wrong together,
 * so one test also looks for fixed pieces of text, and the last compares the errors for invalid
 * UTF-8.
 */
#include "app/foundation/records/json_map.h"
#include "app/foundation/records/json_value.h"
#include "app/foundation/records/record.h"
#include "app/foundation/records/record_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace json_text_test {

enum class Tone { soft, loud, unknown };

constexpr auto enumTable(Tone)
{
    // An entry's third text, where given, is what JSON carries: Tone::loud is written as LOUD "!",
    // not loud. Its quotes make enum values and enum keys need escaping too.
    return EnumTable<Tone, 3>{
        "Tone", {{{Tone::soft, "soft"}, {Tone::loud, "loud", "LOUD \"!\""}, {Tone::unknown, "unknown"}}}};
}

struct Leaf : Record<Leaf>
{
    qint64 size = 1;
    QString label = QStringLiteral("x");
    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&Leaf::size, "size"), field(&Leaf::label, "label")};
    }
    static constexpr std::string_view typeName = "Leaf";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Leaf fromJson(const Json &json) { return rec::readJson<Leaf>(json); }
};
REC_JSON_WRITERS(Leaf)

// Its JSON departs from its field list, so its text is the dump of its tree.
struct Trimmed : Record<Trimmed>
{
    qint64 id = 0;
    QString name;
    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&Trimmed::id, "id"), field(&Trimmed::name, "name")};
    }
    static constexpr std::string_view typeName = "Trimmed";

    // Builds the tree from the field list and then drops one key, so id 4 with name "kept" becomes
    // {"name":"kept"}. There is no appendJson here, so a text writer that went by the field list
    // alone would wrongly include the id.
    [[nodiscard]] Json toJson() const
    {
        Json json = rec::writeJson(*this);
        json.erase("id");
        return json;
    }
    [[nodiscard]] static Trimmed fromJson(const Json &json) { return rec::readJson<Trimmed>(json); }
};

Json stampJson(const qint64 &value)
{
    // The string becomes a JSON string through Json's implicit conversion, so the number 42 is
    // written as "at 42", quotes included.
    return "at " + std::to_string(value);
}

struct Full : Record<Full>
{
    QString name;
    qint64 count = 0;
    quint32 small = 0;
    double ratio = 1.5;
    bool on = false;
    std::optional<QString> note;
    std::optional<qint64> limit;
    Tone tone = Tone::soft;
    Tone lenient = Tone::soft;
    QList<QString> tags;
    OrderedSet<QString> flags;
    OrderedMap<QString, qint64> weights;
    OrderedMap<Tone, QString> byTone;
    OrderedMap<QString, Json> extra;
    Leaf leaf;
    QList<Leaf> leaves;
    std::optional<Leaf> maybeLeaf;
    QList<Trimmed> trimmed;
    std::chrono::microseconds timeout{0};
    QDateTime at;
    QString password;
    QString token;
    qint64 stamp = 0;
    JsonValue payload;
    JsonMap definition;
    static auto fields()
    {
        using namespace rec;
        // Keys are written in the order of this list. A second text replaces the key, as with
        // "by-tone", and omitIfAbsent() leaves the key out where note, without it, gives null.
        return rec::FieldList{
            field(&Full::name, "name").require(),
            field(&Full::count, "count"),
            field(&Full::small, "small"),
            field(&Full::ratio, "ratio"),
            field(&Full::on, "on"),
            field(&Full::note, "note"),
            field(&Full::limit, "limit").omitIfAbsent(),
            field(&Full::tone, "tone").orFallback(Tone::unknown),
            field(&Full::lenient, "lenient").orDefault(),
            field(&Full::tags, "tags"),
            field(&Full::flags, "flags"),
            field(&Full::weights, "weights"),
            field(&Full::byTone, "byTone", "by-tone"),
            field(&Full::extra, "extra"),
            field(&Full::leaf, "leaf"),
            field(&Full::leaves, "leaves"),
            field(&Full::maybeLeaf, "maybeLeaf"),
            field(&Full::trimmed, "trimmed"),
            field(&Full::timeout, "timeout"),
            field(&Full::at, "at"),
            field(&Full::password, "password").credential(),
            field(&Full::token, "token").hidden(),
            field(&Full::stamp, "stamp").writeWith(&stampJson),
            field(&Full::payload, "payload"),
            field(&Full::definition, "definition"),
        };
    }
    static constexpr std::string_view typeName = "Full";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Full fromJson(const Json &json) { return rec::readJson<Full>(json); }
};
REC_JSON_WRITERS(Full)

// Two fields under one key: the key keeps its first place, the later value wins.
struct Twice : Record<Twice>
{
    QString first;
    qint64 middle = 2;
    QString second;
    static auto fields()
    {
        using namespace rec;
        // With "a" and "b" the result is {"k":"b","middle":2}. A tree gets this by overwriting k,
        // but a writer that only appends would put k out twice, so the text writer has to settle
        // repeated keys before it writes.
        return rec::FieldList{field(&Twice::first, "first", "k"), field(&Twice::middle, "middle"),
                              field(&Twice::second, "second", "k")};
    }
    static constexpr std::string_view typeName = "Twice";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Twice fromJson(const Json &json) { return rec::readJson<Twice>(json); }
};
REC_JSON_WRITERS(Twice)

struct Nothing : Record<Nothing>
{
    // With no fields the braces must still come out, as {}, with no comma or key between them.
    static auto fields() { return rec::FieldList{}; }
    static constexpr std::string_view typeName = "Nothing";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Nothing fromJson(const Json &json) { return rec::readJson<Nothing>(json); }
};
REC_JSON_WRITERS(Nothing)

// Texts whose JSON takes every kind of escape and every UTF-8 length.
QList<QString> awkwardTexts()
{
    // The accented letter takes two bytes in UTF-8, the Chinese characters three each and the
    // emoji four, from a surrogate pair in UTF-16. Some texts turn from ASCII to non-ASCII midway
    // and others start outside ASCII, so a writer that copies plain runs has to change over at
    // either point.
    return {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("quote \" and reverse solidus \\ and solidus /"),
        QStringLiteral("\b\f\n\r\t"),
        QString(QChar(0)) + QStringLiteral("nul, ") + QChar(0x01) + QChar(0x1f) + QChar(0x7f),
        QStringLiteral("caf\u00e9 \u4e2d\u6587 \u2028 \U0001F600"),
        QStringLiteral("\u00e9\"\n after a non-ASCII start"),
        QStringLiteral("ASCII, then \u00e9, then \\ and \x01"),
        // Lone surrogates: Qt's UTF-8 replaces them, in either place.
        QString(QChar(0xd800)) + QStringLiteral("high"),
        QStringLiteral("low") + QChar(0xdc00),
        QStringLiteral("\U0001F600") + QChar(0xdbff),
    };
}

Full everyField()
{
    // Designated initializers must follow the order of declaration; the three maps are skipped
    // here and filled below. The password's text must occur nowhere else in the record, because a
    // later test searches the whole output for it. A limit of 0 is present, not absent, so its key
    // must be written.
    Full full{
        .name = QStringLiteral("n\u00e9\"\n"),
        .count = std::numeric_limits<qint64>::min(),
        .small = std::numeric_limits<quint32>::max(),
        .ratio = 0.1,
        .on = true,
        .note = QStringLiteral("note\t"),
        .limit = 0,
        .tone = Tone::loud,
        .lenient = Tone::unknown,
        .tags = {QStringLiteral("a"), QString(), QStringLiteral("\u4e2d")},
        .flags = {QStringLiteral("x"), QStringLiteral("y\\")},
        .leaf = Leaf{.size = -3, .label = QStringLiteral("\U0001F600")},
        .leaves = {Leaf{}, Leaf{.size = 2, .label = QStringLiteral("\"")}},
        .maybeLeaf = Leaf{.size = 9},
        .trimmed = {Trimmed{.id = 4, .name = QStringLiteral("kept")}},
        .timeout = std::chrono::microseconds(-1500),
        .at = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7), Qt::UTC),
        .password = QStringLiteral("secret"),
        .token = QStringLiteral("tok\u00e9n"),
        .stamp = 42,
        .payload = Json::parse(R"({"z":[1,2.5,-0.0,1e300,"\u00e9"],"a":null,"n":{"t":true}})"),
        .definition = JsonMap(Json::parse(R"({"server":"h","port":443,"ratio":3.0})")),
    };
    // Map keys need the same escaping as values, so one holds a quote and the other a non-ASCII
    // letter.
    full.weights.insert(QStringLiteral("k\"ey"), 1);
    full.weights.insert(QStringLiteral("\u00e9"), std::numeric_limits<qint64>::max());
    // Loud goes in before soft, against the order of the enumerators, so the output shows whether
    // insertion order is kept.
    full.byTone.insert(Tone::loud, QStringLiteral("l"));
    full.byTone.insert(Tone::soft, QString());
    full.extra.insert(QStringLiteral("list"), Json::array({1, "two", nullptr, false}));
    // The largest quint64 does not fit a qint64; writing it through a signed type would turn it
    // into -1.
    full.extra.insert(QStringLiteral("big"), Json(std::numeric_limits<quint64>::max()));
    return full;
}

// The text written straight from `value` is the dump of its tree, byte for byte.
template <class T>
void expectDumpText(const T &value)
{
    // Comparing strings is stricter than comparing trees: it also sees key order, escapes and
    // number form, where 3 and 3.0 would count as equal numbers. Both sides must succeed, since
    // dump() throws on invalid UTF-8; that case has its own test.
    EXPECT_EQ(rec::writeText(value), rec::writeValue(value).dump());
}

TEST(JsonText, TextsAreEscapedAsTheLibraryDoes)
{
    for (const QString &text : awkwardTexts()) {
        SCOPED_TRACE(text.toStdString());
        expectDumpText(text);
        // The same text is tried again as a repeated list item, as both key and value of a map,
        // and as a record's field, since each place may have its own writing path.
        expectDumpText(QList<QString>{text, text});
        OrderedMap<QString, QString> map;
        map.insert(text, text);
        expectDumpText(map);
        expectDumpText(Leaf{.label = text});
    }
}

TEST(JsonText, NumbersAndPlainValuesAreWrittenAsTheLibraryDoes)
{
    // The smallest qint64 is the hard one: its magnitude is one more than the largest qint64, so
    // negating it to print the digits would overflow.
    for (const qint64 value : {qint64(0), qint64(-1), qint64(7), std::numeric_limits<qint64>::min(),
                               std::numeric_limits<qint64>::max()})
        expectDumpText(value);
    expectDumpText(std::numeric_limits<quint64>::max());
    expectDumpText(quint32(4000000000u));
    expectDumpText(int(-12));
    // A double keeps its point, so 3.0 is not written as 3, and -0.0 keeps its sign. JSON has no
    // form for NaN or infinity; dump() writes null for them, and the direct text must do the same.
    for (const double value : {0.0, -0.0, 3.0, 0.1, 1.5e-7, 1e300, -2.5, std::nan(""),
                               std::numeric_limits<double>::infinity()})
        expectDumpText(value);
    expectDumpText(true);
    expectDumpText(false);
    expectDumpText(std::optional<qint64>());
    expectDumpText(std::optional<qint64>(3));
    expectDumpText(std::optional<QList<QString>>());
    expectDumpText(Tone::loud);
    expectDumpText(std::chrono::microseconds(123456789));
    // One date lies before the epoch and the next is null. Only agreement between text and tree is
    // required here, not a particular form.
    expectDumpText(QDateTime(QDate(1969, 12, 31), QTime(0, 0), Qt::UTC));
    expectDumpText(QDateTime());
    expectDumpText(QList<qint64>());
    expectDumpText(OrderedSet<QString>());
    expectDumpText(OrderedMap<QString, QString>());
    // Enum keys go through the table as well, so the second key is written with its quotes
    // escaped.
    expectDumpText(OrderedMap<Tone, qint64>{{Tone::unknown, 1}, {Tone::loud, 2}});
}

TEST(JsonText, RecordsAreWrittenAsTheirTrees)
{
    const Full full = everyField();
    const struct
    {
        const char *name;
        Full value;
    } cases[] = {
        {"defaults", Full{}},
        {"every field set", full},
        {"absent optionals", full.copyWith([](Full &f) {
             f.note.reset();
             f.limit.reset();
             f.maybeLeaf.reset();
         })},
        {"empty credential and JSON values", full.copyWith([](Full &f) {
             f.password.clear();
             f.payload = JsonValue();
             f.definition = JsonMap();
             f.extra.clear();
         })},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectDumpText(c.value);
        // Two copies in a list test the commas between whole records, and the optional tests a
        // record reached through a wrapper.
        expectDumpText(QList<Full>{c.value, c.value});
        expectDumpText(std::optional<Full>(c.value));
    }
    expectDumpText(Twice{.first = QStringLiteral("a"), .second = QStringLiteral("b")});
    expectDumpText(Nothing{});
    expectDumpText(QList<Trimmed>{Trimmed{.id = 1}, Trimmed{.id = 2, .name = QStringLiteral("\n")}});
}

TEST(JsonText, DeparturesOfTheFieldListShowInTheText)
{
    const std::string text = rec::writeText(everyField());
    // The credential is written empty, an absent optional as null unless it
    // is left out, a custom record and a custom field writer as theirs.
    EXPECT_NE(text.find(R"("password":"")"), std::string::npos);
    // Searching for the bare text, not for a key and value, also catches a password that slips out
    // under another key.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_NE(text.find(R"("trimmed":[{"name":"kept"}])"), std::string::npos);
    EXPECT_NE(text.find(R"("stamp":"at 42")"), std::string::npos);
    EXPECT_NE(text.find(R"("by-tone":{"LOUD \"!\"":"l","soft":""})"), std::string::npos);
    // Full{} has both optionals absent: limit disappears with its key, while note stays as null.
    EXPECT_EQ(rec::writeText(Full{}).find(R"("limit")"), std::string::npos);
    EXPECT_NE(rec::writeText(Full{}).find(R"("note":null)"), std::string::npos);
    EXPECT_EQ(rec::writeText(Twice{.first = QStringLiteral("a"), .second = QStringLiteral("b")}),
              R"({"k":"b","middle":2})");
    EXPECT_EQ(rec::writeText(Nothing{}), "{}");
}

TEST(JsonText, InvalidUtf8InJsonValuesFailsAsDumpDoes)
{
    // Turns a write into a text that can be compared: the error's message, or a fixed phrase when
    // nothing is thrown. Only type_error is caught; any other exception leaves the lambda and
    // fails the test.
    const auto failure = [](const auto &write) -> std::string {
        try {
            (void)write();
        } catch (const Json::type_error &e) {
            return e.what();
        }
        return "no failure";
    };
    // The first byte can never occur in UTF-8, the second text ends inside a two-byte sequence,
    // and in the third a space breaks a three-byte one. Json stores such bytes unchecked, so the
    // error comes only when they are written.
    for (const char *bytes : {"\xff", "ok \xc3", "\xe4\xb8 x"}) {
        SCOPED_TRACE(bytes);
        Full full;
        full.payload = Json{{"text", bytes}};
        const std::string expected = failure([&] { return full.toJson().dump(); });
        // Without this check both writers could succeed, both give "no failure", and the
        // comparison below would pass without testing anything.
        EXPECT_NE(expected, "no failure");
        EXPECT_EQ(failure([&] { return rec::writeText(full); }), expected);
        OrderedMap<QString, Json> map;
        // Here the bad text is a Json value inside a map, with no record around it.
        map.insert(QStringLiteral("k"), Json(bytes));
        EXPECT_EQ(failure([&] { return rec::writeText(map); }), failure([&] { return rec::writeValue(map).dump(); }));
    }
}

} // namespace json_text_test
