/*
 * Lists the proxy groups as snapping pills in a dashboard card and opens a single group in a
 * sheet. The binding passes the group summaries through ProxyGroupsCard to GroupsPane, which
 * rebuilds its pills and derives one row pitch that places the pills, sizes the column and sets
 * the scroll snapping. A pressed pill hands on only the group's name; ProxyGroupSheet watches its
 * own content by that name and swaps between the proxy grid and an empty status. The first time it
 * has a group, it scrolls once to the selected row.
 */
#include "app/views/dashboard/setup/proxy_groups_card.h"

#include "app/icons/app_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/proxies_action.h"
#include "app/views/dashboard/dashboard_card.h"
#include "app/views/dashboard/dashboard_metrics.h"
#include "app/views/dashboard/row_card.h"
#include "app/icons/setup_glyphs.h"
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/views/shared/proxies/proxy_group_view.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/proxy/delay_color.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/text/text.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/scroll/scroll_physics.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace proxygroupscard {

[[nodiscard]] TooltipTextContent lineOf(const QString &text, const ui::TextStyle &style)
{
    return {.text = text, .style = style, .maxLines = 1, .overflow = TextOverflow::ellipsis};
}

// The pills, one pitch apart: as high as they are.
class PillColumn final : public ui::View
{
public:
    // The height comes from GroupsPane::layOut, not from the width. updateGeometry tells the
    // parent that the size hint moved; an unchanged height returns early and spares that layout
    // pass.
    void setContentHeight(int height)
    {
        if (height == _height)
            return;
        _height = height;
        updateGeometry();
    }
    [[nodiscard]] int heightForWidth(int) const override { return _height; }
    [[nodiscard]] QSize sizeHint() const override { return {width(), _height}; }

private:
    int _height = 0;
};

// Keeps each child widget at its own size: the sheet's body, which the
// frame sizes.
class FillHost final : public ui::View
{
protected:
    // Each direct child widget gets the full rect. A child added later isn't sized until the next
    // resize, which is why ProxyGroupSheet::apply sets the geometry of what it creates.
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        for (QObject *object : children()) {
            if (auto *child = qobject_cast<QWidget *>(object))
                child->setGeometry(rect());
        }
    }
};

} // namespace proxygroupscard

ui::RowSnapScrollPosition *RowSnapScrollController::rowPosition() const
{
    // The cast holds because makePosition creates nothing but RowSnapScrollPosition. The result is
    // null while no position is attached, so callers have to check it.
    return positions().empty() ? nullptr : static_cast<ui::RowSnapScrollPosition *>(positions().front());
}

ui::ScrubbableScrollPosition *RowSnapScrollController::makePosition(QScrollBar *bar,
                                                                    std::shared_ptr<const ui::ScrollPhysics> physics,
                                                                    ui::FrameTicker *frames, QWidget *wheelSource)
{
    return new ui::RowSnapScrollPosition(bar, std::move(physics), frames, wheelSource);
}

// The summary is fixed for the view's life: the delay and chosen lines are created here or not at
// all. Changed groups therefore need new views, which GroupsPane::rebuild makes.
GroupSummaryView::GroupSummaryView(GroupSummary summary, QWidget *parent)
    : View(parent)
    , _summary(std::move(summary))
    , _name(new TooltipText(this))
{
    if (proxyDelayText(_summary.delay))
        _delay = new TooltipText(this);
    if (!_summary.chosen.isEmpty())
        _chosen = new TooltipText(this);
    lookChanged();
}

void GroupSummaryView::lookChanged()
{
    const ui::Look &l = look();
    _name->setContent(proxygroupscard::lineOf(
        _summary.name, l.textTheme().bodyMedium.withColor(l.color(&colour::ColorScheme::onSurface))));
    // The label exists only if proxyDelayText gave a text for this delay; the dereferences below
    // rely on that.
    if (_delay) {
        const QColor color = ColorSchemeExtension::delayColor(l.scheme(), int(*_summary.delay));
        _delay->setContent({.text = *proxyDelayText(_summary.delay),
                            .style = l.textTheme().labelSmall.withColor(color),
                            .maxLines = 1});
    }
    if (_chosen)
        _chosen->setContent(proxygroupscard::lineOf(
            _summary.chosen, l.textTheme().labelSmall.withColor(l.color(&colour::ColorScheme::onSurface)).toLight()));
    layOut();
}

void GroupSummaryView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOut();
}

void GroupSummaryView::layOut()
{
    const int w = width();
    const int delayWidth = _delay ? _delay->sizeHint().width() : 0;
    // The delay keeps its natural width and the name gets the rest: 200 wide with a delay of 40
    // leaves 200 - 48 = 152.
    const int nameWidth = std::max(0, w - (_delay ? delayWidth + 8 : 0));
    const int nameHeight = _name->heightForWidth(nameWidth);
    const int chosenHeight = _chosen ? _chosen->heightForWidth(w) : 0;
    // Centres both lines as one block: height 50 with lines of 20 and 16 gives a top of 7. If they
    // don't fit, the top stays at 0 and the overflow goes to the bottom, so the name remains in
    // view.
    const int top = std::max(0, (height() - nameHeight - chosenHeight) / 2);
    _name->setGeometry(0, top, nameWidth, nameHeight);
    if (_delay) {
        // On the name's baseline.
        const int h = _delay->heightForWidth(delayWidth);
        const QFontMetricsF nameMetrics(look().textTheme().bodyMedium.font(look().textScale()));
        const QFontMetricsF delayMetrics(look().textTheme().labelSmall.font(look().textScale()));
        // Each label is taken to centre its font height in its box. With top 7, a name box of 20,
        // font height 18 and ascent 14, the baseline is 7 + 1 + 14 = 22. A delay box of 16 with
        // font height 14 and ascent 11 then starts at 22 - 1 - 11 = 10.
        const double baseline = top + (nameHeight - nameMetrics.height()) / 2 + nameMetrics.ascent();
        const double delayTop = baseline - (h - delayMetrics.height()) / 2 - delayMetrics.ascent();
        _delay->setGeometry(nameWidth + 8, int(std::lround(delayTop)), delayWidth, h);
    }
    if (_chosen)
        _chosen->setGeometry(0, top + nameHeight, w, chosenHeight);
}

GroupsPane::GroupsPane(std::function<void(const QString &)> onSelect, QWidget *parent)
    : View(parent)
    , _onSelect(std::move(onSelect))
    , _controller(new RowSnapScrollController(0, this))
    , _list(new ScrollView(this, _controller, std::make_shared<ui::RowSnapScrollPhysics>()))
    , _column(new proxygroupscard::PillColumn)
{
    _list->setWidget(_column);
    _list->hide();
    // The header's padding and the pane's geometry both depend on the dashboard metrics, so a
    // change of them goes through lookChanged too.
    onScope<DashboardWidgetMetrics>([this](double) { lookChanged(); }, 0.0);
}

GroupsPane::~GroupsPane() = default;

void GroupsPane::setGroups(QList<GroupSummary> groups)
{
    // _built tells "no groups given yet" from "given an empty list". Without it a first empty list
    // would equal the default _groups and the empty state would never be built.
    if (groups == _groups && _built)
        return;
    _groups = std::move(groups);
    _built = true;
    rebuild();
}

void GroupsPane::lookChanged()
{
    const DashboardMetrics metrics = DashboardMetrics::of(this);
    const QMarginsF padding = metrics.padding();
    // The header takes its label and padding in the constructor, so a new look means a new header.
    // On the first call the pointer is null and delete does nothing.
    delete _header;
    _header = new InfoHeader({currentAppLocalizations().proxyGroup(), setupglyphs::globe()}, {},
                             QMarginsF(padding.left(), padding.top(), padding.right(), 0), std::nullopt, this);
    _header->setLabelFits(true);
    _header->show();
    if (_built)
        rebuild();
}

// Drops both the pills and the empty state before building one of them, so the two never exist
// side by side; layOut tells them apart by _empty.
void GroupsPane::rebuild()
{
    for (RowCardPill *pill : std::as_const(_pills))
        delete pill;
    _pills.clear();
    delete _empty;
    _empty = nullptr;
    if (_groups.isEmpty()) {
        const AppLocalizations &texts = currentAppLocalizations();
        _empty = new RowCardEmpty(NullStatusIllustration::proxies, texts.nullTip(texts.proxyGroup()), this);
        _empty->show();
        _list->hide();
    } else {
        for (const GroupSummary &group : std::as_const(_groups)) {
            // Copied into the callback, which then doesn't depend on _groups; the next setGroups
            // replaces that list.
            const QString name = group.name;
            auto *pill = new RowCardPill(new GroupSummaryView(group), [this, name] {
                if (_onSelect)
                    _onSelect(name);
            }, _column);
            // Qt keeps a child hidden if it is added to a parent already on screen, so each new
            // pill needs its own show().
            pill->show();
            _pills.append(pill);
        }
        _list->show();
    }
    layOut();
}

void GroupsPane::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOut();
}

void GroupsPane::layOut()
{
    // A resize may come before lookChanged has made the header, whose height the pane's split
    // needs.
    if (!_header)
        return;
    const RowCardPane pane = RowCardPane::of(look(), DashboardMetrics::of(this), size(), _header->sizeHint().height());
    _header->setGeometry(pane.header);
    const QRectF &body = pane.body;
    // The empty state fills the whole body and needs no rows, so the pitch values keep their last
    // state.
    if (_empty) {
        _empty->setGeometry(body.toRect());
        return;
    }
    const double line = rowCardLineExtentOf(look()) + look().measure().labelSmallHeight();
    const RowCardSlots fit = rowCardSlotsOf(body.height(), line, look().mAp(4));
    _rows = fit.count;
    _extent = fit.extent;
    _gap = fit.gap;
    // The pitch is one pill plus one gap. With an extent of 40 and a gap of 4 it is 44: the third
    // pill starts at 88, and three pills make the column 132 high, last gap included.
    _pitch = _extent + _gap;
    _list->setGeometry(body.toRect());
    const int w = int(body.width());
    for (qsizetype i = 0; i < _pills.size(); ++i)
        _pills[i]->setGeometry(QRectF(0, double(i) * _pitch, w, _extent).toRect());
    static_cast<proxygroupscard::PillColumn *>(_column)->setContentHeight(
        int(std::ceil(double(_pills.size()) * _pitch)));
    // The order counts: the column has its new height before the list lays out again, and the
    // scroll position then gets the same pitch, so it snaps where the pills start.
    _list->relayout();
    if (ui::RowSnapScrollPosition *position = _controller->rowPosition())
        position->setRowExtent(_pitch);
}

ProxyGroupsCard::ProxyGroupsCard(QWidget *parent)
    : View(parent)
    , _pane(new GroupsPane([this](const QString &name) { openGroup(name); }))
{
    _frame = new RowCardFrame(_pane, this);
}

void ProxyGroupsCard::setContent(const QList<GroupSummary> &groups)
{
    _pane->setGroups(groups);
}

void ProxyGroupsCard::openGroup(const QString &name)
{
    showProxyGroupSheet(this, name);
}

int ProxyGroupsCard::heightForWidth(int width) const
{
    return _frame->heightForWidth(width);
}

QSize ProxyGroupsCard::sizeHint() const
{
    return _frame->sizeHint();
}

void ProxyGroupsCard::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _frame->setGeometry(rect());
}

ProxyGroupSheet::ProxyGroupSheet(QString groupName, QWidget *parent)
    : Screen(parent)
    , _name(std::move(groupName))
    , _bodyHost(new proxygroupscard::FillHost)
{
    // Uses _name, since groupName has been moved from by now.
    _frame = new CommonScaffold(this, _bodyHost, {.title = _name});
    watch().part([this](cells::Ref &ref) { apply(groupSheetContent(ref, _name)); });
}

void ProxyGroupSheet::apply(GroupSheetContent content)
{
    // _hadContent lets the first call through even if its content equals the default one;
    // otherwise a missing group would leave the sheet blank instead of showing the empty status.
    if (content == _content && _hadContent)
        return;
    // Has to be read before _content is replaced below.
    const bool had = _content.group.has_value() && _hadContent;
    _hadContent = true;
    _content = std::move(content);
    // Reads _content, so it must follow the assignment.
    refreshFrame();
    if (!_content.group) {
        // The view sits inside the scroll view, so both pointers are dropped together. A group
        // that comes back gets a new pair.
        delete _scroll;
        _scroll = nullptr;
        _view = nullptr;
        if (!_empty) {
            const AppLocalizations &texts = currentAppLocalizations();
            _empty = new NullStatus({.message = texts.nullTip(texts.proxyGroup()),
                                     .illustration = NullStatusIllustration::proxies},
                                    nullptr, _bodyHost);
            _empty->setGeometry(_bodyHost->rect());
            _empty->show();
        }
        return;
    }
    delete _empty;
    _empty = nullptr;
    if (!_scroll) {
        _scroll = new ScrollView(_bodyHost);
        _view = new ProxyGroupView;
        _scroll->setWidget(_view);
        _scroll->setGeometry(_bodyHost->rect());
        _scroll->show();
    }
    // Runs for a new view and for one already shown, so later updates change the grid in place
    // without replacing the scroll view.
    _view->setContent({.group = *_content.group,
                       .cardType = _content.cardType,
                       .layout = _content.layout,
                       .storageKey = QStringLiteral("dashboard-group-sheet/") + _name,
                       .topPadding = ui::contentTopPadding(_bodyHost),
                       .shrinkWrap = true});
    _scroll->relayout();
    // Happens once per sheet: _revealed is never reset, so later updates, or a group that went
    // away and came back, don't move the list under the user.
    if (!had && !_revealed) {
        _revealed = true;
        // After the first frame, when the grid has its width and rows.
        QPointer<ProxyGroupSheet> self(this);
        ui::FrameTicker::of(this).addPostFrameCallback(
            [self] {
                // The sheet may have been closed before the frame came.
                if (self)
                    self->_revealSelected();
            },
            this);
    }
}

void ProxyGroupSheet::_revealSelected()
{
    // The group may have gone between the request and the frame, and apply then deletes the view
    // and the scroll view.
    if (!_content.group || !_view || !_scroll)
        return;
    const int columns = groupSheetColumns(_view->width(), _content.layout);
    const double pitch = getRowExtent(ProxyLineHeights::of(look().measure()), _content.cardType);
    const std::optional<double> offset = selectedRowOffset(columns, _content.group->all, _content.selected, pitch);
    // No selected row, or one at the very top: the list already stands where it should.
    if (!offset || *offset == 0)
        return;
    // Brings the scroll range up to date before it is used as the limit: an offset of 600 with a
    // maximum of 450 jumps to 450, the end of the list.
    _scroll->relayout();
    if (ui::ScrubbableScrollPosition *position = _scroll->position())
        position->jumpTo(std::min(*offset, position->metrics().maxScrollExtent));
}

// Replaces the whole frame content each time. Without a group there are no bar actions, so the
// delay test can't be started from the empty status; with one, the busy state follows the watched
// testing flag.
void ProxyGroupSheet::refreshFrame()
{
    CommonScaffoldContent frame{.title = _name};
    if (_content.group)
        frame.barActions = {IconButtonData{.glyph = AppGlyphs::lightning(),
                                           .onPressed = Callback<void()>([this] { delayTest(); }),
                                           .tooltip = currentAppLocalizations().delayTest(),
                                           .isLoading = _content.testing}};
    _frame->setContent(std::move(frame));
}

void ProxyGroupSheet::delayTest()
{
    // The action ignores a group already under test; a press before its
    // flag is up is ignored here.
    if (_content.testing || !_content.group)
        return;
    // Counts only the presses that got past the check above.
    ++_tests;
    const std::shared_ptr<ProxiesAction> proxies = action(proxiesActionProvider);
    // Started without waiting for it; progress comes back through the testing flag in the watched
    // content.
    cells::spawn(proxies->delayTestPageGroup(_name, {.matchSearch = false}), QStringLiteral("group delay test"));
}

QSize ProxyGroupSheet::sizeHint() const
{
    return _frame->sizeHint();
}

void ProxyGroupSheet::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The frame goes first, because it sizes the body host whose rect is used below.
    _frame->setGeometry(rect());
    if (_scroll)
        _scroll->setGeometry(_bodyHost->rect());
    if (_empty)
        _empty->setGeometry(_bodyHost->rect());
}

void ProxyGroupSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
}

void showProxyGroupSheet(QWidget *context, const QString &name)
{
    // The builder holds its own copy of the name and doesn't depend on the caller's string.
    showCardSheet(context, [name](QWidget *parent) { return makeScreen<ProxyGroupSheet>(name, parent); },
                  QStringLiteral("proxy group sheet"));
}

DashboardCardBinding proxyGroupsCard(Screen &, QWidget *parent)
{
    auto *card = new ProxyGroupsCard(parent);
    // Every run hands over the full list; setGroups drops one that equals the last, so pills
    // aren't rebuilt needlessly.
    return {card, [card](cells::Ref &ref) { card->setContent(proxyGroupsContent(ref)); }};
}
