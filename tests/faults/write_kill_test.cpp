// SIGKILL at the writes other than the add: a profile's update, a custom
// profile's groups and rules, a setting, the profiles' order. Each kind is
// killed from a timer at moments spread over 0-200 ms, and at each fsync
// or rename the write makes (the preloaded shim of kill_at_write.cpp, armed
// for that write alone), before the call and right after it. After each
// kill the program starts on the same home: the settings and every
// subscription's file are whole, and what the write is about is the state
// before it or the state after it, never a mix.

#include "tests/faults/fault_support.h"

#include <cctype>
#include <functional>
#include <vector>

namespace {

using namespace faults;

// What the writes of a series work on, made at its first start.
struct Context
{
    qint64 profileId = 0;
};

struct WriteKind
{
    const char *name;
    // At the first start; false with the failure reported.
    std::function<bool(e2e::ControlledProgram &, Context &)> prepare;
    // The call of the k-th write, given the state before it.
    std::function<json(const Context &, const json &before, int k)> call;
    // What the write is about, as a started program holds it.
    std::function<json(e2e::ControlledProgram &, const FaultHome &, const Context &)> read;
    // Whether `now` is the state `before` the k-th write or the one after.
    std::function<bool(const json &before, const json &now, int k)> beforeOrAfter;
};

json callOf(const char *action, json arguments)
{
    return {{"command", "call"}, {"action", action}, {"arguments", std::move(arguments)}};
}

bool addSubscription(e2e::ControlledProgram &app, int link)
{
    const QString error = app.control.call("addProfileFromLink", {Origin::get().link(link).toStdString()});
    EXPECT_EQ(error.toStdString(), "") << app.output().right(4000).constData();
    return error.isEmpty();
}

bool addCustomProfile(e2e::ControlledProgram &app, Context &context)
{
    json id;
    const QString error = app.control.call("addCustomProfile", {"Faults"}, &id);
    EXPECT_EQ(error.toStdString(), "") << app.output().right(4000).constData();
    if (!error.isEmpty() || !id.is_number_integer())
        return false;
    context.profileId = id.get<qint64>();
    return true;
}

json customPieces(e2e::ControlledProgram &app, const Context &context, const char *which)
{
    json pieces;
    const QString error = app.control.call("customProfile", {context.profileId}, &pieces);
    EXPECT_EQ(error.toStdString(), "");
    return pieces.is_object() ? pieces.value(which, json()) : json();
}

json profileIds(e2e::ControlledProgram &app)
{
    json ids = json::array();
    for (const json &profile : app.control.read("profiles"))
        ids.push_back(idNumber(profile.at("id")));
    return ids;
}

json rotated(const json &ids)
{
    json turned = json::array();
    for (std::size_t index = 1; index <= ids.size(); ++index)
        turned.push_back(ids[index % ids.size()]);
    return turned;
}

std::string ruleHost(int k)
{
    return "k" + std::to_string(k) + ".example";
}

const std::vector<WriteKind> &writeKinds()
{
    static const std::vector<WriteKind> kinds = {
        {"profile update", [](e2e::ControlledProgram &app, Context &context) {
             if (!addSubscription(app, 900))
                 return false;
             const json profiles = app.control.read("profiles");
             context.profileId = profiles.empty() ? 0 : idNumber(profiles[0].at("id"));
             return context.profileId != 0;
         },
         [](const Context &context, const json &, int) { return callOf("updateProfile", {context.profileId}); },
         [](e2e::ControlledProgram &app, const FaultHome &, const Context &) {
             return json(app.control.read("profiles").size());
         },
         // The file is one served body whole (checked for every start); the
         // profile stays the one profile.
         [](const json &before, const json &now, int) { return now == before; }},
        {"custom profile's groups", addCustomProfile,
         [](const Context &context, const json &, int k) {
             return callOf("putProxyGroup", {context.profileId,
                                             {{"name", "G" + std::to_string(k)},
                                              {"type", "select"},
                                              {"proxies", {"DIRECT"}}}});
         },
         [](e2e::ControlledProgram &app, const FaultHome &, const Context &context) {
             return customPieces(app, context, "groups");
         },
         [](const json &before, const json &now, int k) {
             json after = before;
             after.push_back("G" + std::to_string(k));
             return now == before || now == after;
         }},
        {"custom profile's rules", addCustomProfile,
         [](const Context &context, const json &, int k) {
             return callOf("putRule", {context.profileId, "DOMAIN," + ruleHost(k) + ",DIRECT"});
         },
         [](e2e::ControlledProgram &app, const FaultHome &, const Context &context) {
             return customPieces(app, context, "rules");
         },
         // A new rule goes first.
         [](const json &before, const json &now, int k) {
             if (now == before)
                 return true;
             if (!now.is_array() || now.size() != before.size() + 1
                 || now[0].get<std::string>().find(ruleHost(k)) == std::string::npos)
                 return false;
             return json(now.begin() + 1, now.end()) == before;
         }},
        {"a setting", [](e2e::ControlledProgram &, Context &) { return true; },
         [](const Context &, const json &, int k) { return callOf("setDeveloperMode", {k % 2 == 0}); },
         // The switch, and a setting beside it that no write touches.
         [](e2e::ControlledProgram &app, const FaultHome &home, const Context &) {
             const json settings = settingsOf(home);
             return json{{"developerMode", app.control.read("developerMode")},
                         {"port", settings.is_object() ? settings.value("patchClashConfig", json()).value("mixed-port", json())
                                                       : json()}};
         },
         [](const json &before, const json &now, int k) {
             json after = before;
             after["developerMode"] = k % 2 == 0;
             return now == before || now == after;
         }},
        {"the profiles' order", [](e2e::ControlledProgram &app, Context &) {
             return addSubscription(app, 901) && addSubscription(app, 902) && addSubscription(app, 903);
         },
         [](const Context &, const json &before, int) { return callOf("reorderProfiles", rotated(before)); },
         [](e2e::ControlledProgram &app, const FaultHome &, const Context &) { return profileIds(app); },
         [](const json &before, const json &now, int) { return now == before || now == rotated(before); }},
    };
    return kinds;
}

// Kills from a timer, or at the N-th fsync or rename of the write.
enum class Moment { timer, syncOrRename };

class KillAtEachWrite : public ::testing::TestWithParam<std::tuple<int, Moment>>
{
};

TEST_P(KillAtEachWrite, TheStateIsBeforeOrAfterTheWrite)
{
    const auto [index, moment] = GetParam();
    const WriteKind &kind = writeKinds()[std::size_t(index)];
    Origin &origin = Origin::get();
    ASSERT_TRUE(origin.started());
    FaultHome home(origin.root());
    ASSERT_TRUE(home.ready());

    Context context;
    json before;
    // The timer series: a kill every 20 ms from 0 to 200 ms. The shim's:
    // at the first call, just after it, at the second, ... until a write
    // ends with no kill, after which one last start checks its state.
    const int timerKills = killsPerSeries(11);
    int kill = 0;
    bool last = false;
    for (int k = 0;; ++k) {
        const std::string where = std::string(kind.name) + ", start " + std::to_string(k);
        const int nth = (k - 1) / 2 + 1;
        const bool afterTheCall = (k - 1) % 2 == 1;
        home.arm(false);
        e2e::ControlledProgram app(program(), moment == Moment::timer ? home.environment()
                                                                      : home.killingAt(nth, afterTheCall));
        ASSERT_TRUE(attached(app)) << where << ": the program did not start\n" << app.output().right(4000).constData();
        if (k == 0) {
            ASSERT_TRUE(kind.prepare(app, context)) << where;
            // The writes start from what a start finds (the list as shown
            // after adds is not the order a start reads): a clean exit, and
            // the next start reads it.
            (void)app.control.command({{"command", "quit"}});
            if (!e2e::waitUntil([&] { return !app.running(); }, 10000))
                killNow(app);
            continue;
        }
        if (k > 1) {
            ++totalStates;
            const bool whole = wholeProfiles(app, home, where).is_array();
            const json now = kind.read(app, home, context);
            const bool known = kind.beforeOrAfter(before, now, k - 1);
            EXPECT_TRUE(known) << where << ": neither the state before the write nor after it: " << now.dump()
                               << " with " << before.dump() << " before";
            if (!whole || !known) {
                ++totalLost;
                FAIL() << app.output().right(4000).constData();
            }
        }
        before = kind.read(app, home, context);
        if (last || (moment == Moment::timer && kill == timerKills))
            break;

        home.arm(true);
        ASSERT_TRUE(app.control.send(kind.call(context, before, k)));
        if (moment == Moment::timer) {
            e2e::waitUntil([] { return false; }, (kill % 11) * 20);
        } else {
            // The write's own answer; then a moment for writes it leaves to
            // run after it (the kill may still come).
            const std::optional<json> answer = app.control.answer();
            if (answer) {
                ASSERT_TRUE(answer->value("ok", false)) << where << " " << answer->dump();
                last = !e2e::waitUntil([&] { return !app.running(); }, 1500);
            }
        }
        killNow(app);
        ++kill;
        ++totalKills;
    }
}

std::string nameOf(const ::testing::TestParamInfo<std::tuple<int, Moment>> &info)
{
    std::string name = writeKinds()[std::size_t(std::get<0>(info.param))].name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (std::get<1>(info.param) == Moment::timer ? "_by_timer" : "_at_sync_or_rename");
}

INSTANTIATE_TEST_SUITE_P(Kinds, KillAtEachWrite,
                         ::testing::Combine(::testing::Range(0, int(writeKinds().size())),
                                            ::testing::Values(Moment::timer, Moment::syncOrRename)),
                         nameOf);

} // namespace
