#include "app/views/config/dns_view.h"

#include "app/widgets/navigation/widgets_navigation.h"

#include "platform/ui/route/ui_navigation.h"

DnsView::DnsView(QWidget *parent)
    : OverrideView(globalDnsSpec(), parent)
{
}

DnsView::DnsView(qint64 profileId, QWidget *parent)
    : OverrideView(profileDnsSpec(profileId), parent)
{
}

// Made under `context`, so it finds its cells before the route takes it.
void showProfileDns(QWidget *context, qint64 profileId)
{
    ui::navigatorOf(context).pushRoute(BaseNavigator::routeOf(context, makeScreen<DnsView>(profileId, context)));
}

void showGlobalDns(QWidget *context)
{
    ui::navigatorOf(context).pushRoute(BaseNavigator::routeOf(context, makeScreen<DnsView>(context)));
}
