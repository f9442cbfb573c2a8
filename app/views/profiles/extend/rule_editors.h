#pragma once

// The plain forms of the extend view's rule routes (`routeTable().rules`):
// the rule dialog over one typed line, and opening a further page in a
// sheet.

#include "app/models/clash_config/rule.h"
#include "app/widgets/sheets/paged_sheet.h"

#include <QCoroTask>

#include <optional>

class AppLocalizations;

namespace extendview {

// The answer of the rule dialog for a typed line: the parsed rule (with the
// edited rule's id and order key, or a new id and no key), or the message
// that refuses the line.
struct RuleLineCheck
{
    std::optional<Rule> rule;
    QString error;
};
[[nodiscard]] RuleLineCheck checkRuleLine(const AppLocalizations &texts, const QString &line,
                                          const std::optional<Rule> &edited);

// The rule dialog over `rule`, or over a new rule: the rule answered, none
// when dismissed.
[[nodiscard]] QCoro::Task<std::optional<Rule>> editRuleLine(QWidget *context, std::optional<Rule> rule);

// Shows the page as a further page of the sheet `context` is in, or in a
// new sheet; fire and forget. Nothing for an empty page.
void openPageInSheet(QWidget *context, PagedSheetBuilder page);

} // namespace extendview
