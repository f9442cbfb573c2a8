/*
 * Draws the core-status button and runs the restart dialogue behind it. A status enters through
 * setContent() and passes through the CoreStatusFollower, which may hold it at connecting;
 * refresh() then turns the shown status into a form and updates the tooltip, label, spinner, size
 * and entry animation. The Face child paints that form and turns a click into the coroutine
 * _handleConnection(), which asks first and then awaits `onRestart`. Face reads the form, icon
 * size and animation straight from its owner, so these must be current before it repaints.
 */
#include "app/views/dashboard/core_status_button.h"
#include "app/views/dashboard/dashboard_style.h"

#include "app/core/errors/user_facing_error.h"
#include "app/icons/glyph_painter.h"
#include "app/l10n/l10n.h"
#include "platform/cells/task.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/popups/tooltip.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/measure.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>

#include <cmath>

namespace corestatusbutton {

struct Colours
{
    QColor background;
    QColor foreground;
};

Colours coloursOf(const ui::Look &look, CoreStatus shown)
{
    switch (shown) {
    case CoreStatus::connected:
        return {ColorSchemeExtension::success(look.scheme()), look.color(&colour::ColorScheme::onSurface)};
    case CoreStatus::connecting:
        return {look.color(&colour::ColorScheme::primary), look.color(&colour::ColorScheme::onPrimary)};
    // Leaves the switch for the error colours below, which also serve a value outside the enum.
    case CoreStatus::disconnected: break;
    }
    return {look.color(&colour::ColorScheme::error), look.color(&colour::ColorScheme::onError)};
}

ui::TextStyle labelStyleOf(const ui::Look &look)
{
    return look.textTheme().labelLarge;
}

// The painted button of the shown form; no splash, no pressed overlay.
class Face final : public ui::Control
{
public:
    explicit Face(CoreStatusButton &owner)
        : Control(&owner)
        , _owner(owner)
    {
        // A click handler cannot await, so the coroutine is spawned and the handler returns while
        // the question is still open.
        connect(this, &ui::Control::clicked, this,
                [this] { cells::spawn(_owner._handleConnection(), QStringLiteral("core status press")); });
    }

    // Shared by painting and by the spinner's placement, so glyph and spinner land on the same
    // spot. The round form centres a fixed 24 square; the text form puts a square as tall as a
    // body text line after the left padding.
    [[nodiscard]] QRectF iconBox() const
    {
        const CoreStatusForm &form = _owner.form();
        const double side = _owner.iconSide();
        if (form.kind == CoreStatusFormKind::round) {
            const double iconSide = 24;
            return {(width() - iconSide) / 2, (height() - iconSide) / 2, iconSide, iconSide};
        }
        return {defaultCoreStatusButton.horizontalPadding, (height() - side) / 2, side, side};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const CoreStatusForm &form = _owner.form();
        // There is no animation before the first refresh(), so the face then paints at full size
        // and opacity.
        const double enter = _owner._enter ? _owner._enter->value() : 1;
        // Enters fading and scaling from its right edge.
        painter.setOpacity(enter);
        const double scale = 0.8 + 0.2 * enter;
        // The two translations put the pivot of the scaling at the middle of the right edge, which
        // therefore stays in place. Halfway through, at 0.5, the face is half opaque and 0.9 of
        // its size.
        painter.translate(width(), height() / 2.0);
        painter.scale(scale, scale);
        painter.translate(-width(), -height() / 2.0);

        const Colours colours = coloursOf(look(), form.shown);
        QPainterPath shape;
        // Radii of half the height make a circle of the square round form and a pill of the wider
        // text form.
        shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(shape, colours.background);
        const QRectF icon = iconBox();
        // The loading icon has no branch here, because the spinner is a child widget lying over
        // the icon box.
        if (form.icon == CoreStatusIcon::check)
            paintGlyph(painter, icon, dashboardglyphs::check(), 1, colours.foreground);
        else if (form.icon == CoreStatusIcon::restart)
            paintGlyph(painter, icon, dashboardglyphs::restart(), 1, colours.foreground);
        if (!form.text.isEmpty()) {
            painter.setFont(labelStyleOf(look()).font(look().textScale()));
            painter.setPen(colours.foreground);
            const double left = icon.right() + defaultCoreStatusButton.iconGap;
            painter.drawText(QRectF(left, 0, width() - left, height()),
                             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, form.text);
        }
    }

private:
    CoreStatusButton &_owner;
};

} // namespace corestatusbutton

// `_loading` and `_tooltip` are built on `_face`, so `_face` must stay declared before them. The
// follower's callback covers the one change that no setContent() call announces: the end of the
// hold.
CoreStatusButton::CoreStatusButton(QWidget *parent, TimerSource *timers)
    : View(parent)
    , _follower(std::make_unique<CoreStatusFollower>(timers ? *timers : appTimerSource(), [this] { refresh(); }))
    , _face(new corestatusbutton::Face(*this))
    , _loading(new CommonCircleLoading(_face))
    , _tooltip(new Tooltip(_face))
{
    setObjectName(QStringLiteral("coreStatus"));
    _loading->hide();
    // Only the form is set here, so that sizeHint() and painting have one to read; the tooltip's
    // text and the entry animation wait for the first refresh().
    _form = coreStatusFormOf(CoreStatus::disconnected, currentAppLocalizations());
}

void CoreStatusButton::setContent(CoreStatus status)
{
    // `_status` is empty until the first call, so a first status of disconnected is not mistaken
    // for a repeat and still refreshes.
    if (status == _status)
        return;
    _status = status;
    // The follower must have the status before refresh(), which reads shown() from it.
    _follower->setStatus(status);
    refresh();
}

CoreStatusButton::~CoreStatusButton() = default;

QCoro::Task<> CoreStatusButton::_handleConnection()
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The question goes by the status as it arrived, with the hold passed separately, so a press
    // during the hold asks nothing even if the core is already connected. Before the first status
    // the core counts as disconnected.
    const std::optional<MessageDialog> question =
        restartQuestionOf(_status.value_or(CoreStatus::disconnected), _follower->isHeld(), texts);
    if (!question || !onRestart)
        co_return;
    // The restart is asked for even when the button goes meanwhile.
    const std::function<QCoro::Task<bool>()> restart = onRestart;
    const std::optional<bool> answer = co_await showMessageDialog(*question);
    // An empty answer ends here just like a refusal; only an explicit true goes on to the restart.
    if (answer != true)
        co_return;
    try {
        (void)co_await restart();
    } catch (...) {
        dialogs().showNotifier(userFacingErrorMessage(std::current_exception()), MessageLevel::error);
    }
}

QWidget *CoreStatusButton::pressTarget() const
{
    return _face;
}

double CoreStatusButton::iconSide() const
{
    return look().measure().bodyMediumHeight();
}

QSize CoreStatusButton::sizeHint() const
{
    if (_form.kind == CoreStatusFormKind::round)
        return {int(defaultCoreStatusButton.height), int(defaultCoreStatusButton.height)};
    const double text = look()
                            .measure()
                            .computeTextSize({.text = _form.text, .style = corestatusbutton::labelStyleOf(look())})
                            .width();
    // With a padding of 16, an icon of 20, a gap of 8 and a text 70.3 wide, the sum is 16 + 20 + 8
    // + 70.3 + 16 + 4 = 134.3, rounded up to 135. Rounding down could leave the text short of
    // room.
    return {int(std::ceil(defaultCoreStatusButton.horizontalPadding + iconSide() + defaultCoreStatusButton.iconGap
                          + text + defaultCoreStatusButton.horizontalPadding + 4)),
            int(defaultCoreStatusButton.height)};
}

void CoreStatusButton::lookChanged()
{
    refresh();
}

void CoreStatusButton::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _face->setGeometry(rect());
    // The spinner sits 2 inside the icon box on each side: a box of 20 leaves 16.
    const QRectF icon = _face->iconBox().adjusted(2, 2, -2, -2);
    _loading->setGeometry(icon.toAlignedRect());
}

void CoreStatusButton::refresh()
{
    const CoreStatusForm form = coreStatusFormOf(_follower->shown(), currentAppLocalizations());
    // Compared before `_form` is overwritten. The assignment must in turn come before sizeHint(),
    // iconBox() and the repaint, which all read `_form`.
    const bool changed = form != _form;
    _form = form;
    _tooltip->setMessage(form.tooltip);
    _face->setAccessibleLabel(form.text.isEmpty() ? form.tooltip : form.text);
    if (form.icon == CoreStatusIcon::loading) {
        _loading->setContent({.color = look().color(&colour::ColorScheme::onPrimary)});
        _loading->show();
    } else {
        _loading->hide();
    }
    // The first refresh creates the controller and plays the entry whatever the form; later ones
    // replay it only for a changed form. The value goes back to 0 first, since a finished
    // animation has nowhere left to run forward to.
    if (!_enter) {
        _enter = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this),
                                                           defaultCoreStatusButton.enterDuration);
        connect(_enter.get(), &ui::Animation::valueChanged, _face, [this] { _face->update(); });
        _enter->forward();
    } else if (changed) {
        // A new form enters as a new button.
        _enter->setValue(0);
        _enter->forward();
    }
    // A layout picks up the new hint by itself; without one the button has to resize itself.
    updateGeometry();
    if (parentWidget() == nullptr || !parentWidget()->layout())
        resize(sizeHint());
    // Repeated from resizeEvent(), because the icon box also moves when the form changes, and a
    // resize to the same size sends no event.
    const QRectF icon = _face->iconBox().adjusted(2, 2, -2, -2);
    _loading->setGeometry(icon.toAlignedRect());
    _face->update();
}
