/*
 * Drives a phone-shaped miniature with three separate animations: the colour blend, the page
 * change and the bar cross-fade. setContent and select store the new target and restart the
 * animation concerned; ticks of the first two go through showMini, which hands the miniature a
 * complete content worked out from the current values. The cross-fade instead lays a picture of
 * the old miniature over the live one and lowers its opacity. Miniature, picture and frame share
 * one rectangle, stacked in that order, so the frame's corners cover both others.
 */
#include "app/views/theme/preview/theme_live_preview.h"

#include "app/views/theme/preview/mini_screen.h"
#include "app/widgets/style/kit_curves.h"

#include "platform/colour/scheme_lerp.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/shapes/app_shape.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

// The phone's rounded corners and outline, painted over the miniature: a
// child widget cannot be clipped smoothly, so the corners outside the shape
// are covered in the panel's colour.
class PhoneFrame final : public ui::View
{
public:
    PhoneFrame(const LivePreviewStyle &st, QWidget *parent)
        : View(parent)
        , _st(st)
    {
        // The frame lies over the whole miniature, so clicks have to pass through it to reach the
        // tap areas below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect());
        const double r = _st.phoneRadius;
        QPainterPath outside;
        outside.addRect(bounds);
        outside = outside.subtracted(ui::superellipsePath(bounds, ui::BorderRadius{r, r, r, r}));
        painter.fillPath(outside, look().color(&colour::ColorScheme::surfaceContainerLow));
        // A stroke is centred on its path, so path and radius both shrink by half its width: an
        // outline of 1 on a radius of 28 runs 0.5 inside the edge with radius 27.5.
        const double half = _st.outlineWidth / 2;
        painter.strokePath(ui::superellipsePath(bounds.adjusted(half, half, -half, -half),
                                                ui::BorderRadius{r - half, r - half, r - half, r - half}),
                           QPen(look().color(&colour::ColorScheme::outlineVariant), _st.outlineWidth));
    }

private:
    // Held by reference, as in the preview itself: a style passed in must outlive the widget.
    const LivePreviewStyle &_st;
};

// The miniature in the bar style being left, fading out over the new one.
class FadingSnapshot final : public ui::View
{
public:
    explicit FadingSnapshot(QWidget *parent)
        : View(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void start(QPixmap snapshot)
    {
        _snapshot = std::move(snapshot);
        _opacity = 1;
        show();
        update();
    }
    void setOpacity(double opacity)
    {
        _opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(_opacity);
        painter.drawPixmap(QPointF(0, 0), _snapshot);
    }

private:
    QPixmap _snapshot;
    double _opacity = 1;
};

ThemeLivePreview::ThemeLivePreview(QWidget *parent, const LivePreviewStyle &st)
    : View(parent)
    , _st(st)
    , _curve(kitcurves::easeOut())
    , _mini(new MiniScreen(this))
    , _frame(new PhoneFrame(st, this))
    , _fading(new FadingSnapshot(this))
{
    // The snapshot is created last and would lie on top; below the frame, its square corners are
    // covered as well.
    _fading->stackUnder(_frame);
    _mini->setObjectName(QStringLiteral("themePreview"));
    _mini->setOnSelect([this](int page) { select(page); });
}

ThemeLivePreview::~ThemeLivePreview() = default;

// Creates the three controllers together on first use, so a set _blend stands for all of them.
// Blend and bar fade start at 1, their finished value, and the value is set before the handlers
// are connected, so it triggers no redraw here.
void ThemeLivePreview::ensureMotion()
{
    if (_blend)
        return;
    ui::FrameTicker &frames = ui::FrameTicker::of(this);
    _blend = std::make_unique<ui::AnimationController>(frames, _st.blend);
    _blend->setValue(1);
    connect(_blend.get(), &ui::Animation::valueChanged, this, [this] { showMini(); });

    _page = std::make_unique<ui::AnimationController>(frames, _st.slide);
    connect(_page.get(), &ui::Animation::valueChanged, this, [this] { showMini(); });
    connect(_page.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        // Only the latest select's run ends at 1: a newer one restarts
        // from 0 before the older reaches its end.
        if (status == ui::AnimationStatus::completed && _previous) {
            // Dropping the previous page makes showMini send progress 1 with a single page, which
            // ends the transition in the miniature.
            _previous.reset();
            showMini();
        }
    });

    _barFade = std::make_unique<ui::AnimationController>(frames, _st.barFade);
    _barFade->setValue(1);
    connect(_barFade.get(), &ui::Animation::valueChanged, this, [this](double t) { _fading->setOpacity(1 - t); });
    connect(_barFade.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        if (status == ui::AnimationStatus::completed)
            _fading->hide();
    });
}

void ThemeLivePreview::setContent(const LivePreviewContent &content)
{
    if (_built && content == _content)
        return;
    ensureMotion();
    if (!_built) {
        _content = content;
        _built = true;
        showMini();
        return;
    }
    // The copy keeps the old values for the comparisons below, while _content is changed field by
    // field.
    const LivePreviewContent old = _content;
    if (content.scheme != old.scheme) {
        // Taken before the target and the blend value change: a scheme that arrives mid-blend then
        // starts from the colours on screen instead of jumping back to the old target.
        _from = drawnScheme();
        _content.scheme = content.scheme;
        _blend->setValue(0);
        _blend->forward();
    }
    if (content.floating != old.floating) {
        // The picture must be taken before the new bar style reaches the miniature through
        // showMini. With an empty size there is nothing to grab, and the new style simply appears.
        if (!_mini->size().isEmpty())
            _fading->start(_mini->grab());
        _content.floating = content.floating;
        _barFade->setValue(0);
        _barFade->forward();
    }
    _content.tabAnimation = content.tabAnimation;
    showMini();
    // Comes last because select reads the stored tab animation to choose duration and curve. The
    // page steps on by one and wraps, so 3 leads to 0.
    if (content.tabAnimation != old.tabAnimation)
        select((_shown + 1) % 4);
}

void ThemeLivePreview::select(int page)
{
    if (page == _shown || page < 0 || page > 3)
        return;
    ensureMotion();
    if (_content.tabAnimation == TabAnimation::fade) {
        _page->setDuration(_st.fade);
        _curve = kitcurves::easeInOut();
    } else {
        _page->setDuration(_st.slide);
        _curve = kitcurves::easeOut();
    }
    // During a running change the page being entered becomes the one left: going from 0 to 2 and
    // then tapping 3 gives previous 2, shown 3, with progress back at 0.
    _previous = _shown;
    _shown = page;
    // Reset before showMini, or the finished value of the last run would show the new page
    // complete for a moment.
    _page->setValue(0);
    showMini();
    _page->forward();
}

colour::ColorScheme ThemeLivePreview::drawnScheme() const
{
    if (!_blend || _blend->value() >= 1)
        return _content.scheme;
    return colour::lerpColorScheme(_from, _content.scheme, _blend->value());
}

bool ThemeLivePreview::isCrossFading() const
{
    // Qt also answers false here while a parent is hidden, even if the fade has not finished.
    return _fading->isVisible();
}

void ThemeLivePreview::showMini()
{
    // Without a previous page the progress is simply 1. The clamp keeps a curve result outside 0
    // to 1 from reaching the miniature.
    const double progress = _previous && _page ? std::clamp(_curve(_page->value()), 0.0, 1.0) : 1.0;
    _mini->setContent({.scheme = drawnScheme(),
                       .floating = _content.floating,
                       .page = _shown,
                       .previousPage = _previous,
                       .progress = progress,
                       .animation = _content.tabAnimation});
}

// Centres the fixed-size phone across the width. With the default style it is 168 by 317 (168 * 17
// / 9 is 317.3), so a widget 248 wide puts it at x 40, y 24.
QRect ThemeLivePreview::phoneRect() const
{
    const int w = int(std::lround(_st.phoneWidth));
    const int h = int(std::lround(_st.phoneWidth * _st.phoneAspect));
    return {(width() - w) / 2, _st.padding, w, h};
}

QSize ThemeLivePreview::sizeHint() const
{
    const int w = int(std::lround(_st.phoneWidth)) + 2 * (_st.inset + _st.padding);
    return {w, heightForWidth(w)};
}

// The width plays no part, since the phone does not scale: the default style gives 24 + 317 + 24 =
// 365.
int ThemeLivePreview::heightForWidth(int) const
{
    return 2 * _st.padding + int(std::lround(_st.phoneWidth * _st.phoneAspect));
}

void ThemeLivePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(_st.inset, 0, -_st.inset, 0);
    const double r = _st.panelRadius;
    painter.fillPath(ui::superellipsePath(panel, ui::BorderRadius{r, r, r, r}),
                     look().color(&colour::ColorScheme::surfaceContainerLow));
}

void ThemeLivePreview::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    const QRect phone = phoneRect();
    _mini->setGeometry(phone);
    _fading->setGeometry(phone);
    _frame->setGeometry(phone);
}
