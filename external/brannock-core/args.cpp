/*
 * Checks JSON arguments one value at a time and converts them to Qt types, throwing the error
 * built by invalidArguments when the kind is wrong. The required readers refuse a missing key,
 * while the optional ones treat a missing key and a JSON null alike. The readers that take a key
 * expect an object, so object() belongs before them. The conversions at the end also serve other
 * code of this library.
 */
#include "external/brannock-core/args.h"

#include "external/brannock-core/rpc.h"

#include <nlohmann/json.hpp>

namespace brannock::args {

// Hands back the same reference, not a copy, so the result lives only as long as the argument
// does.
const Json &object(const Json &arguments)
{
    if (!arguments.is_object())
        throw invalidArguments(QStringLiteral("The arguments must be an object"));
    return arguments;
}

QString text(const Json &arguments)
{
    if (!arguments.is_string())
        throw invalidArguments(QStringLiteral("The argument must be text"));
    return toText(arguments);
}

// Null is refused like a missing key, since it is not a string. Empty text passes.
QString text(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        throw invalidArguments(QStringLiteral("\"%1\" must be text").arg(QString::fromLatin1(key)));
    return toText(*found);
}

// The caller cannot tell a missing key from empty text by isEmpty().
QString optionalText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (!found->is_string())
        throw invalidArguments(QStringLiteral("\"%1\" must be text").arg(QString::fromLatin1(key)));
    return toText(*found);
}

qint64 integer(const Json &value, const char *what)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    // Some clients send whole numbers as floats: 3.0 gives 3, while 3.5 becomes 3 on the way
    // through qint64, no longer matches and is refused.
    if (value.is_number_float() && value.get<double>() == double(qint64(value.get<double>())))
        return qint64(value.get<double>());
    throw invalidArguments(QStringLiteral("%1 must be an integer").arg(QString::fromLatin1(what)));
}

qint64 integer(const Json &object, const char *key, qint64 fallback)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    // A value that is present but wrong raises the error; the fallback never hides it.
    return integer(*found, key);
}

bool boolean(const Json &value, const char *what)
{
    if (!value.is_boolean())
        throw invalidArguments(QStringLiteral("%1 must be a bool").arg(QString::fromLatin1(what)));
    return value.get<bool>();
}

QStringList texts(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (!found->is_array())
        throw invalidArguments(QStringLiteral("\"%1\" must be a list of texts").arg(QString::fromLatin1(key)));
    QStringList out;
    for (const Json &item : *found) {
        // Numbers are not turned into text here, and one wrong item refuses the whole list.
        if (!item.is_string())
            throw invalidArguments(QStringLiteral("\"%1\" must be a list of texts").arg(QString::fromLatin1(key)));
        out << toText(item);
    }
    return out;
}

const Json &list(const Json &arguments)
{
    if (!arguments.is_array())
        throw invalidArguments(QStringLiteral("The arguments must be a list"));
    return arguments;
}

} // namespace brannock::args

namespace brannock {

// The value must already be known to be a string; get_ref throws the JSON library's own type error
// otherwise, not invalid_arguments.
QString toText(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

Json toJson(const QString &text)
{
    return text.toStdString();
}

Json toJson(const QStringList &texts)
{
    // Starting from an array makes an empty list come out as [] and not as null.
    Json out = Json::array();
    for (const QString &t : texts)
        out.push_back(t.toStdString());
    return out;
}

} // namespace brannock
