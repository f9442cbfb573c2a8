#include "tests/views/profiles/extend/extend_test_support.h"

#include "app/views/profiles/extend/global_added_rules_page.h"

namespace extendscreenstest {

using namespace extendtest;

class ExtendScreens : public ExtendViewTest
{
protected:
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
        settleUntil([&] { return view->standardContent()->matchTarget()->content().error; });
        view->standardContent()->toggle(12);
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
    openScene(QSize(400, 600));
    auto *page = new EditGlobalAddedRules(1, navigator);
    navigator->pushRoute(std::make_unique<ui::PageRoute>(page));
    settleUntil([&] { return page->rows().size() == 2; });
    page->setEnabled(22, false);
    settleUntil([&] { return !page->content().rows.at(1).enabled; });
    settle();
    expectBoth(QStringLiteral("global-rules-narrow"));
    closeScene();

    awaitTask(RulesDao(db()).delRules({21, 22}));
    openScene(QSize(400, 600));
    page = new EditGlobalAddedRules(1, navigator);
    navigator->pushRoute(std::make_unique<ui::PageRoute>(page));
    settleUntil([&] { return !page->content().loading; });
    settle();
    expectBoth(QStringLiteral("global-rules-empty-narrow"));
}

} // namespace extendscreenstest
