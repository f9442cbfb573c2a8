/*
 * Turns a route table into a list of named steps, each able to open one route the way its callers
 * do, and runs them through the Walk fixture. The first test walks the installed table to look for
 * texts left in an old language and titles cut without need. The second plants a page with both
 * defects and checks that the walk reports them. Steps hold no part of the table they were listed
 * from: they open routes through the routes functions or routeTable() when run, so the table
 * passed to stepsOf should be the installed one.
 */
#include "tests/shell/walk/route_walk.h"

#include "app/enum/ui_enums.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/rule.h"
#include "app/views/profiles/extend/text_selection.h"

#include "platform/cells/task.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace routewalk {

namespace {

// The number of fields of an aggregate: a new entry of the route table
// changes it, and the walk below must open that entry too.
struct AnyField
{
    // Declared without a body because it is named solely inside a requires expression, which is
    // not evaluated. Converting to any T lets one AnyField stand for a whole nested struct, so a
    // nested route group counts as one field of Routes.
    template <class T>
    operator T() const;
};
// Counts by trial: A holds the initializers known to fit, and each round asks whether T accepts
// one more. For an aggregate of two fields, one and two initializers compile, three do not, and
// the result is sizeof...(A) = 2.
template <class T, class... A>
consteval size_t fieldCount()
{
    // The braces matter: aggregate initialization accepts fewer initializers than fields but
    // rejects more, so the first failure marks the exact count.
    if constexpr (requires { T{A{}..., AnyField{}}; })
        return fieldCount<T, A..., AnyField>();
    else
        return sizeof...(A);
}
// The 16 are five maps, the four nested groups (profile, customProfile, resources, rules) and
// seven single entries. A field added inside a group leaves this number unchanged, which is why
// each group has a count of its own below. When one of these fails, add the step in stepsOf first,
// then raise the number.
static_assert(fieldCount<Routes>() == 16, "a new entry of the route table: open it in stepsOf");
static_assert(fieldCount<Routes::ProfileRoutes>() == 12, "a new profile route: open it in stepsOf");
static_assert(fieldCount<Routes::CustomProfileRoutes>() == 11, "a new custom-profile route: open it in stepsOf");
static_assert(fieldCount<Routes::ResourceRoutes>() == 4, "a new resource page: open it in stepsOf");
static_assert(fieldCount<Routes::RuleRoutes>() == 5, "a new rule route: open it in stepsOf");

// The sections of a network sheet in a sheet of their own, as the
// dashboard's switches open them.
class SectionsSheet : public Screen
{
public:
    // The route's sections are built with this sheet as their parent and stacked in the order they
    // are returned.
    SectionsSheet(NetworkSheetRoute route, QWidget *parent)
        : Screen(parent)
    {
        auto *column = new QVBoxLayout(this);
        for (QWidget *section : routes::networkSheetSections(route, *this, this))
            column->addWidget(section);
        // Takes up the spare height below the last section, so that the sections keep to the top
        // instead of spreading over the sheet.
        column->addStretch(1);
    }
};

// A full page of `make`, as the tools page's rows push one: made under the
// page that opens it, so that it finds the state while it is built.
void pushPage(Walk &walk, std::function<QWidget *(QWidget *parent)> make)
{
    // A QPointer, because the page is built later, inside the spawned task: if the opener is
    // deleted before then, make receives null rather than a dangling pointer.
    const QPointer<QWidget> opener = walk.context();
    // The parent offered by showExtend is ignored and the opener is passed instead.
    cells::spawn(sheets::showExtend(opener, [make = std::move(make), opener](QWidget *) { return make(opener); },
                                    ExtendProps{.forceFull = true}),
                 QStringLiteral("walked page"));
}

// A sheet's page is built before the sheet joins the window: handed the
// container, as the screens that open these sheets do.
SnapSheetBuilder inSheet(Walk &walk, std::function<QWidget *(QWidget *parent, ScrollController *controller)> make)
{
    // The builder outlives this call, so it keeps the container's address and not the reference to
    // walk. The container must still exist when the sheet is built.
    cells::ProviderContainer *container = &walk.cells();
    return [make = std::move(make), container](QWidget *parent, ScrollController *controller) {
        // Has to come before make: widgets that look up their state while being constructed would
        // otherwise find no container above them.
        cells::provideContainer(parent, *container);
        return make(parent, controller);
    };
}

// Starts a route that returns a task and drops its result, so that a step can return at once while
// the sheet or dialog stays open.
template <class T>
void spawnTask(QCoro::Task<T> task)
{
    // Wraps Task<T> in a Task<> for spawn. The task goes in as a parameter, which the coroutine
    // frame keeps; a lambda capture would die with the temporary lambda at the first suspension.
    cells::spawn([](QCoro::Task<T> running) -> QCoro::Task<> { (void)co_await std::move(running); }(std::move(task)),
                 QStringLiteral("walked route"));
}

// Opens the form of `open`, then the route `then` from the form's page.
void fromForm(Walk &walk, const std::function<void(Walk &)> &open, const std::function<void(QWidget *form)> &then)
{
    // Counted before the form is opened, so a form that appears at once is still seen as new: with
    // one route open, the wait ends when there are two.
    const size_t before = walk.openRoutes().size();
    open(walk);
    // If no route is added in time, `then` is not run: topScreen() would be the page underneath,
    // and the picker would open from the wrong place.
    if (!walk.settleFor([&] { return walk.openRoutes().size() > before; }, 3000))
        return;
    // Lets the form come to rest before its page is taken as the opener.
    walk.settle();
    then(walk.topScreen());
}

} // namespace

// Lists the map entries first, then the fixed ones. Building the list opens nothing; each step's
// function does so when the walk calls it.
std::vector<Step> stepsOf(const Routes &table)
{
    std::vector<Step> steps;
    // Leaves out an entry the table does not fill, so a table with a single route gives a single
    // step. The second test relies on this.
    const auto add = [&](const char *name, bool filled, std::function<void(Walk &)> open) {
        if (filled)
            steps.push_back({QString::fromLatin1(name), std::move(open)});
    };
    // The maps: every key they hold is a step.
    for (const auto &entry : table.pages) {
        // Copied out of the map, since the step runs after the loop, and perhaps the table, is
        // gone.
        const PageLabel label = entry.first;
        steps.push_back({QStringLiteral("pages.") + routes::pageKey(label), [label](Walk &w) { w.showPage(label); }});
    }
    for (const auto &entry : table.sheetPages) {
        const PageLabel label = entry.first;
        steps.push_back({QStringLiteral("sheetPages.") + routes::pageKey(label), [label](Walk &w) {
                             spawnTask(showSnapSheet<bool>(w.context(), inSheet(w, [label](QWidget *parent, ScrollController *c) {
                                 return routes::sheetPage(label, parent, c);
                             })));
                         }});
    }
    // One ToolRoute may be a key in both tool maps. Here the route function opens the tool itself;
    // for toolPages below it merely builds a widget, which the step has to push. The prefixes keep
    // the two names apart.
    for (const auto &entry : table.tools) {
        const ToolRoute route = entry.first;
        steps.push_back({QStringLiteral("tools.") + routes::toolTitle(route),
                         [route](Walk &w) { routes::tool(route, w.context()); }});
    }
    for (const auto &entry : table.toolPages) {
        const ToolRoute route = entry.first;
        steps.push_back({QStringLiteral("toolPages.") + routes::toolTitle(route), [route](Walk &w) {
                             pushPage(w, [route](QWidget *parent) { return routes::toolPage(route, parent); });
                         }});
    }
    for (const auto &entry : table.networkSheets) {
        const NetworkSheetRoute route = entry.first;
        // The name carries the enum's number: value 2 becomes networkSheets.2. Reordering the enum
        // therefore renames these steps.
        steps.push_back({QStringLiteral("networkSheets.") + QString::number(int(route)), [route](Walk &w) {
                             // Built before the sheet joins the window: handed the
                             // container, as the dashboard's switches do.
                             cells::ProviderContainer *container = &w.cells();
                             spawnTask(showSheet<bool>(w.context(), [route, container](QWidget *parent) -> QWidget * {
                                 cells::provideContainer(parent, *container);
                                 return makeScreen<SectionsSheet>(route, parent);
                             }));
                         }});
    }

    // The fixed entries, each opened as its screen's callers open it.
    const auto &p = table.profile;
    add("profile.add", bool(p.add), [](Walk &w) { routes::addProfile(w.context()); });
    add("profile.edit", bool(p.edit), [](Walk &w) { routes::editProfile(w.context(), w.profileOf(Walk::kSubscription)); });
    add("profile.preview", bool(p.preview),
        [](Walk &w) { routes::previewProfile(w.context(), w.profileOf(Walk::kSubscription)); });
    add("profile.extend", bool(p.extend), [](Walk &w) { routes::extendProfile(w.context(), w.profileOf(Walk::kSubscription)); });
    add("profile.editCustom", bool(p.editCustom),
        [](Walk &w) { routes::editCustomProfile(w.context(), w.profileOf(Walk::kCustom)); });
    add("profile.editCustomInSheet", bool(p.editCustomInSheet),
        [](Walk &w) { routes::editCustomProfileInSheet(w.context(), w.profileOf(Walk::kCustom)); });
    add("profile.rename", bool(p.rename), [](Walk &w) { routes::renameProfile(w.context(), w.profileOf(Walk::kFile)); });
    add("profile.addCustom", bool(p.addCustom),
        [](Walk &w) { routes::addCustomProfile(w.context(), QStringLiteral("Walked custom"), false); });
    add("profile.dns", bool(p.dns), [](Walk &w) { routes::profileDns(w.context(), Walk::kSubscription); });
    add("profile.ntp", bool(p.ntp), [](Walk &w) { routes::profileNtp(w.context(), Walk::kSubscription); });
    add("profile.tun", bool(p.tun), [](Walk &w) { routes::profileTun(w.context(), Walk::kSubscription); });
    add("profile.sniffer", bool(p.sniffer), [](Walk &w) { routes::profileSniffer(w.context(), Walk::kSubscription); });

    const auto &c = table.customProfile;
    add("customProfile.rules", bool(c.rules), [](Walk &w) { routes::customProfileRules(w.context(), Walk::kCustom); });
    add("customProfile.providers", bool(c.providers),
        [](Walk &w) { routes::customProfileProviders(w.context(), Walk::kCustom); });
    add("customProfile.dialers", bool(c.dialers), [](Walk &w) { routes::customProfileDialers(w.context(), Walk::kCustom); });
    add("customProfile.more", bool(c.more), [](Walk &w) { routes::customProfileMore(w.context(), Walk::kCustom); });
    // Opens the form on the last group of the custom profile, or with no group when the profile
    // has none. Kept as a value because the two picker steps below copy it to open the same form
    // first.
    const auto groupForm = [](Walk &w) {
        std::optional<ProxyGroup> group;
        for (const ProxyGroup &g : w.groupsOf(Walk::kCustom))
            group = g;
        spawnTask(routeTable().customProfile.proxyGroupForm(w.context(), Walk::kCustom, group));
    };
    add("customProfile.proxyGroupForm", bool(c.proxyGroupForm), groupForm);
    // Needs both entries, as the picker is opened from the form's page: with the form's entry
    // empty there would be nothing to open it from.
    add("customProfile.groupMemberPicker", bool(c.proxyGroupForm) && bool(c.groupMemberPicker), [groupForm](Walk &w) {
        fromForm(w, groupForm, [](QWidget *form) { routeTable().customProfile.groupMemberPicker(form, [](const auto &) {}); });
    });
    add("customProfile.providerFilterPicker", bool(c.proxyGroupForm) && bool(c.providerFilterPicker), [groupForm](Walk &w) {
        fromForm(w, groupForm, [](QWidget *form) { routeTable().customProfile.providerFilterPicker(form, [](const auto &) {}); });
    });
    add("customProfile.providerOptions", bool(c.providerOptions), [](Walk &w) {
        spawnTask(routeTable().customProfile.providerOptions(w.context(), Walk::kCustom, QStringLiteral("ads")));
    });
    // Shared with the proxyValues step, which opens this form and then the values page from it.
    const auto proxyForm = [](Walk &w) {
        spawnTask(routeTable().customProfile.customProxyForm(w.context(), customprofiletest::httpProxy(41, QStringLiteral("Relay one"), 8081)));
    };
    add("customProfile.customProxyForm", bool(c.customProxyForm), proxyForm);
    add("customProfile.proxyValues", bool(c.customProxyForm) && bool(c.proxyValues), [proxyForm](Walk &w) {
        fromForm(w, proxyForm, [](QWidget *form) { routes::proxyValues(form, QStringLiteral("ALPN"), QStringLiteral("alpn"), 64); });
    });
    add("customProfile.ruleForm", bool(c.ruleForm), [](Walk &w) {
        spawnTask(routeTable().customProfile.ruleForm(w.context(), Walk::kCustom,
                                                      Rule::parse(QStringLiteral("DOMAIN-SUFFIX,example.com,Tokyo lines"), 51)));
    });

    add("providers", bool(table.providers), [](Walk &w) { routes::providers(w.context()); });
    // Entries that merely build a page go through pushPage; those that take a context and open
    // themselves, such as providers above, are called directly.
    add("fontFamily", bool(table.fontFamily), [](Walk &w) { pushPage(w, &routes::fontFamily); });
    add("resources.customProxies", bool(table.resources.customProxies), [](Walk &w) { pushPage(w, &routes::customProxies); });
    add("resources.ruleProviders", bool(table.resources.ruleProviders), [](Walk &w) { pushPage(w, &routes::ruleProviders); });
    add("resources.filters", bool(table.resources.filters), [](Walk &w) { pushPage(w, &routes::filters); });
    add("resources.iconSets", bool(table.resources.iconSets), [](Walk &w) { pushPage(w, &routes::iconSets); });
    add("iconPicker", bool(table.iconPicker),
        [](Walk &w) { spawnTask(routes::iconPicker(w.context(), QString(), QStringLiteral("Tokyo lines"))); });
    add("accountPlanPicker", bool(table.accountPlanPicker), [](Walk &w) { spawnTask(routes::accountPlanPicker(w.context())); });
    add("simpleHome", bool(table.simpleHome), [](Walk &w) { pushPage(w, &routes::simpleHome); });
    add("simpleLineSheet", bool(table.simpleLineSheet),
        [](Walk &w) { routes::simpleLineSheet(w.context(), QStringLiteral("Tokyo lines")); });
    add("simplePlanPicker", bool(table.simplePlanPicker), [](Walk &w) { spawnTask(routes::simplePlanPicker(w.context())); });

    const auto &r = table.rules;
    add("rules.edit", bool(r.edit), [](Walk &w) { spawnTask(routeTable().rules.edit(w.context(), std::nullopt)); });
    add("rules.presets", bool(r.presets), [](Walk &w) { spawnTask(routeTable().rules.presets(w.context())); });
    // A small selection made up for the walk: one section with two items, of which "DIRECT" is the
    // marked one, and labels equal to the texts themselves.
    add("rules.selectText", bool(r.selectText), [](Walk &w) {
        extendview::TextSelection selection{
            .title = currentAppLocalizations().ruleTarget(),
            .sections = [](cells::Ref &) {
                return QList<extendview::SelectionSectionContent>{
                    {.title = currentAppLocalizations().proxyGroup(),
                     .items = {{.text = QStringLiteral("Tokyo lines")}, {.text = QStringLiteral("DIRECT")}}}};
            },
            .marked = [](cells::Ref &) { return QStringLiteral("DIRECT"); },
            .labelOf = [](const QString &text) { return text; }};
        spawnTask(routeTable().rules.selectText(w.context(), std::move(selection)));
    });
    // This entry and the scripts one return the content of a sheet and take its scroll controller,
    // so the step supplies the sheet around them.
    add("rules.addedRules", bool(r.addedRules), [](Walk &w) {
        spawnTask(showSnapSheet<bool>(w.context(), inSheet(w, [](QWidget *parent, ScrollController *controller) {
            return routeTable().rules.addedRules(parent, controller);
        })));
    });
    add("rules.scripts", bool(r.scripts), [](Walk &w) {
        spawnTask(showSnapSheet<bool>(w.context(), inSheet(w, [](QWidget *parent, ScrollController *controller) {
            return routeTable().rules.scripts(parent, controller);
        })));
    });
    return steps;
}

namespace {

// Every route of the table the program installs, and the dialogs and pages
// its screens' rows open: each read in every language and measured at
// every width.
TEST_F(Walk, EveryRouteShowsTheCurrentLanguageAndCutsNoTitleItHasRoomFor)
{
    openShell();
    const std::vector<Step> steps = stepsOf(routeTable());
    // Guards against passing on a table that was not filled in, where the loop would have little
    // or nothing to walk. It is checked before the filter, so a run of one step still passes it.
    ASSERT_GT(steps.size(), 40u);
    // ROUTE_WALK_ONLY=<part of a step's name> walks those steps alone.
    const QString only = qEnvironmentVariable("ROUTE_WALK_ONLY");
    for (const Step &step : steps) {
        // A case-sensitive match anywhere in the name: "rules" selects customProfile.rules as well
        // as rules.edit, while "rules.edit" is narrower.
        if (!only.isEmpty() && !step.name.contains(only))
            continue;
        // Puts the shell on a known page before each step, so that a step does not depend on where
        // the last one ended. Both prefixes are needed, since "customProfile" does not start with
        // "profile".
        go(step.name.startsWith(QStringLiteral("profile")) || step.name.startsWith(QStringLiteral("customProfile"))
               ? PageLabel::profiles
               : PageLabel::tools);
        walk(step);
    }
    reportFindings();
}

// A page with a text read once at build and a title cut in a row that has
// room for it: the walk finds both, in every other language and at every
// width.
class PlantedPage final : public ui::View
{
public:
    explicit PlantedPage(QWidget *parent)
        : View(parent)
    {
        setAutoFillBackground(true);
        // A text copied out of its message once, as a screen that composes
        // its texts at build holds it: no kit widget can tell it is one.
        const QString tools = currentAppLocalizations().tools();
        _once = new TooltipText({.text = QString(tools.constData(), tools.size())}, this);
        _once->setGeometry(16, 16, 300, 24);
        _cut = new TooltipText({.text = QStringLiteral("A planted title"), .maxLines = 1, .overflow = TextOverflow::ellipsis},
                               this);
        // A row of its own fixes the room to measure: with no neighbours, roomOf gives the row's
        // 360 less a left inset of 0, so 360, while the title gets a width of 40 below.
        _row = new QWidget(this);
        _cut->setParent(_row);
        _row->setGeometry(16, 60, 360, 24);
        _cut->setGeometry(0, 0, 40, 24);
        _row->show();
        // setParent hides a widget, so the title has to be shown again; roomOf and cutWithRoom
        // skip what is not visible.
        _cut->show();
    }

private:
    TooltipText *_once;
    TooltipText *_cut;
    QWidget *_row;
};

TEST_F(Walk, APlantedTextReadOnceAndAPlantedCutTitleAreFound)
{
    // Has to be in place before stepsOf reads routeTable(). Clearing the table first leaves the
    // planted page as the one step, so every finding counted below can be tied to it.
    ScopedRoutes planted([](Routes &table) {
        table = Routes{};
        table.toolPages[ToolRoute::about] = [](QWidget *parent) { return new PlantedPage(parent); };
    });
    openShell();
    const std::vector<Step> steps = stepsOf(routeTable());
    // An ASSERT, not an EXPECT, because steps.front() on an empty list is undefined.
    ASSERT_EQ(steps.size(), 1u);
    walk(steps.front(), false);
    const QString english = AppLocalizations::lookup(MessageKey::tools);
    QStringList found;
    // The line must hold both the quoted text and the class name, so the same word shown elsewhere
    // in the shell is not counted.
    for (const QString &line : findings.oldTexts)
        if (line.contains(u'"' + english + u'"') && line.contains(QStringLiteral("PlantedPage")))
            found.append(line.section(u']', 0, 0));
    // There are four catalogues, and a text fixed in one language is out of date in the other
    // three. Equal entries are not merged, so a second line for one language would also fail this.
    EXPECT_EQ(found.size(), 3) << findings.oldTexts.join(u'\n').toStdString();
    QStringList cut;
    for (const QString &line : findings.cutTitles)
        if (line.contains(QStringLiteral("\"A planted title\"")))
            cut.append(line);
    // Asks for at least one line and no exact number, as the same cut may be found at more than
    // one width.
    EXPECT_FALSE(cut.isEmpty()) << findings.cutTitles.join(u'\n').toStdString();
    // Confirms that the step really opened a page.
    EXPECT_TRUE(findings.openedNothing.isEmpty()) << findings.openedNothing.join(u'\n').toStdString();
}

} // namespace

} // namespace routewalk
