#pragma once

// The factories of the live connections and recent requests pages, for
// the home page's table and the dashboard's sheets. Start-up installs them
// once with `registerConnectionPages()`.

#include "app/pages/navigation/page_registry.h"

class ScrollController;

// A connections page under `parent`; `controller` is the opener's (a
// sheet's), or none for a page that makes its own.
[[nodiscard]] QWidget *buildConnectionsPage(QWidget *parent, ScrollController *controller = nullptr);
[[nodiscard]] QWidget *buildRequestsPage(QWidget *parent, ScrollController *controller = nullptr);

// Sets the page and sheet factories of PageLabel::connections and
// PageLabel::requests.
void registerConnectionPages(PageRegistry &registry = pageRegistry());
