/*
 * Binds the generic override page to one profile's NTP spec and pushes it on the navigator found
 * from the calling widget.
 */
#include "app/views/config/ntp_view.h"

#include "app/widgets/navigation/widgets_navigation.h"

#include "platform/ui/route/ui_navigation.h"

NtpView::NtpView(qint64 profileId, QWidget *parent)
    : OverrideView(profileNtpSpec(profileId), parent)
{
}

void showProfileNtp(QWidget *context, qint64 profileId)
{
    ui::navigatorOf(context).pushRoute(BaseNavigator::routeOf(context, makeScreen<NtpView>(profileId, context)));
}
