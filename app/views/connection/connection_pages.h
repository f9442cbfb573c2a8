#pragma once

// The live connections and recent requests pages, for the route table's
// pages and the dashboard's sheets.

class QWidget;
class ScrollController;

// A connections page under `parent`; `controller` is the opener's (a
// sheet's), or none for a page that makes its own.
[[nodiscard]] QWidget *buildConnectionsPage(QWidget *parent, ScrollController *controller = nullptr);
[[nodiscard]] QWidget *buildRequestsPage(QWidget *parent, ScrollController *controller = nullptr);
