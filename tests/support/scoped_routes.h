#pragma once

// A route table changed for one test and put back after it:
//
//   ScopedRoutes routes([&](Routes &table) { table.providers = [&](QWidget *page) { opened << page; }; });

#include "app/shell/navigation/routes.h"

#include <functional>
#include <utility>

class ScopedRoutes final
{
public:
    explicit ScopedRoutes(const std::function<void(Routes &)> &change = {})
        : _previous(routeTable())
    {
        Routes table = _previous;
        if (change)
            change(table);
        (void)installRoutes(std::move(table));
    }
    ~ScopedRoutes() { (void)installRoutes(std::move(_previous)); }
    ScopedRoutes(const ScopedRoutes &) = delete;
    ScopedRoutes &operator=(const ScopedRoutes &) = delete;

private:
    Routes _previous;
};
