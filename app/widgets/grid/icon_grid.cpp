/*
 * Shows a long list of icons with labels as tiles, but keeps shown tiles only for the rows near
 * the visible area. updateTiles is the centre: it works out the wanted index range, moves tiles
 * that left it to the spare list, gives them to indexes that entered it, and places them. Content
 * changes, resizes, showing and moves of the ancestors below the scroll area lead there. A tile
 * knows its index and item; its callbacks go back to the grid, which looks up the url and tells
 * its own listener. Until the route has settled, the range has no look-ahead.
 */
#include "app/widgets/grid/icon_grid.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/pictures/painted_target_icon.h"
#include "app/widgets/popups/tooltip.h"
#include "app/widgets/text/text_block.h"

#include "platform/colour/color_scheme.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// How far a press may wander before it is no tap and no long press.
constexpr double kSlop = 8;

// The rounded square of a tile, drawn once per look, state and pixel ratio:
// a set of thousands of icons scrolls through the same few pictures.
QPixmap squarePicture(const IconGridStyle &st, const QColor &fill, const std::optional<QColor> &border,
                      double ratio)
{
    // What the pixels depend on. `bordered` is kept apart from the border colour because a missing
    // border is stored as 0, which a fully transparent border could equal.
    struct Key
    {
        QRgb fill;
        QRgb border;
        bool bordered;
        double ratio;
        double side;
        double radius;
        double width;
        bool operator==(const Key &) const = default;
    };
    static std::vector<std::pair<Key, QPixmap>> cache;
    const Key key{fill.rgba(), border ? border->rgba() : 0, border.has_value(), ratio,
                  st.squareSide, st.squareRadius, st.currentBorder};
    for (const auto &[k, picture] : cache) {
        if (k == key)
            return picture;
    }
    QPixmap picture(QSize(int(std::ceil(st.squareSide * ratio)), int(std::ceil(st.squareSide * ratio))));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, st.squareSide, st.squareSide);
    QPainterPath path;
    path.addRoundedRect(square, st.squareRadius, st.squareRadius);
    painter.fillPath(path, fill);
    if (border) {
        // A pen is centred on its path, so the outline moves in by half its width to stay within
        // the picture; a border of 2 insets by 1 and shortens the radius by 1.
        const double w = st.currentBorder;
        painter.setPen(QPen(*border, w));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square.adjusted(w / 2, w / 2, -w / 2, -w / 2), st.squareRadius - w / 2,
                                st.squareRadius - w / 2);
    }
    painter.end();
    // A handful of looks and states at most; an old look's pictures go.
    if (cache.size() >= 16)
        cache.erase(cache.begin());
    cache.emplace_back(key, picture);
    return picture;
}

} // namespace

IconGridTile::IconGridTile(QWidget *parent, const IconGridStyle &st)
    : Control(parent)
    , _st(st)
{
    KitAccessibility::installKitInterfaces();
    KitAccessibility::setRole(this, QAccessible::Button);
    _icon = new PaintedTargetIcon(this, int(std::lround(st.iconSide)));
    _tooltip = new Tooltip(this);
}

IconGridTile::~IconGridTile() = default;

void IconGridTile::setItem(int index, const IconGridItem &item, bool isCurrent, bool deletable)
{
    // Set before the early return, as neither is painted: the same item can move to another index
    // or become deletable, and the callbacks must use the present values.
    _index = index;
    _deletable = deletable;
    if (item == _item && isCurrent == _current)
        return;
    const bool newUrl = item.url != _item.url;
    _item = item;
    _current = isCurrent;
    if (newUrl)
        _icon->setUrl(_item.url);
    _shownLabelWidth = -1;
    _tooltip->setMessage(_item.label);
    setAccessibleLabel(_item.label);
    KitAccessibility::setSelected(this, _current);
    update();
}

QRectF IconGridTile::squareRect() const
{
    return {(width() - _st.squareSide) / 2, 0, _st.squareSide, _st.squareSide};
}

QPoint IconGridTile::iconTopLeft() const
{
    const QRectF square = squareRect();
    const double inset = (_st.squareSide - _st.iconSide) / 2;
    return QRectF(square.x() + inset, square.y() + inset, _st.iconSide, _st.iconSide).toRect().topLeft();
}

void IconGridTile::routeSettled()
{
    _icon->routeSettled();
}

namespace {

// `text` on one line in `font`, as drawText lays out one line.
std::unique_ptr<QTextLayout> lineLayout(QString text, const QFont &font, QWidget *tile)
{
    // One line: a line break reads as a space.
    for (QChar &c : text) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    auto layout = std::make_unique<QTextLayout>(text, font, tile);
    QTextOption option;
    option.setTextDirection(tile->layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        // Far wider than a tile, so the text stays on one line; the caller compares its natural
        // width with the tile instead.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

} // namespace

const QTextLayout &IconGridTile::labelLayout()
{
    // The layout is kept between paints and rebuilt when the width differs or a change of item,
    // font, direction or look has set the stored width to -1.
    if (!_labelLayout || _shownLabelWidth != width()) {
        // The font as a painter on this tile takes it.
        const QFont font(labelFont().resolve(this->font()), this);
        // Most labels fit: laid out whole, they are shaped once; one that
        // does not (or ends in spaces, which a line's width leaves out) is
        // cut with an ellipsis first.
        const QString &label = _item.label;
        _labelLayout.reset();
        if (!label.isEmpty() && !label.back().isSpace()) {
            _labelLayout = lineLayout(label, font, this);
            if (_labelLayout->lineCount() == 0 || _labelLayout->lineAt(0).naturalTextWidth() > width())
                _labelLayout.reset();
        }
        // An empty label comes here too and yields an empty layout, so the reference returned
        // below has an object behind it; paintLabel then draws nothing.
        if (!_labelLayout)
            _labelLayout = lineLayout(QFontMetrics(labelFont()).elidedText(label, Qt::ElideRight, width()), font, this);
        _shownLabelWidth = width();
    }
    return *_labelLayout;
}

void IconGridTile::paintLabel(QPainter &painter, const QRectF &box)
{
    const QTextLayout &layout = labelLayout();
    if (layout.text().isEmpty() || layout.lineCount() == 0)
        return;
    const QTextLine line = layout.lineAt(0);
    // Centred in the box and cut by it where it reaches beyond, as drawText
    // with Qt::AlignHCenter places one line.
    const double natural = line.naturalTextWidth();
    const QRectF bounds(box.x() + (box.width() - natural) / 2, box.y(), natural, line.ascent() + line.descent());
    // Saving and clipping are left out for a line that fits. The height counts as well: a tile too
    // short for its label cuts it below.
    const bool clip = !box.contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    line.draw(&painter, QPointF(box.x() + (box.width() - line.horizontalAdvance()) / 2, box.y()));
    if (clip)
        painter.restore();
}

const QFont &IconGridTile::labelFont()
{
    if (!_labelFont) {
        const ui::Look &lk = look();
        _labelFont = lk.textTheme().bodySmall.font(lk.textScale());
    }
    return *_labelFont;
}

void IconGridTile::lookChanged()
{
    Control::lookChanged();
    _labelFont.reset();
    _shownLabelWidth = -1;
    update();
}

void IconGridTile::changeEvent(QEvent *event)
{
    // The label is laid out in the tile's font and direction.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        _labelFont.reset();
        _shownLabelWidth = -1;
        update();
    }
    Control::changeEvent(event);
}

void IconGridTile::paintEvent(QPaintEvent *)
{
    const ui::Look &lk = look();
    QPainter painter(this);
    const QRectF square = squareRect();
    std::optional<QColor> border;
    if (_current)
        border = lk.color(&colour::ColorScheme::primary);
    else if (state().focusVisible)
        border = lk.color(&colour::ColorScheme::outline);
    const QColor fill = lk.color(state().hovered || state().pressed ? &colour::ColorScheme::surfaceContainerHigh
                                                                    : &colour::ColorScheme::surfaceContainer);
    painter.drawPixmap(square.topLeft(), squarePicture(_st, fill, border, devicePixelRatioF()));
    _icon->paint(painter, iconTopLeft());
    const ui::TextStyle &style = lk.textTheme().bodySmall;
    painter.setFont(labelFont());
    painter.setPen(style.color.value_or(lk.color(&colour::ColorScheme::onSurface)));
    const double top = square.bottom() + _st.labelGap;
    paintLabel(painter, QRectF(0, top, width(), std::max(0.0, height() - top)));
}

// Ends the wait for a long press, if there is one. The object is deleted through the event loop
// and the pointer cleared at once, which mouseMoveEvent reads as nothing pending.
void IconGridTile::cancelLongPress()
{
    if (_pendingLongPress)
        _pendingLongPress->deleteLater();
    _pendingLongPress = nullptr;
}

void IconGridTile::activate()
{
    if (_longPressed)
        return;
    if (onSelect)
        onSelect(_index);
}

void IconGridTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        _longPressed = false;
        _pressAt = event->position();
        cancelLongPress();
        if (_deletable) {
            auto *pending = new QObject(this);
            _pendingLongPress = pending;
            ui::FrameTicker::of(this).singleShot(_st.longPress, pending, [this, pending] {
                pending->deleteLater();
                _pendingLongPress = nullptr;
                _longPressed = true;
                // Checked again because setItem may have changed _deletable, and the index, since
                // the press.
                if (onDelete && _deletable)
                    onDelete(_index);
            });
        }
    }
    Control::mousePressEvent(event);
    event->accept();
}

void IconGridTile::mouseMoveEvent(QMouseEvent *event)
{
    // Distance is the sum of both axes: 4 across and 4 down is 8 and still waits, 5 and 4 is 9 and
    // cancels.
    if (_pendingLongPress && (event->position() - _pressAt).manhattanLength() > kSlop)
        cancelLongPress();
    Control::mouseMoveEvent(event);
}

void IconGridTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        // The right button deletes on release, and only inside the tile, so dragging off before
        // letting go calls it off. The base class does not see this release.
        if (_deletable && onDelete && rect().contains(event->position().toPoint()))
            onDelete(_index);
        return;
    }
    if (event->button() == Qt::LeftButton)
        cancelLongPress();
    // A long press that asked to delete selects nothing on its release.
    Control::mouseReleaseEvent(event);
    // Cleared after the base class has handled the release, so an activate() coming from it still
    // finds the flag set.
    _longPressed = false;
}

void IconGridTile::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Menu) && _deletable && onDelete) {
        onDelete(_index);
        event->accept();
        return;
    }
    Control::keyPressEvent(event);
}

IconGrid::IconGrid(QWidget *parent, const IconGridStyle &st)
    : View(parent)
    , _st(st)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

IconGrid::~IconGrid()
{
    // Its callback lays out tiles: it goes first.
    _settled.reset();
}

void IconGrid::setContent(IconGridContent content)
{
    if (content == _content)
        return;
    const bool relayout = content.items.size() != _content.items.size();
    _content = std::move(content);
    // A tile whose index still shows its icon keeps it (its label, frame and
    // deleting follow); the others are handed to the indexes whose icon
    // they hold, else re-pointed: a search that narrows the list moves the
    // icons still shown instead of loading each tile's picture again.
    for (auto it = _shown.begin(); it != _shown.end();) {
        if (it->first >= _content.items.size() || _content.items[it->first].url != it->second->item().url) {
            _spare.push_back(it->second);
            it = _shown.erase(it);
        } else {
            const IconGridItem &item = _content.items[it->first];
            it->second->setItem(it->first, item, item.url == _content.current, _content.deletable);
            ++it;
        }
    }
    if (relayout)
        updateGeometry();
    // Needed even when the count is unchanged: the tiles put aside above have yet to get an index
    // or be hidden.
    updateTiles();
}

// The fewest columns that keep tiles within maxTileWidth. With a maximum of 80 and spacing 10,
// width 350 gives 360 / 90 = 4 columns of exactly 80, and width 360 gives 4.11, hence 5 columns of
// 64. The small subtraction stops rounding noise in an exact fit from adding a column.
int IconGrid::columnsFor(int width) const
{
    const double step = _st.maxTileWidth + _st.spacing;
    return std::max(1, int(std::ceil((width + _st.spacing) / step - 1e-9)));
}

double IconGrid::rowHeight() const
{
    const ui::Look &lk = look();
    return lineHeightOf(lk.textTheme().bodySmall, lk.textScale()) + _st.rowExtra;
}

QRect IconGrid::tileRect(int index) const
{
    return tileRectIn(index, columnsFor(width()), rowHeight());
}

// Index 7 in three columns is row 2, column 1. Both edges are rounded on their own instead of the
// width, so errors do not add up along a row and a gap is off by a pixel at most.
QRect IconGrid::tileRectIn(int index, int columns, double rowHeight) const
{
    const double tileWidth = (width() - _st.spacing * (columns - 1)) / columns;
    const int row = index / columns;
    const int column = index % columns;
    const double left = column * (tileWidth + _st.spacing);
    const double top = row * (rowHeight + _st.spacing);
    const QPointF topLeft(left, top);
    const QPointF bottomRight(left + tileWidth, top + rowHeight);
    return QRectF(QPointF(std::round(topLeft.x()), std::round(topLeft.y())),
                  QPointF(std::round(bottomRight.x()), std::round(bottomRight.y())))
        .toRect();
}

int IconGrid::heightForWidth(int width) const
{
    const qsizetype count = _content.items.size();
    if (count == 0)
        return 0;
    const int columns = columnsFor(width);
    // Division rounding up: 10 items in 4 columns make (10 + 3) / 4 = 3 rows, with 2 gaps between
    // them.
    const qsizetype rows = (count + columns - 1) / columns;
    return int(std::ceil(rows * rowHeight() + (rows - 1) * _st.spacing));
}

QSize IconGrid::sizeHint() const
{
    const int w = int(_st.maxTileWidth * 4 + _st.spacing * 3);
    return {w, heightForWidth(w)};
}

QSize IconGrid::minimumSizeHint() const
{
    return {int(_st.maxTileWidth), 0};
}

QList<IconGridTile *> IconGrid::tiles() const
{
    QList<IconGridTile *> out;
    for (const auto &[index, tile] : _shown)
        out.append(tile);
    return out;
}

IconGridTile *IconGrid::tileAt(int index) const
{
    const auto it = _shown.find(index);
    return it == _shown.end() ? nullptr : it->second;
}

// The part of the grid that needs tiles, in its own coordinates. Under a scroll area it is the
// viewport's rectangle, so a grid whose first 500 units are scrolled away starts at 500; with none
// it is the whole grid. The final intersection is empty when the grid lies wholly outside, and
// then no tiles stay shown.
QRect IconGrid::wantedArea() const
{
    QRect area = rect();
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up)) {
            QWidget *viewport = scroll->viewport();
            area = QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
            break;
        }
    }
    // Rows beyond the edges are prepared only once the route has settled, which keeps the first
    // showing to what can be seen.
    if (routeSettled())
        area.adjust(0, -int(_st.lookAhead), 0, int(_st.lookAhead));
    return area & rect();
}

IconGridTile *IconGrid::makeTile()
{
    if (!_spare.empty()) {
        IconGridTile *tile = _spare.back();
        _spare.pop_back();
        return tile;
    }
    auto *tile = new IconGridTile(this, _st);
    // The settled callback runs over the tiles there are at that moment, so one built later is
    // told here.
    if (routeSettled())
        tile->routeSettled();
    // The url is looked up when the tile is used, not when it is made, because tiles move between
    // indexes and the list may have shrunk since.
    tile->onSelect = [this](int index) {
        if (index >= 0 && index < _content.items.size() && onSelect)
            onSelect(_content.items[index].url);
    };
    tile->onDelete = [this](int index) {
        if (_content.deletable && index >= 0 && index < _content.items.size() && onDelete)
            onDelete(_content.items[index].url);
    };
    return tile;
}

void IconGrid::updateTiles()
{
    const qsizetype count = _content.items.size();
    // An empty area leaves first at 0 and last at -1, so the loops below put every shown tile
    // aside and place none.
    const QRect area = count == 0 || width() <= 0 ? QRect() : wantedArea();
    int first = 0;
    int last = -1;
    // Read once: each tile's box needs them, and the row height asks the look.
    const int columns = columnsFor(width());
    const double height = rowHeight();
    if (!area.isEmpty()) {
        // A row and the gap under it make one step. With a step of 100, four columns and an area
        // from 250 to 549, rows 2 to 5 are wanted: indexes 8 to 23, or fewer where the list ends.
        const double step = height + _st.spacing;
        const int firstRow = std::max(0, int(std::floor(area.top() / step)));
        const int lastRow = int(std::floor(area.bottom() / step));
        first = firstRow * columns;
        last = int(std::min<qsizetype>(count - 1, qsizetype(lastRow + 1) * columns - 1));
    }
    // Tiles that left the range are handed on to the indexes that entered it.
    for (auto it = _shown.begin(); it != _shown.end();) {
        if (it->first < first || it->first > last) {
            _spare.push_back(it->second);
            it = _shown.erase(it);
        } else {
            ++it;
        }
    }
    // The spare tiles by the icon they hold: an index entering the range
    // takes one that shows its icon already (scrolling back, a list that
    // moved), so only tiles of new icons are re-pointed.
    std::unordered_multimap<QString, std::size_t> spareByUrl;
    std::vector<int> missing;
    for (int index = first; index <= last; ++index) {
        if (!_shown.contains(index))
            missing.push_back(index);
    }
    if (!missing.empty()) {
        for (std::size_t i = 0; i < _spare.size(); ++i)
            spareByUrl.emplace(_spare[i]->item().url, i);
    }
    // Tiles handed on repaint as one: each would add its own box to the
    // window's dirty region, and a screenful of them is one grid update.
    const bool gathered = !missing.empty() && updatesEnabled();
    // `gathered` is false when updates were already off, so the end of this method does not switch
    // on what someone else switched off.
    if (gathered)
        setUpdatesEnabled(false);
    std::vector<int> unmatched;
    for (const int index : missing) {
        const auto found = spareByUrl.find(_content.items[index].url);
        if (found == spareByUrl.end()) {
            unmatched.push_back(index);
            continue;
        }
        // The map holds positions in _spare, which stay valid because a taken tile leaves a null
        // behind until the loop is done.
        IconGridTile *tile = std::exchange(_spare[found->second], nullptr);
        spareByUrl.erase(found);
        _shown[index] = tile;
    }
    // Must come before makeTile, which takes the last spare and would otherwise hand out a null.
    std::erase(_spare, nullptr);
    for (const int index : unmatched)
        _shown[index] = makeTile();
    for (int index = first; index <= last; ++index) {
        IconGridTile *tile = _shown[index];
        const IconGridItem &item = _content.items[index];
        // Tiles that stayed are set as well, since the current url, deleting and their place may
        // have changed; setItem returns early when nothing painted differs.
        tile->setItem(index, item, item.url == _content.current, _content.deletable);
        tile->setGeometry(tileRectIn(index, columns, height));
        tile->show();
    }
    for (IconGridTile *tile : _spare) {
        // Hiding a focused widget makes Qt pass the focus on along the tab chain; taking it to the
        // grid first keeps it here.
        if (tile->hasFocus())
            setFocus();
        tile->hide();
    }
    if (gathered)
        setUpdatesEnabled(true);
}

// When the grid sits inside a scrolled page, scrolling moves that page and not the grid within it,
// so the grid gets no event of its own. Filters of the old chain come off first, as the parents
// may have changed. The viewport is watched too, because the walk stops only at the scroll area
// itself.
void IconGrid::watchAncestors()
{
    for (const QPointer<QObject> &watched : _watched) {
        if (watched)
            watched->removeEventFilter(this);
    }
    _watched.clear();
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea *>(up))
            break;
        up->installEventFilter(this);
        _watched.emplace_back(up);
    }
}

bool IconGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        watchAncestors();
    return View::event(event);
}

bool IconGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        updateTiles();
    return View::eventFilter(watched, event);
}

void IconGrid::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    updateTiles();
}

void IconGrid::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    if (!_settled) {
        _settled = std::make_unique<ui::RouteSettled>(this, [this] {
            for (const auto &[index, tile] : _shown)
                tile->routeSettled();
            // Spares are told too, since they are handed out later without being told again.
            for (IconGridTile *tile : _spare)
                tile->routeSettled();
            updateTiles();
        });
        _settled->start();
    }
    // A new parent higher up the chain sends no ParentChange to the grid, so the chain is walked
    // again at each show.
    watchAncestors();
    updateTiles();
}
