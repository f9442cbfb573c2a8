/*
 * Turns a failed test's delay value into a message looked up by key.
 */
#include "app/common/proxies/delay_text.h"

#include "app/foundation/text/message_lookup.h"

QString delayFailureText(int delay)
{
    return lookupMessage(delay == -1 ? QStringLiteral("timeout") : QStringLiteral("delayFailed"));
}
