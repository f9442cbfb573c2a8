#pragma once

// The one rule by which keyed lists keep leaving items in place: walking
// the previous items in order, a run of items whose key is gone is attached
// to the next kept item and shown just before it; the run still open at the
// end trails the list. The keyed animated list and the animated entries
// both merge their lists through it.
//
//   keepLeaving({A, B, C, D}, {B, D}) == {A, B, C, D}   // A and C leaving
//   keepLeaving({A, B, C}, {A})       == {A, B, C}      // B and C trail

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace keyedruns {

// One place of the merged list: item `index` of the next list, or, when
// `leaving`, item `index` of the previous list whose key is gone.
struct Slot
{
    bool leaving = false;
    int index = 0;

    friend bool operator==(const Slot &, const Slot &) = default;
};

// `next` must hold distinct keys (see distinctIndexes).
[[nodiscard]] std::vector<Slot> mergeLeaving(const QStringList &previous, const QStringList &next);

// The indexes of `keys` whose key was not met before: the first occurrence
// wins. Each dropped repeat is logged at debug, naming `owner`.
[[nodiscard]] std::vector<int> distinctIndexes(const QStringList &keys, const char *owner);

// `next` with the items of `previous` whose key is not in `next` kept
// where they were.
template <class T, class KeyOf>
[[nodiscard]] QList<T> keepLeaving(const QList<T> &previous, const QList<T> &next, KeyOf keyOf)
{
    QStringList previousKeys;
    QStringList nextKeys;
    previousKeys.reserve(previous.size());
    nextKeys.reserve(next.size());
    for (const T &item : previous)
        previousKeys.append(keyOf(item));
    for (const T &item : next)
        nextKeys.append(keyOf(item));
    QList<T> out;
    for (const Slot &slot : mergeLeaving(previousKeys, nextKeys))
        out.append(slot.leaving ? previous[slot.index] : next[slot.index]);
    return out;
}

} // namespace keyedruns
