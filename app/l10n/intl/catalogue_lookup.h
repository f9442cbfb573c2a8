#pragma once

// A catalogue object over the compiled tables of one language, and the
// process-wide registry of the catalogues set up so far.

#include "app/l10n/intl/catalogue_data.h"
#include "app/l10n/intl/intl.h"

#include <QHash>
#include <QStringList>

namespace intl {

class MessageLookup
{
public:
    explicit MessageLookup(const CatalogueData &data);

    [[nodiscard]] const QString &localeName() const { return _localeName; }
    [[nodiscard]] int arity(MessageKey key) const;
    [[nodiscard]] bool isPlural(MessageKey key) const;
    [[nodiscard]] bool hasForm(MessageKey key, PluralCategory category) const;

    // How a plural message picks its form: by the rule of the current locale
    // name (a catalogue's own forms), or as the accessor's carried forms.
    enum class FormChoice { byCurrentLocale, carried };

    // The message of `key` applied to `args`, which hold the key's arity.
    [[nodiscard]] QString format(MessageKey key, std::span<const QVariant> args,
                                 FormChoice choice = FormChoice::byCurrentLocale) const;

private:
    [[nodiscard]] const MessageData &row(MessageKey key) const;
    [[nodiscard]] QString formatForm(qint32 form, std::span<const QVariant> args) const;

    const CatalogueData &_data;
    QString _localeName;
};

// The registry: catalogues by locale name, with the last name looked up and
// the catalogue found for it (possibly none).
class CompositeMessageLookup
{
public:
    using Finder = std::function<const MessageLookup *(const QString &localeName)>;

    // Registers `localeName` unless it is held already: the catalogue that
    // `find` gives for its canonical form, under both names.
    void addLocale(const QString &localeName, const Finder &find);

    // The catalogue for `localeName`, matched against the registered names.
    [[nodiscard]] const MessageLookup *lookupFor(const QString &localeName);

    [[nodiscard]] const MessageLookup *registered(const QString &localeName) const;
    [[nodiscard]] QStringList localeNames() const;

private:
    QHash<QString, const MessageLookup *> _availableMessages;
    std::optional<QString> _lastLocale;
    const MessageLookup *_lastLookup = nullptr;
};

// The process-wide message lookup; null while it is the placeholder that
// answers every lookup with the accessor's own text.
[[nodiscard]] CompositeMessageLookup *messageLookup();

// Replaces the placeholder by an empty registry; later calls keep it.
void initializeInternalMessageLookup();

} // namespace intl
