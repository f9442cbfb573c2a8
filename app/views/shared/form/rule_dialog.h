#pragma once

// The rule dialog: adds a rule or edits one. The type button opens the list
// of rule types, the content field takes the payload as typed, the target
// is chosen among the built-in targets and MATCH, and the Source IP and
// Don't resolve IP chips show for the types that take them (their values
// are kept while hidden). Confirm (or Enter in the content) checks the
// fields and answers the rule; a dismissal answers none.
//
//   std::optional<Rule> rule = co_await AddOrEditRuleDialog::show(this, edited);

#include "app/views/shared/form/rule_dialog_content.h"
#include "app/widgets/dialogs/dialog.h"

#include <QCoroTask>

#include <optional>

class Button;
class DropdownField;
class SelectableChip;
class TextFormField;

namespace ui {
class VStack;
} // namespace ui

class AddOrEditRuleDialog final : public CommonDialog
{
public:
    explicit AddOrEditRuleDialog(std::optional<Rule> edited, QWidget *parent = nullptr);

    // Shows the dialog over `context`; the rule answered.
    [[nodiscard]] static QCoro::Task<std::optional<Rule>> show(QWidget *context, std::optional<Rule> edited);

    [[nodiscard]] const RuleDraft &draft() const { return _draft; }
    [[nodiscard]] Button *typeButton() const { return _type; }
    [[nodiscard]] TextFormField *contentField() const { return _content; }
    [[nodiscard]] DropdownField *targetField() const { return _target; }
    [[nodiscard]] SelectableChip *sourceIpChip() const { return _src; }
    [[nodiscard]] SelectableChip *noResolveChip() const { return _noResolve; }
    [[nodiscard]] QWidget *chips() const { return _chips; }
    [[nodiscard]] Button *confirmButton() const { return _confirm; }

    // The intents, as the widgets call them.
    void setType(RuleAction type);
    void chooseTarget(int index);
    // Opens the list of types; a dismissal keeps the type.
    QCoro::Task<> chooseType();
    // Checks the fields; answers the rule when they pass.
    void submit();

    // The content's check: none when it may be kept. Empty content, content
    // the rule line cannot hold, and payloads the core refuses are refused.
    [[nodiscard]] static std::optional<QString> checkContent(RuleAction type, const QString &content);

private:
    void showTarget(bool withError);

    std::optional<Rule> _edited;
    RuleDraft _draft;
    QList<RuleTargetEntry> _targets;
    ui::VStack *_stack = nullptr;
    ui::VStack *_targetStack = nullptr;
    Button *_type = nullptr;
    TextFormField *_content = nullptr;
    DropdownField *_target = nullptr;
    QWidget *_chips = nullptr;
    SelectableChip *_src = nullptr;
    SelectableChip *_noResolve = nullptr;
    Button *_confirm = nullptr;
    bool _choosing = false;
};
