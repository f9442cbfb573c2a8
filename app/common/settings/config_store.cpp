/*
 * Loads the settings and completes them from the credential store. The document is read first,
 * then the credentials, and the merged result is saved when the document itself held a secret.
 */
#include "app/common/settings/config_store.h"

#include "app/foundation/text/common_print.h"
#include "app/common/settings/preferences.h"

#include <nlohmann/json.hpp>

QCoro::Task<Config> loadConfig(Preferences &preferences)
{
    const std::optional<Json> stored = co_await preferences.getConfigMap();
    Config config = Config::realFromJson(stored);
    // These flags are taken before the merge, which fills the same fields and would hide where a
    // secret came from.
    const bool davInDocument = config.davProps && !config.davProps->password.isEmpty();
    const bool proxyInDocument = !config.networkProps.authentication.password.isEmpty();
    const bool secretInDocument = !config.patchClashConfig.secret.isEmpty();

    const StoredSecrets secrets = co_await preferences.getConfigSecrets();
    config = config.copyWith([&](Config &c) {
        if (c.davProps && !davInDocument && secrets.davPassword)
            c.davProps->password = *secrets.davPassword;
        if (!proxyInDocument && secrets.proxyPassword)
            c.networkProps.authentication.password = *secrets.proxyPassword;
        if (!secretInDocument && secrets.controllerSecret)
            c.patchClashConfig.secret = *secrets.controllerSecret;
    });

    // A save that returns false is only logged; the merged settings are returned all the same.
    if ((davInDocument || proxyInDocument || secretInDocument) && !co_await preferences.saveConfig(config))
        commonPrint().log(
            QStringLiteral("The secrets of the stored settings could not be moved to the credential store"),
            LogLevel::warning);
    co_return config;
}
