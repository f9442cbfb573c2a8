#pragma once

// What the developer page shows: the state of its switch and the account
// service rows (the service the user set, and the build's address shown
// while the user set none).

#include "app/models/lookup_endpoints.h"

#include <QString>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

struct DeveloperContent
{
    bool developerMode = false;
    // The user's own service, as the settings document holds it.
    AccountPortalEndpoints userService;
    // The build's service address; empty: none.
    QString builtAddress;

    friend bool operator==(const DeveloperContent &, const DeveloperContent &) = default;
};

[[nodiscard]] DeveloperContent developerContent(cells::Ref &ref);

// The address row's subtitle: the user's address, else the build's, else
// that there is none.
[[nodiscard]] QString serviceAddressText(const DeveloperContent &content);
// The message of a refused address in the address dialog; none when it is
// taken or empty (which clears the address).
[[nodiscard]] std::optional<QString> checkServiceAddress(const QString &address);
// The message of a refused site or support link; none when it is taken.
[[nodiscard]] std::optional<QString> checkServiceLink(const QString &link);
