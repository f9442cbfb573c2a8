#pragma once

// What an override page is made from: the target (where the pair lives, how
// it is written, its texts), the entry set of one section's keys and, for
// sections edited as YAML too, the quick edit. Entry sets, targets and fields are
// made once, when the page is made, and never change.

#include "app/editor_schema/editor_schema.h"
#include "app/models/clash_config/custom_issue.h"
#include "app/models/clash_config/override_pair.h"
#include "app/actions/overrides_action.h"
#include "app/widgets/core_options/config_item.h"
#include "app/widgets/feedback/empty_illustration.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace cells {
class Ref;
} // namespace cells

template <class Section>
class OverrideField;

// Where a pair lives and the texts that name its entries.
template <class Key, class Section>
struct OverrideTarget
{
    OverrideStore<Key, Section> store;
    // "Override entries" / "settings".
    ConfigText entries;
    // "Add override entry" / "Add setting".
    ConfigText addEntry;
    ConfigText description;
    // A profile target's issues shown above the entries; none shows none.
    std::function<CustomIssues(cells::Ref &)> issues;

    [[nodiscard]] bool isProfile() const { return store.profileId.has_value(); }
};

// The texts of the general settings' target, with its own description.
[[nodiscard]] ConfigText patchEntriesText();
[[nodiscard]] ConfigText patchAddEntryText();
// The texts of a profile target.
[[nodiscard]] ConfigText profileEntriesText();
[[nodiscard]] ConfigText profileAddEntryText();
[[nodiscard]] ConfigText profileDescriptionText();

template <class Key, class Section>
struct OverrideQuickEdit
{
    EditorSchema schema = EditorSchema::config;
    std::function<QString(const Section &, const OrderedSet<Key> &)> overrideYaml;
    // The keys a text names and the section with its values laid over the
    // given one; a format error for a text the section cannot take.
    std::function<OverridePair<Key, Section>(const Section &, const QString &)> applyOverrideYaml;
};

template <class Key, class Section>
struct OverrideSpec
{
    using Pair = OverridePair<Key, Section>;

    OverrideTarget<Key, Section> target;
    // The offered keys in display order.
    QList<Key> values;
    // What adding and removing reset a key to.
    Section defaults;
    ConfigText title;
    std::function<QString(Key, const AppLocalizations &)> label;
    std::function<std::optional<QString>(Key, const AppLocalizations &)> description;
    std::function<QString(Key, const AppLocalizations &)> sectionOf;
    NullStatusIllustration illustration = NullStatusIllustration::data;
    std::function<std::unique_ptr<OverrideField<Section>>(Key)> fieldOf;
    std::optional<OverrideQuickEdit<Key, Section>> quickEdit;

    // `model` with the key's value taken from the defaults.
    [[nodiscard]] Section reset(const Section &model, Key key) const;
    [[nodiscard]] std::function<Section(const Section &, Key)> resetter() const
    {
        return [this](const Section &model, Key key) { return reset(model, key); };
    }
    [[nodiscard]] QList<OverrideGroup<Key>> sections(const QList<Key> &keys, const AppLocalizations &texts) const
    {
        return sectionsOf<Key>(keys, [&](Key key) { return sectionOf(key, texts); });
    }
    [[nodiscard]] Pair withoutKeys(const Pair &pair, const OrderedSet<Key> &keys) const
    {
        return ::withoutKeys<Key, Section>(pair, keys, resetter());
    }
};
