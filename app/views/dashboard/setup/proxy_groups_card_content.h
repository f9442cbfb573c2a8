#pragma once

// What the proxy-groups card and its group sheet show, as plain values.
//
// - GroupSummary: a visible group's name, the delay of the proxy it
//   resolves to (none when never tested; below 1 a failed test), and the
//   trimmed name of its chosen proxy.
// - proxyDelayText: nothing without a delay, "Timeout" for -1, "Failed"
//   for any other value below 1, else the digits.
// - groupSheetColumns: the tab view's column rule with its 32 px margin.
// - GroupSheetContent: the group of the sheet, found again by name (none
//   once it is gone), whether its delay test runs, the card style and the
//   chosen proxy.

#include "app/enum/settings_enums.h"
#include "app/models/group.h"

#include "platform/cells/cells.h"

#include <QList>
#include <QString>

#include <optional>

struct GroupSummary
{
    QString name;
    std::optional<qint64> delay;
    QString chosen;

    friend bool operator==(const GroupSummary &, const GroupSummary &) = default;
};
[[nodiscard]] QList<GroupSummary> proxyGroupsContent(cells::Ref &ref);

[[nodiscard]] std::optional<QString> proxyDelayText(std::optional<qint64> delay);
[[nodiscard]] int groupSheetColumns(double width, ProxiesLayout layout);

struct GroupSheetContent
{
    std::optional<Group> group;
    bool testing = false;
    ProxyCardType cardType = ProxyCardType::shrink;
    ProxiesLayout layout = ProxiesLayout::standard;
    std::optional<QString> selected;

    friend bool operator==(const GroupSheetContent &, const GroupSheetContent &) = default;
};
[[nodiscard]] GroupSheetContent groupSheetContent(cells::Ref &ref, const QString &groupName);
