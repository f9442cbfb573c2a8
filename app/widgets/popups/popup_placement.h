#pragma once

// Where a popup of a CommonPopupRoute is shown inside its overlay and how it
// keeps its place, as pure functions over the overlay size, the view insets,
// the placement, the rectangle to avoid and the route's pin:
//
// - PopupLayout: the popup's largest size (16 px clear of the insets on
//   every side) and its position.
// - PopupPin: the popup's top-right corner, recorded by every layout that
//   was not pinned, so that content changing size (a menu opening a wider
//   sub-menu) grows to the left and down instead of jumping. Another anchor,
//   other insets or another overlay size drop it.
// - PopupAnchorTracker: the anchor, read once and again only after the
//   window's metrics change (resize, screen, scale), never per frame: a
//   popup does not follow an anchor that scrolls.

#include "app/widgets/style/popup_style.h"

#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class QWidget;

enum class PopupPlacement {
    // Covers the anchor: right edges aligned, top 8 px above the anchor's.
    overAnchorEnd,
    // Left edge at the anchor's, below it (above when only that fits),
    // clear of the rectangle to avoid.
    belowPoint,
};

struct PopupLayout
{
    QRectF anchor;
    // Safe area and keyboard; the layout keeps 16 more clear.
    QMarginsF viewInsets;
    PopupPlacement placement = PopupPlacement::overAnchorEnd;
    std::optional<QRectF> avoid;

    PopupPlacementStyle st = defaultPopupPlacement;

    // Equal anchor, insets, placement and avoid rectangle.
    [[nodiscard]] bool placesLike(const PopupLayout &other) const;
    [[nodiscard]] QMarginsF insets() const;
    [[nodiscard]] QSizeF maxSize(QSizeF overlay) const;
    // The position without a pin.
    [[nodiscard]] QPointF place(QSizeF overlay, QSizeF popup) const;
};

class PopupPin
{
public:
    void hold(const PopupLayout &layout, QSizeF overlay, QPointF topRight);
    [[nodiscard]] std::optional<QPointF> topRightFor(const PopupLayout &layout, QSizeF overlay) const;
    [[nodiscard]] bool holds() const { return _layout.has_value(); }

private:
    std::optional<PopupLayout> _layout;
    QSizeF _overlay;
    QPointF _topRight;
};

// The position of `popup` in `overlay`: from the pin when it applies, else
// placed afresh, clamped into the room, and pinned.
[[nodiscard]] QPointF positionPopup(const PopupLayout &layout, QSizeF overlay, QSizeF popup, PopupPin &pin);

class PopupAnchorTracker final : public QObject
{
    Q_OBJECT

public:
    using AnchorGetter = std::function<std::optional<QRectF>()>;

    // Watches the window of `host` (whichever it is in) for changes of its
    // metrics. The first sync is the owner's to schedule, once laid out.
    PopupAnchorTracker(QWidget *host, AnchorGetter getter);

    // The cached anchor; read on first use, the empty rectangle at the
    // origin when the getter answers nothing.
    [[nodiscard]] QRectF anchor();
    // Reads the anchor again at the end of the next frame; one read however
    // often it is asked for within a frame.
    void scheduleSync();
    [[nodiscard]] bool syncScheduled() const { return _scheduled; }

signals:
    // The anchor moved: lay the popup out again.
    void anchorChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void hookWindow();

    QPointer<QWidget> _host;
    QPointer<QWidget> _window;
    AnchorGetter _getter;
    std::optional<QRectF> _anchor;
    bool _scheduled = false;
};
