#pragma once

// What the network-detection card shows of the default route's outbound
// address: the address (whatever the phase, once known), "Timeout" after
// a failure that is not held, else a loading indicator.

#include "app/views/dashboard/ip_quality/ip_quality_content.h"
#include "app/models/outbound_ip.h"
#include "app/providers/routed_probe.h"
#include "app/views/dashboard/service_status_content.h"

#include "platform/cells/cells.h"

#include <optional>

struct NetworkDetectionContent
{
    enum class Form { loading, address, timeout };
    Form form = Form::loading;
    std::optional<IpInfo> ip;
    // The leading sign: the address's flag, or none for the Wi-Fi glyph.
    std::optional<FlagText> flag;

    // A tap retries only after a failure that is shown.
    [[nodiscard]] bool canRetry() const { return form == Form::timeout; }
    friend bool operator==(const NetworkDetectionContent &, const NetworkDetectionContent &) = default;
};

[[nodiscard]] NetworkDetectionContent networkDetectionOf(const ProbeEntry<IpInfo> &entry, bool held);
// Follows the entry of the empty key.
[[nodiscard]] NetworkDetectionContent networkDetectionContent(cells::Ref &ref, bool held);

// What the card is given: the default route's entry, whether the route is
// proxied (for the start hold) and how the address is written.
struct NetworkDetectionSource
{
    ProbeEntry<IpInfo> entry;
    bool proxied = false;
    // The address's text, once the entry holds one.
    IpQualityTextContent address;

    friend bool operator==(const NetworkDetectionSource &, const NetworkDetectionSource &) = default;
};
[[nodiscard]] NetworkDetectionSource networkDetectionSource(cells::Ref &ref);
