// The custom profile resources page: its four rows in order, each opening
// its route entry (the plain titled frame while an entry is not filled),
// the page as it was after a return, and its golden images.

#include "app/views/config/custom_resources/custom_resources_view.h"

#include "app/widgets/scaffold/scaffold.h"

#include "tests/support/scoped_routes.h"
#include "tests/views/config/config_scene.h"

#include <gtest/gtest.h>

namespace customresourcestest {

using configtest::ConfigScene;

// Opens the resources page on a navigator, taps its rows by title and checks which route entry was
// built and how many routes are stacked. The tests replace entries of the route table with
// ScopedRoutes before they make the scene, then let the scene settle after each tap or pop, so
// that the navigator is examined once the change is done. The scene adds a typed view of the page
// and the texts of its rows to the shared lookups.
struct ResourcesScene : ConfigScene
{
    explicit ResourcesScene(QSize size = {1000, 700})
        : ConfigScene(size, [](QWidget *parent) { return makeScreen<CustomResourcesView>(parent); })
    {
    }

    [[nodiscard]] CustomResourcesView *view() const { return dynamic_cast<CustomResourcesView *>(page.data()); }

    // Collects the row texts in the order of rows(), hidden ones included, so a second text in a
    // row would also break the exact comparisons below.
    [[nodiscard]] QStringList titles() const
    {
        QStringList shown;
        for (ListItem *item : view()->rows())
            for (QWidget *widget : item->findChildren<QWidget *>())
                if (auto *text = dynamic_cast<RowText *>(widget))
                    shown << text->text();
        return shown;
    }
};

} // namespace customresourcestest

using namespace customresourcestest;

TEST(CustomResourcesView, FourRowsEachOpeningItsEntryAndBack)
{
    enum class Entry { proxies, ruleProviders, filters, iconSets };
    struct Case
    {
        const char *title;
        Entry entry;
    };
    const Case cases[] = {
        {"Proxies", Entry::proxies},
        {"Rule providers", Entry::ruleProviders},
        {"Filters", Entry::filters},
        {"Icon sets", Entry::iconSets},
    };
    // Cleared before each tap, so an entry left from the previous row cannot pass for the current
    // one.
    std::optional<Entry> opened;
    // Makes a page builder that records its entry when the navigator calls it. It refers to the
    // local above, which therefore has to outlive the routes and the scene.
    const auto marker = [&opened](Entry entry) {
        return [&opened, entry](QWidget *parent) -> QWidget * {
            opened = entry;
            return new QWidget(parent);
        };
    };
    // Declared before the scene, so the replaced entries are still in place while the scene is
    // destroyed.
    ScopedRoutes routes([&](Routes &table) {
        table.resources.customProxies = marker(Entry::proxies);
        table.resources.ruleProviders = marker(Entry::ruleProviders);
        table.resources.filters = marker(Entry::filters);
        table.resources.iconSets = marker(Entry::iconSets);
    });
    ResourcesScene s;
    EXPECT_EQ(s.titles(), (QStringList{"Proxies", "Rule providers", "Filters", "Icon sets"}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        opened.reset();
        ListItem *item = s.row(QString::fromLatin1(c.title));
        ASSERT_NE(item, nullptr);
        item->tap();
        s.settle();
        EXPECT_EQ(opened, c.entry);
        // Two routes are the resources page and the entry opened over it.
        EXPECT_EQ(s.navigator->routes().size(), 2u);
        s.navigator->pop();
        s.settle();
        // A failed pop ends the test here, since every later count would be off by one.
        ASSERT_EQ(s.navigator->routes().size(), 1u);
        EXPECT_EQ(s.titles(), (QStringList{"Proxies", "Rule providers", "Filters", "Icon sets"}))
            << "the page is as it was";
    }
}

TEST(CustomResourcesView, AnEntryNotFilledOpensItsTitledFrame)
{
    // A null builder stands for an entry that is not filled.
    ScopedRoutes routes([](Routes &table) { table.resources.iconSets = nullptr; });
    ResourcesScene s;
    s.row(QStringLiteral("Icon sets"))->tap();
    s.settle();
    auto *frame = s.top<CommonScaffold>();
    ASSERT_NE(frame, nullptr);
    // The page has a scaffold of its own, so this makes sure that the one found on top belongs to
    // the new route.
    EXPECT_NE(frame, CommonScaffold::of(s.view()->rows().first()));
    EXPECT_EQ(s.navigator->routes().size(), 2u);
}

TEST(CustomResourcesView, Looks)
{
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        // A fresh scene for each width, with the width in the image name to keep the two sets
        // apart.
        ResourcesScene s({width, 600});
        s.expectBoth(QStringLiteral("custom-resources-%1").arg(width));
    }
}
