#pragma once

// A glyph icon as records hold it: the name of the glyph in the icon font.
// Records only hold and compare it; the widget kit draws it.

#include "app/models/record_kit/record.h"

struct Glyph : Record<Glyph>
{
    QString name;

    static auto fields() { return std::tuple{rec::field(&Glyph::name, "name")}; }
    static constexpr std::string_view typeName = "Glyph";
};
REC_EXTERN(Glyph);
