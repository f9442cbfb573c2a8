#pragma once

// The "Script" page: the override scripts whose `main(config)` rewrites a
// profile's configuration, on the resource-list layout. Writes a new one
// from the start template in the editor, imports one from a URL or a file,
// edits one, changes a remote one's URL, downloads it again, reorders and
// deletes them. Every store goes through ScriptsAction; the page reads the
// list and the download flags through its adapter (scripts_content).
//
//   routes::toolPage(ToolRoute::scripts, parent)

#include "app/views/config/scripts/scripts_content.h"
#include "app/views/shared/resources/resource_page.h"

class AppLocalizations;
class ScriptsAction;
struct EditorPageParams;
struct InputDialogOptions;

// The scripts as a kind of the resource page.
struct ScriptKind
{
    using Record = Script;
    using Content = scriptspage::ScriptsContent;
    using Page = ResourcePage<ScriptKind>;
    struct PageState
    {
    };
    static constexpr bool editable = true;
    static constexpr int nameLimit = scriptspage::kNameLimit;

    [[nodiscard]] static Content read(cells::Ref &ref);
    [[nodiscard]] static const QList<Script> &records(const Content &content) { return content.scripts; }
    [[nodiscard]] static ResourceListContent listContent(const Page &page, const AppLocalizations &texts);
    static void contentChanged(Page &, const Content *) {}
    static void reorder(Page &page, int from, int to);
    static void tap(Page &page, const Script &script);
    static void add(Page &page, const QString &entry);
    static void menu(Page &page, const Script &script, const QString &entry);
    [[nodiscard]] static QString taskName(const char *doing);

    static QCoro::Task<> importFromUrl(Page &page);
    static QCoro::Task<> importFromFile(Page &page);
    static QCoro::Task<> sync(Page &page, Script script);
    // Asks for a new URL and downloads the script from it.
    static QCoro::Task<> editUrl(Page &page, Script script);
    static QCoro::Task<std::optional<QString>> deleteQuestion(Page &page, Script script);
    static void remove(Page &page, const Script &script);

    [[nodiscard]] static QString label(const Script &script) { return script.label; }
    static void editorParams(EditorPageParams &params);
    // The stored text, the start template for a new script.
    static QCoro::Task<QString> load(std::optional<Script> script);
    [[nodiscard]] static InputDialogOptions nameDialog(const AppLocalizations &texts);
    [[nodiscard]] static std::optional<QString> validateName(const QString &text, const QList<Script> &scripts,
                                                             const std::optional<Script> &except,
                                                             const AppLocalizations &texts);
    [[nodiscard]] static bool nameTaken(const QList<Script> &scripts, const QString &name,
                                        const std::optional<Script> &except);
    [[nodiscard]] static Script named(const std::optional<Script> &script, const QString &name);
    // Writes the text; a failed write is told in a dialog titled with the
    // label, and the editor keeps its text.
    static QCoro::Task<std::optional<Script>> store(Page &page, Script script, std::optional<Script> previous,
                                                    QString text);
};

using ScriptsView = ResourcePage<ScriptKind>;
extern template class ResourcePage<ScriptKind>;
