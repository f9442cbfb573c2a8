#pragma once

// Reading almost-YAML pasted into the quick editors: keys in the wrong case, a
// full-width colon, no space after the colon, tab or full-width indentation, a
// comma list where a YAML list is meant, a copied list marker or the section's
// own heading. The text is rewritten line by line, guided by the schema of the
// editing context, and the strict reader tries once more.

#include "app/editor_schema/editor_schema.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

// The rewritten text, ending with one line break; none when the context's root
// is not a map.
[[nodiscard]] std::optional<QString> relaxYaml(const QString &text, EditorSchema schema);

// The parse of `text`; else the parse of its rewrite when that differs and
// succeeds; else the first failure again, so the user reads the strict
// reader's message about the text as typed.
template <class T>
[[nodiscard]] T readRelaxed(const QString &text, EditorSchema schema, const std::function<T(const QString &)> &parse)
{
    std::exception_ptr first;
    try {
        return parse(text);
    } catch (const std::exception &) {
        first = std::current_exception();
    }
    if (const std::optional<QString> relaxed = relaxYaml(text, schema); relaxed && *relaxed != text) {
        try {
            return parse(*relaxed);
        } catch (const std::exception &) {
        }
    }
    std::rethrow_exception(first);
}
