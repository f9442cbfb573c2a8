#pragma once

// Scroll offsets kept for the life of the process by key text, so that a
// page built again (another tab, the same list after a profile switch)
// comes back where it was left. Entries are never removed: a key names a
// place, and a few numbers per place cost nothing.
//
//   auto *controller = PageStorage::controllerFor(proxiesTabPageKey(id, name), view);
//   auto *grid = new ProxyGrid(view, controller);   // restored when shown, written as it scrolls

#include <QHash>
#include <QString>

#include <optional>

class QObject;
class ScrollController;

class PageStorage final
{
public:
    [[nodiscard]] static PageStorage &global();

    [[nodiscard]] std::optional<double> offset(const QString &key) const;
    void setOffset(const QString &key, double offset);

    // A controller that starts at the stored offset of `key` and stores the
    // offset of every position attached to it as it moves.
    [[nodiscard]] static ScrollController *controllerFor(const QString &key, QObject *parent,
                                                         PageStorage &storage = global());
    // Stores the offset of every position attached to `controller` under
    // `key` as it moves (a controller made elsewhere, such as a sheet's).
    static void track(const QString &key, ScrollController *controller, PageStorage &storage = global());

private:
    QHash<QString, double> _offsets;
};
