/*
 * Builds a card from a pressable that fills it, a surface inside that paints the box and lays out
 * the child, and a shadow that lives beside the card in the card's parent. Sizes start at the
 * surface's layout and come out through the card's hints, with layout requests passed upward by
 * hand. `placeShadow` alone creates, moves, hides and replaces the shadow, and it runs whenever
 * the card's place, size, visibility, stacking, parent or look changes.
 */
#include "app/widgets/account_portal/lm_card.h"

#include "app/widgets/account_portal/lm_pressable.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/style/account_portal_style.h"

#include "platform/ui/shapes/box_shadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace lmcard {

namespace {

ui::BoxShadow cardShadow()
{
    QColor color = Qt::black;
    color.setAlphaF(float(defaultLmStyle.shadowAlpha));
    return ui::BoxShadow{.color = color, .offset = QPointF(0, defaultLmStyle.shadowOffsetY),
                         .blurRadius = defaultLmStyle.shadowBlur};
}

} // namespace

// The painted card: fill, side and the child inside its inner space.
class Surface final : public ui::View
{
public:
    Surface(QWidget *child, QMarginsF inner, QWidget *parent)
        : View(parent)
        , _child(child)
    {
        // A layout, so that a child that grows (a field showing its error)
        // asks the card again.
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(QMarginsF(inner).toMargins());
        layout->setSpacing(0);
        if (_child)
            layout->addWidget(_child);
    }

    [[nodiscard]] QWidget *child() const { return _child; }

    [[nodiscard]] QSize sizeHint() const override { return layout()->totalSizeHint(); }
    [[nodiscard]] QSize minimumSizeHint() const override { return layout()->totalMinimumSize(); }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // When nothing in the layout trades width for height, the plain hint's height stands in.
        return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
    }

protected:
    bool event(QEvent *event) override
    {
        // Its layout took the child's new hints: the pressable and the
        // card above, which have no layouts, are asked again.
        if (event->type() == QEvent::LayoutRequest) {
            const bool handled = View::event(event);
            updateGeometry();
            return handled;
        }
        return View::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, because the 1 px pen is centred on the outline. In a
        // widget 100 wide the outline runs from 0.5 to 99.5 and the stroke covers 0 to 100, so
        // none of it is clipped.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = defaultLmStyle.cardRadius;
        painter.setPen(QPen(lmBorder(look()), 1));
        painter.setBrush(lmCardColor(look()));
        painter.drawRoundedRect(box, radius, radius);
    }

private:
    QPointer<QWidget> _child;
};

// The light theme's shadow, a sibling just behind the card, grown by the
// shadow's reach.
class Shadow final : public ui::View
{
public:
    explicit Shadow(QWidget *parent)
        : View(parent)
    {
        // The shadow reaches past the card and may lie over its neighbours, so presses there must
        // pass through.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    [[nodiscard]] static double reach() { return std::ceil(ui::shadowExtent(cardShadow())); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double r = reach();
        // Takes back the growth that `placeShadow` added, so the shadow is cast by a box of the
        // card's own size.
        ui::paintBoxShadow(painter, QRectF(rect()).adjusted(r, r, -r, -r), defaultLmStyle.cardRadius, cardShadow());
    }
};

} // namespace lmcard

LmCard::LmCard(QWidget *child, QMarginsF inner, QWidget *parent)
    : View(parent)
    , _surface(new lmcard::Surface(child, inner, nullptr))
    , _pressable(new LmPressable(this))
{
    _pressable->setChild(_surface);
    // A card that only shows its content lets its child's controls take
    // their own presses.
    _surface->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

// The shadow is a child of the card's parent, so it would outlive the card if it were not deleted
// here. If the parent has already destroyed it, the QPointer is null and the delete does nothing.
LmCard::~LmCard()
{
    delete _shadow.data();
}

QWidget *LmCard::child() const
{
    return _surface->child();
}

QWidget *LmCard::shadow() const
{
    return _shadow.data();
}

void LmCard::setOnTap(std::function<void()> onTap)
{
    // Read before the move, after which `onTap` no longer tells whether it held a function.
    const bool taps = bool(onTap);
    _pressable->setOnTap(std::move(onTap));
    // A tapped card is one target: the pressable takes every press on it.
    _surface->setAttribute(Qt::WA_TransparentForMouseEvents, taps);
}

QSize LmCard::sizeHint() const
{
    return _surface->sizeHint();
}

QSize LmCard::minimumSizeHint() const
{
    return _surface->minimumSizeHint();
}

int LmCard::heightForWidth(int width) const
{
    return _surface->heightForWidth(width);
}

// Restacking the shadow from here does not loop: `stackUnder` sends its ZOrderChange to the
// shadow, not to the card.
bool LmCard::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        placeShadow();
        break;
    case QEvent::LayoutRequest:
        updateGeometry();
        break;
    default:
        break;
    }
    return View::event(event);
}

void LmCard::lookChanged()
{
    placeShadow();
}

void LmCard::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // The card has no layout, so the pressable is sized by hand.
    _pressable->setGeometry(rect());
    placeShadow();
}

void LmCard::placeShadow()
{
    QWidget *host = parentWidget();
    // `isVisible` is also false while an ancestor is hidden; the Show event that follows later
    // brings the shadow back.
    const bool wanted = host && isVisible() && !lmIsDark(look());
    if (!wanted) {
        // A shadow still under the same parent is only hidden, ready for the next light look. One
        // left under a former parent is deleted.
        if (_shadow)
            _shadow->hide();
        if (_shadow && _shadow->parentWidget() != host)
            delete _shadow.data();
        return;
    }
    if (_shadow && _shadow->parentWidget() != host)
        delete _shadow.data();
    if (!_shadow)
        _shadow = new lmcard::Shadow(host);
    const int r = int(lmcard::Shadow::reach());
    // Both geometries are in the parent's coordinates. With a reach of 20, for instance, a card at
    // (30, 40) sized 300 × 100 gets a shadow at (10, 20) sized 340 × 140.
    _shadow->setGeometry(geometry().adjusted(-r, -r, r, r));
    _shadow->stackUnder(this);
    _shadow->show();
}
