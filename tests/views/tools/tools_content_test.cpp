/*
 * Checks the sections and rows that toolsContent derives from provider state, without building a
 * widget. ToolsFixture fills a container with overrides, writes the view size and the logs
 * setting, and keeps the content cell watched. A test then changes state through a notifier or
 * SettingsAction and reads the content again, since each read gives a separate copy. Small helpers
 * reduce that copy to ordered ids or kinds, so one comparison covers both presence and order.
 */
#include "app/views/tools/tools_content.h"

#include "app/l10n/l10n.h"
#include "app/models/profile.h"
#include "tests/support/fixed_simple_mode_flag.h"
#include "app/shell/navigation/pages_navigation.h"
#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/models/lookup_endpoints.h"
#include "app/actions/lm_account.h"
#include "app/actions/settings_action.h"
#include "app/actions/store_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/navigation_state.h"

#include "platform/cells/cells.h"

#include "tests/common/net/test_http_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace toolscontenttest {

using L = PageLabel;
using K = ToolsRowKind;
using S = ToolsSectionId;

// Computing the content needs a Ref, which a container hands to a provider's function, so the
// function is wrapped in a provider that tests can read and listen to.
const cells::Provider<ToolsContent> contentCell{"toolsContentTest", [](cells::Ref &ref) { return toolsContent(ref); }};

// The real page table with proxies, at a view width, with the logs
// setting and the simple-mode flag of the test's own.
struct ToolsFixture
{
    // Members are initialised in the order of their declaration, not of this list: english, then
    // flag from its default initialiser, then container. The container's overrides can therefore
    // take the already constructed flag. The overrides in `more` are appended to the three fixed
    // ones.
    ToolsFixture(double width, bool openLogs, bool simpleMode = false, QList<cells::Override> more = {})
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , container(QList<cells::Override>{
                        navigationTableProvider.overrideWithValue(std::shared_ptr<const PageTable>(navigation())),
                        simpleModeFlagProvider.overrideWithValue(std::shared_ptr<const SimpleModeFlag>(flag)),
                        profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1}})}
                    + more)
    {
        flag->setOn(simpleMode);
        // Binding needs the container's address, so it waits for the constructor body, although
        // the container already holds the flag through its override.
        flag->bind(&container);
        container.notifier(viewSizeProvider).setValue(ViewSize{.width = width, .height = 700});
        container.notifier(appSettingProvider).update([openLogs](AppSettingProps p) {
            p.openLogs = openLogs;
            return p;
        });
        // The callback is empty because only the subscription matters: it keeps contentCell
        // watched between a test's writes and reads.
        sub = container.listen(contentCell, [](const ToolsContent &) {});
    }

    // Returns a copy, which does not follow later writes. Call it again after each change.
    [[nodiscard]] ToolsContent content() { return container.read(contentCell); }
    [[nodiscard]] SettingsAction &settings() { return *container.read(settingsActionProvider); }

    // The English catalogue behind every label, loaded first.
    bool english;
    std::shared_ptr<FixedSimpleModeFlag> flag = std::make_shared<FixedSimpleModeFlag>();
    cells::ProviderContainer container;
    // Declared last and so destroyed first, while the container it listens to still exists.
    cells::Subscription sub;
};

// Keeps order and repeats, so comparing the list also checks the order, and counting an id in it
// reveals a section listed twice.
QList<S> sectionsOf(const ToolsContent &content)
{
    QList<S> ids;
    for (const ToolsSectionContent &section : content.sections)
        ids.append(section.id);
    return ids;
}

// The result points into `content` and is valid only while that object lives unchanged. It is null
// when no section has the id.
const ToolsSectionContent *section(const ToolsContent &content, S id)
{
    for (const ToolsSectionContent &s : content.sections)
        if (s.id == id)
            return &s;
    return nullptr;
}

QList<K> kindsOf(const ToolsSectionContent &section)
{
    QList<K> kinds;
    for (const ToolsRowContent &row : section.rows)
        kinds.append(row.kind);
    return kinds;
}

// Width 600 adds connections after requests and, with the logs open, logs at the end. Width 1200
// leaves both out even with the logs open, and simple mode drops the whole section whatever the
// logs setting says.
TEST(ToolsContent, MoreListFollowsWidthLogsAndSimpleMode)
{
    struct Case
    {
        const char *name;
        double width;
        bool openLogs;
        bool simpleMode;
        // The expected labels in order. An empty list means that the section must be absent, not
        // present without rows.
        QList<L> more;
    };
    const Case cases[] = {
        {"wide, logs open", 1200, true, false, {L::requests, L::dns, L::resources}},
        {"narrow, logs open", 600, true, false, {L::requests, L::connections, L::dns, L::resources, L::logs}},
        {"narrow, logs off", 400, false, false, {L::requests, L::connections, L::dns, L::resources}},
        {"wide, logs off", 1200, false, false, {L::requests, L::dns, L::resources}},
        {"simple mode", 1200, true, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolsFixture f(c.width, c.openLogs, c.simpleMode);
        const ToolsContent content = f.content();
        const ToolsSectionContent *more = section(content, S::more);
        if (c.more.isEmpty()) {
            EXPECT_EQ(more, nullptr);
            EXPECT_EQ(sectionsOf(content), (QList<S>{S::settings, S::other}));
            continue;
        }
        // An assertion rather than an expectation, because the pointer is dereferenced below.
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(sectionsOf(content), (QList<S>{S::more, S::settings, S::other}));
        QList<L> labels;
        for (const ToolsRowContent &row : more->rows) {
            labels.append(row.label);
            // Resources (and Logs, listed only on a narrow view) may sit in
            // a side sheet; every other page is pushed as a full page.
            EXPECT_EQ(row.forceFull, row.label != L::resources && row.label != L::logs) << int(row.label);
        }
        EXPECT_EQ(labels, c.more);
    }
}

// The account section (the account row and the simple-mode switch) stands
// first only while a service is set up, whether the build's or the user's;
// without one a user has nothing to do there. It comes and goes with the
// service. The addresses are closed ports on 127.0.0.1: nothing leaves the
// machine.
TEST(ToolsContent, TheAccountSectionShowsOnlyWithAService)
{
    const QString built = TestHttpServer::closedUrl(QStringLiteral("/built/"));
    const QString own = TestHttpServer::closedUrl(QStringLiteral("/own/"));
    // A plain http address with a host name, which the cases expect to count as no address. Alone
    // it gives no account section; set over the build's address, it leaves the build's service in
    // force.
    const QString refused = QStringLiteral("http://portal.example.test/");
    const struct
    {
        const char *name;
        QString built;
        QString user;
        bool shown;
    } cases[] = {
        {"no service", {}, {}, false},
        {"the build's", built, {}, true},
        {"the user's", {}, own, true},
        {"a refused one of the user's", {}, refused, false},
        {"a refused one of the user's over the build's", built, refused, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Each case gets a preferences file in its own temporary directory and credentials held in
        // memory, so no stored state passes between cases. `dir` is declared first and so is
        // removed last, after the fixture and the store.
        auto preferences = std::make_shared<Preferences>(
            [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
                co_return PreferencesFile::open(path);
            },
            std::make_shared<MemoryCredentialStore>());
        ToolsFixture f(1200, true, false,
                       {builtAccountPortalProvider.overrideWithValue(AccountPortalEndpoints{.apiBase = c.built}),
                        preferencesStoreProvider.overrideWithValue(preferences)});
        // The session follows the service as the sign-in gate keeps it.
        (void)f.container.read(lmAccountProvider);
        // Changes only the account portal's address and keeps the other lookup endpoints as they
        // are.
        const auto setUser = [&](const QString &address) {
            f.container.notifier(lookupEndpointsProvider).update([&](LookupEndpoints e) {
                e.accountPortal.apiBase = address;
                return e;
            });
        };
        setUser(c.user);
        const ToolsContent content = f.content();
        ASSERT_FALSE(content.sections.isEmpty());
        EXPECT_EQ(content.sections.first().id == S::account, c.shown);
        // The check above would miss an account section standing in a later place, or a second
        // one. The count rules out both.
        EXPECT_EQ(sectionsOf(content).count(S::account), c.shown ? 1 : 0);
        if (c.shown)
            EXPECT_EQ(kindsOf(content.sections.first()), (QList<K>{K::account, K::simpleMode}));
        EXPECT_TRUE(content.sections.first().isFirst);
        // A service set in the window brings the section; clearing it takes
        // it away again unless the build has one.
        setUser(own);
        EXPECT_EQ(f.content().sections.first().id, S::account);
        setUser(QString());
        // With "the build's", clearing the user's address falls back to the built one and the
        // section stays. With "the user's", nothing is left and it goes.
        EXPECT_EQ(f.content().sections.first().id == S::account, !c.built.isEmpty());
    }
}

// The first section differs between the two modes: `more` in full mode, `settings` in simple mode.
// The first-section mark must therefore follow the position, not the id. The settings rows are the
// same in both.
TEST(ToolsContent, SettingsRowsAndTheFirstSectionsGap)
{
    for (const bool simple : {false, true}) {
        ToolsFixture f(1200, true, simple);
        const ToolsContent content = f.content();
        ASSERT_FALSE(content.sections.isEmpty());
        for (qsizetype i = 0; i < content.sections.size(); ++i)
            EXPECT_EQ(content.sections[i].isFirst, i == 0);
        const ToolsSectionContent *settings = section(content, S::settings);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(kindsOf(*settings), (QList<K>{K::locale, K::theme, K::backup, K::hotKeys, K::advanced,
                                                K::customResources, K::general}));
        for (const ToolsRowContent &row : settings->rows)
            EXPECT_TRUE(row.forceFull);
    }
}

TEST(ToolsContent, DeveloperRowFollowsDeveloperMode)
{
    ToolsFixture f(1200, true);
    // The temporary content lives until the end of the full expression, so the pointer from
    // section() is still valid while kindsOf copies the kinds out.
    EXPECT_EQ(kindsOf(*section(f.content(), S::other)), (QList<K>{K::disclaimer, K::about}));
    f.settings().setDeveloperMode(true);
    EXPECT_EQ(kindsOf(*section(f.content(), S::other)), (QList<K>{K::disclaimer, K::developer, K::about}));
    f.settings().setDeveloperMode(false);
    EXPECT_EQ(kindsOf(*section(f.content(), S::other)), (QList<K>{K::disclaimer, K::about}));
}

// Covers the name shown for a stored locale, the list of choices, and the writes. A missing value
// reads "Default", and a tag without a name of its own, such as pt_BR, is shown as it is stored.
TEST(ToolsContent, LanguageTextsAndWrites)
{
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    const struct
    {
        std::optional<QString> stored;
        QString text;
    } cases[] = {
        {std::nullopt, QStringLiteral("Default")}, {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ja"), QStringLiteral("Japanese")}, {QStringLiteral("ru"), QStringLiteral("Russian")},
        {QStringLiteral("zh_CN"), QStringLiteral("Simplified Chinese")}, {QStringLiteral("pt_BR"), QStringLiteral("pt_BR")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(localeText(c.stored), c.text) << c.stored.value_or(QStringLiteral("<none>")).toStdString();
    // The order matters beyond this list: the language dialog is driven by index, where 0 stands
    // for no stored locale and 2 for ja.
    EXPECT_EQ(localeChoices(), (QList<std::optional<QString>>{std::nullopt, QStringLiteral("en"), QStringLiteral("ja"),
                                                              QStringLiteral("ru"), QStringLiteral("zh_CN")}));
    // A stored value outside the choices selects none of them.
    EXPECT_EQ(localeChoices().indexOf(std::optional<QString>(QStringLiteral("pt_BR"))), -1);

    ToolsFixture f(1200, true);
    f.settings().setLocale(QStringLiteral("ja"));
    EXPECT_EQ(f.content().locale, QStringLiteral("ja"));
    EXPECT_EQ(f.container.read(appSettingProvider).locale, QStringLiteral("ja"));

    // An equal write notifies nobody.
    int changes = 0;
    // Listening starts after the first write of ja, so that write is not counted. The subscription
    // must stay in a variable for the counting to go on.
    const auto counting = f.container.listen(appSettingProvider, [&changes](const AppSettingProps &) { ++changes; });
    f.settings().setLocale(QStringLiteral("ja"));
    EXPECT_EQ(changes, 0);

    f.settings().setLocale(std::nullopt);
    EXPECT_EQ(f.container.read(appSettingProvider).locale, std::nullopt);
    // Going from ja to no value is a real change, so the count moves from 0 to exactly 1.
    EXPECT_EQ(changes, 1);
}

} // namespace toolscontenttest
