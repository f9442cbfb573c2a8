#pragma once

// The "Script" page: the override scripts whose `main(config)` rewrites a
// profile's configuration, on the resource-list layout. Writes a new one
// from the start template in the editor, imports one from a URL or a file,
// edits one, changes a remote one's URL, downloads it again, reorders and
// deletes them. Every store goes through ScriptsAction; the page reads the
// list and the download flags through its adapter (scripts_content).
//
//   routes::toolPage(ToolRoute::scripts, parent)

#include "app/shell/screen.h"
#include "app/views/config/scripts/scripts_content.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class ResourceListView;

class ScriptsView : public Screen
{
public:
    explicit ScriptsView(QWidget *parent = nullptr);

    [[nodiscard]] ResourceListView *list() const { return _view; }
    [[nodiscard]] const scriptspage::ScriptsContent &content() const { return _content; }

    // The layout's intents.
    void add(const QString &entry);
    void tap(qint64 id);
    void menu(qint64 id, const QString &entry);

    // The page's flows, each checking after every wait that the page is
    // still there.
    void openEditor(std::optional<Script> script);
    QCoro::Task<> importFromUrl();
    QCoro::Task<> importFromFile();
    QCoro::Task<> sync(Script script);
    QCoro::Task<> editUrl(Script script);
    QCoro::Task<> remove(Script script);

private:
    struct EditorSession;

    [[nodiscard]] std::optional<Script> scriptOf(qint64 id) const;
    QCoro::Task<bool> editorPop(std::shared_ptr<EditorSession> session, QString title, QString text);
    QCoro::Task<> editorSave(std::shared_ptr<EditorSession> session, QString title, QString text);
    QCoro::Task<std::optional<QString>> nameDialog(std::optional<Script> script);
    // Writes and stores a new script from imported text; a failed write is
    // shown in a dialog titled with the label it would have had.
    QCoro::Task<> importText(QString text, QString fileName, std::optional<QString> url);

    scriptspage::ScriptsContent _content;
    ResourceListView *_view = nullptr;
};
