/*
 * Supplies the font picker with its choices, their labels and the current selection. A FontChoice
 * without a family stands for the default font in all three functions.
 */
#include "app/views/font_family/font_family_content.h"

#include "app/l10n/l10n.h"
#include "app/models/appearance_props.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

QList<form::SelectionSection<FontChoice>> fontFamilySections(const QStringList &families)
{
    QList<form::SelectionSection<FontChoice>> sections{{.title = std::nullopt, .items = {FontChoice{}}, .subtitleOf = {}}};
    // With no families the list ends after the default entry, so no empty section with a heading
    // appears.
    if (families.isEmpty())
        return sections;
    form::SelectionSection<FontChoice> installed{
        .title = currentAppLocalizations().installedFonts(), .items = {}, .subtitleOf = {}};
    installed.items.reserve(families.size());
    for (const QString &family : families)
        installed.items.append(FontChoice{family});
    sections.append(std::move(installed));
    return sections;
}

QString fontChoiceLabel(const FontChoice &choice)
{
    return choice.family ? *choice.family : currentAppLocalizations().defaultText();
}

std::optional<FontChoice> selectedFontChoice(cells::Ref &ref)
{
    // The returned optional always holds a choice; an unset family becomes the default entry.
    return FontChoice{ref.watch(themeSettingProvider.select([](const ThemeProps &p) { return p.fontFamily; }))};
}
