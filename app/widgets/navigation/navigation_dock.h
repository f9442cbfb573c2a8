#pragma once

// The bottom navigation of the mobile layout with floating navigation: the
// floating navigation bar and, beside it, an optional round trailing action
// (the start button), floating over the lower edge of the page area with a
// margin all round. It paints in a widget of its own above the pages.
//
// The trailing slot pops its action in and out; presses up to 8 px around
// the bar or the action land on them at their centre line. The dock also
// tells pages the space to leave for it (`insetOf`) and a widget whether it
// sits in the trailing slot (`isDocked`).
//
//   auto *dock = new NavigationDock({.destinations = items, .selectedIndex = 0}, [=](int i) { go(i); },
//                                   startButton, pages);
//   page->setBottomInset(NavigationDock::insetOf(page));

#include "app/widgets/navigation/floating_navigation_bar.h"

#include "platform/ui/scope.h"

#include <QPointer>

// Marks the widgets below its host as inside the dock's trailing slot. It
// carries no data and never notifies.
class DockedMarker final : public ui::InheritedScope<DockedMarker, bool>
{
public:
    explicit DockedMarker(QWidget *host)
        : InheritedScope(host, true)
    {
    }

    static bool updateShouldNotify(bool, bool) { return false; }
};

class NavigationDock final : public ui::View
{
public:
    NavigationDock(FloatingNavigationBar::Content content, std::function<void(int)> onSelected,
                   QWidget *trailing = nullptr, QWidget *parent = nullptr);
    ~NavigationDock() override;

    // A new configuration: the bar moves its lens; a trailing widget that
    // comes or goes switches the slot.
    void setContent(FloatingNavigationBar::Content content, std::function<void(int)> onSelected,
                    QWidget *trailing = nullptr);

    // The dock's height at the text scale `at` sees: 62 at normal size.
    [[nodiscard]] static double heightOf(QWidget *at);
    // The height plus the margin below the dock, at least 21 or the system's
    // bottom inset: what page content leaves free at the bottom.
    [[nodiscard]] static double insetOf(QWidget *at);
    // Whether `at` lies inside the dock's trailing slot; `at` is registered
    // with the slot's marker, which never notifies.
    [[nodiscard]] static bool isDocked(QWidget *at);

    [[nodiscard]] FloatingNavigationBar *bar() const { return _bar; }

private:
    FloatingNavigationBar *_bar = nullptr;
    QPointer<QWidget> _trailing;
};
