#pragma once

// Storing scripts and downloading them again; the current profile is
// applied again when it runs the script that changed.

#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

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
    // Writes `text` to the script's file, then stores the script with its
    // new time; raises when the file cannot be written (nothing stored).
    [[nodiscard]] virtual QCoro::Task<Script> save(Script script, QString text);
    // A new script from imported text: labelled by the free form of the
    // file name's stem ("Script" without one), its file written, stored.
    [[nodiscard]] virtual QCoro::Task<Script> importScript(QString text, QString fileName,
                                                           std::optional<QString> url);
    // The row goes at once; its file is deleted behind it, a failure
    // ignored. No profile changes.
    virtual void remove(const Script &script);
    // The old index and the final index of the moved script.
    virtual void reorder(int from, int to);

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ScriptsAction>> scriptsActionProvider;
