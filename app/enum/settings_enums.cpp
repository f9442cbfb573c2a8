/*
 * Decides which dashboard cards this build offers, by testing currentPlatform against the platform
 * list of each card.
 */
#include "app/enum/settings_enums.h"

QList<SupportPlatform> platforms(DashboardWidget widget)
{
    switch (widget) {
    case DashboardWidget::tunButton:
    case DashboardWidget::systemProxyButton:
        return {SupportPlatform::Linux, SupportPlatform::MacOS, SupportPlatform::Windows};
    case DashboardWidget::vpnButton:
        return {SupportPlatform::Android};
    // A card without a case of its own is offered on all four platforms.
    default:
        break;
    }
    const auto all = enumValues<SupportPlatform>();
    return QList<SupportPlatform>(all.begin(), all.end());
}

bool isOfferedHere(DashboardWidget widget)
{
    return platforms(widget).contains(currentPlatform);
}
