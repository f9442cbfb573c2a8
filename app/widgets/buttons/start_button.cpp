/*
 * Shows a run state as a button that changes shape, and passes presses out without changing that
 * state itself. New content is compared with the old, and the differences start up to four
 * animations. The expand and label-width ones ask for a new layout, while the morph and icon ones
 * refresh the visible form. The inner surface holds no state of its own and reads the current
 * curve values from its owner while painting. The animations come into being with the first
 * content, so the value getters have resting answers for the time before that.
 */
#include "app/widgets/buttons/start_button.h"
#include "app/widgets/style/start_button_style.h"

#include "app/icons/app_glyphs.h"
#include "app/icons/glyph_painter.h"
#include "app/l10n/l10n.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/navigation/navigation_dock.h"
#include "app/widgets/popups/tooltip.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/figures.h"
#include "platform/ui/look/measure.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

namespace startbutton {

// The extended form: a rounded primary surface with the icon at the start
// and the run-time label growing out of it.
class Face final : public ui::Control
{
public:
    // The owner is also the Qt parent, which deletes this child, so the reference held here stays
    // valid for the child's life.
    explicit Face(StartButton &owner)
        : Control(&owner)
        , _owner(owner)
    {
        setElastic(true);
        connect(this, &ui::Control::clicked, this, [this] { _owner.handleSwitchStart(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A layout may give the widget more width than the form wants just now. The surface then
        // stays at the animated width, and in a narrower widget it shrinks to fit.
        const double width = std::min(double(this->width()), _owner.extendedWidth());
        const QRectF surface(0, 0, width, defaultStartButton.height);
        QPainterPath shape;
        shape.addRoundedRect(surface, defaultStartButton.radius, defaultStartButton.radius);
        const QColor background = look().color(&colour::ColorScheme::primary);
        const QColor foreground = look().color(&colour::ColorScheme::onPrimary);
        painter.fillPath(shape, background);
        if (state().hovered || state().pressed) {
            QColor overlay = foreground;
            overlay.setAlphaF(state().pressed ? 0.1 : 0.08);
            painter.fillPath(shape, overlay);
        }
        // Icon and label are painted inside this clip, so a label that is still growing cannot
        // spill over the rounded corners.
        painter.setClipPath(shape);
        paintIcon(painter, foreground);
        paintLabel(painter, foreground);
    }

private:
    void paintIcon(QPainter &painter, const QColor &color)
    {
        const double top = (defaultStartButton.height - defaultStartButton.iconSize) / 2;
        const QRectF box(defaultStartButton.iconPadding, top, defaultStartButton.iconSize, defaultStartButton.iconSize);
        // The two pictures share the opacity: at s = 0.25 play/pause is drawn at 0.75 and scale
        // 0.9, the signal at 0.25 and scale 0.7.
        const double s = _owner.suspendedIconValue();
        // Cross-fading and scaling between the two pictures.
        const auto paintScaled = [&](const Glyph &glyph, double share) {
            if (share <= 0)
                return;
            painter.save();
            painter.setOpacity(share);
            const double scale = 0.6 + 0.4 * share;
            // Moving the origin to the box's centre and back makes the scaling shrink towards the
            // centre instead of the top left corner.
            painter.translate(box.center());
            painter.scale(scale, scale);
            painter.translate(-box.center());
            paintGlyph(painter, box, glyph, 1, color);
            painter.restore();
        };
        paintScaled(AppGlyphs::playPause(_owner.morphValue()), 1 - s);
        paintScaled(dashboardglyphs::signalOff(), s);
    }

    void paintLabel(QPainter &painter, const QColor &color)
    {
        const double e = _owner.expandValue();
        // The gap after the icon narrows by 8 as the label opens. extendedWidth() uses the same
        // sum, so the two must change together or the label will not fit its surface.
        const double labelLeft = defaultStartButton.iconPadding + defaultStartButton.iconSize
                                 + (defaultStartButton.iconPadding - 8 * e);
        // The label is uncovered rather than squeezed: its text is laid out in a wider rectangle
        // and this width merely clips it. With a label width of 80 and e = 0.5, the first 40 are
        // visible.
        const double reveal = std::max(0.0, _owner.labelWidth() * e);
        if (reveal <= 0)
            return;
        painter.save();
        // Intersecting keeps the rounded clip set in paintEvent(); replacing it would let the text
        // paint over the corners.
        painter.setClipRect(QRectF(labelLeft, 0, reveal, defaultStartButton.height), Qt::IntersectClip);
        painter.setFont(look().textTheme().titleMedium.toSoftBold().font(look().textScale()));
        painter.setPen(color);
        // The run time in tabular figures, so that it holds still as it
        // counts; the suspended text has no digits.
        ui::drawFigures(painter,
                        QRectF(labelLeft, 0, std::max(_owner.labelWidth(), _owner.targetLabelWidth()) + 40,
                               defaultStartButton.height),
                        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, _owner.labelText());
        painter.restore();
    }

    StartButton &_owner;
};

} // namespace startbutton

using startbutton::LabelSample;

StartButton::StartButton(QWidget *parent)
    : View(parent)
    , _face(new startbutton::Face(*this))
{
    setObjectName(QStringLiteral("startButton"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    onScope<DockedMarker>([this](const bool &docked) {
        // The marker can report before the first content. That works because the content then has
        // no profile, so refreshForm() just hides the forms.
        if (docked == _docked)
            return;
        _docked = docked;
        refreshForm();
    }, false);
}

// Defined here because the header merely forward-declares the controller type, and the unique_ptr
// members need it complete to delete it.
StartButton::~StartButton() = default;

// Shared by both forms' presses. The picture does not change here; it follows when the owner hands
// in new content. The placeholder check also covers calls that do not come from the mouse.
void StartButton::handleSwitchStart()
{
    if (isPlaceholder() || !onToggle)
        return;
    onToggle();
}

void StartButton::ensureControllers()
{
    // The four controllers are created together, so this one stands for them all.
    if (_expand)
        return;
    ui::FrameTicker &frames = ui::FrameTicker::of(this);
    _expand = std::make_unique<ui::AnimationController>(frames, defaultStartButton.expandDuration);
    _width = std::make_unique<ui::AnimationController>(frames, defaultStartButton.labelWidthDuration);
    _morph = std::make_unique<ui::AnimationController>(frames, defaultStartButton.morphDuration);
    _iconSwitch = std::make_unique<ui::AnimationController>(frames, defaultStartButton.iconSwitchDuration);
    // A value of 1 means the label rests at its target width. It is set before the connections
    // below, so it triggers no relayout.
    _width->setValue(1);
    for (ui::AnimationController *controller : {_expand.get(), _width.get()})
        connect(controller, &ui::Animation::valueChanged, this, [this] { relayout(); });
    for (ui::AnimationController *controller : {_morph.get(), _iconSwitch.get()})
        connect(controller, &ui::Animation::valueChanged, this, [this] { refreshForm(); });
    // A closing run that ends at rest takes the run time given last.
    connect(_expand.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        if (status != ui::AnimationStatus::dismissed)
            return;
        // While the label was closing, followRunTime() held back the empty run time of the stop.
        // Once closed, nobody sees the text, so the stored content can be taken over.
        const std::optional<qint64> now = _content.runTime;
        if (now != _shownRunTime) {
            _shownRunTime = now;
            refreshLabelWidth(true);
            update();
        }
    });
}

void StartButton::setContent(const StartButtonContent &content)
{
    // The first content must pass even if it equals the default one, since it creates the
    // controllers and sets their starting values.
    if (!_first && content == _content)
        return;
    const StartButtonContent old = _content;
    _content = content;
    // Readers hear what a press does.
    _face->setAccessibleName(content.started ? currentAppLocalizations().stop() : currentAppLocalizations().start());
    ensureControllers();
    // The first content is shown in its final state: the controllers are placed at their ends, and
    // the run time is taken without asking nextShownRunTime(). Both are set before the label width
    // is computed from them.
    if (_first) {
        _first = false;
        _shownRunTime = content.runTime;
        _expand->setValue(content.started ? 1 : 0);
        _morph->setValue(content.started ? 1 : 0);
        _iconSwitch->setValue(content.suspended() ? 1 : 0);
        // The value found at once counts as a change: nothing moves.
        followStart(content.started);
        refreshLabelWidth(false);
        // In Qt this attribute covers the children too, so without a profile the mouse reaches
        // whatever lies behind the button.
        setAttribute(Qt::WA_TransparentForMouseEvents, !content.hasProfile);
        refreshForm();
        return;
    }
    if (content.started != old.started) {
        followStart(content.started);
        if (content.started)
            _morph->animateTo(1, defaultStartButton.morphDuration, kitcurves::easeOutBack());
        else
            _morph->animateBack(0, defaultStartButton.morphDuration, kitcurves::easeOutBack());
    }
    // The icon follows the combined state, while the label below follows the suspend flag alone.
    // Stopping while suspended therefore turns the icon back to play/pause but leaves the
    // suspended text on the closing label.
    if (content.suspended() != old.suspended()) {
        if (content.suspended())
            _iconSwitch->forward();
        else
            _iconSwitch->reverse();
    }
    // followStart() above has merely queued its run, so on a stop the label still counts as open
    // here and keeps the last time.
    if (content.runTime != old.runTime)
        followRunTime(content.runTime);
    if (content.suspend != old.suspend)
        refreshLabelWidth(true);
    setAttribute(Qt::WA_TransparentForMouseEvents, !content.hasProfile);
    refreshForm();
}

void StartButton::followStart(bool started)
{
    // After the frame that brought the change, if the button still stands.
    ui::FrameTicker::of(this).addPostFrameCallback([this, started] {
        if (started)
            _expand->forward();
        else
            _expand->reverse();
    }, this);
}

void StartButton::followRunTime(std::optional<qint64> value)
{
    const bool closed = _expand->isDismissed();
    // The result is doubly optional: an empty outer value means leave the label alone, while a
    // present outer value may itself hold an empty run time.
    if (const auto next = startbutton::nextShownRunTime(_shownRunTime, value, closed)) {
        _shownRunTime = *next;
        refreshLabelWidth(true);
        // A tick from one second to the next keeps the same sample, so refreshLabelWidth() returns
        // early and these calls are what bring the new digits to the screen.
        update();
        _face->update();
    }
}

// Measures a fixed sample instead of the real text, so the button keeps its width while the time
// counts. The text's width is cached per sample until the look changes; the padding is added
// afterwards. A narrow sample measuring 60 gives 60 + 16 = 76.
double StartButton::measuredWidth(LabelSample sample)
{
    std::optional<double> &cached = sample == LabelSample::narrow ? _narrowWidth
                                    : sample == LabelSample::wide ? _wideWidth
                                                                  : _suspendedWidth;
    if (!cached) {
        const ui::TextStyle style = look().textTheme().titleMedium.toSoftBold().withTabularFigures();
        const QString text = startbutton::sampleText(sample, currentAppLocalizations());
        cached = look().measure().computeTextSize({.text = text, .style = style}).width();
    }
    return *cached + startbutton::samplePadding(sample);
}

// Moves the label to the width of the sample that fits the suspend flag and the shown run time, so
// both must be up to date before the call. It needs the controllers to exist.
void StartButton::refreshLabelWidth(bool animated)
{
    const double target = measuredWidth(startbutton::sampleOf(_content.suspend, _shownRunTime));
    if (animated && target == _widthTo)
        return;
    if (!animated) {
        // With both ends equal, labelWidth() gives the target whatever the controller's value is.
        _widthFrom = _widthTo = target;
        _width->setValue(1);
        relayout();
        return;
    }
    // Starts from the width on screen, so a change in mid-run does not jump: halfway by the curve
    // from 76 to 86, the new run begins at 81. This must be read before the target and the
    // controller are reset below.
    _widthFrom = labelWidth();
    _widthTo = target;
    _width->setValue(0);
    _width->animateTo(1, defaultStartButton.labelWidthDuration, kitcurves::easeOut());
}

double StartButton::expandValue() const
{
    return _expand ? kitcurves::easeOutBack()(_expand->value()) : 0;
}

double StartButton::labelWidth() const
{
    // Without a controller both ends are still 0, so the label has no width.
    const double t = _width ? kitcurves::easeOut()(_width->value()) : 1;
    return _widthFrom + (_widthTo - _widthFrom) * t;
}

QString StartButton::labelText() const
{
    return startbutton::labelText(_content.suspend, _shownRunTime, currentAppLocalizations());
}

double StartButton::morphValue() const
{
    return _morph ? kitcurves::easeOutBack()(_morph->value()) : 0;
}

double StartButton::suspendedIconValue() const
{
    return _iconSwitch ? _iconSwitch->value() : 0;
}

// Closed, this is the icon with equal padding on both sides. With e = 0.5 and a label of 80, the
// gap loses 4 and the label adds 40, so the form is 36 wider than closed. The clamp also catches
// the curve's overshoot past 1.
double StartButton::extendedWidth() const
{
    const double e = expandValue();
    const double width = defaultStartButton.iconPadding + defaultStartButton.iconSize
        + (defaultStartButton.iconPadding - 8 * e) + labelWidth() * e;
    return std::clamp(width, defaultStartButton.minWidth, defaultStartButton.maxWidth);
}

QWidget *StartButton::pressTarget() const
{
    // This is null for a docked button that has not yet had a profile, as refreshForm() creates
    // the round button on first need.
    if (_docked)
        return _dockedButton;
    return _face;
}

QSize StartButton::sizeHint() const
{
    if (isPlaceholder())
        return {0, 0};
    if (_docked)
        return _dockedButton ? _dockedButton->sizeHint()
                             : QSize(int(defaultStartButton.height), int(defaultStartButton.height));
    // Rounded up so that a fractional width does not cut off the end of the surface.
    return {int(std::ceil(extendedWidth())), int(defaultStartButton.height)};
}

void StartButton::lookChanged()
{
    // The cached widths depend on the font and text scale of the old look, so they must go before
    // the label is measured again.
    _narrowWidth.reset();
    _wideWidth.reset();
    _suspendedWidth.reset();
    if (_expand)
        refreshLabelWidth(false);
    update();
}

void StartButton::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _face->setGeometry(rect());
    if (_dockedButton)
        _dockedButton->setGeometry(rect());
}

// Picks the form to show: none as a placeholder, else the round button when docked and the
// extended surface when not. It also runs on the morph and icon animations' steps, which is how
// the docked icon moves.
void StartButton::refreshForm()
{
    const bool placeholder = isPlaceholder();
    _face->setVisible(!placeholder && !_docked);
    if (_docked && !placeholder) {
        if (!_dockedButton) {
            _dockedButton = new Button(ButtonKind::fab, this);
            _dockedButton->setOnPressed([this] { handleSwitchStart(); });
            // The resize that sized the extended surface may be long past, so the new button takes
            // the current rectangle itself.
            _dockedButton->setGeometry(rect());
        }
        // The round button holds a single glyph and cannot cross-fade, so it swaps pictures
        // halfway through the switch. The tooltip goes by the content and changes at once.
        const bool suspended = suspendedIconValue() >= 0.5;
        _dockedButton->setIcon(suspended ? dashboardglyphs::signalOff() : AppGlyphs::playPause(morphValue()));
        _dockedButton->setTooltip(_content.suspended() ? currentAppLocalizations().suspended() : QString());
        _dockedButton->show();
    } else if (_dockedButton) {
        _dockedButton->hide();
    }
    _face->update();
    updateGeometry();
}

void StartButton::relayout()
{
    updateGeometry();
    _face->update();
}
