#include "app/views/profiles/extend/rule_editors.h"

#include "app/l10n/l10n.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"
#include "platform/cells/task.h"

namespace extendview {

RuleLineCheck checkRuleLine(const AppLocalizations &texts, const QString &line, const std::optional<Rule> &edited)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return {std::nullopt, texts.emptyTip(texts.rule())};
    Rule parsed = edited ? Rule::parse(trimmed, edited->id) : Rule::parse(trimmed);
    if (const std::optional<RulePayloadError> error = parsed.payloadError())
        return {std::nullopt, getMessage(*error)};
    parsed = parsed.copyWith([&](Rule &r) {
        r.order = edited ? edited->order : std::nullopt;
        r.profileId = edited ? edited->profileId : std::nullopt;
    });
    return {std::move(parsed), {}};
}

QCoro::Task<std::optional<Rule>> editRuleLine(QWidget *context, std::optional<Rule> rule)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *dialog = new InputDialog({
        .title = rule ? texts.editRule() : texts.addRule(),
        .value = rule ? rule->rawValue() : QString(),
        .validator = [rule](const QString &text) -> std::optional<QString> {
            RuleLineCheck check = checkRuleLine(currentAppLocalizations(), text, rule);
            if (check.rule)
                return std::nullopt;
            return check.error;
        },
    });
    const std::optional<QString> line = co_await showCommonDialog<QString>(dialog, context);
    if (!line)
        co_return std::nullopt;
    co_return checkRuleLine(texts, *line, rule).rule;
}

void openPageInSheet(QWidget *context, PagedSheetBuilder page)
{
    if (!context || !page)
        return;
    cells::spawn(showInSheet<bool>(context, std::move(page)), QStringLiteral("opening a page in a sheet"));
}

} // namespace extendview
