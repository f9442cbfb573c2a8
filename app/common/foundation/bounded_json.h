#pragma once

// Parsing JSON that comes from outside (downloads, imported files, release
// notes) with a cap on its size and on its nesting, so that no later
// recursive walk over the value can run out of stack.

#include "app/models/record_kit/json.h"

#include <QByteArrayView>

struct JsonLimits
{
    qsizetype maxBytes = qsizetype(32) << 20;
    int maxDepth = 100;
};

// The parsed value. Raises FormatException for text that is not JSON (with
// the parser's message), is longer than `maxBytes` or nests deeper than
// `maxDepth` arrays and objects.
[[nodiscard]] Json parseBoundedJson(QByteArrayView text, JsonLimits limits = {});
