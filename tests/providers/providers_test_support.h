#pragma once

#include "tests/platform/cells/cells_test_support.h"

#include "platform/cells/cells.h"

// Counts the values a cell tells its listeners while this lives.
template <class Source>
class Heard
{
public:
    Heard(cells::ProviderContainer &container, const Source &source)
        : _subscription(container.listen(source, [this](const auto &) { ++_count; }))
    {
    }
    Heard(const Heard &) = delete;
    Heard &operator=(const Heard &) = delete;

    [[nodiscard]] int count() const { return _count; }

private:
    int _count = 0;
    cells::Subscription _subscription;
};
