// The icon picker's content without widgets: the tabs made from the sets,
// the records and the group's name, the shown tab, the search across tabs,
// the current icon's description and the URL dialog's check.

#include "app/views/profiles/custom/icon_picker/icon_picker_content.h"

#include "app/widgets/dialogs/dialog.h"
#include "tests/views/profiles/custom/icon_picker/icon_picker_test_support.h"

#include <gtest/gtest.h>

namespace iconpickercontenttest {

using namespace iconpickertest;

QString url(const QString &name)
{
    return QStringLiteral("https://icons.test/") + name;
}

// Gives the first URL the time 100 and each later one a time lower by one, so the list runs from
// the most recent record to the oldest, the order in which records are listed among the
// suggestions.
QList<IconRecord> records(const QStringList &urls)
{
    QList<IconRecord> out;
    qint64 at = 100;
    for (const QString &u : urls)
        out.append(IconRecord{.url = u, .lastAccessed = at--});
    return out;
}

QStringList urlsOf(const QList<IconSetIcon> &icons)
{
    QStringList out;
    for (const IconSetIcon &i : icons)
        out.append(i.url);
    return out;
}

// The Suggested tab's URLs, empty without that tab.
QStringList suggestedOf(const QList<IconSource> &sources)
{
    // The Suggested tab, when there is one, comes first. Without this check the icons of the first
    // set would be taken for suggestions.
    if (sources.isEmpty() || sources.first().key != kSuggestedIconsKey)
        return {};
    return urlsOf(sources.first().icons);
}

// Takes the steps needed to build the tabs: the icons of all sets are pooled and scored against
// the group's name, and the scores go into sourcesOf with the sets and records. The pool leaves
// out the records, which sourcesOf gets separately.
QList<IconSource> sourcesFor(const QList<IconSet> &sets, const QList<IconRecord> &recs, const QString &name)
{
    QList<IconSetIcon> all;
    for (const IconSet &set : sets)
        all.append(set.icons);
    return sourcesOf(sets, recs, name, IconSetIconsExt::scoreFor(all, name), english());
}

// Suggestions are the set icons and records that match the group's name, best first, followed by
// the remaining records by recency. Names are compared in a compact form without case, separators
// or file ending.
TEST(IconPickerSources, SuggestedIconsByScoreAndRecords)
{
    // Thirty icons that all match the group "Proxy", more than the 24 that are listed.
    QList<IconSetIcon> proxies;
    QStringList bestProxies;
    for (int i = 1; i <= 30; ++i) {
        const QString name = QStringLiteral("proxy%1.png").arg(i);
        proxies.append(icon(name, url(name)));
    }
    // The nine of six letters, then the first fifteen of seven, in set order.
    for (int i = 1; i <= 24; ++i)
        bestProxies.append(url(QStringLiteral("proxy%1.png").arg(i)));
    struct Case
    {
        const char *name;
        QList<IconSetIcon> icons;
        QStringList recordUrls;
        QString group;
        QStringList suggested;
    };
    // A name inside the group's name counts only from three characters on. For "HK Netflix",
    // hk-netflix matches the whole name and beats netflix, while hk is too short to score and
    // stays among the records, after old, which is more recent. The limit of 24 applies to the
    // matches, so a plain record can still follow them.
    const Case cases[] = {
        {"the group holds a name of three or more: score 2; a shorter one does not match",
         {icon("us.png", url("us.png")), icon("streaming.png", url("streaming.png"))},
         {},
         "Streaming US",
         {url("streaming.png")}},
        {"a short group name matches only the same compact name",
         {icon("abc.png", url("abc.png")), icon("ab.png", url("ab.png")), icon("xab.png", url("xab.png"))},
         {},
         "ab",
         {url("ab.png")}},
        {"equal scores put the shorter compact name first",
         {icon("streaming.png", url("streaming.png")), icon("netflix.png", url("netflix.png")),
          icon("google.png", url("google.png"))},
         {},
         "Google Netflix Streaming",
         {url("google.png"), url("netflix.png"), url("streaming.png")}},
        {"the best 24 of 30 matches, then only the records",
         proxies,
         {QStringLiteral("https://r.test/other.png")},
         "Proxy",
         bestProxies + QStringList{QStringLiteral("https://r.test/other.png")}},
        {"an icon both in a set and in the records is listed once",
         {icon("streaming.png", url("streaming.png"))},
         {url("streaming.png"), QStringLiteral("https://r.test/netflix.png")},
         "Streaming",
         {url("streaming.png"), QStringLiteral("https://r.test/netflix.png")}},
        {"a scored record joins the set matches by score",
         {icon("netflix.png", url("netflix.png"))},
         {QStringLiteral("https://r.test/old.png"), QStringLiteral("https://r.test/hk.png"),
          QStringLiteral("https://r.test/hk-netflix.png")},
         "HK Netflix",
         {QStringLiteral("https://r.test/hk-netflix.png"), url("netflix.png"), QStringLiteral("https://r.test/old.png"),
          QStringLiteral("https://r.test/hk.png")}},
        {"a name of symbols matches nothing: the records alone, most recent first",
         {icon("streaming.png", url("streaming.png"))},
         {QStringLiteral("https://r.test/b.png"), QStringLiteral("data:image/png;base64,AAAA")},
         QStringLiteral("\u2605 - \u2605"),
         {QStringLiteral("https://r.test/b.png"), QStringLiteral("data:image/png;base64,AAAA")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<IconSource> sources =
            sourcesFor({iconSet(1, QStringLiteral("Set"), c.icons)}, records(c.recordUrls), c.group);
        EXPECT_EQ(suggestedOf(sources), c.suggested);
        // One tab for the set, plus Suggested when there is something in it. With neither a match
        // nor a record that tab is left out, not shown empty.
        ASSERT_EQ(sources.size(), c.suggested.isEmpty() ? 1 : 2);
        // A set's tab is keyed by the set's id as text, and it comes after Suggested.
        EXPECT_EQ(sources.last().key, QStringLiteral("1"));
        EXPECT_EQ(urlsOf(sources.last().icons), urlsOf(c.icons)) << "the set's tab holds the whole set";
    }
}

// The group's name "x" matches no icon, so the Suggested tab is made of the two records alone. An
// icon's label is its file name without the ending and with underscores as spaces. A data URL has
// no file name and gets a fixed label.
TEST(IconPickerSources, TabsLabelsAndSearchTexts)
{
    const QString data = QStringLiteral("data:image/png;base64,AAAA");
    const QList<IconSource> sources = sourcesFor(
        {iconSet(7, QStringLiteral("Flags"), {icon("Hong_Kong.png", url("hk.png"))}), iconSet(8, "Empty", {})},
        records({data, QStringLiteral("https://r.test/a/Apple_TV.svg")}), QStringLiteral("x"));
    ASSERT_EQ(sources.size(), 2) << "a set without icons has no tab";
    EXPECT_EQ(sources[0].title, QStringLiteral("Suggested"));
    EXPECT_EQ(sources[1].title, QStringLiteral("Flags"));
    const QList<IconGridItem> expected{{.url = data, .label = QStringLiteral("Local image")},
                                       {.url = QStringLiteral("https://r.test/a/Apple_TV.svg"),
                                        .label = QStringLiteral("Apple TV")}};
    EXPECT_EQ(sources[0].items, expected);
    // The search texts are the labels in lower case, in the same order as the items, so an index
    // into one fits the other.
    EXPECT_EQ(sources[0].searchTexts, QStringList({"local image", "apple tv"}));
    EXPECT_EQ(sources[1].items.first().label, QStringLiteral("Hong Kong"));
}

// The choice falls through in order: the chosen tab if it still exists, then the tab of the set
// that holds the current icon, then the first tab, and nothing if there are no tabs.
TEST(IconPickerSources, ShownTab)
{
    const QList<IconSet> sets{iconSet(1, "First", {icon("a.png", url("a.png"))}),
                              iconSet(2, "Second", {icon("hk.png", url("hk.png"))})};
    // The record puts hk.png into Suggested as well as into the second set, so the first case can
    // show that the set's tab is preferred.
    const QList<IconSource> withSuggested = sourcesFor(sets, records({url("hk.png")}), QStringLiteral("none"));
    // Without records or a matching name there is no Suggested tab, and the first tab is that of
    // set 1.
    const QList<IconSource> noSuggested = sourcesFor(sets, {}, QStringLiteral("none"));
    struct Case
    {
        const char *name;
        // Points to one of the lists of this test, so the cases share them. The lists have to be
        // declared before the cases and outlive them.
        const QList<IconSource> *sources;
        std::optional<QString> chosen;
        QString current;
        std::optional<QString> shown;
    };
    const QList<IconSource> none;
    const Case cases[] = {
        {"a current icon of the second set opens its tab, never Suggested", &withSuggested, {}, url("hk.png"), "2"},
        {"no current icon: the first tab", &withSuggested, {}, {}, kSuggestedIconsKey},
        {"a current icon found nowhere: the first tab", &noSuggested, {}, url("zz.png"), "1"},
        {"a chosen tab wins", &withSuggested, QStringLiteral("1"), url("hk.png"), "1"},
        {"a chosen tab that is gone falls back", &withSuggested, QStringLiteral("9"), url("hk.png"), "2"},
        {"no tabs: none", &none, {}, url("hk.png"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownSourceKey(*c.sources, c.chosen, c.current), c.shown);
    }
}

// Each word of the search has to be found in an icon's label, in either case and also as a part,
// as "netf" finds Netflix. A URL is listed only under the first tab that has it, and a tab with
// nothing left is dropped.
TEST(IconPickerSources, SearchAcrossTabs)
{
    const QString nhk = url("Netflix_HK.png");
    const QString nus = url("Netflix_US.png");
    const QString hk = url("HK.png");
    const QList<IconSet> sets{
        iconSet(1, "Streaming", {icon("Netflix_HK.png", nhk), icon("Netflix_US.png", nus),
                                 icon("Disney.png", url("Disney.png"))}),
        iconSet(2, "Flags", {icon("HK.png", hk), icon("Netflix_HK.png", nhk)}),
    };
    // Suggested holds the Netflix HK icon (its record); the set tabs do not repeat it.
    const QList<IconSource> sources = sourcesFor(sets, records({nhk}), QStringLiteral("zz"));
    struct Case
    {
        const char *name;
        QString text;
        QList<QPair<QString, QStringList>> results;
    };
    const Case cases[] = {
        {"two words: only labels holding both, each URL under its first tab", "netflix HK", {{"Suggested", {nhk}}}},
        {"one word across two tabs", "hk", {{"Suggested", {nhk}}, {"Flags", {hk}}}},
        {"a word of one set", "netf", {{"Suggested", {nhk}}, {"Streaming", {nus}}}},
        {"no match", "youtube", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QPair<QString, QStringList>> got;
        // Title and URLs are compared as pairs in order, so a tab too many or in the wrong place
        // fails as well.
        for (const IconSource &source : searchResults(sources, SearchQuery(c.text)))
            got.append({source.title, urlsOf(source.icons)});
        EXPECT_EQ(got, c.results);
    }
}

// An icon found in a set by its URL is described by its label and the set's title, which goes
// before the description by address. Otherwise the file name and host are used, and a part that
// doesn't exist falls away.
TEST(IconPickerCurrent, DescribesTheCurrentIcon)
{
    const QList<IconSet> sets{iconSet(1, "Flags", {icon("Hong_Kong.png", url("hk.png"))})};
    struct Case
    {
        const char *name;
        QString url;
        IconDescription description;
    };
    const Case cases[] = {
        {"a set icon: its label and the set", url("hk.png"), {"Hong Kong", QStringLiteral("Flags")}},
        {"a data URL", "data:image/png;base64,AAAA", {"Local image", std::nullopt}},
        {"a URL outside the sets: its file stem and host", "https://host.test/a/b/hk.png",
         {"hk", QStringLiteral("host.test")}},
        {"no file name: the trimmed URL", " https://host.test/ ", {"https://host.test/", QStringLiteral("host.test")}},
        {"no host: no subtitle", "just-text", {"just-text", std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeIcon(c.url, sets, english()), c.description);
    }
}

// The dialog opens with the current URL only if it is a web address. A data URL would be long and
// useless to edit, so the field starts empty for it.
TEST(IconPickerLink, DialogStartsFromAWebUrlAndChecksTheTrimmedText)
{
    const AppLocalizations &texts = english();
    const InputDialogOptions fromUrl = iconUrlDialog(QStringLiteral("https://host.test/x.png"), texts);
    EXPECT_EQ(fromUrl.title, QStringLiteral("Icon URL"));
    EXPECT_EQ(fromUrl.label, QStringLiteral("URL"));
    EXPECT_EQ(fromUrl.value, QStringLiteral("https://host.test/x.png"));
    EXPECT_EQ(fromUrl.maxLength, 2048);
    EXPECT_EQ(iconUrlDialog(QStringLiteral("data:image/png;base64,AAAA"), texts).value, QString());
    struct Case
    {
        QString text;
        std::optional<QString> error;
    };
    // The validator returns the error text, or nothing when the input is accepted. It trims before
    // checking: spaces alone count as empty, and an address with spaces around it passes. A host
    // and path without a scheme are refused.
    const Case cases[] = {
        {"", QStringLiteral("URL cannot be empty")},
        {"   ", QStringLiteral("URL cannot be empty")},
        {"host.test/x.png", QStringLiteral("URL must be a URL")},
        {" https://host.test/x.png ", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fromUrl.validator(c.text), c.error);
    }
}

} // namespace iconpickercontenttest
