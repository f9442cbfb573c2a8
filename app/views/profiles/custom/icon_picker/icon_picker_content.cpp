/*
 * Turns the icon sets, the usage records and the page's state into the content the picker draws.
 * `IconPickerModel::content` asks its match cache for the scores of the set icons, builds the tabs
 * from them, then either filters the tabs by the query or picks the one to show. The free
 * functions hold no state; the model keeps the last tabs beside the inputs they were made from.
 * Until both the records and the matches are there, `content` returns early and leaves the kept
 * tabs alone.
 */
#include "app/views/profiles/custom/icon_picker/icon_picker_content.h"

#include "app/foundation/text/text_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/icon_sets.h"
#include "app/widgets/dialogs/dialog.h"

#include "platform/cells/cells.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

IconSetIcon recordIcon(const IconRecord &record)
{
    // A data URL carries the image itself and has no file name to take; the empty name is what
    // makes `iconLabel` answer the local image text.
    const bool isData = record.url.startsWith(QStringLiteral("data:"));
    return IconSetIcon{.name = isData ? QString() : StringExtension::urlFileName(record.url), .url = record.url};
}

QString iconLabel(const IconSetIcon &icon, const AppLocalizations &texts)
{
    return icon.name.isEmpty() ? texts.localImage() : icon.label();
}

namespace {

// Index i must mean the same icon in all three lists, because `searchResults` reads them side by
// side. The items and texts are therefore filled in one loop over the icons already moved into the
// source. Lower-casing here spares each search from doing it again.
IconSource sourceOf(QString key, QString title, QList<IconSetIcon> icons, const AppLocalizations &texts)
{
    IconSource source{.key = std::move(key), .title = std::move(title), .icons = std::move(icons), .items = {},
                      .searchTexts = {}};
    source.items.reserve(source.icons.size());
    source.searchTexts.reserve(source.icons.size());
    for (const IconSetIcon &icon : std::as_const(source.icons)) {
        const QString label = iconLabel(icon, texts);
        source.items.append(IconGridItem{.url = icon.url, .label = label});
        source.searchTexts.append(label.toLower());
    }
    return source;
}

} // namespace

QList<IconSource> sourcesOf(const QList<IconSet> &sets, const QList<IconRecord> &records, const QString &name,
                            const QList<ScoredIconMatch> &setMatches, const AppLocalizations &texts)
{
    QList<IconSetIcon> recordIcons;
    recordIcons.reserve(records.size());
    for (const IconRecord &record : records)
        recordIcons.append(recordIcon(record));

    // Set matches and records go through one ranking, so a well-matching record can take a place
    // from a set icon.
    QList<ScoredIconMatch> candidates = setMatches;
    candidates.append(IconSetIconsExt::scoreFor(recordIcons, name));
    QList<IconSetIcon> suggested = rankIconMatches(candidates);
    QSet<QString> urls;
    for (const IconSetIcon &icon : std::as_const(suggested))
        urls.insert(icon.url);
    // Records the ranking left out follow in their given order. Noting each URL as it is added
    // also drops repeats: with B already suggested, the records A, B, A add A once.
    for (const IconSetIcon &icon : std::as_const(recordIcons)) {
        if (!urls.contains(icon.url)) {
            urls.insert(icon.url);
            suggested.append(icon);
        }
    }

    QList<IconSource> sources;
    if (!suggested.isEmpty())
        sources.append(sourceOf(kSuggestedIconsKey, texts.recommendedIcons(), std::move(suggested), texts));
    for (const IconSet &set : sets) {
        // A set without icons gets no tab, so each source made here has at least one icon.
        if (!set.icons.isEmpty())
            sources.append(sourceOf(QString::number(set.id), set.name, set.icons, texts));
    }
    return sources;
}

std::optional<QString> initialSourceKey(const QList<IconSource> &sources, const QString &current)
{
    if (!current.isEmpty()) {
        for (const IconSource &source : sources) {
            // Suggested may hold the current icon too, but is passed over so that the set the icon
            // belongs to opens. When no set has it, the first tab is taken, which is Suggested
            // whenever that tab exists.
            if (source.key == kSuggestedIconsKey)
                continue;
            const bool holds = std::any_of(source.icons.cbegin(), source.icons.cend(),
                                           [&](const IconSetIcon &icon) { return icon.url == current; });
            if (holds)
                return source.key;
        }
    }
    if (sources.isEmpty())
        return std::nullopt;
    return sources.first().key;
}

std::optional<QString> shownSourceKey(const QList<IconSource> &sources, const std::optional<QString> &chosen,
                                      const QString &current)
{
    // The chosen key can outlast its tab, for instance when its set leaves the list. The choice
    // then gives way without being cleared, so it counts again if the tab comes back.
    if (chosen) {
        const bool exists = std::any_of(sources.cbegin(), sources.cend(),
                                        [&](const IconSource &source) { return source.key == *chosen; });
        if (exists)
            return chosen;
    }
    return initialSourceKey(sources, current);
}

QList<IconSource> searchResults(const QList<IconSource> &sources, const SearchQuery &query)
{
    QList<IconSource> out;
    QSet<QString> shown;
    const QStringList &terms = query.terms();
    for (const IconSource &source : sources) {
        IconSource kept{.key = source.key, .title = source.title, .icons = {}, .items = {}, .searchTexts = {}};
        for (qsizetype i = 0; i < source.icons.size(); ++i) {
            const QString &text = source.searchTexts[i];
            // The terms may occur anywhere in the text and in whatever order. Without terms
            // `all_of` is true, so each icon matches. The comparison is case-sensitive, so only
            // lower-case terms can match the lower-cased texts.
            const bool matches = std::all_of(terms.cbegin(), terms.cend(),
                                             [&](const QString &term) { return text.contains(term); });
            if (!matches)
                continue;
            const QString &url = source.icons[i].url;
            // `shown` takes a tab's URLs only after the whole tab has been gone through, so a URL
            // listed twice within one tab stays there twice.
            if (shown.contains(url))
                continue;
            kept.icons.append(source.icons[i]);
            kept.items.append(source.items[i]);
            kept.searchTexts.append(text);
        }
        // An earlier tab's URLs stay out of the later ones.
        for (const IconSetIcon &icon : std::as_const(kept.icons))
            shown.insert(icon.url);
        if (!kept.icons.isEmpty())
            out.append(std::move(kept));
    }
    return out;
}

IconDescription describeIcon(const QString &url, const QList<IconSet> &sets, const AppLocalizations &texts)
{
    // The sets are asked before the data URL test, so a data URL listed in a set still gets that
    // set's name. With the URL in two sets, the earlier one in the list names it.
    for (const IconSet &set : sets) {
        for (const IconSetIcon &icon : set.icons) {
            if (icon.url == url)
                return {.title = iconLabel(icon, texts), .subtitle = set.name};
        }
    }
    if (url.startsWith(QStringLiteral("data:")))
        return {.title = texts.localImage(), .subtitle = std::nullopt};
    QString title = StringExtension::fileStem(StringExtension::urlFileName(url));
    if (title.trimmed().isEmpty())
        title = url.trimmed();
    // Strict parsing refuses malformed text instead of repairing it, so no subtitle is made from a
    // corrected guess. The host needs its own test: a bare `icon.png` parses as a valid relative
    // URL without one.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    std::optional<QString> subtitle;
    if (parsed.isValid() && !parsed.host().isEmpty())
        subtitle = parsed.host();
    return {.title = title, .subtitle = subtitle};
}

std::optional<QString> iconUrlError(const QString &text, const AppLocalizations &texts)
{
    // Only the trimmed text is judged, so whoever takes the dialog's answer has to trim it as
    // well, as `IconPickerView::askForLink` does.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return texts.emptyTip(texts.url());
    if (!StringExtension::isUrl(trimmed))
        return texts.urlTip(texts.url());
    return std::nullopt;
}

InputDialogOptions iconUrlDialog(const QString &current, const AppLocalizations &texts)
{
    InputDialogOptions options;
    options.title = texts.iconUrl();
    options.value = StringExtension::isUrl(current) ? current : QString();
    options.label = texts.url();
    options.maxLength = kIconUrlMaxLength;
    // The texts in place when it runs: the language may change meanwhile.
    options.validator = [](const QString &text) { return iconUrlError(text, currentAppLocalizations()); };
    return options;
}

QList<IconSet> iconPickerSets(cells::Ref &ref)
{
    const cells::AsyncValue<QList<IconSet>> sets = ref.watch(iconSetsProvider);
    // No value, as while the sets load, counts as an empty list, and the picker then works from
    // the records alone.
    const QList<IconSet> *value = sets.valueOrNull();
    return value ? *value : QList<IconSet>();
}

IconPickerModel::IconPickerModel(QString current, QString name, std::function<void()> onChanged,
                                 IconMatchCache::Job job)
    : _current(std::move(current))
    , _name(std::move(name))
    , _matches(std::move(onChanged), std::move(job))
{
}

bool IconPickerModel::hasRecord(const QString &url) const
{
    if (!_records)
        return false;
    return std::any_of(_records->cbegin(), _records->cend(),
                       [&](const IconRecord &record) { return record.url == url; });
}

void IconPickerModel::forgetRecord(const QString &url)
{
    if (!_records)
        return;
    // The kept tabs are not touched here. The next `content` finds that the records differ from
    // the ones the tabs were made from and builds them again.
    _records->removeIf([&](const IconRecord &record) { return record.url == url; });
}

const QList<IconSource> &IconPickerModel::sourcesFor(const QList<IconSet> &sets, const QList<ScoredIconMatch> &matches,
                                                     const AppLocalizations &texts)
{
    // These are the only two localized texts that reach the tabs, so comparing them is enough to
    // notice a change of language.
    const QString textsKey = texts.recommendedIcons() + u'\n' + texts.localImage();
    // `_records` is read without a test, so this may be called only once the records are loaded;
    // `content` makes sure of that. The group's name is not compared because it stays the same for
    // the model's whole life.
    if (_sourcesMade && sets == _sourceSets && *_records == _sourceRecords && matches == _sourceMatches &&
        textsKey == _sourceTexts)
        return _sources;
    _sourcesMade = true;
    _sourceSets = sets;
    _sourceRecords = *_records;
    _sourceMatches = matches;
    _sourceTexts = textsKey;
    _sources = sourcesOf(sets, *_records, _name, matches, texts);
    return _sources;
}

namespace {

IconGridContent gridOf(const IconSource &source, const QString &current)
{
    // Suggested can also hold set icons that have no record. The grid offers deletion for them
    // too, and `IconPickerView::askToForget` stops at those.
    return {.items = source.items, .current = current, .deletable = source.key == kSuggestedIconsKey};
}

} // namespace

IconPickerContent IconPickerModel::content(const QList<IconSet> &sets, const AppLocalizations &texts)
{
    IconPickerContent out;
    out.currentUrl = _current;
    if (!_current.isEmpty())
        out.current = describeIcon(_current, sets, texts);
    // Asked for before the records are looked at, so that a background job can start while they
    // are still being read.
    const std::optional<QList<ScoredIconMatch>> &matches = _matches.matchesFor(sets, _name);
    out.loading = !_records || !matches;
    if (out.loading) {
        // Searching while loading finds nothing yet.
        if (isSearching()) {
            out.body = IconPickerBody::empty;
            out.empty = {.title = texts.noSearchResults(), .message = std::nullopt,
                         .illustration = NullStatusIllustration::search};
        }
        return out;
    }
    const QList<IconSource> &sources = sourcesFor(sets, *matches, texts);
    if (isSearching()) {
        const QList<IconSource> found = searchResults(sources, _query);
        if (found.isEmpty()) {
            out.body = IconPickerBody::empty;
            out.empty = {.title = texts.noSearchResults(), .message = std::nullopt,
                         .illustration = NullStatusIllustration::search};
            return out;
        }
        out.body = IconPickerBody::search;
        // `searchResults` keeps the key of each tab, so the section cut from Suggested stays
        // deletable.
        for (const IconSource &source : found)
            out.sections.append({.key = source.key, .title = source.title, .grid = gridOf(source, _current)});
        return out;
    }
    const std::optional<QString> shown = shownSourceKey(sources, _chosen, _current);
    // There is no key only when there are no tabs at all: no set has icons and there are no
    // records to suggest.
    if (!shown) {
        out.body = IconPickerBody::empty;
        out.empty = {.title = texts.iconSetsEmptyTip(), .message = std::nullopt,
                     .illustration = NullStatusIllustration::icons};
        return out;
    }
    out.body = IconPickerBody::tabs;
    out.shownKey = *shown;
    // The shown key was taken from these same sources, so one of them matches and fills the grid.
    for (const IconSource &source : sources) {
        out.tabs.append({.key = source.key, .title = source.title});
        if (source.key == *shown)
            out.grid = gridOf(source, _current);
    }
    return out;
}
