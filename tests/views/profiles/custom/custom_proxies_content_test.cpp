// What the custom proxies page shows: the search over name, type and
// server, the live selection, the app bar's state and the body; the
// selection steps, the re-apply comparison and the replace question.

#include "app/views/profiles/custom/custom_proxies_content.h"

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace customproxiescontenttest {

using namespace customproxies;
using namespace Qt::StringLiterals;

// Each test proxy gets its order key from its id, so id 2 sorts as "a2". The port is 1 for all of
// them, so a search hit can only come from name, type or server.
CustomProxy proxy(qint64 id, const char *name, const char *type, const char *server)
{
    return CustomProxy{.id = id,
                       .definition = JsonMap(Json{{"name", name}, {"type", type}, {"server", server}, {"port", 1}}),
                       .order = u"a"_s + QString::number(id)};
}

// Each proxy differs from the others in name, type and server, so a fitting query picks out
// exactly one. "hk" fits both the name and the server of id 1, which must still be listed once.
const QList<CustomProxy> kProxies{proxy(1, "HK", "ss", "hk.example"), proxy(2, "JP", "vmess", "jp.example"),
                                  proxy(3, "US", "trojan", "us.example")};

QList<qint64> idsOf(const QList<CustomProxy> &proxies)
{
    QList<qint64> out;
    for (const CustomProxy &p : proxies)
        out.append(p.id);
    return out;
}

TEST(CustomProxiesContent, SearchSelectionAndBody)
{
    // The selected field is what the page remembers. liveSelected keeps the ids that still exist,
    // and visibleSelected narrows those to the rows the search shows. With {2, 9} remembered and
    // no proxy 9, both come out as {2}.
    struct Case
    {
        const char *what;
        std::optional<QList<CustomProxy>> proxies;
        QString query;
        QSet<qint64> selected;
        QList<qint64> visible;
        QSet<qint64> liveSelected;
        QSet<qint64> visibleSelected;
        bool deleteEnabled;
        Body body;
        bool draggable;
    };
    // The rows pair each body with its cause: nullopt means still loading, an empty list means
    // nothing stored, and a query without hits gives noResults. Dragging is expected only when
    // rows are shown with an empty query, even while some are selected.
    const Case cases[] = {
        {"loading", std::nullopt, {}, {1}, {}, {}, {}, false, Body::loading, false},
        {"no proxies", QList<CustomProxy>{}, {}, {}, {}, {}, {}, false, Body::empty, false},
        {"all, draggable", kProxies, {}, {}, {1, 2, 3}, {}, {}, false, Body::rows, true},
        {"by type", kProxies, u"VMESS"_s, {}, {2}, {}, {}, false, Body::rows, false},
        {"by server", kProxies, u"us.exa"_s, {}, {3}, {}, {}, false, Body::rows, false},
        {"no hits", kProxies, u"zz"_s, {}, {}, {}, {}, false, Body::noResults, false},
        {"ids gone elsewhere drop out", kProxies, {}, {2, 9}, {1, 2, 3}, {2}, {2}, true, Body::rows, true},
        {"only hidden ones selected", kProxies, u"hk"_s, {2, 3}, {1}, {2, 3}, {}, false, Body::rows, false},
        {"a shown one selected", kProxies, u"jp"_s, {2, 3}, {2}, {2, 3}, {2}, true, Body::rows, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh search texts for each case, so no row can lean on what an earlier one left behind.
        SearchTexts texts;
        const PageContent content = customProxiesContentOf(c.proxies, SearchQuery(c.query), c.selected, texts);
        EXPECT_EQ(content.visibleIds, c.visible);
        EXPECT_EQ(idsOf(content.visible), c.visible);
        EXPECT_EQ(content.selected, c.liveSelected);
        EXPECT_EQ(content.visibleSelected, c.visibleSelected);
        // Selection mode follows the live ids, not the remembered ones: in the loading case id 1
        // is remembered, yet the page must not be selecting.
        EXPECT_EQ(content.selecting, !c.liveSelected.isEmpty());
        // Delete needs a selected row that is shown. With "hk" typed and {2, 3} selected,
        // selection mode stays on but delete is off.
        EXPECT_EQ(content.deleteEnabled, c.deleteEnabled);
        EXPECT_EQ(content.body, c.body);
        EXPECT_EQ(content.draggable, c.draggable);
    }
}

TEST(CustomProxiesContent, AnEditedProxyIsSearchedByItsNewValue)
{
    // One set of search texts serves all three calls, so a text kept for id 1 after its edit would
    // make the later checks fail.
    SearchTexts texts;
    QList<CustomProxy> proxies = kProxies;
    EXPECT_EQ(customProxiesContentOf(proxies, SearchQuery(u"hk"_s), {}, texts).visibleIds, QList<qint64>{1});
    // Id and order key stay the same and only the definition changes, so the id alone can't tell
    // that the text is out of date.
    proxies[0] = proxy(1, "SG", "ss", "sg.example");
    EXPECT_TRUE(customProxiesContentOf(proxies, SearchQuery(u"hk"_s), {}, texts).visibleIds.isEmpty());
    EXPECT_EQ(customProxiesContentOf(proxies, SearchQuery(u"sg"_s), {}, texts).visibleIds, QList<qint64>{1});
}

TEST(CustomProxiesContent, SelectAllTakesTheShownOnesOrClears)
{
    struct Case
    {
        QSet<qint64> selected;
        QList<qint64> visible;
        QSet<qint64> after;
    };
    // When every shown id is already selected, the result is empty, hidden ids included: {1, 2, 3}
    // over {1, 2} clears 3 as well. Otherwise the result is exactly the shown ids.
    const Case cases[] = {
        {{}, {1, 2}, {1, 2}},
        // A selection outside the search is dropped.
        {{3}, {1, 2}, {1, 2}},
        {{1, 2}, {1, 2}, {}},
        {{1, 2, 3}, {1, 2}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selectAllOf(c.selected, c.visible), c.after);
    EXPECT_EQ(toggledOf({1, 2}, 2), QSet<qint64>{1});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(toggledOf({1}, 2), (QSet<qint64>{1, 2}));
}

TEST(CustomProxiesContent, TheReapplyIgnoresOnlyTheOpenEmptyOptions)
{
    // An empty option that is merely open in the editor must compare equal, while a changed order
    // key or a changed list position must not.
    CustomProxy open = kProxies.first();
    open.emptyOptions.insert(ProxyField::interfaceName);
    EXPECT_EQ(appliedOf({open}), appliedOf({kProxies.first()}));
    CustomProxy moved = kProxies.first();
    moved.order = u"z"_s;
    EXPECT_NE(appliedOf({moved}), appliedOf({kProxies.first()}));
    // The proxies are untouched here and only their places in the list are swapped, so the
    // comparison has to respect sequence.
    EXPECT_NE(appliedOf({kProxies.at(1), kProxies.at(0)}), appliedOf({kProxies.at(0), kProxies.at(1)}));
}

TEST(CustomProxiesContent, TheReplaceQuestionNamesWhatGoesAndComes)
{
    (void)AppLocalizations::load(Locale(u"en"_s));
    // The wording is compared in full, so the English texts must be loaded first. With nothing
    // added, as in the second call, the "will be added" sentence drops out entirely.
    EXPECT_EQ(replaceQuestion({u"HK"_s}, {u"HK2"_s}),
              u"These proxies will be deleted: HK. These will be added: HK2. A line whose name changed counts as a "
              u"new proxy, and custom profiles naming the deleted ones will flag them as missing. Apply anyway?"_s);
    EXPECT_EQ(replaceQuestion({u"HK"_s, u"JP"_s}, {}),
              u"These proxies will be deleted: HK, JP. A line whose name changed counts as a new proxy, and custom "
              u"profiles naming the deleted ones will flag them as missing. Apply anyway?"_s);
}

} // namespace customproxiescontenttest
