#pragma once

// The route of popups that belong to an element on screen: the popup grows
// out of that element on springs and shrinks back into it.
//
// While the route opens and closes it paints the morph itself: a rounded
// surface travelling from the anchor rectangle to the popup's box, two card
// shadows kept off its inside, the anchor's colour turning into the popup's
// surface, the anchor's snapshot fading out and the content's snapshot
// fading in under a shrinking blur. Once the content has faded in (or has
// started to change its own size) the live popup is shown plainly.
//
//   auto route = std::make_unique<CommonPopupRoute>(
//       [box] { return rectInNavigator(box); }, modalBarrierLabels(),
//       [items] { return new CommonPopupMenu(items); }, CommonPopupOptions{.sourceColor = fill});
//   navigator->pushRoute(std::move(route));
//
// A modal popup closes on a completed click that reaches nothing of it; a
// non-modal one (a transparent page that takes only the popup's area) on a
// press, a wheel turn or a trackpad gesture anywhere outside it, and the
// event still reaches what lies below. Only the topmost route closes so.

#include "app/widgets/popups/popup_placement.h"
#include "platform/ui/shapes/box_shadow.h"
#include "platform/ui/route/modal_route.h"
#include "platform/ui/controls/view.h"

#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace ui {
class CurvedAnimation;
class Look;
} // namespace ui

class CommonPopupRoute;
class PopupStage;

// The two shadows of popup cards, in the scheme's shadow colour; three
// times as strong in a dark look.
[[nodiscard]] std::array<ui::BoxShadow, 2> cardShadows(const ui::Look &look, double strength = 1);

// The fill a kit surface shows, exposed so that a popup growing out of a
// widget starts in its colour: the first surface met depth first below a
// widget (and not inside it) gives the colour; transparent when it has none.
void setSurfaceFill(QWidget *surface, QColor fill);
[[nodiscard]] std::optional<QColor> surfaceFillOf(const QWidget *widget);
// The fill of the first surface below `root`, depth first in child order.
[[nodiscard]] std::optional<QColor> firstSurfaceFill(const QWidget *root);

// The anchor's snapshot, filled in after the first frame. Until it is
// settled an opening morph paints nothing; settled without an image the
// morph runs with the source colour only.
class PopupSourceImage final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] bool settled() const { return _settled; }
    [[nodiscard]] const QImage &image() const { return _image; }
    void set(QImage image);
    // The anchor could not be captured.
    void settleWithout();
    // Lets the image go (the route has finished).
    void release();

signals:
    void changed();

private:
    QImage _image;
    bool _settled = false;
};

struct CommonPopupOptions
{
    PopupPlacement placement = PopupPlacement::overAnchorEnd;
    // Added to the anchor for placement only; the morph starts from the
    // anchor itself.
    QPointF anchorShift;
    QColor sourceColor = Qt::transparent;
    std::shared_ptr<PopupSourceImage> sourceImage;
    bool modal = true;
    std::optional<QRectF> avoid;
};

// Content that paints past its box (shadows) asks for room around it; the
// route places the box and gives the widget the room on top.
class PopupContent
{
public:
    virtual ~PopupContent() = default;
    [[nodiscard]] virtual QMargins paintMargins() const = 0;
    // The box's size within `max`.
    [[nodiscard]] virtual QSizeF boxSize(QSizeF max) const = 0;
};

// Content starts to change its own size (a menu opening a sub-menu): the
// route of `content` stops fading and clipping it and shows it live.
void notifyPopupUnfold(QWidget *content);

// One frame of the morph, in the popup box's own coordinates.
struct PopupMorphFrame
{
    // The anchor moved into the popup's coordinates.
    QRectF anchor;
    QSizeF popup;
    double grow = 0;
    double moveX = 0;
    double moveY = 0;
    double content = 0;
    bool closing = false;
    QColor sourceColor = Qt::transparent;
    QColor surfaceColor;
    std::array<ui::BoxShadow, 2> shadows;
    const QImage *sourceImage = nullptr;
    // The content's snapshot, `margins` of room around the box.
    const QImage *contentImage = nullptr;
    QMargins margins;
};

namespace popupmorph {

// The surface: sizes and centres interpolated by grow and move.
[[nodiscard]] QRectF surfaceRect(const PopupMorphFrame &frame);
[[nodiscard]] double cornerRadius(const PopupMorphFrame &frame);
// Scales the popup box uniformly about the centre of `r`: to lie within it
// (fit) or to fill it (cover).
[[nodiscard]] QTransform contentTransform(const QRectF &r, QSizeF popup, bool fit);
// Paints steps: shadows, surface, snapshot, blurred content.
void paint(QPainter &painter, const PopupMorphFrame &frame);
// The area a frame paints on, for the input mask of a non-modal popup.
[[nodiscard]] QRectF paintBounds(const PopupMorphFrame &frame);

} // namespace popupmorph

class CommonPopupRoute final : public ui::ModalRoute
{
    Q_OBJECT

public:
    using AnchorGetter = PopupAnchorTracker::AnchorGetter;
    using Builder = std::function<QWidget *()>;

    CommonPopupRoute(AnchorGetter anchor, ui::ModalBarrierLabels labels, Builder builder,
                     CommonPopupOptions options = {});
    ~CommonPopupRoute() override;

    [[nodiscard]] std::chrono::milliseconds transitionDuration() const override { return defaultPopupRoute.open; }
    [[nodiscard]] std::chrono::milliseconds reverseTransitionDuration() const override
    {
        return defaultPopupRoute.close;
    }

    // The route whose popup holds `context`, or null.
    [[nodiscard]] static CommonPopupRoute *of(const QWidget *context);

    [[nodiscard]] const CommonPopupOptions &options() const { return _options; }
    [[nodiscard]] bool modal() const { return _options.modal; }
    // Curved over the progress; made on first use.
    [[nodiscard]] ui::Animation &grow();
    [[nodiscard]] ui::Animation &moveX();
    [[nodiscard]] ui::Animation &moveY();
    [[nodiscard]] ui::Animation &contentFade();
    [[nodiscard]] bool isClosing() const;
    [[nodiscard]] bool unfolded() const { return _unfolded; }
    void setUnfolded();
    [[nodiscard]] PopupPin &pin() { return _pin; }
    [[nodiscard]] PopupStage *stage() const { return _stage; }
    [[nodiscard]] QWidget *popup() const;
    // The popup's box in the navigator's coordinates.
    [[nodiscard]] QRectF popupRect() const;
    // True while the morph is painted instead of the live popup.
    [[nodiscard]] bool paintsMorph() const;

    // An outside click: pops the route when it is the topmost one.
    void dismiss() override;

signals:
    void unfoldedChanged();

protected:
    QWidget *buildContent() override;
    void didPush() override;
    bool didPop(const std::any &result) override;
    void dispose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class PopupStage;
    void watchOutside(bool on);
    ui::CurvedAnimation &curved(std::unique_ptr<ui::CurvedAnimation> &slot, int which);

    AnchorGetter _anchor;
    Builder _builder;
    CommonPopupOptions _options;
    std::unique_ptr<ui::CurvedAnimation> _grow;
    std::unique_ptr<ui::CurvedAnimation> _moveX;
    std::unique_ptr<ui::CurvedAnimation> _moveY;
    std::unique_ptr<ui::CurvedAnimation> _content;
    bool _unfolded = false;
    PopupPin _pin;
    QPointer<PopupStage> _stage;
    bool _watching = false;
    // The press outside that closed a non-modal popup over its own shadow,
    // handed on to the widget below until the button is released.
    QPointer<QWidget> _forwardTo;
    ulong _lastOutside = 0;
};

// The route's content: lays the popup out inside the overlay, paints the
// morph while the route moves and takes the clicks outside a modal popup.
class PopupStage final : public ui::View
{
    Q_OBJECT

public:
    PopupStage(CommonPopupRoute *route, QWidget *content);

    [[nodiscard]] QWidget *content() const { return _content; }
    [[nodiscard]] QRectF popupRect() const { return _popupRect; }
    [[nodiscard]] PopupAnchorTracker &tracker() const { return *_tracker; }
    [[nodiscard]] bool paintsMorph() const { return _paintsMorph; }
    // The frame the morph paints now.
    [[nodiscard]] PopupMorphFrame morphFrame() const;

    void layoutPopup();
    // Grabs the live content again (before it closes).
    void takeContentSnapshot();
    void refresh();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void lookChanged() override;

private:
    [[nodiscard]] QMargins margins() const;
    void updateMask();
    void focusContent();

    CommonPopupRoute *_route;
    QPointer<QWidget> _content;
    PopupAnchorTracker *_tracker;
    QRectF _popupRect;
    QImage _snapshot;
    bool _paintsMorph = true;
    bool _pressedOutside = false;
    bool _laidOut = false;
};
