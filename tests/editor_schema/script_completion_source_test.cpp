#include "app/editor_schema/script_completion_source.h"
#include "tests/editor_schema/completion_document_fake.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using completiontest::LinesDocument;
using completiontest::labelsOf;

namespace {

std::optional<CompletionResult> scriptAt(const QStringList &above, const QString &line, QStringList words = {})
{
    QStringList lines = above;
    lines.append(line);
    LinesDocument document(lines);
    ScriptCompletionSource source;
    return source.complete(document.at(int(lines.size()) - 1, -1, std::move(words)));
}

} // namespace

TEST(ScriptCompletionSource, AnswersByWhereTheCaretStands)
{
    struct Case
    {
        const char *name;
        QStringList above;
        QString line;
        QString prefix;
        QStringList first;
        QStringList absent = {};
    };
    const Case cases[] = {
        {"config keys after a dot", {}, u"const m = config.mi"_s, u".mi"_s, {u"mixed-port"_s}},
        {"config keys in brackets", {}, u"config['ru"_s, u"ru"_s, {u"rules"_s, u"rule-providers"_s}},
        {"entry fields in brackets", {}, u"p[\"dialer"_s, u"dialer"_s, {u"dialer-proxy"_s}},
        {"a key's values in a string", {}, u"if (p.type === 'ss"_s, u"ss"_s, {u"ssr"_s, u"ssh"_s}, {u"ss"_s}},
        {"a quoted key's values", {}, u"{ 'ip-version': \"ipv"_s, u"ipv"_s, {u"ipv4"_s}},
        {"entry fields in an object literal", {}, u"const p = { na"_s, u"na"_s, {u"name"_s}},
        {"an object literal opened above", {u"const g = {"_s, u"  name: 'x',"_s, u""_s}, u"  ty"_s, u"ty"_s,
         {u"type"_s}},
        {"a closed object before the caret", {u"const g = {"_s, u"  a: { b: 1 },"_s}, u"  url"_s, u"url"_s,
         {u"url"_s}},
        {"a block is no object literal", {}, u"if (x) { na"_s, u"na"_s, {}, {u"name"_s}},
        {"an arrow body is no object literal", {}, u"list.map(p => { na"_s, u"na"_s, {}, {u"name"_s}},
        {"else opens a block", {}, u"} else { na"_s, u"na"_s, {}, {u"name"_s}},
        {"a brace on its own line after a call", {u"function f()"_s}, u"{ na"_s, u"na"_s, {}, {u"name"_s}},
        {"keywords and globals by score", {}, u"con"_s, u"con"_s, {u"const"_s, u"config"_s, u"console"_s, u"continue"_s}},
        {"static methods", {}, u"console.l"_s, u"l"_s, {u"log"_s}},
        {"instance methods by kind", {}, u"list.fi"_s, u"fi"_s, {u"find"_s, u"filter"_s, u"findIndex"_s}},
        {"members after a call", {}, u"f().len"_s, u"len"_s, {u"length"_s}},
        {"http:// in a string is no comment", {}, u"const u = 'http://x'; con"_s, u"con"_s, {u"const"_s}},
    };
    for (const Case &c : cases) {
        const auto result = scriptAt(c.above, c.line);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->prefix, c.prefix) << c.name;
        const QStringList labels = labelsOf(result);
        EXPECT_EQ(labels.mid(0, c.first.size()), c.first) << c.name << ": " << labels.join(u' ').toStdString();
        for (const QString &label : c.absent)
            EXPECT_FALSE(labels.contains(label)) << c.name << ": " << label.toStdString();
    }
}

TEST(ScriptCompletionSource, InsertTexts)
{
    const auto find = [](const std::optional<CompletionResult> &result, const QString &label) {
        for (const CompletionSuggestion &suggestion : result.value().suggestions) {
            if (suggestion.label == label)
                return suggestion;
        }
        return CompletionSuggestion{};
    };
    EXPECT_EQ(find(scriptAt({}, u"config.mi"_s), u"mixed-port"_s).insertSnippet, u"['mixed-port']"_s);
    EXPECT_EQ(find(scriptAt({}, u"config.ru"_s), u"rules"_s).insertSnippet, u".rules"_s);
    EXPECT_EQ(find(scriptAt({}, u"const p = { na"_s), u"name"_s),
              (CompletionSuggestion{u"name"_s, std::nullopt, u"name: "_s}));
    EXPECT_EQ(find(scriptAt({}, u"const p = { name: 'a', dialer"_s), u"dialer-proxy"_s).insertSnippet,
              u"'dialer-proxy': "_s);
    EXPECT_EQ(find(scriptAt({}, u"console.l"_s), u"log"_s), (CompletionSuggestion{u"log"_s, u"console"_s, u"log($0)"_s}));
    const auto methods = scriptAt({}, u"list.fi"_s);
    EXPECT_EQ(methods->suggestions.mid(0, 3), (QList<CompletionSuggestion>{{u"find"_s, u"Array"_s, u"find($0)"_s},
                                                                           {u"filter"_s, u"Array"_s, u"filter($0)"_s},
                                                                           {u"findIndex"_s, u"Array"_s, u"findIndex($0)"_s}}));
    EXPECT_EQ(find(scriptAt({}, u"s.startsW"_s), u"startsWith"_s).detail, u"String"_s);
}

TEST(ScriptCompletionSource, NoneInCommentsStringsAndNumbers)
{
    const std::pair<const char *, QString> cases[] = {
        {"a word starting with a digit", u"x = 1e"_s},
        {"inside a string", u"const s = 'con"_s},
        {"inside a template string", u"const s = `a ${b} con"_s},
        {"after // outside a string", u"x = 1 // con"_s},
        {"right after a dot", u"config."_s},
        {"a value of a key without values", u"p.name === 'ab"_s},
        {"nothing typed", u"x = "_s},
    };
    for (const auto &[name, line] : cases)
        EXPECT_EQ(scriptAt({}, line), std::nullopt) << name;
    EXPECT_TRUE(scriptInString(u"'a\\'b"));
    EXPECT_FALSE(scriptInString(u"'a' + \"b\""));
}

TEST(ScriptCompletionSource, DocumentWordsFollowKeywordsAndGlobals)
{
    const auto result = scriptAt({}, u"no"_s, {u"nodeList"_s, u"null"_s});
    EXPECT_EQ(labelsOf(result), (QStringList{u"nodeList"_s}));
    EXPECT_EQ(labelsOf(scriptAt({}, u"nu"_s, {u"nuance"_s})), (QStringList{u"null"_s, u"nuance"_s, u"Number"_s}));
}
