/*
 * Pins how pasted text is split into list entries, URLs or key-value pairs. Each parser returns
 * accepted entries, a count of entries skipped because they already exist, and issues that carry a
 * line number, the raw text and a kind. The tests feed whole texts through a parser and compare
 * these parts, using a text form for the issues. A bad entry becomes an issue and does not stop
 * the rest of the text from being read.
 */
#include "app/models/input_parsing.h"

#include <gtest/gtest.h>

namespace inputparsingtest {

// Joins the text forms, one per line, so a mismatch prints readably. Line, raw text and kind all
// appear in that form, so a difference in any of them, or in the order of issues, shows up.
QString issueTexts(const QList<InputIssue> &issues)
{
    QStringList texts;
    for (const InputIssue &issue : issues)
        texts.append(issue.toString());
    return texts.join(u'\n');
}

// The acceptance test handed to parseUrlInput. It looks only at the start of an entry, so markup
// such as a dash or quote has to be removed before it is called.
bool isWebAddress(const QString &entry)
{
    return entry.startsWith(QLatin1String("https://")) || entry.startsWith(QLatin1String("http://")) ||
           entry.startsWith(QLatin1String("ss://"));
}

TEST(InputIssueTest, TextFormNamesLineRawAndKind)
{
    EXPECT_EQ(InputIssue({1, QStringLiteral("abcd"), InputIssueKind::valueTooLong}).toString(),
              QStringLiteral("InputIssue(line: 1, raw: abcd, kind: valueTooLong)"));
}

TEST(ListInputTest, EntriesSkippedAndIssues)
{
    const auto startsWithX = [](const QString &entry) { return entry.startsWith(u'x'); };
    const struct
    {
        const char *name;
        QString text;
        ListInputOptions options;
        QStringList entries;
        // Counts entries found in options.existing, not repeats within the text. In the first case
        // "beta" exists and counts 1, while the second "alpha" is dropped without being counted.
        int skipped;
        QList<InputIssue> issues;
    } cases[] = {
        {"dashes, trailing comma and quotes, one existing",
         QStringLiteral("- alpha,\n- beta\n'alpha'"),
         {.existing = {QStringLiteral("beta")}},
         {QStringLiteral("alpha")},
         1,
         {}},
        {"full-width and ASCII commas", QStringLiteral("x\uFF0Cy,z"), {}, {"x", "y", "z"}, 0, {}},
        {"a rule line stays whole", QStringLiteral("DOMAIN-SUFFIX,a.com,Proxy"), {},
         {QStringLiteral("DOMAIN-SUFFIX,a.com,Proxy")}, 0, {}},
        {"a rule type in any case, quoted", QStringLiteral("\"domain-keyword , ads,REJECT\""), {},
         {QStringLiteral("domain-keyword , ads,REJECT")}, 0, {}},
        {"two domains are two entries", QStringLiteral("a.com,b.com"), {}, {"a.com", "b.com"}, 0, {}},
        {"a leading comma is no rule line", QStringLiteral(",DOMAIN,a.com"), {}, {"DOMAIN", "a.com"}, 0, {}},
        {"too long", QStringLiteral("abcd"), {.maxLength = 3}, {}, 0,
         {{1, QStringLiteral("abcd"), InputIssueKind::valueTooLong}}},
        {"length is checked before validity", QStringLiteral("xyzw"), {.isValid = startsWithX, .maxLength = 3}, {}, 0,
         {{1, QStringLiteral("xyzw"), InputIssueKind::valueTooLong}}},
        {"rejected entries keep their line; neighbours still count",
         QStringLiteral("x1\r\nbad, x2\n\nx3,worse"),
         {.isValid = startsWithX},
         {"x1", "x2", "x3"},
         0,
         {{2, QStringLiteral("bad"), InputIssueKind::invalidValue},
          {4, QStringLiteral("worse"), InputIssueKind::invalidValue}}},
        {"repeats are dropped and an existing one counts once",
         QStringLiteral("a\nb,a\n'b'\n\"a\""),
         {.existing = {QStringLiteral("b")}},
         {"a"},
         1,
         {}},
        {"quotes that do not pair stay", QStringLiteral("'a\""), {}, {QStringLiteral("'a\"")}, 0, {}},
        {"blank lines and pieces", QStringLiteral("\n , ,\n  \n"), {}, {}, 0, {}},
        {"empty text", QString(), {}, {}, 0, {}},
    };
    // A comma separates entries unless the line begins with a rule type:
    // "DOMAIN-SUFFIX,a.com,Proxy" is one entry, "a.com,b.com" two. With a comma in front,
    // ",DOMAIN,a.com" is split like any other text.
    for (const auto &c : cases) {
        const ParsedInput<QString> parsed = parseListInput(c.text, c.options);
        EXPECT_EQ(parsed.entries, c.entries) << c.name;
        EXPECT_EQ(parsed.skipped, c.skipped) << c.name;
        EXPECT_EQ(issueTexts(parsed.issues), issueTexts(c.issues)) << c.name;
        // Valid means without issues. Skipped or repeated entries do not make the input invalid,
        // nor does an empty text.
        EXPECT_EQ(parsed.isValid(), c.issues.isEmpty()) << c.name;
    }
}

TEST(UrlInputTest, EntriesSkippedAndIssues)
{
    // Addresses on one line are separated by spaces, but this link has spaces after its "#".
    // Cutting there would leave "Home" and "Node", which isWebAddress rejects, so the link must
    // come back whole.
    const QString link = QStringLiteral("ss://YWVzLTEyOC1nY206cGFzcw@1.2.3.4:8388#My Home Node");
    const struct
    {
        const char *name;
        QString text;
        QSet<QString> existing;
        QStringList entries;
        int skipped;
        QList<InputIssue> issues;
    } cases[] = {
        {"two addresses on one line", QStringLiteral("https://a.example/x  http://b.example"), {},
         {"https://a.example/x", "http://b.example"}, 0, {}},
        {"a share link with spaces in its fragment", link, {}, {link}, 0, {}},
        {"a share link in list markup", QStringLiteral("- ") + link + u',', {}, {link}, 0, {}},
        {"quoted and dashed addresses, one existing",
         QStringLiteral("- 'https://a.example'\n\"https://b.example\"\nhttps://a.example"),
         {QStringLiteral("https://b.example")},
         {"https://a.example"},
         1,
         {}},
        {"unacceptable entries are invalid URLs",
         QStringLiteral("https://a.example ftp://files\n\nnot-a-url"),
         {},
         {"https://a.example"},
         0,
         {{1, QStringLiteral("ftp://files"), InputIssueKind::invalidUrl},
          {3, QStringLiteral("not-a-url"), InputIssueKind::invalidUrl}}},
        {"empty text", QString(), {}, {}, 0, {}},
    };
    for (const auto &c : cases) {
        const ParsedInput<QString> parsed = parseUrlInput(c.text, c.existing, isWebAddress);
        EXPECT_EQ(parsed.entries, c.entries) << c.name;
        EXPECT_EQ(parsed.skipped, c.skipped) << c.name;
        EXPECT_EQ(issueTexts(parsed.issues), issueTexts(c.issues)) << c.name;
    }
}

TEST(MapInputTest, SplitsEachLineIntoKeyAndValue)
{
    // A separator with space around it wins over a bare "=": "Key=one two" splits at the space and
    // gives the key "Key=one". Without a space the first "=" splits, so "Key=a=b" has the value
    // "a=b". A colon splits only when a space follows, which is why "Key:value" fails and "Key
    // :value" keeps the colon in its value.
    const struct
    {
        QString line;
        QString key; // empty: the split fails
        QString value;
    } cases[] = {
        {QStringLiteral("Key: value"), QStringLiteral("Key"), QStringLiteral("value")},
        {QStringLiteral("Key = value"), QStringLiteral("Key"), QStringLiteral("value")},
        {QStringLiteral("Key=value"), QStringLiteral("Key"), QStringLiteral("value")},
        {QStringLiteral("Key value"), QStringLiteral("Key"), QStringLiteral("value")},
        {QStringLiteral("Key:value"), {}, {}},
        {QStringLiteral("Key=one two"), QStringLiteral("Key=one"), QStringLiteral("two")},
        {QStringLiteral("Key : value"), QStringLiteral("Key"), QStringLiteral("value")},
        {QStringLiteral("Key :value"), QStringLiteral("Key"), QStringLiteral(":value")},
        {QStringLiteral("Key\tvalue with spaces"), QStringLiteral("Key"), QStringLiteral("value with spaces")},
        {QStringLiteral("- \"Key\": 'a b',"), QStringLiteral("Key"), QStringLiteral("a b")},
        {QStringLiteral("Key=a=b"), QStringLiteral("Key"), QStringLiteral("a=b")},
        {QStringLiteral("=value"), {}, {}},
        {QStringLiteral("Key="), {}, {}},
        {QStringLiteral("Key ="), {}, {}},
        {QStringLiteral("'' value"), {}, {}},
    };
    for (const auto &c : cases) {
        const auto parsed = parseMapInput(c.line);
        if (c.key.isEmpty()) {
            EXPECT_TRUE(parsed.entries.isEmpty()) << c.line.toStdString();
            // A line without a usable key or value gives exactly one issue, missingValue, even
            // when the key is what is missing, as in "=value". Its raw text is the trimmed line,
            // not one of the halves.
            EXPECT_EQ(issueTexts(parsed.issues),
                      InputIssue({1, c.line.trimmed(), InputIssueKind::missingValue}).toString())
                << c.line.toStdString();
            continue;
        }
        EXPECT_TRUE(parsed.isValid()) << c.line.toStdString() << ": " << issueTexts(parsed.issues).toStdString();
        EXPECT_EQ(parsed.entries, (QList<QPair<QString, QString>>{{c.key, c.value}})) << c.line.toStdString();
    }
}

TEST(MapInputTest, FirstValueWinsAndExistingKeysAreSkipped)
{
    // The second "a" is a repeat and vanishes without an issue, so the first value, 1, stays. "b"
    // exists already and counts one skip although it stands on two lines.
    const auto parsed = parseMapInput(QStringLiteral("a: 1\na: 2\n\nb: 3\nb: 4\nc=5"), {QStringLiteral("b")});
    EXPECT_EQ(parsed.entries, (QList<QPair<QString, QString>>{{"a", "1"}, {"c", "5"}}));
    EXPECT_EQ(parsed.skipped, 1);
    EXPECT_TRUE(parsed.isValid());
}

TEST(MapInputTest, KeyAndValueLengthLimits)
{
    // One character over the limit is refused, while a value of exactly kMaxInputValueLength is
    // accepted, as the "fits" line shows.
    const QString longKey(kMaxInputKeyLength + 1, u'k');
    const QString fullValue(kMaxInputValueLength, u'v');
    const QString longValue(kMaxInputValueLength + 1, u'w');
    const QString text = longKey + QStringLiteral(": x\nfits: ") + fullValue + QStringLiteral("\nlong: ") +
                         longValue + QStringLiteral("\n") + longKey + u' ' + longValue + QStringLiteral("\nafter=1");
    const auto parsed = parseMapInput(text);
    EXPECT_EQ(parsed.entries, (QList<QPair<QString, QString>>{{"fits", fullValue}, {"after", "1"}}));
    EXPECT_EQ(issueTexts(parsed.issues), issueTexts({
                                             {1, longKey, InputIssueKind::keyTooLong},
                                             {3, longValue, InputIssueKind::valueTooLong},
                                             {4, longKey, InputIssueKind::keyTooLong},
                                             {4, longValue, InputIssueKind::valueTooLong},
                                         }));
}

TEST(MapInputTest, EmptyTextGivesNothing)
{
    // Blank lines are passed over and do not count as lines with a missing value.
    const auto parsed = parseMapInput(QStringLiteral("\n\n  \n"));
    EXPECT_TRUE(parsed.entries.isEmpty());
    EXPECT_EQ(parsed.skipped, 0);
    EXPECT_TRUE(parsed.isValid());
}

} // namespace inputparsingtest
