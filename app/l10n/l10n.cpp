/*
 * Answers the application's texts and switches their language. `load` turns a locale into a
 * canonical name, has its catalogue registered and makes the name current; a later `lookup` checks
 * the arguments against the carried English row and formats through `intl::message`. Message sets
 * carry no state, so one instance answers like another. A second path runs backwards:
 * `keyOfFixedText` finds a key from the address of a text's characters, using an index of the text
 * pools that is built once, and `inCurrentLanguage` looks that key up again.
 */
#include "app/l10n/l10n.h"

#include "app/foundation/text/message_lookup.h"
#include "app/l10n/intl/catalogue_data.h"
#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_all.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace l10n_detail {

// The keys are in C byte order, which for ASCII is the order of QString.
std::optional<MessageKey> keyNamed(const QString &name)
{
    const auto *begin = std::begin(messageKeyNames);
    const auto *end = std::end(messageKeyNames);
    const auto *found = std::lower_bound(begin, end, name, [](const char *key, const QString &wanted) {
        return QLatin1StringView(key) < wanted;
    });
    // `lower_bound` gives the first key not less than the name, so an unknown name lands on a
    // neighbour or on the end; only an exact match counts.
    if (found == end || QLatin1StringView(*found) != name)
        return std::nullopt;
    // The value of a key is its position in the name table, so the two must keep the same order.
    return static_cast<MessageKey>(found - begin);
}

// The accessor's own row says how many arguments the key takes and whether
// the first is a count.
bool argumentsFit(MessageKey key, std::span<const QVariant> args)
{
    const intl::MessageData &row = intl::carriedTexts().messages[static_cast<int>(key)];
    if (args.size() != row.arity)
        return false;
    bool isNumber = true;
    // `front()` on an empty span is undefined, so a plural row needs an arity of at least 1. A
    // count given as the text "12" converts and is accepted.
    if (row.plural)
        args.front().toDouble(&isNumber);
    return isNumber;
}

// The fixed texts of one compiled catalogue: where its pool lies, and the
// key and length of each fixed text by its place in the pool.
struct FixedTexts
{
    const char16_t *begin = nullptr;
    const char16_t *end = nullptr;
    QHash<quint32, std::pair<MessageKey, quint32>> byOffset;
};

FixedTexts fixedTextsOf(const intl::CatalogueData &data)
{
    FixedTexts texts;
    texts.begin = data.text;
    quint32 poolEnd = 0;
    // The value of `PluralCategory::other`, counting from `zero` at 0; a message without a plural
    // is read from this form.
    constexpr int other = 5;
    for (int k = 0; k < messageKeyCount; ++k) {
        const intl::MessageData &message = data.messages[k];
        for (const qint32 form : message.forms) {
            if (form < 0)
                continue;
            const intl::MessageForm &pieces = data.forms[form];
            for (quint32 p = 0; p < pieces.pieceCount; ++p) {
                const intl::MessagePiece &piece = data.pieces[pieces.firstPiece + p];
                // The pool's end is the furthest end of the pieces in use: a piece at offset 10
                // with size 4 moves it to at least 14.
                poolEnd = std::max(poolEnd, piece.offset + piece.size);
            }
        }
        const qint32 form = message.forms[other];
        if (message.arity != 0 || message.plural || form < 0)
            continue;
        const intl::MessageForm &pieces = data.forms[form];
        const intl::MessagePiece &first = data.pieces[pieces.firstPiece];
        // Only a text made of one piece without an argument is a single run in the pool, so that
        // its offset and length can identify it.
        if (pieces.pieceCount == 1 && first.argument < 0 && first.size > 0)
            texts.byOffset.insert(first.offset, {static_cast<MessageKey>(k), first.size});
    }
    texts.end = data.text + poolEnd;
    return texts;
}

const std::vector<FixedTexts> &fixedTexts()
{
    static const std::vector<FixedTexts> all = [] {
        std::vector<FixedTexts> built{fixedTextsOf(intl::carriedTexts())};
        for (const char *name : {"en", "ja", "ru", "zh_CN"})
            if (const intl::CatalogueData *data = intl::generatedCatalogue(QString::fromLatin1(name)))
                built.push_back(fixedTextsOf(*data));
        return built;
    }();
    return all;
}

} // namespace l10n_detail

using namespace l10n_detail;

std::optional<MessageKey> AppLocalizations::keyOfFixedText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto *at = reinterpret_cast<const char16_t *>(text.constData());
    for (const FixedTexts &pool : fixedTexts()) {
        if (at < pool.begin || at >= pool.end)
            continue;
        // The difference counts char16_t units, as the piece offsets do. The length must agree
        // too, so a shorter text starting at the same place is not taken for the whole message.
        const auto found = pool.byOffset.constFind(quint32(at - pool.begin));
        if (found != pool.byOffset.cend() && found->second == quint32(text.size()))
            return found->first;
        // The text lies in this pool, so the remaining ones are not searched.
        return std::nullopt;
    }
    return std::nullopt;
}

QString AppLocalizations::inCurrentLanguage(const QString &text)
{
    const std::optional<MessageKey> key = keyOfFixedText(text);
    // No arguments are needed, because the index holds only keys of arity 0.
    return key ? lookup(*key) : text;
}

AppLocalizations AppLocalizations::load(const Locale &locale)
{
    const std::optional<QString> &country = locale.countryCode();
    // A country that is present but empty reduces the name to the language, without the script; an
    // absent country keeps the script.
    const QString name = (country && country->isEmpty()) ? locale.languageCode() : locale.localeName();
    const QString canonical = intl::canonicalizedLocale(name);
    intl::initializeMessages(canonical);
    // Set even when no catalogue matched: fr_FR becomes the current name, and its texts then come
    // from the carried English.
    intl::setCurrentLocaleName(canonical);
    // The function captures nothing and so answers in the locale current at the time of each call,
    // not the one loaded here.
    installMessageLookup([](const QString &key, const QVariantList &args) { return lookup(key, args); });
    return AppLocalizations();
}

const QList<Locale> &AppLocalizations::supportedLocales()
{
    static const QList<Locale> locales{Locale(QStringLiteral("en")), Locale(QStringLiteral("ja")),
                                       Locale(QStringLiteral("ru")),
                                       Locale(QStringLiteral("zh"), QStringLiteral("CN"))};
    return locales;
}

QString AppLocalizations::lookup(MessageKey key, std::span<const QVariant> args)
{
    if (!argumentsFit(key, args))
        return unresolvedMessage(QLatin1StringView(messageKeyNames[static_cast<int>(key)]),
                                 QVariantList(args.begin(), args.end()));
    return intl::message(key, args);
}

QString AppLocalizations::lookup(const QString &key, const QVariantList &args)
{
    const std::optional<MessageKey> known = keyNamed(key);
    if (!known)
        return unresolvedMessage(key, args);
    return lookup(*known, std::span<const QVariant>(args.constData(), args.size()));
}

bool AppLocalizationDelegate::isSupported(const Locale &locale) const
{
    const QList<Locale> &supported = AppLocalizations::supportedLocales();
    return std::any_of(supported.begin(), supported.end(), [&](const Locale &candidate) {
        // Both sides had retired codes replaced when they were constructed, so only current codes
        // meet here.
        return candidate.languageCode() == locale.languageCode();
    });
}

AppLocalizations AppLocalizationDelegate::load(const Locale &locale) const
{
    return AppLocalizations::load(locale);
}

bool AppLocalizationDelegate::shouldReload(const AppLocalizationDelegate &) const
{
    // A delegate has no fields, so a new one never differs from the old.
    return false;
}

const AppLocalizations &currentAppLocalizations()
{
    // A message set holds no data, so this one answers in whatever locale was
    // loaded last; before any load, in the accessors' own English.
    static const AppLocalizations current;
    return current;
}
