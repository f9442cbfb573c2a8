/*
 * Checks how catalogue files are read and how keys become identifiers. A small reference fixture
 * goes through readReference, and the catalogue it gives is what readTranslation measures each
 * translation against. Two parameterized suites feed in faulty JSON and look for a fragment of the
 * expected message in the joined errors, while the later tests read valid files and inspect the
 * patterns, argument kinds and locale that result. A change to the fixture has to be carried
 * through to the valid rows and to the messages expected of the faulty ones.
 */
#include "app/l10n/generator/catalogue_file.h"
#include "app/l10n/generator/code_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The three keys stand in byte order and cover a fixed text, a plural over a count, and a message
// with two text arguments. The arguments carry their kinds here, and translations name them
// without one.
const char *const referenceFixture = R"({
  "about": "About",
  "daysAgo": {"args": ["count:number"], "plural": {"one": "1 day ago", "other": "{count} days ago"}},
  "failedItem": {"args": ["item:text", "error:text"], "text": "{item}: {error}"}
})";

// Used wherever a translation is read, since a translation is valid only relative to a reference.
// The check is an EXPECT because gtest's ASSERT macros can't be used in a function that returns a
// value.
msgcat::Catalogue fixtureReference()
{
    msgcat::ReadResult result = msgcat::readReference(referenceFixture, "messages_en.json");
    // The streamed text is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    return *result.catalogue;
}

// Puts every error on a line of its own, so that a search for one fragment succeeds wherever the
// error stands in the list and whatever other errors come with it.
std::string joinedErrors(const msgcat::ReadResult &result)
{
    std::string all;
    for (const std::string &error : result.errors)
        all += error + "\n";
    return all;
}

// One faulty file and what is expected of it, shared by the translation and the reference suite.
struct BadCatalogue {
    // Becomes part of the test's name through faultName, so it must be unique within its suite and
    // hold only letters, digits and spaces.
    const char *fault;
    std::string json;
    // A fragment and not the whole message; some cases include the file name or key and others
    // only the wording.
    const char *error;
};

// Rows of a valid translation of the fixture, to build faulty ones from.
const std::string aboutRow = R"("about": "a")";
// The reference has a plural here, but a translation may answer with a plain text, so this row is
// valid although it has no forms.
const std::string daysRow = R"("daysAgo": {"args": ["count"], "text": "{count}"})";
// Inserts both arguments because leaving one out is a fault of its own, and would add a second
// error to cases about something else.
const std::string failedRow = R"("failedItem": {"args": ["item", "error"], "text": "{item}{error}"})";

// Joins rows into one JSON object: the first row gets the opening brace and later ones a comma, so
// the rows a, b give {a, b}. It needs at least one row, since the brace is written along with the
// first. Order and duplicates are kept, which the misordered and repeated key cases depend on.
std::string object(std::initializer_list<std::string> rows)
{
    std::string json;
    for (const std::string &row : rows)
        json += (json.empty() ? "{" : ", ") + row;
    return json + "}";
}

// Puts the given row last, where failedItem belongs in key order, beside two valid rows, so that
// the fault lies in that row alone.
std::string withFailedItem(const std::string &row)
{
    return object({aboutRow, daysRow, row});
}

class TranslationFaults : public testing::TestWithParam<BadCatalogue> {};

// A fault must both withhold the catalogue and be reported; a reader that only logged the error
// and still returned a catalogue would fail here.
TEST_P(TranslationFaults, FailWithAMessageNamingTheKey)
{
    // The file name passed here is the one that expected messages such as "messages_ja.json:
    // `daysAgo`: is missing" begin with.
    const msgcat::ReadResult result
        = msgcat::readTranslation(GetParam().json, "messages_ja.json", fixtureReference());
    EXPECT_FALSE(result.catalogue);
    EXPECT_NE(joinedErrors(result).find(GetParam().error), std::string::npos) << joinedErrors(result);
}

// gtest accepts only letters, digits and underscores in a parameter's name, so "missing key"
// becomes missing_key.
std::string faultName(const testing::TestParamInfo<BadCatalogue> &info)
{
    std::string name = info.param.fault;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// Apart from the last case, which is cut off in mid-object, each starts from the three valid rows
// and changes one thing. In "misordered key" failedItem comes before daysAgo, and the error names
// daysAgo, the key found too late. "arguments swapped" has the right names in the wrong order, so
// the order of the list counts as well as its contents.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, TranslationFaults,
    testing::Values(
        BadCatalogue{"missing key", object({aboutRow, failedRow}), "messages_ja.json: `daysAgo`: is missing"},
        BadCatalogue{"extra key", object({aboutRow, daysRow, failedRow, R"("zebra": "z")"}),
                     "`zebra`: is not a key of messages_en.json"},
        BadCatalogue{"misordered key", object({aboutRow, failedRow, daysRow}), "`daysAgo`: stands after `failedItem`"},
        BadCatalogue{"repeated key", object({aboutRow, aboutRow, daysRow, failedRow}),
                     "`about`: appears more than once"},
        BadCatalogue{"unknown placeholder",
                     withFailedItem(R"("failedItem": {"args": ["item", "error"], "text": "{item}{error}{name}"})"),
                     "unknown placeholder {name} (its arguments: item, error)"},
        BadCatalogue{"placeholder in a fixed text", object({R"("about": "{count}")", daysRow, failedRow}),
                     "`about`: the text has the unknown placeholder {count} (the message takes no arguments)"},
        BadCatalogue{"fewer arguments", withFailedItem(R"("failedItem": {"args": ["item"], "text": "{item}"})"),
                     "takes (item, error) in messages_en.json, but this file gives (item)"},
        BadCatalogue{"arguments swapped",
                     withFailedItem(R"("failedItem": {"args": ["error", "item"], "text": "{item}{error}"})"),
                     "but this file gives (error, item)"},
        BadCatalogue{"plain text for a key with arguments", object({aboutRow, R"("daysAgo": "{count}")", failedRow}),
                     "`daysAgo`: takes the arguments (count)"},
        BadCatalogue{"arguments for a fixed text",
                     object({R"("about": {"args": ["count"], "text": "{count}"})", daysRow, failedRow}),
                     "`about`: takes no arguments in messages_en.json"},
        BadCatalogue{"unclosed brace",
                     object({aboutRow, R"("daysAgo": {"args": ["count"], "text": "{count"})", failedRow}),
                     "has a \"{\" without its \"}\""},
        BadCatalogue{"stray closing brace", object({R"("about": "a}")", daysRow, failedRow}),
                     "has a \"}\" without its \"{\""},
        BadCatalogue{"argument left out",
                     withFailedItem(R"("failedItem": {"args": ["item", "error"], "text": "{item} failed"})"),
                     "`failedItem`: never inserts its argument {error}"},
        BadCatalogue{"plural without other",
                     object({aboutRow, R"("daysAgo": {"args": ["count"], "plural": {"one": "1"}})", failedRow}),
                     "`daysAgo`: a plural message needs the form \"other\""},
        BadCatalogue{"unknown plural category",
                     object({aboutRow,
                             R"("daysAgo": {"args": ["count"], "plural": {"several": "{count}", "other": "{count}"}})",
                             failedRow}),
                     "\"several\" is not a plural category"},
        BadCatalogue{"plural on a text argument",
                     withFailedItem(R"("failedItem": {"args": ["item", "error"], "plural": {"other": "{item}{error}"}})"),
                     "`failedItem`: a plural message takes its count first"},
        BadCatalogue{"member only the reference has",
                     object({R"("about": {"text": "a", "carried": "b"})", daysRow, failedRow}),
                     "`about`: \"carried\" has no meaning here"},
        BadCatalogue{"not JSON", R"({"about": "a",)", "messages_ja.json: not valid JSON"}),
    faultName);

// A suite of its own because a reference is read without another catalogue to compare with; its
// faults concern the keys and declarations that translations later rely on.
class ReferenceFaults : public testing::TestWithParam<BadCatalogue> {};

TEST_P(ReferenceFaults, FailWithAMessageNamingTheKey)
{
    const msgcat::ReadResult result = msgcat::readReference(GetParam().json, "messages_en.json");
    EXPECT_FALSE(result.catalogue);
    EXPECT_NE(joinedErrors(result).find(GetParam().error), std::string::npos) << joinedErrors(result);
}

// "addSsid" sorts before "addedRules" in C byte order (capitals first), not
// in a case-blind order.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, ReferenceFaults,
    testing::Values(
        BadCatalogue{"byte order", R"({"addedRules": "a", "addSsid": "b"})", "`addSsid`: stands after `addedRules`"},
        BadCatalogue{"key shape", R"({"About": "a"})", "`About`: a key is a lower camel case name"},
        BadCatalogue{"own member name", R"({"load": "Load"})", "`load`: is a name AppLocalizations has of its own"},
        BadCatalogue{"argument kind", R"({"a": {"args": ["count:float"], "text": "{count}"}})", "is written name:kind"},
        BadCatalogue{"argument twice", R"({"a": {"args": ["x:text", "x:text"], "text": "{x}"}})",
                     "the argument x is declared twice"},
        BadCatalogue{"count as text", R"({"a": {"args": ["n:text"], "plural": {"other": "{n}"}}})",
                     "takes its count first, an integer or a number"},
        BadCatalogue{"accessor passes too little",
                     R"({"a": {"args": ["x:text", "y:text"], "accessorPasses": {"x": "X"}, "text": "{x}{y}"}})",
                     "\"accessorPasses\" maps every argument"},
        BadCatalogue{"text and plural", R"({"a": {"args": ["n:integer"], "text": "{n}", "plural": {"other": "{n}"}}})",
                     "has either \"text\" or \"plural\""},
        BadCatalogue{"not an object", R"(["about", "About"])", "the file holds one JSON object"}),
    faultName);

// A doubled brace stands for a literal one, and an argument may be inserted more than once.
TEST(CatalogueFile, PatternsKeepLiteralBracesAndRepeatedArguments)
{
    const msgcat::ReadResult result = msgcat::readReference(
        R"({"loop": {"args": ["name:text", "dialer:value"], "text": "{{set}} {name} via {dialer} back to {name}"}})",
        "messages_en.json");
    ASSERT_TRUE(result.catalogue) << joinedErrors(result);
    const msgcat::Message &message = result.catalogue->messages.at(0);
    ASSERT_EQ(message.arguments.size(), 2u);
    EXPECT_EQ(message.arguments[1].kind, msgcat::ArgumentKind::value);
    // A message with a plain text keeps its pattern under the form other, the same place a plural
    // keeps its general form.
    const msgcat::Pattern &pattern = *message.form(msgcat::Category::other);
    // The pieces are "{set} ", name, " via ", dialer, " back to ", name. Literals therefore sit at
    // the even positions and arguments at the odd ones, and both uses of name carry index 0 from
    // the declared list.
    ASSERT_EQ(pattern.size(), 6u);
    EXPECT_EQ(pattern[0].text, "{set} ");
    EXPECT_EQ(pattern[1].argument, 0);
    EXPECT_EQ(pattern[3].argument, 1);
    EXPECT_EQ(pattern[5].argument, 0);
}

// A translation chooses for itself between plural and plain text, but the kinds of its arguments
// come from the reference.
TEST(CatalogueFile, TranslationTakesTheReferenceArgumentsAndItsOwnKindOfMessage)
{
    const msgcat::ReadResult result = msgcat::readTranslation(
        R"({"about": "について", "daysAgo": {"args": ["count"], "text": "{count} 日前"},
            "failedItem": {"args": ["item", "error"], "text": "{error}：{item}"}})",
        "messages_ja.json", fixtureReference());
    ASSERT_TRUE(result.catalogue) << joinedErrors(result);
    EXPECT_EQ(result.catalogue->locale, "ja");
    const msgcat::Message &days = result.catalogue->messages.at(1);
    EXPECT_FALSE(days.plural);
    // The translation wrote only "count"; the kind number was declared as "count:number" in the
    // fixture.
    EXPECT_EQ(days.arguments.at(0).kind, msgcat::ArgumentKind::number);
    // The text opens with {error}, the second declared argument, so its index is 1. Translations
    // may reorder arguments within the text, though not in "args".
    EXPECT_EQ(result.catalogue->messages.at(2).form(msgcat::Category::other)->front().argument, 1);
}

TEST(CatalogueFile, LocaleComesFromTheFileName)
{
    // Leading directories are ignored. An empty answer means the name gives no locale: nothing
    // after the underscore, another prefix, another extension, or, in the last case, a final path
    // part of just x.json.
    const std::pair<const char *, const char *> cases[] = {
        {"app/l10n/intl/messages_ja.json", "ja"}, {"messages_zh_CN.json", "zh_CN"},
        {"messages_.json", ""}, {"catalogue_ja.json", ""}, {"messages_ja.yaml", ""}, {"messages_../x.json", ""}};
    for (const auto &[file, locale] : cases)
        EXPECT_EQ(msgcat::localeOfFileName(file), locale) << file;
}

// Keys turn into C++ names, so a reserved word can't be used as it is; emit is included because Qt
// defines it as a macro. Only a whole match counts, which leaves deleteTip alone.
TEST(CodeWriter, KeywordKeysGetATrailingUnderscore)
{
    EXPECT_EQ(msgcat::identifierFor("delete"), "delete_");
    EXPECT_EQ(msgcat::identifierFor("auto"), "auto_");
    EXPECT_EQ(msgcat::identifierFor("emit"), "emit_");
    EXPECT_EQ(msgcat::identifierFor("deleteTip"), "deleteTip");
}

} // namespace
