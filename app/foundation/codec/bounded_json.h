#pragma once

// Parsing JSON that comes from outside (downloads, imported files, release
// notes) with a cap on its size and on its nesting, so that no later
// recursive walk over the value can run out of stack.

#include "app/foundation/records/json.h"

#include <QByteArrayView>

struct JsonLimits
{
    qsizetype maxBytes = qsizetype(32) << 20;
    int maxDepth = 100;
};

// The parsed value, with the members of an object in text order (a repeated
// key keeps its first place and takes the later value). Raises
// FormatException, and no other failure of the parser, for text that is not
// one JSON value (trailing bytes after it included), is not UTF-8, holds a
// number beyond a double's range ("1e400"; one that underflows reads as the
// nearest double, down to zero) or an integer beyond 64 bits, is longer than
// `maxBytes` or nests deeper than `maxDepth` arrays and objects. No message
// quotes the text. The time is linear in the text's length.
[[nodiscard]] Json parseBoundedJson(QByteArrayView text, JsonLimits limits = {});
