#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/codec/yaml_writer.h"
#include "tests/support/heap_watch.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <unistd.h>

namespace {

Json load(const std::string &text) { return loadPlainYamlUtf8(QByteArray::fromStdString(text)); }

// The message of the failure loading `text`, or "(loaded)".
std::string failureOf(const std::string &text)
{
    try {
        (void)load(text);
    } catch (const YamlException &error) {
        return error.message().toStdString();
    }
    return "(loaded)";
}

std::string repeated(std::string_view part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

TEST(YamlLoader, ResolvesPlainScalarsAndKeepsQuotedOnesText)
{
    // dump() tells 1000 from 1000.0, which == does not.
    const std::pair<const char *, const char *> cases[] = {
        {"", "null"},
        {"~", "null"},
        {"null", "null"},
        {"NULL", "null"},
        {"true", "true"},
        {"True", "true"},
        {"FALSE", "false"},
        {"yes", R"("yes")"},
        {"on", R"("on")"},
        {"12", "12"},
        {"-12", "-12"},
        {"+12", "12"},
        {"017", "17"},
        {"0x1F", "31"},
        {"0o17", "15"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
        {"99999999999999999999", "1e+20"},
        {"-99999999999999999999", "-1e+20"},
        {"0xFFFFFFFFFFFFFFFF", "18446744073709551615"},
        {"0o1777777777777777777777", "18446744073709551615"},
        // Hexadecimal and octal integers past 64 bits are reals, as decimal ones are.
        {"0x10000000000000000", "1.8446744073709552e+19"},
        {"0o2000000000000000000000", "1.8446744073709552e+19"},
        {"0x7FFFFFFFFFFFFFFFFFF", "3.777893186295716e+22"},
        {"0o12345670123456701234567", "9.637450449530633e+19"},
        {"1.5", "1.5"},
        {"1e3", "1000.0"},
        {"-.5", "-0.5"},
        {"1.", "1.0"},
        {"+1.5E-2", "0.015"},
        {"1_000", R"("1_000")"},
        {"0x", R"("0x")"},
        {"0xZ", R"("0xZ")"},
        // Hexadecimal and octal digits take no sign.
        {"0x-1", R"("0x-1")"},
        {"0x+10", R"("0x+10")"},
        {"0o-7", R"("0o-7")"},
        {"0o+7", R"("0o+7")"},
        {"-0x10", R"("-0x10")"},
        {"+0o7", R"("+0o7")"},
        {"0o8", R"("0o8")"},
        {"0X10", R"("0X10")"},
        {"12abc", R"("12abc")"},
        {"1.2.3", R"("1.2.3")"},
        {"'12'", R"("12")"},
        {"\"true\"", R"("true")"},
        {"'~'", R"("~")"},
        {"!!str 12", R"("12")"},
        {"!!int 12", "12"},
        {"|\n  12\n", R"("12\n")"},
        {"rule", R"("rule")"},
    };
    for (const auto &[scalar, json] : cases)
        EXPECT_EQ(load(std::string("v: ") + scalar)["v"].dump(), json) << scalar;

    EXPECT_EQ(load("v: .inf")["v"].get<double>(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(load("v: -.Inf")["v"].get<double>(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(load("v: .NaN")["v"].get<double>()));
    EXPECT_TRUE(load("v: .nAn")["v"].is_string());
}

// Every escape of a double-quoted scalar reads as its character, in a value
// and in a key, and the written text of the value loads back the same.
TEST(YamlLoader, ReadsEscapesAsTheirCharactersAndKeepsThemThroughAWrite)
{
    const std::pair<const char *, std::string> cases[] = {
        {R"(\N)", "\u0085"},
        {R"(\_)", "\u00a0"},
        {R"(\L)", "\u2028"},
        {R"(\P)", "\u2029"},
        {R"(\x41\x7f\xe9)", "A\u007f\u00e9"},
        {R"(\u00e9\u20ac\uFEFF)", "\u00e9\u20ac\ufeff"},
        {R"(\U0001F600\U00000041)", "\U0001F600A"},
        {R"(\0\a\b\t\n\v\f\r\e)", std::string("\0\a\b\t\n\v\f\r\x1b", 9)},
        {R"(\ \"\/\\)", " \"/\\"},
    };
    for (const auto &[escapes, text] : cases) {
        const Json value = load(std::string("\"k") + escapes + "\": \"" + escapes + "\"\n");
        ASSERT_TRUE(value.is_object()) << escapes;
        EXPECT_EQ(value.begin().key(), "k" + text) << escapes;
        EXPECT_EQ(value.begin().value(), text) << escapes;
        const QByteArray written = writeYamlUtf8(value);
        EXPECT_EQ(loadPlainYamlUtf8(written), value) << escapes << " written as " << written.toStdString();
    }
    // A surrogate spelt as an escape is no character.
    EXPECT_THROW((void)load("a: \"\\ud800\"\n"), YamlException);
}

// dump() writes infinities as null, so these compare the doubles themselves.
TEST(YamlLoader, ReadsNumbersBeyondTheRangeOfADoubleAsInfinityOrZero)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::string digits400 = "1" + std::string(399, '0');
    const std::pair<std::string, double> cases[] = {
        {"1e400", inf},
        {"-1e400", -inf},
        {"+1E400", inf},
        {digits400, inf},
        {"-" + digits400, -inf},
        {"0x" + std::string(400, 'f'), inf},
        {"0o" + std::string(400, '7'), inf},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"1.7976931348623159e308", inf},
        {digits400 + "e-10", inf},
        {digits400 + ".5e-399", 1.0},
        {"0." + std::string(400, '0') + "1e400", 0.1},
        {"1e99999999999999999999", inf},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"." + std::string(400, '0') + "1", 0.0},
        {"1e-99999999999999999999", 0.0},
        {"4.9e-324", std::numeric_limits<double>::denorm_min()},
    };
    for (const auto &[scalar, number] : cases) {
        const Json value = load("v: " + scalar)["v"];
        ASSERT_TRUE(value.is_number_float()) << scalar.substr(0, 40);
        EXPECT_EQ(value.get<double>(), number) << scalar.substr(0, 40);
        EXPECT_EQ(std::signbit(value.get<double>()), std::signbit(number)) << scalar.substr(0, 40);
    }
}

TEST(YamlLoader, KeepsDocumentOrderAndTurnsKeysIntoText)
{
    const Json value = load("z: 1\n1: a\ntrue: b\n~: c\n1.50: d\n0x10: e\n'01': f\n[1, 2]: g\na: [x, {y: 2}]\n");
    EXPECT_EQ(value.dump(),
              R"({"z":1,"1":"a","true":"b","null":"c","1.5":"d","16":"e","01":"f","[1,2]":"g","a":["x",{"y":2}]})");
}

// Maps and lists read as keys under their compact JSON text, explicit keys
// ("?") included, and an explicit key with a colon and a tab before an
// indicator inside it is an error at its place rather than a crash of the
// parser (libfyaml 0.7.12 frees memory twice when it is destroyed after
// that scan error).
TEST(YamlLoader, ReadsComplexKeysAndRefusesTheOnesThatWouldCrashTheParser)
{
    const std::pair<const char *, const char *> read[] = {
        {"? a\n: b\n", R"({"a":"b"})"},
        {"? [x, {y: 1}]\n: b\n", R"({"[\"x\",{\"y\":1}]":"b"})"},
        {"a: &m {b: 1}\nc:\n  *m : 2\n", R"({"a":{"b":1},"c":{"{\"b\":1}":2}})"},
        {"{? a : b}", R"({"a":"b"})"},
        // a tab between a colon and an indicator, but no explicit key
        {"a:\t|\n  x\n", R"({"a":"x\n"})"},
        {"a: '?'\nb:\t>\n  y\n", R"({"a":"?","b":"y\n"})"},
        // an explicit key and a tab before an indicator in flow context
        {"[? a : b, c:\t-d]", R"([{"a":"b"},{"c":"-d"}])"},
        // a "?" that is no key indicator beside such a tab
        {"url: https://a.example/s?t=1\nq: \"what? yes\"\nr: x ? y\n# why? because\nu:\t|\n  tab\n",
         R"({"url":"https://a.example/s?t=1","q":"what? yes","r":"x ? y","u":"tab\n"})"},
    };
    for (const auto &[yaml, json] : read)
        EXPECT_EQ(load(yaml).dump(), json) << yaml;

    const std::string refused = "cannot be read in a text with a tab between a colon and an indicator";
    const std::pair<std::string, std::string> cases[] = {
        {"? p:\t:", "The YAML explicit key (\"?\") at line 1, column 1 " + refused + " (at line 1, column 4)"},
        {"? a:\t|\n  x\n", "The YAML explicit key (\"?\") at line 1, column 1 " + refused + " (at line 1, column 4)"},
        {"x: 1\n? a:\t- b\n", "The YAML explicit key (\"?\") at line 2, column 1 " + refused + " (at line 2, column 4)"},
        {"a: \"b:\t|\"\n? c\n: d\n", "The YAML explicit key (\"?\") at line 2, column 1 " + refused + " (at line 1, column 6)"},
        {"a:\n  b: {? c}\n  ? '':\t?", "The YAML explicit key (\"?\") at line 3, column 3 " + refused + " (at line 3, column 7)"},
    };
    for (const auto &[yaml, message] : cases)
        EXPECT_EQ(failureOf(yaml), message) << yaml;
}

// A key's text holds the texts of the keys inside it, escaped again at each
// level, so it doubles level by level (40 levels once asked for terabytes);
// nested keys whose texts together outgrow a few times the source are an
// error.
TEST(YamlLoader, NestedComplexKeysTakeBoundedMemory)
{
    std::string nested = "x";
    for (int i = 0; i < 40; ++i)
        nested = "{" + nested + ": \"q\"}";
    const std::string message = failureOf(nested + ": 1\n");
    EXPECT_EQ(message.rfind("The YAML keys that are maps or lists take more than ", 0), 0u) << message;

    // A few levels read.
    EXPECT_EQ(load("{{a: 1}: 2}: 3\n").dump(), R"({"{\"{\\\"a\\\":1}\":2}":3})");
}

// Bytes that are not UTF-8, and NUL, are an error at their line and column
// (in characters), wherever they stand.
TEST(YamlLoader, BytesThatAreNotUtf8AreAnErrorAtTheirPlace)
{
    const std::pair<std::string, const char *> cases[] = {
        {"? [\xff]\n", "not UTF-8 at line 1, column 4"},
        {"\xff: 1\n", "not UTF-8 at line 1, column 1"},
        {"a: 1\nb: \u00e9\xc3\n", "not UTF-8 at line 2, column 5"},
        {"a: \"x\xe2\x82y\"\n", "not UTF-8 at line 1, column 6"},
        {"a: \xed\xa0\x80\n", "not UTF-8 at line 1, column 4"},
        {"a: \xc0\xaf\n", "not UTF-8 at line 1, column 4"},
        {"a: \xf4\x90\x80\x80\n", "not UTF-8 at line 1, column 4"},
        {"abcdefghijklmnopqrstuvwxyz: \x80\n", "not UTF-8 at line 1, column 29"},
        {std::string("a: b\0c\n", 7), "NUL character at line 1, column 5"},
    };
    for (const auto &[yaml, message] : cases)
        EXPECT_NE(failureOf(yaml).find(message), std::string::npos) << yaml << ": " << failureOf(yaml);
    // The longest sequences and the edges of the code space read.
    EXPECT_EQ(load("a: \"\xf4\x8f\xbf\xbf\xef\xbf\xbd\xf0\x9f\x98\x80\"\n")["a"].get<std::string>(),
              "\xf4\x8f\xbf\xbf\xef\xbf\xbd\xf0\x9f\x98\x80");
}

// Whatever the bytes, loading gives a value or a `YamlException`, nothing
// else: every truncation and every one-byte damage (from a set of bytes that
// matter to the reader) of a document that uses most of the syntax.
TEST(YamlLoader, DamagedDocumentsFailOnlyWithYamlException)
{
    const std::string document = "a: &a {k: [1, 0x1F, 'q', \"d\"], ? [x, {y: 1e400}] : |\n  t\n}\n"
                                 "b:\n  <<: [*a, {m: ~}]\n  ? - s\n  : !!str 7\n- c\n";
    const char damages[] = {'\xff', '\xc3', '\0', '[', ']', '{', '}', '?', ':', '-', '&', '*', '!', '|', '"', '\'',
                            '#', ',', '\n', ' ', '\t'};
    std::vector<std::string> inputs;
    for (size_t length = 0; length <= document.size(); ++length)
        inputs.push_back(document.substr(0, length));
    for (size_t at = 0; at < document.size(); ++at) {
        for (const char damage : damages) {
            std::string damaged = document;
            damaged[at] = damage;
            inputs.push_back(damaged);
        }
    }
    for (const std::string &input : inputs) {
        try {
            (void)load(input);
        } catch (const YamlException &) {
        } catch (const std::exception &error) {
            ADD_FAILURE() << input << ": " << error.what();
        }
    }
}

TEST(YamlLoader, RepeatedKeyKeepsItsPlaceAndTakesTheLaterValue)
{
    EXPECT_EQ(load("a: 1\nb: 2\na: 3\n").dump(), R"({"a":3,"b":2})");
    // A map large enough to be looked up through its index.
    std::string big;
    Json expected = Json::object();
    for (int i = 0; i < 40; ++i) {
        big += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
        expected["k" + std::to_string(i)] = i;
    }
    big += "k3: again\nbase: &b {k5: no, extra: yes}\n<<: *b\n";
    expected["k3"] = "again";
    expected["base"] = Json::object({{"k5", "no"}, {"extra", "yes"}});
    expected["extra"] = "yes";
    EXPECT_EQ(load(big).dump(), expected.dump());
}

TEST(YamlLoader, AppliesMergeKeysWithExplicitKeysWinning)
{
    const std::pair<const char *, const char *> cases[] = {
        {"a: &a {a: 2, c: 3}\nb:\n  <<: *a\n  c: 4\n", R"({"c":4,"a":2})"},
        {"x: &x {k: 1, p: 1}\ny: &y {k: 2, q: 2}\nb:\n  <<: [*x, *y]\n", R"({"k":1,"p":1,"q":2})"},
        {"x: &x {k: 1}\nb:\n  <<: [*x, 5, [1]]\n", R"({"k":1})"},
        {"b:\n  <<: {m: 1}\n  <<: {m: 2, n: 2}\n  z: 0\n", R"({"z":0,"m":1,"n":2})"},
        {"x: &x {k: 1, <<: {k: 9, j: 9}}\nb: {<<: *x}\n", R"({"k":1,"j":9})"},
        {"b:\n  <<: 3\n", R"({})"},
    };
    for (const auto &[yaml, merged] : cases)
        EXPECT_EQ(load(yaml)["b"].dump(), merged) << yaml;
}

// An alias stands for the node whose anchor came last before it, even when
// an enclosing node with the same anchor closes later.
TEST(YamlLoader, AliasTakesTheLatestDefinitionOfItsAnchor)
{
    EXPECT_EQ(load("a: &x 1\nb: &x {k: 2}\nc: *x\n").dump(), R"({"a":1,"b":{"k":2},"c":{"k":2}})");
    EXPECT_EQ(load("a: &n [&n x, *n]\nb: *n\n").dump(), R"({"a":["x","x"],"b":"x"})");
    // Inside a node that defines its anchor again, the alias names that
    // node itself.
    EXPECT_NE(failureOf("- &m {a: 1}\n- &m {<<: *m, b: 2}\n").find("refers to a node that contains it"), std::string::npos);
    EXPECT_EQ(load("- &m {a: 1}\n- {<<: *m, b: 2}\n- &m [x]\n- *m\n").dump(), R"([{"a":1},{"b":2,"a":1},["x"],["x"]])");
}

// Errors go to the exception only, and warnings nowhere: the parser prints
// nothing of its own.
TEST(YamlLoader, PrintsNothingToStandardError)
{
    std::FILE *capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    std::fflush(stderr);
    const int saved = dup(fileno(stderr));
    dup2(fileno(capture), fileno(stderr));
    for (const char *text : {"a: [1, 2\n", "a: \"x\n", "a: b\n  c: d\n", "- a\nb: c\n", "%YAML 1.1\n%YAML 1.1\n--- a\n"})
        EXPECT_THROW((void)load(text), YamlException) << text;
    // An unknown directive is a warning, and the document still loads.
    EXPECT_EQ(load("%BAD\n--- a\n"), "a");
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    EXPECT_EQ(std::ftell(capture), 0L);
    std::fclose(capture);
}

// Files saved on Windows: a byte order mark and CR LF line breaks.
TEST(YamlLoader, ReadsAByteOrderMarkAndWindowsLineBreaks)
{
    EXPECT_EQ(load("\xef\xbb\xbf" "a: 1\r\nb: \"x\r\n  y\"\r\nc: |\r\n  l1\r\n  l2\r\n").dump(), R"({"a":1,"b":"x y","c":"l1\nl2\n"})");
}

TEST(YamlLoader, DocumentWithoutValueIsNull)
{
    EXPECT_TRUE(load("").is_null());
    EXPECT_TRUE(load("# only a comment\n\n").is_null());
    EXPECT_EQ(load("--- 1\n--- 2\n").dump(), "1");
    EXPECT_EQ(loadPlainYaml(QStringLiteral("- \u00e9")).dump(), "[\"\u00e9\"]");
}

TEST(YamlLoader, RefusesMalformedAndHostileDocuments)
{
    const std::pair<std::string, const char *> cases[] = {
        {"a: 1\nb: [1, 2\n", "malformed at line 3, column 1: flow sequence without a closing bracket"},
        {"a: \"open\n", "malformed at line 1"},
        {"a: 1\n--- [\n", "malformed at line 3"},
        {"word  # comment\nword\n", "malformed at line 2"},
        {"a: *nowhere\n", "anchor"},
        {"a: &a [1, *a]\n", "refers to a node that contains it"},
        {repeated("[", 10000) + repeated("]", 10000), "nested deeper than 256 levels"},
        {repeated("{a: ", 10000) + repeated("}", 10000), "nested deeper than 256 levels"},
        {repeated("- ", 10000) + "x\n", "nested deeper than 256 levels"},
        {repeated("[", 257) + repeated("]", 257), "nested deeper than 256 levels"},
    };
    for (const auto &[yaml, message] : cases)
        EXPECT_NE(failureOf(yaml).find(message), std::string::npos) << yaml.substr(0, 40) << ": " << failureOf(yaml);

    EXPECT_EQ(load(repeated("[", 256) + repeated("]", 256)).dump(), repeated("[", 256) + repeated("]", 256));
    std::string indented;
    for (int level = 0; level < 300; ++level)
        indented += std::string(size_t(level) * 2, ' ') + "a:\n";
    EXPECT_NE(failureOf(indented).find("nested deeper"), std::string::npos);
}

TEST(YamlLoader, RefusesAliasesThatExpandPastTheBudget)
{
    std::string bomb = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (char level = 'b'; level <= 'i'; ++level) {
        const std::string previous = std::string(1, char(level - 1));
        bomb += std::string(1, level) + ": &" + std::string(1, level) + " [";
        for (int i = 0; i < 10; ++i)
            bomb += (i ? ", *" : "*") + previous;
        bomb += "]\n";
    }
    EXPECT_NE(failureOf(bomb).find("aliases expand to more than 1000000 nodes"), std::string::npos);

    // Few nodes, long texts: one 1 MiB scalar aliased a hundred times.
    std::string wide = "a: &a " + std::string(1 << 20, 'x') + "\nb: [";
    for (int i = 0; i < 100; ++i)
        wide += (i ? ", *a" : "*a");
    wide += "]\n";
    EXPECT_NE(failureOf(wide).find("aliases expand to more than 67108864 bytes"), std::string::npos);

    // Many uses of a small anchor stay well inside the budget.
    std::string groups = "base: &base {type: select, url: 'http://x', interval: 300}\ngroups:\n";
    for (int i = 0; i < 5000; ++i)
        groups += "  - {<<: *base, name: g" + std::to_string(i) + "}\n";
    const Json loaded = load(groups);
    ASSERT_EQ(loaded["groups"].size(), 5000u);
    EXPECT_EQ(loaded["groups"][4999].dump(), R"({"name":"g4999","type":"select","url":"http://x","interval":300})");
}

// Single-quoted scalars read as YAML folds them: quotes doubled, line
// breaks folded, blanks around breaks dropped, in values and in keys.
TEST(YamlLoader, ReadsSingleQuotedScalarsAsWritten)
{
    const std::pair<const char *, std::string> cases[] = {
        {"''", ""},
        {"'plain'", "plain"},
        {"' spaced  '", " spaced  "},
        {"''''", "'"},
        {"''''''''''''''", "''''''"},
        {"'it''s'", "it's"},
        {"'a''''b'", "a''b"},
        {"'a\n  b'", "a b"},
        {"'a  \t\n  \t b'", "a b"},
        {"'a\n\n  b'", "a\nb"},
        {"'a\n \n  \t\n b'", "a\n\nb"},
        {"'a\r\n  b\r\n\r\n  c'", "a b\nc"},
        {"'a\rb'", "a b"},
        {"'a\n  '''", "a '"},
        {"'\n  a'", " a"},
        {"'a\n'", "a "},
        {"'\u00e9''\n  \u20ac'", "\u00e9' \u20ac"},
    };
    for (const auto &[scalar, text] : cases) {
        SCOPED_TRACE(scalar);
        EXPECT_EQ(load(scalar), text);
        const Json map = load(std::string("{") + scalar + ": 1}");
        ASSERT_TRUE(map.is_object());
        EXPECT_EQ(map.begin().key(), text);
    }
}

// libfyaml loses a buffer on each formatted run of "''" (32 bytes for every
// byte of the scalar); the loader reads such scalars without it.
TEST(YamlLoader, LosesNoMemoryOnRunsOfEscapedQuotes)
{
    QFile input(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/yaml-leak-escaped-quotes.yaml"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const QByteArray quotes = input.readAll();
    EXPECT_EQ(loadPlainYamlUtf8(quotes), "''''''");
    EXPECT_EQ(loadPlainYamlUtf8("a: " + quotes + "\nb: [" + quotes + ", x]\n").dump(),
              R"({"a":"''''''","b":["''''''","x"]})");

    const QByteArray large = '\'' + QByteArray(100 * 1024, '\'') + '\'';
    const std::size_t before = heapwatch::liveBytes();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(loadPlainYamlUtf8(large).get_ref<const std::string &>().size(), std::size_t(50 * 1024));
    const std::size_t after = heapwatch::liveBytes();
    EXPECT_LT(after > before ? after - before : 0, std::size_t(50) * 1024 * 1024);
    EXPECT_FALSE(heapwatch::leaksFound());
}

} // namespace
