#pragma once

// What the simple home shows, read from the state cells and the sign-in
// state: the connect panel, the line card (none in direct mode), the plan
// card and the links card; and what the line sheet shows of one group.
// Read only; the page hands it to the cards.

#include "app/enum/core_enums.h"
#include "app/widgets/account_portal/lm_simple_home_content.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

struct LmAccountState;
struct LmLinks;

struct SimpleHomeContent
{
    LmConnectContent connect;
    // None while there are no current groups (direct mode).
    std::optional<LmLineContent> line;
    LmPlanCardContent plan;
    LmLinksContent links;

    friend bool operator==(const SimpleHomeContent &, const SimpleHomeContent &) = default;
};

[[nodiscard]] SimpleHomeContent simpleHomeContent(cells::Ref &ref, const QDateTime &now);

[[nodiscard]] LmConnectContent simpleConnectContent(cells::Ref &ref);
[[nodiscard]] std::optional<LmLineContent> simpleLineContent(cells::Ref &ref);
[[nodiscard]] LmPlanCardContent simplePlanContent(const LmAccountState &account, const QDateTime &now);
// The guide is the official site without its trailing slashes, then
// "/help"; support is the support link as given.
[[nodiscard]] LmLinksContent simpleLinksContent(const LmLinks &links);

// The line sheet of one group.
struct LineSheetContent
{
    // False when the group is gone: the sheet is empty.
    bool found = false;
    GroupType groupType = GroupType::Selector;
    std::optional<QString> testUrl;
    // Every member, in the core's order.
    QStringList names;
    QString selected;

    friend bool operator==(const LineSheetContent &, const LineSheetContent &) = default;
};

[[nodiscard]] LineSheetContent lineSheetContent(cells::Ref &ref, const QString &groupName);
// One row: its delay and test phase at the group's test URL.
[[nodiscard]] LmLineRowContent lineRowContent(cells::Ref &ref, const QString &name,
                                              const std::optional<QString> &testUrl, bool selected);
