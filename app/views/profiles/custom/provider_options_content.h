#pragma once

// What the options form of one proxy provider of a custom profile shows,
// and the pure rules behind it: the ten settable options (label, section,
// value when added, clearing), the rows of the options that have one, the
// add sheet's sections, the IP version sheet, and where saved options go in
// the profile's overrides.

#include "app/models/clash_config/provider_option.h"

#include <QList>
#include <QString>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

namespace provideroptions {

enum class ProviderOptionSection { healthCheck, name, connection };

enum class OptionRowKind { text, number, toggle, choice };

[[nodiscard]] QString labelOf(ProviderOption option);
[[nodiscard]] ProviderOptionSection sectionOf(ProviderOption option);
[[nodiscard]] QString sectionTitleOf(ProviderOptionSection section);
[[nodiscard]] OptionRowKind rowKindOf(ProviderOption option);

// One option row.
struct OptionRowContent
{
    ProviderOption option = ProviderOption::url;
    OptionRowKind kind = OptionRowKind::text;
    QString label;
    // Text and number rows: the field's text ("" when absent); the choice
    // row: the IP version's word.
    QString text;
    // Switch rows.
    bool on = false;
    // Text and number rows: the most characters or digits taken.
    int maxLength = 0;
    bool digitsOnly = false;
    // Number rows: "s" or "ms".
    QString unit;

    friend bool operator==(const OptionRowContent &, const OptionRowContent &) = default;
};

[[nodiscard]] OptionRowContent optionRow(ProviderOption option, const ProxyProviderOptions &options);

struct OptionsFormContent
{
    // The rows of the shown options, in option order.
    QList<OptionRowContent> rows;
    // "Add setting" is offered: some option has no row.
    bool canAdd = true;

    friend bool operator==(const OptionsFormContent &, const OptionsFormContent &) = default;
};

[[nodiscard]] OptionsFormContent optionsForm(const QList<ProviderOption> &shown, const ProxyProviderOptions &options);

// One section of the add sheet: the options of one section without a row.
struct AddSection
{
    ProviderOptionSection section = ProviderOptionSection::healthCheck;
    QString title;
    QList<ProviderOption> options;

    friend bool operator==(const AddSection &, const AddSection &) = default;
};

// The sections of the options without a row, in the order of their first
// option; a section with none is left out.
[[nodiscard]] QList<AddSection> addSections(const QList<ProviderOption> &shown);

// The IP version sheet: the five values in their order (the one marked is
// markedIpVersion), each with its word.
[[nodiscard]] QList<IpVersion> ipVersionItems();
[[nodiscard]] QString ipVersionWord(IpVersion version);

// The options under edit in the form sheet's scope, followed.
[[nodiscard]] ProxyProviderOptions editedOptions(cells::Ref &ref);

} // namespace provideroptions
