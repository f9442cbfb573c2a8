#pragma once

// What the logs page asks: the export of the whole log list through the
// save dialog.

#include "platform/cells/provider.h"

#include <QCoroTask>

#include <memory>

class LogsAction : public std::enable_shared_from_this<LogsAction>
{
public:
    explicit LogsAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~LogsAction() = default;
    LogsAction(const LogsAction &) = delete;
    LogsAction &operator=(const LogsAction &) = delete;

    // Offers every retained line (not a page's filtered view) in the save
    // dialog, guarded and titled "Export logs": a saved file is followed by
    // "Export successful" titled "Tip"; a dismissed dialog shows nothing; a
    // failure shows its error notice.
    [[nodiscard]] QCoro::Task<> exportLogs();

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<LogsAction>> logsActionProvider;
