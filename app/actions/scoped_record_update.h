#pragma once

// The one write of a record under edit in a form sheet: the record becomes
// `change(record)`. A form's own action hands this method to the pieces it
// places (a members list, a picker); a host without an action of its own,
// and the tests, use ScopedRecordUpdate over the scoped cell of the sheet.
//
//   const ScopedRecordUpdate<ProxyGroup> write(page->container(), proxyGroupProvider);
//   auto *section = new ProxyGroupMembersSliver(page, write.method());

#include "platform/cells/container.h"
#include "platform/cells/notifier.h"

#include <functional>

template <class T>
using RecordChange = std::function<T(const T &)>;
template <class T>
using RecordUpdate = std::function<void(const RecordChange<T> &)>;

template <class T>
class ScopedRecordUpdate
{
public:

    // `scope` is the container the record's cell is overridden in; it
    // outlives every holder of the method (the sheet owns both).
    template <class P>
    ScopedRecordUpdate(cells::ProviderContainer &scope, const P &provider)
        : _write([&scope, &provider](const RecordChange<T> &change) {
            scope.notifier(provider).update([&change](const T &current) { return change(current); });
        })
    {
    }

    void update(const RecordChange<T> &change) const { _write(change); }
    [[nodiscard]] RecordUpdate<T> method() const { return _write; }

private:
    RecordUpdate<T> _write;
};
