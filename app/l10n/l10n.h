#pragma once

// The message set of the application. Screens and code without a screen read
// every user-facing text through the accessors of AppLocalizations (one per
// message key, generated from app/l10n/intl/messages_en.json); each answers
// in the locale that was loaded last.

#include "app/l10n/generated/message_accessors.h"
#include "app/l10n/generated/message_key.h"
#include "app/l10n/locale.h"

#include <QList>

#include <optional>

#include <span>

class AppLocalizations final : public MessageAccessors
{
public:
    // Registers the catalogue of `locale` when the program has one, makes the
    // locale's canonical name the current locale name and answers the new
    // current message set. Complete on return; never fails. A locale without
    // a catalogue (fr_FR, zh_TW) leaves every text English.
    static AppLocalizations load(const Locale &locale);

    // en, ja, ru and zh_CN, in this order.
    [[nodiscard]] static const QList<Locale> &supportedLocales();

    // The text of `key`, as its accessor gives it, with `args` in the
    // accessor's order; also for the keys no screen asks for.
    [[nodiscard]] static QString lookup(MessageKey key, std::span<const QVariant> args = {});

    // The same by the key's text, for `lookupMessage`. An unknown key, a wrong
    // number of arguments or a count that is no number reads as the key and
    // its arguments, so the fault stays visible.
    [[nodiscard]] static QString lookup(const QString &key, const QVariantList &args);

    // The key whose fixed text (one without arguments) `text` is, as an
    // accessor gave it in any language: recognised by where its characters
    // lie, never by what they say, so a user's text that reads the same is
    // no message. None for any other text (one built from a message, with
    // arguments, or copied into a text of its own).
    [[nodiscard]] static std::optional<MessageKey> keyOfFixedText(const QString &text);
    // The same message in the current language when `text` is a fixed
    // message, else `text` unchanged: how a widget that holds a text keeps
    // it in the language of the look.
    [[nodiscard]] static QString inCurrentLanguage(const QString &text);

private:
    AppLocalizations() = default;
    friend const AppLocalizations &currentAppLocalizations();
};

// The localisation delegate handed to the UI layer.
class AppLocalizationDelegate
{
public:
    // True when the locale's language is one of the supported ones; script and
    // country play no part (zh_TW and ru_UA are supported).
    [[nodiscard]] bool isSupported(const Locale &locale) const;
    [[nodiscard]] AppLocalizations load(const Locale &locale) const;
    [[nodiscard]] bool shouldReload(const AppLocalizationDelegate &old) const;
};

// The message set for code without a screen. Before the first load it
// answers the accessors' own English texts.
[[nodiscard]] const AppLocalizations &currentAppLocalizations();
