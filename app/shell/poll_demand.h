#pragma once

// A widget's wish for the readings of a polled cell (Polled<T>): the widget
// watches the cell from its first frame on while the program is in front
// (ui::AppLifecycle resumed) and its page is the active one
// (ui::PageActivityScope), and stops watching otherwise and when it goes.
// The cell owns the reading and its rhythm; the widget shows the cell's
// value from its content adapter. No read runs in the widget.
//
//   _demand = new PollDemand(this, *this, connectionsPollProvider);   // in a page
//   watch().part([this](cells::Ref &ref) { showCount(connectionCountContent(ref)); });

#include "app/providers/live/polled.h"
#include "app/shell/screen.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class PollDemand final : public QObject
{
public:
    // `owner` is the widget that shows the readings (its page's activity
    // counts), `screen` the screen whose container holds the cell, looked
    // up at the first frame, once the screen is in its window.
    template <class P>
    PollDemand(ui::View *owner, Screen &screen, const P &provider)
        : PollDemand(owner, [&provider, held = QPointer<Screen>(&screen)]() -> Hooks {
            if (!held)
                return {};
            auto &polled = held->container().notifier(provider);
            using N = std::decay_t<decltype(polled)>;
            const std::weak_ptr<N> weak = std::static_pointer_cast<N>(polled.retain());
            return {.watch = [weak] {
                        if (const auto cell = weak.lock(); cell && cell->mounted())
                            cell->watch();
                    },
                    .unwatch = [weak] {
                        if (const auto cell = weak.lock(); cell && cell->mounted())
                            cell->unwatch();
                    }};
        })
    {
    }
    ~PollDemand() override;

    // Whether the widget watches the cell now.
    [[nodiscard]] bool watching() const { return _watching; }

private:
    struct Hooks
    {
        std::function<void()> watch;
        std::function<void()> unwatch;
    };

    PollDemand(ui::View *owner, std::function<Hooks()> bind);
    void sync();

    std::function<Hooks()> _bind;
    Hooks _hooks;
    bool _framed = false;
    bool _resumed = false;
    bool _pageActive = true;
    bool _watching = false;
};
