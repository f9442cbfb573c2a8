#pragma once

// The pill of destinations that floats over the bottom of the page in the
// mobile layout. One lens, a raised pill, rests under the selected
// destination and recolours the glyph and label parts inside it in primary.
// A press lifts the lens and swells the bar; sliding drags the lens from
// slot to slot with a selection click at each new slot and stretches the bar
// past its ends; a release commits the slot under the lens (a fast one
// carries it at most one slot further). A hovering mouse shows a soft pill
// that the lens and the glyphs lean towards.
//
// The bar is one painted widget; its items are light children for focus,
// tooltip and accessibility, painted by the bar. It reports choices and
// never changes its own selection: the owner sets the new one.
//
//   auto *bar = new FloatingNavigationBar({.destinations = items, .selectedIndex = 0}, [=](int i) { go(i); });

#include "app/widgets/navigation/navigation_dock_destination.h"
#include "platform/ui/view.h"

#include <functional>

class FloatingNavigationBar final : public ui::View
{
public:
    struct Content
    {
        NavigationDockDestinations destinations;
        // Taken as given: out of range shows the lens at the nearest end.
        int selectedIndex = 0;

        friend bool operator==(const Content &, const Content &) = default;
    };

    FloatingNavigationBar(Content content, std::function<void(int)> onSelected, QWidget *parent = nullptr);
    ~FloatingNavigationBar() override;

    // A rebuild by the owner: a new selection springs the lens there.
    void setContent(Content content, std::function<void(int)> onSelected);
    [[nodiscard]] const Content &content() const { return _content; }

private:
    Content _content;
    std::function<void(int)> _onSelected;
};
