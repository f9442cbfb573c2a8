/*
 * Draws the outbound mode choices and turns taps into mode requests. A tap travels from a ModeRow
 * through the group's callback to the setup action and moves nothing by itself. The card changes
 * when the watched mode comes back through setContent and setMode, which marks the selected row
 * and places the highlight or starts its slide. Tap targets, painted rows and highlight take their
 * boxes from rowRect, and the colours follow the same fractional position as the highlight's box.
 */
#include "app/views/dashboard/setup/outbound_mode.h"
#include "app/views/dashboard/dashboard_style.h"

#include "app/icons/glyph_painter.h"
#include "app/icons/icon_theme.h"
#include "app/l10n/l10n.h"
#include "app/actions/setup_action.h"
#include "app/views/dashboard/dashboard_metrics.h"
#include "app/views/dashboard/setup/outbound_mode_content.h"
#include "app/icons/setup_glyphs.h"
#include "app/widgets/accessibility/accessibility.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace outboundmode {

[[nodiscard]] QString labelOf(Mode mode)
{
    // Rule leaves the switch and shares the final return, so a value outside the enumerators still
    // gets a label.
    const AppLocalizations &texts = currentAppLocalizations();
    switch (mode) {
    case Mode::global:
        return texts.global();
    case Mode::direct:
        return texts.direct();
    case Mode::rule:
        break;
    }
    return texts.rule();
}

[[nodiscard]] const Glyph &glyphOf(Mode mode)
{
    switch (mode) {
    case Mode::global:
        return setupglyphs::globalBubble();
    case Mode::direct:
        return setupglyphs::directArcs();
    case Mode::rule:
        break;
    }
    return setupglyphs::ruleList();
}

} // namespace outboundmode

ModeRow::ModeRow(Mode mode, ModeRows *rows)
    : Control(rows)
    , _mode(mode)
{
    setAccessibleLabel(outboundmode::labelOf(mode));
    KitAccessibility::setRole(this, QAccessible::RadioButton);
    KitAccessibility::setSelected(this, false);
    // The row reports the tap and does not select itself; selection waits for setMode. With the
    // group as context object the connection ends when the group is destroyed.
    connect(this, &ui::Control::clicked, rows, [this, rows] {
        if (rows->_onSelect)
            rows->_onSelect(_mode);
    });
}

void ModeRow::setSelected(bool selected)
{
    _selected = selected;
    KitAccessibility::setSelected(this, selected);
}

ModeRows::ModeRows(std::function<void(Mode)> onSelect, QWidget *parent)
    : View(parent)
    , _onSelect(std::move(onSelect))
{
    // The three rows are one group of exclusive choices.
    KitAccessibility::setRole(this, QAccessible::Grouping);
    // Index i is the mode's place in kOutboundModes, the number modeIndexOf returns. The
    // highlight's position, rowRect and the colour functions depend on this shared order.
    for (size_t i = 0; i < kOutboundModes.size(); ++i)
        _rows[i] = new ModeRow(kOutboundModes[i], this);
    // The row boxes depend on the dashboard metrics through pillInset, so layout is started from
    // here as well as from resizeEvent.
    onScope<DashboardWidgetMetrics>([this](double) { layOutRows(); }, 0.0);
}

// Defined here because the unique_ptr's deleter needs AnimationController as a complete type, and
// the header only declares it.
ModeRows::~ModeRows() = default;

void ModeRows::setMode(Mode mode)
{
    const double target = modeIndexOf(mode);
    for (ModeRow *row : _rows)
        row->setSelected(row->mode() == mode);
    _mode = mode;
    if (!_placed) {
        _placed = true;
        _from = _to = target;
        update();
        return;
    }
    // Compared with the slide's goal and not with position(): a repeated update for the same mode
    // lets a running slide finish instead of restarting it.
    if (target == _to)
        return;
    // Must be read before _to changes, since position() uses both ends. A slide from 0 to 2 cut
    // off at value 0.5 stands at 1, so a change back to rule runs from 1 to 0 without a jump.
    _from = position();
    _to = target;
    // Made at the first slide: by then the rows sit under the window's
    // frame ticker.
    if (!_slide) {
        _slide = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultOutboundMode.slide);
        connect(_slide.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    }
    // The controller runs from 0 to 1 and position() maps that onto _from and _to. It has to be
    // rewound, because a finished slide leaves it at 1.
    _slide->setValue(0);
    _slide->animateTo(1, defaultOutboundMode.slide, ui::curves::easeInOutCubic());
    update();
}

double ModeRows::position() const
{
    // At rest the answer is _to, whatever value the controller still holds.
    if (!_slide || !_slide->isRunning())
        return _to;
    return _from + (_to - _from) * _slide->value();
}

bool ModeRows::isSliding() const
{
    return _slide && _slide->isRunning();
}

double ModeRows::gap() const
{
    return look().mAp(4);
}

double ModeRows::pillInset() const
{
    // The cast is needed because DashboardMetrics::of takes a non-const widget. The smaller value
    // wins, so the highlight never sits further in than the card's own inset.
    return std::min(look().mAp(8), DashboardMetrics::of(const_cast<ModeRows *>(this)).inset());
}

double ModeRows::rowHeight() const
{
    // The inset comes off once, for the bottom edge, as the first row starts at y 0. With height
    // 160, inset 8 and gap 4 a row is (152 - 8) / 3 = 48 high; the rows start at 0, 52 and 104 and
    // the last ends at 152.
    return modeRowHeightOf(height() - pillInset(), gap());
}

// A fractional index gives a box between two rows: with rows 48 high and gap 4, index 0.5 starts
// at y 26. The width stops at 0 when the card is narrower than both insets.
QRectF ModeRows::rowRect(double index) const
{
    const double p = pillInset();
    const double r = rowHeight();
    return {p, index * (r + gap()), std::max(0.0, width() - 2 * p), r};
}

QRectF ModeRows::highlightRect() const
{
    if (rowHeight() <= 0 || modeIndexOf(_mode) < 0)
        return {};
    return rowRect(position());
}

void ModeRows::layOutRows()
{
    for (size_t i = 0; i < _rows.size(); ++i) {
        const QRectF rect = rowRect(double(i));
        // Rounding outwards makes the tap target cover the whole painted row when its edges fall
        // between pixels.
        _rows[i]->setGeometry(rect.toAlignedRect());
        // A row without height is hidden, so it offers no tap target while paintEvent draws
        // nothing.
        _rows[i]->setVisible(rect.height() > 0);
    }
    update();
}

void ModeRows::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOutRows();
}

void ModeRows::paintEvent(QPaintEvent *)
{
    const double r = rowHeight();
    if (r <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const colour::ColorScheme &scheme = look().scheme();
    const DashboardMetrics metrics = DashboardMetrics::of(this);
    const double inset = pillInset();
    const double radius = metrics.innerRadiusOf(r, inset);
    const ui::BorderRadius corners{radius, radius, radius, radius};
    const double t = position();

    // Filled before the rows, so that icons and labels lie on top of the highlight.
    if (modeIndexOf(_mode) >= 0)
        p.fillPath(ui::superellipsePath(rowRect(t), corners), highlightColorsAt(scheme, t).background);

    const double iconBox = IconTheme::of(this).size.value_or(24);
    const double iconSide = 18;
    // Adds what the pill inset lacks of the card's inset. With 16 and 8 the padding is 8, and the
    // icon box starts 8 + 8 = 16 from the edge.
    const double padding = std::max(0.0, metrics.inset() - inset);
    const ui::TextStyle style = look().textTheme().bodyMedium;
    p.setFont(style.font(look().textScale()));
    for (size_t i = 0; i < kOutboundModes.size(); ++i) {
        const QRectF row = rowRect(double(i));
        const QColor fg = rowForegroundAt(scheme, int(i), t);
        const QRectF content = row.adjusted(padding, 0, -padding, 0);
        // The icon is centred in its box: in a box of 24 it starts 3 in, and the label starts at
        // 24 + 8 = 32.
        const QRectF icon(content.left() + (iconBox - iconSide) / 2, row.center().y() - iconSide / 2, iconSide,
                          iconSide);
        paintGlyph(p, icon, outboundmode::glyphOf(kOutboundModes[i]), 0, fg);
        const QRectF text(content.left() + iconBox + 8, row.top(), std::max(0.0, content.width() - iconBox - 8),
                          row.height());
        p.setPen(fg);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(outboundmode::labelOf(kOutboundModes[i]), Qt::ElideRight,
                                              int(std::floor(text.width()))));
    }
}

OutboundMode::OutboundMode(QWidget *parent, std::function<void(Mode)> chosen)
    : DashboardCard([] { return currentAppLocalizations().outboundMode(); }, setupglyphs::branches(), 2, parent)
    , _rows(new ModeRows([chosen = std::move(chosen)](Mode mode) {
        // The callback is empty by default, and calling an empty std::function would throw.
        if (chosen)
            chosen(mode);
    }))
{
    frame()->setContent(_rows, DashboardCardFrame::Placement::fill);
    frame()->setFill(look().mAp(8), true);
}

void OutboundMode::setContent(Mode mode)
{
    _rows->setMode(mode);
}

void OutboundMode::lookChanged()
{
    DashboardCard::lookChanged();
    // The constructor's value was worked out for the former look, so it is computed and passed
    // again.
    frame()->setFill(look().mAp(8), true);
}

DashboardCardBinding outboundModeCard(Screen &page, QWidget *parent)
{
    // The callback lives in the card and may outlast the page, hence the guarded pointer.
    auto *card = new OutboundMode(parent, [page = QPointer<Screen>(&page)](Mode mode) {
        if (page)
            page->action(setupActionProvider)->changeMode(mode);
    });
    return {card, [card](cells::Ref &ref) { card->setContent(outboundModeContent(ref)); }};
}
