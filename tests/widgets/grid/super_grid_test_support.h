#pragma once

// Grid items made from keys (no children) and the keys of an item list.

#include "app/widgets/grid/grid.h"

#include <QStringList>

#include <vector>

namespace supergridtest {

inline std::vector<GridItem> itemsOf(const QStringList &keys)
{
    std::vector<GridItem> items;
    for (const QString &key : keys)
        items.push_back(GridItem{nullptr, key, 1});
    return items;
}

inline QStringList keysOf(const std::vector<GridItem> &items)
{
    QStringList keys;
    for (const GridItem &item : items)
        keys << item.key;
    return keys;
}

} // namespace supergridtest
