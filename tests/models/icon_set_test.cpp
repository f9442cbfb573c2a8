/*
 * Pins the behaviour of icon sets from JSON text to a ranked choice of icons. The reader tests go
 * through one helper that turns the outcome, icons or failure, into a string list, so good and
 * damaged documents are compared in the same way. Later tests follow the steps of a search: names
 * are scored against a target, the matches are joined back to icons by index, and the joined
 * matches are ranked. Most cases sit in tables whose failure output names the offending input.
 */
#include "app/foundation/records/format_exception.h"
#include "app/models/icon_set.h"
#include "app/foundation/records/record_json.h"

#include <gtest/gtest.h>

namespace {

IconSetIcon iconOf(const QString &name, const QString &url = {})
{
    return IconSetIcon{.name = name, .url = url.isEmpty() ? QStringLiteral("https://i.example/") + name : url};
}

// The icons as "name|url" lines, or the reader's failure text.
QStringList readIcons(const char *text, QString *setName = nullptr)
{
    // Only FormatException becomes text. Any other exception leaves the helper and fails the
    // calling test, so these tests also fix the kind of exception the reader may throw.
    try {
        const ParsedIconSet parsed = parseIconSet(QString::fromUtf8(text));
        // Written only after a successful parse; on failure the caller's string keeps its earlier
        // value.
        if (setName)
            *setName = parsed.name;
        QStringList out;
        for (const IconSetIcon &icon : parsed.icons)
            out.append(icon.name + u'|' + icon.url);
        return out;
    } catch (const FormatException &e) {
        // A failure is a list of one string, the same shape as a set with one icon. Callers must
        // look at the "failed: " prefix, not just at the size.
        return {QStringLiteral("failed: ") + e.message()};
    }
}

TEST(IconSetTest, ReaderTakesValidItemsInOrder)
{
    const struct
    {
        const char *text;
        QStringList icons;
        QString name;
    } cases[] = {
        {R"({"name":"  Flags ","icons":[{"name":" de ","url":"https://x.io/de.png"},)"
         R"({"url":"http://x.io/fr.svg","name":"fr"}]})",
         {"de|https://x.io/de.png", "fr|http://x.io/fr.svg"},
         "Flags"},
        // no name, a name that is not a text, a blank name: the URL's last segment, decoded
        {R"({"icons":[{"url":"https://x.io/flags/de%20x.png"},{"name":5,"url":"https://x.io/a/b/"},)"
         R"({"name":" ","url":"https://x.io"}]})",
         {"de x.png|https://x.io/flags/de%20x.png", "b|https://x.io/a/b/", "|https://x.io"},
         ""},
        // the set name is not a text: empty
        {R"({"name":["x"],"icons":[{"url":"HTTPS://X.IO/a.png"}]})", {"a.png|HTTPS://X.IO/a.png"}, ""},
        // a repeated URL keeps the first item's name
        {R"({"icons":[{"name":"first","url":"https://x.io/i.png"},{"name":"second","url":"https://x.io/i.png"}]})",
         {"first|https://x.io/i.png"},
         ""},
        // skipped: not an object, URL not a text, ftp, data, relative, no host; unknown members ignored
        {R"({"extra":1,"icons":[1,"https://x.io/s.png",{"url":7},{"url":"ftp://x.io/a.png"},)"
         R"({"url":"data:image/png;base64,AA"},{"url":"/rel/a.png"},{"url":"https:///nohost.png"},)"
         R"({"url":"https://x.io/ok.png","size":3}]})",
         {"ok.png|https://x.io/ok.png"},
         ""},
    };
    for (const auto &c : cases) {
        // No case expects this start value, so a parse that failed cannot pass for a set whose
        // name is empty.
        QString name = QStringLiteral("<unset>");
        // Comparing whole lists checks order, names and URLs together, and also that nothing extra
        // was kept.
        EXPECT_EQ(readIcons(c.text, &name), c.icons) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
    }
}

// An icon set must be an object whose "icons" is an array. An array that is empty, or whose items
// are all skipped, has its own message: one bad item is tolerated, but a set with nothing left is
// not.
TEST(IconSetTest, ReaderRefusesDamagedDocuments)
{
    const struct
    {
        const char *text;
        const char *failure;
    } cases[] = {
        {R"([{"url":"https://x.io/a.png"}])", "Not an icon set"},
        {R"({"name":"x"})", "Not an icon set"},
        {R"({"icons":{"url":"https://x.io/a.png"}})", "Not an icon set"},
        {R"("icons")", "Not an icon set"},
        {R"({"icons":[]})", "An icon set without icons"},
        {R"({"icons":[{"url":"ftp://x.io/a"},{"name":"a"}]})", "An icon set without icons"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readIcons(c.text), QStringList{QStringLiteral("failed: ") + QLatin1String(c.failure)}) << c.text;

    // Text that is not JSON fails with the parser's own message.
    for (const char *text : {"", "{\"icons\": [", "not json"}) {
        const QStringList result = readIcons(text);
        // Stops here if the size is wrong, because first() on an empty list is not allowed.
        ASSERT_EQ(result.size(), 1);
        EXPECT_TRUE(result.first().startsWith(QStringLiteral("failed: "))) << text;
        EXPECT_TRUE(result.first().contains(QStringLiteral("parse error"))) << result.first().toStdString();
    }

    // A number out of range is the same format failure, not another kind of
    // exception; one that underflows reads as a number.
    const std::string deep = R"({"icons":[{"url":"https://x.io/a.png","tags":)" + std::string(500, '[');
    // The third text opens 500 arrays and never closes them, so deep nesting must also end in the
    // reader's format failure. Its pointer comes from deep, which therefore has to outlive the
    // loop.
    for (const char *text : {R"({"icons":[{"url":"https://x.io/a.png","size":1e400}]})",
                             R"({"name":"x","scale":-1e400,"icons":[{"url":"https://x.io/a.png"}]})", deep.c_str()}) {
        const QStringList result = readIcons(text);
        ASSERT_EQ(result.size(), 1);
        EXPECT_TRUE(result.first().startsWith(QStringLiteral("failed: "))) << text;
        // The message must not repeat the number from the document. The check also covers -1e400,
        // which contains the same characters.
        EXPECT_FALSE(result.first().contains(QStringLiteral("1e400"))) << result.first().toStdString();
    }
    // 1e-400 is too small for a double but is no error, and "size" is a member the reader ignores,
    // so the icon is read as usual.
    EXPECT_EQ(readIcons(R"({"icons":[{"url":"https://x.io/a.png","size":1e-400}]})"),
              QStringList{QStringLiteral("a.png|https://x.io/a.png")});
}

TEST(IconSetTest, IconJsonFormNeedsBothTexts)
{
    const IconSetIcon icon = iconOf(QStringLiteral("hk.png"));
    // The exact text also fixes the member order, name before url. Reading the form back must give
    // an equal icon.
    EXPECT_EQ(icon.toJson().dump(), R"({"name":"hk.png","url":"https://i.example/hk.png"})");
    EXPECT_EQ(IconSetIcon::fromJson(icon.toJson()), icon);
    // Here a missing or non-text member throws, while the set reader skips such an item or takes
    // the name from its URL. The exception type differs from the reader's too.
    for (const char *text : {R"({"name":"a"})", R"({"url":"u"})", R"({"name":1,"url":"u"})"})
        EXPECT_THROW((void)IconSetIcon::fromJson(Json::parse(text)), rec::DecodeError) << text;
}

TEST(IconSetTest, LabelCoverAndKeys)
{
    // Only the last extension is cut, so "archive.tar.gz" keeps ".tar", and underscores become
    // spaces. In ".png" the only dot comes first, so the text counts as the name and stays whole.
    const struct
    {
        const char *name;
        const char *label;
    } cases[] = {
        {"de x.png", "de x"},
        {"Hong_Kong_2.svg", "Hong Kong 2"},
        {"archive.tar.gz", "archive.tar"},
        {".png", ".png"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto &c : cases) {
        const IconSetIcon icon = iconOf(QString::fromUtf8(c.name));
        EXPECT_EQ(icon.label(), QString::fromUtf8(c.label)) << c.name;
        // Asks the same object again, so an answer kept from the first call must equal the
        // computed one.
        EXPECT_EQ(icon.label(), QString::fromUtf8(c.label)) << "remembered: " << c.name;
    }

    const IconSet empty{.id = 12, .name = QStringLiteral("set")};
    // The lambda edits a copy. The checks on empty come after this step, so they would also show a
    // change that leaked into the original.
    const IconSet some = empty.copyWith([](IconSet &s) {
        s.url = QStringLiteral("https://x.io/set.json");
        s.icons = {IconSetIcon{.name = QStringLiteral("a"), .url = QStringLiteral("https://x.io/a.png")},
                   IconSetIcon{.name = QStringLiteral("b"), .url = QStringLiteral("https://x.io/b.png")}};
    });
    EXPECT_EQ(empty.cover(), QString());
    EXPECT_EQ(some.cover(), QStringLiteral("https://x.io/a.png"));
    EXPECT_FALSE(empty.isRemote());
    EXPECT_TRUE(some.isRemote());
    EXPECT_EQ(empty.updatingKey(), QStringLiteral("icon_set_12"));
}

TEST(IconSetTest, ScoringTable)
{
    // Names and targets are compared without case, separators or the file extension. Score 3 means
    // equal, 2 that the target contains the name, 1 that the name contains the target. "Hong Kong
    // 01" becomes "hongkong01": "kong.png" scores 2 with length 4, "hongkong01extra.png" scores 1
    // with length 15. Two-letter texts match only when equal, so "US" does not find "usa.png". A
    // text with nothing left, such as "!!" or "___.png", matches nothing.
    const struct
    {
        const char *target;
        const char *name;
        int score; // 0: no match
        qsizetype length;
    } cases[] = {
        {"HK", "hk.png", 3, 2},
        {"HK", "hongkong.png", 0, 0},
        {"HK", "Hong_Kong_2.svg", 0, 0},
        {"Hong Kong 01", "hongkong.png", 2, 8},
        {"Hong Kong 01", "hong.png", 2, 4},
        {"Hong Kong 01", "kong.png", 2, 4},
        {"Hong Kong 01", "hongkong01extra.png", 1, 15},
        {"Hong Kong 01", "hk.png", 0, 0},
        {"Hong Kong 01", "Hong-Kong-01.webp", 3, 10},
        {"US", "us.png", 3, 2},
        {"US", "usa.png", 0, 0},
        {"USA", "us.png", 0, 0},
        {"usa", "USA_flag.png", 1, 7},
        {"香港", "hk.png", 0, 0},
        {"!!", "png", 0, 0},
        {"png", ".png", 3, 3},
        {"x", "___.png", 0, 0},
    };
    for (const auto &c : cases) {
        const auto matches = matchIconNames({QString::fromUtf8(c.name)}, QString::fromUtf8(c.target));
        if (c.score == 0) {
            EXPECT_TRUE(matches.isEmpty()) << c.target << " / " << c.name;
            continue;
        }
        ASSERT_EQ(matches.size(), 1) << c.target << " / " << c.name;
        // The length is that of the reduced name, not of the file name: "Hong-Kong-01.webp" gives
        // 10. The index is 0 because each case passes a single name.
        EXPECT_EQ(matches.first(), (IconIndexMatch{.index = 0, .length = c.length, .score = c.score}))
            << c.target << " / " << c.name;
    }
}

TEST(IconSetTest, MatchesKeepTheirIndexesAndJoinBackToIcons)
{
    const QList<IconSetIcon> icons{iconOf(QStringLiteral("jp.png")), iconOf(QStringLiteral("hk.png")),
                                   iconOf(QStringLiteral("hongkong.svg")), iconOf(QStringLiteral("HK-2.png"))};
    // Built by hand for scoredBy below, not a result of matchIconNames. Its second index, 2, lies
    // outside the two-icon list used there.
    const QList<IconIndexMatch> expected{{.index = 1, .length = 2, .score = 3}, {.index = 2, .length = 8, .score = 1}};
    const QStringList names{icons.at(0).name, icons.at(1).name, icons.at(2).name, icons.at(3).name};
    EXPECT_EQ(matchIconNames(names, QStringLiteral("Hong Kong")),
              (QList<IconIndexMatch>{{.index = 2, .length = 8, .score = 3}}));
    // "HK-2.png" reduces to "hk2", which contains "hk", but a two-letter target needs an equal
    // name, so only index 1 is returned.
    EXPECT_EQ(matchIconNames(names, QStringLiteral("hk")),
              (QList<IconIndexMatch>{{.index = 1, .length = 2, .score = 3}}));

    const auto scored = IconSetIconsExt::scoreFor(icons, QStringLiteral("hongkong!"));
    ASSERT_EQ(scored.size(), 1);
    EXPECT_EQ(scored.first().icon, icons.at(2));
    // Matches from a list that has since shrunk are dropped, not read past the end.
    const auto joined = IconSetIconsExt::scoredBy(icons.mid(0, 2), expected);
    // The shortened list has indexes 0 and 1. The match at 1 is joined with its length and score
    // unchanged, and the match at 2 disappears.
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(joined.first(), (ScoredIconMatch{.icon = icons.at(1), .length = 2, .score = 3}));
}

TEST(IconSetTest, RankingDeduplicatesSortsStablyAndKeeps24)
{
    const IconSetIcon a = iconOf(QStringLiteral("a"), QStringLiteral("https://x.io/a"));
    const IconSetIcon b = iconOf(QStringLiteral("b"), QStringLiteral("https://x.io/b"));
    const IconSetIcon c = iconOf(QStringLiteral("c"), QStringLiteral("https://x.io/c"));
    const IconSetIcon d = iconOf(QStringLiteral("d"), QStringLiteral("https://x.io/d"));
    const IconSetIcon aAgain = iconOf(QStringLiteral("a-again"), QStringLiteral("https://x.io/a"));
    const QList<ScoredIconMatch> matches{
        {.icon = a, .length = 5, .score = 1},      {.icon = b, .length = 6, .score = 2},
        {.icon = c, .length = 4, .score = 2},      {.icon = aAgain, .length = 1, .score = 3},
        {.icon = d, .length = 6, .score = 2},
    };
    // The first "a" stays with its low score; equal keys keep their order (b before d).
    EXPECT_EQ(rankIconMatches(matches), (QList<IconSetIcon>{c, b, d, a}));

    QList<ScoredIconMatch> many;
    // Lengths fall from 30 to 1 while the scores are equal, so the ranking must reverse the input:
    // n29 first. The 24th place then goes to index 29 - 23 = 6, and the six longest names are cut.
    for (int i = 0; i < 30; ++i)
        many.append({.icon = iconOf(QStringLiteral("n%1").arg(i)), .length = 30 - i, .score = 3});
    const QList<IconSetIcon> ranked = rankIconMatches(many);
    ASSERT_EQ(ranked.size(), 24);
    EXPECT_EQ(ranked.first(), many.last().icon);
    EXPECT_EQ(ranked.last(), many.at(6).icon);
    EXPECT_TRUE(rankIconMatches({}).isEmpty());
}

} // namespace
