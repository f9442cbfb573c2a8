/*
 * Asks for a filter's label and pattern and closes with the trimmed pair once the pattern has been
 * checked. Each change of a field runs that field's own validator, while confirming, by button or
 * from the pattern field, starts submit(), which validates both fields and then waits for
 * checkFilters. A refusal travels back through _forced: submit() stores the message and
 * revalidates, and checkRegex reports it until the pattern changes.
 */
#include "app/views/config/filters/filter_dialog.h"

#include "app/l10n/l10n.h"
#include "app/actions/filter_check.h"
#include "app/views/config/filters/filters_content.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/inputs/input.h"
#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"

#include <QPointer>

namespace {

constexpr int labelLimit = 64;
constexpr int regexLimit = 1024;
constexpr int fieldGap = 24;

// The pattern's field shows up to three lines of the core's message.
const TextInputStyle &regexInput()
{
    // Built once from a copy of the default style, so the default itself keeps its own number of
    // error lines.
    static const TextInputStyle style = [] {
        TextInputStyle s = defaultTextInput;
        s.errorLines = 3;
        return s;
    }();
    return style;
}

} // namespace

FilterDialog::FilterDialog(cells::ProviderContainer &container, std::optional<Filter> edited, QStringList taken,
                           QWidget *parent)
    : CommonDialog(parent)
    , _container(container)
    , _taken(std::move(taken))
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *stack = new ui::VStack(nullptr, {.spacing = fieldGap});
    _label = new TextFormField({.text = edited ? edited->label : QString(),
                                .label = texts.label(),
                                .maxLength = labelLimit,
                                .focusOnOpen = !edited,
                                .action = FieldAction::next,
                                .validator = [this](const QString &text) { return checkLabel(text); },
                                .onChanged = [this](const QString &) { _label->validate(); }});
    _regex = new TextFormField(
        {.text = edited ? edited->regex : QString(),
         .label = texts.regex(),
         .hint = QStringLiteral("(?i)hk|hong\\s*kong"),
         .maxLength = regexLimit,
         .minLines = 1,
         .maxLines = 3,
         .validator = [this](const QString &text) { return checkRegex(text); },
         .onSubmitted = [this](const QString &) { cells::spawn(submit(), QStringLiteral("checking a filter")); },
         .onChanged =
             [this](const QString &) {
                 // The old message must go first: checkRegex returns _forced ahead of its own
                 // test, so validating before the clear would show it for the new text.
                 _forced.clear();
                 _regex->validate();
             }},
        nullptr, regexInput());
    stack->add(_label);
    stack->add(_regex);

    _cancel = dialogparts::textButton(texts.cancel(), [this] { popDialog(this); });
    _confirm = dialogparts::textButton(texts.confirm(),
                                       [this] { cells::spawn(submit(), QStringLiteral("checking a filter")); });
    setTitle(edited ? texts.edit() : texts.add());
    setContent(stack);
    setActions({_cancel, _confirm});
    setInitialFocus(edited ? _regex->editor() : _label->editor());
}

std::optional<QString> FilterDialog::checkLabel(const QString &text) const
{
    const AppLocalizations &texts = currentAppLocalizations();
    // Compared trimmed because submit() answers with the trimmed label: with "HK" taken, " HK " is
    // refused too, while "hk" passes, as the match is case-sensitive.
    const QString label = text.trimmed();
    if (label.isEmpty())
        return texts.emptyTip(texts.label());
    if (_taken.contains(label))
        return texts.existsTip(texts.label());
    return std::nullopt;
}

std::optional<QString> FilterDialog::checkRegex(const QString &text) const
{
    // While a refusal stands the field stays invalid, so confirming again stops in submit()
    // without asking about the same pattern twice.
    if (!_forced.isEmpty())
        return _forced;
    const AppLocalizations &texts = currentAppLocalizations();
    if (text.trimmed().isEmpty())
        return texts.emptyTip(texts.regex());
    return std::nullopt;
}

void FilterDialog::setChecking(bool checking)
{
    _checking = checking;
    _confirm->setEnabled(!checking);
}

QCoro::Task<> FilterDialog::submit()
{
    // The disabled button does not cover a submit from the pattern field, so a second one during
    // the wait ends here.
    if (_checking)
        co_return;
    // Both fields are validated before either result is tested, so an empty form shows both errors
    // at once.
    const bool labelValid = _label->validate();
    const bool regexValid = _regex->validate();
    if (!labelValid || !regexValid)
        co_return;
    const Filter filter = filterscontent::trimmed(_label->text(), _regex->text());
    // The dialog can be destroyed during the wait; self tells whether its members may still be
    // touched.
    QPointer<FilterDialog> self(this);
    setChecking(true);
    QCoro::Task<std::optional<QStringList>> checking = checkFilters(_container, {filter.regex});
    const std::optional<QStringList> answer = co_await std::move(checking);
    if (!self)
        co_return;
    setChecking(false);
    // One pattern was sent, so only the first entry matters. No answer, an empty list and an empty
    // entry all count as no problem.
    const QString problem = answer && !answer->isEmpty() ? answer->first() : QString();
    if (!problem.isEmpty()) {
        _forced = problem;
        _regex->validate();
        co_return;
    }
    popDialog(this, filter);
}
