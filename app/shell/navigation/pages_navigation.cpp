/*
 * Supplies the shell's list of top-level pages, computed from three flags. The constructor makes
 * one builder per page label, getItems copies those builders into new items on each call, and a
 * builder goes to the route table only when its page is made. One shared instance serves the whole
 * process, and navigationOverrides puts it into a cell container.
 */
#include "app/shell/navigation/pages_navigation.h"

#include "app/foundation/records/enum_table.h"
#include "app/icons/page_glyphs.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/lm_simple_mode.h"

Navigation::Navigation()
    : _simpleHome([](QWidget *parent) { return routes::simpleHome(parent); })
{
    // The lambda keeps only the label and asks the route table when it runs, so routes installed
    // after this table was made are still used.
    for (const PageLabel label : enumValues<PageLabel>())
        _builders.emplace(label, PageBuilder([label](QWidget *parent) { return routes::page(label, parent); }));
}

QList<NavigationItem> Navigation::getItems(bool hasProxies, bool openLogs, bool simpleMode) const
{
    using M = NavigationItemMode;
    // The lookup with at() throws for a label without a builder, so each label used below must be
    // one the constructor enumerated.
    const auto item = [this](PageLabel label, QList<M> modes, bool keep) {
        return NavigationItem{
            .glyph = pageglyphs::of(label),
            .label = label,
            .builder = _builders.at(label),
            .keep = keep,
            .modes = std::move(modes),
        };
    };
    // The simple home stands in the dashboard's place and carries its label;
    // a key of its own makes the strip build it anew when the flag flips.
    if (simpleMode) {
        NavigationItem home = item(PageLabel::dashboard, {M::mobile, M::desktop}, false);
        home.builder = _simpleHome;
        home.key = routes::pageKey(PageLabel::dashboard) + QStringLiteral("/simple");
        return {home, item(PageLabel::tools, {M::desktop, M::mobile}, true)};
    }
    // An empty mode list leaves the item in the table but offers it nowhere, so the nine entries
    // keep their order whatever hasProxies and openLogs say.
    return {
        item(PageLabel::dashboard, {M::mobile, M::desktop}, false),
        item(PageLabel::proxies, hasProxies ? QList<M>{M::mobile, M::desktop} : QList<M>{}, true),
        item(PageLabel::profiles, {M::mobile, M::desktop}, true),
        item(PageLabel::requests, {M::moreFull}, true),
        item(PageLabel::connections, {M::desktop, M::moreFull}, true),
        item(PageLabel::dns, {M::moreFull}, true),
        item(PageLabel::resources, {M::more}, true),
        item(PageLabel::logs, openLogs ? QList<M>{M::desktop, M::more} : QList<M>{}, true),
        item(PageLabel::tools, {M::desktop, M::mobile}, true),
    };
}

const std::shared_ptr<const Navigation> &navigation()
{
    static const std::shared_ptr<const Navigation> table = std::make_shared<const Navigation>();
    return table;
}

QList<cells::Override> navigationOverrides()
{
    return {navigationTableProvider.overrideWithValue(std::shared_ptr<const PageTable>(navigation())),
            simpleModeFlagOverride()};
}
