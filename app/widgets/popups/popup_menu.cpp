/*
 * Panels are not stored: items, opened steps and width limits are resolved into levels on each
 * query, and layout, hit testing, painting and screen reader texts start from that result. push()
 * adds a step and runs the motion from 0 to 1. pop() runs it backwards, and the step goes when
 * statusChanged() sees the end, so a closing panel stays resolved while it shrinks. A change of
 * steps or items must be followed by rebuild(), which drops cached pictures and state tied to row
 * numbers. Row numbers count a sub-menu's header, item indexes do not.
 */
#include "app/widgets/popups/popup_menu.h"
#include "app/icons/kit_glyphs.h"

#include "app/widgets/popups/popup_menu_accessible.h"

#include "app/icons/glyph_painter.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/box_shadow.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/motion/popup_springs.h"
#include "platform/ui/route/route.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace popupmenu {

// A sub-level starts at the width of the panel it opened from and may grow. With limits of 160 and
// 280, a step of width 200 gives a start of 200, a minimum of 224 and a maximum of 280. A step of
// width 260 gives a minimum of 291.2, and the maximum rises to the same value so that the range
// cannot invert.
std::vector<Level> resolveLevels(const QList<CommonPopupMenuItem> &items, const std::vector<Step> &steps,
                                 double minWidth, double maxWidth, const PopupMenuStyle &st)
{
    const double rootWidth = std::min(minWidth, maxWidth);
    std::vector<Level> levels{Level{items, std::nullopt, 0, rootWidth, rootWidth, maxWidth}};
    for (const Step &step : steps) {
        const Level &p = levels.back();
        // Steps hold plain indexes taken from an earlier state of the items, so each is checked
        // again. The first one that no longer fits also ends those after it, because they were
        // opened from its panel.
        if (step.index < 0 || step.index >= p.items.size() || !p.items[step.index].hasChildren())
            break;
        // The item is copied because p points into the vector, and push_back may move its
        // elements.
        const CommonPopupMenuItem item = p.items[step.index];
        const double start = std::max(step.width, p.minWidth);
        // The panel starts one padding above the opening row, so its header lands exactly on that
        // row: with a padding of 8 and a row at 56, the panel begins at 48 and the header at 56.
        // The clamp holds the panel inside the box when the row is scrolled partly out at the top.
        levels.push_back(Level{item.children, item, std::max(0.0, step.top - st.padding), start, 1.12 * start,
                               std::max(1.12 * start, maxWidth)});
    }
    return levels;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

const Glyph &chevronGlyph()
{
    static const Glyph glyph({GlyphPolyline{.vertices = {{.x = 8.75, .y = 5.5}, {.x = 15.25, .y = 12, .radius = 0.4},
                                                         {.x = 8.75, .y = 18.5}},
                                            .role = GlyphRole::line}},
                             true);
    return glyph;
}

const Glyph &checkGlyph()
{
    static const Glyph glyph({GlyphPolyline{.vertices = {{.x = 4.8, .y = 12.5}, {.x = 9.6, .y = 17.3}, {.x = 19.4, .y = 6.7}},
                                            .role = GlyphRole::line}});
    return glyph;
}

} // namespace popupmenu

// Holds the route back while a sub-menu is open and turns the refused pop into closing that
// sub-menu. The menu owns the guard, so a plain pointer to it is enough; the route may be
// destroyed first, hence the QPointer and the check before unregistering. The constructor needs a
// route that is not null.
class CommonPopupMenu::PopGuard final : public ui::PopEntry
{
public:
    PopGuard(CommonPopupMenu *menu, ui::Route *route)
        : _menu(menu)
        , _route(route)
    {
        route->registerPopEntry(this);
    }
    ~PopGuard() override
    {
        if (_route)
            _route->unregisterPopEntry(this);
    }
    // A sub-menu that is still closing counts as open, because its step stays until the motion
    // ends. A further pop during that time is refused as well, and CommonPopupMenu::pop() then
    // ignores it.
    [[nodiscard]] bool canPop() const override { return _menu->_steps.empty(); }
    void onPopInvoked(bool didPop, const std::any &) override
    {
        if (!didPop)
            _menu->pop();
    }
    [[nodiscard]] ui::Route *route() const { return _route; }

private:
    CommonPopupMenu *_menu;
    QPointer<ui::Route> _route;
};

// The style is kept by reference, so the object passed as st must outlive the menu.
CommonPopupMenu::CommonPopupMenu(QList<CommonPopupMenuItem> items, QWidget *parent, double minWidth, double maxWidth,
                                 const PopupMenuStyle &st)
    : View(parent)
    , _items(std::move(items))
    , _st(st)
    , _minWidth(minWidth)
    , _maxWidth(maxWidth)
{
    // Without tracking, Qt sends move events just while a button is held, and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    popupmenuaccessible::install();
    // Labels that are messages show in the language of the look, also
    // when the items were made before a switch.
    relabelItems(_items);
}

void CommonPopupMenu::relabelItems(QList<CommonPopupMenuItem> &items)
{
    for (CommonPopupMenuItem &item : items) {
        item.label = relabel(item.label);
        relabelItems(item.children);
    }
}

// Defaulted here because the header only declares PopGuard, and unique_ptr needs the complete type
// to delete it.
CommonPopupMenu::~CommonPopupMenu() = default;

void CommonPopupMenu::setItems(QList<CommonPopupMenuItem> items)
{
    _items = std::move(items);
    // The root is always resolved, so the size less one is the number of steps that still lead to
    // a panel. With two steps open and the second one's row gone, two levels remain and the steps
    // are cut to one.
    const std::size_t resolved = levels().size() - 1;
    if (_steps.size() > resolved)
        _steps.resize(resolved);
    ++_generation;
    rebuild();
}

std::vector<popupmenu::Level> CommonPopupMenu::levels() const
{
    return popupmenu::resolveLevels(_items, _steps, _minWidth, _maxWidth, _st);
}

// The controller is made at the first push or pop; until then the value getters answer 1, which is
// the state at rest. On opening, the frame (widths and the panels behind) uses the first 30 % of
// the motion, the fade of the rows the first 60 %, and the unfolding all of it.
void CommonPopupMenu::ensureController()
{
    if (_controller)
        return;
    using namespace ui::popupsprings;
    _controller = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _st.open, _st.close);
    // Set before the signals are connected, so this first value triggers neither a relayout nor
    // statusChanged().
    _controller->setValue(1);
    _frame = std::make_unique<ui::CurvedAnimation>(*_controller,
                                                   ui::curves::interval(0, 0.3, ui::curveOf(frameCurve())),
                                                   ui::curves::flipped(ui::curveOf(returnXCurve())));
    _reveal = std::make_unique<ui::CurvedAnimation>(*_controller,
                                                    ui::curves::interval(0, 0.6, ui::curves::cubic(0.215, 0.61, 0.355, 1)),
                                                    ui::curves::interval(0.5, 1, ui::curves::cubic(0.42, 0, 1, 1)));
    _unfold = std::make_unique<ui::CurvedAnimation>(*_controller, ui::curveOf(unfoldCurve()),
                                                    ui::curves::flipped(ui::curveOf(shrinkCurve())));
    connect(_controller.get(), &ui::Animation::valueChanged, this, [this] {
        // The size hint depends on the animated width and height, so each tick has to ask for a
        // new layout as well as a repaint.
        updateGeometry();
        update();
    });
    connect(_controller.get(), &ui::Animation::statusChanged, this, [this] { statusChanged(); });
}

double CommonPopupMenu::motion() const
{
    return _controller ? _controller->value() : 1;
}

double CommonPopupMenu::frameValue() const
{
    return _frame ? _frame->value() : 1;
}

double CommonPopupMenu::unfoldValue() const
{
    return _unfold ? _unfold->value() : 1;
}

double CommonPopupMenu::revealValue() const
{
    return _reveal ? _reveal->value() : 1;
}

// The index counts items, not rows. The order matters: the opening row is measured while its panel
// is still the top one, then the step is added, and the motion starts once the new levels are in
// place.
void CommonPopupMenu::push(int index)
{
    const std::vector<popupmenu::Level> all = levels();
    const popupmenu::Level &top = all.back();
    if (index < 0 || index >= top.items.size() || !top.items[index].hasChildren())
        return;
    if (!_guard) {
        if (ui::Route *route = ui::Route::of(this))
            _guard = std::make_unique<PopGuard>(this, route);
    }
    ensureController();
    const int row = index + (top.parent ? 1 : 0);
    // A menu without a size yet has no row to measure, so the step falls back to the top edge and
    // a width of 160.
    popupmenu::Step step{index, 0, 160};
    if (width() > 0 && height() > 0) {
        // Steps are kept relative to the box, without the room for the shadow: with margins of 20,
        // a row painted at 76 is stored as 56. Adding both paddings to the row's width gives back
        // the width of the whole panel.
        const QRectF r = rowRect(row).translated(-paintMargins().left(), -paintMargins().top());
        step.top = r.top();
        step.width = r.width() + 2 * _st.padding;
    }
    // Cleared before the value is set to 0 below. Otherwise a dismissed status reported at that
    // point would make statusChanged() remove the step that was just added.
    _closing = false;
    notifyPopupUnfold(this);
    _steps.push_back(step);
    _focusRow = -1;
    ++_generation;
    rebuild();
    _controller->setValue(0);
    _controller->forward();
}

// Only starts the closing motion. The step must stay until statusChanged() removes it, or the
// panel would vanish at once; a second call during the motion does nothing.
void CommonPopupMenu::pop()
{
    if (_steps.empty() || _closing)
        return;
    ensureController();
    _closing = true;
    _controller->reverse();
}

// Acts at the end of a closing motion and ignores a dismissed status that comes from resetting the
// value for an opening.
void CommonPopupMenu::statusChanged()
{
    if (_controller->status() != ui::AnimationStatus::dismissed || !_closing || _steps.empty())
        return;
    _closing = false;
    _steps.pop_back();
    _focusRow = -1;
    ++_generation;
    rebuild();
    // The panel below is now the top one and has to be drawn at rest; left at 0, it would show at
    // its start width and, if it is a sub-menu, folded down to its header.
    _controller->setValue(1);
}

void CommonPopupMenu::select(const std::function<void()> &action)
{
    // The action is copied first because popping the route may destroy the menu and whatever holds
    // the original. Nothing after the pop touches a member.
    const std::function<void()> run = action;
    if (ui::Route *route = ui::Route::of(this); route && route->isCurrent())
        route->navigator()->pop();
    if (run)
        run();
}

// Hover, press and scroll refer to rows of the old top panel and would point at the wrong rows in
// the new one. The pictures in _behind are keyed by level number alone, so they have to go as
// well.
void CommonPopupMenu::rebuild()
{
    _behind.clear();
    _scroll = 0;
    _hoverRow = -1;
    _pressedRow = -1;
    updateGeometry();
    update();
}

// The rows point into the level, which must outlive them; callers therefore keep the result of
// levels() in a local variable. In a sub-menu the header is row 0, so item 2 is row 3.
std::vector<CommonPopupMenu::Row> CommonPopupMenu::rowsOf(const popupmenu::Level &level) const
{
    std::vector<Row> rows;
    if (level.parent)
        rows.push_back(Row{&*level.parent, true, -1});
    for (int i = 0; i < level.items.size(); ++i)
        rows.push_back(Row{&level.items[i], false, i});
    return rows;
}

double CommonPopupMenu::rowHeight() const
{
    const QFontMetricsF metrics(look().textTheme().bodyMedium.font(look().textScale()));
    return 24 + std::max(metrics.height(), _st.glyph);
}

// The sums mirror the spacing in paintRow(): 12 before the content, 12 after an icon, and either
// 12 at the end or 8 on both sides of a trailing mark. If one changes without the other, labels
// get cut or leave a gap.
double CommonPopupMenu::rowWidth(const CommonPopupMenuItem &item, bool header) const
{
    const QFontMetricsF metrics(look().textTheme().bodyMedium.font(look().textScale()));
    const bool trailing = header || item.hasChildren() || item.checked.value_or(false);
    return 12 + (item.icon ? _st.glyph + 12 : 0) + std::ceil(metrics.horizontalAdvance(item.label))
           + (trailing ? 8 + _st.mark + 8 : 12);
}

// Both limits move from the start width as v goes from 0 to 1. With a start of 200, a minimum of
// 224 and a maximum of 280, v = 0.5 allows 212 to 240, so content of 230 gets 230 and content of
// 300 gets 240. At v = 0 the panel is exactly as wide as its start.
double CommonPopupMenu::panelWidth(const popupmenu::Level &level, double v) const
{
    double widest = 0;
    for (const Row &row : rowsOf(level))
        widest = std::max(widest, rowWidth(*row.item, row.header));
    const double intrinsic = widest + 2 * _st.padding;
    const double lo = level.startWidth + (level.minWidth - level.startWidth) * v;
    const double hi = level.startWidth + (level.maxWidth - level.startWidth) * v;
    return std::max(lo, std::min(intrinsic, hi));
}

// The header of a sub-menu keeps its full height and just the divider and items unfold. At 0 the
// panel is therefore one row high and covers the row that opened it; a value below 0 is held there
// too.
double CommonPopupMenu::panelHeight(const popupmenu::Level &level, double unfold) const
{
    const double rh = rowHeight();
    if (!level.parent)
        return 2 * _st.padding + rh * double(level.items.size());
    return 2 * _st.padding + rh + std::max(0.0, (_st.divider + rh * double(level.items.size())) * unfold);
}

// The box must hold all panels, not just the top one: a short sub-menu may end above the bottom of
// the panel behind it. Only the top level follows the motion. Rounding up keeps fractional sizes
// from losing a pixel.
QSizeF CommonPopupMenu::box() const
{
    const std::vector<popupmenu::Level> all = levels();
    double w = 0;
    double h = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool top = i + 1 == all.size();
        w = std::max(w, panelWidth(all[i], top ? frameValue() : 1));
        h = std::max(h, all[i].top + panelHeight(all[i], top ? unfoldValue() : 1));
    }
    return {std::ceil(w), std::ceil(h)};
}

// Reading entry 1 relies on cardShadows() returning at least two shadows.
QMargins CommonPopupMenu::paintMargins() const
{
    const int m = int(std::ceil(ui::shadowExtent(cardShadows(look())[1])));
    return {m, m, m, m};
}

QSizeF CommonPopupMenu::boxSize(QSizeF max) const
{
    return box().boundedTo(max);
}

QSize CommonPopupMenu::sizeHint() const
{
    const QMargins m = paintMargins();
    return box().toSize() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// Panels share the right edge of the box and grow to the left. With margins of 20 and a widget 340
// wide the box is 300 wide, so a panel of 200 starts at 120. An unknown level gives an empty
// rectangle.
QRectF CommonPopupMenu::panelRect(int level) const
{
    const std::vector<popupmenu::Level> all = levels();
    if (level < 0 || level >= int(all.size()))
        return {};
    const QMargins m = paintMargins();
    const double boxWidth = width() - m.left() - m.right();
    const bool top = level + 1 == int(all.size());
    const double w = panelWidth(all[std::size_t(level)], top ? frameValue() : 1);
    double h = panelHeight(all[std::size_t(level)], top ? unfoldValue() : 1);
    // A panel taller than the popup's room ends at the room's bottom and
    // scrolls.
    if (height() > 0)
        h = std::min(h, std::max(0.0, double(height() - m.bottom() - m.top()) - all[std::size_t(level)].top));
    return {m.left() + boxWidth - w, m.top() + all[std::size_t(level)].top, w, h};
}

// The natural height less the height that panelRect() has cut to the room: 400 in a room of 300
// leaves 100 to scroll. It follows the unfolding, so it can change during the motion.
double CommonPopupMenu::maxScroll() const
{
    const std::vector<popupmenu::Level> all = levels();
    const double natural = panelHeight(all.back(), unfoldValue());
    return std::max(0.0, natural - panelRect(int(all.size()) - 1).height());
}

void CommonPopupMenu::scrollBy(double dy)
{
    const double next = std::clamp(_scroll + dy, 0.0, maxScroll());
    if (next == _scroll)
        return;
    _scroll = next;
    // The rows have moved under a pointer that did not, so the old hover row is wrong until the
    // next mouse move.
    _hoverRow = -1;
    update();
}

int CommonPopupMenu::rowCount() const
{
    return int(rowsOf(levels().back()).size());
}

// This has to place rows just as paintPanel() does, including scroll offset and divider, or clicks
// would land beside what is drawn. The row number is not checked.
QRectF CommonPopupMenu::rowRect(int row) const
{
    const std::vector<popupmenu::Level> all = levels();
    const QRectF panel = panelRect(int(all.size()) - 1);
    const double rh = rowHeight();
    const bool sub = all.back().parent.has_value();
    double y = panel.top() + _st.padding + rh * row - _scroll;
    if (sub && row > 0)
        y += _st.divider;
    return {panel.left() + _st.padding, y, panel.width() - 2 * _st.padding, rh};
}

int CommonPopupMenu::rowAt(QPointF pos) const
{
    const std::vector<popupmenu::Level> all = levels();
    const QRectF panel = panelRect(int(all.size()) - 1);
    // Rows scrolled out of view still have rectangles outside the panel, and this check keeps them
    // from being hit. Padding and divider belong to no row and also give -1.
    if (!panel.contains(pos))
        return -1;
    for (int row = 0; row < rowCount(); ++row) {
        if (rowRect(row).contains(pos))
            return row;
    }
    return -1;
}

// Mouse and keyboard both end here. A row number out of range, such as the -1 of no focus, and a
// disabled row do nothing.
void CommonPopupMenu::activate(int row)
{
    const std::vector<popupmenu::Level> all = levels();
    const std::vector<Row> rows = rowsOf(all.back());
    if (row < 0 || row >= int(rows.size()))
        return;
    const Row &r = rows[std::size_t(row)];
    if (r.header)
        pop();
    else if (r.item->hasChildren())
        push(r.index);
    else if (r.item->onPressed)
        select(r.item->onPressed);
}

std::optional<CommonPopupMenu::RowReading> CommonPopupMenu::rowReading(int row) const
{
    // The rows point into the levels: they must outlive them.
    const std::vector<popupmenu::Level> all = levels();
    const std::vector<Row> rows = rowsOf(all.back());
    if (row < 0 || row >= int(rows.size()))
        return std::nullopt;
    const Row &r = rows[std::size_t(row)];
    if (r.header)
        return RowReading{.label = r.item->label, .header = true, .enabled = true};
    return RowReading{.label = r.item->label,
                      .enabled = r.item->enabled(),
                      .hasPopup = r.item->hasChildren(),
                      .checked = r.item->checked};
}

void CommonPopupMenu::moveFocus(int delta)
{
    const std::vector<popupmenu::Level> all = levels();
    const std::vector<Row> rows = rowsOf(all.back());
    const int n = int(rows.size());
    if (n == 0)
        return;
    int row = _focusRow;
    // Disabled rows are passed over, and the limit of n tries ends the search when no row can take
    // the focus.
    for (int tries = 0; tries < n; ++tries) {
        // Without a focused row, Down starts at the first and Up at the last. Otherwise the step
        // wraps round: among 4 rows, Up from row 0 gives (0 - 1 + 4) % 4 = 3.
        row = row < 0 ? (delta > 0 ? 0 : n - 1) : (row + delta + n) % n;
        if (rows[std::size_t(row)].header || rows[std::size_t(row)].item->enabled()) {
            _focusRow = row;
            // Keep the focused row in view.
            const QRectF panel = panelRect(int(levels().size()) - 1)
                                     .adjusted(0, _st.padding, 0, -_st.padding);
            // Scrolls just as far as needed: a row ending at 310 in a panel whose inner area ends
            // at 300 moves the content by 10.
            const QRectF r = rowRect(row);
            if (r.top() < panel.top())
                scrollBy(r.top() - panel.top());
            else if (r.bottom() > panel.bottom())
                scrollBy(r.bottom() - panel.bottom());
            update();
            popupmenuaccessible::focusMoved(this, row);
            return;
        }
    }
}

void CommonPopupMenu::paintRow(QPainter &painter, const Row &row, const QRectF &rect, bool top, double turns) const
{
    const CommonPopupMenuItem &item = *row.item;
    const bool enabled = row.header || item.enabled();
    QColor color = item.isDanger ? look().color(&colour::ColorScheme::error)
                                 : look().color(&colour::ColorScheme::onSurface);
    if (!enabled)
        color = popupmenu::withAlpha(color, 0.3);
    // Turns the item index back into a row number, because hover, press and focus are kept as row
    // numbers. It uses the top level's header, so the result is meaningful just when top is set,
    // as the condition below requires.
    const int index = row.header ? 0 : row.index + (levels().back().parent ? 1 : 0);
    if (top && enabled && (index == _hoverRow || index == _pressedRow || index == _focusRow)) {
        const QColor base = item.isDanger ? look().color(&colour::ColorScheme::error)
                                          : look().color(&colour::ColorScheme::onSurface);
        const double alpha = index == _pressedRow ? 0.12 : (item.isDanger ? 0.1 : 0.08);
        painter.fillPath(superellipsePath(rect, AppRadius::all(_st.rowRadius)), popupmenu::withAlpha(base, alpha));
    }
    const bool trailing = row.header || item.hasChildren() || item.checked.value_or(false);
    double x = rect.left() + 12;
    const double right = rect.right() - (trailing ? 8 : 12);
    if (item.icon) {
        paintGlyph(painter, QRectF(x, rect.center().y() - _st.glyph / 2, _st.glyph, _st.glyph),
                   *item.icon, 0, color);
        x += _st.glyph + 12;
    }
    // The label gives way to the mark and is elided when the panel's maximum width leaves too
    // little room for it.
    const double labelRight = trailing ? right - _st.mark - 8 : right;
    const QFont font = look().textTheme().bodyMedium.font(look().textScale());
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    const QRectF label(x, rect.top(), std::max(0.0, labelRight - x), rect.height());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     metrics.elidedText(item.label, Qt::ElideRight, label.width()));
    if (!trailing)
        return;
    const QRectF mark(right - _st.mark, rect.center().y() - _st.mark / 2, _st.mark,
                      _st.mark);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    painter.save();
    painter.translate(mark.center());
    if (row.header || item.hasChildren()) {
        // The header's chevron makes a quarter turn as the sub-menu unfolds. In a right-to-left
        // layout the glyph is mirrored, so it also has to turn the other way.
        painter.rotate((rtl ? -1 : 1) * turns * 360);
        if (rtl)
            painter.scale(-1, 1);
        paintGlyph(painter, QRectF(-_st.mark / 2, -_st.mark / 2, _st.mark, _st.mark),
                   kitglyphs::chevronForward(), 0, color);
    } else {
        paintGlyph(painter, QRectF(-_st.mark / 2, -_st.mark / 2, _st.mark, _st.mark),
                   kitglyphs::check(), 0, color);
    }
    painter.restore();
}

void CommonPopupMenu::paintPanel(QPainter &painter, const popupmenu::Level &level, const QRectF &panel, bool top,
                                 double unfold, double reveal) const
{
    const QPainterPath shape = superellipsePath(panel, AppRadius::all(_st.radius));
    const QColor surface = look().scheme().surfaceContainer != 0 ? look().color(&colour::ColorScheme::surfaceContainer)
                                                                 : look().color(&colour::ColorScheme::surface);
    painter.fillPath(shape, surface);
    painter.save();
    painter.setClipPath(shape);
    // The second clip leaves the padding free, so scrolled rows disappear before they reach the
    // panel's rounded edge.
    painter.setClipRect(panel.adjusted(0, _st.padding, 0, -_st.padding), Qt::IntersectClip);
    const double rh = rowHeight();
    const std::vector<Row> rows = rowsOf(level);
    double y = panel.top() + _st.padding - (top ? _scroll : 0);
    const double rowWidth = panel.width() - 2 * _st.padding;
    std::size_t first = 0;
    if (level.parent) {
        // The header is painted before the clip and opacity below are set, so it stays fully
        // visible while the items unfold and fade in.
        paintRow(painter, rows[0], QRectF(panel.left() + _st.padding, y, rowWidth, rh), top, 0.25 * unfold);
        y += rh;
        first = 1;
        const double block = (_st.divider + rh * double(level.items.size())) * std::max(0.0, unfold);
        // The rows keep their final places and are uncovered from the top as the block grows,
        // rather than being squeezed.
        painter.setClipRect(QRectF(panel.left(), y, panel.width(), block), Qt::IntersectClip);
        painter.setOpacity(painter.opacity() * std::clamp(reveal, 0.0, 1.0));
        painter.fillRect(QRectF(panel.left() + _st.padding, y + 8, rowWidth, 1),
                         look().color(&colour::ColorScheme::outlineVariant));
        y += _st.divider;
    }
    for (std::size_t i = first; i < rows.size(); ++i) {
        paintRow(painter, rows[i], QRectF(panel.left() + _st.padding, y, rowWidth, rh), top, 0);
        y += rh;
    }
    painter.restore();
}

void CommonPopupMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<popupmenu::Level> all = levels();
    const int n = int(all.size());
    const double frame = frameValue();
    const QColor veilColor = look().color(&colour::ColorScheme::surface);
    // Levels are painted from the root upwards, so each panel covers the ones it was opened from.
    for (int i = 0; i < n; ++i) {
        const int depth = n - 1 - i;
        const QRectF panel = panelRect(i);
        if (depth == 0) {
            for (const ui::BoxShadow &shadow : cardShadows(look(), frame))
                ui::paintBoxShadow(painter, panel, _st.radius, shadow);
            paintPanel(painter, all[std::size_t(i)], panel, true, unfoldValue(), revealValue());
            continue;
        }
        // Counts how many panels lie in front, with the top one counted by its motion. At a frame
        // value of 0.5 the next panel behind has 0.5 and a scale of 0.975, the one after it 1.5
        // and 0.925. At 0 the next panel is at full size and without a veil, so opening starts and
        // closing ends without a jump.
        const double a = depth - 1 + frame;
        const double s = std::max(0.0, 1 - 0.05 * a);
        // Step i was opened from level i, and each level below the top has such a step, since
        // resolving adds at most one level per step.
        const popupmenu::Step &opened = _steps[std::size_t(i)];
        // The panel shrinks towards its right edge at the height of the opening row. The step's
        // top is relative to the box, so the margin is added again.
        const QPointF pivot(panel.right(), paintMargins().top() + opened.top + rowHeight() / 2);
        QPixmap &body = _behind[i];
        // Rows behind the top panel do not change during the motion, so they are painted once and
        // then just scaled. The picture is made in device pixels: a panel of 200 by 100 at a ratio
        // of 2 needs 400 by 200.
        if (body.isNull()) {
            const qreal ratio = devicePixelRatioF();
            body = QPixmap((panel.size() * ratio).toSize());
            body.setDevicePixelRatio(ratio);
            body.fill(Qt::transparent);
            QPainter p(&body);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-panel.topLeft());
            paintPanel(p, all[std::size_t(i)], panel, false, 1, 1);
        }
        painter.save();
        painter.translate(pivot);
        painter.scale(s, s);
        painter.translate(-pivot);
        // The shadow weakens with depth, from full strength at 0 to two thirds at 1, and stays at
        // one sixth from 2.5 on.
        for (const ui::BoxShadow &shadow : cardShadows(look(), std::max(1.0 / 6, 1 - a / 3)))
            ui::paintBoxShadow(painter, panel, _st.radius, shadow);
        painter.drawPixmap(panel.topLeft(), body);
        // The veil adds 20 % of the surface colour per level and stops at 40 %, which it reaches
        // two levels down.
        painter.fillPath(superellipsePath(panel, AppRadius::all(_st.radius)),
                         popupmenu::withAlpha(veilColor, std::min(0.2 * a, 0.4)));
        painter.restore();
    }
}

void CommonPopupMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position());
    if (row != _hoverRow) {
        _hoverRow = row;
        update();
    }
}

bool CommonPopupMenu::onPanel(QPointF pos) const
{
    for (int i = 0; i < int(levels().size()); ++i) {
        if (panelRect(i).contains(pos))
            return true;
    }
    return false;
}

void CommonPopupMenu::mousePressEvent(QMouseEvent *event)
{
    // The room around the panels is the popup's outside.
    if (!onPanel(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    _pressedRow = rowAt(event->position());
    update();
}

void CommonPopupMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that began on a row is still handled here when it ends outside, so that the pressed
    // state is cleared.
    if (_pressedRow < 0 && !onPanel(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The pressed row is cleared before activate(), which may rebuild the panel or close the whole
    // popup. A row is chosen just when press and release hit the same one.
    const int row = std::exchange(_pressedRow, -1);
    update();
    if (row >= 0 && row == rowAt(event->position()))
        activate(row);
}

void CommonPopupMenu::wheelEvent(QWheelEvent *event)
{
    if (maxScroll() <= 0 || !onPanel(event->position())) {
        event->ignore();
        return;
    }
    // Qt reports 120 for one notch of a common wheel, which scrolls by one row. The sign is turned
    // because a positive delta means scrolling up, towards a smaller offset; pixel deltas are used
    // directly when there are any.
    const double dy = event->pixelDelta().isNull() ? -event->angleDelta().y() / 120.0 * rowHeight()
                                                   : -double(event->pixelDelta().y());
    scrollBy(dy);
    event->accept();
}

void CommonPopupMenu::leaveEvent(QEvent *)
{
    _hoverRow = -1;
    update();
}

void CommonPopupMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        moveFocus(1);
        break;
    case Qt::Key_Up:
        moveFocus(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate(_focusRow);
        break;
    case Qt::Key_Back:
        // maybePop() asks the guard first, so Back closes an open sub-menu before the popup
        // itself.
        if (ui::Route *route = ui::Route::of(this); route && route->isCurrent())
            route->navigator()->maybePop();
        break;
    default:
        View::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CommonPopupMenu::hideEvent(QHideEvent *event)
{
    View::hideEvent(event);
    popupmenuaccessible::closed(this);
}

void CommonPopupMenu::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    popupmenuaccessible::opened(this);
    // The route is looked up when the menu is shown, as it may not be inside one when constructed.
    // If none is found here, push() tries again before it opens a sub-menu.
    if (!_guard) {
        if (ui::Route *route = ui::Route::of(this))
            _guard = std::make_unique<PopGuard>(this, route);
    }
}

// The cached panels hold the old colours and fonts, and row sizes depend on the font, so both are
// made anew.
void CommonPopupMenu::lookChanged()
{
    rebuild();
}
