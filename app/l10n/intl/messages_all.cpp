/*
 * Gives each compiled catalogue at most one lookup object, built when first asked for, and has it
 * registered under the name a locale matches. `initializeMessages` settles the name and hands the
 * registry `findGeneratedMessagesFor` as the way to fetch the object.
 */
#include "app/l10n/intl/messages_all.h"

#include "app/l10n/intl/catalogue_lookup.h"

#include <array>
#include <memory>

namespace intl {

const QStringList &deferredLibraries()
{
    static const QStringList names{QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ru"),
                                   QStringLiteral("zh_CN")};
    return names;
}

bool initializeMessages(const QString &localeName)
{
    const std::optional<QString> available
        = verifiedLocale(localeName, [](const QString &name) { return deferredLibraries().contains(name); });
    if (!available)
        return false;
    // This must come first: `messageLookup()` is null until the registry replaces the placeholder.
    initializeInternalMessageLookup();
    messageLookup()->addLocale(*available, findGeneratedMessagesFor);
    return true;
}

const MessageLookup *findExact(const QString &localeName)
{
    // One slot for each name in `deferredLibraries`, by its index, so another name there needs a
    // larger array. The slots own the objects behind the raw pointers handed out.
    static std::array<std::unique_ptr<MessageLookup>, 4> built;
    const qsizetype index = deferredLibraries().indexOf(localeName);
    if (index < 0)
        return nullptr;
    std::unique_ptr<MessageLookup> &slot = built[index];
    if (!slot) {
        if (const CatalogueData *data = generatedCatalogue(localeName))
            slot = std::make_unique<MessageLookup>(*data);
    }
    return slot.get();
}

bool messagesExistFor(const QString &localeName)
{
    try {
        return findExact(localeName) != nullptr;
    } catch (const std::exception &) {
        return false;
    }
}

const MessageLookup *findGeneratedMessagesFor(const QString &localeName)
{
    const std::optional<QString> actual = verifiedLocale(localeName, messagesExistFor);
    return actual ? findExact(*actual) : nullptr;
}

} // namespace intl
