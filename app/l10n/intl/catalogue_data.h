#pragma once

// The compiled form of a message catalogue, as the generator writes it from
// the JSON catalogues: one text pool, the pieces of every message form, and
// one row per message key in key order.

#include "app/l10n/generated/message_key.h"

#include <QStringView>

namespace intl {

// A run of the pool, or (when `argument` is not negative) the text form of
// the argument at that position.
struct MessagePiece {
    quint32 offset;
    quint32 size;
    qint32 argument;
};

struct MessageForm {
    quint32 firstPiece;
    quint32 pieceCount;
};

// The forms by plural category (zero, one, two, few, many, other); -1 where
// the message has none. A text message has the form `other` only.
struct MessageData {
    quint8 arity;
    bool plural;
    qint32 forms[6];
};

struct CatalogueData {
    const char *localeName;
    const char16_t *text;
    const MessagePiece *pieces;
    const MessageForm *forms;
    const MessageData *messages;
};

// The compiled catalogue of a locale name ("en", "ja", ...), or null when
// none is built into the program.
[[nodiscard]] const CatalogueData *generatedCatalogue(QStringView localeName);

// The texts the accessors carry: the English catalogue, with the accessors'
// own texts where they differ.
[[nodiscard]] const CatalogueData &carriedTexts();

} // namespace intl
