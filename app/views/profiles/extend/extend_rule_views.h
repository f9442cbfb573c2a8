#pragma once

// What the extend view needs of the rule editors and pages that live
// elsewhere: the rule dialog, the rule presets, the selection sheet, the
// two rule rows and the added-rules and scripts pages. One process-wide
// service, installed at start-up; `installStandIns` puts the plain forms
// below in place until the full ones replace them.

#include "app/models/clash_config/rule.h"
#include "app/views/profiles/extend/extend_content.h"
#include "app/widgets/paged_sheet.h"

#include "platform/cells/cells.h"
#include "platform/ui/view.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;

namespace extendview {

// The row of one added rule: its line, a check box and the selection.
class RuleRow : public ui::View
{
public:
    using ui::View::View;
    virtual void setContent(const RuleRowContent &content, bool selecting) = 0;
};

struct RuleRowActions
{
    // A tap on the row.
    std::function<void()> onTap;
    // A tap on the check box.
    std::function<void()> onCheck;
};

// The row of one global rule with the switch that keeps it in force.
class RuleSwitchRow : public ui::View
{
public:
    using ui::View::View;
    virtual void setContent(const GlobalRuleRowContent &content) = 0;
};

// What the selection sheet shows; the sections and the marked text follow
// the cells while the sheet is open.
struct TextSelection
{
    QString title;
    std::function<QList<SelectionSectionContent>(cells::Ref &)> sections;
    std::function<QString(cells::Ref &)> marked;
    // The text an item shows for its value ("" shows as "Follow profile").
    std::function<QString(const QString &)> labelOf;
};

class ExtendRuleViews
{
public:
    virtual ~ExtendRuleViews() = default;

    // The rule dialog over `rule`, or over a new rule: the rule answered,
    // none when dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<Rule>> editRule(QWidget *context, std::optional<Rule> rule) = 0;

    [[nodiscard]] virtual bool presetsAvailable() const = 0;
    // The parsed rules of the presets the user confirmed, in order.
    [[nodiscard]] virtual QCoro::Task<QList<Rule>> presets(QWidget *context) = 0;

    // The picked text, none when closed without a pick.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> selectText(QWidget *context,
                                                                         TextSelection selection) = 0;

    [[nodiscard]] virtual RuleRow *ruleRow(RuleRowActions actions, QWidget *parent) = 0;
    [[nodiscard]] virtual RuleSwitchRow *ruleSwitchRow(std::function<void(bool)> onChanged, QWidget *parent) = 0;

    // The added-rules page and the scripts page, shown as a page of the
    // current sheet or in a new one (`openPageInSheet`); asked for only
    // while available.
    [[nodiscard]] virtual bool addedRulesAvailable() const = 0;
    [[nodiscard]] virtual PagedSheetBuilder addedRulesPage() = 0;
    [[nodiscard]] virtual bool scriptsAvailable() const = 0;
    [[nodiscard]] virtual PagedSheetBuilder scriptsPage() = 0;

    // The service in place; the stand-ins until another is installed.
    [[nodiscard]] static ExtendRuleViews &instance();
    // Replaces the service; null puts the stand-ins back.
    static void install(std::shared_ptr<ExtendRuleViews> views);
};

// Shows the page as a further page of the sheet `context` is in, or in a
// new sheet; fire and forget.
void openPageInSheet(QWidget *context, PagedSheetBuilder page);

// The height of a rule row: the list title, plus the list subtitle, plus 14.
[[nodiscard]] double ruleItemHeight(const ui::Look &look);

// The answer of the stand-in rule dialog for a typed line: the parsed rule
// (with the edited rule's id and order key, or a new id and no key), or the
// message that refuses the line.
struct RuleLineCheck
{
    std::optional<Rule> rule;
    QString error;
};
[[nodiscard]] RuleLineCheck checkRuleLine(const AppLocalizations &texts, const QString &line,
                                          const std::optional<Rule> &edited);

// The stand-ins as an object of their own, for tests that wrap them.
[[nodiscard]] std::shared_ptr<ExtendRuleViews> makeStandInRuleViews();

} // namespace extendview
