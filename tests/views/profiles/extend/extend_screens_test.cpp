/*
 * Compares the extend view, its match target sheet and the global rules page with reference
 * pictures, at a narrow and a wide size and in light and dark. Each test stores its data once and
 * then opens a new scene for each size, so both sizes show the same state. Before a picture is
 * taken the test waits for the content it depends on, since a picture of a half-loaded page would
 * not match. The names join screen, size and brightness, as in "standard-narrow-dark".
 */
#include "tests/views/profiles/extend/extend_test_support.h"

#include "app/providers/state/profile_state.h"
#include "app/views/profiles/extend/edit_global_added_rules.h"
#include "app/views/profiles/extend/match_target_item.h"
#include "app/views/profiles/extend/rule_editors.h"
#include "app/views/shared/form/rule_item.h"
#include "app/views/profiles/extend/script_content.h"
#include "app/views/profiles/extend/extend_title.h"

namespace extendscreenstest {

using namespace extendtest;

class ExtendScreens : public ExtendViewTest
{
protected:
    // Takes both pictures of the scene as it stands, so the caller must have settled it. It ends
    // in light again, leaving the brightness as the next step expects it.
    void expectBoth(const QString &name)
    {
        scene->setBrightness(colour::Brightness::light);
        scene->expectLooksLike(name + QStringLiteral("-light"));
        scene->setBrightness(colour::Brightness::dark);
        scene->expectLooksLike(name + QStringLiteral("-dark"));
        scene->setBrightness(colour::Brightness::light);
    }
};

TEST_F(ExtendScreens, StandardModeWithASelectionAndAnUnknownMatchTarget)
{
    storeProfile(fileProfile(1, QStringLiteral("Home")).copyWith([](Profile &p) { p.matchTarget = "Old group"; }));
    storeRule(keyedRule(11, "DOMAIN-SUFFIX,example.com,DIRECT", "a1"), 1);
    storeRule(keyedRule(12, "IP-CIDR,10.0.0.0/8,REJECT,no-resolve", "a2"), 1);
    storeRule(keyedRule(13, "DOMAIN-KEYWORD,tracker,MATCH", "a3"), 1);
    for (const auto &[size, name] : {std::pair{QSize(400, 760), "standard-narrow"},
                                     std::pair{QSize(1000, 700), "standard-wide"}}) {
        openScene(size);
        openView(1, size);
        // The error appears only once the configuration is there to check "Old group" against, so
        // this also waits for the loading to finish.
        settleUntil([&] { return view->standardContent()->matchTarget()->content().error; });
        settleUntil([&] { return view->standardContent()->content().rows.size() == 3; });
        // Rule 12 is the middle one, so the picture has a selected row between two plain ones, and
        // the wait below looks at index 1.
        view->standardContent()->toggle(12);
        settleUntil([&] { return view->standardContent()->content().rows.at(1).selected; });
        settle();
        expectBoth(QString::fromLatin1(name));
        closeScene();
    }
}

TEST_F(ExtendScreens, EditGlobalRulesWithSwitchesAndEmpty)
{
    storeProfile(fileProfile(1, QStringLiteral("Home")));
    storeRule(keyedRule(21, "DOMAIN-SUFFIX,ads.example,REJECT", "a1"), std::nullopt);
    storeRule(keyedRule(22, "GEOIP,LAN,DIRECT", "a2"), std::nullopt);
    // Leaves the scene open and returns the page inside it; each pass closes that scene itself
    // before opening the next size.
    const auto openPage = [&](QSize size) {
        openScene(size);
        auto *page = makeScreen<EditGlobalAddedRules>(1, navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page));
        settleUntil([&] { return !page->content().loading; });
        return page;
    };
    for (const auto &[size, name] : {std::pair{QSize(400, 600), "narrow"}, std::pair{QSize(1000, 600), "wide"}}) {
        EditGlobalAddedRules *page = openPage(size);
        settleUntil([&] { return page->rows().size() == 2; });
        // Off from the first pass on: the wide pass finds it so.
        page->setEnabled(22, false);
        settleUntil([&] { return !page->content().rows.at(1).enabled; });
        settle();
        expectBoth(QStringLiteral("global-rules-") + QString::fromLatin1(name));
        // Rule 22's switch has to be stored before this scene ends, because the wide pass reads it
        // back from the database.
        drain();
        closeScene();
    }

    // Runs after the pictures with rows are done, as it leaves no global rule for the passes
    // below.
    awaitTask(RulesDao(db()).delRules({21, 22}));
    for (const auto &[size, name] : {std::pair{QSize(400, 600), "narrow"}, std::pair{QSize(1000, 600), "wide"}}) {
        openPage(size);
        settle();
        expectBoth(QStringLiteral("global-rules-empty-") + QString::fromLatin1(name));
        closeScene();
    }
}

TEST_F(ExtendScreens, TheMatchTargetSheetWithTheTargetMarked)
{
    configYaml = R"(proxies:
  - {name: node-1, type: ss, server: 127.0.0.1, port: 1080, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: Auto, type: url-test, proxies: [node-1], url: "http://127.0.0.1/", interval: 300}
)";
    // A built-in target, so that the half-open narrow sheet shows the mark.
    storeProfile(fileProfile(1, QStringLiteral("Home")).copyWith([](Profile &p) { p.matchTarget = "DIRECT"; }));
    for (const auto &[size, name] : {std::pair{QSize(400, 760), "match-sheet-narrow"},
                                     std::pair{QSize(1000, 700), "match-sheet-wide"}}) {
        openScene(size);
        openView(1, size);
        // The sheet takes its groups and proxies from the configuration; opened earlier, it could
        // lack Auto and node-1.
        settleUntil([&] { return scene->container().read(clashConfigProvider(1)).hasValue(); });
        view->standardContent()->matchTarget()->select();
        settle();
        expectBoth(QString::fromLatin1(name));
        closeScene();
    }
}

TEST_F(ExtendScreens, ScriptModeWithAChosenScript)
{
    // The scripts are stored first, so that script 6 exists when the profile names it as its
    // choice.
    storeTwoScripts();
    storeProfile(fileProfile(1, QStringLiteral("Home")).copyWith([](Profile &p) {
        p.extendType = ExtendType::script;
        p.scriptId = 6;
    }));
    for (const auto &[size, name] : {std::pair{QSize(400, 600), "script-narrow"},
                                     std::pair{QSize(1000, 600), "script-wide"}}) {
        openScene(size);
        openView(1, size);
        // The script content may not exist yet, so the null check has to stand before the options
        // are counted.
        settleUntil([&] { return view->scriptContent() && view->scriptContent()->options().size() == 2; });
        settle();
        expectBoth(QString::fromLatin1(name));
        closeScene();
    }
}

} // namespace extendscreenstest
