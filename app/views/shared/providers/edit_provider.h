#pragma once

// The editing of a text provider in the full-screen editor, without the
// page: what was loaded, the save through the core and the question asked
// before changes are left. The page's callbacks call into one session.

#include "app/models/core_results.h"
#include "app/views/shared/providers/provider_commands.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class EditorPage;
class QWidget;
class ProxiesAction;
enum class ProviderFile;

class ProviderEditSession : public std::enable_shared_from_this<ProviderEditSession>
{
public:
    // `close` closes the editor page while it is shown.
    ProviderEditSession(std::shared_ptr<ProxiesAction> action, QString home, ExternalProvider provider,
                        std::function<void()> close);

    // The provider file's text ("" for a missing file), remembered as the
    // loaded text. A failure passes on to the page.
    [[nodiscard]] QCoro::Task<std::optional<QString>> load();

    // Loads the text's UTF-8 bytes into the provider under the guarded
    // run, a failure shown in the "Tip" dialog with the page kept open; on
    // success reads the groups again and closes the page. Gives whether it
    // was stored.
    [[nodiscard]] QCoro::Task<bool> save(QString text);

    // Whether the page may close now. Unchanged text (or nothing loaded)
    // closes at once; otherwise "Save the changes?" under the provider's
    // name: Confirm saves and keeps the page until the save closes it,
    // Cancel leaves without saving, dismissing stays.
    [[nodiscard]] QCoro::Task<bool> pop(QString text);

    [[nodiscard]] const std::optional<QString> &loaded() const { return _loaded; }

private:
    std::shared_ptr<ProxiesAction> _action;
    QString _home;
    ExternalProvider _provider;
    std::function<void()> _close;
    std::optional<QString> _loaded;
};

// The read-only preview of a provider's content, titled with its name: the
// core's dump of a rule set, else the file's text (inside `home`). The page
// watches cells from its start, so it is made under `parent` (in the tree
// of the navigator it is pushed on).
[[nodiscard]] EditorPage *makeProviderPreviewPage(QWidget *parent, QString home, ExternalProvider provider,
                                                  ProviderFile kind, RuleSetDump dump);

// The editor of a text provider, titled with its name, through one
// ProviderEditSession: a save closes the page while it is current.
[[nodiscard]] EditorPage *makeProviderEditorPage(QWidget *parent, std::shared_ptr<ProxiesAction> action,
                                                 QString home, ExternalProvider provider);
