#pragma once

// Storing scripts and downloading them again; the current profile is
// applied again when it runs the script that changed.

#include "platform/cells/provider.h"

#include <QCoroTask>

#include <memory>

struct Script;

class ScriptsAction
{
public:
    explicit ScriptsAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ScriptsAction() = default;
    ScriptsAction(const ScriptsAction &) = delete;
    ScriptsAction &operator=(const ScriptsAction &) = delete;

    virtual void putScript(const Script &script);
    // Downloads the script's URL into its file and stores it, marked as
    // updating meanwhile; raises the download's failure.
    [[nodiscard]] virtual QCoro::Task<> updateScript(Script script);

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ScriptsAction>> scriptsActionProvider;
