/*
 * Reads the few facts the proxies page needs from the cells into one plain record, and turns that
 * record into button and menu data. Only `proxiesPageContent` touches the cells; the other
 * functions depend on nothing but their arguments, so the same record gives the same buttons.
 */
#include "app/views/proxies/proxies_content.h"

#include "app/icons/app_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/icons/proxies_glyphs.h"

#include "platform/cells/cells.h"

ProxiesPageContent proxiesPageContent(cells::Ref &ref)
{
    ProxiesPageContent content;
    content.isTab = ref.watch(proxiesStyleSettingProvider.select(
        [](const ProxiesStyleProps &p) { return p.type == ProxiesType::tab; }));
    // Only whether the list is empty is taken, not the list itself, as the menu needs no more than
    // that.
    content.hasProviders = ref.watch(providersProvider.select([](const QList<ExternalProvider> &providers) {
        return !providers.isEmpty();
    }));
    content.isLoading = ref.watch(loadingProvider(LoadingTag::proxies));
    // In the list layout neither cell below is watched and `isTestingCurrent` keeps its default of
    // false.
    if (content.isTab) {
        const std::optional<QString> current = ref.watch(proxiesTabControllerStateProvider.select(
            [](const ProxiesTabControllerState &state) { return state.currentGroupName; }));
        // Without a current group the right side is not evaluated, so the result is false. The
        // selector holds its own copy of the name, as it can run after `current` is gone.
        content.isTestingCurrent = current && ref.watch(delayTestingGroupsProvider.select(
                                                  [name = *current](const QSet<QString> &testing) {
                                                      return testing.contains(name);
                                                  }));
    }
    return content;
}

std::optional<IconButtonData> proxiesPrimaryAction(const ProxiesPageContent &content, const AppLocalizations &texts,
                                                   std::function<void()> onPressed)
{
    // The list layout has no current tab to test, so there is no button and the handler is
    // dropped.
    if (!content.isTab)
        return std::nullopt;
    return IconButtonData{.glyph = AppGlyphs::lightning(),
                          .onPressed = Callback<void()>(std::move(onPressed)),
                          .tooltip = texts.delayTest(),
                          .isLoading = content.isTestingCurrent};
}

QList<IconButtonData> proxiesBarActions(const ProxiesPageContent &content, const AppLocalizations &texts,
                                        std::function<void()> onScrollToSelected)
{
    // An empty list, not a disabled button: the crosshair is absent in the list layout.
    if (!content.isTab)
        return {};
    return {IconButtonData{.glyph = proxiesglyphs::crosshair(),
                           .onPressed = Callback<void()>(std::move(onScrollToSelected)),
                           .tooltip = texts.scrollToSelected()}};
}

QList<CommonPopupMenuItem> proxiesMenuItems(const ProxiesPageContent &content, const AppLocalizations &texts,
                                            std::function<void()> onSettings, std::function<void()> onProviders)
{
    QList<CommonPopupMenuItem> items{
        {.label = texts.settings(), .icon = proxiesglyphs::settingsSliders(), .onPressed = std::move(onSettings)}};
    // "Settings" is in the list already, so the menu has at least one entry, and this one comes
    // second when present.
    if (content.hasProviders)
        items.append({.label = texts.providers(), .icon = proxiesglyphs::layers(), .onPressed = std::move(onProviders)});
    return items;
}
