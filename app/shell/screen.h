#pragma once

// The base of pages and sheets: the only kind of widget that watches cells.
//
// A screen is written in two halves. A content adapter
// (`app/views/<area>/<screen>_content.{h,cpp}`) only reads: it turns cells
// into the kit's plain content structs and is tested without widgets. The
// page or sheet builds its widget tree once and, in its watching parts, only
// hands the adapter's content to the kit's widgets; every intent of a widget
// is one call of a named action method. The profiles page is the example:
//
//   ProfilesView::ProfilesView(QWidget *parent)
//       : Screen(parent)
//   {
//       _grid = new ProfileGrid(this);                 // kit: content in, intents out
//       watch().part([this](cells::Ref &ref) { _grid->setContent(profilesContent(ref)); });
//       watch().keyed<qint64>([this](cells::Ref &ref) { return placeCards(profileIdsOf(ref)); },
//                             [this](const qint64 &id, cells::Ref &ref) {
//                                 cardOf(id)->setContent(profileItemContent(ref, id));
//                             });
//       _grid->onSelect = [this](qint64 id) { action(profilesActionProvider)->selectProfile(id); };
//   }
//
// Screens are made with `makeScreen<T>(…)` and opened through the route
// table (`app/shell/navigation/routes.h`). Cards, rows and buttons are not
// screens: they take plain content and report intents.
//
// Teardown: `makeScreen` makes a `Closing<T>`, whose destructor, before any
// member of T goes, ends the watch and then the screen's lifetime, takes off
// the event filters the screen set on its parts and deletes the screen's
// children. So no part runs into a half-destroyed screen, a member whose
// destructor writes a cell reaches no part, and no child outlives the
// controllers, lists and containers it uses: a screen's destructor has no
// body. A screen made any other way fails an assertion when it is destroyed.
//
// Leaving: a screen that applies or deletes something once the user is
// done with it does so in `leaving()`, which runs once when the page it
// lies in is left for good (its route popped, alone or among several,
// replaced or removed; the sheet it lies in closed; the page let go while
// the program runs). Moving its route to another navigator is not leaving,
// and neither is the program's end: whatever the screen changed is stored
// by then.

#include "platform/cells/cells.h"
#include "platform/cells_widgets/keyed_parts.h"
#include "platform/ui/controls/view.h"
#include "platform/ui/route/route.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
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

// Makes the part that calls it run again after a language change, so the
// texts an adapter gives follow the language. Every part does it.
void watchLanguage(cells::Ref &ref);

// The watching parts and bindings of one screen.
class ScreenWatch final
{
public:
    explicit ScreenWatch(Screen &screen);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch &) = delete;
    ScreenWatch &operator=(const ScreenWatch &) = delete;

    // Runs `part` now and again whenever a cell it watched changes (or the
    // language does), at the given rate.
    void part(std::function<void(cells::Ref &)> part, PartRate rate = PartRate::immediate, QString name = {});

    // One part per key, for a screen that shows many live cards or rows:
    // `keys` runs now and whenever a cell it watched changes (it may place
    // the rows of the keys it answers); then a part opens for every new key
    // and ends for every key gone. A key's part runs when it opens and, after
    // a change (or a language change), once at the next frame.
    template <class Key>
    void keyed(std::function<std::vector<Key>(cells::Ref &)> keys,
               std::function<void(const Key &, cells::Ref &)> part)
    {
        part = [part = std::move(part)](const Key &key, cells::Ref &ref) {
            watchLanguage(ref);
            part(key, ref);
        };
        auto parts = std::make_shared<cells::KeyedParts<Key>>(container(), std::move(part), std::function<void()>{});
        const std::weak_ptr<cells::KeyedParts<Key>> weak = parts;
        parts->setSchedule([this, weak] {
            requestFrame([weak] {
                if (const auto alive = weak.lock())
                    alive->flush();
            });
        });
        // Closed after the keys part (the last made ends first).
        keepCloser([parts] { parts->clear(); });
        keep(container().effect(
            [parts, keys = std::move(keys)](cells::Ref &ref) { parts->sync(keys(ref)); }));
    }

    // Calls `apply(value)` now and whenever the cell (or selected part)
    // changes by value.
    template <class Source, class F>
    void bind(const Source &source, F apply)
    {
        keep(container().listen(source, std::move(apply), cells::ListenOptions{.fireImmediately = true}));
    }

    // Ends every part and binding, the last made first. Only the screen's
    // teardown calls it.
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
        std::function<void()> closer;
    };

    void keep(cells::Subscription subscription);
    void keepCloser(std::function<void()> closer);
    // Runs `callback` after the next frame of the ticker above the screen,
    // unless the screen is gone by then.
    void requestFrame(std::function<void()> callback);

    Screen &_screen;
    // Looked up at the first part or binding, so the screen may be placed
    // in its parent after it is made.
    cells::ProviderContainer *_container = nullptr;
    std::vector<Entry> _entries;
};

template <class T>
class Closing;

class Screen : public ui::View, public ui::LeavingPart
{
public:
    explicit Screen(QWidget *parent = nullptr);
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

protected:
    // The page this screen lies in was left for good (see the top of this
    // file); runs once at most, with the screen whole.
    virtual void leaving() {}

private:
    template <class T>
    friend class Closing;
    void pageLeft() final;
    // Ends the watch and the lifetime and deletes the children.
    void tearDown();

    std::unique_ptr<ScreenWatch> _watch;
    bool _closed = false;
    bool _left = false;
};

// The most-derived class of every screen (see the top of this file).
template <class T>
class Closing final : public T
{
public:
    using T::T;
    ~Closing() override { static_cast<Screen *>(this)->tearDown(); }
};

// A new screen of type T; the only way to make one.
template <class T, class... Args>
[[nodiscard]] Closing<T> *makeScreen(Args &&...args)
{
    return new Closing<T>(std::forward<Args>(args)...);
}
