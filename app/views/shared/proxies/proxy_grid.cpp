/*
 * Shows groups of proxy cards as a painted list in which each row is a group header or a run of
 * cards, so that large groups need no widget per card. New content rebuilds the row model, and the
 * rows in view decide which cards watch their cells. A changed value goes into the live map, may
 * start a cross-fade and repaints its card; the row painter reads keys, live values, fades and
 * entrances back from the grid when it draws. One ticker drives the spinner, the fades and the
 * entrances, and stops when none is left. Arrow keys are caught on the canvas and move the focus
 * between cards, delay parts and headers.
 */
#include "app/views/shared/proxies/proxy_grid.h"
#include "app/views/shared/proxies/proxies_style.h"
#include "app/widgets/style/proxy_style.h"
#include "app/widgets/style/feedback_style.h"

#include "app/l10n/l10n.h"
#include "app/actions/proxies_action.h"
#include "app/views/shared/proxies/proxies_list_content.h"
#include "app/views/shared/proxies/select_group_proxy.h"
#include "app/widgets/feedback/loading.h"
#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/cells_widgets/keyed_parts.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/motion/spring.h"
#include "platform/ui/controls/view.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

// One row per run of `columns` cards of one group.
class ProxyGridModel final : public QAbstractListModel
{
public:
    // Group and first are indexes into the content's groups and proxies, so a row is valid only
    // for the content it was built from. A header row keeps a count of 0, which makes loops over
    // its cards do nothing.
    struct Row
    {
        int group = 0;
        int first = 0;
        int count = 0;
        // The group's header, or its run of cards number `run`.
        bool header = false;
        int run = 0;
    };

    using QAbstractListModel::QAbstractListModel;

    void reset(const ProxyGridContent &content)
    {
        beginResetModel();
        _rows.clear();
        _headers.clear();
        _names.clear();
        _extent = content.rowExtent;
        _headerExtent = content.headerExtent;
        // At least one column, since the count divides below and is the step of the loop.
        const int columns = std::max(1, content.columns);
        // Counted ahead so that the row vector is allocated once. The division rounds up: 7
        // proxies in 3 columns give (7 + 2) / 3 = 3 rows, plus one if the group has a header.
        std::size_t rows = 0;
        for (const ProxyGridGroup &group : content.groups)
            rows += (group.header ? 1 : 0) + std::size_t((group.proxies.size() + columns - 1) / columns);
        _rows.reserve(rows);
        _names.reserve(std::size_t(content.groups.size()));
        for (int g = 0; g < content.groups.size(); ++g) {
            _names.push_back(content.groups[g].name);
            if (content.groups[g].header) {
                _headers.insert(g, int(_rows.size()));
                _rows.push_back({.group = g, .header = true});
            }
            const auto n = int(content.groups[g].proxies.size());
            // For 7 proxies in 3 columns this makes runs 0, 1 and 2, starting at proxies 0, 3 and
            // 6 with 3, 3 and 1 cards.
            for (int first = 0, run = 0; first < n; first += columns, ++run)
                _rows.push_back({g, first, std::min(columns, n - first), false, run});
        }
        endResetModel();
    }

    // Row extents changed, rows did not.
    void setExtents(double extent, double headerExtent)
    {
        // Equal extents emit nothing, so views are not asked to measure the rows again.
        if (extent == _extent && headerExtent == _headerExtent)
            return;
        _extent = extent;
        _headerExtent = headerExtent;
        if (!_rows.empty())
            emit dataChanged(index(0), index(int(_rows.size()) - 1), {PaintedList::ExtentRole});
    }

    [[nodiscard]] int headerRowOf(int group) const { return _headers.value(group, -1); }
    // Made when asked: a group of 10,000 cards needs no key per row until
    // its rows are painted. A line break cannot end a run's number: no card
    // key is like it.
    [[nodiscard]] QString keyOf(int i) const
    {
        // The key is built from the group's name and the run within it, not from the row number,
        // so "Auto" run 2 keeps its key when a group above it collapses or grows.
        const Row &r = row(i);
        const QString &name = _names[std::size_t(r.group)];
        return r.header ? name + QStringLiteral("\nheader") : name + QLatin1Char('\n') + QString::number(r.run);
    }

    [[nodiscard]] const Row &row(int i) const { return _rows[std::size_t(i)]; }
    [[nodiscard]] int count() const { return int(_rows.size()); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(_rows.size()))
            return {};
        // The list learns a row's identity, its height and whether it is pinned through these
        // roles; header rows are the pinned ones.
        switch (role) {
        case PaintedList::KeyRole:
            return keyOf(index.row());
        case PaintedList::ExtentRole:
            return _rows[std::size_t(index.row())].header ? _headerExtent : _extent;
        case PaintedList::PinnedRole:
            return _rows[std::size_t(index.row())].header;
        default:
            return {};
        }
    }

private:
    std::vector<Row> _rows;
    std::vector<QString> _names;
    QHash<int, int> _headers;
    double _extent = 0;
    double _headerExtent = 0;
};

namespace proxygrid {

class RowPainter final : public PaintedRowPainter
{
public:
    explicit RowPainter(ProxyGrid *grid)
        : _grid(grid)
    {
    }

    [[nodiscard]] double measure(const QModelIndex &index, double, const ui::Look &) const override
    {
        return _grid->isHeaderRow(index.row()) ? _grid->content().headerExtent : _grid->content().rowExtent;
    }

    void paint(QPainter &painter, const QModelIndex &index, const PaintedRowState &state,
               const ui::Look &look) const override
    {
        const int row = index.row();
        if (const PaintedRowPainter *header = headerOf(row)) {
            header->paint(painter, index, state, look);
            return;
        }
        // The clip's bounds are empty when the painter has no clip; then every column is drawn
        // instead of none.
        const QRectF clip = painter.clipBoundingRect();
        // Card rectangles are in canvas coordinates while the painter and the hit test work from
        // the row's own top, so the row's top is taken off again.
        const double top = _grid->cardRect(row, 0).top();
        for (int column = 0; column < _grid->cardCount(row); ++column) {
            const QRectF cell = _grid->cardRect(row, column).translated(0, -top);
            if (!clip.isEmpty() && !clip.intersects(cell))
                continue;
            const std::optional<ProxyCardContent> content = _grid->contentOf(row, column);
            if (!content)
                continue;
            // No motion means the card is at rest and is drawn without a save and restore.
            const std::optional<ChildPaint> motion = _grid->cellMotion(row, column);
            // A card still waiting for its staggered start is wholly transparent and costs no
            // painting.
            if (motion && motion->opacity <= 0)
                continue;
            if (motion) {
                painter.save();
                // Multiplied with the painter's opacity, so one already set for the row is kept.
                painter.setOpacity(painter.opacity() * motion->opacity);
                painter.translate(motion->offset);
            }
            _grid->cardPainter().paint(painter, *content, cell, _grid->paintOf(content->key.id(), state, column),
                                       look);
            if (motion)
                painter.restore();
        }
    }

    [[nodiscard]] int partAt(const QModelIndex &index, QSizeF size, QPointF at, const ui::Look &look) const override
    {
        const int row = index.row();
        if (const PaintedRowPainter *header = headerOf(row))
            return header->partAt(index, size, at, look);
        const double top = _grid->cardRect(row, 0).top();
        for (int column = 0; column < _grid->cardCount(row); ++column) {
            const QRectF cell = _grid->cardRect(row, column).translated(0, -top);
            if (!cell.contains(at))
                continue;
            const std::optional<ProxyCardContent> content = _grid->contentOf(row, column);
            if (content) {
                // The delay part can be hit only while it shows the untested glyph or a value.
                // During a running or queued test a press there falls through to the card and
                // selects the proxy.
                const DelayShown shown = delayShownOf(content->live);
                const bool pressable = shown == DelayShown::untested || shown == DelayShown::value;
                // The hit area is the delay's box grown by the reach of the focus ring. It lies
                // within the card, so it is tested before the card part is returned.
                const QRectF delay = _grid->cardPainter()
                                         .layout(*content, cell.size(), look)
                                         .delay.adjusted(-defaultProxyCard.ringOutX, -defaultProxyCard.ringOutY,
                                                         defaultProxyCard.ringOutX, defaultProxyCard.ringOutY)
                                         .translated(cell.topLeft());
                if (pressable && delay.contains(at))
                    return ProxyGrid::delayPart(column);
            }
            return ProxyGrid::cardPart(column);
        }
        // The gaps between cards and the unused end of a short run belong to no part.
        return -1;
    }

    [[nodiscard]] std::vector<int> focusParts(const QModelIndex &index, double width,
                                              const ui::Look &look) const override
    {
        if (const PaintedRowPainter *header = headerOf(index.row()))
            return header->focusParts(index, width, look);
        // The order here is card, then delay, column by column. A delay part is listed even while
        // its test is busy; activating it then does nothing.
        std::vector<int> parts;
        for (int column = 0; column < _grid->cardCount(index.row()); ++column) {
            parts.push_back(ProxyGrid::cardPart(column));
            parts.push_back(ProxyGrid::delayPart(column));
        }
        return parts;
    }

    void activate(const QModelIndex &index, int part) const override
    {
        if (const PaintedRowPainter *header = headerOf(index.row()))
            header->activate(index, part);
        else
            _grid->activatePart(index.row(), part);
    }

    [[nodiscard]] QString toolTip(const QModelIndex &index, int part) const override
    {
        if (const PaintedRowPainter *header = headerOf(index.row()))
            return header->toolTip(index, part);
        const std::optional<ProxyCardContent> content =
            _grid->contentOf(index.row(), ProxyGrid::columnOfPart(part));
        if (!content)
            return {};
        // A delay that is already a value or a picture of a test gets no tip; the icon alone needs
        // words. A card's tip appears only when its second line is cut.
        if (ProxyGrid::isDelayPart(part))
            return delayShownOf(content->live) == DelayShown::untested ? currentAppLocalizations().delayTest()
                                                                       : QString();
        const QSizeF size = _grid->cardRect(index.row(), ProxyGrid::columnOfPart(part)).size();
        const ui::Look &look = _grid->gridLook();
        return _grid->cardPainter().secondLineCut(*content, size, look) ? ProxyCardPainter::secondLineOf(*content)
                                                                        : QString();
    }

    [[nodiscard]] QString accessibleName(const QModelIndex &index, int part) const override
    {
        if (const PaintedRowPainter *header = headerOf(index.row()))
            return header->accessibleName(index, part);
        const std::optional<ProxyCardContent> content =
            _grid->contentOf(index.row(), ProxyGrid::columnOfPart(part));
        if (!content)
            return {};
        if (!ProxyGrid::isDelayPart(part))
            return content->key.proxy.name;
        // The name follows the stored delay and not the phase, so a card being tested again still
        // reads its last result.
        return content->live.delay ? delayTextOf(*content->live.delay) : currentAppLocalizations().delayTest();
    }

    // A card reads its type and, once tested, its delay after its name.
    [[nodiscard]] QString accessibleDescription(const QModelIndex &index, int part) const override
    {
        if (const PaintedRowPainter *header = headerOf(index.row()))
            return header->accessibleDescription(index, part);
        const std::optional<ProxyCardContent> content =
            _grid->contentOf(index.row(), ProxyGrid::columnOfPart(part));
        if (!content || ProxyGrid::isDelayPart(part))
            return {};
        QStringList words{content->key.proxy.type};
        if (content->key.cardType == ProxyCardType::expand && !content->live.desc.isEmpty())
            words.append(content->live.desc);
        if (content->live.delay)
            words.append(delayTextOf(*content->live.delay));
        // An empty type would leave a stray comma at the start of the joined text.
        words.removeAll(QString());
        return words.join(QStringLiteral(", "));
    }

private:
    // The header painter of a header row; null for a cards row.
    [[nodiscard]] const PaintedRowPainter *headerOf(int row) const
    {
        // Also null for a header row while no header painter is set. Such a row then takes the
        // path of the cards, where its count of 0 yields nothing to draw, hit or focus.
        return _grid->isHeaderRow(row) ? _grid->headerPainter() : nullptr;
    }

    ProxyGrid *_grid;
};

} // namespace proxygrid

// The busy indicator's picture `t` into its run: a step of 650 ms per
// shape, springing from one shape to the next, a quarter turn a step and a
// whole turn every 4666 ms, as the kit's indicator moves.
SpinnerFrame ProxyGrid::spinnerAt(std::chrono::microseconds elapsed)
{
    // Made once and shared by all grids: the curve from 0 to 1 is the same for each step.
    static const ui::SpringSimulation spring(CommonCircleLoading::spring(), 0, 1,
                                             defaultLoading.springVelocity);
    const double t = double(elapsed.count()) / 1e6;
    const double step = double(defaultLoading.minimumStep.count()) / 1000;
    // With steps of 650 ms, 1.5 s is two whole steps and 0.2 s into the third, so the spring is
    // read at 0.2 s.
    const auto steps = qint64(std::floor(t / step));
    // A spring can swing past its end; the clamp holds the shape change within its range.
    const double progress = std::clamp(spring.x(t - double(steps) * step), 0.0, 1.0);
    const double period = double(defaultLoading.rotationPeriod.count()) / 1000;
    const double turn = std::fmod(t / period, 1.0);
    // At the end of a step the progress has added nearly 90 degrees, which is what the next step's
    // base starts with, so the angle runs on without a jump. At 1.5 s the base is 90 + 180 = 270
    // and the slow turn adds about 116.
    return {.shapeIndex = int(steps % defaultLoading.shapeCount),
            .progress = progress,
            .angle = 90 * progress + std::fmod(90.0 + 90.0 * double(steps), 360.0) + 360 * turn};
}

ProxyGrid::ProxyGrid(QWidget *parent, ScrollController *controller)
    : PaintedList(parent, controller)
    , _model(new ProxyGridModel(this))
{
    setPainter(std::make_shared<proxygrid::RowPainter>(this));
    setModel(_model);
    setSurface(std::nullopt);
    // The canvas is the grid's one tab stop.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    // The filter sees key presses before the canvas handles them, which lets the arrow keys move
    // between cards.
    canvas()->installEventFilter(this);
    // A still picture of the indicator while motion is reduced.
    _spinner = {.shapeIndex = 0, .progress = 1, .angle = 180};
    // Scrolling changes which cards are watched, so each report of the rows in view goes straight
    // to the sync.
    onRowsInView([this](RowExtentIndex::Range range) { syncParts(range); });
}

ProxyGrid::~ProxyGrid()
{
    // The watchers' callbacks use the grid's maps and its ticker, so they are dropped while the
    // grid's members still exist.
    _parts.reset();
}

const ui::Look &ProxyGrid::gridLook() const
{
    // The canvas is the kit's view the rows are painted on.
    return static_cast<const ui::View *>(canvas())->look();
}

cells::ProviderContainer &ProxyGrid::container()
{
    return cells::containerOf(this);
}

bool ProxyGrid::sameRows(const ProxyGridContent &a, const ProxyGridContent &b)
{
    // Column counts of 0 and 1 lay out alike and count as equal. Extents and paddings are left
    // out, because they move rows without changing what the rows hold.
    return a.groups == b.groups && a.cardType == b.cardType && std::max(1, a.columns) == std::max(1, b.columns);
}

void ProxyGrid::setContent(ProxyGridContent content)
{
    if (content == _content)
        return;
    // Compared before the move below, while the old content is still there.
    const bool rebuild = !sameRows(content, _content);
    _content = std::move(content);
    setContentPadding(_content.topPadding, _content.bottomPadding);
    // When only sizes changed, the watchers, live values and running fades stay, and the rows are
    // just measured and drawn again.
    if (!rebuild) {
        _model->setExtents(_content.rowExtent, _content.headerExtent);
        relayoutRows();
        canvas()->update();
        return;
    }
    // Keys, places and live values of the old rows go; the cards in view are
    // read again below.
    if (_parts)
        _parts->sync({});
    _places.clear();
    // The index of all cards holds row and column numbers of the old rows; it is built again at
    // the next lookup that needs it.
    _index.reset();
    _live.clear();
    _fades.clear();
    // Rows are indexes into the stored groups, so the model must be rebuilt from the content just
    // stored before any card is looked up again.
    _model->reset(_content);
    // Entrances of rows that went (a collapsed group) end with them.
    if (!_entering.isEmpty()) {
        // Making a key for each row is work that only pays while an entrance is running, hence the
        // check around it.
        QSet<QString> keys;
        for (int r = 0; r < _model->count(); ++r)
            keys.insert(_model->keyOf(r));
        for (auto it = _entering.begin(); it != _entering.end();)
            it = keys.contains(it.key()) ? std::next(it) : _entering.erase(it);
    }
    relayoutRows();
    // The row numbers may be the same as before while the cards in them differ, so the sync is
    // called here and does not wait for a scroll.
    syncParts(rowsInView());
    canvas()->update();
}

void ProxyGrid::setHeaderPainter(std::shared_ptr<const PaintedRowPainter> painter)
{
    _headerPainter = std::move(painter);
    canvas()->update();
}

bool ProxyGrid::isHeaderRow(int row) const
{
    return row >= 0 && row < _model->count() && _model->row(row).header;
}

int ProxyGrid::groupOfRow(int row) const
{
    return row >= 0 && row < _model->count() ? _model->row(row).group : -1;
}

int ProxyGrid::runOfRow(int row) const
{
    return row >= 0 && row < _model->count() ? _model->row(row).run : 0;
}

int ProxyGrid::headerRowOf(int group) const
{
    return _model->headerRowOf(group);
}

void ProxyGrid::setEnteringGroup(std::optional<QString> group)
{
    if (group == _enteringGroup)
        return;
    _enteringGroup = std::move(group);
    // Forgetting which rows have entered lets a group play again when it is expanded a second
    // time. Entrances already running are left to finish.
    _entered.clear();
}

std::optional<ChildPaint> ProxyGrid::cellMotion(int row, int column) const
{
    // None means that the card is drawn at rest. The check for running entrances comes first, so
    // ordinary painting builds no row key here.
    if (_entering.isEmpty() || isHeaderRow(row) || row < 0 || row >= _model->count())
        return std::nullopt;
    const auto it = _entering.constFind(_model->keyOf(row));
    if (it == _entering.constEnd())
        return std::nullopt;
    const auto elapsed = ui::FrameTicker::of(const_cast<ProxyGrid *>(this)).now() - *it;
    // The start time is shared by the row; the delay and the slide come from the run and the
    // column, which staggers the cards. A delay of 40 ms makes that card's motion end 340 ms after
    // the row's start.
    const CardEntrance entrance = cardEntrance(runOfRow(row), column, std::max(1, _content.columns));
    // The visible motion takes the 300 ms after the delay.
    if (elapsed >= std::chrono::microseconds(entrance.delay + 300ms))
        return std::nullopt;
    return FadeSlideEnterBox::paintAfter(elapsed, entrance.delay, entrance.slide);
}

std::optional<ProxyCardKey> ProxyGrid::cardAt(int row, int column) const
{
    if (row < 0 || row >= _model->count() || column < 0)
        return std::nullopt;
    const ProxyGridModel::Row &r = _model->row(row);
    // This also turns header rows away, whose count is 0.
    if (column >= r.count)
        return std::nullopt;
    // The row's first proxy plus the column gives the index: in a row that starts at proxy 3,
    // column 1 is proxy 4.
    const ProxyGridGroup &group = _content.groups[r.group];
    return ProxyCardKey{.groupName = group.name,
                        .groupType = group.type,
                        .proxy = group.proxies[r.first + column],
                        .cardType = _content.cardType,
                        .testUrl = group.testUrl};
}

int ProxyGrid::cardCount(int row) const
{
    return row >= 0 && row < _model->count() ? _model->row(row).count : 0;
}

QRectF ProxyGrid::cardRect(int row, int column) const
{
    // The row's top comes from the list, so the result is in canvas coordinates and can be used
    // for repaints as it is.
    return cellRect(_content, canvas()->width(), rowRect(row).top(), column, layoutDirection());
}

QRectF ProxyGrid::cellRect(const ProxyGridContent &content, double width, double top, int column,
                           Qt::LayoutDirection direction)
{
    const int columns = std::max(1, content.columns);
    const double inner = std::max(0.0, width - 2 * content.sidePadding);
    // There is one gap fewer than columns. With a width of 400, side padding 16, 2 columns and a
    // gap of 8, the inner width is 368, a cell is 180 and column 1 starts at 204.
    const double cell = std::max(0.0, (inner - defaultProxyGrid.gap * (columns - 1)) / columns);
    // The row extent includes the gap below the cards, so the card is that much shorter than its
    // row.
    const double height = std::max(0.0, content.rowExtent - defaultProxyGrid.gap);
    double x = content.sidePadding + column * (cell + defaultProxyGrid.gap);
    // Mirrored within the full width: the cell at 204 moves to 400 - 204 - 180 = 16, where column
    // 0 would otherwise be.
    if (direction == Qt::RightToLeft)
        x = width - x - cell;
    return QRectF(x, top, cell, height);
}

std::optional<std::pair<int, int>> ProxyGrid::placeOf(const QString &id) const
{
    // Cards near the view are found here, so updates to them do not cause the index of all cards
    // to be built.
    if (const auto it = _places.constFind(id); it != _places.constEnd())
        return std::pair{it->row, it->column};
    // Built at the first lookup outside the watched rows and kept until new rows arrive. It holds
    // an entry per card id, which is why it is not made ahead.
    if (!_index) {
        // A name twice in one group is one card to the cells; the first
        // place keeps it.
        _index.emplace();
        for (int row = 0; row < _model->count(); ++row) {
            const ProxyGridModel::Row &r = _model->row(row);
            const ProxyGridGroup &group = _content.groups[r.group];
            for (int column = 0; column < r.count; ++column)
                _index->insert(group.name + QLatin1Char('.') + group.proxies[r.first + column].name,
                               std::pair{row, column});
        }
    }
    const auto it = _index->constFind(id);
    if (it == _index->constEnd())
        return std::nullopt;
    return *it;
}

std::optional<ProxyCardContent> ProxyGrid::contentOf(int row, int column) const
{
    std::optional<ProxyCardKey> key = cardAt(row, column);
    if (!key)
        return std::nullopt;
    ProxyCardContent content{.key = std::move(*key)};
    // A card without a live entry keeps the defaults: not selected, not pinned and untested.
    if (const auto it = _live.constFind(content.key.id()); it != _live.constEnd())
        content.live = *it;
    return content;
}

std::size_t ProxyGrid::watchedCards() const
{
    return _parts ? _parts->size() : 0;
}

ProxyCardPaint ProxyGrid::paintOf(const QString &id, const PaintedRowState &state, int column) const
{
    // A focused part of 0 is shown on the first card, which is also where moveFocus counts it.
    // Hovering the delay part keeps the whole card hovered, but pressing it does not press the
    // card.
    ProxyCardPaint paint{
        .hovered = state.hoveredPart == cardPart(column) || state.hoveredPart == delayPart(column),
        .pressed = state.pressedPart == cardPart(column),
        .focused = state.focusedPart == cardPart(column) || (column == 0 && state.focusedPart == 0),
        .delayHovered = state.hoveredPart == delayPart(column),
        .delayPressed = state.pressedPart == delayPart(column),
        .delayFocused = state.focusedPart == delayPart(column),
        .spinner = _spinner,
    };
    // Without an entry the paint keeps its defaults, no old picture and a fade of 1, so the delay
    // part is drawn once.
    if (const auto it = _fades.constFind(id); it != _fades.constEnd()) {
        const auto now = ui::FrameTicker::of(this).now();
        const double length = double(std::chrono::microseconds(defaultProxyGridFade.fade).count());
        // With a fade of 300 ms, a frame 150 ms after the start gives 0.5. The clamp covers a
        // frame that comes after the end but before tick has removed the entry.
        const double t = std::clamp(double((now - it->start).count()) / length, 0.0, 1.0);
        paint.from = it->from;
        paint.fade = ui::curves::easeInOutCubic()(t);
    }
    return paint;
}

void ProxyGrid::activatePart(int row, int part)
{
    const std::optional<ProxyCardKey> key = cardAt(row, columnOfPart(part));
    if (!key)
        return;
    cells::ProviderContainer &cells = container();
    // The card part selects the proxy in its group; only the delay part goes on to the test below.
    if (!isDelayPart(part)) {
        selectGroupProxy(cells, key->groupName, key->groupType, key->proxy.name);
        return;
    }
    const ProxyCardLive live = _live.value(key->id());
    // The phase is checked again here because the keyboard can reach a delay part that the pointer
    // cannot hit. A test that is queued or running is not started a second time.
    const DelayShown shown = delayShownOf(live);
    if (shown != DelayShown::untested && shown != DelayShown::value)
        return;
    cells::spawn(cells.read(proxiesActionProvider)->proxyDelayTest(key->proxy, key->testUrl),
                 QStringLiteral("delay test of %1").arg(key->proxy.name));
}

bool ProxyGrid::rowSeparated(int) const
{
    return false;
}

void ProxyGrid::showEvent(QShowEvent *event)
{
    PaintedList::showEvent(event);
    // Content set while the grid was hidden opened no watchers, so they are opened now that it is
    // visible.
    syncParts(rowsInView());
}

// A hidden grid (a tab page out of sight) watches nothing.
void ProxyGrid::hideEvent(QHideEvent *event)
{
    PaintedList::hideEvent(event);
    syncParts({});
}

void ProxyGrid::syncParts(RowExtentIndex::Range range)
{
    // For a hidden grid the range is emptied and the rest of the function closes the watchers and
    // drops their values. Without watchers there is nothing to close, so none are created just for
    // that.
    if (!isVisible()) {
        if (!_parts)
            return;
        range = {};
    }
    if (!_parts) {
        // The first callback reads one card and the second schedules a flush when something
        // changed. They are made once and find the current cards through the places map, so
        // scrolling does not replace them.
        _parts = std::make_unique<cells::KeyedParts<QString>>(
            container(),
            [this](const QString &id, cells::Ref &ref) {
                const auto it = _places.constFind(id);
                if (it != _places.constEnd())
                    liveChanged(id, proxyCardLive(ref, it->key));
            },
            [this] {
                // The flush waits until after the frame, and the watchers may have been dropped by
                // then, hence the check inside.
                ui::FrameTicker::of(this).addPostFrameCallback(
                    [this] {
                        if (_parts)
                            _parts->flush();
                    },
                    this);
            });
    }
    // Entrances take the range itself, without the extra rows added below, and must be recorded
    // before the ticking is updated at the end.
    startEntrances(range);
    std::vector<QString> ids;
    QHash<QString, Place> places;
    if (!range.empty()) {
        // One more row on each side is watched, so a short scroll meets cards whose values are
        // already read: rows 4 to 9 in view watch rows 3 to 10.
        const int first = std::max(0, range.first - 1);
        const int last = std::min(_model->count() - 1, range.last + 1);
        for (int row = first; row <= last; ++row) {
            for (int column = 0; column < cardCount(row); ++column) {
                std::optional<ProxyCardKey> key = cardAt(row, column);
                // The column stays below the row's card count, so the key is always present here.
                QString id = key->id();
                // A name twice in one group is one card to the cells; the
                // first place keeps it.
                if (places.contains(id))
                    continue;
                ids.push_back(id);
                places.insert(std::move(id), Place{row, column, std::move(*key)});
            }
        }
    }
    // Set before the parts open: a part reads its card's key at once.
    _places = std::move(places);
    // Cards that stay in the list are still watched; ids that left are closed, and the loop below
    // then removes what was kept for them.
    _parts->sync(ids);
    // Values of cards that left are read again when they come back.
    for (auto it = _live.begin(); it != _live.end();) {
        if (_parts->contains(it.key())) {
            ++it;
            continue;
        }
        _fades.remove(it.key());
        it = _live.erase(it);
    }
    // A running test or a fade may have left with its card, or an entrance may have begun, so the
    // ticker is started or stopped to match.
    updateTicking();
}

void ProxyGrid::startEntrances(RowExtentIndex::Range range)
{
    // With reduced motion no entrance is recorded, and the cards appear in place.
    if (!_enteringGroup || range.empty() || ui::reduceMotion())
        return;
    // Rows that come into view in the same sync share one start time.
    const auto now = ui::FrameTicker::of(this).now();
    for (int row = std::max(0, range.first); row <= std::min(_model->count() - 1, range.last); ++row) {
        const ProxyGridModel::Row &r = _model->row(row);
        if (r.header || _content.groups[r.group].name != *_enteringGroup)
            continue;
        const QString &key = _model->keyOf(row);
        // A row plays once per expansion: scrolled away and back, it is still in this set and
        // stays at rest.
        if (_entered.contains(key))
            continue;
        _entered.insert(key);
        _entering.insert(key, now);
    }
}

void ProxyGrid::liveChanged(const QString &id, const ProxyCardLive &live)
{
    const auto it = _live.find(id);
    if (it != _live.end() && *it == live)
        return;
    // The delay part cross-fades from what it showed; a card read for the
    // first time has nothing to fade from.
    if (it != _live.end() && !ui::reduceMotion() &&
        (delayShownOf(*it) != delayShownOf(live) || it->delay != live.delay))
        _fades.insert(id, Fade{*it, ui::FrameTicker::of(this).now()});
    // A delay result on a card already shown is news a reader hears at once
    // (the card's name, type and delay or timeout); a card read for the
    // first time tells nothing new.
    const bool result = it != _live.end() && delayShownOf(live) == DelayShown::value
                        && (delayShownOf(*it) != DelayShown::value || it->delay != live.delay);
    // Stored only now, because the fade and the result above compare the new values with the old
    // ones through the iterator.
    _live.insert(id, live);
    repaintCard(id);
    updateTicking();
    if (result) {
        // Announced after the new values are stored, since the spoken texts are read back from
        // them. The card part is named, not the delay part, so that the name and the type are
        // heard too.
        if (const auto place = placeOf(id))
            announce(place->first, cardPart(place->second));
    }
}

void ProxyGrid::repaintCard(const QString &id)
{
    const auto place = placeOf(id);
    if (!place)
        return;
    canvas()->update(cardRect(place->first, place->second).toAlignedRect());
}

void ProxyGrid::repaintDelay(const QString &id)
{
    const auto place = placeOf(id);
    if (!place)
        return;
    // The delay's height on the card depends on the card type and the line heights, so it is taken
    // from the layout that painted it.
    const std::optional<ProxyCardContent> content = contentOf(place->first, place->second);
    if (!content)
        return;
    // Only a strip over the card's width is repainted, which keeps a spinner's frames cheap. Its 4
    // px above and below take in the focus ring and the hover disc.
    const QRectF cell = cardRect(place->first, place->second);
    const QRectF delay = _cardPainter.layout(*content, cell.size(), gridLook()).delay;
    // The old picture of a cross-fade may be wider than the new one.
    canvas()->update(QRectF(cell.left(), cell.top() + delay.top() - 4, cell.width(), delay.height() + 8)
                         .toAlignedRect());
}

void ProxyGrid::updateTicking()
{
    bool running = false;
    for (const ProxyCardLive &live : std::as_const(_live)) {
        if (live.phase == DelayTestPhase::running) {
            running = true;
            break;
        }
    }
    // With reduced motion the ticker never runs, so a running test shows the still indicator set
    // in the constructor.
    const bool wanted = (running || !_fades.isEmpty() || !_entering.isEmpty()) && !ui::reduceMotion();
    if (!wanted) {
        if (_ticker)
            _ticker->stop();
        return;
    }
    if (!_ticker) {
        _ticker = std::make_unique<ui::Ticker>(ui::FrameTicker::of(this), [this](ui::FrameTime) { tick(); });
        // Set once, when the ticker is made. Later starts count from the same moment, and all
        // cards of the grid show the same frame of the indicator.
        _spinStart = ui::FrameTicker::of(this).now();
    }
    if (!_ticker->isActive())
        _ticker->start();
}

void ProxyGrid::tick()
{
    const auto now = ui::FrameTicker::of(this).now();
    _spinner = spinnerAt(now - _spinStart);
    for (auto it = _live.constBegin(); it != _live.constEnd(); ++it) {
        // Only the cards under test need the new spinner frame; the others are not touched.
        if (it->phase == DelayTestPhase::running)
            repaintDelay(it.key());
    }
    for (auto it = _fades.begin(); it != _fades.end();) {
        // The repaint is asked for before the entry is removed, so a fade that has just ended gets
        // one last frame in which only the new picture is drawn.
        repaintDelay(it.key());
        if (now - it->start >= std::chrono::microseconds(defaultProxyGridFade.fade))
            it = _fades.erase(it);
        else
            ++it;
    }
    if (!_entering.isEmpty()) {
        // Entrances move whole cards, so the canvas is repainted rather than single cards. As with
        // the fades, this comes before finished rows are removed, and the last frame shows them at
        // rest.
        canvas()->update();
        for (auto it = _entering.begin(); it != _entering.end();)
            it = now - *it >= std::chrono::microseconds(defaultProxiesList.enterWindow) ? _entering.erase(it)
                                                                                        : std::next(it);
    }
    // Finished fades and entrances are gone by now, so the ticker stops here when no test is
    // running either.
    updateTicking();
}

bool ProxyGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == canvas() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A key with a modifier, or one that moveFocus declines, goes on to the list's own
        // handling.
        if (key->modifiers() == Qt::NoModifier && moveFocus(key->key()))
            return true;
    }
    return PaintedList::eventFilter(watched, event);
}

bool ProxyGrid::moveFocus(int key)
{
    const int rows = _model->count();
    if (rows == 0)
        return false;
    int row = -1;
    // The focus is held as a row key, so it still names the same run after rows above it came or
    // went. A key that is no longer in the model leaves the row at -1, which is treated as no
    // focus.
    for (int r = 0; r < rows && !focused().empty(); ++r) {
        if (keyOf(r) == focused().key) {
            row = r;
            break;
        }
    }
    // A header row's first part, else the card nearest `column`.
    const auto partIn = [this](int r, int column) {
        // A shorter row takes its last card: coming down from column 2 to a row with one card
        // lands on column 0.
        if (!isHeaderRow(r))
            return cardPart(std::min(column, cardCount(r) - 1));
        const std::vector<int> parts =
            _headerPainter ? _headerPainter->focusParts(_model->index(r), canvas()->width(), gridLook())
                           : std::vector<int>{};
        return parts.empty() ? 0 : parts.front();
    };
    // Without a focused row each arrow key enters at the first part of the first row, whatever its
    // direction.
    if (row < 0) {
        if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        setFocusedRow(0, partIn(0, 0));
        return true;
    }
    if (isHeaderRow(row)) {
        // Across a header's parts the list's own keys move.
        if (key != Qt::Key_Up && key != Qt::Key_Down)
            return false;
        // The clamp keeps the focus in place at either end of the list.
        const int next = std::clamp(row + (key == Qt::Key_Down ? 1 : -1), 0, rows - 1);
        setFocusedRow(next, partIn(next, 0));
        return true;
    }
    // Lifts a focus on the row as a whole to its first card, so that a column can be derived from
    // it.
    const int part = std::max(focused().part, cardPart(0));
    const int column = columnOfPart(part);
    const bool onDelay = isDelayPart(part);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In a right-to-left layout the cards run the other way, so left becomes the key that moves
    // on.
    const int forward = rtl ? Qt::Key_Left : Qt::Key_Right;
    const int backward = rtl ? Qt::Key_Right : Qt::Key_Left;
    // Moving between rows keeps the column but goes to the card part, even when it starts from a
    // delay part.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const int next = std::clamp(row + (key == Qt::Key_Down ? 1 : -1), 0, rows - 1);
        setFocusedRow(next, partIn(next, column));
        return true;
    }
    // Onward goes from a card to its delay, then to the next card, and after the last delay of a
    // row to the first part of the next row. At the very end nothing moves, but the key still
    // counts as handled.
    if (key == forward) {
        if (!onDelay)
            setFocusedRow(row, delayPart(column));
        else if (column + 1 < cardCount(row))
            setFocusedRow(row, cardPart(column + 1));
        else if (row + 1 < rows)
            setFocusedRow(row + 1, partIn(row + 1, 0));
        return true;
    }
    // Backward goes from a delay to its card, and from a card to the card before it. If the row
    // above is a header, its card count of 0 gives a column of -1, which does no harm because
    // partIn ignores the column for headers.
    if (key == backward) {
        if (onDelay)
            setFocusedRow(row, cardPart(column));
        else if (column > 0)
            setFocusedRow(row, cardPart(column - 1));
        else if (row > 0)
            setFocusedRow(row - 1, partIn(row - 1, cardCount(row - 1) - 1));
        return true;
    }
    return false;
}
