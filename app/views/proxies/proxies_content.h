#pragma once

// What the proxies page shows around its body, read from the cells in one
// place, and the page's buttons as plain records: the delay test and the
// scroll-to-selected action in the tab layout only, the menu with
// "Settings" and, while the core reports providers, "External resources".
//
//   const ProxiesPageContent content = proxiesPageContent(ref);
//   frame->setContent({.primaryAction = proxiesPrimaryAction(content, texts, test), ...});

#include "app/widgets/scaffold/icon_button_content.h"
#include "app/widgets/popups/popup_menu.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;

namespace cells {
class Ref;
}

struct ProxiesPageContent
{
    // The view type is the tab layout.
    bool isTab = true;
    // The core reports at least one provider.
    bool hasProviders = false;
    // A profile's configuration is being applied.
    bool isLoading = false;
    // Tab layout only: the current tab's group is under a delay test.
    bool isTestingCurrent = false;

    friend bool operator==(const ProxiesPageContent &, const ProxiesPageContent &) = default;
};

[[nodiscard]] ProxiesPageContent proxiesPageContent(cells::Ref &ref);

// The lightning button of the tab layout, busy while the current group is
// tested; none in the list layout.
[[nodiscard]] std::optional<IconButtonData> proxiesPrimaryAction(const ProxiesPageContent &content,
                                                                 const AppLocalizations &texts,
                                                                 std::function<void()> onPressed);

// The crosshair of the tab layout; nothing in the list layout.
[[nodiscard]] QList<IconButtonData> proxiesBarActions(const ProxiesPageContent &content,
                                                      const AppLocalizations &texts,
                                                      std::function<void()> onScrollToSelected);

// "Settings", then "External resources" while there are providers.
[[nodiscard]] QList<CommonPopupMenuItem> proxiesMenuItems(const ProxiesPageContent &content,
                                                          const AppLocalizations &texts,
                                                          std::function<void()> onSettings,
                                                          std::function<void()> onProviders);
