/*
 * Edits a rule as a draft and answers a finished Rule. The widgets' callbacks write into _draft,
 * while setType() and showTarget() carry the draft back to the widgets, so a change of type or
 * target should go through setType() or chooseTarget(). submit() checks content and target
 * together and closes the dialog with the result of ruleOfDraft() only when both pass. The edited
 * rule is kept beside the draft because its identity is needed again at that point.
 */
#include "app/views/shared/form/rule_dialog.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/chips/selectable_chip.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/inputs/dropdown_field.h"
#include "app/widgets/inputs/input.h"
#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"

#include <QHBoxLayout>
#include <QPointer>

namespace {

// The content's hard limit.
constexpr int contentLimit = 1024;
constexpr int fieldGap = 24;
constexpr int chipsGap = 20;
constexpr int chipGap = 8;

QStringList targetLabels(const QList<RuleTargetEntry> &entries)
{
    QStringList labels;
    for (const RuleTargetEntry &entry : entries)
        labels.append(entry.label);
    return labels;
}

// Returns -1 for a value that no entry carries, which can happen when an edited rule names some
// other target. showTarget() then has no current entry, and submit() refuses the draft until one
// is chosen.
int targetIndex(const QList<RuleTargetEntry> &entries, const QString &value)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).value == value)
            return i;
    }
    return -1;
}

} // namespace

// The draft is made from _edited, not from the parameter, which has been moved from by then. This
// relies on _edited being declared before _draft.
AddOrEditRuleDialog::AddOrEditRuleDialog(std::optional<Rule> edited, QWidget *parent)
    : CommonDialog(parent)
    , _edited(std::move(edited))
    , _draft(ruleDraftOf(_edited))
{
    const AppLocalizations &texts = currentAppLocalizations();
    _targets = ruleTargetEntries(texts);

    _stack = new ui::VStack(nullptr, {.spacing = fieldGap});
    _type = new Button(ButtonKind::tonal);
    _type->setOnPressed([this] { cells::spawn(chooseType(), QStringLiteral("choosing a rule type")); });
    _stack->add(_type);

    // The validator reads _draft.type when it runs, not when the field is made, so the content is
    // judged by the type chosen last.
    _content = new TextFormField({.text = _draft.content,
                                  .label = texts.content(),
                                  .maxLength = contentLimit,
                                  .validator = [this](const QString &text) { return checkContent(_draft.type, text); },
                                  .onSubmitted = [this](const QString &) { submit(); },
                                  .onChanged = [this](const QString &text) { _draft.content = text; }});
    _stack->add(_content);

    _targetStack = new ui::VStack(nullptr, {.spacing = chipsGap});
    _target = new DropdownField({.label = texts.ruleTarget()}, [this](int index) { chooseTarget(index); });
    _targetStack->add(_target);
    _chips = new QWidget;
    auto *row = new QHBoxLayout(_chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(chipGap);
    // Each chip callback sets the draft and the chip to the same value, so what is shown is what
    // submit() will use.
    _src = new SelectableChip(texts.sourceIp(), _draft.src, [this](bool on) {
        _draft.src = on;
        _src->setSelected(on);
    });
    _noResolve = new SelectableChip(texts.noResolve(), _draft.noResolve, [this](bool on) {
        _draft.noResolve = on;
        _noResolve->setSelected(on);
    });
    row->addWidget(_src);
    row->addWidget(_noResolve);
    row->addStretch(1);
    _targetStack->add(_chips);
    _stack->add(_targetStack);

    _confirm = dialogparts::textButton(texts.confirm(), [this] { submit(); });

    setTitle(_edited ? texts.editRule() : texts.addRule());
    setContent(_stack);
    setActions({_confirm});
    setInitialFocus(_content->editor());
    // These two calls use the type button, the content field, the chips and the target field, so
    // they come after all of them are made. An unknown target shows no error yet; that waits for
    // submit().
    setType(_draft.type);
    showTarget(false);
}

QCoro::Task<std::optional<Rule>> AddOrEditRuleDialog::show(QWidget *context, std::optional<Rule> edited)
{
    auto *dialog = new AddOrEditRuleDialog(std::move(edited));
    co_return co_await showCommonDialog<Rule>(dialog, context);
}

std::optional<QString> AddOrEditRuleDialog::checkContent(RuleAction type, const QString &content)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The checks run from general to specific, and the first that fails gives the message: empty
    // content, then content the rule line cannot hold, then a payload error.
    if (content.isEmpty())
        return texts.emptyTip(texts.content());
    if (!ruleContentWritable(type, content))
        return texts.ruleContentNotWritable();
    // A payload the core would refuse (a network other than tcp or udp, a
    // malformed logic rule…).
    const Rule rule{.ruleAction = type, .content = content, .ruleTarget = QStringLiteral("DIRECT")};
    // The trial rule names DIRECT just to have a target. The chosen target plays no part here;
    // submit() checks it separately.
    if (const std::optional<RulePayloadError> error = rule.payloadError())
        return getMessage(*error);
    return std::nullopt;
}

void AddOrEditRuleDialog::setType(RuleAction type)
{
    // The draft must change first, because validate() below comes back to the validator, which
    // reads _draft.type.
    _draft.type = type;
    _type->setLabel(coreValue(type));
    _targetStack->toggle(_chips, hasParams(type), ui::Anim::instant);
    // A shown error follows the new type (a comma may be fine now).
    if (!_content->errorText().isEmpty())
        _content->validate();
}

void AddOrEditRuleDialog::chooseTarget(int index)
{
    // An index outside the list, negative ones included, leaves the chosen target as it was.
    if (index < 0 || index >= _targets.size())
        return;
    _draft.target = _targets.at(index).value;
    showTarget(false);
}

void AddOrEditRuleDialog::showTarget(bool withError)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The error text needs both withError and a missing entry, so a call with false also removes
    // an error shown earlier.
    const int current = targetIndex(_targets, _draft.target);
    _target->setContent({.label = texts.ruleTarget(),
                         .entries = targetLabels(_targets),
                         .current = current,
                         .errorText = withError && current < 0 ? texts.emptyTip(texts.ruleTarget()) : QString()});
}

QCoro::Task<> AddOrEditRuleDialog::chooseType()
{
    // While one list of types is open, further requests end here instead of opening a second.
    if (_choosing)
        co_return;
    _choosing = true;
    QPointer<AddOrEditRuleDialog> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    auto *options = new OptionsDialog<RuleAction>(texts.ruleName(), addedRuleActions(), _draft.type,
                                                  [](const RuleAction &action) { return coreValue(action); });
    const std::optional<RuleAction> chosen = co_await showCommonDialog<RuleAction>(options, this);
    // The rule dialog may have been destroyed while the list was open; then not even _choosing may
    // be touched.
    if (!self)
        co_return;
    _choosing = false;
    if (chosen)
        setType(*chosen);
}

void AddOrEditRuleDialog::submit()
{
    _draft.content = _content->text();
    // Both results are worked out before the return, so empty content and an unknown target are
    // reported in one go instead of one after the other.
    const bool contentValid = _content->validate();
    const bool targetValid = targetIndex(_targets, _draft.target) >= 0;
    showTarget(!targetValid);
    if (!contentValid || !targetValid)
        return;
    popDialog(this, ruleOfDraft(_draft, _edited));
}
