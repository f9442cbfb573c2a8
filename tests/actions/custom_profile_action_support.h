#pragma once

// The custom profile's parts over a real store and the stand-in core, for
// the actions that write them: a setup action that counts its re-applies
// instead of applying, the parts of a custom profile (groups, rules, custom
// proxies, dialers, rule providers) stored straight into the database, and
// a fixture whose cells run over that store and the started core. The
// editor's screen tests build their scenes on the same parts.

#include "app/actions/setup_action.h"
#include "app/common/files/app_path.h"
#include "app/common/files/rule_provider_files.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_service.h"
#include "app/database/model_mapping.h"
#include "app/database/profiles_dao.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/foundation/text/message_lookup.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/proxy_dialer.h"
#include "app/models/rule_provider.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"

#include "tests/core/core_test_support.h"
#include "tests/database/database_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/recording_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace customprofiletest {

class CountingSetupAction final : public SetupAction
{
public:
    using SetupAction::SetupAction;
    void autoApplyProfile() override { ++autoApplies; }
    int autoApplies = 0;
};

// What a custom profile holds besides its row.
struct CustomParts
{
    QList<ProxyGroup> groups;
    QList<Rule> rules;
    // Application-wide.
    QList<CustomProxy> proxies;
    // Custom-proxy id to the name it dials through.
    OrderedMap<qint64, QString> dialers;
    // Application-wide rule providers; `withFiles` writes each one's file
    // into the core home.
    QList<ClashProvider> ruleProviders;
    bool withFiles = true;
};

inline Profile customProfile(qint64 id, const QString &label)
{
    Profile p = Profile::custom(label);
    p.id = id;
    return p;
}

inline ProxyGroup selectGroup(qint64 id, const QString &name, QList<QString> proxies,
                              std::optional<QList<QString>> use = std::nullopt)
{
    return ProxyGroup{.id = id, .name = name, .proxies = std::move(proxies), .use = std::move(use)};
}

inline CustomProxy httpProxy(qint64 id, const QString &name, int port = 8080, const QString &order = QStringLiteral("a0"))
{
    return CustomProxy{.id = id,
                       .definition = JsonMap(Json{{"name", name.toStdString()},
                                                  {"type", "http"},
                                                  {"server", "127.0.0.1"},
                                                  {"port", port}}),
                       .order = order};
}

// A shadowsocks proxy, a type the core writes share links for.
inline CustomProxy ssProxy(qint64 id, const QString &name, const QString &order)
{
    return CustomProxy{.id = id,
                       .definition = JsonMap(Json{{"name", name.toStdString()},
                                                  {"type", "ss"},
                                                  {"server", "127.0.0.1"},
                                                  {"port", 8388},
                                                  {"cipher", "aes-128-gcm"},
                                                  {"password", "p"}}),
                       .order = order};
}

// Stores the profile row and its parts.
inline void storeCustomProfile(Database &db, AgeSecretKeys &keys, const Profile &profile, const CustomParts &parts = {})
{
    awaitTask(ProfilesDao(db, keys).put(profile));
    QList<ProxyGroup> groups;
    for (ProxyGroup group : parts.groups) {
        group.profileId = profile.id;
        groups.append(group);
    }
    QList<ProxyDialer> dialers;
    parts.dialers.forEach([&](const qint64 &proxyId, const QString &target) {
        dialers.append(ProxyDialer{.profileId = profile.id, .proxyId = proxyId, .target = target});
    });
    Batch batch;
    ProxyGroupsDao(db).putAllWithBatch(batch, groups);
    CustomProxiesDao(db).putAllWithBatch(batch, parts.proxies);
    ProxyDialersDao(db).putAllWithBatch(batch, dialers);
    ClashProvidersDao(db).putAllWithBatch(batch, parts.ruleProviders);
    awaitTask(db.runBatch(batch));
    for (const Rule &rule : parts.rules)
        awaitTask(RulesDao(db).putRule(rule, profile.id));
    if (parts.withFiles)
        for (const ClashProvider &provider : parts.ruleProviders)
            filetest::put(awaitTask(ClashProviderExt::path(provider)), "payload: []\n");
}

inline QList<ProxyGroup> storedGroupsIn(Database &db, qint64 profileId)
{
    return awaitTask(ProxyGroupsDao(db).query(profileId).get());
}

// Waits until the database has run everything sent to it so far.
inline void drainDatabase(Database &db)
{
    awaitTask(db.customSelect(QStringLiteral("SELECT 1"), {}, {}).get());
}

// Cells over a real store and the stand-in core started as a child
// process, with the counting setup action; the texts the actions write read
// in English where a test checks them, else as their key.
class CustomProfileActionTest : public providertest::CellsOverDatabaseTest
{
protected:
    void SetUp() override
    {
        installMessageLookup(&englishText);
        dialogsBefore = installDialogs(recordingDialogs);
        core = std::make_unique<CoreController>(coretest::standInCore(QStringLiteral("custom-profile-action")));
        ASSERT_EQ(awaitTask(core->start()).outcome, CoreLifecycleOutcome::applied);
    }
    void TearDown() override
    {
        if (hasCells) {
            drain();
            dropCells();
        }
        installDialogs(dialogsBefore);
        if (core)
            awaitTask(core->close());
        installMessageLookup({});
    }

    void storeCustom(const Profile &profile, const CustomParts &parts = {})
    {
        storeCustomProfile(db(), keys, profile, parts);
    }
    [[nodiscard]] QList<ProxyGroup> storedGroups(qint64 profileId) { return storedGroupsIn(db(), profileId); }
    void drain() { drainDatabase(db()); }

    // The cells over the store and the core, once the stored profiles (at
    // least one) have loaded.
    cells::ProviderContainer &openCells()
    {
        hasCells = true;
        cells::ProviderContainer &made = cells({
            coreHandlerProvider.overrideWithValue(core.get()),
            setupActionProvider.overrideWith([this](cells::Ref &ref) {
                auto counting = std::make_shared<CountingSetupAction>(ref.container());
                setup = counting.get();
                return std::shared_ptr<SetupAction>(counting);
            }),
        });
        waitUntil([&] { return !made.read(profilesProvider).isEmpty(); });
        return made;
    }
    void waitUntil(const std::function<bool()> &condition) { EXPECT_TRUE(spinUntil(condition)); }

    static QString englishText(const QString &key, const QVariantList &args)
    {
        const auto arg = [&](int i) { return i < args.size() ? args.at(i).toString() : QString(); };
        if (key == u"shareLinksInvalid")
            return QStringLiteral("No proxy could be read from the links");
        if (key == u"singleShareLinkOnly")
            return QStringLiteral("Enter one link here; edit several from the quick edit of the list");
        if (key == u"lineIssueTip")
            return QStringLiteral("Line ") + arg(0) + QStringLiteral(": ") + arg(1);
        if (key == u"providerInUse")
            return arg(0) + QStringLiteral(" is still used by ") + arg(1)
                   + QStringLiteral(", which will not work properly once it is deleted. Are you sure you want to "
                                    "delete it?");
        return key;
    }

    std::shared_ptr<RecordingDialogs> recordingDialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<Dialogs> dialogsBefore;
    CountingSetupAction *setup = nullptr;
    std::unique_ptr<CoreController> core;
    bool hasCells = false;
};

} // namespace customprofiletest
