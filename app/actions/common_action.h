#pragma once

// Commands that several places share: the start/stop toggle, cycling the
// outbound mode, the traffic reading of the live traffic cell, the speed in
// the status-bar title, and the update check with its dialog. The release check
// itself (`checkForUpdate`, `compareVersions`) belongs to the network
// services.

#include "app/models/changelog.h"
#include "app/foundation/records/json_map.h"
#include "app/models/traffic.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// What the update check compares with and how "Download" is opened. Where
// it asks is the release host of the settings document (`LookupEndpoints`),
// which also serves the download page at "/download"; with none set the
// check is skipped. Tests record the opened link.
struct UpdateSource
{
    QString runningVersion;
    // Opens an http or https link in the default browser.
    std::function<void(const QUrl &)> openLink;
};

extern const cells::Provider<UpdateSource> updateSourceProvider;

struct CheckUpdateResultHandleOptions
{
    // The user asked (the about page): an answer without a release says so,
    // and cancelling never turns the automatic check off.
    bool isUser = false;
};

// One traffic reading: the speed now and the running totals, each none
// when its call failed.
struct TrafficReading
{
    std::optional<Traffic> current;
    std::optional<Traffic> total;

    friend bool operator==(const TrafficReading &, const TrafficReading &) = default;
};

class CommonAction : public std::enable_shared_from_this<CommonAction>
{
public:
    explicit CommonAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~CommonAction() = default;
    CommonAction(const CommonAction &) = delete;
    CommonAction &operator=(const CommonAction &) = delete;

    // Starts when stopped, stops when running, in the background; a start
    // before start-up has attached is a full start. A failure is shown as a
    // notice.
    virtual void toggleRunning();
    // `toggleRunning` as a callback for the status-bar menu; it does nothing
    // once this object is gone.
    [[nodiscard]] virtual std::function<void()> toggleRunningCallback();
    // Rule, global, direct, then rule again; the current group stays.
    virtual void updateMode();
    // Asks the core for the speed and the totals (both calls under way at
    // once); a failed call is logged and leaves its part none. Changes no
    // cell and never raises.
    [[nodiscard]] virtual QCoro::Task<TrafficReading> readTraffic();
    // Flips whether the status-bar title shows the speed.
    virtual void updateSpeedStatistics();
    [[nodiscard]] virtual std::function<void()> updateSpeedStatisticsCallback();
    // The check after start-up: true when a newer release was found and
    // offered. Without a release host nothing is asked (logged at info).
    // Never raises.
    [[nodiscard]] virtual QCoro::Task<bool> autoCheckUpdate();
    // Offers the release of `manifest` (its "tag_name" and "body") in a
    // dialog, or tells a user who asked that the app is up to date.
    [[nodiscard]] virtual QCoro::Task<> checkUpdateResultHandle(std::optional<JsonMap> manifest,
                                                                CheckUpdateResultHandleOptions options = {});
    // The about page's check, under the busy flag of `checkUpdate` (on for
    // at least a second); returns at once while that flag is on. The release
    // or "up to date" as above; a manifest that cannot be fetched is a
    // message dialog titled "Check for updates". Without a release host
    // nothing is asked: a notice says that this build has no update source
    // (logged at info). Never raises.
    [[nodiscard]] virtual QCoro::Task<> checkUpdate();

    // The dialog's text: the tag, then the structured changelog of `body`
    // when it has one, else its "- " items. Plain text.
    [[nodiscard]] static QString _releaseSpan(const QString &tag, const std::optional<QString> &body);

private:
    // The release host of the settings, or none (logged at info).
    [[nodiscard]] std::optional<QString> _releaseHost() const;
    // The answer of one traffic call; none after a failure, which is logged.
    [[nodiscard]] static QCoro::Task<std::optional<Traffic>> _readTraffic(QCoro::Task<Traffic> call);
    [[nodiscard]] static QString _changelogSpans(const ChangelogVersion &changelog);
    // `checkUpdateResultHandle`, its failure (of the dialog) only logged.
    [[nodiscard]] QCoro::Task<> _offerQuietly(std::optional<JsonMap> manifest, CheckUpdateResultHandleOptions options);

    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<CommonAction>> commonActionProvider;
