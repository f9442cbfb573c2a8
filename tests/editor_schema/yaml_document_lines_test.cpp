/*
 * Pins how one YAML line is split into indent, list marker, key and value, how quotes and comments
 * are stripped from a scalar, and which mapping encloses a caret row. The scope cases build on the
 * line cases: scopeAt parses the caret's row first and passes the resulting column, indent and
 * item flag on to mappingScope. The table rows don't depend on each other, so a new case needs
 * only a new row.
 */
#include "app/editor_schema/yaml_document_lines.h"
#include "tests/editor_schema/completion_document_fake.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using completiontest::LinesDocument;

TEST(YamlLine, ParsesItemsKeysAndValues)
{
    struct Case
    {
        QString line;
        std::optional<YamlLine> parsed;
    };
    // Key and value default to nullopt, which is not the same as empty: "a:b" has no key at all,
    // while "k:" has the key k and an empty value.
    const auto line = [](int indent, bool item, int column, const QString &text, std::optional<QString> key = {},
                         std::optional<QString> value = {}) {
        return std::optional<YamlLine>(YamlLine{indent, item, column, text, std::move(key), std::move(value)});
    };
    // The column is where the content starts: "  -   x" has its dash at indent 2 and its text at
    // column 6. A dash with no space after it belongs to the key, and a colon splits only before a
    // space or the line end, so the later colons in the url row stay in the value. The text keeps
    // a trailing comment that the value drops.
    const Case cases[] = {
        {u""_s, std::nullopt},
        {u"    "_s, std::nullopt},
        {u"  # note"_s, std::nullopt},
        {u"-"_s, line(0, true, 1, u""_s)},
        {u"  -   x"_s, line(2, true, 6, u"x"_s)},
        {u"-abc:"_s, line(0, false, 0, u"-abc:"_s, u"-abc"_s, u""_s)},
        {u"- abc:"_s, line(0, true, 2, u"abc:"_s, u"abc"_s, u""_s)},
        {u"'a b': c"_s, line(0, false, 0, u"'a b': c"_s, u"a b"_s, u"c"_s)},
        {u"\"k\": v"_s, line(0, false, 0, u"\"k\": v"_s, u"k"_s, u"v"_s)},
        {u"k:"_s, line(0, false, 0, u"k:"_s, u"k"_s, u""_s)},
        {u"  url: http://a:1 # main"_s, line(2, false, 2, u"url: http://a:1 # main"_s, u"url"_s, u"http://a:1"_s)},
        {u"a:b"_s, line(0, false, 0, u"a:b"_s)},
        {u"- DOMAIN,a,DIRECT"_s, line(0, true, 2, u"DOMAIN,a,DIRECT"_s)},
        {u"{a: 1}"_s, line(0, false, 0, u"{a: 1}"_s)},
        {u"- #x:"_s, line(0, true, 2, u"#x:"_s)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YamlLine::parse(c.line), c.parsed) << c.line.toStdString();
}

TEST(YamlLine, UnquoteStripsQuotesAndComments)
{
    // A hash starts a comment only at the start or after a space, so a#b stays whole. Quotes go
    // only as a matching pair, and a backslash sequence inside them is kept as written.
    const std::pair<QString, QString> cases[] = {
        {u"'x'"_s, u"x"_s},       {u"\"x\""_s, u"x"_s},        {u"'"_s, u"'"_s},
        {u"x # note"_s, u"x"_s},  {u"#x"_s, u""_s},            {u"  'a b'  "_s, u"a b"_s},
        {u"'x\""_s, u"'x\""_s},   {u"\"a\\n\""_s, u"a\\n"_s},  {u"a#b"_s, u"a#b"_s},
    };
    for (const auto &[text, unquoted] : cases)
        EXPECT_EQ(unquoteYaml(text), unquoted) << text.toStdString();
}

namespace {

struct ScopeCase
{
    const char *name;
    QStringList lines;
    int row;
    std::optional<YamlMappingScope> scope;
};

// Asks for the scope as if one more character had been typed at the end of the row. The added x
// turns "- " into an item whose content starts at column 2. A row that still parses to nothing,
// such as a comment, falls back to column and indent 0 without an item.
std::optional<YamlMappingScope> scopeAt(const QStringList &lines, int row)
{
    LinesDocument document(lines);
    const QString text = lines.at(row);
    const auto parsed = YamlLine::parse(text.isEmpty() ? u"x"_s : text + u"x"_s);
    const int indent = parsed ? parsed->indent : 0;
    const bool item = parsed && parsed->item;
    return YamlDocumentLines(&document).mappingScope(row, parsed ? parsed->column : 0, indent, item);
}

const YamlStep item = YamlItemStep{};
YamlStep key(const QString &text)
{
    return YamlKeyStep{text};
}

} // namespace

TEST(YamlDocumentLines, MappingScopeWalksByIndentation)
{
    // The path leads from the root to the mapping, and the fields are the caret's siblings above
    // and below it, without its own row. In the longest case row 4 takes type from below, passes
    // over the deeper "deep: 1" and stops at the next entry, so port is left out. A null scope
    // means that the line above already has a scalar value and cannot own a mapping or list.
    const ScopeCase cases[] = {
        {"entry content under a list", {u"proxies:"_s, u"  - name: a"_s, u"    ci"_s}, 2,
         YamlMappingScope{{key(u"proxies"_s), item}, {{u"name"_s, u"a"_s}}}},
        {"markers at the owner's indent", {u"rules:"_s, u"- DOMAIN,a,DIRECT"_s, u"- "_s}, 2,
         YamlMappingScope{{key(u"rules"_s), item}, {}}},
        {"under a key with a scalar value", {u"mode: rule"_s, u"  x"_s}, 1, std::nullopt},
        {"a document that is a list", {u"- name: a"_s, u"  ty"_s}, 1,
         YamlMappingScope{{item}, {{u"name"_s, u"a"_s}}}},
        {"the value from below wins", {u"dns:"_s, u"  ipv6: above"_s, u"  en"_s, u"  ipv6: below"_s, u"top: 1"_s}, 2,
         YamlMappingScope{{key(u"dns"_s)}, {{u"ipv6"_s, u"below"_s}}}},
        {"siblings stop at the next entry and skip deeper lines",
         {u"proxies:"_s, u"  - name: a"_s, u"    ws-opts:"_s, u"      path: /"_s, u"    x"_s, u"    type: ss"_s,
          u"    # note"_s, u"      deep: 1"_s, u"  - name: b"_s, u"    port: 2"_s},
         4, YamlMappingScope{{key(u"proxies"_s), item}, {{u"type"_s, u"ss"_s}, {u"ws-opts"_s, u""_s}, {u"name"_s, u"a"_s}}}},
        {"a nested map in an entry",
         {u"proxies:"_s, u"  - name: a"_s, u"    ws-opts:"_s, u"      path: /"_s, u"      he"_s}, 4,
         YamlMappingScope{{key(u"proxies"_s), item, key(u"ws-opts"_s)}, {{u"path"_s, u"/"_s}}}},
        {"an item that is itself a key",
         {u"proxy-providers:"_s, u"  p:"_s, u"    override:"_s, u"      proxy-name:"_s, u"        - pattern: a"_s,
          u"          ta"_s},
         5,
         YamlMappingScope{{key(u"proxy-providers"_s), key(u"p"_s), key(u"override"_s), key(u"proxy-name"_s), item},
                          {{u"pattern"_s, u"a"_s}}}},
        {"a scalar item above the caret's marker", {u"list:"_s, u"  - a"_s, u"  - b: "_s}, 2,
         YamlMappingScope{{key(u"list"_s), item}, {}}},
        {"a list under a scalar value has no owner", {u"a: 1"_s, u"- x"_s}, 1, std::nullopt},
        {"a root key", {u"mode: rule"_s, u"al"_s, u"ipv6: true"_s}, 1,
         YamlMappingScope{{}, {{u"ipv6"_s, u"true"_s}, {u"mode"_s, u"rule"_s}}}},
    };
    for (const ScopeCase &c : cases)
        EXPECT_EQ(scopeAt(c.lines, c.row), c.scope) << c.name;
}
