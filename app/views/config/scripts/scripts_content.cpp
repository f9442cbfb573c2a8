/*
 * Gathers the stored scripts and the page's flags from the cells, and turns them into the rows,
 * menus and texts the resource page draws. scriptsContent does the reading; the other functions
 * work from their arguments alone, leaving label clashes to ScriptsExt. The set of downloading ids
 * it collects decides in listContent both a row's updating state and whether the row has a menu.
 */
#include "app/views/config/scripts/scripts_content.h"

#include "app/foundation/text/text_helpers.h"
#include "app/icons/app_glyphs.h"
#include "app/icons/form_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/icons/tools_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/scripts.h"

#include "platform/cells/cells.h"

namespace scriptspage {

namespace {

ResourceMenuEntry menuEntry(const char *key, const QString &label, const Glyph &glyph, bool danger = false)
{
    return {.key = QString::fromLatin1(key), .label = label, .glyph = glyph, .danger = danger};
}

} // namespace

ScriptsContent scriptsContent(cells::Ref &ref)
{
    const cells::AsyncValue<QList<Script>> scripts = ref.watch(scriptsProvider);
    ScriptsContent content;
    // Without a value the list stays empty and loaded false; a stored list with no scripts also
    // gives an empty list, but with loaded true.
    if (const QList<Script> *value = scripts.valueOrNull()) {
        content.scripts = *value;
        content.loaded = true;
    }
    // Each script has its own updating cell, so the cells watched follow the list: a script added
    // later is picked up when the new list runs this again.
    for (const Script &script : std::as_const(content.scripts)) {
        if (ref.watch(isUpdatingProvider(script.updatingKey())))
            content.updating.insert(script.id);
    }
    content.loading = ref.watch(loadingProvider(LoadingTag::scripts));
    content.mobile = ref.watch(isMobileViewProvider);
    return content;
}

QString startTemplate()
{
    return QStringLiteral("const main = (config) => {\n  return config;\n}");
}

QList<ResourceMenuEntry> rowMenu(const Script &script, bool updating, const AppLocalizations &texts)
{
    // With no entries, a script cannot be edited, synced again or deleted from its row in the
    // middle of a download.
    if (updating)
        return {};
    QList<ResourceMenuEntry> menu{menuEntry(entry::edit, texts.edit(), formglyphs::edit())};
    if (script.url) {
        menu.append(menuEntry(entry::url, texts.url(), toolsglyphs::openExternal()));
        menu.append(menuEntry(entry::sync, texts.sync(), AppGlyphs::refresh()));
    }
    menu.append(menuEntry(entry::remove, texts.delete_(), kitglyphs::trash(), true));
    return menu;
}

QList<ResourceMenuEntry> addEntries(const AppLocalizations &texts)
{
    return {menuEntry(entry::scratch, texts.startFromScratch(), formglyphs::edit()),
            menuEntry(entry::importUrl, texts.importUrl(), toolsglyphs::openExternal()),
            menuEntry(entry::importFile, texts.importFile(), AppGlyphs::upload())};
}

ResourceListContent listContent(const ScriptsContent &content, const AppLocalizations &texts)
{
    ResourceListContent list{.title = texts.script(),
                             .loading = content.loading,
                             .loaded = content.loaded,
                             .addEntries = addEntries(texts),
                             .emptyText = texts.nullTip(texts.script()),
                             .illustration = NullStatusIllustration::scripts,
                             .mobile = content.mobile};
    for (const Script &script : content.scripts) {
        // Looked up once for both the flag and the menu, so the two cannot disagree within a row.
        const bool updating = content.updating.contains(script.id);
        list.rows.append({.id = script.id,
                          .title = script.label,
                          .subtitle = script.url ? texts.remote() : texts.local(),
                          .trailing = ResourceTrailing::updateTime,
                          .lastUpdate = script.lastUpdateTime,
                          .updating = updating,
                          .menu = rowMenu(script, updating, texts)});
    }
    return list;
}

std::optional<QString> validateName(const QString &text, const QList<Script> &scripts,
                                    const std::optional<Script> &except, const AppLocalizations &texts)
{
    // The check runs on the trimmed text, so " main " clashes with an existing "main", and a text
    // of blanks counts as empty.
    const QString name = text.trimmed();
    if (name.isEmpty())
        return texts.emptyTip(texts.name());
    // Passing the script being edited as except lets it keep its own label.
    if (ScriptsExt::hasLabel(scripts, name, except))
        return texts.existsTip(texts.name());
    return std::nullopt;
}

QString importLabel(const QList<Script> &scripts, const QString &fileName, const AppLocalizations &texts)
{
    return ScriptsExt::uniqueLabel(scripts, StringExtension::fileStem(fileName), texts.script());
}

QString urlFileName(const QString &url)
{
    // Trimmed first, so blanks around a pasted URL do not end up in the file name.
    return StringExtension::urlFileName(url.trimmed());
}

QString deleteQuestion(const AppLocalizations &texts)
{
    return texts.deleteTip(texts.script());
}

} // namespace scriptspage
