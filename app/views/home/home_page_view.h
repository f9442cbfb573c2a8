#pragma once

// The home page's strip of pages: one page per navigation item, built,
// kept and dropped by a LazyPageView, moved by one position value. Wide
// layouts jump; the narrow layout slides (300 ms, ease-out) or fades in
// place (220 ms, ease-in-out), crossing one page however far apart the
// pages are. While a page change moves, the two pages are painted from
// snapshots; the live page shows when the motion ends.

#include "app/views/home/page_strip_motion.h"

#include "platform/ui/route/keep_scope.h"
#include "platform/ui/controls/view.h"

#include <QPixmap>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace ui {
class AnimationController;
} // namespace ui

namespace homepageview {
class Canvas;
} // namespace homepageview

class HomePageView final : public ui::View
{
public:
    static constexpr std::chrono::milliseconds kSlideDuration{300};
    static constexpr std::chrono::milliseconds kFadeDuration{220};

    explicit HomePageView(QWidget *parent = nullptr);
    ~HomePageView() override;

    // A new list of pages (keyed by their identity) shown at `current`
    // without motion; pages whose key stays keep their widgets.
    void setPages(std::vector<ui::LazyPage> pages, int current);
    [[nodiscard]] int count() const { return _pages->count(); }

    // Moves to page `target`: at once unless `mobile`, else one slide or
    // fade.
    void toPage(int target, bool mobile, bool fade);

    [[nodiscard]] const PageStripMotion &motion() const { return _motion; }
    [[nodiscard]] bool isMoving() const;
    // The page the live view shows (the target while a change moves).
    [[nodiscard]] int currentIndex() const { return _pages->currentIndex(); }
    [[nodiscard]] ui::LazyPageView *pages() const { return _pages; }
    [[nodiscard]] bool isFading() const { return _fade; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class homepageview::Canvas;

    void finishMotion(int serial);
    [[nodiscard]] QPixmap snapshotOfCurrent();

    ui::LazyPageView *_pages;
    homepageview::Canvas *_canvas;
    PageStripMotion _motion;
    std::unique_ptr<ui::AnimationController> _run;
    double _from = 0;
    double _to = 0;
    bool _fade = false;
    std::map<int, QPixmap> _snapshots;
};
