/*
 * Turns provider options into plain values that the form and its add sheet can draw. optionsForm
 * orders the shown options and has optionRow build a row for each, with rowKindOf deciding which
 * value is read and which fields are filled. addSections covers the opposite set, grouping the
 * options that have no row by sectionOf. Nothing is stored here: texts come from the current
 * localizations at the time of the call, and editedOptions reads the working copy through the
 * caller's ref.
 */
#include "app/views/profiles/custom/provider_options_content.h"

#include "app/l10n/l10n.h"
#include "app/providers/editor_cells.h"

#include "platform/cells/ref.h"

#include <algorithm>

namespace provideroptions {

namespace {

constexpr int kUrlLimit = 2048;
constexpr int kStatusLimit = 128;
constexpr int kAffixLimit = 255;
// Ten digits reach 9999999999, more than 32 bits hold; optionRow reads the number as qint64.
constexpr int kDigitLimit = 10;

int textLimitOf(ProviderOption option)
{
    switch (option) {
    case ProviderOption::url:
        return kUrlLimit;
    case ProviderOption::expectedStatus:
        return kStatusLimit;
    case ProviderOption::additionalPrefix:
    case ProviderOption::additionalSuffix:
        return kAffixLimit;
    case ProviderOption::interval:
    case ProviderOption::timeout:
        return kDigitLimit;
    // Toggles and the choice end here. optionRow asks for a limit just for text and number rows,
    // so this 0 never reaches a text field.
    default:
        return 0;
    }
}

} // namespace

QString labelOf(ProviderOption option)
{
    const AppLocalizations &texts = currentAppLocalizations();
    switch (option) {
    case ProviderOption::url:
        return texts.testUrl();
    case ProviderOption::interval:
        return texts.testInterval();
    case ProviderOption::timeout:
        return texts.timeout();
    case ProviderOption::lazy:
        return texts.testWhenUsed();
    case ProviderOption::expectedStatus:
        return texts.expectedStatus();
    case ProviderOption::additionalPrefix:
        return texts.additionalPrefix();
    case ProviderOption::additionalSuffix:
        return texts.additionalSuffix();
    case ProviderOption::udp:
        // The same in every language.
        return QStringLiteral("UDP");
    case ProviderOption::skipCertVerify:
        return texts.skipCertVerify();
    case ProviderOption::ipVersion:
        return texts.ipVersion();
    }
    return {};
}

ProviderOptionSection sectionOf(ProviderOption option)
{
    // Leaving out a default label lets the compiler warn about a new option without a section; the
    // return after the switch is the fallback.
    switch (option) {
    case ProviderOption::url:
    case ProviderOption::interval:
    case ProviderOption::timeout:
    case ProviderOption::lazy:
    case ProviderOption::expectedStatus:
        return ProviderOptionSection::healthCheck;
    case ProviderOption::additionalPrefix:
    case ProviderOption::additionalSuffix:
        return ProviderOptionSection::name;
    case ProviderOption::udp:
    case ProviderOption::skipCertVerify:
    case ProviderOption::ipVersion:
        return ProviderOptionSection::connection;
    }
    return ProviderOptionSection::connection;
}

QString sectionTitleOf(ProviderOptionSection section)
{
    const AppLocalizations &texts = currentAppLocalizations();
    switch (section) {
    case ProviderOptionSection::healthCheck:
        return texts.healthCheck();
    case ProviderOptionSection::name:
        return texts.name();
    case ProviderOptionSection::connection:
        return texts.connection();
    }
    return {};
}

OptionRowKind rowKindOf(ProviderOption option)
{
    switch (option) {
    case ProviderOption::interval:
    case ProviderOption::timeout:
        return OptionRowKind::number;
    case ProviderOption::lazy:
    case ProviderOption::udp:
    case ProviderOption::skipCertVerify:
        return OptionRowKind::toggle;
    case ProviderOption::ipVersion:
        return OptionRowKind::choice;
    // The URL, the expected status and the two affixes. A new option would land here too, and
    // would also need a case in textLimitOf, which otherwise gives it a limit of 0.
    default:
        return OptionRowKind::text;
    }
}

OptionRowContent optionRow(ProviderOption option, const ProxyProviderOptions &options)
{
    OptionRowContent row{.option = option, .kind = rowKindOf(option), .label = labelOf(option)};
    switch (row.kind) {
    case OptionRowKind::text:
        // An absent text and an empty one look the same in the row.
        row.text = textOf(option, options).value_or(QString());
        row.maxLength = textLimitOf(option);
        break;
    case OptionRowKind::number: {
        const std::optional<qint64> value = numberOf(option, options);
        // An absent number gives an empty field, not "0", so that unset and zero stay apart: 300
        // gives "300", no value gives "".
        row.text = value ? QString::number(*value) : QString();
        row.maxLength = textLimitOf(option);
        row.digitsOnly = true;
        // The interval is shown in seconds and the timeout in milliseconds; the number itself is
        // not converted.
        row.unit = option == ProviderOption::interval ? QStringLiteral("s") : QStringLiteral("ms");
        break;
    }
    case OptionRowKind::toggle:
        // An option without a value is drawn as off, the same as a stored false.
        row.on = toggleOf(option, options).value_or(false);
        break;
    case OptionRowKind::choice:
        row.text = ipVersionWord(markedIpVersion(options));
        break;
    }
    return row;
}

OptionsFormContent optionsForm(const QList<ProviderOption> &shown, const ProxyProviderOptions &options)
{
    OptionsFormContent content;
    const QList<ProviderOption> ordered = inOrder(shown);
    for (const ProviderOption option : ordered)
        content.rows.append(optionRow(option, options));
    // Compares counts, not contents, so it relies on no option being listed twice. With ten
    // options, nine rows still offer the add entry and ten do not.
    content.canAdd = ordered.size() < qsizetype(allOptions.size());
    return content;
}

QList<AddSection> addSections(const QList<ProviderOption> &shown)
{
    QList<AddSection> out;
    // Walking allOptions, not `shown`, fixes the order of both the sections and the options in
    // them. A section is created at its first option without a row, so one whose options are all
    // shown never appears.
    for (const ProviderOption option : allOptions) {
        if (shown.contains(option))
            continue;
        const ProviderOptionSection section = sectionOf(option);
        auto it = std::find_if(out.begin(), out.end(), [section](const AddSection &s) { return s.section == section; });
        if (it == out.end()) {
            out.append(AddSection{.section = section, .title = sectionTitleOf(section), .options = {}});
            // append can move the list's storage, which makes the earlier iterator invalid, so it
            // is taken again from the new end.
            it = out.end() - 1;
        }
        it->options.append(option);
    }
    return out;
}

QList<IpVersion> ipVersionItems()
{
    return {IpVersion::dual, IpVersion::ipv4, IpVersion::ipv6, IpVersion::ipv4Prefer, IpVersion::ipv6Prefer};
}

QString ipVersionWord(IpVersion version)
{
    // The word is the value's JSON form, not a translated text.
    return enumJson(version);
}

ProxyProviderOptions editedOptions(cells::Ref &ref)
{
    // watch, unlike a plain read, makes the caller depend on the working copy, so a watch part
    // that calls this runs again after an edit.
    return ref.watch(proxyProviderOptionsProvider);
}

} // namespace provideroptions
