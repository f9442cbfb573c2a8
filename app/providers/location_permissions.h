#pragma once

// The permission to read the Wi-Fi network name, which the per-network
// exclusions of the on-demand settings need. It starts as denied and changes
// only by `refresh` and `request`.

#include "app/providers/notifier_mixin.h"

#include "packages/wifi_ssid/wifi_ssid_manager.h"

#include "platform/cells/cells.h"

#include <optional>

class LocationPermissions : public AutoDisposeNotifierMixin<WifiSsidPermission>
{
public:
    WifiSsidPermission build(cells::Ref &) override { return WifiSsidPermission::denied; }

    // Reads the permission again (at start-up and when the application
    // resumes). While per-network exclusions exist and the permission is
    // denied, asks the user once; it asks again only after the exclusion
    // list has been emptied. Nothing in safe mode. A failing check is
    // logged and changes nothing.
    QCoro::Task<> refresh();
    // Asks the user and gives the answer; nothing while a request is
    // outstanding. The host's failure propagates.
    QCoro::Task<std::optional<WifiSsidPermission>> request();

private:
    bool _requesting = false;
    // The user was asked while exclusions exist.
    bool _asked = false;
};

// Kept alive for the run.
extern const cells::NotifierProvider<LocationPermissions> locationPermissionsProvider;
