#pragma once

// What the account row at the head of the tools page shows.

#include <QString>

struct LmAccountItemContent
{
    QString title;
    QString subtitle;
    // Signed in: the row ends in "退出登录".
    bool showsSignOut = false;

    friend bool operator==(const LmAccountItemContent &, const LmAccountItemContent &) = default;
};
