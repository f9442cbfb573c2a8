// Methods over providers and geodata.

#include "external/brannock-core/args.h"
#include "external/brannock-core/core.h"
#include "external/brannock-core/geodata.h"
#include "external/brannock-core/providers.h"
#include "external/brannock-core/rpc.h"

#include <nlohmann/json.hpp>

namespace brannock {

// Most of these methods answer before the handler returns; updateExternalProvider answers from a
// callback instead. The methods that change something reply with a text and leave its meaning to
// the provider or geodata object.
void registerResourceMethods(Dispatcher &d, Core &core)
{
    d.add("getExternalProviders", [&core](const Json &, const Reply &reply) { reply.ok(core.providers().listJson()); });
    d.add("getExternalProvider", [&core](const Json &arguments, const Reply &reply) {
        reply.ok(core.providers().oneJson(args::text(arguments)));
    });
    d.add("updateExternalProvider", [&core](const Json &arguments, const Reply &reply) {
        // The reply is copied into the callback because the handler may have returned by the time
        // update() reports. The request stays open until then.
        core.providers().update(args::text(arguments), [reply](const QString &message) {
            reply.ok(message.toStdString());
        });
    });
    d.add("sideLoadExternalProvider", [&core](const Json &arguments, const Reply &reply) {
        const Json &params = args::object(arguments);
        const QString name = args::text(params, "providerName");
        const QString data = args::text(params, "data");
        // The content arrives as JSON text and is handed on as UTF-8 bytes.
        reply.ok(core.providers().sideLoad(name, data.toUtf8()).toStdString());
    });
    d.add("updateGeoData", [&core](const Json &arguments, const Reply &reply) {
        reply.ok(core.geoData().update(args::text(arguments)).toStdString());
    });
}

} // namespace brannock
