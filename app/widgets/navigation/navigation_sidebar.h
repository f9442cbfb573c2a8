#pragma once

// The side navigation of the laptop and desktop layouts: a rail along the
// start edge with a toggle at the top and one button per destination,
// collapsed to glyphs (at least 48 px) or expanded to 220 px with labels,
// and a pill on the selected row.
//
// It expands in one of two ways, chosen by its caller:
// - docked: with an `onExpandedChanged` callback the caller holds the flag;
//   the rail animates its width over 250 ms and the page beside it follows;
// - overlay: without one the toggle opens an expanded copy of the rail on
//   the window's overlay layer, anchored to the rail, over the page; choosing
//   a destination (reported first), a click anywhere outside, Escape and its
//   toggle close it.
// It reports choices and toggles and never changes the selection or the
// flag itself.
//
//   auto *rail = new NavigationSidebar({.destinations = items, .selectedIndex = 0, .expanded = settings.expanded,
//                                       .windowClearance = {78, 32}},
//                                      [=](int i) { go(i); }, [=] { action->toggleSidebar(); }, shell);

#include "app/widgets/navigation/sidebar_pane.h"

#include <QPointer>

#include <functional>
#include <memory>

class SidebarOverlay;

namespace ui {
class AnimationController;
class CurvedAnimation;
} // namespace ui

class NavigationSidebar final : public ui::View
{
public:
    struct Content
    {
        QList<SidebarDestination> destinations;
        int selectedIndex = 0;
        // The docked expansion the caller wants.
        bool expanded = false;
        // The corner the window controls take when the title bar is hidden.
        QSizeF windowClearance{0, 0};

        friend bool operator==(const Content &, const Content &) = default;
    };

    NavigationSidebar(Content content, std::function<void(int)> onDestinationSelected,
                      std::function<void()> onExpandedChanged = {}, QWidget *parent = nullptr,
                      const SidebarStyle &st = defaultSidebar);
    ~NavigationSidebar() override;

    // A rebuild by the caller: an empty `onExpandedChanged` is the overlay
    // form. A switch to the docked form removes an open overlay at once.
    void setContent(Content content, std::function<void(int)> onDestinationSelected,
                    std::function<void()> onExpandedChanged = {});
    [[nodiscard]] const Content &content() const { return _content; }

    // The docked rail's expansion now, 0..1.
    [[nodiscard]] double progress() const;
    [[nodiscard]] SidebarPane *pane() const { return _pane; }

    // The overlay entry while shown, else null; its panel and pane.
    [[nodiscard]] SidebarOverlay *overlay() const { return _overlay; }
    [[nodiscard]] QWidget *overlayPanel() const;
    [[nodiscard]] SidebarPane *overlayPane() const;
    // Null until the overlay is first used.
    [[nodiscard]] ui::AnimationController *overlayExpansion() const { return _overlayExpansion.get(); }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SidebarOverlay;

    [[nodiscard]] SidebarPane::Content paneContent(bool labelMode) const;
    // The insets of the safe area the rail sits in: top, bottom and start.
    [[nodiscard]] QMargins railPadding() const;
    void followRail();
    void placePane();
    void ensureOverlayAnimation();

    void _handleToggle();
    void _closeOverlay();
    void _hideIfDismissed();
    void _showOverlay();

    const SidebarStyle &_st;
    Content _content;
    std::function<void(int)> _onDestinationSelected;
    std::function<void()> _onExpandedChanged;
    SidebarPane *_pane;
    // The docked rail's progress; made on the first change of the flag.
    std::unique_ptr<ui::AnimationController> _rail;
    std::unique_ptr<ui::CurvedAnimation> _railEased;
    std::unique_ptr<ui::AnimationController> _overlayExpansion;
    std::unique_ptr<ui::CurvedAnimation> _overlayProgress;
    QPointer<SidebarOverlay> _overlay;
    QPointer<QWidget> _focusBeforeOverlay;
};

// The overlay entry: a catcher over the whole window that takes every click
// and draws nothing, and the expanded panel anchored to the docked rail.
class SidebarOverlay final : public ui::View
{
public:
    SidebarOverlay(NavigationSidebar *sidebar, QWidget *window);

    [[nodiscard]] QWidget *panel() const { return _panel; }
    [[nodiscard]] SidebarPane *pane() const { return _pane; }
    // Places the panel over the rail for the current progress.
    void follow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    NavigationSidebar *_sidebar;
    QWidget *_panel;
    SidebarPane *_pane;
};
