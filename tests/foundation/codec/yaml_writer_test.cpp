/*
 * Pins the exact YAML text the writer gives for a JSON tree and checks that the loader turns that
 * text back into the same tree. Tables of cases fix the output byte by byte for layout, literal
 * blocks, quoting, numbers and long keys, while the round-trip tests accept any text that reads
 * back right. Because of this second kind, a change in the loader can fail tests here as well. The
 * tests share helpers but no state, so they run in any order.
 */
#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/codec/yaml_writer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Member order in the literal counts: the expected texts list keys in the order they are given
// here, as with "enable", "nameserver", "hosts". Malformed JSON throws and fails the calling test.
Json parsed(const char *json) { return Json::parse(json); }

std::string written(const Json &value) { return writeYamlUtf8(value).toStdString(); }

struct WriteCase
{
    const char *name;
    // A bare C string given here becomes a JSON text and is not parsed, so "rule" is a document of
    // one scalar; trees go through parsed().
    Json value;
    // The complete output, final line break included, since it is compared with ==.
    const char *yaml;
};

TEST(YamlWriter, WritesBlockStyle)
{
    // Each level indents by two columns, and a list or map inside a list item starts on the dash's
    // own line: [[1,[2,3]]] opens with "- - 1" and goes on with "  - - 2". Empty containers take
    // the flow forms {} and [], because a key or dash with nothing after it would read as null.
    const WriteCase cases[] = {
        {"map of scalars", parsed(R"({"mode":"rule","port":7890})"), "mode: \"rule\"\nport: 7890\n"},
        {"empty map document", Json::object(), "{}\n"},
        {"empty list document", Json::array(), "[]\n"},
        {"text document", "rule", "\"rule\"\n"},
        {"null document", nullptr, "null\n"},
        {"list of maps", parsed(R"({"proxies":[{"name":"a","port":1},{"name":"b","udp":true}]})"),
         "proxies:\n  - name: \"a\"\n    port: 1\n  - name: \"b\"\n    udp: true\n"},
        {"nested maps and lists", parsed(R"({"dns":{"enable":false,"nameserver":["a","b"],"hosts":{}}})"),
         "dns:\n  enable: false\n  nameserver:\n    - \"a\"\n    - \"b\"\n  hosts: {}\n"},
        {"lists in lists", parsed(R"([[1,[2,3]],[],{}])"), "- - 1\n  - - 2\n    - 3\n- []\n- {}\n"},
        {"map in a list item's map", parsed(R"([{"a":{"b":null},"c":[{"d":1}]}])"),
         "- a:\n    b: null\n  c:\n    - d: 1\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written(c.value), c.yaml) << c.name;
}

TEST(YamlWriter, WritesMultiLineTextAsLiteralBlockWhereItReadsBack)
{
    // "|-" drops the final line break and "|" keeps exactly one, which covers texts with no or one
    // break at the end. The rest is quoted because a block would be ambiguous: a leading blank
    // would count as indentation, and a reader turns CR LF into a plain line break. In "a\n\n  b"
    // the last line gets two columns of indentation plus its own two blanks, hence four.
    const WriteCase cases[] = {
        {"no final break", parsed(R"({"s":"a\nb"})"), "s: |-\n  a\n  b\n"},
        {"one final break", parsed(R"({"s":"a\nb\n"})"), "s: |\n  a\n  b\n"},
        {"empty inner line gets no blanks", parsed(R"({"s":"a\n\n  b"})"), "s: |-\n  a\n\n    b\n"},
        {"nested key", parsed(R"({"m":{"s":"x\ny"}})"), "m:\n  s: |-\n    x\n    y\n"},
        {"list item", parsed(R"(["x\ny"])"), "- |-\n  x\n  y\n"},
        {"document", "x\ny", "|-\n  x\n  y\n"},
        {"starts with a break", "\nab", "\"\\nab\"\n"},
        {"starts with a break, more lines", "\n b\nc", "\"\\n b\\nc\"\n"},
        {"ends with two breaks", "a\nb\n\n", "\"a\\nb\\n\\n\"\n"},
        {"starts with a blank", " a\nb", "\" a\\nb\"\n"},
        {"starts with a tab", "\ta\nb", "\"\\ta\\nb\"\n"},
        {"carriage return", "a\r\nb", "\"a\\r\\nb\"\n"},
        {"single break only", "\n", "\"\\n\"\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written(c.value), c.yaml) << c.name;
}

struct QuoteCase
{
    const char *name;
    // Not a C string, because a text may hold NUL; such a case gives its length explicitly, as in
    // the seven bytes of "named escapes".
    std::string text;
    // The scalar alone; the test adds the line break that ends the document.
    std::string quoted;
};

TEST(YamlWriter, QuotesAndEscapesText)
{
    // Surrogates appear here as three-byte sequences. ED A0 BD ED B8 80 is the pair D83D DE00,
    // which joins to U+1F600 and is written as F0 9F 98 80, while a lone half becomes one U+FFFD.
    // Stray bytes are replaced one by one, so FF C3 gives two. Those replaced texts cannot read
    // back as they were, so only the output is compared.
    const QuoteCase cases[] = {
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"named escapes", std::string("\0\a\b\t\v\f\x1b", 7), R"("\0\a\b\t\v\f\e")"},
        {"other controls", "\x01\x1f\x7f", R"("\x01\x1f\x7f")"},
        {"C1 controls", "\xc2\x80\xc2\x85\xc2\x9f", R"("\x80\x85\x9f")"},
        {"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9", R"("\L\P")"},
        {"byte order mark and non-characters", "\xef\xbb\xbf\xef\xbf\xbe\xef\xbf\xbf", R"("\ufeff\ufffe\uffff")"},
        {"non-ASCII letters and no-break space copied", "\xc3\xa9\xc2\xa0\xe4\xb8\xad", "\"\xc3\xa9\xc2\xa0\xe4\xb8\xad\""},
        {"character outside the basic plane copied", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        {"lone high surrogate", "a\xed\xa0\x80z", "\"a\xef\xbf\xbdz\""},
        {"lone low surrogate", "\xed\xb8\x80", "\"\xef\xbf\xbd\""},
        {"surrogate pair joined", "\xed\xa0\xbd\xed\xb8\x80", "\"\xf0\x9f\x98\x80\""},
        {"invalid bytes", "a\xff\xc3", "\"a\xef\xbf\xbd\xef\xbf\xbd\""},
        {"empty", "", R"("")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written(Json(c.text)), c.quoted + "\n") << c.name;
}

TEST(YamlWriter, WritesNumbersInPlainForm)
{
    // A real with a whole value keeps ".0", as otherwise 1.0 would read back as an integer.
    // Positional form is used up to 1e20 and down to 0.000001; 1e21 and 1.25e-7 take an exponent.
    // Comparing texts also covers NaN, which is not equal to itself.
    const std::pair<Json, const char *> cases[] = {
        {0, "0"},
        {-5, "-5"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {1.5, "1.5"},
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {123456789.125, "123456789.125"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.25e-7, "1.25e-7"},
        {0.000001, "0.000001"},
        {std::numeric_limits<double>::infinity(), ".inf"},
        {-std::numeric_limits<double>::infinity(), "-.inf"},
        {std::numeric_limits<double>::quiet_NaN(), ".nan"},
        {true, "true"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(written(value), std::string(text) + "\n") << text;
}

TEST(YamlWriter, QuotesKeysAReaderWouldNotTakeAsTheSameText)
{
    // Words such as "on", "yes" and "y" are quoted although the project's loader reads "on" and
    // "yes" as text, since YAML 1.1 readers take them as booleans. The literal "\xc2\xa0" "a" is
    // split because a hex escape swallows every hex digit after it, and "a" is one.
    const char *const quoted[] = {
        "123", "-1", "+1", ".5", "1.5", "0x10", "true", "True", "on", "OFF", "yes", "y", "N", "~", "null", "=",
        ".inf", ".NaN", "-a", "?a", ":a", ",a", "[a", "]a", "{a", "}a", "#a", "&a", "*a", "!a", "|a", ">a",
        "'a", "\"a", "%a", "@a", "`a", " a", "a ", "a\tb", "a\nb", "a: b", "a:", "a #b", "", "a\x01",
        "\xc2\xa0" "a", "a\xe2\x80\xa8", "...", "... a", "---", "---\tb",
    };
    for (const char *key : quoted) {
        Json map = Json::object();
        map[key] = 1;
        const std::string yaml = written(map);
        // Checks only that the key is quoted; that its escapes are right follows from the read
        // back below.
        EXPECT_TRUE(yaml.starts_with('"') && yaml.ends_with("\": 1\n")) << key << " -> " << yaml;
        EXPECT_EQ(loadPlainYamlUtf8(QByteArray::fromStdString(yaml)), map) << key;
    }
    // Indicators inside a word are harmless: a colon needs a blank or the line's end after it and
    // "#" a blank before it. "...a" and "....." are no document end marker, whereas "..." and "...
    // a" above are quoted.
    const char *const bare[] = {"a:b", "a-b-c", "a#b", "a.b", "é", "<<", "nullable", "trueish", "a b", "a?", "...a", "....."};
    for (const char *key : bare) {
        Json map = Json::object();
        map[key] = 1;
        EXPECT_EQ(written(map), std::string(key) + ": 1\n") << key;
    }
}

// Readers take an implicit key of at most 1,024 characters, and ours counts
// bytes: a key longer than that as written (quotes and escapes included) is
// written as an explicit "? " key.
TEST(YamlWriter, WritesKeysLongerThanAReaderTakesAsExplicitKeys)
{
    // 341 characters of three bytes each make 1,023 bytes, just within the limit; one more makes
    // 1,026 bytes though only 342 characters.
    std::string cjk341;
    for (int i = 0; i < 341; ++i)
        cjk341 += "\xe4\xb8\xad";
    // The limit applies to the key as written. "1" with 1,021 letters is 1,022 bytes, and its
    // quotes bring it to exactly 1,024; one more letter tips it over. 300 control characters
    // become four bytes each, so 1,202 with quotes.
    const std::pair<std::string, bool> cases[] = {
        {std::string(1024, 'a'), false},
        {std::string(1025, 'a'), true},
        {"1" + std::string(1021, 'a'), false},
        {"1" + std::string(1022, 'a'), true},
        {cjk341, false},
        {cjk341 + "\xe4\xb8\xad", true},
        {std::string(300, '\x01'), true},
    };
    for (const auto &[key, isExplicit] : cases) {
        const Json map = Json::object({{key, 1}});
        const std::string yaml = written(map);
        EXPECT_EQ(yaml.starts_with("? "), isExplicit) << key.size() << ": " << yaml.substr(0, 40);
        // An explicit key puts the colon at the start of its own line, while an implicit one has
        // it right after the key.
        EXPECT_EQ(yaml.ends_with("\n: 1\n"), isExplicit) << key.size();
        EXPECT_EQ(loadPlainYamlUtf8(QByteArray::fromStdString(yaml)), map) << key.size();
    }

    const std::string key(1025, 'k');
    // K stands for the long key to keep the layouts readable. Scalars and block headers follow the
    // colon on its line, but a map or list starts on the next line, indented.
    const WriteCase placed[] = {
        {"text value", Json::object({{key, "v"}}), "? K\n: \"v\"\n"},
        {"map value", Json::object({{key, {{"a", 1}}}, {"b", 2}}), "? K\n:\n  a: 1\nb: 2\n"},
        {"list value", Json::object({{key, {1, 2}}}), "? K\n:\n  - 1\n  - 2\n"},
        {"block value", Json::object({{"m", {{key, "x\ny"}}}}), "m:\n  ? K\n  : |-\n    x\n    y\n"},
        {"first entry of a list item", Json::array({{{key, {{"a", 1}}}, {"b", 2}}}),
         "- ? K\n  :\n    a: 1\n  b: 2\n"},
        {"later entry of a list item", Json::array({{{"b", 2}, {key, nullptr}}}), "- b: 2\n  ? K\n  : null\n"},
    };
    for (const auto &c : placed) {
        std::string yaml = c.yaml;
        // Replaces the first capital K only, so an expected text must hold no other one before it.
        yaml.replace(yaml.find('K'), 1, key);
        EXPECT_EQ(written(c.value), yaml) << c.name;
        EXPECT_EQ(loadPlainYamlUtf8(QByteArray::fromStdString(written(c.value))), c.value) << c.name;
    }
}

// Whatever the writer emits, the loader must read back as the same tree.
TEST(YamlWriter, OutputReadsBackUnchanged)
{
    const char *const texts[] = {
        "plain", "a\nb", "a\nb\n", "a\n  b\n c", "a\n\tb", "x\n#y", "a\n- b\n", "a\n\n\nb", "a\n\n", "\nab",
        "key: value", "- item", "'single'", "\"double\"", "tab\tinside", "trailing ", "123", "true", "~", "",
        "\xc3\xa9\xe2\x80\xa8", "a\r\nb", "{a}", "[1]", "&anchor", "*alias", "!tag", "%x", "@x", "`x`", "---",
        "...", "a\n---\nb", "a\n...\nb",
    };
    // The prefix "k " keeps these keys apart from the bare texts used as keys, so no entry
    // overwrites another.
    Json tree = Json::object();
    Json list = Json::array();
    for (const char *text : texts) {
        tree[std::string("k ") + text] = text;
        tree[text] = Json::object({{"v", text}});
        list.push_back(text);
        list.push_back(Json::array({text, Json::object({{text, text}})}));
    }
    tree["list"] = list;
    tree["numbers"] = Json::array({0, -1, 1.5, 1.0, 1e21, 1.25e-7, std::numeric_limits<std::uint64_t>::max(),
                                   std::numeric_limits<double>::infinity(), nullptr, false});
    // Takes the QString forms of writer and loader, where the other round trips use the UTF-8
    // ones. The dumps compared next tell 1 from 1.0, which == does not.
    const Json back = loadPlainYaml(writeYaml(tree));
    EXPECT_EQ(back.dump(), tree.dump());
}

// Encodes one code point as UTF-8, without checking for surrogates or values past U+10FFFF. For
// example U+2028 takes the third branch: 2 gives E2, the middle six bits are 0 and give 80, and
// 0x28 gives A8.
std::string utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// Each awkward text, as a value, a key, a list item and deeper down, reads
// back through the loader as the same text, and writing what was read gives
// the same bytes again.
TEST(YamlWriter, EveryEscapeReadsBackAsTheSameText)
{
    std::vector<std::string> texts = {
        "\"", "\\", "'", "''", "\\n", "a\\", "\"\"\"", "it's \"quoted\"",
        " ", "  ", " a", "a ", " a ", "\t", "\ta", "a\t", " \t ", "tab\there  and  spaces  ",
        "#", "# a", "a #b", "a#b", ": ", "a: b", ":", "a:", "- a", "-", "? a", "|", ">", "&a", "*a", "!a", "%a",
        "@a", "`a", "{", "}", "[", "]", ",", "---", "...",
        "", "null", "Null", "~", "true", "False", "on", "yes", "1", "-1", "0x1f", "0o17", "1.5", "1e3", ".inf",
        "-.inf", ".nan", "=",
        "a\nb", "a\nb\n", "a\n\n", "\n", "\n\n", "\na", " \n", "a\n ", "a\n  \nb", "a\n\tb", "a\n#b",
        "a\n---\nb", "a\r\nb", "a\r", "\r",
        "\xc2\xa0", "a\xc2\xa0", "\xe3\x80\x80x", "x\xe2\x80\xa8y", "x\xe2\x80\xa9", "a\n\xe2\x80\xa8" "b",
        "\xef\xbb\xbf" "a", "\xf0\x9f\x98\x80", "a\n\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf",
        std::string("\0", 1), std::string("a\0b", 3),
    };
    // Every character that is escaped, alone and between letters.
    std::vector<char32_t> escaped = {0x2028, 0x2029, 0xFEFF, 0xFFFE, 0xFFFF};
    // Line feed is among these; between two letters it comes out as a literal block instead of an
    // escape.
    for (char32_t c = 0; c < 0x20; ++c)
        escaped.push_back(c);
    // DEL and the C1 controls; from 0x80 on they take two bytes in UTF-8.
    for (char32_t c = 0x7F; c <= 0x9F; ++c)
        escaped.push_back(c);
    for (const char32_t c : escaped) {
        texts.push_back(utf8Of(c));
        texts.push_back("a" + utf8Of(c) + "b");
    }

    for (const std::string &text : texts) {
        // The explicit array() and object() calls matter: in nlohmann/json, bare braces holding
        // only pairs that start with a text become a map, not a list. No text equals "k", which
        // would repeat a key in the fifth form.
        const Json forms[] = {
            Json(text),
            Json::object({{"k", text}}),
            Json::object({{text, 1}}),
            Json::array({text}),
            Json::array({Json::object({{text, text}, {"k", text}})}),
            Json::object({{"m", Json::object({{text, Json::array({text, Json::array({text})})}})}}),
        };
        for (const Json &value : forms) {
            const QByteArray yaml = writeYamlUtf8(value);
            // Shown escaped: what was read back need not be UTF-8.
            const auto shown = [](const Json &json) {
                // ASCII output with replacement, because a plain dump() throws on invalid UTF-8
                // and would end the test before the mismatch is reported.
                return json.dump(-1, ' ', true, Json::error_handler_t::replace);
            };
            const std::string written = shown(Json(yaml.toStdString()));
            try {
                const Json back = loadPlainYamlUtf8(yaml);
                EXPECT_TRUE(back == value) << written << " reads back as " << shown(back);
                // Catches what == lets through, such as 1 read back as 1.0.
                EXPECT_EQ(writeYamlUtf8(back), yaml) << written;
            } catch (const YamlException &e) {
                // Caught for each form, so one unreadable output does not hide the results of the
                // others.
                ADD_FAILURE() << written << ": " << e.message().toStdString();
            }
        }
    }
}

TEST(YamlWriter, SharedEncoderIsTheWriter)
{
    // Holds a number and a multi-line text, so both a plain scalar and a literal block are
    // compared.
    const Json value = parsed(R"({"a":[1,"x\ny"]})");
    EXPECT_EQ(yaml().encode(value), writeYaml(value));
    EXPECT_EQ(writeYaml(value).toUtf8(), writeYamlUtf8(value));
}

} // namespace
