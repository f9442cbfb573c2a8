/*
 * Paints the pill that holds a line's place and makes it pulse. A ticker callback rereads the
 * phase from the wall clock and asks for a repaint; paintEvent turns that phase into an opacity
 * and fills the bar in the middle of the widget. lookChanged starts or drops the ticker, so the
 * motion follows the reduced-motion setting, and the size comes from the content's width and one
 * line of the merged text style.
 */
#include "app/widgets/feedback/skeleton_text.h"
#include "app/widgets/style/feedback_style.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/text/text_block.h"
#include "app/widgets/clock/wall_clock.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/motion/motion.h"

#include <QPainter>

#include <cmath>
#include <numbers>

SkeletonText::SkeletonText(SkeletonTextContent content, QWidget *parent)
    : View(parent)
    , _content(std::move(content))
{
    KitAccessibility::setHidden(this, true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    readPhase();
}

SkeletonText::~SkeletonText() = default;

void SkeletonText::setContent(SkeletonTextContent content)
{
    if (content == _content)
        return;
    _content = std::move(content);
    updateGeometry();
    update();
}

double SkeletonText::pulse(double t)
{
    // A quarter of the way through, cos is 0 and the result 0.75; the swing of 0.25 either side
    // keeps it within 0.5 to 1.
    return 0.75 + 0.25 * std::cos(2 * std::numbers::pi * t);
}

void SkeletonText::readPhase()
{
    _phase = double(WallClock::nowMs() % defaultSkeletonText.periodMs) / double(defaultSkeletonText.periodMs);
    // The remainder takes the sign of the clock value, so a negative time gives a phase such as
    // -0.25, which moves to 0.75.
    if (_phase < 0)
        _phase += 1;
}

bool SkeletonText::isPulsing() const
{
    return _ticker && _ticker->isActive();
}

double SkeletonText::opacity() const
{
    return ui::reduceMotion() ? 1.0 : pulse(_phase);
}

void SkeletonText::syncTicker()
{
    // Without a ticker no frames are asked for; opacity() answers 1 by itself then, whatever phase
    // was last read.
    if (ui::reduceMotion()) {
        _ticker.reset();
        return;
    }
    if (!_ticker) {
        _ticker = std::make_unique<ui::Ticker>(ui::FrameTicker::of(this), [this](ui::FrameTime) {
            readPhase();
            update();
        });
    }
    if (!_ticker->isActive())
        _ticker->start();
}

ui::TextStyle SkeletonText::style() const
{
    return mergeStyle(look().textTheme().bodyMedium, _content.style);
}

double SkeletonText::lineHeight() const
{
    return look().measure().computeTextSize(TextRequest{.text = QStringLiteral(" "), .style = style()}).height();
}

QRectF SkeletonText::barRect() const
{
    const double h = style().fontSize.value_or(defaultSkeletonText.defaultFontSize) * look().textScale();
    return QRectF(0, (height() - h) / 2, width(), h);
}

QSize SkeletonText::sizeHint() const
{
    return QSize(int(std::ceil(_content.width)), int(std::ceil(lineHeight())));
}

int SkeletonText::heightForWidth(int) const
{
    return int(std::ceil(lineHeight()));
}

void SkeletonText::lookChanged()
{
    syncTicker();
    updateGeometry();
}

void SkeletonText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    painter.fillPath(ui::superellipsePath(barRect(), AppRadius::all(1000)),
                     look().color(&colour::ColorScheme::surfaceContainerHighest));
}
