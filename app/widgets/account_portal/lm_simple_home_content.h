#pragma once

// What the simple home's cards show: plain texts, numbers and states, made
// by the simple home's adapter from the state cells and the sign-in state.
// Colours are chosen by the cards from the look.

#include "app/enum/core_enums.h"

#include <QString>

#include <optional>

// The connection, as the connect panel shows it.
enum class LmConnectState {
    // Not running (a suspension while stopped counts as stopped).
    stopped,
    running,
    // Running, but paused on an excluded Wi-Fi network.
    suspended,
};

struct LmConnectContent
{
    LmConnectState state = LmConnectState::stopped;
    // A tap connects only with a profile; without one it warns.
    bool hasProfiles = false;
    // While running (or suspended): the run time ("00:01:05") and the
    // newest sample's speed.
    QString runTimeText;
    QString speedText;

    friend bool operator==(const LmConnectContent &, const LmConnectContent &) = default;
};

// The line card: the first group of the current groups.
struct LmLineContent
{
    QString groupName;
    GroupType groupType = GroupType::Selector;
    // The selected name, or "自动选择" when there is none.
    QString name;
    // Above 0 only; the card shows none otherwise.
    std::optional<qint64> delay;
    // "正在走 <proxy>", or empty when the reached proxy is the selected one
    // or unknown.
    QString reachedText;

    friend bool operator==(const LmLineContent &, const LmLineContent &) = default;
};

// One row of the line sheet.
struct LmLineRowContent
{
    QString name;
    bool selected = false;
    // A test of this proxy is queued or running: a spinner.
    bool testing = false;
    // The last delay; "--" when none or below 1.
    std::optional<qint64> delay;

    friend bool operator==(const LmLineRowContent &, const LmLineRowContent &) = default;
};

struct LmPlanContent
{
    QString name;
    QString statusText;
    // The pill is green when active, red otherwise.
    bool active = false;
    // The remaining bytes, formatted.
    QString remainingText;
    // 0..1; 0 for a plan without a limit.
    double usedFraction = 0;
    // "已用 X / Y", "不限量" for Y without a limit.
    QString usedText;
    // "到期 yyyy-MM-dd（剩 N 天）", or none for a plan without an end.
    std::optional<QString> expiryText;
    // More than one usable plan: "切换套餐" shows.
    bool canSwitch = false;

    friend bool operator==(const LmPlanContent &, const LmPlanContent &) = default;
};

struct LmPlanCardContent
{
    // The e-mail, or "我的套餐".
    QString header;
    // A sync runs: a spinner in place of the refresh glyph.
    bool busy = false;
    // Without a plan: "正在获取订阅…", the last error, or "账号下还没有可用套餐".
    QString emptyText;
    std::optional<LmPlanContent> plan;
    // Where "去购买套餐" and "续费 / 加流量" lead.
    QString renewUrl;

    friend bool operator==(const LmPlanCardContent &, const LmPlanCardContent &) = default;
};

struct LmLinksContent
{
    // The user guide and the support channel.
    QString guideUrl;
    QString supportUrl;

    friend bool operator==(const LmLinksContent &, const LmLinksContent &) = default;
};
