#pragma once

// The reputation of an IP address from public IP-quality services, one
// lookup per address shown. Screens showing the same address share the
// lookup; when the last one goes before it finishes, it is abandoned. A
// result stays for the run; a failure stays for the cooldown, so showing the
// address again meanwhile shows the same failure without a new request. The
// container never retries a failed lookup by itself.

#include "app/common/net/http_client.h"
#include "app/models/lookup_endpoints.h"
#include "app/models/outbound_ip.h"

#include "platform/cells/cells.h"

#include <chrono>

// Keyed by the address text.
extern const cells::FutureProviderFamily<IpQuality, QString> ipQualityProvider;
// How long a failed lookup is kept: 300 s. Kept alive for the run.
extern const cells::Provider<std::chrono::milliseconds> ipQualityFailureCooldownProvider;
// The client the lookups go out with: the request helper's.
extern const cells::Provider<HttpClient> ipQualityClientProvider;
// The services asked: those of the settings document.
extern const cells::Provider<IpQualityHosts> ipQualityHostsProvider;
