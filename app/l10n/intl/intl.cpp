/*
 * Turns a message key into display text under the current locale name, and supplies the locale
 * matching and plural rules this needs. `message` asks the registry for a catalogue under that
 * name and otherwise uses the carried English texts, where the count 1 alone picks the singular.
 * `verifiedLocale` is the common matcher: the plural rules go through it here, and the catalogue
 * set-up uses it too. The current name is one stored string, so changing it affects both the
 * catalogue and the plural rule from the next call on.
 */
#include "app/l10n/intl/intl.h"

#include "app/l10n/intl/catalogue_lookup.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace intl {
namespace {

// Unset at start, when it reads as en_US.
QString &defaultLocale()
{
    static QString name = QStringLiteral("en_US");
    return name;
}

bool isSeparator(QChar c)
{
    return c == u'_' || c == u'-';
}

// The position of the separator after a language of two or three letters,
// or -1.
qsizetype languageSeparator(const QString &name)
{
    if (name.size() > 2 && isSeparator(name[2]))
        return 2;
    if (name.size() > 3 && isSeparator(name[3]))
        return 3;
    return -1;
}

// zh_Hans_CN gives zh_CN: the language and the region without a leading
// script (four letters and a separator).
std::optional<QString> withoutScript(const QString &name)
{
    // A two-letter language, a script and a two-letter region take ten characters, as zh_Hans_CN
    // does, so shorter names stop here. In that name the rest "Hans_CN" has a separator at index
    // 4, and dropping five characters leaves "CN".
    const qsizetype separator = languageSeparator(name);
    if (name.size() <= 9 || separator < 0)
        return std::nullopt;
    QString rest = name.mid(separator + 1);
    if (rest.size() > 5 && isSeparator(rest[4]))
        rest = rest.mid(5);
    if (rest.size() < 4)
        rest = rest.toUpper();
    return name.left(separator) + u'_' + rest;
}

QString languageOnly(const QString &name)
{
    const qsizetype separator = languageSeparator(name);
    if (separator >= 0)
        return name.left(separator).toLower();
    if (name.size() == 2 || name.size() == 3)
        return name.toLower();
    return name;
}

// The operands of the plural rules: i, the whole number (absolute), and v,
// the count of digits after the decimal point in the plain form (at most 3).
struct Operands {
    double i = 0;
    int v = 0;
};

Operands operandsOf(double count)
{
    const double magnitude = std::fabs(count);
    if (magnitude == std::floor(magnitude))
        return {magnitude, 0};
    // For a fraction, 1.5 prints as "1.5", so v is 1 and i is rounded to 2. The rules need v
    // beside i: 0.99 also rounds to 1, yet must not read as singular.
    const QString plain = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = plain.indexOf(u'.');
    const int digits = point < 0 ? 1 : int(plain.size() - point - 1);
    return {std::round(magnitude), std::clamp(digits, 1, 3)};
}

using Rule = PluralCategory (*)(const Operands &);

PluralCategory englishRule(const Operands &o)
{
    return o.i == 1 && o.v == 0 ? PluralCategory::one : PluralCategory::other;
}

PluralCategory russianRule(const Operands &o)
{
    if (o.v != 0)
        return PluralCategory::other;
    // The remainders are taken on the double because a large count may not fit an int. 21 leaves 1
    // and 21, so it is `one`; 11 leaves 1 and 11, so it is `many`; 22 is `few` while 12 is `many`.
    const auto mod10 = static_cast<int>(std::fmod(o.i, 10));
    const auto mod100 = static_cast<int>(std::fmod(o.i, 100));
    if (mod10 == 1 && mod100 != 11)
        return PluralCategory::one;
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
        return PluralCategory::few;
    return PluralCategory::many;
}

// Japanese and Chinese, and the rule of every language without one here.
PluralCategory otherOnlyRule(const Operands &)
{
    return PluralCategory::other;
}

Rule ruleFor(const QString &localeName)
{
    static const QHash<QString, Rule> rules{{QStringLiteral("en"), englishRule},
                                            {QStringLiteral("ru"), russianRule},
                                            {QStringLiteral("ja"), otherOnlyRule},
                                            {QStringLiteral("zh"), otherOnlyRule}};
    // en_US is not in the table itself, but its language en is, so it gets the English rule.
    const std::optional<QString> name
        = verifiedLocale(localeName, [](const QString &candidate) { return rules.contains(candidate); });
    return name ? rules.value(*name) : otherOnlyRule;
}

PluralCategory categoryBy(Rule rule, double count)
{
    // An infinite count would give NaN remainders, and converting NaN to int is undefined.
    if (!std::isfinite(count))
        return PluralCategory::other;
    return rule(operandsOf(count));
}

QString numberText(double number)
{
    // The bound lies below the qint64 maximum of about 9.22e18, so the cast cannot overflow. 3.0
    // reads as "3"; 2.5 goes on to the general form.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e18)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

const MessageLookup &carriedLookup()
{
    static const MessageLookup lookup(carriedTexts());
    return lookup;
}

} // namespace

// The reference is to the stored name itself, so it reads the new name after a later set.
const QString &currentLocaleName()
{
    return defaultLocale();
}

void setCurrentLocaleName(const QString &name)
{
    defaultLocale() = name;
}

QString canonicalizedLocale(const QString &name)
{
    if (name.size() <= 4)
        return name;
    const qsizetype separator = languageSeparator(name);
    if (separator < 0)
        return name;
    QString rest = name.mid(separator + 1);
    if (rest.size() < 4)
        rest = rest.toUpper();
    return name.left(separator) + u'_' + rest;
}

std::optional<QString> verifiedLocale(const std::optional<QString> &name,
                                      const std::function<bool(const QString &)> &isAvailable)
{
    // Only an absent name falls back to the current one; an empty name is matched as given.
    const QString given = name.value_or(currentLocaleName());
    if (isAvailable(given))
        return given;
    const QString canonical = canonicalizedLocale(given);
    if (isAvailable(canonical))
        return canonical;
    if (const std::optional<QString> regional = withoutScript(given); regional && isAvailable(*regional))
        return regional;
    // The last candidate: ru_RU matches a held "ru", but zh_TW finds nothing where only zh_CN is
    // held, since "zh" is a different name.
    const QString language = languageOnly(given);
    if (isAvailable(language))
        return language;
    return std::nullopt;
}

PluralCategory pluralCategory(double count, const QString &localeName)
{
    return categoryBy(ruleFor(localeName), count);
}

PluralCategory pluralCategory(double count)
{
    // The rule is chosen again only when the current locale name changes.
    static QString ruleName;
    static Rule rule = nullptr;
    const QString &name = currentLocaleName();
    if (!rule || name != ruleName) {
        rule = ruleFor(name);
        // Kept as a copy: `name` refers to the live string, so a kept reference would never show a
        // change.
        ruleName = name;
    }
    return categoryBy(rule, count);
}

PluralCategory carriedCategory(double count)
{
    // The sign counts here: -1 is `other`, whereas the English rule takes the absolute value and
    // gives `one`.
    return count == 1 ? PluralCategory::one : PluralCategory::other;
}

QString argumentText(const QVariant &argument)
{
    switch (argument.typeId()) {
    case QMetaType::QString:
        return argument.toString();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return QString::number(argument.toLongLong());
    // Unsigned types are converted apart from the signed ones, so that values above the qint64
    // maximum keep their digits.
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QString::number(argument.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(argument.toDouble());
    default:
        return argument.toString();
    }
}

// `AppLocalizations::lookup` checks the number of arguments before it calls this.
QString message(MessageKey key, std::span<const QVariant> args)
{
    if (CompositeMessageLookup *registry = messageLookup()) {
        if (const MessageLookup *catalogue = registry->lookupFor(currentLocaleName()))
            return catalogue->format(key, args);
    }
    // The carried choice keeps the locale's own rule out: by the Russian rule 21 is `one`, which
    // would pick a text fixed to "1".
    return carriedLookup().format(key, args, MessageLookup::FormChoice::carried);
}

} // namespace intl
