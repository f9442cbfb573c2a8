#pragma once

// Widgets watching cells. A widget finds its container by walking up its
// parents (the main window is given the root container, a sheet its own
// nested scope), and a CellWatcher owned by the widget runs its parts: each
// part reads the cells it needs and updates one region of the widget, and
// runs again when one of those cells changes, so only the part that
// changed is rebuilt. Everything ends with the widget.
//
//   auto *watch = new cells::CellWatcher(this);
//   watch->bind(runTimeProvider, [this](const std::optional<qint64> &ms) { _time->setText(format(ms)); });
//   watch->part([this](cells::Ref &ref) {
//       _card->setContent({.groups = ref.watch(currentGroupsStateProvider), .query = ref.watch(queryProvider(tag))});
//   });
//
// A part must not change cells (it is a build); user input goes to actions.

#include "platform/cells/cells.h"

#include <QObject>

#include <vector>

class QWidget;

namespace cells {

// Makes `container` the one that watchers in `widget` and its descendants
// use. The container must outlive the widget.
void provideContainer(QWidget *widget, ProviderContainer &container);

// The container provided for `widget` or its nearest ancestor; throws a
// StateError when there is none.
[[nodiscard]] ProviderContainer &containerOf(const QWidget *widget);

namespace detail {

// Marks the widget it belongs to as the one that provides a container.
class ContainerLink : public QObject
{
    Q_OBJECT

public:
    ContainerLink(QWidget *widget, ProviderContainer *container);

    ProviderContainer *provided = nullptr;
};

} // namespace detail

// A nested scope owned by a widget (a sheet, a dialog): made from the
// container above the widget, provided to the widget and its descendants,
// destroyed with the widget.
class ScopedContainer final : public detail::ContainerLink
{
public:
    ScopedContainer(QWidget *widget, QList<Override> overrides);
    ~ScopedContainer() override;

    [[nodiscard]] ProviderContainer &container() { return *_container; }

private:
    std::unique_ptr<ProviderContainer> _container;
};

// The watching parts and bindings of one widget; a child of the widget.
class CellWatcher final : public QObject
{
public:
    // Uses the container above `widget`, looked up at the first part or
    // binding (so the widget may be placed in its parent after this).
    explicit CellWatcher(QWidget *widget);
    CellWatcher(QObject *owner, ProviderContainer &container);

    // Runs `part` now and again whenever a cell it watched changes.
    void part(std::function<void(Ref &)> part, QString name = {});

    // Calls `apply(value)` now and whenever the cell (or selected part)
    // changes by value; `apply(previous, value)` also works.
    template <class Source, class F>
    void bind(const Source &source, F apply)
    {
        _subscriptions.push_back(container().listen(source, std::move(apply), ListenOptions{.fireImmediately = true}));
    }

    [[nodiscard]] ProviderContainer &container();

private:
    QWidget *_widget = nullptr;
    ProviderContainer *_container = nullptr;
    std::vector<Subscription> _subscriptions;
};

} // namespace cells
