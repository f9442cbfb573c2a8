/*
 * Shows one numeric network setting as a row and lets the user change it in a dialog. The rule
 * passed to the constructor supplies the title, subtitle, reset value and check, so one class
 * serves different numbers. A tap spawns `edit`, which waits for the dialog from `makeDialog` and
 * hands its answer to `apply`, and `apply` writes only a number that differs from the current one.
 */
#include "app/views/config/network_number_item.h"

#include "app/l10n/l10n.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/cells/task.h"

NetworkNumberItem::NetworkNumberItem(network::NumberRule rule, std::function<void(const qint64 &value)> onChanged,
                                     QWidget *parent)
    : ConfigItem({.title = [rule](const AppLocalizations &texts) { return network::numberTitle(rule, texts); },
                  .onChanged = std::move(onChanged)},
                 parent)
    , _rule(rule)
{
}

InputDialog *NetworkNumberItem::makeDialog() const
{
    const AppLocalizations &texts = currentAppLocalizations();
    const network::NumberRule rule = _rule;
    // Without a stored value the dialog starts from the rule's reset value, so it can be made
    // before any content has arrived.
    const qint64 current = value().value_or(network::resetValue(rule));
    return new InputDialog(
        {.title = network::numberTitle(rule, texts),
         .value = QString::number(current),
         .suffixText = rule.inSeconds ? texts.seconds() : QString(),
         .resetValue = QString::number(network::resetValue(rule)),
         .validator = [rule](const QString &text) { return network::checkNumber(rule, text, currentAppLocalizations()); },
         .maxLength = network::kNumberMaxLength});
}

void NetworkNumberItem::apply(const std::optional<QString> &answer)
{
    if (!answer)
        return;
    // A text that does not parse gives no number and is dropped; with 1500 stored, an answer of
    // 1500 writes nothing, while 1400 is written.
    const std::optional<qint64> number = network::parseNumber(*answer);
    // Reset answers the default, Submit only a checked text.
    if (number && (!value() || *number != *value()))
        write(*number);
}

QCoro::Task<> NetworkNumberItem::edit()
{
    // The row may be deleted while the dialog is open, so `this` must not be touched after the
    // `co_await` unless the guard still holds.
    QPointer<NetworkNumberItem> self(this);
    const std::optional<QString> answer = co_await showCommonDialog<QString>(makeDialog(), this);
    if (self)
        self->apply(answer);
}

ListItem *NetworkNumberItem::buildItem(const AppLocalizations &texts)
{
    // Unlike `makeDialog`, this has no fallback: the row needs a value before it is built.
    const qint64 current = *value();
    QPointer<NetworkNumberItem> self(this);
    return new ListItem({.leading = takeLeading(),
                         .title = RowText::title(titleText(texts)),
                         .subtitle = RowText::subtitle(network::numberSubtitle(_rule, current, texts)),
                         .onTap = [self] {
                             if (self)
                                 cells::spawn(self->edit(), QStringLiteral("editing a number"));
                         }});
}
