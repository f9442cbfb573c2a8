#pragma once

// Helpers shared by the profiles page tests.

#include <QWidget>

namespace profilestest {

// The first widget of type T under `root` (the kit's views carry no
// meta-object of their own, so findChild cannot name them).
template <class T>
T *findWidget(QWidget &root)
{
    for (QWidget *widget : root.findChildren<QWidget *>())
        if (auto *found = dynamic_cast<T *>(widget))
            return found;
    return nullptr;
}

} // namespace profilestest
