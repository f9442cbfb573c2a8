// Methods over the proxies and groups: the list, a selection, the route.

#include "external/brannock-core/args.h"
#include "external/brannock-core/connections.h"
#include "external/brannock-core/core.h"
#include "external/brannock-core/logger.h"
#include "external/brannock-core/rpc.h"

#include <nlohmann/json.hpp>

namespace brannock {

void registerProxyMethods(Dispatcher &d, Core &core)
{
    // Answers with the full table, groups and built-in outbounds included.
    d.add("getProxies", [&core](const Json &, const Reply &reply) { reply.ok(core.outbounds().proxiesJson()); });
    d.add("changeProxy", [&core](const Json &arguments, const Reply &reply) {
        const Json &params = args::object(arguments);
        const QString group = args::text(params, "group-name");
        const QString proxy = args::text(params, "proxy-name");
        // Three outcomes: a message with changed false is a refusal, an empty message with changed
        // false means the proxy was already in use, and changed true is a real switch.
        const Outbounds::ChangeResult result = core.outbounds().select(group, proxy);
        if (result.changed) {
            // Outbounds keeps its own selection, which load() clears; selectedMap is the core's
            // copy, the one setupConfig also fills.
            core.selectedMap.insert(group, proxy);
            core.log().info(QStringLiteral("[Proxy] %1 now uses %2").arg(group, proxy));
            core.choicesMayHaveChanged();
        }
        reply.ok({{"message", result.message.toStdString()}, {"changed", result.changed}});
    });
    d.add("watchRoute", [&core](const Json &arguments, const Reply &reply) {
        // The argument is a bare boolean, not an object. The snapshot is sent after the switch,
        // giving the caller a starting state.
        core.setRouteWatch(args::boolean(arguments, "the argument"));
        reply.ok(core.routeSnapshot());
    });
}

} // namespace brannock
