#pragma once

// The walk over the route table: the application's shell (the home page on
// the root navigator, under the real theme manager, so that the look is
// made in the kit's UI family and in the loaded locale) over a real
// database file with a subscription, a file profile and a custom profile
// with groups, rules, custom proxies and rule providers, the stand-in core,
// the real dialogs, and every screen of the route table.
//
// Each step opens one route (or one thing a screen's own rows open), then
// reads what the window shows after a switch to each language and back to
// English, and measures the titles at three widths. A text of another
// catalogue than the current one, a title cut although its row had room,
// and a route that opened nothing are findings.

#include "tests/shell/walk/shown_texts.h"
#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/manager/theme_manager.h"
#include "app/models/log.h"
#include "app/page_factories.h"
#include "app/views/home/home_page.h"
#include "app/shell/navigation/pages_navigation.h"
#include "app/shell/navigation/routes.h"
#include "app/ui_services/dialog_service.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/providers/settings_cells.h"
#include "app/state/global_state.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/sheets/sheet.h"
#include "app/views/dashboard/dashboard_registry.h"

#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/providers/state/state_test_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <vector>

namespace routewalk {

using customprofiletest::CustomParts;
using customprofiletest::customProfile;
using customprofiletest::httpProxy;
using customprofiletest::selectGroup;

// The languages after the first, in the order the walk switches to them,
// with the name of their catalogue.
struct Language
{
    Locale locale;
    QString catalogue;
};
inline std::vector<Language> languages()
{
    return {{Locale(QStringLiteral("ja")), QStringLiteral("ja")},
            {Locale(QStringLiteral("ru")), QStringLiteral("ru")},
            {Locale(QStringLiteral("zh"), QStringLiteral("CN")), QStringLiteral("zh_CN")},
            {Locale(QStringLiteral("en")), QStringLiteral("en")}};
}

inline constexpr int kWidths[] = {400, 800, 1280};
inline constexpr int kHeight = 820;

class Walk;

// One thing the walk opens: a route of the table, by the name of its entry.
struct Step
{
    QString name;
    std::function<void(Walk &)> open;
};

// Each finding once, by what it is and where.
struct Findings
{
    QStringList oldTexts;
    QStringList cutTitles;
    QStringList openedNothing;

    void addOld(const QString &step, const QString &language, const OldText &old)
    {
        add(oldTexts, QStringLiteral("%1 [%2]: \"%3\" is %4's %5, at %6")
                          .arg(step, language, old.shown.text, old.language, old.key, old.shown.where));
    }
    void addCut(const QString &step, const QString &language, int width, const CutTitle &cut)
    {
        add(cutTitles, QStringLiteral("%1 [%2, %3 px]: \"%4\" cut at %5 px though %6 of %7 px fit it, at %8")
                           .arg(step, language)
                           .arg(width)
                           .arg(cut.text)
                           .arg(cut.width)
                           .arg(cut.natural)
                           .arg(cut.room)
                           .arg(cut.where));
    }
    static void add(QStringList &list, const QString &line)
    {
        if (!list.contains(line))
            list.append(line);
    }
};

class Walk : public customprofiletest::CustomProfileTest
{
public:
    static constexpr qint64 kSubscription = 1;
    static constexpr qint64 kFile = 2;
    static constexpr qint64 kCustom = 3;

    void SetUp() override
    {
        CustomProfileTest::SetUp();
        // The about page and the update check read the program's version.
        if (!globalState().hasPackageInfo())
            globalState().setPackageInfo(PackageInfo{QStringLiteral("Larkmoor"), QStringLiteral("1.4.2"), QStringLiteral("7")});
        installDialogs(std::make_shared<DialogService>());
        _tableBefore = routeTable();
        installPageFactories();
        storeProfiles();
    }
    void TearDown() override
    {
        closeShell();
        (void)installRoutes(std::move(_tableBefore));
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        CustomProfileTest::TearDown();
    }

    // A subscription updated a few minutes ago with its traffic and expiry,
    // a file profile and a custom profile with two groups, rules, two custom
    // proxies (one dialing through the other) and a rule provider.
    void storeProfiles()
    {
        const QDateTime now = QDateTime::currentDateTime();
        Profile subscription = Profile::normal(QStringLiteral("Daily lines"), QStringLiteral("https://example.com/sub"));
        subscription.id = kSubscription;
        subscription.lastUpdateDate = now.addSecs(-600);
        subscription.subscriptionInfo = SubscriptionInfo{.upload = 3 << 20,
                                                         .download = 700 << 20,
                                                         .total = qint64(50) << 30,
                                                         .expire = now.addDays(40).toSecsSinceEpoch()};
        subscription.currentGroupName = QStringLiteral("Tokyo lines");
        Profile file = Profile::normal(QStringLiteral("Office file"));
        file.id = kFile;
        file.lastUpdateDate = now.addSecs(-30);
        for (const Profile &p : {subscription, file}) {
            awaitTask(ProfilesDao(db(), keys).put(p));
            filetest::put(awaitTask(appPath().getProfilePath(p.id)),
                          "mixed-port: 7890\nproxies:\n  - {name: Tokyo 1, type: http, server: 127.0.0.1, port: 8080}\n"
                          "proxy-groups:\n  - {name: Tokyo lines, type: select, proxies: [Tokyo 1, DIRECT]}\n"
                          "rules:\n  - DOMAIN-SUFFIX,example.com,Tokyo lines\n  - MATCH,DIRECT\n");
        }
        CustomParts parts;
        parts.groups = {selectGroup(31, QStringLiteral("Tokyo lines"), {QStringLiteral("Relay one")}),
                        selectGroup(32, QStringLiteral("Streaming lines"), {QStringLiteral("Relay two"), QStringLiteral("DIRECT")})};
        parts.rules = {Rule::parse(QStringLiteral("DOMAIN-SUFFIX,example.com,Tokyo lines"), 51),
                       Rule::parse(QStringLiteral("RULE-SET,ads,REJECT"), 52),
                       Rule::parse(QStringLiteral("MATCH,DIRECT"), 53)};
        parts.ruleProviders = {ClashProvider{.id = 61, .label = QStringLiteral("ads"),
                                             .url = QStringLiteral("https://example.com/ads.yaml")}};
        parts.proxies = {httpProxy(41, QStringLiteral("Relay one"), 8081, QStringLiteral("a0")),
                         httpProxy(42, QStringLiteral("Relay two"), 8082, QStringLiteral("a1"))};
        parts.dialers.insert(42, QStringLiteral("Relay one"));
        storeCustom(customProfile(kCustom, QStringLiteral("Home custom")), parts);
    }

    // The shell at `width`: the theme manager over the root navigator whose
    // first page is the home page, on the dashboard with every card.
    void openShell(int width = 1280)
    {
        closeShell();
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("route_walk"),
            ScreenScene::Options{.overrides = navigationOverrides() + QList<cells::Override>{
                optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys}),
                coreHandlerProvider.overrideWithValue(core.get()),
                setupActionProvider.overrideWith([](cells::Ref &ref) {
                    return std::shared_ptr<SetupAction>(std::make_shared<customprofiletest::CountingSetupAction>(ref.container()));
                }),
            }});
        _settings = scene->container().listen(appSettingProvider, [](const AppSettingProps &) {});
        auto &container = scene->container();
        container.notifier(appSettingProvider).update([](AppSettingProps p) {
            p.dashboardWidgets = allDashboardWidgets();
            return p;
        });
        container.notifier(currentProfileIdProvider).setValue(kSubscription);
        container.notifier(groupsProvider)
            .setValue({statetest::group(QStringLiteral("Tokyo lines"), statetest::members({QStringLiteral("Tokyo 1"), QStringLiteral("Osaka 2")})),
                       statetest::group(QStringLiteral("Streaming lines"), statetest::members({QStringLiteral("London 3")}))});
        for (const auto &[level, payload] :
             std::vector<std::pair<LogLevel, QString>>{{LogLevel::info, QStringLiteral("[TCP] 127.0.0.1:50000 --> example.com:443")},
                                                       {LogLevel::warning, QStringLiteral("dial tcp: i/o timeout")},
                                                       {LogLevel::error, QStringLiteral("connect refused")},
                                                       {LogLevel::debug, QStringLiteral("[DNS] example.com --> 93.184.216.34")}})
            container.notifier(logsProvider).add(std::make_shared<const Log>(Log{.logLevel = level, .payload = payload}));

        navigator = new ui::Navigator;
        cells::provideContainer(navigator, container);
        _theme = new ThemeManager(container, &scene->window(), navigator, [] { return 1.0; });
        scene->mount(_theme.data(), QSize(width, kHeight));
        _home = makeScreen<HomePage>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(_home));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        settleUntil([&] { return !container.read(profilesProvider).isEmpty(); });
        settleUntil([&] { return _home->viewOf(PageLabel::dashboard) != nullptr; });
        settle();
    }
    void closeShell()
    {
        if (!scene)
            return;
        _settings = {};
        root.reset();
        delete _theme.data();
        scene->settle();
        runPosted();
        scene.reset();
        drain();
    }

    [[nodiscard]] HomePage *home() const { return _home; }
    [[nodiscard]] QList<ProxyGroup> groupsOf(qint64 profileId) { return storedGroups(profileId); }
    [[nodiscard]] QWidget &window() { return scene->window(); }
    [[nodiscard]] cells::ProviderContainer &cells() { return scene->container(); }
    [[nodiscard]] Profile profileOf(qint64 id)
    {
        for (const Profile &p : cells().read(profilesProvider))
            if (p.id == id)
                return p;
        ADD_FAILURE() << "no profile " << id;
        return Profile{};
    }

    // The page of `label`: on the home page when it is a destination,
    // else pushed as the tools page's row pushes it.
    void showPage(PageLabel label)
    {
        const QList<NavigationItem> &items = _home->content().items;
        if (std::any_of(items.begin(), items.end(), [label](const NavigationItem &item) { return item.label == label; })) {
            go(label);
            return;
        }
        // Made under the page that opens it, as the tools page's rows make
        // theirs, so that it finds the state while it is built.
        const QPointer<QWidget> opener = context();
        cells::spawn(sheets::showExtend(opener, [label, opener](QWidget *) { return routes::page(label, opener); },
                                        ExtendProps{.forceFull = true}),
                     QStringLiteral("walked page"));
    }
    void go(PageLabel label)
    {
        cells().notifier(currentPageLabelProvider).setValue(label);
        settleUntil([&] { return _home->viewOf(label) != nullptr; });
        settle();
    }
    // The page the user is on: the context of a route opened from it.
    [[nodiscard]] QWidget *context()
    {
        const PageLabel label = cells().read(currentPageLabelProvider);
        QWidget *view = _home->viewOf(label);
        return view ? view : _home.data();
    }

    // Runs what waits: frames, posted events, the database's answers.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            scene->settle();
            runPosted();
        }
        drain();
        scene->settle();
        runPosted();
    }
    // Settles until `condition`, for at most `limitMs` of the event loop.
    bool settleFor(const std::function<bool()> &condition, int limitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > limitMs)
                return false;
            settle();
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    // Every route of every navigator in the window, and the popups: what
    // changes when something opens.
    [[nodiscard]] std::vector<ui::Route *> openRoutes()
    {
        std::vector<ui::Route *> all;
        for (ui::Navigator *n : window().findChildren<ui::Navigator *>())
            for (ui::Route *route : n->routes())
                if (!route->isFirst())
                    all.push_back(route);
        return all;
    }

    void switchTo(const Locale &locale)
    {
        (void)AppLocalizations::load(locale);
        cells().notifier(loadedLocaleProvider).setValue(QLocale(locale.localeName()));
        settle();
    }
    void resize(int width)
    {
        scene->resize(QSize(width, kHeight));
        settle();
        // The layout of a new width may rebuild the pages and move what
        // they held.
        settle();
    }

    // Closes everything above the first route of each navigator, the
    // innermost first.
    void closeAll()
    {
        for (int round = 0; round < 4 && !openRoutes().empty(); ++round) {
            QList<ui::Navigator *> navigators = window().findChildren<ui::Navigator *>();
            std::reverse(navigators.begin(), navigators.end());
            for (ui::Navigator *n : navigators)
                if (n->canPop())
                    n->popUntil([](const ui::Route &route) { return route.isFirst(); });
            settle();
        }
        settleFor([&] { return openRoutes().empty(); }, 3000);
    }

    // Reads the window in every language and measures its titles at the
    // width it has now.
    void check(const QString &step, int width)
    {
        for (const Language &language : languages()) {
            switchTo(language.locale);
            readTexts(step, language.catalogue);
            readMenus(step, language.catalogue);
        }
        measure(step, width);
    }
    // The titles cut at `width`, in Russian (the longest texts) and English.
    void measure(const QString &step, int width)
    {
        for (const Language &language : {languages()[1], languages()[3]}) {
            switchTo(language.locale);
            for (const CutTitle &cut : cutTitles(&window()))
                findings.addCut(step, language.catalogue, width, cut);
        }
    }
    void readTexts(const QString &step, const QString &catalogue)
    {
        for (const ShownText &text : shownTexts(&window()))
            if (const std::optional<OldText> old = oldLanguageOf(text, catalogue))
                findings.addOld(step, catalogue, *old);
    }
    // The context menus shown, each opened in turn: their entries are read
    // as the menu shows them.
    void readMenus(const QString &step, const QString &catalogue)
    {
        const auto before = openRoutes().size();
        for (ContextMenuRegion *region : testsupport::descendantsOf<ContextMenuRegion>(&window())) {
            if (!shown(region) || !region->enabled() || region->visibleRegion().isEmpty())
                continue;
            if (!region->openAtRow())
                continue;
            settle();
            readTexts(step + QStringLiteral(" (context menu)"), catalogue);
            closeTop(before);
            break;
        }
    }
    void closeTop(size_t keep)
    {
        for (int round = 0; round < 4 && openRoutes().size() > keep; ++round) {
            const std::vector<ui::Route *> routes = openRoutes();
            if (ui::Navigator *n = routes.back()->navigator())
                n->pop();
            settle();
        }
    }

    // Opens `step` at the widest width, reads and measures what it opened,
    // then what each of the opened screen's own rows opens, and closes it
    // all; then opens it again at each narrower width, as a user in a
    // window of that width opens it, and measures it there.
    void walk(const Step &step, bool rows = true)
    {
        SCOPED_TRACE(step.name.toStdString());
        const int widest = kWidths[std::size(kWidths) - 1];
        if (!open(step, widest))
            Findings::add(findings.openedNothing, step.name);
        check(step.name, widest);
        if (rows)
            walkRows(step.name, widest, true);
        closeAll();
        switchTo(Locale(QStringLiteral("en")));
        for (const int width : kWidths) {
            if (width == widest)
                continue;
            if (open(step, width)) {
                measure(step.name, width);
                switchTo(Locale(QStringLiteral("en")));
                if (rows)
                    walkRows(step.name, width, false);
            }
            closeAll();
            switchTo(Locale(QStringLiteral("en")));
        }
        resize(widest);
    }
    // Opens `step` in a window of `width`; whether it opened a route (a
    // page of the home page opens none).
    bool open(const Step &step, int width)
    {
        resize(width);
        const std::vector<ui::Route *> before = openRoutes();
        step.open(*this);
        // A page of the home page opens no route: a short look. Any other
        // step must open one, which a loaded machine may take long to do;
        // the wait ends as soon as it is there.
        const bool homePage = step.name.startsWith(QStringLiteral("pages."));
        const bool opened = settleFor([&] { return openRoutes() != before; }, homePage ? 3000 : 60000);
        settle();
        return opened || homePage;
    }

    // The rows of the screen on top that open a page or a dialog, each
    // opened, read in every language when `read`, measured at the window's
    // `width` and closed.
    void walkRows(const QString &step, int width, bool read)
    {
        // The screen the step opened; its rows alone are walked.
        const QPointer<QWidget> screen = topScreen();
        if (!screen)
            return;
        const size_t keep = openRoutes().size();
        for (int i = 0;; ++i) {
            QList<ListItem *> rows;
            for (ListItem *row : testsupport::descendantsOf<ListItem>(screen))
                if (shown(row) && (row->behaviour() == ListItem::Behaviour::open || row->behaviour() == ListItem::Behaviour::input
                                   || row->behaviour() == ListItem::Behaviour::options))
                    rows.append(row);
            if (i >= rows.size())
                break;
            ListItem *row = rows[i];
            const QString name = step + QStringLiteral(" > row ") + QString::number(i);
            const std::vector<ui::Route *> before = openRoutes();
            row->tap();
            if (settleFor([&] { return openRoutes() != before; }, 2000)) {
                settle();
                if (read) {
                    for (const Language &language : languages()) {
                        switchTo(language.locale);
                        readTexts(name, language.catalogue);
                    }
                }
                for (const CutTitle &cut : cutTitles(&window()))
                    findings.addCut(name, QStringLiteral("en"), width, cut);
            }
            closeTop(keep);
            if (!screen)
                break;
        }
    }
    // The page of the topmost route opened, else the page the user is on.
    [[nodiscard]] QWidget *topScreen()
    {
        const std::vector<ui::Route *> routes = openRoutes();
        if (!routes.empty())
            return routes.back()->page();
        return context();
    }

    // Fails for every finding: each old-language text, each title cut
    // where its line had room, each step that opened nothing.
    void reportFindings()
    {
        for (const QString &line : findings.oldTexts)
            ADD_FAILURE() << "old-language text: " << line.toStdString();
        for (const QString &line : findings.cutTitles)
            ADD_FAILURE() << "cut title: " << line.toStdString();
        for (const QString &line : findings.openedNothing)
            ADD_FAILURE() << "opened nothing: " << line.toStdString();
    }

    Findings findings;

protected:
    QPointer<ThemeManager> _theme;
    QPointer<HomePage> _home;
    cells::Subscription _settings;
    Routes _tableBefore;
};

// The steps of a table: every entry of its maps (a page, sheet page, tool,
// tool page and network sheet is walked for every key it holds) and every
// filled entry of its fixed fields.
std::vector<Step> stepsOf(const Routes &table);

} // namespace routewalk
