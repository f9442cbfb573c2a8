#pragma once

// Settings of the build that more than one record uses.

#include <QString>

// The delay-test URL wherever no URL of its own is given: answers with an
// empty response of status 204.
[[nodiscard]] inline QString defaultTestUrl()
{
    return QStringLiteral("https://www.gstatic.com/generate_204");
}
