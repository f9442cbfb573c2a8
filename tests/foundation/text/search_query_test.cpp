/*
 * Exercises the text search from query to filtered list. A query is lower-cased and split at white
 * space into terms; an item's fields are joined into one lower-cased text, and every term must
 * occur somewhere in it. whereMatches applies this to a list and can keep the joined texts in a
 * cache, so that a changed query does not rebuild them. The last test checks that the cache does
 * not hold on to items that have been destroyed.
 */
#include "app/foundation/text/search_query.h"

#include <gtest/gtest.h>

namespace {

// A null pointer stands for an absent field, which differs from "": an empty field still takes
// part in the join, an absent one does not.
SearchFields fields(std::initializer_list<const char *> texts)
{
    SearchFields out;
    for (const char *t : texts)
        out.append(t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt);
    return out;
}

TEST(SearchQuery, TermsAndMatching)
{
    const SearchQuery query(QStringLiteral("  Foo   bar "));
    EXPECT_EQ(query.terms(), (QStringList{QStringLiteral("foo"), QStringLiteral("bar")}));
    EXPECT_FALSE(SearchQuery(QStringLiteral("   ")).isNotEmpty());
    EXPECT_EQ(SearchQuery(QStringLiteral("a\u3000B")).terms(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}))
        << "ideographic space separates terms";

    struct Case
    {
        const char *query;
        SearchFields fields;
        bool matches;
    };
    // "bc" fails on "ab" and "cd" because the joined text is "ab\ncd" and the line break keeps a
    // term from matching across two fields. "b c" succeeds, since its two terms may come from
    // different fields. A query without terms matches even an item without fields.
    const Case cases[] = {
        {"  Foo   bar ", fields({"Bar", "xfoo"}), true},
        {"  Foo   bar ", fields({"foo"}), false},
        {"bc", fields({"ab", "cd"}), false},
        {"b c", fields({"ab", nullptr, "cd"}), true},
        {"ÄPFEL", fields({"äpfel"}), true},
        {"", fields({}), true},
        {"x", fields({nullptr}), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SearchQuery(QString::fromUtf8(c.query)).matches(c.fields), c.matches) << c.query;
    EXPECT_EQ(SearchQuery::textOf(fields({"A", nullptr, "B"})), QStringLiteral("a\nb"));
}

// The search text is the fields joined with line breaks and lower-cased as
// Qt lower-cases the joined text, for plain ASCII and beyond it.
TEST(SearchQuery, TextOfLowerCasesAsQtDoes)
{
    // '@' and '[' are the ASCII neighbours of A to Z, '`' and '{' those of a to z, so a range
    // check that is off by one would show. The Deseret letter takes two code units. {"", "A", ""}
    // must give "\na\n", while an absent field adds no line break.
    const SearchFields cases[] = {
        fields({"Host-7.Example-3.COM", "TCP", "10.0.0.2"}),
        fields({"@AZ[", "`az{"}),
        fields({"Straße ÄÖÜ", "ΣΑΣ", "İstanbul"}),
        fields({"\xf0\x90\x90\x80 Deseret", "x"}),
        fields({"", "A", ""}),
        fields({nullptr, "Only"}),
        fields({nullptr}),
        fields({}),
    };
    for (const SearchFields &c : cases) {
        QStringList present;
        for (const auto &field : c) {
            if (field)
                present.append(*field);
        }
        const QString expected = present.join(u'\n').toLower();
        EXPECT_EQ(SearchQuery::textOf(c), expected) << present.join(u'|').toStdString();
    }
}

// A term is found wherever it lies in the text (at either end, across any
// run of eight characters), and a near miss is not.
TEST(SearchQuery, FindsTermsAtEveryPlace)
{
    // The text has 40 characters with no repeats, so each length is tried at every offset and
    // length 40 fits only at 0.
    const QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789-_.:");
    for (const qsizetype length : {1, 2, 3, 7, 8, 9, 16, 17, 40}) {
        for (qsizetype at = 0; at + length <= text.size(); ++at) {
            SCOPED_TRACE(testing::Message() << "length " << length << " at " << at);
            const QString term = text.mid(at, length);
            EXPECT_TRUE(SearchQuery(term).matchesText(text));
            // From length 3 on, the replaced character lies strictly inside the term, so its first
            // and last characters still fit the text. '#' occurs nowhere in the text, so the
            // changed term cannot match by chance.
            if (length > 2) {
                QString nearMiss = term;
                nearMiss[length / 2] = u'#';
                EXPECT_FALSE(SearchQuery(nearMiss).matchesText(text));
            }
        }
    }
    struct Case
    {
        QString text;
        QString term;
        bool found;
    };
    // The repeating texts hold many partial matches before the real one at the very end. The last
    // row shares its high surrogate with both characters of the text and differs only in the low
    // one, so half a match must not count.
    const Case cases[] = {
        {QStringLiteral("short"), QStringLiteral("shorter"), false},
        {QString(), QStringLiteral("a"), false},
        {QStringLiteral("aaaaaaaaaaaaaaaaaaab"), QStringLiteral("aab"), true},
        {QStringLiteral("abababababababababac"), QStringLiteral("abac"), true},
        {QStringLiteral("ab\nc"), QStringLiteral("bc"), false},
        {QStringLiteral("caf\u00e9 \U0001F600 \u0434\u043e\u043c"), QStringLiteral("\U0001F600 \u0434"), true},
        {QStringLiteral("\U0001F600\U0001F601"), QStringLiteral("\U0001F602"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SearchQuery(c.term).matchesText(c.text), c.found) << c.text.toStdString() << " / " << c.term.toStdString();
}

struct Entry
{
    QString payload;
    QString level;
};

TEST(SearchQuery, WhereMatchesKeepsOrderAndSharesTheListWhenEmpty)
{
    const QList<std::shared_ptr<const Entry>> entries{
        std::make_shared<const Entry>(Entry{QStringLiteral("dial tcp timeout"), QStringLiteral("error")}),
        std::make_shared<const Entry>(Entry{QStringLiteral("started"), QStringLiteral("info")}),
        std::make_shared<const Entry>(Entry{QStringLiteral("udp timeout"), QStringLiteral("warning")}),
    };
    // Counts how often the fields of an item are read, which shows whether the cache was used.
    int computed = 0;
    const auto fieldsOf = [&](const std::shared_ptr<const Entry> &e) {
        ++computed;
        return SearchFields{e->payload, e->level};
    };
    SearchTextCache cache;

    const auto all = whereMatches(entries, SearchQuery(), fieldsOf, &cache);
    EXPECT_TRUE(all.isSharedWith(entries)) << "no copy for an empty query";

    const auto timeouts = whereMatches(entries, SearchQuery(QStringLiteral("TIMEOUT")), fieldsOf, &cache);
    ASSERT_EQ(timeouts.size(), 2);
    EXPECT_EQ(timeouts[0], entries[0]);
    EXPECT_EQ(timeouts[1], entries[2]);
    // "timeout" comes from the payload and "warn" from the level, where it is only the start of
    // "warning".
    EXPECT_EQ(whereMatches(entries, SearchQuery(QStringLiteral("timeout warn")), fieldsOf, &cache),
              (QList<std::shared_ptr<const Entry>>{entries[2]}));
    (void)whereMatches(entries, SearchQuery(QStringLiteral("s")), fieldsOf, &cache);
    // Four calls over three entries with one cache add up to three reads, one for each entry.
    EXPECT_EQ(computed, 3) << "each item's text is made once however often the query changes";

    // The cache is optional, and the items may be plain values instead of shared pointers.
    const auto values = QList<Entry>{*entries[0], *entries[1]};
    const auto matched =
        whereMatches(values, SearchQuery(QStringLiteral("info")), [](const Entry &e) { return SearchFields{e.level}; });
    ASSERT_EQ(matched.size(), 1);
    EXPECT_EQ(matched[0].payload, QStringLiteral("started"));
}

TEST(SearchQuery, CacheForgetsItemsThatAreGone)
{
    SearchTextCache cache;
    const auto fieldsOf = [](const std::shared_ptr<const Entry> &e) { return SearchFields{e->payload}; };
    const auto kept = std::make_shared<const Entry>(Entry{QStringLiteral("kept"), {}});
    EXPECT_EQ(cache.textFor(kept, fieldsOf), QStringLiteral("kept"));
    for (int i = 0; i < 2000; ++i) {
        // Each item dies at the end of its round, so the allocator may give its address to the
        // next one. A cache that trusted the address alone would then return the previous number.
        const auto gone = std::make_shared<const Entry>(Entry{QString::number(i), {}});
        EXPECT_EQ(cache.textFor(gone, fieldsOf), QString::number(i)) << "a reused address is not a hit";
    }
    // 2001 items went through the cache and only one is still alive, so a size below 600 shows
    // that dead entries are removed along the way.
    EXPECT_LT(cache.size(), 600u);
    EXPECT_EQ(cache.textFor(kept, fieldsOf), QStringLiteral("kept"));
}

} // namespace
