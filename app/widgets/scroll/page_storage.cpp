/*
 * Remembers scroll offsets by key: a controller made here starts at the stored number, and signal
 * connections write each later offset back.
 */
#include "app/widgets/scroll/page_storage.h"

#include "app/widgets/scroll/scroll.h"
#include "platform/ui/scroll/scroll_position.h"

PageStorage &PageStorage::global()
{
    static PageStorage storage;
    return storage;
}

std::optional<double> PageStorage::offset(const QString &key) const
{
    const auto it = _offsets.constFind(key);
    if (it == _offsets.cend())
        return std::nullopt;
    return *it;
}

void PageStorage::setOffset(const QString &key, double offset)
{
    _offsets.insert(key, offset);
}

ScrollController *PageStorage::controllerFor(const QString &key, QObject *parent, PageStorage &storage)
{
    auto *controller = new ScrollController(storage.offset(key).value_or(0), parent);
    track(key, controller, storage);
    return controller;
}

// `storage` is captured by reference, so it must outlive the controller's positions. Call this
// before the view is shown: positions attached earlier are not picked up. The inner connection
// ends with its position.
void PageStorage::track(const QString &key, ScrollController *controller, PageStorage &storage)
{
    QObject::connect(controller, &ScrollController::positionAttached, controller,
                     [&storage, key](ui::ScrubbableScrollPosition *position) {
                         QObject::connect(position, &ui::ScrollPosition::pixelsChanged, position,
                                          [&storage, key](double pixels) { storage.setOffset(key, pixels); });
                     });
}
