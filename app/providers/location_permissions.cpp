/*
 * Checks the permission with the host and prompts for it while excluded SSIDs exist. `refresh`
 * checks first and goes on to `request` only when the answer is denied and no earlier prompt was
 * counted. Both look at `mounted()` after a wait, since the cell may have been disposed meanwhile.
 * `_requesting` keeps prompts from overlapping, and `_asked` keeps refreshes from repeating them.
 */
#include "app/providers/location_permissions.h"

#include "app/foundation/text/common_print.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"

#include "packages/channel/method_channel.h"

namespace location_permissions_detail {

void logWarning(const QString &what, const std::exception_ptr &error)
{
    commonPrint().log(what + compactError(error), LogLevel::warning);
}

} // namespace location_permissions_detail

QCoro::Task<> LocationPermissions::refresh()
{
    if (ref().read(safeModeProvider))
        co_return;
    const auto self = retain();
    WifiSsidPermission answer = WifiSsidPermission::denied;
    try {
        answer = co_await wifiSsidManager().checkPermission();
    } catch (...) {
        location_permissions_detail::logWarning(QString::fromLatin1("checkPermission error "),
                                                std::current_exception());
        co_return;
    }
    if (!mounted())
        co_return;
    // Only the user's consent lifts a permanent refusal.
    if (value() != WifiSsidPermission::permanentlyDenied || answer == WifiSsidPermission::granted)
        setValue(answer);
    if (ref().read(excludeSSIDsProvider).isEmpty()) {
        _asked = false;
        co_return;
    }
    // Tests the fresh answer, as `value()` may still hold an earlier permanent refusal.
    if (answer != WifiSsidPermission::denied || _asked)
        co_return;
    try {
        const std::optional<WifiSsidPermission> given = co_await request();
        // No answer means another request was outstanding: this prompt does not count, and a later
        // refresh may ask.
        if (mounted())
            _asked = given.has_value();
    } catch (const ChannelError &) {
        location_permissions_detail::logWarning(QString::fromLatin1("requestPermission error "),
                                                std::current_exception());
    }
}

QCoro::Task<std::optional<WifiSsidPermission>> LocationPermissions::request()
{
    if (_requesting)
        co_return std::nullopt;
    const auto self = retain();
    _requesting = true;
    WifiSsidPermission answer = WifiSsidPermission::denied;
    try {
        answer = co_await wifiSsidManager().requestPermission();
    } catch (...) {
        // Cleared before the rethrow, or later requests would all return nothing.
        _requesting = false;
        throw;
    }
    _requesting = false;
    if (mounted())
        setValue(answer);
    co_return answer;
}

const cells::NotifierProvider<LocationPermissions> locationPermissionsProvider{"locationPermissionsProvider",
                                                                               cells::Lifetime::keepAlive};
