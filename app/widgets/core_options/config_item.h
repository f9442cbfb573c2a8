#pragma once

// The rows of the core option screens: each shows one setting as a settings
// row (a switch, an input dialog, an options dialog or a list page) and
// reports the value the user chose through `onChanged`. The screen that
// holds a row hands it the value from its watch and turns the change into
// an action:
//
//   _port = new ConfigTextItem(
//       {.title = [](const AppLocalizations &t) { return t.port(); },
//        .onChanged = [this](const QString &v) { action(settingsActionProvider)->setMixedPort(v); }},
//       {.maxLength = 5, .validator = validatePortRange, .normalize = trimmed});
//   watch().part([this](cells::Ref &ref) { _port->setValue(coreOptionsContent(ref).mixedPort); });
//
// The row keeps no value of its own beyond the last one handed to it; it
// rebuilds its settings row when that value or the language changes.

#include "app/widgets/lists/settings_rows.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class AppLocalizations;

namespace configitem {
template <class U>
inline constexpr bool isOptional = false;
template <class U>
inline constexpr bool isOptional<std::optional<U>> = true;
} // namespace configitem

using ConfigText = std::function<QString(const AppLocalizations &texts)>;
// Checks a text: an error text, or none.
using ConfigValidator = std::function<std::optional<QString>(const QString &text, const AppLocalizations &texts)>;

template <class T>
struct ConfigItemFields
{
    ConfigText title;
    // A fixed second line; none when absent.
    ConfigText subtitle;
    // The value the user chose.
    std::function<void(const T &value)> onChanged;
    // Before the title; the row takes it over.
    QWidget *leading = nullptr;
};

class ConfigItemBase : public ui::View
{
public:
    ~ConfigItemBase() override;

    // The settings row shown now; none before the first value.
    [[nodiscard]] ListItem *item() const { return _item; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    explicit ConfigItemBase(QWidget *leading, QWidget *parent);

    [[nodiscard]] virtual ListItem *buildItem(const AppLocalizations &texts) = 0;
    // The leading widget for a new row (taken back from the old one).
    [[nodiscard]] QWidget *takeLeading();
    // Builds the row again for the current value.
    void rebuild();

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> _leading;
    ListItem *_item = nullptr;
};

template <class T>
class ConfigItem : public ConfigItemBase
{
public:
    // Shows `value`: the row is built again when it differs from the last
    // one.
    void setValue(T value)
    {
        if (_value && *_value == value)
            return;
        _value = std::move(value);
        rebuild();
    }
    // The value shown; none before the first.
    [[nodiscard]] const std::optional<T> &value() const { return _value; }

protected:
    ConfigItem(ConfigItemFields<T> fields, QWidget *parent)
        : ConfigItemBase(fields.leading, parent)
        , _fields(std::move(fields))
    {
    }

    void write(const T &value)
    {
        if (_fields.onChanged)
            _fields.onChanged(value);
    }

    [[nodiscard]] QString titleText(const AppLocalizations &texts) const { return _fields.title(texts); }
    // The fixed subtitle's text, none without one.
    [[nodiscard]] std::optional<QString> subtitleText(const AppLocalizations &texts) const
    {
        if (!_fields.subtitle)
            return std::nullopt;
        return _fields.subtitle(texts);
    }

private:
    ConfigItemFields<T> _fields;
    std::optional<T> _value;
};

class ConfigToggleItem final : public ConfigItem<bool>
{
public:
    explicit ConfigToggleItem(ConfigItemFields<bool> fields, QWidget *parent = nullptr);

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override;
};

struct ConfigTextOptions
{
    // The dialog's length limit.
    int maxLength = 0;
    // Digits only (numeric overrides).
    bool numeric = false;
    ConfigValidator validator;
    // The stored form of an entry (trimming, say); none keeps the entry.
    std::function<std::optional<QString>(const QString &text)> normalize;
    bool allowEmpty = false;
    // A secret: the subtitle shows a fixed mask while a value is set and the
    // dialog masks the text.
    bool masked = false;
};

class ConfigTextItem final : public ConfigItem<QString>
{
public:
    // The mask of a set secret; it does not tell the length.
    static constexpr QStringView kMask = u"••••••••";

    ConfigTextItem(ConfigItemFields<QString> fields, ConfigTextOptions options, QWidget *parent = nullptr);

    // The dialog field's check of `text`.
    [[nodiscard]] std::optional<QString> validate(const QString &text) const;
    // What the row does with a dialog's answer (none: dismissed).
    void apply(const std::optional<QString> &entered);
    // The second line shown for `value`; none: no second line.
    [[nodiscard]] std::optional<QString> subtitleFor(const QString &value) const;

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override;

private:
    [[nodiscard]] std::optional<QString> normalized(const std::optional<QString> &text) const;

    ConfigTextOptions _options;
};

template <class T>
class ConfigOptionsItem final : public ConfigItem<T>
{
public:
    ConfigOptionsItem(ConfigItemFields<T> fields, QList<T> options, std::function<QString(const T &)> textBuilder,
                      QWidget *parent = nullptr)
        : ConfigItem<T>(std::move(fields), parent)
        , _options(std::move(options))
        , _textBuilder(std::move(textBuilder))
    {
    }

    // What the row does with a chosen option.
    void choose(const T &option)
    {
        // A choice of nothing changes nothing.
        if constexpr (configitem::isOptional<T>) {
            if (!option)
                return;
        }
        this->write(option);
    }

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override
    {
        const T &value = *this->value();
        const QString title = this->titleText(texts);
        const QString subtitle = this->subtitleText(texts).value_or(_textBuilder(value));
        QPointer<ConfigOptionsItem> self(this);
        return ListItem::options<T>(RowText::title(title), RowText::subtitle(subtitle), this->takeLeading(), title,
                                    _options, value, _textBuilder, [self](const T &option) {
                                        if (self)
                                            self->choose(option);
                                    });
    }

private:
    QList<T> _options;
    std::function<QString(const T &)> _textBuilder;
};

struct ConfigListOptions
{
    // The length limit of one item.
    int maxLength = 0;
    ConfigValidator itemValidator;
};

class ConfigListEditItem final : public ConfigItem<QStringList>
{
public:
    ConfigListEditItem(ConfigItemFields<QStringList> fields, ConfigListOptions options, QWidget *parent = nullptr);

    // What the row does with the page's result.
    void apply(const std::any &result);
    // The second line: the fixed one, else "None", "1 item", "n items".
    [[nodiscard]] QString subtitleFor(const AppLocalizations &texts, const QStringList &value) const;

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override;

private:
    ConfigListOptions _options;
};
