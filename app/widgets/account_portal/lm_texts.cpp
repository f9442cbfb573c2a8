/*
 * Maps a plan's status code to its label by exact, case-sensitive match: "Active" comes back
 * unchanged, as does an empty status.
 */
#include "app/widgets/account_portal/lm_texts.h"

QString lmStatusText(const QString &status)
{
    if (status == QLatin1String("active"))
        return QStringLiteral("生效中");
    if (status == QLatin1String("expired"))
        return QStringLiteral("已到期");
    if (status == QLatin1String("exhausted"))
        return QStringLiteral("流量用尽");
    if (status == QLatin1String("suspended"))
        return QStringLiteral("已暂停");
    return status;
}
