/*
 * Checks how a legacy settings document becomes current settings, rows and data files. Each test
 * hands JSON text to the fixture, which runs the conversion on a temporary data folder, and then
 * looks at the returned data and the files in that folder. Legacy text ids are replaced by new
 * numeric ones through one map, so many checks follow a reference, such as a profile's script or a
 * disabled rule, to the new id. The last tests run the conversion again with the earlier map, and
 * on a worker.
 */
#include "app/common/files/app_path.h"
#include "app/startup_data/migration/legacy_conversion.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using namespace filetest;

class LegacyConversionTest : public ::testing::Test
{
protected:
    // Passes the data folder for both folder arguments, so legacy files and converted ones lie
    // side by side. This form returns the data alone; the form with an id map, used further down,
    // also returns the ids.
    MigrationData convert(const char *document)
    {
        return migrateLegacyConfigNow(Json::parse(document), home, home);
    }

    // The converted settings document.
    static const Json &settingsOf(const MigrationData &data) { return data.configMap->json(); }

    // Finds a profile by label because its id is new in each run. The pointer leads into `data`
    // and is valid only as long as that lives; it is null when no label matches, so tests check it
    // before use.
    static const Profile *profileLabelled(const MigrationData &data, const char *label)
    {
        for (const Profile &p : data.profiles) {
            if (p.label == QLatin1String(label))
                return &p;
        }
        return nullptr;
    }

    // Every file below `root`, relative to it.
    static QStringList filesBelow(const QString &root)
    {
        QStringList out;
        QDir dir(root);
        // Folders are entered but not listed themselves, so an empty folder does not show up in
        // the result.
        for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (info.isDir()) {
                for (const QString &inner : filesBelow(info.filePath()))
                    out.append(info.fileName() + u'/' + inner);
            } else {
                out.append(info.fileName());
            }
        }
        out.sort();
        return out;
    }

    // The data folder sits one level inside an outer folder, so that a path
    // that leads out of it can be looked at.
    QTemporaryDir outer{testenv::homeDir() + QStringLiteral("/legacy-XXXXXX")};
    QString home = outer.filePath(QStringLiteral("data"));
    // Collects what is logged while the fixture lives, so a test can count the messages.
    LogCapture log;
};

TEST_F(LegacyConversionTest, SectionsMoveToTheirCurrentKeys)
{
    const MigrationData data = convert(R"({
        "proxiesStyle": {"cardType": "shrink"},
        "dav": {"uri": "https://dav.example", "user": "me", "password": "secret"},
        "appSetting": {"recoveryStrategy": "override", "locale": "en"},
        "isAccessControl": true,
        "accessControl": {"mode": "acceptSelected"},
        "vpnProps": {"enable": false}
    })");
    const Json &settings = settingsOf(data);
    EXPECT_EQ(settings["proxiesStyleProps"], Json::parse(R"({"cardType": "shrink"})"));
    EXPECT_EQ(settings["davProps"]["password"], "secret") << "moved to the credential store when saved";
    // The old key stays and its value is copied to the new one: "override" appears under both
    // recoveryStrategy and restoreStrategy.
    EXPECT_EQ(settings["appSettingProps"], Json::parse(R"({"recoveryStrategy": "override", "locale": "en",
                                                            "restoreStrategy": "override"})"));
    // Two top-level entries are merged into one nested object: the flag isAccessControl becomes
    // "enable" beside the mode.
    EXPECT_EQ(settings["vpnProps"]["accessControlProps"], Json::parse(R"({"mode": "acceptSelected", "enable": true})"));
}

TEST_F(LegacyConversionTest, AbsentSectionsGiveNothingButTheRestoreStrategy)
{
    const MigrationData data = convert(R"({"proxiesStyle": {}})");
    // The section is created even without a legacy appSetting, with null for the strategy that was
    // not given.
    EXPECT_EQ(settingsOf(data)["appSettingProps"], Json::parse(R"({"restoreStrategy": null})"));
    // On a const document nlohmann's operator[] requires the key to exist. davProps and
    // currentProfileId must therefore be present as null, unlike vpnProps, which is left out
    // altogether and is asked for with contains().
    EXPECT_TRUE(settingsOf(data)["davProps"].is_null());
    EXPECT_FALSE(settingsOf(data).contains("vpnProps"));
    EXPECT_TRUE(data.scripts.isEmpty());
    EXPECT_TRUE(data.rules.isEmpty());
    EXPECT_TRUE(data.profiles.isEmpty());
    EXPECT_TRUE(settingsOf(data)["currentProfileId"].is_null());
}

TEST_F(LegacyConversionTest, ScriptsComeFromEitherListAndNeedIdContentAndLabel)
{
    struct Case
    {
        const char *name;
        const char *document;
        QStringList labels;
    };
    // The lists are alternatives and are not merged: a top-level list with entries wins, and an
    // empty one gives way to scriptProps. A missing label or null content drops that entry alone,
    // so "two" still comes through.
    const Case cases[] = {
        {"neither list", R"({})", {}},
        {"top-level list",
         R"({"scripts": [{"id": "s1", "label": "one", "content": "main = c => c"}],
             "scriptProps": {"scripts": [{"id": "s2", "label": "two", "content": "x"}]}})",
         {QStringLiteral("one")}},
        {"empty list falls back", R"({"scripts": [], "scriptProps": {"scripts": [{"id": "s2", "label": "two", "content": "x"}]}})",
         {QStringLiteral("two")}},
        {"entry lacking a label", R"({"scripts": [{"id": "s1", "content": "x"}, {"id": "s2", "label": "two", "content": "y"}]})",
         {QStringLiteral("two")}},
        {"entry with null content", R"({"scripts": [{"id": "s1", "label": "one", "content": null}]})", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MigrationData data = convert(c.document);
        QStringList labels;
        for (const Script &script : data.scripts)
            labels.append(script.label);
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(LegacyConversionTest, ScriptTextGoesToTheFileOfItsNewId)
{
    const MigrationData data = convert(R"({"scripts": [{"id": "s1", "label": "one", "content": "const x = 1;\n"}]})");
    ASSERT_EQ(data.scripts.size(), 1);
    const Script &script = data.scripts.first();
    // The row does not carry the text; it is found through the new id. The file is for its owner
    // alone.
    EXPECT_EQ(contentOf(apppath::getScriptPath(home, script.id)), QByteArray("const x = 1;\n"));
    EXPECT_EQ(modeOf(apppath::getScriptPath(home, script.id)), 0600);
    EXPECT_FALSE(script.url.has_value());
    // The legacy entry has no time, yet the row must get a valid one.
    EXPECT_TRUE(script.lastUpdateTime.isValid());
}

TEST_F(LegacyConversionTest, ProfilesTakeTypeExtensionAndScriptFromTheLegacyFields)
{
    // The script "s2" has no label and is therefore skipped, yet profile "b" refers to it. That
    // sets up the case of a reference to something that was not converted.
    const MigrationData data = convert(R"({
        "scripts": [{"id": "s1", "label": "kept", "content": "x"}, {"id": "s2", "content": "no label"}],
        "profiles": [
            {"id": "a", "label": "subscription", "url": "https://sub.example/x", "autoUpdateDuration": 1000,
             "overwrite": {"type": "script", "scriptOverwrite": {"scriptId": "s1"}}},
            {"id": "b", "label": "file", "url": "", "autoUpdateDuration": 1000,
             "overwrite": {"type": "standard", "scriptOverwrite": {"scriptId": "s2"}}},
            {"id": "c", "label": "bare", "autoUpdateDuration": 1000},
            {"label": "no id", "autoUpdateDuration": 1000}
        ],
        "currentProfileId": "a"
    })");
    ASSERT_EQ(data.profiles.size(), 3) << "the profile without an id is skipped";
    const Profile *subscription = profileLabelled(data, "subscription");
    const Profile *file = profileLabelled(data, "file");
    const Profile *bare = profileLabelled(data, "bare");
    // Guards the dereferences below, since a label that was not found gives a null pointer.
    ASSERT_TRUE(subscription && file && bare);

    // The type is not in the document but follows from the url: one with text makes a url profile,
    // while an empty or absent one makes a file profile.
    EXPECT_EQ(subscription->type, ProfileType::url);
    EXPECT_EQ(subscription->extendType, ExtendType::script);
    EXPECT_EQ(subscription->scriptId, data.scripts.first().id);
    EXPECT_EQ(file->type, ProfileType::file);
    EXPECT_EQ(file->extendType, ExtendType::standard);
    EXPECT_EQ(file->scriptId, std::nullopt) << "a script skipped for its missing label is never mapped";
    EXPECT_EQ(bare->type, ProfileType::file);
    // The legacy number counts microseconds.
    EXPECT_EQ(bare->autoUpdateDuration, std::chrono::microseconds(1000));
    EXPECT_EQ(settingsOf(data)["currentProfileId"], subscription->id);
}

TEST_F(LegacyConversionTest, CurrentProfileOfASkippedProfileBecomesNone)
{
    const MigrationData data = convert(R"({
        "profiles": [{"label": "no id", "autoUpdateDuration": 1000}], "currentProfileId": "gone"})");
    // "gone" was never given a new id, so the setting becomes null instead of keeping the old
    // text.
    EXPECT_TRUE(settingsOf(data)["currentProfileId"].is_null());
}

TEST_F(LegacyConversionTest, RulesAndDisabledMarksShareOneIdMap)
{
    const MigrationData data = convert(R"({
        "rules": [{"id": "g1", "value": "DOMAIN,global.example,DIRECT"}, {"id": "p1", "value": "MATCH,PROXY"}],
        "profiles": [
            {"id": "p1", "label": "first", "autoUpdateDuration": 1000,
             "overwrite": {"standardOverwrite": {
                 "addedRules": [{"id": "r1", "value": "DOMAIN-SUFFIX,first.example,REJECT"}],
                 "disabledRuleIds": ["g1", "r1", "r2", "never", 7]}}},
            {"id": "p2", "label": "second", "autoUpdateDuration": 1000,
             "overwrite": {"standardOverwrite": {
                 "addedRules": [{"id": "r2", "value": "DOMAIN,second.example,DIRECT"}],
                 "disabledRuleIds": ["r1"]}}}
        ]
    })");
    // Global rules come first, then the added rules of each profile in turn, so the fixed indexes
    // below are g1, p1, r1 and r2.
    ASSERT_EQ(data.rules.size(), 4);
    const Profile *first = profileLabelled(data, "first");
    const Profile *second = profileLabelled(data, "second");
    ASSERT_TRUE(first && second);

    const Rule &global = data.rules[0];
    EXPECT_EQ(global.rawValue(), QStringLiteral("DOMAIN,global.example,DIRECT"));
    EXPECT_EQ(global.profileId, std::nullopt);
    // The rule "p1" and the profile "p1" share their legacy text and therefore their new id.
    EXPECT_EQ(data.rules[1].id, first->id) << "one legacy id text, one new id, whatever it names";
    const Rule &added = data.rules[2];
    EXPECT_EQ(added.rawValue(), QStringLiteral("DOMAIN-SUFFIX,first.example,REJECT"));
    EXPECT_EQ(added.profileId, first->id);
    EXPECT_EQ(data.rules[3].profileId, second->id);

    // "r2" belongs to a later profile and "never" to nothing: not yet mapped, dropped.
    const QList<DisabledRule> expected{
        {.profileId = first->id, .ruleId = global.id},
        {.profileId = first->id, .ruleId = added.id},
        {.profileId = second->id, .ruleId = added.id},
    };
    EXPECT_EQ(data.disabledRules, expected);
}

TEST_F(LegacyConversionTest, ProfileFilesMoveToTheirNewIdsOnlyFromPlainNames)
{
    put(home + QStringLiteral("/profiles/kept.yaml"), "mixed-port: 7890\n");
    // This is where "../../x" would lead: from data/profiles two levels up to the outer folder,
    // then x.yaml. The file exists so that a conversion which followed the path would find
    // something to copy.
    put(outer.filePath(QStringLiteral("x.yaml")), "outside\n");
    const MigrationData data = convert(R"({"profiles": [
        {"id": "kept", "label": "kept", "autoUpdateDuration": 1000},
        {"id": "missing", "label": "missing", "autoUpdateDuration": 1000},
        {"id": "../../x", "label": "escaping", "autoUpdateDuration": 1000}
    ]})");
    ASSERT_EQ(data.profiles.size(), 3) << "a profile without its file is still converted";
    const qint64 kept = profileLabelled(data, "kept")->id;
    const QString keptName = QString::number(kept) + QStringLiteral(".yaml");

    EXPECT_EQ(contentOf(apppath::getProfilePath(home, kept)), QByteArray("mixed-port: 7890\n"));
    // The legacy file stays where it was and a copy is added under the new id. The new name
    // consists of digits, which sort before "kept.yaml".
    EXPECT_EQ(filesBelow(home), (QStringList{QStringLiteral("profiles/") + keptName, QStringLiteral("profiles/kept.yaml")}))
        << "no file for the missing one, none made at its legacy name, nothing read from outside";
    // Two files in the data folder and x.yaml outside it; a fourth would mean that something was
    // written elsewhere.
    EXPECT_EQ(filesBelow(outer.path()).size(), 3) << filesBelow(outer.path()).join(u' ').toStdString();
    EXPECT_EQ(contentOf(outer.filePath(QStringLiteral("x.yaml"))), QByteArray("outside\n"));
    // The profile whose file is simply missing logs nothing.
    EXPECT_EQ(log.lines().size(), 1) << "the refused id is logged";
}

TEST_F(LegacyConversionTest, DocumentsOfTheWrongShapeFailWithATypeError)
{
    // Here the whole conversion fails, where other gaps only skip an entry. A rule without an id
    // is an error while a profile without one is skipped, and a profile needs its
    // autoUpdateDuration. A numeric id is refused for rules and profiles alike, although the list
    // of disabled ids tolerates one.
    const char *const cases[] = {
        R"([])",
        R"({"rules": {"id": "r1"}})",
        R"({"rules": [{"id": 5, "value": "MATCH,DIRECT"}]})",
        R"({"rules": [{"value": "MATCH,DIRECT"}]})",
        R"({"scripts": "none"})",
        R"({"profiles": [{"id": 12, "autoUpdateDuration": 1000}]})",
        R"({"profiles": [{"id": "a"}]})",
        R"({"profiles": [{"id": "a", "autoUpdateDuration": 1000, "overwrite": {"standardOverwrite": {"addedRules": 3}}}]})",
        R"({"appSetting": []})",
    };
    for (const char *document : cases) {
        SCOPED_TRACE(document);
        EXPECT_THROW((void)convert(document), LegacyDataError);
    }
}

// A conversion run again after a start that failed must name the rows and
// files the first one wrote, or the database and the folder hold both.
TEST_F(LegacyConversionTest, ConvertingAgainWithTheEarlierIdsGivesTheSameRowsDocumentAndFiles)
{
    put(home + QStringLiteral("/profiles/p1.yaml"), "mode: rule\n");
    const Json document = Json::parse(R"({
        "scripts": [{"id": "s1", "label": "one", "content": "x"}],
        "rules": [{"id": "g1", "value": "DOMAIN,example.com,DIRECT"}],
        "profiles": [{"id": "p1", "label": "home", "autoUpdateDuration": 1000,
                      "overwrite": {"standardOverwrite": {"addedRules": [{"id": "a1", "value": "MATCH,DIRECT"}],
                                                          "disabledRuleIds": ["g1"]},
                                    "scriptOverwrite": {"scriptId": "s1"}}}],
        "currentProfileId": "p1"
    })");
    // Starts from an empty map, so each id is newly made, and the result returns the map for the
    // second run.
    const LegacyConversionResult first = migrateLegacyConfigNow(document, home, home, LegacyIdMap());
    // Taken before the second run, so that additional files can be noticed.
    const QStringList filesAfterFirst = filesBelow(home);
    EXPECT_EQ(first.ids.all().keys().size(), 4) << "s1, g1, p1 and a1";

    // The map of the first run makes each legacy text resolve to the same number again, so rows
    // and files take the same names.
    const LegacyConversionResult again = migrateLegacyConfigNow(document, home, home, first.ids);
    EXPECT_EQ(again.ids, first.ids);
    EXPECT_EQ(settingsOf(again.data), settingsOf(first.data));
    EXPECT_EQ(again.data.profiles, first.data.profiles);
    EXPECT_EQ(again.data.rules, first.data.rules);
    EXPECT_EQ(again.data.disabledRules, first.data.disabledRules);
    // Scripts are compared by id and not as whole rows, because lastUpdateTime is not in the
    // document and may differ between two runs.
    ASSERT_EQ(again.data.scripts.size(), 1);
    EXPECT_EQ(again.data.scripts.first().id, first.data.scripts.first().id);
    EXPECT_EQ(filesBelow(home), filesAfterFirst);

    // Runs last on purpose: with new ids it writes further files into the same folder, which would
    // upset the comparison of file lists above.
    const LegacyConversionResult fresh = migrateLegacyConfigNow(document, home, home, LegacyIdMap());
    EXPECT_NE(fresh.ids.find(QStringLiteral("p1")), first.ids.find(QStringLiteral("p1")))
        << "without the earlier ids every id is new";
}

TEST_F(LegacyConversionTest, RunsOnAWorkerWithTheSameResult)
{
    // Without an id map argument the result still holds ids beside the data, hence the `.data`
    // after waiting for the task.
    const MigrationData data = awaitTask(migrateLegacyConfig(
        Json::parse(R"({"scripts": [{"id": "s", "label": "one", "content": "x"}],
                        "profiles": [{"id": "p", "label": "p", "autoUpdateDuration": 1000,
                                      "overwrite": {"scriptOverwrite": {"scriptId": "s"}}}]})"),
        home, home)).data;
    ASSERT_EQ(data.scripts.size(), 1);
    ASSERT_EQ(data.profiles.size(), 1);
    // The reference from the profile to its script must hold here as well, with both sides using
    // the same new id.
    EXPECT_EQ(data.profiles.first().scriptId, data.scripts.first().id);
    EXPECT_EQ(contentOf(apppath::getScriptPath(home, data.scripts.first().id)), QByteArray("x"));
}

} // namespace
