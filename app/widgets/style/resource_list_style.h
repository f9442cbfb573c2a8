#pragma once

// The metrics of the resource-list page (ResourceListView): the list's
// insets, the Add menu's drop on the desktop layout and the side of a row's
// loader.

#include <QMargins>

struct ResourceListStyle
{
    // The list between the frame's sides; the docked bars' inset is added
    // below.
    QMargins listPadding;
    // How far below its button the Add menu opens on the desktop layout
    // (none on the mobile layout).
    double addMenuDrop = 0;
    // The loader shown in place of a row's update time.
    int loaderSide = 0;
    double popupMinWidth = 0;
    double popupMaxWidth = 0;
};

inline const ResourceListStyle defaultResourceList{
    .listPadding = QMargins(16, 0, 16, 24),
    .addMenuDrop = 20,
    .loaderSide = 24,
    .popupMinWidth = 160,
    .popupMaxWidth = 280,
};
