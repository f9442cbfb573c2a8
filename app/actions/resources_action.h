#pragma once

// Keeping the downloadable resources current: one rule set, script or icon
// set at a time under its update marker, everything at once for the
// resources page, and the automatic update of icon sets, scripts and rule
// sets after launch and on the application root's timer.

#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct ClashProvider;
struct IconSet;
struct Script;
struct UpdatingMessage;

class ResourcesAction
{
public:
    explicit ResourcesAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ResourcesAction() = default;
    ResourcesAction(const ResourcesAction &) = delete;
    ResourcesAction &operator=(const ResourcesAction &) = delete;

    // The geodata files, then every icon set, rule set and script with a
    // URL, all at once; one already being updated is skipped. The failures,
    // in the order they happened, for the page to show; never raises for a
    // single update.
    [[nodiscard]] virtual QCoro::Task<QList<UpdatingMessage>> updateAll();
    // The due icon sets, scripts and rule sets, one after another (rule
    // sets only while the core is connected); failures are logged. Runs
    // only when automatic geodata updates are on, and once at a time.
    [[nodiscard]] virtual QCoro::Task<> autoUpdate();
    // Each raises its update's failure.
    [[nodiscard]] virtual QCoro::Task<> updateRuleProvider(ClashProvider provider);
    [[nodiscard]] virtual QCoro::Task<> updateScript(Script script);
    [[nodiscard]] virtual QCoro::Task<> updateIconSet(IconSet iconSet);

private:
    using Job = std::function<QCoro::Task<>()>;

    // Runs `job` with `key` marked (scope local) and unmarks it on every path.
    [[nodiscard]] QCoro::Task<> _track(QString key, Job job);
    [[nodiscard]] QCoro::Task<> _autoUpdateRun();

    cells::ProviderContainer &_container;
    bool _autoUpdating = false;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ResourcesAction>> resourcesActionProvider;
