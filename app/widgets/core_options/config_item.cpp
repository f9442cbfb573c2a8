/*
 * Builds the settings rows around a value that the holder passes in. A new value, a new language
 * or a new parent leads to rebuild(), which has the subclass make a fresh ListItem, moves the
 * leading widget into it and retires the old row. User input takes the other way: the row's
 * callback reaches the item through a QPointer, and write() hands the value to onChanged without
 * storing it. The row shows the change once the holder calls setValue with it. buildItem reads the
 * value unchecked, so no row may be built before the first setValue.
 */
#include "app/widgets/core_options/config_item.h"

#include "app/l10n/l10n.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/edit_view.h"
#include "app/widgets/lists/settings_rows.h"
#include "platform/cells/task.h"

#include <limits>

ConfigItemBase::ConfigItemBase(QWidget *leading, QWidget *parent)
    : View(parent)
    , _leading(leading)
{
    if (leading) {
        leading->setParent(this);
        leading->hide();
    }
    // The row's texts come from its text functions: a new language builds
    // it again.
    onTexts([this] {
        // No row means no value yet, and buildItem would dereference an empty optional.
        if (_item)
            rebuild();
    });
}

ConfigItemBase::~ConfigItemBase() = default;

QWidget *ConfigItemBase::takeLeading()
{
    // The row that held it goes later: the leading widget moves on first.
    if (_leading)
        _leading->setParent(nullptr);
    return _leading;
}

void ConfigItemBase::rebuild()
{
    // Must come before the old row is retired: buildItem calls takeLeading, which frees the
    // leading widget from the old row, whose deletion would otherwise destroy it as a child.
    ListItem *next = buildItem(currentAppLocalizations());
    next->setParent(this);
    next->setGeometry(rect());
    next->show();
    // The leading widget was hidden while it waited for its first row; in
    // the row's layout it shows with the row.
    if (_leading)
        _leading->show();
    // The old row may be the one whose switch or dialog reported the change
    // that brought the new value.
    if (ListItem *old = std::exchange(_item, next)) {
        // Deletion waits for the event loop, so the old row is hidden now to keep it from showing
        // beside the new one.
        old->hide();
        old->deleteLater();
    }
    updateGeometry();
}

QSize ConfigItemBase::sizeHint() const
{
    return _item ? _item->sizeHint() : QSize();
}

int ConfigItemBase::heightForWidth(int width) const
{
    return _item ? _item->heightForWidth(width) : 0;
}

bool ConfigItemBase::event(QEvent *event)
{
    // Moved into a section after its row was built: the row learns its
    // place (card or tile) only when it is made, so it is made again.
    if (event->type() == QEvent::ParentChange && _item)
        rebuild();
    return View::event(event);
}

void ConfigItemBase::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_item)
        _item->setGeometry(rect());
}

ConfigToggleItem::ConfigToggleItem(ConfigItemFields<bool> fields, QWidget *parent)
    : ConfigItem(std::move(fields), parent)
{
}

ListItem *ConfigToggleItem::buildItem(const AppLocalizations &texts)
{
    const std::optional<QString> subtitle = subtitleText(texts);
    QPointer<ConfigToggleItem> self(this);
    return ListItem::toggle(
        RowText::title(titleText(texts)), *value(),
        [self](bool next) {
            if (self)
                self->write(next);
        },
        takeLeading(), subtitle ? RowText::subtitle(*subtitle) : nullptr);
}

ConfigTextItem::ConfigTextItem(ConfigItemFields<QString> fields, ConfigTextOptions options, QWidget *parent)
    : ConfigItem(std::move(fields), parent)
    , _options(std::move(options))
{
}

std::optional<QString> ConfigTextItem::normalized(const std::optional<QString> &text) const
{
    if (!text)
        return std::nullopt;
    if (!_options.normalize)
        return text;
    return _options.normalize(*text).value_or(*text);
}

std::optional<QString> ConfigTextItem::validate(const QString &text) const
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The check sees the form that would be stored: with a trimming normalizer, " 7890 " is
    // checked as "7890", and a text of blanks counts as empty. The validator is never asked about
    // an empty text; allowEmpty alone decides there.
    const std::optional<QString> n = normalized(text);
    if (n && !n->isEmpty())
        return _options.validator ? _options.validator(*n, texts) : std::nullopt;
    if (_options.allowEmpty)
        return std::nullopt;
    return texts.emptyTip(titleText(texts));
}

void ConfigTextItem::apply(const std::optional<QString> &entered)
{
    const std::optional<QString> n = normalized(entered);
    // Compared in stored form, so adding a blank that the normalizer trims reports nothing. A
    // dismissed dialog gives none and ends here too; before the first value, any text is written.
    if (n && (!value() || *n != *value()))
        write(*n);
}

std::optional<QString> ConfigTextItem::subtitleFor(const QString &value) const
{
    // A set value takes the second line from the fixed subtitle, which shows only while the value
    // is empty.
    if (!value.isEmpty())
        return _options.masked ? kMask.toString() : value;
    return subtitleText(currentAppLocalizations());
}

namespace configitem {

// The dialog of a secret (masked, the stored text never shown in the row) or
// of a number (digits only).
QCoro::Task<> askText(QPointer<ConfigTextItem> item, QString title, QString value, QList<TextInputFilter> rules,
                      bool masked)
{
    auto *dialog = new InputDialog({.title = title,
                                    .value = std::move(value),
                                    .validator = [item](const QString &text) -> std::optional<QString> {
                                        return item ? item->validate(text) : std::nullopt;
                                    },
                                    .obscureText = masked,
                                    .inputRules = std::move(rules)});
    const std::optional<QString> entered = co_await showCommonDialog<QString>(dialog, item.data());
    // The item can be deleted while the dialog is open. A mere rebuild of its row does no harm,
    // since the answer goes to the item and not to the row.
    if (item)
        item->apply(entered);
}

} // namespace configitem

ListItem *ConfigTextItem::buildItem(const AppLocalizations &texts)
{
    const QString title = titleText(texts);
    const QString current = *value();
    const std::optional<QString> subtitle = subtitleFor(current);
    QWidget *subtitleWidget = subtitle ? RowText::subtitle(*subtitle) : nullptr;
    QPointer<ConfigTextItem> self(this);
    // Secrets and numbers need a masked field or input rules, so they open their own dialog; other
    // texts use the input row's.
    if (_options.masked || _options.numeric) {
        QList<TextInputFilter> rules;
        // digitsOnly takes a limit, so a maxLength of 0, meaning none, becomes the largest int,
        // while 5 stays 5. A field both numeric and masked gets the digit rule and is still
        // masked.
        if (_options.numeric)
            rules = TextInputLimits::digitsOnly(_options.maxLength > 0 ? _options.maxLength
                                                                       : std::numeric_limits<int>::max());
        else if (_options.maxLength > 0)
            rules = TextInputLimits::limit(_options.maxLength);
        const bool masked = _options.masked;
        return new ListItem({.leading = takeLeading(),
                             .title = RowText::title(title),
                             .subtitle = subtitleWidget,
                             .onTap = [self, title, current, rules, masked] {
                                 cells::spawn(configitem::askText(self, title, current, rules, masked),
                                              QStringLiteral("editing a setting"));
                             }});
    }
    return ListItem::input(RowText::title(title), subtitleWidget,
                           {.dialogTitle = title,
                            .value = current,
                            .maxLength = _options.maxLength,
                            .onChanged =
                                [self](const std::optional<QString> &entered) {
                                    if (self)
                                        self->apply(entered);
                                },
                            .validator =
                                [self](const QString &text) -> std::optional<QString> {
                                    return self ? self->validate(text) : std::nullopt;
                                }},
                           takeLeading());
}

ConfigListEditItem::ConfigListEditItem(ConfigItemFields<QStringList> fields, ConfigListOptions options,
                                       QWidget *parent)
    : ConfigItem(std::move(fields), parent)
    , _options(std::move(options))
{
}

QString ConfigListEditItem::subtitleFor(const AppLocalizations &texts, const QStringList &value) const
{
    // Unlike in ConfigTextItem, the fixed subtitle wins over the value, even for an empty list.
    if (const std::optional<QString> fixed = subtitleText(texts))
        return *fixed;
    if (value.isEmpty())
        return texts.none();
    return texts.itemsCount(value.size());
}

void ConfigListEditItem::apply(const std::any &result)
{
    // The pointer form of any_cast gives null instead of throwing, so an empty result or one of
    // another type is ignored. Lists compare by order too: moving an item counts as a change.
    const auto *list = std::any_cast<QStringList>(&result);
    if (list && (!value() || *list != *value()))
        write(*list);
}

ListItem *ConfigListEditItem::buildItem(const AppLocalizations &texts)
{
    const QString title = titleText(texts);
    const QStringList current = *value();
    // Copied so that the page can be built without touching the item.
    const ConfigListOptions options = _options;
    QPointer<ConfigListEditItem> self(this);
    return ListItem::open(
        RowText::title(title),
        [title, current, options] {
            std::function<std::optional<QString>(const QString &)> itemValidator;
            if (options.itemValidator) {
                // The language is looked up at each check, so messages follow a change made while
                // the page is open.
                itemValidator = [check = options.itemValidator](const QString &item) {
                    return check(item, currentAppLocalizations());
                };
            }
            return new ListEditView(
                {.title = title, .value = current, .maxLength = options.maxLength, .itemValidator = itemValidator});
        },
        {.onChanged =
             [self](const std::any &result) {
                 if (self)
                     self->apply(result);
             }},
        takeLeading(), RowText::subtitle(subtitleFor(texts, current)));
}
