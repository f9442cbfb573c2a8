#pragma once

// Bottom snap sheets: the narrow layout's pickers, detail lists and live
// lists. A sheet rests on stops (fractions of the height below the window's
// top safe area), follows the mouse or finger, resists above its top stop,
// settles on a spring and closes when it is flung or pulled down far
// enough; one drag over a list inside it can first open the sheet and then
// scroll the list.
//
// - SnapSheetExtent: the model of one sheet (no widget). Heights are
//   measured from the bottom of the sheet's area; positive deltas and
//   velocities point up, the way the sheet grows.
// - SnapSheetScrollPosition: a list position that shares drags, flings and
//   wheel steps with the extent.
// - SnapSheetRoute: the modal route, and SnapSheet, the live surface it
//   places by geometry.
// - The sheet scopes (overhang, dismiss handler, scroll-controller factory)
//   and `sheetScrollController`.

#include "app/widgets/style/sheet_style.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet_navigator.h"

#include "platform/ui/route/modal_route.h"
#include "platform/ui/scope/scope.h"
#include "platform/ui/motion/spring.h"
#include "platform/ui/controls/view.h"

#include <QCoroTask>
#include <QPixmap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class DragRecognizer;
class FrameTicker;
class UnboundedAnimationController;
} // namespace ui

class SnapSheetExtent;

// A listenable view of `isOpen`: it changes with every pixel change and
// every start or end of a settle.
class SheetOpen final : public QObject
{
    Q_OBJECT

public:
    explicit SheetOpen(SnapSheetExtent *extent);
    [[nodiscard]] bool value() const;

signals:
    void changed();

private:
    SnapSheetExtent *_extent;
};

class SnapSheetExtent final : public QObject
{
    Q_OBJECT

public:
    // The settle spring: 450 ms, no bounce.
    [[nodiscard]] static const ui::SpringDescription &settleSpring();
    // Done within 0.5 px of the target and slower than 10 px/s.
    static constexpr ui::Tolerance kSettleTolerance{.distance = 0.5, .velocity = 10};
    static constexpr double kEpsilon = 1e-10;

    SnapSheetExtent(std::vector<double> detents, std::function<void()> onDismiss, bool fitsContent,
                    ui::FrameTicker &frames, QObject *parent = nullptr, const SheetStyle &st = defaultSheet);
    ~SnapSheetExtent() override;

    [[nodiscard]] const std::vector<double> &detents() const { return _detents; }
    [[nodiscard]] bool fitsContent() const { return _fitsContent; }

    // The stops in pixels, in the order of the detents.
    [[nodiscard]] std::vector<double> stops() const;
    [[nodiscard]] double pixels() const { return _pixels; }
    [[nodiscard]] double minPixels() const { return stops().front(); }
    [[nodiscard]] double maxPixels() const { return stops().back(); }
    // How far the sheet hangs below its lowest stop.
    [[nodiscard]] double overhang() const;
    // The visible height of the sheet body.
    [[nodiscard]] double height() const;
    // The height up to which fitting content may lay itself out.
    [[nodiscard]] double fitLimit() const;
    [[nodiscard]] double maxHeight() const { return _maxHeight; }
    [[nodiscard]] bool isSettling() const;
    [[nodiscard]] bool settling() const { return _settling; }
    [[nodiscard]] bool isAtMax() const;
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] SheetOpen &open();
    // The settle's start velocity now (px/s), 0 at rest.
    [[nodiscard]] double settleVelocity() const;
    [[nodiscard]] ui::UnboundedAnimationController &controller() { return *_settle; }

    // The available height changed (while laying out: no notification).
    void resize(double maxHeight);
    // The content was measured (while laying out: no notification).
    void fitContent(double contentHeight, double availableHeight, double keyboardInset);
    // A finger moved the sheet by `delta`.
    void applyDelta(double delta);
    // A drag or a handed-over fling ended at `velocity`.
    void settleAt(double velocity);
    // Towards the next stop in the sign of `direction` (0: the nearest).
    void settleTowards(double direction);
    // The keyboard came up while the sheet is at its top stop.
    void holdAtMax();
    void setPixels(double value);
    // Stops a running settle where it is.
    void stopSettle();

signals:
    // Every change of `pixels` (through setPixels).
    void changed();
    void settlingChanged(bool settling);

private:
    [[nodiscard]] std::optional<int> stopAt(double x) const;
    [[nodiscard]] std::optional<int> stopAt(double x, const std::vector<double> &stops) const;
    [[nodiscard]] std::optional<int> restingStop() const;
    [[nodiscard]] double targetFor(double velocity) const;
    [[nodiscard]] double nextStop(double direction) const;
    [[nodiscard]] double withFriction(double delta) const;
    void settleTo(double target, std::optional<double> velocity = std::nullopt);
    void setSettling(bool settling);
    void moveStops(const std::function<void()> &update);
    void releaseHold();

    const SheetStyle &_st;
    std::vector<double> _detents;
    std::function<void()> _onDismiss;
    bool _fitsContent;
    ui::FrameTicker &_frames;
    std::unique_ptr<ui::UnboundedAnimationController> _settle;
    SheetOpen *_open = nullptr;
    bool _settling = false;
    // Set while a resize stops the settle: `settling` ends after the frame.
    bool _holdSettling = false;
    bool _disposed = false;
    double _maxHeight = 0;
    double _pixels = 0;
    double _targetFraction = 0;
    double _targetPixels = 0;
    double _contentLimit;
    bool _fitted = false;
    double _keyboardInset = 0;
    int _stopIndex = 0;
    std::optional<int> _heldStop;
};

// A scroll controller whose positions share their steps with a sheet.
class SheetScrollController : public ScrollController
{
public:
    using ScrollController::ScrollController;
    // The sheet's open state; the scroll bar hides while it is false.
    [[nodiscard]] virtual SheetOpen &sheetOpen() const = 0;
};

class SnapSheetScrollController final : public SheetScrollController
{
public:
    SnapSheetScrollController(SnapSheetExtent *extent, double initialScrollOffset = 0, QObject *parent = nullptr);

    [[nodiscard]] SheetOpen &sheetOpen() const override { return _extent->open(); }
    [[nodiscard]] SnapSheetExtent *extent() const { return _extent; }

protected:
    ui::ScrubbableScrollPosition *makePosition(QScrollBar *bar, std::shared_ptr<const ui::ScrollPhysics> physics,
                                               ui::FrameTicker *frames, QWidget *wheelSource) override;

private:
    SnapSheetExtent *_extent;
};

// The physics of every list inside a snap sheet, in front of the physics
// the list asks for: a drag that the list took keeps going to it (and so to
// the sheet) even once the growing sheet has made the list fit its viewport.
class SheetContentPhysics final : public ui::ScrollPhysics
{
public:
    using ScrollPhysics::ScrollPhysics;

    [[nodiscard]] std::shared_ptr<const ui::ScrollPhysics> applyTo(
        std::shared_ptr<const ui::ScrollPhysics> parent) const override;
    [[nodiscard]] bool shouldAcceptUserOffset(const ui::ScrollPosition &position) const override;
};

// A list position inside a snap sheet. Offsets grow downwards through the
// content (upwards on a reversed axis), and scrolling towards the content's
// far end grows the sheet.
class SnapSheetScrollPosition final : public ui::ScrubbableScrollPosition
{
public:
    SnapSheetScrollPosition(SnapSheetExtent *extent, QScrollBar *bar, std::shared_ptr<const ui::ScrollPhysics> physics,
                            ui::FrameTicker *frames, QWidget *wheelSource);
    ~SnapSheetScrollPosition() override;

    [[nodiscard]] bool sheetDragging() const { return _sheetDragging; }
    [[nodiscard]] bool isSettlingActivity() const { return activity() == Activity::settling; }

    // A user offset (the finger's movement along the axis) as sheet growth;
    // applied twice it gives the offset back.
    [[nodiscard]] double sheetDelta(double userOffset) const;
    // A scroll velocity as sheet velocity.
    [[nodiscard]] double sheetVelocity(double velocity) const;
    // The list does not show its top end (its start, or its end on a
    // reversed axis); false before the extents are known.
    [[nodiscard]] bool contentScrolled() const;

    void dragUpdate(double delta) override;
    void goBallistic(double velocity) override;
    void pointerScroll(double delta) override;

protected:
    void beginActivity(Activity activity, std::unique_ptr<ui::ScrollSimulation> simulation = nullptr) override;
    // A reversed list keeps the content at its top edge in place as the
    // sheet changes height.
    [[nodiscard]] double correctForNewDimensions(const ui::ScrollMetrics &oldPosition,
                                                 const ui::ScrollMetrics &newPosition) const override;

private:
    [[nodiscard]] bool sheetTakes(double growth) const;
    void followSettling(bool settling);

    QPointer<SnapSheetExtent> _extent;
    bool _sheetDragging = false;
};

struct SheetOverhang
{
    SnapSheetExtent *extent = nullptr;
    bool fitsContent = false;
    bool operator==(const SheetOverhang &) const = default;
};

// The extent of the enclosing snap sheet.
class SheetOverhangScope final : public ui::InheritedScope<SheetOverhangScope, SheetOverhang>
{
public:
    using InheritedScope::InheritedScope;
    // With a dependency; null outside a snap sheet.
    [[nodiscard]] static SnapSheetExtent *of(QWidget *reader);
};

// The dismiss handler of a sheet: a form that asks before discarding
// changes installs one, and a tap on the scrim or a fling away then calls
// it instead of closing the sheet.
class SheetDismissHandler final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<QCoro::Task<>()>;
    using QObject::QObject;

    [[nodiscard]] const Handler &handler() const { return _handler; }
    void setHandler(Handler handler);

signals:
    void changed();

private:
    Handler _handler;
};

class SheetDismissScope final : public ui::InheritedScope<SheetDismissScope, SheetDismissHandler *>
{
public:
    using InheritedScope::InheritedScope;
    // Without a dependency; null outside a snap sheet.
    [[nodiscard]] static SheetDismissHandler *of(const QWidget *reader);
};

using SheetScrollFactory = std::function<std::unique_ptr<ScrollController>(double initialScrollOffset)>;

// Makes scroll controllers over the enclosing snap sheet.
class SheetScrollScope final : public ui::InheritedScope<SheetScrollScope, SheetScrollFactory>
{
public:
    using InheritedScope::InheritedScope;
    static bool updateShouldNotify(const SheetScrollFactory &, const SheetScrollFactory &) { return false; }
    // Without a dependency; null outside a snap sheet.
    [[nodiscard]] static const SheetScrollFactory *of(const QWidget *reader);
};

// A new controller for content that may lie in a snap sheet: inside one it
// shares drags with the sheet, elsewhere it is a plain one. The caller owns it.
[[nodiscard]] std::unique_ptr<ScrollController> sheetScrollController(const QWidget *context,
                                                                      double initialScrollOffset = 0);

class SnapSheetRoute;

// The page of a snap sheet route: the area below the top safe area, with
// the sheet surface placed in it by geometry.
class SnapSheet final : public ui::View
{
public:
    // Builds the content; receives the sheet's own scroll controller.
    using Builder = std::function<QWidget *(QWidget *parent, SnapSheetScrollController *controller)>;

    SnapSheet(SnapSheetRoute *route, Builder builder, const SheetStyle &st = defaultSheet);
    ~SnapSheet() override;

    [[nodiscard]] SnapSheetExtent &extent() { return *_extent; }
    [[nodiscard]] SnapSheetScrollController &scrollController() { return *_scrollController; }
    // The live surface (hidden while a snapshot of it is shown).
    [[nodiscard]] QWidget *surface() const { return _surface; }
    [[nodiscard]] QWidget *content() const { return _content; }
    // 0 while uncovered; 1 under a snap sheet fully in place.
    [[nodiscard]] double coverAmount() const;
    // The rectangle the surface takes (or its snapshot is painted into).
    [[nodiscard]] QRectF surfaceRect() const;
    [[nodiscard]] double surfaceScale() const { return 1 - _st.coverShrink * coverAmount(); }
    [[nodiscard]] bool showsSnapshot() const { return !_snapshot.isNull(); }

    // Lays the sheet out and places the surface again.
    void place();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class SnapSheetRoute;

    [[nodiscard]] double entrance() const;
    [[nodiscard]] QRectF area() const;
    void layoutSheet();
    void handleWheel(QWheelEvent *event);
    void handleKeyboard(bool visible);
    void followNextSheet();
    // A snapshot shown is taken again once the content has its new look.
    void retakeSnapshot();

    const SheetStyle &_st;
    SnapSheetRoute *_route;
    std::unique_ptr<SnapSheetExtent> _extent;
    std::unique_ptr<SnapSheetScrollController> _scrollController;
    QWidget *_surface;
    QWidget *_content = nullptr;
    ui::DragRecognizer *_drag = nullptr;
    QPixmap _snapshot;
    bool _entranceReversed = false;
    bool _coverReversed = false;
    bool _keyboardVisible = false;
    bool _laying = false;
    double _boxHeight = 0;
    std::optional<ui::FrameTime> _lastWheel;
    QPointer<SnapSheetRoute> _next;
    QMetaObject::Connection _nextPulled;
};

// The barrier labels of the kit's modal routes, in the loaded language.
[[nodiscard]] ui::ModalBarrierLabels modalBarrierLabels();

struct SnapSheetOptions
{
    std::vector<double> detents{0.5625, 0.9};
    bool fitsContent = false;
    double initialScrollOffset = 0;
    // The surface paints nothing: the content draws its own panel (the
    // account portal's sheets, inset from the window's edges).
    bool clearSurface = false;
};

class SnapSheetRoute final : public ui::ModalRoute
{
    Q_OBJECT

public:
    // Entrance and exit of the slide.

    SnapSheetRoute(ui::ModalBarrierLabels labels, SnapSheet::Builder builder, QColor barrierColor,
                   SnapSheetOptions options = {}, const SheetStyle &st = defaultSheet);
    ~SnapSheetRoute() override;

    [[nodiscard]] std::chrono::milliseconds transitionDuration() const override { return _st.snapEntrance; }
    [[nodiscard]] std::chrono::milliseconds reverseTransitionDuration() const override { return _st.snapExit; }

    [[nodiscard]] const SnapSheetOptions &options() const { return _options; }
    [[nodiscard]] SheetDismissHandler &dismissHandler() const { return *_dismissHandler; }
    // The fraction by which the sheet is pulled below its lowest stop.
    [[nodiscard]] double pulledDown() const { return _pulledDown; }
    // The snap sheet directly above, or null.
    [[nodiscard]] SnapSheetRoute *nextSheet() const { return _nextSheet; }
    [[nodiscard]] SnapSheet *sheet() const { return _sheet; }

    // The scrim's tap and a fling away: the dismiss handler when one is
    // installed, else a guarded pop.
    void dismiss() override;

signals:
    void pulledDownChanged(double pulledDown);
    void nextSheetChanged();

protected:
    QWidget *buildContent() override;
    void didChangePrevious(ui::Route *previous) override;
    void didChangeNext(ui::Route *next) override;
    void dispose() override;

private:
    friend class SnapSheet;
    void setPulledDown(double pulledDown);

    const SheetStyle &_st;
    SnapSheet::Builder _builder;
    SnapSheetOptions _options;
    SheetDismissHandler *_dismissHandler;
    double _pulledDown = 0;
    QPointer<SnapSheetRoute> _nextSheet;
    QPointer<SnapSheet> _sheet;
    SheetCoverRouteMixin _cover{this};
};
