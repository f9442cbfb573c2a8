/*
 * Shows an error text in a block that grows and shrinks through its height hint, so the
 * surrounding layout does the moving. setText records the height of the moment, fills the label
 * and starts a controller; each value the controller reports calls updateGeometry, and
 * heightForWidth then blends the recorded height with the rest height. _text is the state asked
 * for and decides the rest height, while _shown is what gets painted and outlives _text until the
 * shrink has ended.
 */
#include "app/widgets/feedback/error_banner.h"

#include "app/icons/form_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/style/form_styles.h"
#include "app/widgets/text/text.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/shapes/app_shape.h"

#include <QPainter>

#include <cmath>

namespace {

// The scheme's error container, the error colour when it has none.
QColor containerColor(const ui::Look &look)
{
    // A fully transparent colour counts as missing.
    const QColor container = look.color(&colour::ColorScheme::errorContainer);
    return container.alpha() > 0 ? container : look.color(&colour::ColorScheme::error);
}

QColor onContainerColor(const ui::Look &look)
{
    // Tested on its own, apart from the container, so the pair matches when a scheme sets both
    // colours or neither.
    const QColor on = look.color(&colour::ColorScheme::onErrorContainer);
    return on.alpha() > 0 ? on : look.color(&colour::ColorScheme::onError);
}

} // namespace

ErrorBanner::ErrorBanner(QWidget *parent)
    : ErrorBanner(defaultErrorBannerStyle(), parent)
{
}

// The style is kept by reference and read again at layout and paint, so a caller's style must
// outlive the banner.
ErrorBanner::ErrorBanner(const ErrorBannerStyle &style, QWidget *parent)
    : ui::View(parent)
    , _style(style)
    , _icon(new GlyphIcon(this, formglyphs::error(), {.size = style.iconSize}))
    , _label(new TooltipText(this))
{
    // An alert only while it has something to say: a reader would meet an
    // empty one on every form.
    KitAccessibility::setRole(this, QAccessible::Client);
    _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fixed vertical policy makes a layout take the hinted height as it is, so a height change
    // has to be announced with updateGeometry.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _icon->hide();
    _label->hide();
    restyle();
}

ErrorBanner::~ErrorBanner() = default;

void ErrorBanner::setText(std::optional<QString> text, bool animated)
{
    if (text && text->isEmpty())
        text.reset();
    if (text == _text)
        return;
    // Taken before _text changes, because currentHeight reads _text and the running motion. A
    // change made halfway through another one then starts from the height on screen.
    const int from = currentHeight();
    _text = std::move(text);
    if (_text)
        _shown = *_text;
    setAccessibleName(_text.value_or(QString()));
    KitAccessibility::setRole(this, _text ? QAccessible::AlertMessage : QAccessible::Client);
    _label->setContent({.text = _shown, .style = _label->content().style});
    _label->updateGeometry();
    _icon->setVisible(!_shown.isEmpty());
    _label->setVisible(!_shown.isEmpty());
    _from = from;
    _to = restHeight(_text, width());
    // Made for each change: the ticker is the one above the banner now,
    // which it may not have had at an earlier change.
    {
        _motion.reset();
        _motion = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _style.duration);
        connect(_motion.get(), &ui::Animation::valueChanged, this, [this](double) {
            updateGeometry();
            update();
        });
        connect(_motion.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus) {
            // A banner that still has a text keeps its content; after a shrink the text and
            // children go only once the motion has stopped.
            if (_motion->isRunning() || _text)
                return;
            _shown.clear();
            _icon->hide();
            _label->hide();
        });
    }
    _motion->setValue(0);
    if (animated)
        _motion->forward();
    else
        _motion->setValue(1);
    // Covers a removal that leaves nothing running, such as an unanimated one.
    if (!_text && !_motion->isRunning()) {
        _shown.clear();
        _icon->hide();
        _label->hide();
    }
    placeContent();
    updateGeometry();
    update();
}

bool ErrorBanner::isAnimating() const
{
    return _motion && _motion->isRunning();
}

int ErrorBanner::currentHeight() const
{
    return heightForWidth(width());
}

// The text argument only decides between zero and a full block; the height itself is measured from
// what the label holds, so the label must be filled first. With padding 12, icon 20, gap 8, bottom
// space 8 and width 300, the text gets 248; a 16 high line gives 24 + 20 + 8 = 52.
int ErrorBanner::restHeight(const std::optional<QString> &text, int width) const
{
    if (!text)
        return 0;
    const double textWidth = std::max(1.0, width - 2 * _style.padding - _style.iconSize - _style.iconGap);
    const int textHeight = _label->heightForWidth(int(textWidth));
    return int(std::ceil(2 * _style.padding + std::max<double>(_style.iconSize, textHeight) + _style.bottomSpace));
}

int ErrorBanner::heightForWidth(int width) const
{
    const int rest = restHeight(_text, width);
    if (!isAnimating())
        return rest;
    // From 0 to a rest height of 52, a motion value of 0.5 eases to 0.5 and gives 26. The rest
    // height is measured anew for the width asked, so a resize during the change still ends at the
    // right height.
    const double t = ui::curves::easeInOutCubic()(_motion->value());
    return int(std::round(_from + (rest - _from) * t));
}

QSize ErrorBanner::sizeHint() const
{
    return {width() > 0 ? width() : 320, heightForWidth(width() > 0 ? width() : 320)};
}

QSize ErrorBanner::minimumSizeHint() const
{
    return {0, 0};
}

void ErrorBanner::lookChanged()
{
    restyle();
    ui::View::lookChanged();
}

void ErrorBanner::restyle()
{
    const QColor on = onContainerColor(look());
    _icon->setColor(on);
    // Uses _shown, not _text, so a look change during a shrink keeps the text in place.
    _label->setContent({.text = _shown, .style = look().textTheme().bodyMedium.withColor(on)});
    placeContent();
    // The text's height follows the look's font.
    updateGeometry();
    update();
}

void ErrorBanner::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    placeContent();
}

void ErrorBanner::placeContent()
{
    // Laid out at the height of the shown text, anchored at the top; the
    // banner's own height cuts it while it grows or shrinks.
    const double left = _style.padding;
    const double textLeft = left + _style.iconSize + _style.iconGap;
    const int textWidth = std::max(1, int(width() - textLeft - _style.padding));
    const int textHeight = _label->heightForWidth(textWidth);
    const double lineTop = _style.padding;
    _icon->setGeometry(int(left), int(lineTop), int(_style.iconSize), int(_style.iconSize));
    // A text lower than the icon is centred on it: 16 beside 20 starts 2 further down. A taller
    // one would give a negative shift, so it starts level with the icon.
    _label->setGeometry(int(textLeft), int(lineTop + std::max(0.0, (_style.iconSize - textHeight) / 2)), textWidth,
                        textHeight);
}

void ErrorBanner::paintEvent(QPaintEvent *)
{
    if (_shown.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Measured for _shown, so the block keeps its full height during a shrink and the clip below
    // cuts it.
    const int full = restHeight(_shown, width());
    const QRectF block(0, 0, width(), std::max(0.0, full - _style.bottomSpace));
    painter.setClipRect(rect());
    painter.fillPath(ui::superellipsePath(block, AppRadius::all(_style.radius)), containerColor(look()));
}
