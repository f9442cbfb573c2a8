/*
 * Builds the override page from the profile's sniffer spec and pushes it on the navigator found
 * from the calling widget.
 */
#include "app/views/config/sniffer_view.h"

#include "app/widgets/navigation/widgets_navigation.h"

#include "platform/ui/route/ui_navigation.h"

SnifferView::SnifferView(qint64 profileId, QWidget *parent)
    : OverrideView(profileSnifferSpec(profileId), parent)
{
}

void showProfileSniffer(QWidget *context, qint64 profileId)
{
    ui::navigatorOf(context).pushRoute(BaseNavigator::routeOf(context, makeScreen<SnifferView>(profileId, context)));
}
