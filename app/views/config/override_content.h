#pragma once

// What an override page shows, read from the pair where its target keeps
// it, and the quick edit's step. Only reads; every write is a step handed
// to `OverridesAction::update`.

#include "app/views/config/override_fields.h"

#include "app/editor_schema/relaxed_yaml.h"
#include "app/l10n/l10n.h"

#include <QList>
#include <QString>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

// The watched sources of the two kinds of target; a missing profile reads
// as the declared-default overrides.
[[nodiscard]] ProfileOverrides watchedProfileOverrides(cells::Ref &ref, qint64 profileId);
[[nodiscard]] PatchClashConfig watchedPatchClashConfig(cells::Ref &ref);
// The DNS issues of the custom profile with this id.
[[nodiscard]] CustomIssues watchedDnsIssues(cells::Ref &ref, qint64 profileId);
// The NTP issues of the custom profile with this id.
[[nodiscard]] CustomIssues watchedNtpIssues(cells::Ref &ref, qint64 profileId);

template <class Key, class Section>
[[nodiscard]] OverridePair<Key, Section> watchedPair(cells::Ref &ref, const OverrideStore<Key, Section> &store)
{
    if (store.profileId)
        return store.readProfile(watchedProfileOverrides(ref, *store.profileId));
    if (!store.readPatch)
        return {};
    return store.readPatch(watchedPatchClashConfig(ref));
}

template <class Key>
struct OverrideSectionContent
{
    QString title;
    QList<Key> keys;
    // The descriptions of its keys that have one, joined by lines.
    std::optional<QString> footer;

    friend bool operator==(const OverrideSectionContent &, const OverrideSectionContent &) = default;
};

template <class Key, class Section>
struct OverrideContent
{
    OverridePair<Key, Section> pair;
    // None of the offered keys is overridden.
    bool isEmpty = true;
    // An offered key is still free.
    bool canAdd = true;
    QList<OverrideSectionContent<Key>> sections;
    // Shown above the entries (a profile target with issues only).
    CustomIssues issues;

    friend bool operator==(const OverrideContent &a, const OverrideContent &b)
    {
        return a.pair == b.pair && a.isEmpty == b.isEmpty && a.canAdd == b.canAdd && a.sections == b.sections &&
               a.issues == b.issues;
    }
};

// The listed entries grouped: the offered keys in `keys`, in offered order.
template <class Key, class Section>
[[nodiscard]] QList<OverrideSectionContent<Key>> overrideSections(const OverrideSpec<Key, Section> &entrySet,
                                                                  const OrderedSet<Key> &keys,
                                                                  const AppLocalizations &texts)
{
    QList<Key> listed;
    for (const Key &key : entrySet.values) {
        if (keys.contains(key))
            listed.append(key);
    }
    QList<OverrideSectionContent<Key>> out;
    for (const OverrideGroup<Key> &group : entrySet.sections(listed, texts)) {
        QStringList lines;
        for (const Key &key : group.keys) {
            if (entrySet.description) {
                if (const std::optional<QString> line = entrySet.description(key, texts))
                    lines.append(*line);
            }
        }
        out.append({.title = group.title,
                    .keys = group.keys,
                    .footer = lines.isEmpty() ? std::nullopt : std::optional<QString>(lines.join(u'\n'))});
    }
    return out;
}

template <class Key, class Section>
[[nodiscard]] OverrideContent<Key, Section> overrideContent(cells::Ref &ref, const OverrideSpec<Key, Section> &entrySet)
{
    const AppLocalizations &texts = currentAppLocalizations();
    OverrideContent<Key, Section> out;
    out.pair = watchedPair(ref, entrySet.target.store);
    out.isEmpty = isEmptyOver(out.pair.keys, entrySet.values);
    out.canAdd = canAddOver(out.pair.keys, entrySet.values);
    out.sections = overrideSections(entrySet, out.pair.keys, texts);
    if (entrySet.target.issues && !out.isEmpty)
        out.issues = entrySet.target.issues(ref);
    return out;
}

// The keys the add sheet offers for `pair`, grouped like the page.
template <class Key, class Section>
[[nodiscard]] QList<OverrideGroup<Key>> addCandidates(const OverrideSpec<Key, Section> &entrySet,
                                                      const OverridePair<Key, Section> &pair,
                                                      const AppLocalizations &texts)
{
    QList<Key> free;
    for (const Key &key : entrySet.values) {
        if (!pair.keys.contains(key))
            free.append(key);
    }
    return entrySet.sections(free, texts);
}

// The quick edit's starting text for `pair`.
template <class Key, class Section>
[[nodiscard]] QString quickEditText(const OverrideSpec<Key, Section> &entrySet, const OverridePair<Key, Section> &pair)
{
    return entrySet.quickEdit->overrideYaml(pair.model, pair.keys);
}

// The quick edit's step from `current`: the edited text read (relaxed when
// the strict reading fails; the first error raised), keys hidden from the
// starting text kept, and the keys whose lines went or were emptied removed
// with their values reset.
template <class Key, class Section>
[[nodiscard]] OverridePair<Key, Section> quickEditStep(const OverrideSpec<Key, Section> &entrySet,
                                                       const OverridePair<Key, Section> &current,
                                                       const QString &startText, const QString &editedText)
{
    using Pair = OverridePair<Key, Section>;
    const OverrideQuickEdit<Key, Section> &edit = *entrySet.quickEdit;
    const OrderedSet<Key> shown = edit.applyOverrideYaml(current.model, startText).keys;
    const Pair parsed = readRelaxed<Pair>(editedText, edit.schema, std::function<Pair(const QString &)>(
                                                                        [&](const QString &text) {
                                                                            return edit.applyOverrideYaml(
                                                                                current.model, text);
                                                                        }));
    const OrderedSet<Key> kept =
        edit.applyOverrideYaml(parsed.model, edit.overrideYaml(parsed.model, parsed.keys)).keys;
    Pair next{.keys = parsed.keys, .model = parsed.model};
    for (const Key &key : current.keys) {
        if (!shown.contains(key))
            next.keys.insert(key);
    }
    OrderedSet<Key> removed;
    for (const Key &key : shown) {
        if (!kept.contains(key))
            removed.insert(key);
    }
    return entrySet.withoutKeys(next, removed);
}
