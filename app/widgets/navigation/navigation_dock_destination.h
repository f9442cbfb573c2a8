#pragma once

// One destination of the floating navigation bar: the home page builds one
// per navigation item and hands the list to the dock, which passes it on.

#include "app/models/glyph_record.h"

#include <QList>
#include <QString>

struct NavigationDockDestination
{
    Glyph glyph;
    // Already localised.
    QString label;

    friend bool operator==(const NavigationDockDestination &, const NavigationDockDestination &) = default;
};

using NavigationDockDestinations = QList<NavigationDockDestination>;
