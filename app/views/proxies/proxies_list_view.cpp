/*
 * Shows the proxy groups as one painted grid whose headers stay pinned, expand, and carry a
 * spinner and an icon. Two watches feed it: `setContent` takes groups, expansion and layout and
 * runs `refresh`, which recomputes columns, offsets and the grid's records, while `setLive` takes
 * selections and test flags and only repaints headers. The grid's painter reads `_content`,
 * `_live` and `_turns` back through `headerContent` and `headerPaint`. Header presses return as
 * group names; `handleChange` hands the new set to the action and leaves `_content` to the next
 * `setContent`. The ticker runs only while a chevron turns or a group is tested.
 */
#include "app/views/proxies/proxies_list_view.h"
#include "app/views/shared/proxies/proxies_style.h"
#include "app/widgets/style/proxy_style.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/text_helpers.h"
#include "app/l10n/l10n.h"
#include "app/actions/proxies_action.h"
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/views/shared/proxies/proxy_grid.h"
#include "app/foundation/images/icon_bytes_cache.h"
#include "app/widgets/lists/pinned_strip.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "platform/cells/task.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_position.h"
#include "platform/ui/motion/spring_motion.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace proxieslistview {

// The pictures of the group icons, from the caches behind the kit's target
// icons: bytes already held show at once, a missing remote icon is asked
// for once and shows when it arrives; until then, and when it fails, the
// header paints the group's monogram.
class GroupIcons final
{
public:
    explicit GroupIcons(std::function<void()> arrived)
        : _arrived(std::move(arrived))
        , _alive(std::make_shared<bool>(true))
    {
    }

    // A suspended load or decode holds its own share of the flag, so it can still read false here
    // after this object is gone and leave `self` alone.
    ~GroupIcons() { *_alive = false; }

    // Called while painting, so it does not wait: it needs the bytes first, then an image decoded
    // for the right box, and returns an empty image while either is missing. The work it spawns
    // ends in `_arrived`, whose repaint calls this again and gets one step further.
    [[nodiscard]] QImage imageOf(const QString &url, QSize pixels)
    {
        if (url.isEmpty() || pixels.isEmpty())
            return {};
        Entry &entry = _entries[url];
        if (!entry.bytes && !entry.asked) {
            // Set before the attempt and not cleared, so a url that failed is not asked for again
            // on every repaint.
            entry.asked = true;
            if (IconBytes bytes = decodeIcon(url)) {
                entry.bytes = std::move(bytes);
            } else if (const std::optional<IconBytes> cached = remoteIcons().read(url)) {
                // A held entry without bytes failed before: the monogram stays.
                entry.bytes = *cached;
            } else {
                cells::spawn(load(_alive, this, url), QStringLiteral("group icon"));
            }
        }
        if (!entry.bytes)
            return {};
        const bool svg = StringExtension::isSvg(url);
        // An SVG is decoded at the size asked for, so a header growing from 40 to 50 pixels needs
        // a second decode. Other pictures share one fixed box and need just one.
        const QSize box = svg ? pixels : kIconDecodeBox;
        if (const std::optional<QImage> image = cachedIconImage(entry.bytes, box))
            return *image;
        // Repaints come often while a decode is running; the remembered box lets only the first of
        // them start it. After a failed decode the box still matches, so no loop of retries
        // arises.
        if (entry.decoding != box) {
            entry.decoding = box;
            cells::spawn(decode(_alive, this, entry.bytes, box, svg ? IconFormat::svg : IconFormat::raster),
                         QStringLiteral("group icon"));
        }
        return {};
    }

private:
    struct Entry
    {
        IconBytes bytes;
        bool asked = false;
        // The box a decode was started for (SVG renders at the header's size).
        QSize decoding;
    };

    static QCoro::Task<> load(std::shared_ptr<bool> alive, GroupIcons *self, QString url)
    {
        try {
            auto stream = loadRemoteIcon(url);
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                // Checked after each wait, as the view may have been destroyed in the meantime.
                if (!*alive)
                    co_return;
                self->_entries[url].bytes = *it;
                // Forgetting the box makes the next `imageOf` decode the new bytes even though the
                // size is the same.
                self->_entries[url].decoding = QSize();
                self->_arrived();
            }
        } catch (...) {
            // The monogram stays; the icon is not asked for again.
            commonPrint().log(QStringLiteral("Failed to read icon ") + iconLogText(url) + QStringLiteral(": ") +
                              compactError(std::current_exception()));
        }
    }

    static QCoro::Task<> decode(std::shared_ptr<bool> alive, GroupIcons *self, IconBytes bytes, QSize box,
                                IconFormat format)
    {
        // The result is not used here: the repaint looks for it with `cachedIconImage`. The bytes
        // are passed by value and so outlast the entry.
        co_await decodeAhead(std::move(bytes), box, format);
        if (*alive)
            self->_arrived();
    }

    std::function<void()> _arrived;
    QHash<QString, Entry> _entries;
    // Loads outlive the view; they check this before touching it.
    std::shared_ptr<bool> _alive;
};

// The list under its top spacer, filling the empty state's content slot.
class Body final : public ui::View
{
public:
    // Null until the view sets it: the grid takes this body as its parent, so the body has to
    // exist first.
    QWidget *grid = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui::View::resizeEvent(event);
        if (grid)
            grid->setGeometry(rect());
    }
};

} // namespace proxieslistview

ProxiesListView::ProxiesListView(QWidget *parent)
    : Screen(parent)
    , _icons(std::make_unique<proxieslistview::GroupIcons>([this] { repaintHeaders(); }))
{
    // The list opens at the offset stored under `kStorageKey`, or at 0 when there is none, and is
    // tracked under the same key from then on.
    _controller = sheetScrollController(this, PageStorage::global().offset(kStorageKey).value_or(0));
    PageStorage::track(kStorageKey, _controller.get());

    auto *body = new proxieslistview::Body;
    _grid = new ProxyGrid(body, _controller.get());
    body->grid = _grid;
    _grid->setHeaderPainter(std::make_shared<ProxyGroupHeaderRows>(
        ProxyGroupHeaderRows::Source{
            .groupOf =
                [this](int row) {
                    // While content is being replaced the grid may still hold the rows of the old
                    // groups. With two groups left, a row of group 2 gives -1 instead of an index
                    // past the end.
                    const int group = _grid ? _grid->groupOfRow(row) : -1;
                    return group >= 0 && group < _content.groups.size() ? group : -1;
                },
            .content = [this](int group) { return headerContent(group); },
            .paint = [this](int group, int hovered, int pressed,
                            int focused) { return headerPaint(group, hovered, pressed, focused); },
        },
        ProxyGroupHeaderRows::Intents{
            .toggle = [this](const QString &name) { handleChange(name); },
            .scrollToSelected = [this](const QString &name) { scrollToGroupSelected(name); },
            .delayTest = [this](const QString &name) { delayTestGroup(name); },
        }));
    _spacer = new PinnedStrip(body);
    _spacer->hide();
    // The expand buttons' press swell, on the kit's press springs.
    _grid->canvas()->installEventFilter(this);
    _lift = new ui::Spring(ui::FrameTicker::of(this), 0, this);
    connect(_lift, &ui::Spring::changed, this, [this] { repaintHeaders(); });

    // The strip above the pinned headers is covered once rows pass under it.
    connect(_grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { _spacer->setVisible(value > 0); });

    const AppLocalizations &texts = currentAppLocalizations();
    auto *empty =
        new NullStatus({.title = texts.nullTip(texts.proxies()), .illustration = NullStatusIllustration::proxies});
    _switcher = new NullStatusSwitcher(empty, body, {.isEmpty = true}, false, this);

    // Both insets go into the grid's paddings, so a change of either needs a new layout.
    onScope<ui::BottomInsetScope>([this](double) { refresh(); }, 0.0);
    onScope<ui::FloatingBarScope>([this](double) { refresh(); }, 0.0);

    // Two parts, so that a new selection or test flag goes to `setLive` and does not lay the grid
    // out again.
    watch().part([this](cells::Ref &ref) { setContent(proxiesListContent(ref)); });
    watch().part([this](cells::Ref &ref) { setLive(proxiesListLive(ref)); });
}

// Defaulted in this file because deleting the icons needs the complete `GroupIcons` type.
ProxiesListView::~ProxiesListView() = default;

void ProxiesListView::setContent(ProxiesListContent content)
{
    if (_hasContent && content == _content)
        return;
    const auto now = ui::FrameTicker::of(this).now();
    // The first content has nothing to turn from, and with reduced motion the chevrons take their
    // end position at once.
    if (_hasContent && !ui::reduceMotion()) {
        // Chevrons of groups that opened or closed turn from where they are.
        for (const Group &group : std::as_const(content.groups)) {
            const bool was = _content.expanded.contains(group.name);
            const bool is = content.expanded.contains(group.name);
            // `turnsOf` still sees the old `_content` here, which is why this runs before the new
            // one is stored. A group closed while its chevron is at 0.3 turns goes from 0.3 to 0,
            // not from 0.5.
            if (was != is)
                _turns.insert(group.name, Turn{turnsOf(group.name), is ? 0.5 : 0.0, now});
        }
    }
    _content = std::move(content);
    _hasContent = true;
    _switcher->setState({.isEmpty = _content.groups.isEmpty(), .isSearching = _content.hasSearchTerms});
    refresh();
    updateTicking();
}

// Nothing in `refresh` depends on the live state, so new flags and selections need a repaint of
// the headers but no layout.
void ProxiesListView::setLive(ProxiesListLive live)
{
    if (live == _live)
        return;
    _live = std::move(live);
    updateTicking();
    repaintHeaders();
}

// Derives the whole layout afresh from the size, the look, the insets and `_content`, so it may be
// called after a change of any of them and in any order.
void ProxiesListView::refresh()
{
    if (!_grid)
        return;
    const ProxyLineHeights lines = ProxyLineHeights::of(look().measure());
    _columns = proxyColumnCount(width(), defaultProxyGrid.listMargin, _content.layout);
    _top = ui::appBarInset(this) + 8;
    // Headers stay pinned here as their blocks scroll under them.
    _viewport = std::max(0.0, height() - _top);
    // Uses the same line heights, card type and column count as the grid content below. If the two
    // differed, scrolling to a group would land beside it.
    _offsets = getGroupOffsets(lines, _content.cardType, _columns, _content.expanded, _content.groups);

    ProxyGridContent grid{.cardType = _content.cardType,
                          .columns = _columns,
                          .sidePadding = 18,
                          .topPadding = _top,
                          .bottomPadding = ui::BottomInsetScope::of(this) + 16,
                          .rowExtent = getRowExtent(lines, _content.cardType),
                          .headerExtent = groupHeaderExtent(lines)};
    grid.groups.reserve(_content.groups.size());
    for (const Group &group : std::as_const(_content.groups)) {
        // No rows for a collapsed group.
        const bool expanded = _content.expanded.contains(group.name);
        // A collapsed group is still appended, with its header and an empty list, so that group
        // indexes in the grid and in `_content.groups` stay equal. `headerRowOf` and
        // `headerContent` rely on that.
        grid.groups.append({.name = group.name,
                            .type = group.type,
                            .testUrl = group.testUrl,
                            .proxies = expanded ? group.all : QList<Proxy>{},
                            .header = true});
    }
    _grid->setPinnedTop(_top);
    _grid->setContent(std::move(grid));
    // Rounded up so that the strip also covers a partly used pixel row: a top of 72.25 gives 73.
    _spacer->setGeometry(0, 0, width(), int(std::ceil(_top)));
    _spacer->raise();
    // The grid's content does not carry everything a header shows, such as the icon style, so the
    // canvas is repainted in any case.
    _grid->canvas()->update();
}

std::optional<ProxyGroupHeaderContent> ProxiesListView::headerOf(const QString &name) const
{
    for (int g = 0; g < _content.groups.size(); ++g)
        if (_content.groups[g].name == name)
            return headerContent(g);
    return std::nullopt;
}

// Returns -1 for a name that is not among the groups.
int ProxiesListView::headerRowOf(const QString &name) const
{
    for (int g = 0; g < _content.groups.size(); ++g)
        if (_content.groups[g].name == name)
            return _grid->headerRowOf(g);
    return -1;
}

// `group` must be a valid index: the painter's callers get it from `groupOf`, which has checked
// it, and `headerOf` from its own loop.
ProxyGroupHeaderContent ProxiesListView::headerContent(int group) const
{
    const Group &g = _content.groups[group];
    // A group without live state yet gets a default record, and its selected name becomes an empty
    // string.
    const ProxiesListHeaderLive live = _live.headers.value(g.name);
    return {.name = g.name,
            .type = g.type,
            .selected = live.selected.value_or(QString()).trimmed(),
            .expanded = _content.expanded.contains(g.name),
            .testing = live.testing,
            .iconStyle = _content.iconStyle};
}

// The chevron's angle in turns, 0.5 when expanded and 0 when collapsed. A running turn takes
// precedence over the resting angle.
double ProxiesListView::turnsOf(const QString &name) const
{
    const double rest = _content.expanded.contains(name) ? 0.5 : 0.0;
    const auto it = _turns.constFind(name);
    if (it == _turns.constEnd())
        return rest;
    const auto elapsed = ui::FrameTicker::of(const_cast<ProxiesListView *>(this)).now() - it->start;
    // Both counts are in microseconds: 50 ms after the start this is 50000 / 200000 = 0.25. The
    // clamp holds a finished turn that is not yet erased at its end value.
    const double t = std::clamp(double(elapsed.count()) / double(std::chrono::microseconds(200ms).count()), 0.0, 1.0);
    return it->from + (it->to - it->from) * ui::curves::easeInOutCubic()(t);
}

ProxyGroupHeaderPaint ProxiesListView::headerPaint(int group, int hovered, int pressed, int focused) const
{
    const Group &g = _content.groups[group];
    ProxyGroupHeaderPaint paint{.hoveredPart = hovered,
                                .pressedPart = pressed,
                                .focusedPart = focused,
                                .turns = turnsOf(g.name),
                                .expandLift = expandLiftOf(g.name),
                                .spinner = {.shapeIndex = 0, .progress = 1, .angle = 180}};
    // Without a running ticker the spinner keeps the fixed frame above, which is also what reduced
    // motion shows.
    if (_ticker && _ticker->isActive())
        paint.spinner = ProxyGrid::spinnerAt(ui::FrameTicker::of(const_cast<ProxiesListView *>(this)).now() - _spinStart);
    // A hidden icon is not even asked for, so that style starts no load.
    if (_content.iconStyle != ProxiesIconStyle::hidden && !g.icon.isEmpty()) {
        const ui::Look &look = this->look();
        const double inner
            = listHeaderHeight(ProxyLineHeights::of(look.measure())) - 2 * defaultProxyGroupHeader.padding;
        const double side = ProxyGroupHeader::iconSide(_content.iconStyle, inner, look) * devicePixelRatioF();
        // The side is in device pixels and rounded up, so the picture is not smaller than its
        // place: 21 at a ratio of 1.25 is 26.25 and gives 27.
        const int px = int(std::ceil(side));
        paint.icon = _icons->imageOf(g.icon, QSize(px, px));
    }
    return paint;
}

double ProxiesListView::expandLiftOf(const QString &name) const
{
    // A spring may swing past its target, so values below 0 are cut off. Only the group pressed
    // last is lifted.
    return _lift && name == _pressedGroup ? std::max(0.0, _lift->value()) : 0;
}

// Only watches: the event goes on to the base class in every case, so the grid handles the press
// itself.
bool ProxiesListView::eventFilter(QObject *watched, QEvent *event)
{
    if (_grid && watched == _grid->canvas()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress) {
            // The event's position is relative to the canvas, which scrolls, while the hit test
            // takes a point in the viewport.
            const QPointF at = _grid->canvas()->mapTo(_grid->viewport(), static_cast<QMouseEvent *>(event)->position());
            const PaintedList::Hit hit = _grid->hitAt(at);
            const int group = _grid->isHeaderRow(hit.row) ? _grid->groupOfRow(hit.row) : -1;
            if (group >= 0 && group < _content.groups.size() && hit.part == int(ProxyGroupHeaderPart::expand)) {
                _pressedGroup = _content.groups[group].name;
                _lift->springTo(ui::liftSpring(), 1);
            }
        } else if ((type == QEvent::MouseButtonRelease || type == QEvent::Leave) && !_pressedGroup.isEmpty()) {
            // `_pressedGroup` keeps its name after the release, since `expandLiftOf` needs it to
            // show the button settling.
            _lift->springTo(ui::settleSpring(), 0);
        }
    }
    return Screen::eventFilter(watched, event);
}

// The offset of a group's block, or 0 when the list has no position yet, cannot scroll or has no
// groups.
double ProxiesListView::groupOffset(const QString &name) const
{
    ui::ScrubbableScrollPosition *position = _controller->position();
    if (!position || !position->hasDimensions() || position->metrics().maxScrollExtent == 0 ||
        _offsets.offsets.isEmpty())
        return 0;
    return _offsets.offsetOf(name);
}

void ProxiesListView::autoScrollToGroup(const QString &name)
{
    ui::ScrubbableScrollPosition *position = _controller->position();
    if (!position || !position->hasDimensions())
        return;
    const ProxyLineHeights lines = ProxyLineHeights::of(look().measure());
    // The header alone is brought into view, not the group's cards. `_viewport` leaves out the
    // pinned top, so a header counts as visible only below it.
    const double start = groupOffset(name);
    const double end = start + listHeaderHeight(lines);
    const std::optional<double> target = scrollToMakeVisibleWithPadding(_viewport, end, position->pixels(), start);
    if (!target)
        return;
    const ui::ScrollMetrics metrics = position->metrics();
    // The target is held to the scroll range: 950 with a maximum of 900 jumps to 900.
    position->jumpTo(std::clamp(*target, metrics.minScrollExtent, metrics.maxScrollExtent));
}

void ProxiesListView::handleChange(const QString &name)
{
    // Comes before the change, while `_offsets` still matches the rows on screen.
    autoScrollToGroup(name);
    // A copy is edited; `_content` must keep the old set, because `setContent` compares the two to
    // find the chevrons to turn.
    OrderedSet<QString> expanded = _content.expanded;
    if (expanded.contains(name)) {
        static_cast<void>(expanded.remove(name));
        stopEnterAnimated();
    } else {
        static_cast<void>(expanded.insert(name));
        startEnterAnimated(name);
    }
    action(proxiesActionProvider)->updateCurrentUnfoldSet(expanded);
}

void ProxiesListView::startEnterAnimated(const QString &name)
{
    // Each start and stop raises the number, so only the newest timer may end the effect. If A
    // opens as 1 and B as 2, A's timer finds 2 and leaves B's cards alone.
    const int generation = ++_enterGeneration;
    _grid->setEnteringGroup(name);
    QPointer<ProxiesListView> self(this);
    ui::FrameTicker::of(this).singleShot(defaultProxiesList.enterWindow, this, [self, generation] {
        if (self && self->_enterGeneration == generation)
            self->stopEnterAnimated();
    });
}

void ProxiesListView::stopEnterAnimated()
{
    // Raising the number here too makes a timer that is still pending do nothing.
    ++_enterGeneration;
    if (_grid)
        _grid->setEnteringGroup(std::nullopt);
}

// Adds the selected row's offset inside the group to the offset of the group. False when the group
// is unknown, no row is found for the selection, or `animateScrollTo` reports false.
bool ProxiesListView::scrollToGroupSelected(const QString &name)
{
    const std::optional<Group> group = _offsets.groupOf(name);
    if (!group)
        return false;
    const std::optional<QString> selected = _live.headers.value(name).selected;
    const double pitch = getRowExtent(ProxyLineHeights::of(look().measure()), _content.cardType);
    const std::optional<double> row = selectedRowOffset(_columns, group->all, selected, pitch);
    return row && animateScrollTo(*_controller, groupOffset(name) + *row);
}

void ProxiesListView::delayTestGroup(const QString &name)
{
    cells::spawn(action(proxiesActionProvider)->delayTestPageGroup(name),
                 QStringLiteral("delay test of group %1").arg(name));
}

// Decides whether frames are needed, and is called after every change of content or live state and
// on each tick. It first drops the turns whose 200 ms are over, so the ticker stops by itself
// after the last one.
void ProxiesListView::updateTicking()
{
    const auto now = ui::FrameTicker::of(this).now();
    for (auto it = _turns.begin(); it != _turns.end();)
        it = now - it->start >= std::chrono::microseconds(200ms) ? _turns.erase(it) : std::next(it);
    bool testing = false;
    for (const ProxiesListHeaderLive &live : std::as_const(_live.headers))
        testing = testing || live.testing;
    const bool wanted = (testing || !_turns.isEmpty()) && !ui::reduceMotion();
    if (!wanted) {
        if (_ticker && _ticker->isActive()) {
            _ticker->stop();
            // One more repaint after the stop, so that the headers show the resting spinner and
            // the final chevrons.
            repaintHeaders();
        }
        return;
    }
    if (!_ticker)
        _ticker = std::make_unique<ui::Ticker>(ui::FrameTicker::of(this), [this](ui::FrameTime) { tick(); });
    if (!_ticker->isActive()) {
        // Set only when the ticker starts, so a second group under test joins the running spinner
        // without making it jump.
        _spinStart = now;
        _ticker->start();
    }
}

void ProxiesListView::tick()
{
    repaintHeaders();
    updateTicking();
}

// Asks for a repaint of the header rows in view and leaves the cards between them alone, which
// keeps each animation frame small.
void ProxiesListView::repaintHeaders()
{
    if (!_grid)
        return;
    // The range may be of the layout before a change of the rows.
    const RowExtentIndex::Range range = _grid->rowsInView();
    // Bounds the range by the present row count: a stale range of 4 to 9 with 8 rows is walked
    // from 4 to 7.
    const int count = _grid->rowCount();
    const double offset = _grid->scrollOffset();
    for (int row = std::max(0, range.first); !range.empty() && row <= std::min(range.last, count - 1); ++row)
        if (_grid->isHeaderRow(row))
            _grid->canvas()->update(_grid->drawnRect(row).translated(0, offset).toAlignedRect());
    // The pinned header is asked for separately, as its row may have scrolled out of the range
    // above.
    if (const int stuck = _grid->stuckRow(); stuck >= 0 && stuck < count)
        _grid->canvas()->update(_grid->drawnRect(stuck).translated(0, offset).toAlignedRect());
}

void ProxiesListView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _switcher->setGeometry(rect());
    // The width decides the column count and the height the viewport, so each resize needs a full
    // pass.
    refresh();
}

void ProxiesListView::lookChanged()
{
    // Line heights are measured from the look, and row extents, header extents and offsets all
    // follow from them.
    refresh();
}
