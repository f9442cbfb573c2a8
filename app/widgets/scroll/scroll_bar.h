#pragma once

// The application's scroll bar: a thin pill that floats over the right edge
// of a scroll area's viewport, painted, and bound to the area's vertical
// QScrollBar (range, value, page step). Its thumb fades out 1200 ms after
// the last scroll, thickens and darkens while the pointer is over it or the
// thumb is dragged, and hides while its list sits in a bottom sheet that is
// not fully open. On touch platforms the thumb can be dragged at a finer
// rate by moving the pointer sideways while dragging (a scrub).
//
//   new CommonScrollBar(list, list->controller(), {.thumbAlwaysShown = true});
//
// A scroll area carries at most one bar: a bar placed by a screen (`ownBar`)
// takes the place of the one the scroll behaviour gave (scroll_behavior.h),
// and the behaviour gives none to an area that has one.

#include "app/widgets/scroll/scroll.h"
#include "app/widgets/style/scroll_bar_style.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/scroll/scroll_physics.h"
#include "platform/ui/controls/view.h"

#include <QMarginsF>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QScrollBar;
class SheetOpen;

namespace ui {
class ScrubbableScrollPosition;
} // namespace ui

enum class TargetPlatform { android, fuchsia, iOS, linux, macOS, windows };

// True for Android, iOS and Fuchsia.
[[nodiscard]] bool isTouchPlatform(TargetPlatform platform);
// The platform the bars behave for: the build's own, unless a
// TargetPlatformScope says otherwise.
[[nodiscard]] TargetPlatform targetPlatform();

// Makes bars built during its lifetime behave as on `platform` (tests turn
// the touch paths on with it).
class TargetPlatformScope final
{
public:
    explicit TargetPlatformScope(TargetPlatform platform);
    ~TargetPlatformScope();
    TargetPlatformScope(const TargetPlatformScope &) = delete;
    TargetPlatformScope &operator=(const TargetPlatformScope &) = delete;

private:
    std::optional<TargetPlatform> _previous;
};

// Where the thumb lies along a track of a viewport `viewportExtent` long
// with `insetStart` and `insetEnd` taken off its ends.
struct ThumbGeometry
{
    double track = 0;
    double length = 0;
    // From the start of the viewport.
    double offset = 0;
    // Scroll pixels per pixel of thumb movement (0 when nothing scrolls).
    double scrollPerPixel = 0;

    [[nodiscard]] double center() const { return offset + length / 2; }

    // `reversed`: the list's offset grows towards the top.
    [[nodiscard]] static ThumbGeometry of(const ui::ScrollMetrics &metrics, double viewportExtent, double insetStart,
                                          double insetEnd, bool reversed = false);
};

// The fraction of the scroll range the offset has passed, 0 to 1 (0 when
// nothing scrolls).
[[nodiscard]] double scrollFraction(const ui::ScrollMetrics &metrics);

// The rate at which the thumb follows the pointer `across` px sideways from
// where the drag began: 1 on desktop platforms; on touch platforms a half,
// a quarter and an eighth from each 48 px on.
[[nodiscard]] double scrubRateFor(double across, TargetPlatform platform);

struct CommonScrollBarOptions
{
    // The thumb stays shown instead of fading.
    bool thumbAlwaysShown = false;
    // Extra insets of the track (left and right unused).
    QMarginsF padding;
    // 1 when a thumb drag starts, each new rate while it runs, nothing when
    // it ends.
    std::function<void(std::optional<double> rate)> onScrub;
    // Placed by a screen: it takes the place of the behaviour's bar.
    bool ownBar = true;
    // The track padding follows the scroll behaviour in force.
    bool behaviorPadding = false;
    // The list's offset grows towards the top.
    bool reversed = false;
};

class CommonScrollBar final : public ui::View
{
public:
    // A bar over `area`'s vertical bar; `controller` (may be null) gives the
    // position that drags and scrubs go through.
    CommonScrollBar(QAbstractScrollArea *area, ScrollController *controller, CommonScrollBarOptions options = {},
                    const ScrollBarStyle &st = defaultScrollBar);
    ~CommonScrollBar() override;

    // The bar over `area`, or null.
    [[nodiscard]] static CommonScrollBar *of(const QAbstractScrollArea *area);

    [[nodiscard]] QAbstractScrollArea *area() const { return _area; }
    [[nodiscard]] ScrollController *controller() const { return _controller; }
    [[nodiscard]] const CommonScrollBarOptions &options() const { return _options; }
    [[nodiscard]] TargetPlatform platform() const { return _platform; }

    // The offset and extents: the attached position's, else the bar's.
    [[nodiscard]] ui::ScrollMetrics metrics() const;
    // The track's insets along the viewport: the padding and the clearance
    // under a floating app bar.
    [[nodiscard]] QMarginsF trackInsets() const;
    [[nodiscard]] ThumbGeometry thumb() const;

    // 0 at rest, 1 under the pointer or while dragged (eased).
    [[nodiscard]] double emphasis() const;
    [[nodiscard]] double thickness() const;
    [[nodiscard]] QColor thumbColor() const;
    // The toolkit's fade: 1 while shown after a scroll.
    [[nodiscard]] double fadeOpacity() const { return _fade->value(); }
    // 0 while hidden in a sheet that is not open.
    [[nodiscard]] double presence() const { return _presence->value(); }
    [[nodiscard]] bool isHovered() const { return _hovered; }
    [[nodiscard]] bool isDragging() const { return _dragging; }
    [[nodiscard]] double scrubRate() const { return _rate; }
    [[nodiscard]] bool sheetHides() const;

    void setPadding(QMarginsF padding);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QScrollBar *bar() const;
    [[nodiscard]] ui::ScrubbableScrollPosition *onePosition() const;
    [[nodiscard]] QRectF thumbRect() const;
    [[nodiscard]] bool overTrack(QPointF point) const;
    [[nodiscard]] ui::FrameTicker &frames() const;
    void place();
    void setHovered(bool hovered);
    void updateEmphasis();
    void scrolled();
    void restartFadeWait();
    void cancelFadeWait();
    void pageTowards(double y);
    void scrollBy(double delta);
    void endDrag(QPointF at);
    void beginScrub();
    void endScrub();
    void watchSheet();
    void syncSheet();
    void updateInput();

    // The bar is the area's child: the area outlives it.
    const ScrollBarStyle &_st;
    QAbstractScrollArea *_area;
    QPointer<QWidget> _viewport;
    QPointer<QScrollBar> _scrollBar;
    QPointer<ScrollController> _controller;
    CommonScrollBarOptions _options;
    TargetPlatform _platform;
    std::unique_ptr<ui::AnimationController> _fade;
    std::unique_ptr<ui::AnimationController> _emphasis;
    std::unique_ptr<ui::AnimationController> _presence;
    QPointer<SheetOpen> _sheetOpen;
    double _clearance = 0;
    bool _barred = true;
    bool _lastSheetHides = false;
    bool _hovered = false;
    bool _dragging = false;
    std::optional<QPointF> _dragOrigin;
    std::optional<QPointF> _lastPointer;
    std::optional<QPointF> _adjusted;
    double _rate = 1;
    bool _positionDrag = false;
    ui::VelocityTracker _velocity;
    QPointer<ui::ScrubbableScrollPosition> _scrubPosition;
    int _fadeGeneration = 0;
};
