/*
 * Paints and drives pressable cards, lays out the header row above their content, and steers
 * keyboard focus past widgets marked to be skipped. A card keeps its flags in its options; free
 * functions turn those flags, the widget states and the look into fill, content and border
 * colours, which serve both painting and the icon theme and header. Setters that affect colours
 * store the flag first, then push the colours down and repaint. The header restyles itself for a
 * new look and can shrink its label to fit. Focus marks work through one key filter on the
 * application, installed at the first mark.
 */
#include "app/widgets/cards/card.h"
#include "app/icons/kit_glyphs.h"

#include "app/screen_support/layout_constants.h"
#include "app/icons/glyph_icon.h"
#include "app/icons/icon_theme.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/text/text.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/focus/page_focus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

using colour::ColorScheme;
using ui::WidgetStates;

namespace {

bool isActive(WidgetStates s)
{
    return s.hovered() || s.focused() || s.pressed();
}

} // namespace

// Picks the enabled colours first, then lets the disabled state overwrite them. For the
// foreground, error beats selected, so a selected card in error reads in the error colour on the
// selected background.
CardColors cardColorsOf(const ui::Look &look, const CardAppearance &appearance, WidgetStates states)
{
    const bool filled = appearance.type == CommonCardType::filled;
    CardColors c;
    if (filled)
        c.background = appearance.isSelected ? ColorExtension::opacity80(look.color(&ColorScheme::secondaryContainer))
                                       : look.color(&ColorScheme::surfaceContainerHigh);
    else
        c.background =
            look.color(appearance.isSelected ? &ColorScheme::secondaryContainer : &ColorScheme::surfaceContainerLow);
    c.foreground = appearance.isError      ? look.color(&ColorScheme::error)
                   : appearance.isSelected ? look.color(&ColorScheme::onSecondaryContainer)
                                     : look.color(&ColorScheme::onSurfaceVariant);
    c.icon = look.color(appearance.isError ? &ColorScheme::error : &ColorScheme::primary);
    // A read-only card keeps its normal colours even when its states say disabled; it is meant to
    // be read, not greyed out.
    if (states.disabled() && !appearance.readOnly) {
        const QColor onSurface = look.color(&ColorScheme::onSurface);
        c.background = filled ? ColorExtension::opacity12(onSurface) : QColor(Qt::transparent);
        c.foreground = ColorExtension::opacity38(onSurface);
        c.icon = c.foreground;
    }
    return c;
}

// No value means no border: a filled card has one only in error. On the other type error is tested
// before selected, and being active strengthens the border except on a selected card without
// error, where it drops from full primary to 80%. The disabled state plays no part here.
std::optional<QColor> cardBorderOf(const ui::Look &look, const CardAppearance &appearance, WidgetStates states)
{
    const bool active = isActive(states);
    const QColor error = look.color(&ColorScheme::error);
    const QColor primary = look.color(&ColorScheme::primary);
    if (appearance.type == CommonCardType::filled)
        return appearance.isError ? std::optional(error) : std::nullopt;
    if (appearance.isError) {
        if (appearance.isSelected)
            return active ? ColorExtension::opacity80(error) : ColorExtension::opacity60(error);
        return active ? ColorExtension::opacity38(error) : ColorExtension::opacity30(error);
    }
    if (appearance.isSelected)
        return active ? ColorExtension::opacity80(primary) : primary;
    return active ? ColorExtension::opacity60(primary) : look.color(&ColorScheme::surfaceContainerHighest);
}

void paintCardSurface(QPainter &painter, const ui::Look &look, const CardAppearance &appearance,
                      WidgetStates states, const ui::BorderRadius &shape, const QRectF &rect)
{
    // Layers go down in a fixed order: background, state overlay, border. Filling the overlay
    // after the border would tint the line.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const CardColors colors = cardColorsOf(look, appearance, states);
    const ui::AppShape surface(shape);
    if (colors.background.alpha() > 0)
        surface.fill(painter, rect, colors.background);
    // Pressed and focused share the 10% overlay and win over hover's 8%, so a card both hovered
    // and focused gets one overlay, not two added up. A disabled card gets none.
    if (!states.disabled()) {
        std::optional<QColor> overlay;
        if (states.pressed() || states.focused())
            overlay = ColorExtension::opacity10(colors.foreground);
        else if (states.hovered())
            overlay = ColorExtension::withAlpha(colors.foreground, 0.08);
        if (overlay)
            surface.fill(painter, rect, *overlay);
    }
    if (const std::optional<QColor> border = cardBorderOf(look, appearance, states))
        surface.withSide({.color = *border, .width = 1}).paint(painter, rect);
    painter.restore();
}

CommonCard::CommonCard(CommonCardOptions options, QWidget *child, QWidget *parent, const CardStyle &st)
    : Control(parent)
    , _st(st)
    , _options(std::move(options))
    , _iconTheme(new IconTheme(this, IconThemeData{}))
{
    // The caller's states controller goes in before the first state is written, so that the
    // selected flag below lands in the controller that stays.
    KitAccessibility::setRole(this, QAccessible::Button);
    if (_options.interactionStates)
        setStatesController(_options.interactionStates);
    applyPressable();
    statesController()->update(ui::WidgetState::selected, _options.isSelected);
    if (_options.skipTraversal)
        SkipTraversalFocusNode::mark(this);
    // The card filters its own events. A Right key that a focused child leaves unhandled travels
    // up to the card and is caught here as well, before the card's own key handling.
    if (_options.arrowEntersContent)
        installEventFilter(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(_options.padding.value_or(QMarginsF()).toMargins());
    column->setSpacing(0);
    if (_options.info) {
        // The default header padding loses its bottom so that the gap to the content comes from
        // the content alone; padding given in the options is used as it stands.
        QMarginsF infoPadding = baseInfoEdgeInsets();
        infoPadding.setBottom(0);
        _infoHeader = new InfoHeader(*_options.info, {}, _options.infoPadding.value_or(infoPadding));
        column->addWidget(_infoHeader);
    }
    // The child may be null, which leaves a card with at most a header. Otherwise it takes the
    // height that the header leaves.
    _child = child;
    if (child)
        column->addWidget(child, 1);
    // Comes last because it hands the content colour to the header, which must exist by then.
    refreshContentTheme();
}

CommonCard::~CommonCard() = default;

// With an enter animation the result is the animating box around the card, not the card itself, so
// callers can't cast it to CommonCard without checking.
QWidget *CommonCard::create(CommonCardOptions options, QWidget *child, QWidget *parent)
{
    if (!options.enterAnimation)
        return new CommonCard(std::move(options), child, parent);
    auto *box = new FadeScaleEnterBox(parent);
    box->setChild(new CommonCard(std::move(options), child));
    return box;
}

CardAppearance CommonCard::appearance() const
{
    return {.type = _options.type,
            .isSelected = _options.isSelected,
            .isError = _options.isError,
            .pressable = bool(_options.onPressed) && !_options.readOnly,
            .readOnly = _options.readOnly};
}

// A full shape in the options wins over a radius in the options, which wins over the style's
// radius.
ui::BorderRadius CommonCard::shape() const
{
    if (_options.shape)
        return *_options.shape;
    return AppRadius::all(_options.radius.value_or(_st.radius));
}

// Uses the same function and inputs as painting, so content coloured from here matches the painted
// surface.
CardColors CommonCard::colors() const
{
    return cardColorsOf(look(), appearance(), widgetStates());
}

std::optional<QColor> CommonCard::border() const
{
    return cardBorderOf(look(), appearance(), widgetStates());
}

// The flag is kept twice, and both copies must change together: colours are worked out from the
// option, while whoever shares the states controller sees the selected state.
void CommonCard::setSelected(bool selected)
{
    _options.isSelected = selected;
    statesController()->update(ui::WidgetState::selected, selected);
    refreshContentTheme();
    update();
}

// Must run after each change of the callback or the read-only flag, since the card is active only
// with a callback and without read-only.
void CommonCard::applyPressable()
{
    setActive(_options.onPressed && !_options.readOnly);
    if (_options.readOnly)
        setCursor(Qt::ArrowCursor);
}

void CommonCard::setReadOnly(bool readOnly)
{
    if (readOnly == _options.readOnly)
        return;
    _options.readOnly = readOnly;
    applyPressable();
    refreshContentTheme();
    update();
}

void CommonCard::setOnPressed(std::function<void()> onPressed)
{
    _options.onPressed = std::move(onPressed);
    applyPressable();
    refreshContentTheme();
    update();
}

// Needs a repaint but no new content theme, because the colours don't depend on the shape.
void CommonCard::setShape(std::optional<ui::BorderRadius> shape)
{
    if (shape == _options.shape)
        return;
    _options.shape = shape;
    update();
}

void CommonCard::setError(bool error)
{
    _options.isError = error;
    refreshContentTheme();
    update();
}

void CommonCard::activate()
{
    // Tested again at the moment of the call, so an activation that reaches a read-only card
    // doesn't run the callback. The base class is told in either case.
    if (_options.onPressed && !_options.readOnly)
        _options.onPressed();
    Control::activate();
}

void CommonCard::widgetStatesChanged()
{
    // The content colours depend on the disabled state, so they are worked out again whenever the
    // states change.
    refreshContentTheme();
}

void CommonCard::lookChanged()
{
    refreshContentTheme();
}

void CommonCard::refreshContentTheme()
{
    const CardColors c = colors();
    _iconTheme->setValue({.size = _st.iconSize, .color = c.icon});
    // A selected card's header reads on the card's container colour; set on
    // each new look of the card too, so both always agree.
    if (_infoHeader)
        _infoHeader->setContentColor(_options.isSelected ? std::optional(c.foreground) : std::nullopt);
}

void CommonCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardSurface(painter, look(), appearance(), widgetStates(), shape(), QRectF(rect()));
}

namespace {

// Climbs from the widget up to and including `stop`. If `stop` isn't among the ancestors, the
// climb ends at the top of the widget tree.
bool insideIconButton(QWidget *widget, const QWidget *stop)
{
    for (QWidget *w = widget; w && w != stop->parentWidget(); w = w->parentWidget()) {
        if (auto *button = dynamic_cast<Button *>(w); button && button->kind() == ButtonKind::icon)
            return true;
        if (w == stop)
            break;
    }
    return false;
}

// Looser than isTabStop: a widget that takes focus by click or from code alone also counts, since
// the arrow sets focus directly.
bool canTakeFocus(const QWidget *w)
{
    return w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisibleTo(w->window());
}

} // namespace

// Returns true only when focus has moved; otherwise the key goes on to its usual handling. It
// starts from the focused widget rather than the card, as the key may have come up from a child.
bool CommonCard::handleArrowRight()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return false;
    // Marked widgets are out of Tab's reach, so the arrow is the way in: the first one below the
    // focused widget that can take focus gets it.
    for (QWidget *inner : focused->findChildren<QWidget *>()) {
        if (SkipTraversalFocusNode::isMarked(inner) && canTakeFocus(inner)) {
            inner->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // From a marked widget or an icon button the arrow doesn't move on, and the key is left
    // unhandled.
    if (SkipTraversalFocusNode::isMarked(focused))
        return false;
    if (insideIconButton(focused, this))
        return false;
    QWidget *next = SkipTraversalFocusNode::nextInTraversal(focused, true);
    if (!next || next == focused)
        return false;
    next->setFocus(Qt::TabFocusReason);
    // setFocus may have no effect, so the outcome is read back instead of assumed.
    return QApplication::focusWidget() != focused;
}

bool CommonCard::eventFilter(QObject *watched, QEvent *event)
{
    // handleArrowRight stands last in the condition because it moves focus; the tests before it
    // also make the cast valid. Returning true keeps the key from the card itself.
    if (watched == this && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Right && handleArrowRight()) {
        event->accept();
        return true;
    }
    return Control::eventFilter(watched, event);
}

// Takes the actions into a box of its own. The label and the optional icon must exist before
// restyle, and the actions box before relayout, which sets its height.
InfoHeader::InfoHeader(Info info, QList<QWidget *> actions, std::optional<QMarginsF> padding,
                       std::optional<double> actionsSpacing, QWidget *parent)
    : View(parent)
    , _info(std::move(info))
    , _hasActions(!actions.isEmpty())
    , _padding(padding)
    , _row(new QHBoxLayout(this))
{
    _row->setSpacing(0);
    auto *leading = new QHBoxLayout;
    leading->setSpacing(0);
    if (_info.glyph) {
        _icon = new GlyphIcon(this, *_info.glyph);
        leading->addWidget(_icon, 0, Qt::AlignVCenter);
        leading->addSpacing(8);
    }
    // Centred on the glyph: the actions make the row taller than one line.
    _label = new TooltipText(this);
    _label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    leading->addWidget(_label, 1, Qt::AlignVCenter);
    restyle();
    _row->addLayout(leading, 1);
    _row->addSpacing(8);
    if (_hasActions) {
        _actionsBox = new QWidget(this);
        auto *actionsRow = new QHBoxLayout(_actionsBox);
        actionsRow->setContentsMargins(0, 0, 0, 0);
        actionsRow->setSpacing(int(actionsSpacing.value_or(4)));
        for (QWidget *action : actions)
            actionsRow->addWidget(action);
        _row->addWidget(_actionsBox, 0, Qt::AlignVCenter);
    }
    relayout();
}

// Actions make the row taller, so the padding gives height back. Where ap(16) is 16 and mAp(8) is
// 8, the actions box adds 16 to the header line and the padding loses 8 above and 8 below.
QMarginsF InfoHeader::effectivePadding() const
{
    QMarginsF p = _padding.value_or(baseInfoEdgeInsets());
    if (_hasActions) {
        const double less = look().mAp(8);
        p.setTop(p.top() - less);
        p.setBottom(p.bottom() - less);
    }
    return p;
}

void InfoHeader::relayout()
{
    _row->setContentsMargins(effectivePadding().toMargins());
    if (_actionsBox)
        _actionsBox->setFixedHeight(int(std::ceil(look().measure().sectionHeaderHeight() + look().ap(16))));
}

void InfoHeader::setContentColor(std::optional<QColor> color)
{
    _contentColor = color;
    restyle();
}

// The filter sits on the label, not the header, because the label's own width decides the size.
// Switching off also ends in fitLabel, which then finds no fitted size and restores the full one.
void InfoHeader::setLabelFits(bool fits)
{
    if (fits == _fitsLabel)
        return;
    _fitsLabel = fits;
    if (fits)
        _label->installEventFilter(this);
    else
        _label->removeEventFilter(this);
    fitLabel();
}

bool InfoHeader::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has already stored the new geometry when it sends the resize event, so the label's width
    // is current here. The event is passed on, not consumed.
    if (watched == _label && event->type() == QEvent::Resize)
        fitLabel();
    return View::eventFilter(watched, event);
}

ui::TextStyle InfoHeader::labelStyle() const
{
    ui::TextStyle style = BuildContextExtension::sectionHeaderStyle(look().theme());
    if (_contentColor)
        style = style.withColor(*_contentColor);
    return style;
}

std::optional<double> InfoHeader::fittedSize() const
{
    if (!_fitsLabel)
        return std::nullopt;
    return fittedLabelSize(look(), _info.label, labelStyle(), _label->width());
}

void InfoHeader::fitLabel()
{
    const std::optional<double> fitted = fittedSize();
    // Most resizes leave the size as it was; stopping here spares setting the content again, and
    // ends the chain should new content cause another resize.
    if (fitted == _fittedSize)
        return;
    _fittedSize = fitted;
    setLabelContent();
}

// Returns the reduced font size, or nothing when the text fits, there is no room yet or the style
// has no size. If no step fits, the smallest one tried is returned and the label is left to its
// ellipsis.
std::optional<double> fittedLabelSize(const ui::Look &look, const QString &text, const ui::TextStyle &style,
                                      double room)
{
    if (room <= 0 || !style.fontSize)
        return std::nullopt;
    auto &measure = look.measure();
    const auto widthAt = [&](double size) {
        ui::TextStyle at = style;
        at.fontSize = size;
        return measure.computeTextSize({.text = text, .style = at, .maxLines = 1}).width();
    };
    const double full = *style.fontSize;
    if (widthAt(full) <= room)
        return std::nullopt;
    // Whole pixels of the scaled size, as the font is set: one pixel less
    // at a time while it does not fit, down to the floor.
    const double scale = std::max(0.01, look.textScale());
    std::optional<double> fitted;
    // With size 16 at scale 1 the loop passes over 16 and tries 15, 14, 13 and 12, which is the
    // 75% floor. At scale 1.1 size 14 is 15.4 px, so it tries 15, 14, 13 and 12 px. A size of 3 at
    // scale 1 has no step, as 2 is below 2.25, and nothing is returned.
    for (double px = std::floor(full * scale); px / scale >= full * 0.75; px -= 1) {
        if (px / scale >= full)
            continue;
        fitted = px / scale;
        if (widthAt(*fitted) <= room)
            break;
    }
    return fitted;
}

ui::TextStyle fittedLabelStyle(ui::TextStyle style, std::optional<double> size, double textScale)
{
    if (!size)
        return style;
    // The line keeps its height: what is laid out around it stays in place.
    const double scale = std::max(0.01, textScale);
    // Measured before the size changes, since the height is a factor of the font size. A 24 px
    // line at scale 1 has factor 1.5 at size 16 and gets 24 / 12 = 2 at size 12.
    const double line = lineHeightOf(style, scale);
    style.fontSize = *size;
    style.height = line / (*size * scale);
    return style;
}

// Read from the header's own look each time: the look it had when made may
// not be the one of the tree it went into.
void InfoHeader::restyle()
{
    const ui::Look &current = look();
    if (_icon)
        _icon->setColor(_contentColor.value_or(current.color(&ColorScheme::onSurfaceVariant)));
    // A label that is a message shows in the language of the look.
    _info.label = relabel(_info.label);
    // Fitted after relabel, because the new wording may have another width. The content is then
    // set even if the size is unchanged, as the text or colour may differ.
    _fittedSize = fittedSize();
    setLabelContent();
    // Remembered so that lookChanged can tell a new look from a repeat of this one.
    _styledLook = lookPtr();
}

void InfoHeader::setLabelContent()
{
    const ui::TextStyle style = fittedLabelStyle(labelStyle(), _fittedSize, look().textScale());
    _label->setContent({.text = _info.label,
                        .style = style,
                        .maxLines = 1,
                        .direction = _label->layoutDirection(),
                        .overflow = TextOverflow::ellipsis});
}

void InfoHeader::lookChanged()
{
    // A polish under the look the header was styled with changes nothing.
    if (lookPtr() == _styledLook)
        return;
    // Styling fits the label to its width; a width the new margins give it
    // comes with a resize of its own.
    restyle();
    // The padding and the height of the actions box are measured from the look too.
    relayout();
}

SelectIcon::SelectIcon(QWidget *parent)
    : View(parent)
{
    setFixedSize(24, 24);
    // Clicks pass through to whatever lies beneath the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *check = new GlyphIcon(this, kitglyphs::check(), {.size = 16});
    // Centred in the 24 px square: (24 − 16) / 2 = 4 on each side.
    check->setGeometry(4, 4, 16, 16);
}

SelectIcon::~SelectIcon() = default;

void SelectIcon::lookChanged()
{
    const QColor now = look().color(&ColorScheme::inversePrimary);
    // The first look has no earlier colour to fade from, so both ends take its colour and the
    // animation is put at its end.
    if (!_fade) {
        _from = _to = now;
        _fade = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), std::chrono::milliseconds(200));
        _fade->setValue(1);
        connect(_fade.get(), &ui::Animation::valueChanged, this, [this] { update(); });
        return;
    }
    if (now == _to)
        return;
    // A change during a fade starts from the colour on screen: red going from 0 to 1 and halfway
    // there restarts at 0.5. This must be worked out before `_to` is overwritten, or the colour
    // would jump.
    const double t = _fade->value();
    _from = QColor::fromRgbF(_from.redF() + (_to.redF() - _from.redF()) * t,
                             _from.greenF() + (_to.greenF() - _from.greenF()) * t,
                             _from.blueF() + (_to.blueF() - _from.blueF()) * t,
                             _from.alphaF() + (_to.alphaF() - _from.alphaF()) * t);
    _to = now;
    _fade->setValue(0);
    _fade->forward();
}

void SelectIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Before the first look there is no animation, and the blend counts as finished.
    const double t = _fade ? _fade->value() : 1;
    const QColor fill = QColor::fromRgbF(_from.redF() + (_to.redF() - _from.redF()) * t,
                                         _from.greenF() + (_to.greenF() - _from.greenF()) * t,
                                         _from.blueF() + (_to.blueF() - _from.blueF()) * t,
                                         _from.alphaF() + (_to.alphaF() - _from.alphaF()) * t);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
}

namespace {

// A widget with a focus proxy is no stop of its own, as Qt passes its focus on to the proxy.
bool isTabStop(const QWidget *w, const QWidget *window)
{
    return w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window)
           && !w->focusProxy();
}

// Moves Tab and Backtab past marked widgets: when the next stop of the
// focus chain is marked, focus goes to the first unmarked one after it.
class SkipTraversalFilter final : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Tab with Ctrl or Alt is left to other handlers, such as shortcuts.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held; both go backwards.
        const bool backtab = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && !tab);
        QWidget *focused = QApplication::focusWidget();
        // An application filter sees the same key again for each object it is delivered to. Acting
        // only at the focused widget moves focus once per press.
        if ((!tab && !backtab) || watched != focused || !focused)
            return false;
        QWidget *window = focused->window();
        QWidget *natural = focused;
        // Finds the stop that plain Tab handling would reach. If that one isn't marked, the key is
        // left to Qt.
        do {
            natural = tab ? natural->nextInFocusChain() : natural->previousInFocusChain();
        } while (natural && natural != focused && !isTabStop(natural, window));
        if (!natural || !SkipTraversalFocusNode::isMarked(natural))
            return false;
        QWidget *next = SkipTraversalFocusNode::nextInTraversal(focused, tab);
        if (next && next != focused)
            next->setFocus(tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Consumed even when no unmarked stop was found; otherwise Qt would go on to focus the
        // marked widget.
        return true;
    }
};

} // namespace

void SkipTraversalFocusNode::mark(QWidget *widget, bool skip)
{
    // Made once, at the first call, so the application object must exist by then; it owns the
    // filter.
    static SkipTraversalFilter *filter = [] {
        auto *f = new SkipTraversalFilter;
        f->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(f);
        return f;
    }();
    Q_UNUSED(filter);
    ui::setSkippedByTraversal(widget, skip);
}

bool SkipTraversalFocusNode::isMarked(const QWidget *widget)
{
    return ui::isSkippedByTraversal(widget);
}

// Returns the next unmarked tab stop in the same window, or null once the circular focus chain
// comes back to `from`, so `from` itself is never the result.
QWidget *SkipTraversalFocusNode::nextInTraversal(QWidget *from, bool forward)
{
    QWidget *window = from->window();
    QWidget *w = from;
    while (true) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return nullptr;
        if (isTabStop(w, window) && !isMarked(w))
            return w;
    }
}
