#include "app/enum/enum_support.h"

namespace enum_support_detail {

MessageLookup &installedLookup()
{
    static MessageLookup lookup;
    return lookup;
}

} // namespace enum_support_detail

EnumParseError::EnumParseError(QString argument, const QString &message, const QString &text)
    : std::invalid_argument((message + QLatin1String(": ") + text).toStdString())
    , _argument(std::move(argument))
    , _message(message)
    , _text(text)
{
}

void installMessageLookup(MessageLookup lookup)
{
    enum_support_detail::installedLookup() = std::move(lookup);
}

QString lookupMessage(const QString &key)
{
    const auto &lookup = enum_support_detail::installedLookup();
    return lookup ? lookup(key) : key;
}
