#include "app/enum/enum_support.h"

#include <QStringList>
#include <QVariant>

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

QString lookupMessage(const QString &key, const QVariantList &args)
{
    const auto &lookup = enum_support_detail::installedLookup();
    if (lookup)
        return lookup(key, args);
    if (args.isEmpty())
        return key;
    QStringList texts;
    for (const QVariant &arg : args)
        texts.append(arg.toString());
    return key + u'(' + texts.join(QLatin1String(", ")) + u')';
}
