/*
 * Turns the stored icon sets into plain values for two screens, the list page and the preview of
 * one set. Two functions watch cells through a Ref, and the rest compute from their arguments
 * alone, so they can be called without a page. On the list path the watched content becomes rows,
 * each with its own menu. On the preview path a set is found by id, its labels are prepared once,
 * a query picks indexes, and the indexes become grid items. Those indexes mean something only for
 * the content they were computed from.
 */
#include "app/views/config/icon_sets/icon_sets_content.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <QStringMatcher>

#include "app/foundation/text/number_helpers.h"
#include "app/icons/app_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/icons/tools_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/icon_sets.h"

#include "platform/cells/cells.h"

namespace iconsetspage {

namespace {

ResourceMenuEntry menuEntry(const char *key, const QString &label, const Glyph &glyph, bool danger = false)
{
    return {.key = QString::fromLatin1(key), .label = label, .glyph = glyph, .danger = danger};
}

} // namespace

// Watches the list, the busy flag and the mobile flag, so a change in one of them makes this
// content stale. Without a value the sets stay empty and `loaded` stays false, which lets the page
// tell "not read yet" from "no sets stored".
IconSetsContent iconSetsContent(cells::Ref &ref)
{
    const cells::AsyncValue<QList<IconSet>> sets = ref.watch(iconSetsProvider);
    IconSetsContent content;
    if (const QList<IconSet> *value = sets.valueOrNull()) {
        content.sets = *value;
        content.loaded = true;
    }
    // The same tag that the page's sync and import runs are started under; with another tag here
    // the page would not see them as busy.
    content.loading = ref.watch(loadingProvider(LoadingTag::iconSets));
    content.mobile = ref.watch(isMobileViewProvider);
    return content;
}

// The entries carry keys, not callbacks: IconSetKind::menu compares the key to choose what to run,
// so a new entry here needs a branch there too.
QList<ResourceMenuEntry> rowMenu(const IconSet &set, const AppLocalizations &texts)
{
    QList<ResourceMenuEntry> menu;
    if (set.isRemote())
        menu.append(menuEntry(entry::sync, texts.sync(), AppGlyphs::refresh()));
    menu.append(menuEntry(entry::options, texts.options(), toolsglyphs::gear()));
    menu.append(menuEntry(entry::remove, texts.delete_(), kitglyphs::trash(), true));
    return menu;
}

QList<ResourceMenuEntry> addEntries(const AppLocalizations &texts)
{
    return {menuEntry(entry::importUrl, texts.importUrl(), toolsglyphs::openExternal()),
            menuEntry(entry::importFile, texts.importFile(), AppGlyphs::upload())};
}

// Rows keep the order of `content.sets` and carry the set's id, so a row can be traced back to its
// set even when two sets share a name.
ResourceListContent listContent(const IconSetsContent &content, const AppLocalizations &texts)
{
    ResourceListContent list{.title = texts.iconSets(),
                             .loading = content.loading,
                             .loaded = content.loaded,
                             .addEntries = addEntries(texts),
                             .emptyText = texts.nullTip(texts.iconSets()),
                             .illustration = NullStatusIllustration::icons,
                             .mobile = content.mobile};
    for (const IconSet &set : content.sets) {
        list.rows.append({.id = set.id,
                          .title = set.name,
                          .chip = NumExt::compact(double(set.icons.size())),
                          .subtitle = set.isRemote() ? texts.remote() : texts.local(),
                          .iconUrl = set.cover(),
                          .trailing = ResourceTrailing::disclosure,
                          .menu = rowMenu(set, texts)});
    }
    return list;
}

// Only checks: the text is not trimmed for the caller, so whoever stores the name must trim it.
std::optional<QString> validateName(const QString &text, const AppLocalizations &texts)
{
    if (text.trimmed().isEmpty())
        return texts.emptyTip(texts.name());
    return std::nullopt;
}

QString deleteQuestion(const IconSet &set, const AppLocalizations &texts)
{
    return texts.deleteTip(set.name);
}

// Both inputs are trimmed before the comparison. With a set named "A" at URL u1, a blank name and
// " u1 " give Rename{"A"}, while " B " and "u2" give Resync holding a copy named "B" at u2. `set`
// itself is not changed.
std::variant<Rename, Resync> remoteOptions(const IconSet &set, const QString &name, const QString &url)
{
    const QString newName = name.trimmed().isEmpty() ? set.name : name.trimmed();
    const QString newUrl = url.trimmed();
    if (newUrl == set.url)
        return Rename{newName};
    return Resync{set.copyWith([&](IconSet &s) {
        s.name = newName;
        s.url = newUrl;
    })};
}

// Watches the whole list rather than one set, so a rename, a new download or a deletion all reach
// the preview. An id that is not in the list gives a content without a set.
IconSetPreviewContent iconSetPreviewContent(cells::Ref &ref, qint64 id)
{
    const cells::AsyncValue<QList<IconSet>> sets = ref.watch(iconSetsProvider);
    std::optional<IconSet> found;
    // While the cell reloads it still holds the last list.
    if (const QList<IconSet> *value = sets.valueOrNull()) {
        for (const IconSet &set : *value) {
            if (set.id == id) {
                // Copied out, since the list belongs to the cell and the content must stand on its
                // own.
                found = set;
                break;
            }
        }
    }
    return previewOf(std::move(found));
}

// Keeps `labels` and `searchLabels` parallel to the set's icons: entry i of each belongs to icon
// i, which the search and the grid items rely on. Without a set both stay empty.
IconSetPreviewContent previewOf(std::optional<IconSet> set)
{
    IconSetPreviewContent content{.set = std::move(set)};
    if (content.set) {
        content.labels.reserve(content.set->icons.size());
        content.searchLabels.reserve(content.set->icons.size());
        for (const IconSetIcon &icon : std::as_const(content.set->icons)) {
            content.labels.append(icon.label());
            content.searchLabels.append(content.labels.back().toLower());
        }
    }
    return content;
}

QString previewTitle(const IconSetPreviewContent &content, const AppLocalizations &texts)
{
    return content.set ? content.set->name : texts.iconSets();
}

// Gives ascending indexes, so the icons keep the set's order. With the labels "hong kong" and
// "japan", the terms "ko" and "ho" both occur in the first, which gives {0}; the terms may stand
// in any order and may overlap.
QList<qsizetype> shownIndexes(const IconSetPreviewContent &content, const SearchQuery &query)
{
    QList<qsizetype> shown;
    if (!content.set)
        return shown;
    const qsizetype count = content.set->icons.size();
    // Without a query every index is shown: 0, 1, 2 for three icons.
    if (!query.isNotEmpty()) {
        shown.resize(count);
        std::iota(shown.begin(), shown.end(), qsizetype(0));
        return shown;
    }
    // Every term within the lower-cased label, through Qt's own search: a
    // set of thousands is filtered on every letter typed, so the loop walks
    // plain arrays and each term's search table is made once.
    std::vector<QStringMatcher> terms;
    // Case-sensitive, because the labels are already lower-cased; a term with a capital "A" would
    // match nothing.
    for (const QString &term : query.terms())
        terms.emplace_back(term, Qt::CaseSensitive);
    const QString *labels = content.searchLabels.constData();
    const qsizetype labelCount = std::min(count, content.searchLabels.size());
    for (qsizetype i = 0; i < labelCount; ++i) {
        const QStringView label(labels[i]);
        bool all = true;
        for (const QStringMatcher &term : terms) {
            // A match at the start of the label is position 0, so only a negative result means
            // that the term is missing.
            if (term.indexIn(label) < 0) {
                all = false;
                break;
            }
        }
        if (all)
            shown.append(i);
    }
    return shown;
}

QList<IconSetIcon> shownIcons(const IconSetPreviewContent &content, const SearchQuery &query)
{
    if (!content.set)
        return {};
    // Returns the list as it is; QList shares its data, so no icon is copied one by one.
    if (!query.isNotEmpty())
        return content.set->icons;
    QList<IconSetIcon> shown;
    for (const qsizetype i : shownIndexes(content, query))
        shown.append(content.set->icons.at(i));
    return shown;
}

// `indexes` must come from this same content: at() requires an index in range, and a set that has
// since changed may hold fewer icons.
QList<IconGridItem> gridItemsOf(const IconSetPreviewContent &content, const QList<qsizetype> &indexes)
{
    QList<IconGridItem> items;
    if (!content.set)
        return items;
    items.reserve(indexes.size());
    for (const qsizetype i : indexes)
        items.append({.url = content.set->icons.at(i).url, .label = content.labels.at(i)});
    return items;
}

} // namespace iconsetspage
