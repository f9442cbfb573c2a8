#pragma once

// What the account card above the dashboard's grid shows: plain texts and
// numbers, made by the dashboard's adapter from the sign-in state.

#include <QString>

#include <optional>

struct LmAccountPlanContent
{
    QString name;
    QString statusText;
    // The status chip takes the primary container when active, the error
    // container otherwise.
    bool active = false;
    // 0..1; 0 for a plan without a limit.
    double usedFraction = 0;
    // "已用 X / Y" and "剩余 Z".
    QString usedText;
    QString remainingText;
    // "到期 yyyy-MM-dd（剩 N 天）", or none for a plan without an end.
    std::optional<QString> expiryText;
    bool canSwitch = false;

    friend bool operator==(const LmAccountPlanContent &, const LmAccountPlanContent &) = default;
};

struct LmAccountCardContent
{
    // The e-mail, or "我的套餐".
    QString header;
    // A sync runs: the refresh icon is a spinner and "刷新" is disabled.
    bool busy = false;
    // Without a plan: "正在获取订阅…", the last error, or "账号下还没有可用套餐".
    QString noPlanText;
    std::optional<LmAccountPlanContent> plan;

    friend bool operator==(const LmAccountCardContent &, const LmAccountCardContent &) = default;
};
