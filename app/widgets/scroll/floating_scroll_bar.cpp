/*
 * Shows a hint pill level with the scroll thumb while the user scrubs. The bar reports a rate to
 * handleScrub, which mounts the pill and fades it in; position, range and viewport changes then go
 * through syncPosition to layoutHint, which refreshes label and place. A report without a rate
 * starts a hold, after which the pill fades out and fadeEnded unmounts it. _hintMounted says the
 * pill is laid out, _hintShown whether it is meant to be visible, so a pill fading out is mounted
 * but not shown.
 */
#include "app/widgets/scroll/floating_scroll_bar.h"

#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

ScrollbarHintPill::ScrollbarHintPill(QWidget *parent)
    : View(parent)
{
    setObjectName(QStringLiteral("scrollbarHintPill"));
    // The pill lies over the scrolled content, so the pointer must reach what is below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScrollbarHintPill::setContent(std::optional<QString> label, std::optional<double> rate)
{
    // Every scroll step ends up here, so equal content skips the new measurement and repaint.
    if (_label == label && _rate == rate)
        return;
    _label = std::move(label);
    _rate = rate;
    updateGeometry();
    update();
}

QString ScrollbarHintPill::rateText() const
{
    if (!_rate || *_rate >= 1 || *_rate <= 0)
        return {};
    // Only a slowed scrub, between 0 and 1, has a text. The rate is shown as a rounded divisor:
    // 0.25 gives 1/4, and 0.3 gives 3.33 and so 1/3.
    return QStringLiteral("\u00D71/%1").arg(std::lround(1 / *_rate));
}

void ScrollbarHintPill::setOpacity(double opacity)
{
    if (_opacity == opacity)
        return;
    _opacity = opacity;
    update();
}

QSize ScrollbarHintPill::sizeHint() const
{
    // No label means no pill, even with a rate set; an empty label would still get its padding.
    if (!_label)
        return {0, 0};
    const ui::TextStyle &style = look().textTheme().labelMedium;
    const QSizeF label = look().measure().computeTextSize({.text = *_label, .style = style});
    double width = label.width();
    double height = label.height();
    if (const QString rate = rateText(); !rate.isEmpty()) {
        const QSizeF rateSize = look().measure().computeTextSize({.text = rate, .style = style});
        width += defaultScrollBar.hintRateGap + rateSize.width();
        height = std::max(height, rateSize.height());
    }
    return {int(std::ceil(width + 2 * defaultScrollBar.hintPaddingX)),
            int(std::ceil(height + 2 * defaultScrollBar.hintPaddingY))};
}

void ScrollbarHintPill::paintEvent(QPaintEvent *)
{
    if (!_label || _opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(_opacity);
    const colour::ColorScheme &scheme = look().scheme();
    // A scheme that leaves this colour at 0 falls back to the plain surface.
    const QColor fill = look().color(scheme.surfaceContainerHighest != 0 ? &colour::ColorScheme::surfaceContainerHighest
                                                                         : &colour::ColorScheme::surface);
    const ui::AppShape shape = ui::AppShape::all(defaultScrollBar.hintRadius)
                                   .withSide({.color = look().color(&colour::ColorScheme::outlineVariant)});
    // Puts the edge on pixel centres, so a one-pixel stroke centred on it stays sharp and inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.fill(painter, box, fill);
    shape.paint(painter, box);

    const ui::TextStyle &style = look().textTheme().labelMedium;
    painter.setFont(style.font(look().textScale()));
    const QSizeF label = look().measure().computeTextSize({.text = *_label, .style = style});
    QRectF text(defaultScrollBar.hintPaddingX, defaultScrollBar.hintPaddingY, label.width(),
                height() - 2 * defaultScrollBar.hintPaddingY);
    painter.setPen(look().color(&colour::ColorScheme::onSurfaceVariant));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *_label);
    if (const QString rate = rateText(); !rate.isEmpty()) {
        // The rate follows the label after the same gap that sizeHint counted, so the two must
        // change together.
        text.setLeft(text.right() + defaultScrollBar.hintRateGap);
        text.setRight(width() - defaultScrollBar.hintPaddingX);
        painter.setPen(look().color(&colour::ColorScheme::primary));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, rate);
    }
}

FloatingScrollbar::FloatingScrollbar(QAbstractScrollArea *area, ScrollController *controller,
                                     LabelBuilder labelBuilder, Options options)
    : QObject(area)
    , _area(area)
    , _viewport(area->viewport())
    , _labelBuilder(std::move(labelBuilder))
{
    _bar = new CommonScrollBar(area, controller,
                               {.thumbAlwaysShown = options.thumbAlwaysShown,
                                .onScrub = [this](std::optional<double> rate) { handleScrub(rate); },
                                .ownBar = true,
                                .behaviorPadding = true,
                                .reversed = options.reversed});
    _pill = new ScrollbarHintPill(area);
    _pill->hide();
    _opacity = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(area), defaultScrollBar.hintFade);
    connect(_opacity.get(), &ui::Animation::valueChanged, this, [this](double value) { _pill->setOpacity(value); });
    // The hint is unmounted only if it is still meant to be hidden; a scrub that began meanwhile
    // has set _hintShown again.
    connect(_opacity.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        if (status == ui::AnimationStatus::dismissed && !_hintShown)
            fadeEnded();
    });
    // Positions attached now and those attached later are both followed. Without a controller, the
    // area's own scroll bar below is the only source.
    if (controller) {
        auto follow = [this](ui::ScrubbableScrollPosition *position) {
            connect(position, &ui::ScrollPosition::pixelsChanged, this, [this] { syncPosition(); });
        };
        for (ui::ScrubbableScrollPosition *position : controller->positions())
            follow(position);
        connect(controller, &ScrollController::positionAttached, this, follow);
    }
    QScrollBar *scrollBar = area->verticalScrollBar();
    connect(scrollBar, &QScrollBar::valueChanged, this, [this] { syncPosition(); });
    connect(scrollBar, &QScrollBar::rangeChanged, this, [this] { syncPosition(); });
    _viewport->installEventFilter(this);
}

FloatingScrollbar::~FloatingScrollbar()
{
    // The bar reports to this object: it goes first.
    delete _bar.data();
    // The pill is a child of the area, not of this object, so it would otherwise outlive it.
    delete _pill.data();
}

double FloatingScrollbar::rightInset() const
{
    return isTouchPlatform(_bar ? _bar->platform() : targetPlatform()) ? 40 : 20;
}

double FloatingScrollbar::hintCenter() const
{
    return _bar ? _bar->thumb().center() : 0;
}

void FloatingScrollbar::handleScrub(std::optional<double> rate)
{
    // Each report makes older pending hides stale. If a release takes generation 5 and a new scrub
    // begins during the hold, the counter is 6 when the timer fires, and the hint stays.
    const int generation = ++_hideGeneration;
    if (!rate) {
        _scrubRate.reset();
        // Drops the rate text at once, while the label remains for the hold.
        layoutHint();
        ui::FrameTicker::of(_area).singleShot(defaultScrollBar.hintHold, this, [this, generation] {
            if (generation != _hideGeneration)
                return;
            _hintShown = false;
            _opacity->reverse();
        });
        return;
    }
    // A pill that is still fading out counts as mounted, so a new scrub turns it straight back to
    // fading in.
    const bool first = !_hintMounted;
    _scrubRate = rate;
    _hintShown = !first;
    _hintMounted = true;
    _pill->show();
    _pill->raise();
    layoutHint();
    if (!first) {
        _opacity->forward();
        return;
    }
    // Laid out and measured once at opacity 0, then faded in.
    ui::FrameTicker::of(_area).addPostFrameCallback(
        [this] {
            if (!_hintMounted)
                return;
            _hintShown = true;
            _opacity->forward();
        },
        this);
}

void FloatingScrollbar::syncPosition()
{
    // Saves building a label on each scroll step while no hint is up.
    if (_hintMounted)
        layoutHint();
}

void FloatingScrollbar::layoutHint()
{
    if (!_hintMounted || !_viewport || !_bar)
        return;
    const QRect viewport = _viewport->geometry();
    const ui::ScrollMetrics metrics = _bar->metrics();
    const bool scrolls = metrics.maxScrollExtent > metrics.minScrollExtent;
    std::optional<QString> label;
    if (scrolls && _labelBuilder)
        label = _labelBuilder(scrollFraction(metrics));
    // Content goes first, because the size hint is computed from it.
    _pill->setContent(label, _scrubRate);
    const QSize size = _pill->sizeHint();
    _hintHeight = size.height();
    double top = 0;
    if (scrolls) {
        // The height left above the bottom inset and gap, within which the whole pill has to stay.
        const double room
            = std::max(0.0, viewport.height() - ui::BottomInsetScope::of(_area) - defaultScrollBar.hintBottomGap);
        const double half = _hintHeight / 2;
        // top is the pill's centre. With a room of 584 and a pill 30 high it stays within 15 to
        // 569, so a thumb centred at 580 gives 569. The inner max keeps the upper bound from
        // falling below the lower one in a tiny viewport, which std::clamp does not allow.
        top = std::clamp(hintCenter(), half, std::max(half, room - half));
    }
    // QRect's right is the last column, hence the + 1. For a viewport 400 wide at x 0, an inset of
    // 20 and a pill 80 wide, the pill starts at 300 and leaves 20 px free.
    _pill->setGeometry(int(std::lround(viewport.right() + 1 - rightInset() - size.width())),
                       int(std::lround(viewport.top() + top - size.height() / 2.0)), size.width(), size.height());
}

void FloatingScrollbar::fadeEnded()
{
    // From here on scrolling lays out nothing, and the next scrub counts as a first one again.
    _hintMounted = false;
    _pill->hide();
}

bool FloatingScrollbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _viewport && event->type() == QEvent::Resize)
        syncPosition();
    // The filter only watches; the viewport still receives its resize.
    return QObject::eventFilter(watched, event);
}
