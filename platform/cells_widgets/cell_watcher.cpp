/*
 * Finds the state container for a widget and runs that widget's subscriptions against it.
 * Containers hang on widgets as child link objects, and a lookup climbs from the widget through
 * its parents to the first link that is not null. A watcher looks its container up once, then
 * stacks its subscriptions.
 */
#include "platform/cells_widgets/cell_watcher.h"

#include <QWidget>

namespace cells {

namespace detail {

ContainerLink::ContainerLink(QWidget *widget, ProviderContainer *container)
    : QObject(widget)
    , provided(container)
{
}

} // namespace detail

void provideContainer(QWidget *widget, ProviderContainer &container)
{
    // The widget owns the link as its QObject parent and deletes it.
    new detail::ContainerLink(widget, &container);
}

ProviderContainer &containerOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The link made last wins, so a widget can be given a new container.
        const auto links = w->findChildren<detail::ContainerLink *>(QString(), Qt::FindDirectChildrenOnly);
        for (auto it = links.crbegin(); it != links.crend(); ++it) {
            if ((*it)->provided)
                return *(*it)->provided;
        }
    }
    throw StateError(QStringLiteral("no state container is provided above the widget %1")
                         .arg(widget ? QString::fromUtf8(widget->metaObject()->className()) : QStringLiteral("(none)")));
}

// The base link is already a child of the widget here, but still null, so containerOf passes over
// it and finds the enclosing container.
ScopedContainer::ScopedContainer(QWidget *widget, QList<Override> overrides)
    : ContainerLink(widget, nullptr)
    , _container(std::make_unique<ProviderContainer>(containerOf(widget), std::move(overrides)))
{
    provided = _container.get();
}

ScopedContainer::~ScopedContainer()
{
    // The link stays attached until the base destructor, so it is cleared before the container
    // goes.
    provided = nullptr;
}

CellWatcher::CellWatcher(QWidget *widget)
    : _widget(widget)
{
}

CellWatcher::CellWatcher(ProviderContainer &container)
    : _container(&container)
{
}

CellWatcher::~CellWatcher()
{
    close();
}

// A later part may rely on what an earlier one set up, so the later ends first.
void CellWatcher::close()
{
    while (!_subscriptions.empty()) {
        // Taken off the list before closing, so the list never holds a subscription that is being
        // closed.
        Subscription last = std::move(_subscriptions.back());
        _subscriptions.pop_back();
        last.close();
    }
}

void CellWatcher::part(std::function<void(Ref &)> part, QString name)
{
    _subscriptions.push_back(container().effect(std::move(part), std::move(name)));
}

ProviderContainer &CellWatcher::container()
{
    // The result is kept, so a container provided later does not move this watcher.
    if (!_container)
        _container = &containerOf(_widget);
    return *_container;
}

} // namespace cells
