#pragma once

// The base of every page: the only kind of widget that watches cells.
//
// A screen is written in two halves. A pure content adapter
// (`app/views/<area>/<screen>_content.{h,cpp}`) turns cells into the kit's
// plain content structs and is tested without widgets; the page
// (`<screen>_page.{h,cpp}`) builds its widget tree once and, in its watching
// parts, only hands the adapter's content to the kit's widgets:
//
//   LogsPage::LogsPage(QWidget *parent)
//       : Screen(parent)
//   {
//       auto *list = new LogList(this);
//       watch().part([list](cells::Ref &ref) { list->setContent(logsContent(ref)); }, PartRate::perFrame);
//   }
//
// Kit widgets never see a cell; they take content and report intents, which
// the page turns into calls of the actions (`action(logsActionProvider)`).
//
// `watch()` ends in ~Screen, before the lifetime of ui::View and before Qt
// deletes the children, so no part runs into a half-destroyed page. A
// subclass whose own destructor or members change cells calls
// `watch().close()` first: its members go before ~Screen begins.

#include "platform/cells/cells.h"
#include "platform/ui/view.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// How soon a part runs again after a cell it watched changed.
enum class PartRate {
    // At once, in the same delivery.
    immediate,
    // At the next frame of the frame ticker above the screen: any number of
    // changes within one frame make one run.
    perFrame,
};

class Screen;

// The watching parts and bindings of one screen.
class ScreenWatch final
{
public:
    explicit ScreenWatch(Screen &screen);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch &) = delete;
    ScreenWatch &operator=(const ScreenWatch &) = delete;

    // Runs `part` now and again whenever a cell it watched changes, at the
    // given rate.
    void part(std::function<void(cells::Ref &)> part, PartRate rate = PartRate::immediate, QString name = {});

    // Calls `apply(value)` now and whenever the cell (or selected part)
    // changes by value.
    template <class Source, class F>
    void bind(const Source &source, F apply)
    {
        keep(container().listen(source, std::move(apply), cells::ListenOptions{.fireImmediately = true}));
    }

    // Ends every part and binding, the last made first.
    void close();

    [[nodiscard]] cells::ProviderContainer &container();

private:
    // A perFrame part; its frame callbacks hold it weakly, so a closed one
    // is not run.
    struct Deferred;
    // One part or binding, in the order they were made.
    struct Entry
    {
        cells::Subscription subscription;
        std::shared_ptr<Deferred> deferred;
    };

    void keep(cells::Subscription subscription);

    Screen &_screen;
    // Looked up at the first part or binding, so the screen may be placed
    // in its parent after it is made.
    cells::ProviderContainer *_container = nullptr;
    std::vector<Entry> _entries;
};

class Screen : public ui::View
{
public:
    explicit Screen(QWidget *parent = nullptr);
    // Ends every part and binding first.
    ~Screen() override;

    [[nodiscard]] ScreenWatch &watch() { return *_watch; }
    // The container above this screen (cells_widgets' provideContainer).
    [[nodiscard]] cells::ProviderContainer &container() { return _watch->container(); }

    // The action object behind an `…ActionProvider` cell: the one way a
    // screen carries out a user command.
    template <class A>
    [[nodiscard]] std::shared_ptr<A> action(const cells::Provider<std::shared_ptr<A>> &provider)
    {
        return container().read(provider);
    }

private:
    std::unique_ptr<ScreenWatch> _watch;
};
