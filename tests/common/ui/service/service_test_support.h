#pragma once

#include <QList>
#include <QObject>

namespace servicetest {

// The descendants of `root` of type T by their dynamic type: findChildren
// casts by the meta-object, which a kit class without Q_OBJECT shares with
// its base.
template <class T>
QList<T *> descendantsOf(const QObject *root)
{
    QList<T *> found;
    for (QObject *child : root->findChildren<QObject *>()) {
        if (auto *typed = dynamic_cast<T *>(child))
            found.append(typed);
    }
    return found;
}

} // namespace servicetest
