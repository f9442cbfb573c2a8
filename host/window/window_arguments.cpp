/*
 * Reads typed values out of a call's argument map and defines the two exceptions that window calls
 * raise. Each lookup first treats a missing or null value as not given, then checks the stored
 * type instead of letting QVariant convert it. The required readers for numbers and text build on
 * the optional ones and turn "not given" into an error.
 */
#include "host/window/window_arguments.h"

#include <cmath>

namespace hostwindow {

namespace {

bool isNumber(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
}

} // namespace

// `_key` is declared before `_what` and so is initialised first; the text must read the member, as
// the parameter has been moved from.
ArgumentError::ArgumentError(QString key)
    : _key(std::move(key))
    , _what("argument " + _key.toStdString())
{
}

PluginError::PluginError(QString code, QString message)
    : _code(std::move(code))
    , _message(std::move(message))
    , _what((_code + QStringLiteral(": ") + _message).toStdString())
{
}

Arguments::Arguments(QVariantMap values)
    : _values(std::move(values))
{
}

Arguments Arguments::of(const QVariant &argument)
{
    return Arguments(argument.typeId() == QMetaType::QVariantMap ? argument.toMap() : QVariantMap());
}

std::optional<QVariant> Arguments::given(const QString &key) const
{
    const auto found = _values.constFind(key);
    if (found == _values.cend() || found->isNull())
        return std::nullopt;
    return *found;
}

bool Arguments::requiredBool(const QString &key) const
{
    const std::optional<QVariant> value = given(key);
    // The number 1 or the text "true" is refused, though QVariant could convert both.
    if (!value || value->typeId() != QMetaType::Bool)
        throw ArgumentError(key);
    return value->toBool();
}

double Arguments::requiredDouble(const QString &key) const
{
    const std::optional<double> value = optionalDouble(key);
    if (!value)
        throw ArgumentError(key);
    return *value;
}

QString Arguments::requiredString(const QString &key) const
{
    const std::optional<QString> value = optionalString(key);
    if (!value)
        throw ArgumentError(key);
    return *value;
}

std::optional<double> Arguments::optionalDouble(const QString &key) const
{
    const std::optional<QVariant> value = given(key);
    if (!value)
        return std::nullopt;
    if (!isNumber(*value))
        throw ArgumentError(key);
    return value->toDouble();
}

std::optional<qint64> Arguments::optionalInt(const QString &key) const
{
    const std::optional<QVariant> value = given(key);
    if (!value)
        return std::nullopt;
    if (!isNumber(*value))
        throw ArgumentError(key);
    // Integers skip the detour through double, which would round values beyond 2^53.
    if (value->typeId() != QMetaType::Double)
        return value->toLongLong();
    // A conversion of a real outside the range is undefined, so it is refused.
    const double real = std::trunc(value->toDouble());
    // The upper bound is 2^63, one more than qint64 holds, hence the strict comparison. NaN fails
    // both comparisons and is refused too. 2.9 has become 2 by now, and -2.9 has become -2.
    if (!(real >= -9223372036854775808.0 && real < 9223372036854775808.0))
        throw ArgumentError(key);
    return static_cast<qint64>(real);
}

std::optional<QString> Arguments::optionalString(const QString &key) const
{
    const std::optional<QVariant> value = given(key);
    if (!value)
        return std::nullopt;
    if (value->typeId() != QMetaType::QString)
        throw ArgumentError(key);
    return value->toString();
}

} // namespace hostwindow
