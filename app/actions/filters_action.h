#pragma once

// The write of the filters page: the named proxy-name filters of the
// settings document.

#include "platform/cells/provider.h"

#include <QList>

#include <memory>

struct Filter;

class FiltersAction
{
public:
    explicit FiltersAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~FiltersAction() = default;
    FiltersAction(const FiltersAction &) = delete;
    FiltersAction &operator=(const FiltersAction &) = delete;

    // One settings update that replaces the filters and keeps every other
    // field.
    virtual void setFilters(const QList<Filter> &filters);

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<FiltersAction>> filtersActionProvider;
