#pragma once

// The descendants of a widget tree by their dynamic type. Qt's findChildren
// casts by the meta-object, which a kit class without Q_OBJECT shares with
// its base, so it cannot tell such classes apart.

#include <QList>
#include <QObject>

namespace testsupport {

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

// The first of them in Qt's search order; null when there is none.
template <class T>
T *descendantOf(const QObject *root)
{
    for (QObject *child : root->findChildren<QObject *>()) {
        if (auto *typed = dynamic_cast<T *>(child))
            return typed;
    }
    return nullptr;
}

} // namespace testsupport
