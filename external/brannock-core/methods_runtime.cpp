// Methods over what runs: traffic, connections, memory and the log stream.

#include "external/brannock-core/args.h"
#include "external/brannock-core/connections.h"
#include "external/brannock-core/core.h"
#include "external/brannock-core/logger.h"
#include "external/brannock-core/memory_stats.h"
#include "external/brannock-core/rpc.h"

#include <nlohmann/json.hpp>

namespace brannock {

namespace {

// The argument is optional for the traffic methods: null means count everything, and anything else
// must be a boolean.
bool onlyProxied(const Json &arguments)
{
    return arguments.is_null() ? false : args::boolean(arguments, "the argument");
}

} // namespace

void registerRuntimeMethods(Dispatcher &d, Core &core)
{
    d.add("getTraffic", [&core](const Json &arguments, const Reply &reply) {
        reply.ok(core.tracker().rate(onlyProxied(arguments)));
    });
    d.add("getTotalTraffic", [&core](const Json &arguments, const Reply &reply) {
        reply.ok(core.tracker().totals(onlyProxied(arguments)));
    });
    d.add("resetTraffic", [&core](const Json &, const Reply &reply) {
        core.tracker().resetTotals();
        reply.ok(true);
    });
    d.add("getConnections", [&core](const Json &, const Reply &reply) { reply.ok(core.tracker().connectionsJson()); });
    d.add("getConnectionCount", [&core](const Json &, const Reply &reply) { reply.ok(core.tracker().count()); });
    d.add("closeConnections", [&core](const Json &, const Reply &reply) {
        core.tracker().closeAll();
        reply.ok(true);
    });
    d.add("resetConnections", [&core](const Json &, const Reply &reply) {
        // Connections on a route the groups no longer choose are ended.
        const QMap<QString, QString> picks = core.outbounds().picks();
        Outbounds &outbounds = core.outbounds();
        // Returning true ends the connection. The first test catches names that left the
        // configuration, the second a group that has since moved to another member.
        core.tracker().closeWhere([&](const QStringList &chains) {
            for (const QString &name : chains) {
                if (!outbounds.find(name))
                    return true;
            }
            // Chains run from the innermost name to the outermost group, so the entry before a
            // group is the member it used. With [A, Auto, GLOBAL], GLOBAL must still pick Auto and
            // Auto must still pick A; if Auto now picks B, the connection ends. A name not in
            // picks, such as a load-balance group, is skipped, so its connections are not ended
            // for a changed balance.
            for (qsizetype i = chains.size() - 1; i >= 1; --i) {
                const auto pick = picks.constFind(chains[i]);
                if (pick != picks.constEnd() && *pick != chains[i - 1])
                    return true;
            }
            return false;
        });
        reply.ok(true);
    });
    // Closes one connection by its id text and passes on the tracker's own answer.
    d.add("closeConnection", [&core](const Json &arguments, const Reply &reply) {
        reply.ok(core.tracker().close(args::text(arguments)));
    });
    d.add("getMemoryStats", [](const Json &, const Reply &reply) { reply.ok(memoryStats()); });
    d.add("forceGc", [](const Json &, const Reply &reply) {
        releaseMemory();
        reply.ok(true);
    });
    // Switches streaming on or off without touching the log level, which updateConfig sets.
    d.add("startLog", [&core](const Json &, const Reply &reply) {
        core.log().setStreaming(true);
        reply.ok(true);
    });
    d.add("stopLog", [&core](const Json &, const Reply &reply) {
        core.log().setStreaming(false);
        reply.ok(true);
    });
}

} // namespace brannock
