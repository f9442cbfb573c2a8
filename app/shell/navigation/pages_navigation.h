#pragma once

// The application's page table: which top-level pages exist, in which
// order, with which glyph, whether each stays alive while hidden and where
// it is offered (dock, sidebar, the tools page's More list).
//
// Every item of one label carries the same builder and glyph on every call,
// so a recomputed table equals the old one where nothing changed and the
// shell keeps the pages it already built. The builders make their pages
// through the route table (`routes::page`).

#include "app/providers/state/navigation_state.h"

#include <map>
#include <memory>

class Navigation final : public PageTable
{
public:
    Navigation();

    // Simple mode: the simple home (the route entry `simpleHome`, under the
    // dashboard's label) and the tools page, whatever the other
    // flags say. Otherwise all nine pages, the proxies page offered nowhere
    // without proxies and the logs page nowhere without `openLogs`.
    [[nodiscard]] QList<NavigationItem> getItems(bool hasProxies, bool openLogs, bool simpleMode) const override;

private:
    // One builder per label, made once.
    std::map<PageLabel, PageBuilder> _builders;
    PageBuilder _simpleHome;
};

// The one process-wide table, made on first use.
[[nodiscard]] const std::shared_ptr<const Navigation> &navigation();

// The overrides that install the page table in a container, with the
// container's own simple mode as its flag.
[[nodiscard]] QList<cells::Override> navigationOverrides();
