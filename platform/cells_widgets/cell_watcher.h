#pragma once

// Widgets watching cells. A widget finds its container by walking up its
// parents (the main window is given the root container, a sheet its own
// nested scope), and a CellWatcher member of the widget runs its parts: each
// part reads the cells it needs and updates one region of the widget, and
// runs again when one of those cells changes, so only the part that
// changed is rebuilt.
//
//   class ProxyCard : public QWidget
//   {
//   public:
//       explicit ProxyCard(QWidget *parent)
//           : QWidget(parent)
//       {
//           _watch.bind(runTimeProvider, [this](const std::optional<qint64> &ms) { _time->setText(format(ms)); });
//           _watch.part([this](cells::Ref &ref) {
//               _card->setContent({.groups = ref.watch(currentGroupsStateProvider), .query = ref.watch(queryProvider(tag))});
//           });
//       }
//
//   private:
//       QLabel *_time = new QLabel(this);
//       GroupCard *_card = new GroupCard(this);
//       // Last member: destroyed first, so no part runs once ~ProxyCard has begun.
//       cells::CellWatcher _watch{this};
//   };
//
// The watcher is the widget's last member, so its parts and bindings end
// before any other member goes and before Qt deletes the widget's children.
// A destructor with a body that may change cells (directly, or by deleting a
// child that does) calls `_watch.close()` first. A subclass that adds parts
// of its own gives them its own watcher.
//
// A part must not change cells (it is a build); user input goes to actions.

#include "platform/cells/cells.h"

#include <QObject>

#include <cstddef>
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

// The watching parts and bindings of one widget, held as its last member.
class CellWatcher final
{
public:
    // Uses the container above `widget`, looked up at the first part or
    // binding (so the widget may be placed in its parent after this).
    explicit CellWatcher(QWidget *widget);
    explicit CellWatcher(ProviderContainer &container);
    // Ends every part and binding, the last made first.
    ~CellWatcher();
    CellWatcher(const CellWatcher &) = delete;
    CellWatcher &operator=(const CellWatcher &) = delete;
    // A member, never on the heap: its end is tied to its owner's destructor.
    static void *operator new(std::size_t) = delete;
    static void *operator new[](std::size_t) = delete;

    // Runs `part` now and again whenever a cell it watched changes.
    void part(std::function<void(Ref &)> part, QString name = {});

    // Calls `apply(value)` now and whenever the cell (or selected part)
    // changes by value; `apply(previous, value)` also works.
    template <class Source, class F>
    void bind(const Source &source, F apply)
    {
        _subscriptions.push_back(container().listen(source, std::move(apply), ListenOptions{.fireImmediately = true}));
    }

    // Ends every part and binding now, the last made first; for a
    // destructor that has work to do before its members go.
    void close();

    [[nodiscard]] ProviderContainer &container();

private:
    QWidget *_widget = nullptr;
    ProviderContainer *_container = nullptr;
    std::vector<Subscription> _subscriptions;
};

} // namespace cells
