/*
 * Turns two callbacks into app-bar buttons, taking their labels from the current localizations on
 * each call and moving the callbacks into the buttons.
 */
#include "app/views/profiles/custom/custom_form_actions.h"

#include "app/icons/form_glyphs.h"
#include "app/l10n/l10n.h"

QList<IconButtonData> customFormActions(std::function<void()> save, std::function<void()> onQuickEdit)
{
    const AppLocalizations &texts = currentAppLocalizations();
    QList<IconButtonData> actions;
    // An omitted onQuickEdit is an empty std::function and tests false, leaving Save alone.
    if (onQuickEdit) {
        actions.append(IconButtonData{.glyph = formglyphs::edit(),
                                      .onPressed = Callback<void()>(std::move(onQuickEdit)),
                                      .tooltip = texts.quickEdit()});
    }
    actions.append(IconButtonData{
        .glyph = formglyphs::check(), .onPressed = Callback<void()>(std::move(save)), .tooltip = texts.save()});
    return actions;
}
