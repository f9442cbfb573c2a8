/*
 * Shows a connection state as a chip, a round button and lines of text. `setContent` drops
 * repeated content, and `apply` then looks up the state's labels and colours and hands them to the
 * chip and the button face. The face runs the colour animation and calls `changed` as its colour
 * moves, so that the panel repaints the glow in step with it. A look change resolves the colours
 * again and takes them without animation.
 */
#include "app/widgets/account_portal/lm_connect_panel.h"

#include "app/icons/glyph_icon.h"
#include "app/icons/simple_home_glyphs.h"
#include "app/widgets/account_portal/lm_pressable.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_text.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/style/simple_home_style.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/shapes/box_shadow.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace lmconnect {

namespace {

using lmtext::text;
const SimpleHomeStyle &S = defaultSimpleHome;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// Moves each channel, alpha included, in a straight line. A red of 0.2 heading to 1.0 is 0.4 at t
// = 0.25.
QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

// `stopped` leaves the switch for the return below it, which also covers a value outside the enum.
// With no default case, a compiler can warn when a new state is not handled; the three functions
// below are built the same way.
QString chipTextOf(LmConnectState state)
{
    switch (state) {
    case LmConnectState::suspended:
        return text(lmtext::kConnectionPaused);
    case LmConnectState::running:
        return text(lmtext::kConnected);
    case LmConnectState::stopped:
        break;
    }
    return text(lmtext::kNotConnected);
}

QString buttonLabelOf(LmConnectState state)
{
    switch (state) {
    case LmConnectState::suspended:
        return text(lmtext::kPaused);
    case LmConnectState::running:
        return text(lmtext::kConnected);
    case LmConnectState::stopped:
        break;
    }
    return text(lmtext::kTapToConnect);
}

// Differs from `buttonColorOf` only when stopped: the chip goes to the secondary label colour,
// while the button takes the accent to invite a tap.
QColor chipColorOf(const ui::Look &look, LmConnectState state)
{
    switch (state) {
    case LmConnectState::suspended:
        return kLmOrange;
    case LmConnectState::running:
        return lmGood(look);
    case LmConnectState::stopped:
        break;
    }
    return lmSecondaryLabel(look);
}

QColor buttonColorOf(const ui::Look &look, LmConnectState state)
{
    switch (state) {
    case LmConnectState::suspended:
        return kLmOrange;
    case LmConnectState::running:
        return lmGood(look);
    case LmConnectState::stopped:
        break;
    }
    return lmAccent(look);
}

} // namespace

// A pill in `lmFill`: an 8 px dot in the chip colour, then the text.
class StatusChip final : public ui::View
{
public:
    using View::View;

    // The label decides the chip's width, so the layout is asked again as well as the paint. The
    // dot is a resolved colour, so the caller has to pass it again when the look changes.
    void set(const QString &label, const QColor &dot)
    {
        _label = label;
        _dot = dot;
        setAccessibleName(label);
        updateGeometry();
        update();
    }
    [[nodiscard]] const QString &label() const { return _label; }
    [[nodiscard]] const QColor &dot() const { return _dot; }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Adds up what `paintEvent` lays out from left to right: side, dot, gap, text, side. With
        // a side of 12, a dot of 8, a gap of 6 and a text 40 wide that makes 78. The two must
        // change together, or the text is cut off or sits off balance.
        return {int(std::ceil(2 * S.chipSide + S.chipDot + S.chipEnd + metrics.horizontalAdvance(_label))),
                int(std::ceil(metrics.height() + 2 * S.chipEnd))};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    // The text scale belongs to the look, so the measured width can change with it.
    void lookChanged() override { updateGeometry(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lmFill(look()));
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setBrush(_dot);
        painter.drawEllipse(QRectF(S.chipSide, (box.height() - S.chipDot) / 2, S.chipDot, S.chipDot));
        const ui::TextStyle style = lmCaptionStyle(look(), 13, 600, look().color(&colour::ColorScheme::onSurface));
        painter.setFont(font());
        painter.setPen(*style.color);
        const QRectF textBox = box.adjusted(S.chipSide + S.chipDot + S.chipEnd, 0, -S.chipSide, 0);
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _label);
    }

private:
    // Hides QWidget's own `font()` inside this class, so that measuring and painting use the same
    // scaled font.
    [[nodiscard]] QFont font() const { return lmCaptionStyle(look(), 13, 600).font(look().textScale()); }

    QString _label;
    QColor _dot;
};

// The circle: the gradient, the power glyph and the label, all white on it.
// Its colour moves from the last one shown to the new one over 280 ms.
class ButtonFace final : public ui::View
{
public:
    explicit ButtonFace(QWidget *parent)
        : View(parent)
    {
        setFixedSize(int(S.buttonSize), int(S.buttonSize));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // This stretch and the one at the end keep the glyph and the label centred as a group.
        column->addStretch(1);
        _glyph = new GlyphIcon(this, simplehomeglyphs::power(), {.size = S.powerGlyph, .color = QColor(Qt::white)});
        column->addWidget(_glyph, 0, Qt::AlignHCenter);
        column->addSpacing(int(S.labelGap));
        _label = new LmText([](const ui::Look &l) { return lmTitleStyle(l, 15, QColor(Qt::white)); }, this,
                            Qt::AlignHCenter);
        column->addWidget(_label);
        column->addStretch(1);
    }

    // The label changes at once; only the colour moves. A colour equal to the current target
    // returns early, which lets an animation already under way run on. `_started` keeps the first
    // call from being skipped, as there is no earlier colour to compare with or start from.
    void set(const QString &label, const QColor &colour, bool animate)
    {
        _label->setText(label);
        if (colour == _to && _started)
            return;
        // Must be read before `_to` is replaced, since `current` mixes toward the old target. A
        // change that arrives halfway from grey to green therefore starts from that mixed colour
        // and does not jump.
        _from = animate && _started ? current() : colour;
        _to = colour;
        _started = true;
        // Without animation `_from` and `_to` are equal, so `current` gives the target whatever
        // the controller's value is.
        if (!animate) {
            if (_controller)
                _controller->setValue(1);
            update();
            emitChanged();
            return;
        }
        // Made at the first animated change and reused afterwards, so the signal is connected only
        // once.
        if (!_controller) {
            _controller = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), S.colourDuration);
            connect(_controller.get(), &ui::Animation::valueChanged, this, [this] {
                update();
                emitChanged();
            });
        }
        // A finished run leaves the value at its end, where `current` would already give the new
        // target; starting from 0 shows the whole change.
        _controller->setValue(0);
        _controller->forward();
        update();
        emitChanged();
    }

    [[nodiscard]] QColor current() const
    {
        if (!_controller)
            return _to;
        return mix(_from, _to, kitcurves::easeOut()(_controller->value()));
    }
    [[nodiscard]] const QColor &target() const { return _to; }
    [[nodiscard]] const QString &label() const { return _label->text(); }

    // Called after the colour is set and as it moves, for an owner that paints something in
    // `current`. It may be left empty.
    std::function<void()> changed;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = current();
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
        gradient.setColorAt(0, withAlpha(colour, S.buttonStartAlpha));
        gradient.setColorAt(1, colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    void emitChanged()
    {
        if (changed)
            changed();
    }

    GlyphIcon *_glyph;
    LmText *_label;
    QColor _from;
    QColor _to;
    bool _started = false;
    std::unique_ptr<ui::AnimationController> _controller;
};

} // namespace lmconnect


LmConnectPanel::LmConnectPanel(QWidget *parent)
    : View(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _chip = new lmconnect::StatusChip(this);
    _chip->setObjectName(QStringLiteral("lmConnectChip"));
    column->addWidget(_chip, 0, Qt::AlignHCenter);
    column->addSpacing(int(lmconnect::S.buttonGap));
    _button = new LmPressable(this);
    _button->setObjectName(QStringLiteral("lmConnectButton"));
    _button->setPressedScale(lmconnect::S.pressedScale);
    _face = new lmconnect::ButtonFace(nullptr);
    _button->setChild(_face);
    _button->setFixedSize(int(lmconnect::S.buttonSize), int(lmconnect::S.buttonSize));
    // `onTap` is read at the moment of the tap, so it can be set or replaced after construction;
    // while it is empty a tap does nothing.
    _button->setOnTap([this] {
        if (onTap)
            onTap();
    });
    // The glow is the panel's own painting, so the face's repaint alone would leave it in the old
    // colour.
    _face->changed = [this] { update(); };
    column->addWidget(_button, 0, Qt::AlignHCenter);
    column->addSpacing(int(lmconnect::S.underButtonGap));
    _runTime = new LmText([](const ui::Look &l) { return lmDigitStyle(l, 30); }, this, Qt::AlignHCenter);
    _runTime->setObjectName(QStringLiteral("lmConnectRunTime"));
    column->addWidget(_runTime);
    column->addSpacing(int(lmconnect::S.speedGap));
    _speed = new LmText([](const ui::Look &l) { return lmCaptionStyle(l); }, this, Qt::AlignHCenter);
    _speed->setObjectName(QStringLiteral("lmConnectSpeed"));
    column->addWidget(_speed);
    _hint = new LmText([](const ui::Look &l) { return lmCaptionStyle(l, 14); }, this, Qt::AlignHCenter);
    _hint->setObjectName(QStringLiteral("lmConnectHint"));
    _hint->setText(lmtext::text(lmtext::kConnectHint));
    column->addWidget(_hint);
    // Fills the widgets from the default content but leaves `_applied` false. The first
    // `setContent` is then taken even if it equals the default, and it is not animated.
    apply(false);
}

LmConnectPanel::~LmConnectPanel() = default;

void LmConnectPanel::setContent(const LmConnectContent &content)
{
    if (_applied && content == _content)
        return;
    // Compared before `_content` is overwritten. A new run time or speed in the same state updates
    // the texts only; going from stopped to running moves the colour.
    const bool animate = _applied && content.state != _content.state;
    _content = content;
    _applied = true;
    apply(animate);
}

void LmConnectPanel::apply(bool animate)
{
    // Suspended counts as running here: the run time and speed stay visible and the hint stays
    // hidden.
    const bool running = _content.state != LmConnectState::stopped;
    _chip->set(lmconnect::chipTextOf(_content.state), lmconnect::chipColorOf(look(), _content.state));
    _face->set(lmconnect::buttonLabelOf(_content.state), lmconnect::buttonColorOf(look(), _content.state), animate);
    _button->setAccessibleName(lmconnect::buttonLabelOf(_content.state));
    _runTime->setText(_content.runTimeText);
    _speed->setText(_content.speedText);
    _runTime->setVisible(running);
    _speed->setVisible(running);
    _hint->setVisible(!running);
}

void LmConnectPanel::lookChanged()
{
    // The colours of the table are the look's: a theme change takes them at
    // once.
    _chip->set(lmconnect::chipTextOf(_content.state), lmconnect::chipColorOf(look(), _content.state));
    // The suspended colour does not depend on the look, so in that state the face finds its target
    // unchanged and returns early.
    _face->set(lmconnect::buttonLabelOf(_content.state), lmconnect::buttonColorOf(look(), _content.state), false);
}

void LmConnectPanel::paintEvent(QPaintEvent *)
{
    // The glow under the button, painted here so that it may reach past the
    // button's own box.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The button's geometry is already in the panel's coordinates. Children paint over their
    // parent, so the button covers the middle of the glow and only the rim shows.
    const QRectF circle = QRectF(_button->geometry());
    const ui::BoxShadow glow{.color = lmconnect::withAlpha(_face->current(), lmconnect::S.glowAlpha),
                         .offset = QPointF(0, lmconnect::S.glowOffsetY),
                         .blurRadius = lmconnect::S.glowBlur};
    ui::paintBoxShadow(painter, circle, circle.width() / 2, glow);
}

QString LmConnectPanel::chipText() const
{
    return _chip->label();
}

QColor LmConnectPanel::chipColor() const
{
    return _chip->dot();
}

QString LmConnectPanel::buttonLabel() const
{
    return _face->label();
}

// Gives the target and not the colour on screen, so the answer is settled as soon as the content
// is set.
QColor LmConnectPanel::buttonColor() const
{
    return _face->target();
}
