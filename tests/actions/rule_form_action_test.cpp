// The rule form's writer over a real store: a save whose form goes while
// the profile's rules still load.

#include "tests/actions/custom_profile_action_support.h"

#include "app/actions/rule_form_action.h"
#include "app/database/rules_dao.h"
#include "app/models/clash_config/rule.h"

namespace ruleformactiontest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;

constexpr qint64 kProfile = 71;

class RuleFormActionTest : public CustomProfileActionTest
{
};

// The program ends with a rule form open while its save waits for the
// profile's rules: the writer goes with the form's scope, and the save,
// resumed once the rules arrive, stores nothing rather than writing
// through the writer it no longer has.
TEST_F(RuleFormActionTest, ASaveWhoseFormWentWhileTheRulesLoadedStoresNothing)
{
    storeCustom(customProfile(kProfile, u"Mine"_s));
    openCells();
    Rule rule;
    rule.ruleAction = RuleAction::DOMAIN;
    rule.content = u"example.com"_s;
    rule.ruleTarget = u"DIRECT"_s;
    auto scope = std::make_unique<cells::ProviderContainer>(cells(), ruleFormScope(rule, kProfile));
    // The rules have not been read: the save waits for the store.
    QCoro::Task<RuleSaveResult> saving = scope->read(ruleFormActionProvider)->save();
    scope.reset();
    EXPECT_EQ(awaitTask(std::move(saving)), RuleSaveResult{});
    drainDatabase(db());
    EXPECT_TRUE(awaitTask(RulesDao(db()).queryProfileRules(kProfile).get()).isEmpty());
}

} // namespace ruleformactiontest
