#pragma once

// The editors of one override key: each builds a configuration row over
// the key's value, with the label as title and the remove control leading,
// and writes through the model it is bound to.

#include "app/views/config/override_spec.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What a row writes through: the target itself, or (a value field of a
// profile form) the listed value, which removes the key for an empty value.
template <class Section>
struct OverrideModel
{
    // `change` gives the new section; `empty` tells the listed value that
    // the new value is empty.
    std::function<void(const std::function<Section(const Section &)> &change, bool empty)> write;
    // A number row may be submitted empty (the listed value removes the
    // key before any parse).
    bool acceptsEmptyNumber = false;
};

template <class Section>
class OverrideField
{
public:
    virtual ~OverrideField() = default;
    // The key's row: `removeControl` leads it.
    [[nodiscard]] virtual QWidget *build(OverrideModel<Section> model, QWidget *removeControl, ConfigText label) = 0;
    // Hands the row the key's value in `model`.
    virtual void show(const Section &model) = 0;
    [[nodiscard]] virtual Section reset(const Section &model, const Section &defaults) const = 0;
    // A value field writes through the listed value in a profile form.
    [[nodiscard]] virtual bool isValueField() const { return true; }
};

template <class Key, class Section>
Section OverrideSpec<Key, Section>::reset(const Section &model, Key key) const
{
    return fieldOf(key)->reset(model, defaults);
}

namespace overridefield {
[[nodiscard]] inline bool isEmptyValue(const QString &v) { return v.isEmpty(); }
[[nodiscard]] inline bool isEmptyValue(const QStringList &v) { return v.isEmpty(); }
template <class K, class V>
[[nodiscard]] bool isEmptyValue(const OrderedMap<K, V> &v)
{
    return v.isEmpty();
}
template <class T>
[[nodiscard]] bool isEmptyValue(const T &)
{
    return false;
}
} // namespace overridefield

// A field over one value of the section: read it, write a copy with it.
template <class Section, class T>
class ValueOverrideField : public OverrideField<Section>
{
public:
    using Read = std::function<T(const Section &)>;
    using Write = std::function<Section(const Section &, const T &)>;

    ValueOverrideField(Read read, Write write)
        : _read(std::move(read))
        , _write(std::move(write))
    {
    }

    [[nodiscard]] Section reset(const Section &model, const Section &defaults) const override
    {
        return _write(model, _read(defaults));
    }
    [[nodiscard]] const Read &reader() const { return _read; }

protected:
    // What the row calls with a new value: written through the model. It
    // holds copies, so a row that outlives its field writes nothing stale.
    [[nodiscard]] std::function<void(const T &)> sender(const OverrideModel<Section> &model) const
    {
        return [write = _write, model](const T &value) {
            if (!model.write)
                return;
            model.write([write, value](const Section &s) { return write(s, value); },
                        overridefield::isEmptyValue(value));
        };
    }

    Read _read;
    Write _write;
};

template <class Section>
class ToggleOverrideField final : public ValueOverrideField<Section, bool>
{
public:
    using ValueOverrideField<Section, bool>::ValueOverrideField;

    QWidget *build(OverrideModel<Section> model, QWidget *removeControl, ConfigText label) override
    {
        _row = new ConfigToggleItem({.title = std::move(label),
                                     .subtitle = {},
                                     .onChanged = this->sender(model),
                                     .leading = removeControl});
        return _row;
    }
    void show(const Section &model) override
    {
        if (_row)
            _row->setValue(this->_read(model));
    }

private:
    QPointer<ConfigToggleItem> _row;
};

template <class Section, class T>
class OptionsOverrideField final : public ValueOverrideField<Section, T>
{
public:
    OptionsOverrideField(typename ValueOverrideField<Section, T>::Read read,
                         typename ValueOverrideField<Section, T>::Write write, QList<T> options,
                         std::function<QString(const T &)> labelOf)
        : ValueOverrideField<Section, T>(std::move(read), std::move(write))
        , _options(std::move(options))
        , _labelOf(std::move(labelOf))
    {
    }

    QWidget *build(OverrideModel<Section> model, QWidget *removeControl, ConfigText label) override
    {
        _row = new ConfigOptionsItem<T>({.title = std::move(label),
                                         .subtitle = {},
                                         .onChanged = this->sender(model),
                                         .leading = removeControl},
                                        _options, _labelOf);
        return _row;
    }
    void show(const Section &model) override
    {
        if (_row)
            _row->setValue(this->_read(model));
    }
    [[nodiscard]] const QList<T> &options() const { return _options; }

private:
    QList<T> _options;
    std::function<QString(const T &)> _labelOf;
    QPointer<ConfigOptionsItem<T>> _row;
};

struct NumberLimits
{
    qint64 minimum = 0;
    qint64 maximum = 2147483647;
    int maxLength = 10;
};

// The check of a number row: a whole number from the minimum to the
// maximum, else "<label> must be a number".
[[nodiscard]] std::optional<QString> checkOverrideNumber(const QString &text, const NumberLimits &limits,
                                                         const QString &label, const AppLocalizations &texts);

template <class Section>
class NumberOverrideField final : public ValueOverrideField<Section, qint64>
{
public:
    NumberOverrideField(typename ValueOverrideField<Section, qint64>::Read read,
                        typename ValueOverrideField<Section, qint64>::Write write, NumberLimits limits = {})
        : ValueOverrideField<Section, qint64>(std::move(read), std::move(write))
        , _limits(limits)
    {
    }

    QWidget *build(OverrideModel<Section> model, QWidget *removeControl, ConfigText label) override
    {
        const NumberLimits limits = _limits;
        ConfigText title = label;
        _row = new ConfigTextItem(
            {.title = std::move(label),
             .subtitle = {},
             .onChanged =
                 [send = this->sender(model), model](const QString &text) {
                     if (text.isEmpty()) {
                         // Only a listed value accepts it: the key goes
                         // before any parse.
                         if (model.write)
                             model.write([](const Section &s) { return s; }, true);
                         return;
                     }
                     bool ok = false;
                     const qint64 value = text.toLongLong(&ok);
                     if (ok)
                         send(value);
                 },
             .leading = removeControl},
            {.maxLength = limits.maxLength,
             .numeric = true,
             .validator = [limits, title](const QString &text, const AppLocalizations &texts) {
                 return checkOverrideNumber(text, limits, title(texts), texts);
             },
             .normalize = [](const QString &text) -> std::optional<QString> { return text.trimmed(); },
             .allowEmpty = model.acceptsEmptyNumber});
        return _row;
    }
    void show(const Section &model) override
    {
        if (_row)
            _row->setValue(QString::number(this->_read(model)));
    }

private:
    NumberLimits _limits;
    QPointer<ConfigTextItem> _row;
};

template <class Section>
class TextOverrideField final : public ValueOverrideField<Section, QString>
{
public:
    TextOverrideField(typename ValueOverrideField<Section, QString>::Read read,
                      typename ValueOverrideField<Section, QString>::Write write, int maxLength,
                      ConfigValidator validator = {})
        : ValueOverrideField<Section, QString>(std::move(read), std::move(write))
        , _maxLength(maxLength)
        , _validator(std::move(validator))
    {
    }

    QWidget *build(OverrideModel<Section> model, QWidget *removeControl, ConfigText label) override
    {
        _row = new ConfigTextItem(
            {.title = std::move(label),
             .subtitle = {},
             .onChanged = this->sender(model),
             .leading = removeControl},
            {.maxLength = _maxLength,
             .numeric = false,
             .validator = _validator,
             .normalize = [](const QString &text) -> std::optional<QString> { return text.trimmed(); },
             .allowEmpty = true});
        return _row;
    }
    void show(const Section &model) override
    {
        if (_row)
            _row->setValue(this->_read(model));
    }

private:
    int _maxLength;
    ConfigValidator _validator;
    QPointer<ConfigTextItem> _row;
};

template <class Section>
class ListOverrideField final : public ValueOverrideField<Section, QStringList>
{
public:
    ListOverrideField(typename ValueOverrideField<Section, QStringList>::Read read,
                      typename ValueOverrideField<Section, QStringList>::Write write, int maxLength,
                      ConfigValidator itemValidator = {})
        : ValueOverrideField<Section, QStringList>(std::move(read), std::move(write))
        , _options{.maxLength = maxLength, .itemValidator = std::move(itemValidator)}
    {
    }

    QWidget *build(OverrideModel<Section> model, QWidget *removeControl, ConfigText label) override
    {
        _row = new ConfigListEditItem({.title = std::move(label),
                                       .subtitle = {},
                                       .onChanged = this->sender(model),
                                       .leading = removeControl},
                                      _options);
        return _row;
    }
    void show(const Section &model) override
    {
        if (_row)
            _row->setValue(this->_read(model));
    }

private:
    ConfigListOptions _options;
    QPointer<ConfigListEditItem> _row;
};
