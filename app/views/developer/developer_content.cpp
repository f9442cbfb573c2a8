/*
 * Gathers the developer page's values from watched cells and turns service addresses and dialog
 * entries into texts. developerContent() watches single selected fields where it can, so that its
 * reader depends on those and not on whole settings objects. The two check functions share one
 * contract: a string refuses the entry and nullopt accepts it.
 */
#include "app/views/developer/developer_content.h"

#include "app/l10n/l10n.h"
#include "app/actions/lm_account.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

DeveloperContent developerContent(cells::Ref &ref)
{
    return {.developerMode = ref.watch(appSettingProvider.select([](const AppSettingProps &p) { return p.developerMode; })),
            .userService =
                ref.watch(lookupEndpointsProvider.select([](const LookupEndpoints &e) { return e.accountPortal; })),
            .builtAddress = ref.watch(builtAccountPortalProvider).apiBase.trimmed()};
}

QString serviceAddressText(const DeveloperContent &content)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // An address of only spaces counts as unset here, so the text falls through to the build's
    // address.
    const QString own = content.userService.apiBase.trimmed();
    if (!own.isEmpty())
        return own;
    if (!content.builtAddress.isEmpty())
        return texts.accountServiceBuiltIn(content.builtAddress);
    return texts.accountServiceNone();
}

std::optional<QString> checkServiceAddress(const QString &address)
{
    if (address.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<PortalAddressFault> fault = checkAccountPortalAddress(address);
    if (!fault)
        return std::nullopt;
    const AppLocalizations &texts = currentAppLocalizations();
    switch (*fault) {
    case PortalAddressFault::notAnAddress:
        return texts.accountServiceAddressInvalid();
    case PortalAddressFault::insecure:
        return texts.accountServiceAddressInsecure();
    }
    // Covers a value that no case matches, so a fault is still reported with a message.
    return texts.accountServiceAddressInvalid();
}

std::optional<QString> checkServiceLink(const QString &link)
{
    if (isAccountPortalLink(link))
        return std::nullopt;
    return currentAppLocalizations().accountServiceLinkInvalid();
}
