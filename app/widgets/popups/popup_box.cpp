/*
 * Opening takes two steps. open() pushes a modal route that grows from the box's rectangle and
 * fill colour, together with a still empty image that box and route share. After the next frame
 * captureSource() fills that image from the target and then hides the target, so the morph can
 * stand in for it. The route's dismissal or destruction shows the target again. The box holds both
 * route and image weakly, since the navigator takes over the route once it is pushed.
 */
#include "app/widgets/popups/popup_box.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/widgets/boxes/snapshot.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/route/navigator.h"

CommonPopupBox::CommonPopupBox(QWidget *parent, const TargetBuilder &target, CommonPopupRoute::Builder popup)
    : View(parent)
    , _popup(std::move(popup))
{
    // The target may keep the open action longer than the box lives, so the action checks a
    // QPointer instead of capturing this.
    QPointer<CommonPopupBox> self(this);
    _target = target ? target(this, [self](QPointF offset) {
        if (self)
            self->open(offset);
    })
                     : nullptr;
    if (_target) {
        _target->setParent(this);
        QSizePolicy policy = _target->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        _target->setSizePolicy(policy);
    }
}

CommonPopupBox::~CommonPopupBox() = default;

std::optional<QRectF> CommonPopupBox::sourceRect() const
{
    if (!isVisible() || size().isEmpty())
        return std::nullopt;
    if (ui::Navigator *nav = ui::Navigator::of(this))
        return QRectF(mapTo(nav, QPoint(0, 0)), QSizeF(size()));
    return QRectF(mapToGlobal(QPoint(0, 0)), QSizeF(size()));
}

QColor CommonPopupBox::sourceColor() const
{
    // A fully transparent fill counts as none, since a morph in that colour would start out
    // invisible.
    if (const std::optional<QColor> fill = firstSurfaceFill(this); fill && fill->alpha() > 0)
        return *fill;
    return look().scheme().surfaceContainer != 0 ? look().color(&colour::ColorScheme::surfaceContainer)
                                                 : look().color(&colour::ColorScheme::surface);
}

void CommonPopupBox::open(QPointF offset)
{
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav)
        return;
    auto image = std::make_shared<PopupSourceImage>();
    QPointer<CommonPopupBox> self(this);
    // A popup without a name of its own reads as the control that opens it.
    CommonPopupRoute::Builder popup = [popup = _popup, name = KitAccessibility::readerName(_target)] {
        QWidget *content = popup ? popup() : nullptr;
        if (content && content->accessibleName().isEmpty())
            content->setAccessibleName(name);
        return content;
    };
    auto route = std::make_unique<CommonPopupRoute>(
        [self]() -> std::optional<QRectF> { return self ? self->sourceRect() : std::nullopt; }, modalBarrierLabels(),
        std::move(popup),
        CommonPopupOptions{.placement = PopupPlacement::overAnchorEnd,
                           .anchorShift = offset,
                           .sourceColor = sourceColor(),
                           .sourceImage = image,
                           .modal = true});
    // The plain pointer is taken before the route moves into the navigator; the connections below
    // still need it.
    CommonPopupRoute *raw = route.get();
    _route = raw;
    _image = image;
    nav->pushRoute(std::move(route));
    connect(raw->animation(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        if (status == ui::AnimationStatus::dismissed)
            setTargetHidden(false);
    });
    // This covers a route that is destroyed without reporting a dismissal. Showing the target
    // twice does no harm, as setTargetHidden() ignores a repeated state.
    connect(raw, &QObject::destroyed, this, [this, image] {
        setTargetHidden(false);
        image->release();
    });
    ui::FrameTicker::of(this).addPostFrameCallback([this, image] { captureSource(image); }, this);
}

void CommonPopupBox::captureSource(const std::shared_ptr<PopupSourceImage> &image)
{
    // The route can already be closing by the time the frame ends; hiding the target then would
    // leave a hole.
    if (!_route || !_route->isActive()) {
        image->settleWithout();
        return;
    }
    if (!_target || !_target->isVisible() || _target->size().isEmpty()) {
        // Nothing to show: the morph runs with the colour alone rather than
        // staying invisible over the page.
        image->settleWithout();
        return;
    }
    // The snapshot has to come before the hiding, while the target is still visible and laid out.
    image->set(snapshotOf(_target).toImage());
    setTargetHidden(true);
}

void CommonPopupBox::setTargetHidden(bool hidden)
{
    if (_hidden == hidden)
        return;
    _hidden = hidden;
    if (_target)
        _target->setVisible(!hidden);
}

QSize CommonPopupBox::sizeHint() const
{
    return _target ? _target->sizeHint() : QSize();
}

QSize CommonPopupBox::minimumSizeHint() const
{
    return _target ? _target->minimumSizeHint() : QSize();
}

int CommonPopupBox::heightForWidth(int width) const
{
    return childHeightForWidth(_target, width);
}

// The image is replaced just while the target is hidden, which means a snapshot was taken and its
// route has not yet been dismissed or destroyed.
void CommonPopupBox::lookChanged()
{
    // The morph draws the target's snapshot: take it again in the new look.
    if (const std::shared_ptr<PopupSourceImage> image = _image.lock(); image && _hidden && _target)
        image->set(snapshotOf(_target).toImage());
}

void CommonPopupBox::resizeEvent(QResizeEvent *)
{
    if (_target)
        _target->setGeometry(rect());
}
