/*
 * Holds one process-wide message function, which starts empty. lookupMessage calls it when one is
 * installed and otherwise falls back to unresolvedMessage, so installing an empty function brings
 * the key form back.
 */
#include "app/foundation/text/message_lookup.h"

#include <QStringList>
#include <QVariant>

namespace message_lookup_detail {

MessageLookup &installedLookup()
{
    // Built on first use, so even a call during static initialisation finds a constructed object.
    static MessageLookup lookup;
    return lookup;
}

} // namespace message_lookup_detail

void installMessageLookup(MessageLookup lookup)
{
    message_lookup_detail::installedLookup() = std::move(lookup);
}

QString lookupMessage(const QString &key, const QVariantList &args)
{
    const auto &lookup = message_lookup_detail::installedLookup();
    if (lookup)
        return lookup(key, args);
    return unresolvedMessage(key, args);
}

QString unresolvedMessage(const QString &key, const QVariantList &args)
{
    if (args.isEmpty())
        return key;
    QStringList texts;
    for (const QVariant &arg : args)
        texts.append(arg.toString());
    return key + u'(' + texts.join(QLatin1String(", ")) + u')';
}
