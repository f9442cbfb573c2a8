#pragma once

// What the tests of the resource actions share: a setup action that records
// the applies asked of it, the stand-in core as a real child over the real
// controller, and a current custom profile with stored rules.

#include "app/core/core_controller.h"
#include "app/models/clash_config/rule.h"
#include "app/models/profile.h"
#include "app/actions/setup_action.h"
#include "app/providers/profiles.h"
#include "app/providers/rules.h"
#include "app/providers/settings_cells.h"
#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>


namespace resourcestest {

class RecordingSetup : public SetupAction
{
public:
    using SetupAction::SetupAction;

    void applyProfileDebounce(ApplyProfileDebounceOptions options = {}) override { forces.append(options.force); }

    // The force flag of each apply asked for.
    QList<bool> forces;
};

// Overrides the setup action with a RecordingSetup kept in `into`.
inline cells::Override recordingSetup(std::shared_ptr<RecordingSetup> &into)
{
    return setupActionProvider.overrideWith([&into](cells::Ref &ref) {
        into = std::make_shared<RecordingSetup>(ref.container());
        return std::static_pointer_cast<SetupAction>(into);
    });
}

// The stand-in core, started once for a suite and initialised in the
// test's private home (the app's home folder).
class SharedCore
{
public:
    static CoreController &start(const QString &name)
    {
        coretest::ensureTenlow();
        auto &held = instance();
        if (!held) {
            held = std::make_unique<CoreController>(coretest::standInCore(name));
            EXPECT_EQ(awaitTask(held->start()).outcome, CoreLifecycleOutcome::applied);
            EXPECT_TRUE(awaitTask(held->init(14)));
        }
        return *held;
    }
    static void stop()
    {
        auto &held = instance();
        if (held)
            (void)awaitTask(held->close());
        held.reset();
    }

private:
    static std::unique_ptr<CoreController> &instance()
    {
        static std::unique_ptr<CoreController> core;
        return core;
    }
};

// Stores a custom profile with `rules`, makes it current and waits until the
// rows are in the table.
inline Profile currentCustomProfile(cells::ProviderContainer &cells, const QStringList &rules,
                                    const std::function<qint64()> &profileRows)
{
    const Profile profile = Profile::custom(QStringLiteral("custom"));
    cells.notifier(profilesProvider).put(profile);
    cells.notifier(currentProfileIdProvider).setValue(profile.id);
    EXPECT_TRUE(spinUntil([&] { return profileRows() > 0; }));
    QList<Rule> parsed;
    for (const QString &line : rules)
        parsed.append(Rule::parse(line));
    cells.notifier(profileRulesProvider(profile.id)).setAll(parsed);
    return profile;
}

} // namespace resourcestest
