#pragma once

// What one input of an entry dialog shows: its label, its first value and
// the check of what is typed into it.

#include "app/foundation/records/callback.h"
#include "app/foundation/records/record.h"

#include <QString>

#include <optional>

// Checks an entered text: an error text, or none when it is accepted.
using FieldValidator = Callback<std::optional<QString>(const std::optional<QString> &text)>;

// One input of an entry dialog.
struct Field : Record<Field>
{
    QString label;
    // "" for a new entry.
    QString value;
    std::optional<FieldValidator> validator;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Field::label, "label"),
            field(&Field::value, "value"),
            field(&Field::validator, "validator"),
        };
    }
    static constexpr std::string_view typeName = "Field";
};
REC_EXTERN(Field);
