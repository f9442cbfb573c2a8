/*
 * Finds the catalogue for a locale and builds message texts from its compiled tables.
 * CompositeMessageLookup maps locale names to MessageLookup objects, which addLocale has to
 * register before lookupFor can find them. MessageLookup::format then goes from the key to its
 * row, from the count to a form, and from the form to the pieces it joins. The composite is shared
 * through registry and is null until initializeInternalMessageLookup has run.
 */
#include "app/l10n/intl/catalogue_lookup.h"

#include <memory>

namespace intl {
namespace {

std::unique_ptr<CompositeMessageLookup> &registry()
{
    static std::unique_ptr<CompositeMessageLookup> lookup;
    return lookup;
}

// The form of a plural message for `count`: an exact 0, 1 or 2 with its own
// form first, then the category of the current locale's rule, falling back
// to `other` where the message lacks that category's form.
PluralCategory formCategory(const MessageData &row, double count, MessageLookup::FormChoice choice)
{
    const auto has = [&](PluralCategory c) { return row.forms[static_cast<int>(c)] >= 0; };
    // Carried texts follow carriedCategory alone, without the preference for exact numbers below.
    if (choice == MessageLookup::FormChoice::carried) {
        const PluralCategory carried = carriedCategory(count);
        return has(carried) ? carried : PluralCategory::other;
    }
    // Exact numbers come before the locale's rule: where that rule answers "other" for 1, a
    // message with a form for "one" still uses it. A count of 1.5 passes these tests by and goes
    // to the rule.
    if (count == 0 && has(PluralCategory::zero))
        return PluralCategory::zero;
    if (count == 1 && has(PluralCategory::one))
        return PluralCategory::one;
    if (count == 2 && has(PluralCategory::two))
        return PluralCategory::two;
    const PluralCategory category = pluralCategory(count);
    if (has(category))
        return category;
    if (category == PluralCategory::two && has(PluralCategory::few))
        return PluralCategory::few;
    return PluralCategory::other;
}

} // namespace

MessageLookup::MessageLookup(const CatalogueData &data)
    : _data(data), _localeName(QString::fromLatin1(data.localeName))
{
}

const MessageData &MessageLookup::row(MessageKey key) const
{
    // The key is used as the index unchecked, so it must be a declared enumerator.
    return _data.messages[static_cast<int>(key)];
}

int MessageLookup::arity(MessageKey key) const
{
    return row(key).arity;
}

bool MessageLookup::isPlural(MessageKey key) const
{
    return row(key).plural;
}

bool MessageLookup::hasForm(MessageKey key, PluralCategory category) const
{
    return row(key).forms[static_cast<int>(category)] >= 0;
}

QString MessageLookup::format(MessageKey key, std::span<const QVariant> args, FormChoice choice) const
{
    const MessageData &message = row(key);
    PluralCategory category = PluralCategory::other;
    // The first argument is the count. One that does not convert to a number counts as 0, and
    // without arguments the form "other" is used.
    if (message.plural && !args.empty())
        category = formCategory(message, args.front().toDouble(), choice);
    return formatForm(message.forms[static_cast<int>(category)], args);
}

QString MessageLookup::formatForm(qint32 form, std::span<const QVariant> args) const
{
    if (form < 0)
        return {};
    const MessageForm &pieces = _data.forms[form];
    const MessagePiece *first = _data.pieces + pieces.firstPiece;
    const auto textOf = [&](const MessagePiece &piece) {
        return QStringView(_data.text + piece.offset, piece.size);
    };
    // A fixed text points into the compiled pool: no copy.
    if (pieces.pieceCount == 1 && first->argument < 0)
        return QString::fromRawData(reinterpret_cast<const QChar *>(textOf(*first).data()), first->size);
    QString text;
    for (const MessagePiece *piece = first; piece != first + pieces.pieceCount; ++piece) {
        if (piece->argument < 0)
            text += textOf(*piece);
        else if (static_cast<std::size_t>(piece->argument) < args.size())
            text += argumentText(args[piece->argument]);
    }
    return text;
}

void CompositeMessageLookup::addLocale(const QString &localeName, const Finder &find)
{
    // The first registration of a name wins. A failed find registers nothing, so a later call
    // tries again.
    if (_availableMessages.contains(localeName))
        return;
    const QString canonical = canonicalizedLocale(localeName);
    const MessageLookup *found = find(canonical);
    if (!found)
        return;
    _availableMessages.insert(localeName, found);
    _availableMessages.insert(canonical, found);
    // Whatever name was looked up last may match the new catalogue now.
    _lastLocale.reset();
    _lastLookup = nullptr;
}

const MessageLookup *CompositeMessageLookup::lookupFor(const QString &localeName)
{
    // Remembers one result, including null for a name without a match, which is why addLocale has
    // to clear it.
    if (_lastLocale && *_lastLocale == localeName)
        return _lastLookup;
    const QString matched
        = verifiedLocale(localeName, [this](const QString &name) { return _availableMessages.contains(name); })
              .value_or(localeName);
    _lastLookup = _availableMessages.value(matched, nullptr);
    _lastLocale = localeName;
    return _lastLookup;
}

const MessageLookup *CompositeMessageLookup::registered(const QString &localeName) const
{
    // Exact names only, with no fallback to a related locale.
    return _availableMessages.value(localeName, nullptr);
}

QStringList CompositeMessageLookup::localeNames() const
{
    // A locale added under a name that is not canonical is listed under both names.
    QStringList names = _availableMessages.keys();
    names.sort();
    return names;
}

CompositeMessageLookup *messageLookup()
{
    return registry().get();
}

void initializeInternalMessageLookup()
{
    // Repeated calls keep the existing lookup and the locales registered in it.
    if (!registry())
        registry() = std::make_unique<CompositeMessageLookup>();
}

} // namespace intl
