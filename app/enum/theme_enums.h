#pragma once

// The theme's choices that the settings document stores, written as their
// value names.

#include "app/enum/enum_support.h"

enum class ThemeMode { system, light, dark };

constexpr auto enumTable(ThemeMode)
{
    return EnumTable<ThemeMode, 3>{
        "ThemeMode", {{{ThemeMode::system, "system"}, {ThemeMode::light, "light"}, {ThemeMode::dark, "dark"}}}};
}

// How the colour scheme is derived from the seed colour (the variants of the
// tonal-palette colour utilities).
enum class DynamicSchemeVariant {
    tonalSpot,
    fidelity,
    monochrome,
    neutral,
    vibrant,
    expressive,
    content,
    rainbow,
    fruitSalad
};

constexpr auto enumTable(DynamicSchemeVariant)
{
    using V = DynamicSchemeVariant;
    return EnumTable<V, 9>{"DynamicSchemeVariant",
                           {{{V::tonalSpot, "tonalSpot"},
                             {V::fidelity, "fidelity"},
                             {V::monochrome, "monochrome"},
                             {V::neutral, "neutral"},
                             {V::vibrant, "vibrant"},
                             {V::expressive, "expressive"},
                             {V::content, "content"},
                             {V::rainbow, "rainbow"},
                             {V::fruitSalad, "fruitSalad"}}}};
}
