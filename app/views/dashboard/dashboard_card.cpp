/*
 * Builds the cards in layers. A card view holds a frame, the frame holds a plain card, and the
 * card's body holds the title, an optional trailing widget and one content widget. Changes of
 * metrics, look or title make the header again, and each such change or new size ends in one
 * layout pass that places all three pieces. Feed counts take a separate path: the newest value is
 * stored at once but reaches the text only through a timer, which stops while the page is
 * inactive.
 */
#include "app/views/dashboard/dashboard_card.h"

#include "app/foundation/text/number_helpers.h"
#include "app/providers/app_state_cells.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/text/text.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"

#include "platform/ui/look/measure.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace dashboardcard {

// The card's content area: the frame lays its pieces out whenever the card
// sizes it.
class Body final : public ui::View
{
public:
    // Resizes can arrive while the frame is still being constructed; the layout pass ignores them
    // until a header exists.
    Body(DashboardCardFrame *frame)
        : _frame(frame)
    {
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        _frame->layOutBody();
    }

private:
    DashboardCardFrame *_frame;
};

} // namespace dashboardcard

// The body must exist before the card that takes it as its child.
DashboardCardFrame::DashboardCardFrame(Info info, int units, QWidget *parent)
    : View(parent)
    , _info(std::move(info))
    , _units(units)
    , _body(new dashboardcard::Body(this))
{
    _card = new CommonCard({.type = CommonCardType::plain, .padding = QMarginsF()}, _body, this);
    // The number passed in is ignored, because the refresh reads the metrics again together with
    // the text scale. The default 0.0 therefore never becomes a unit height.
    onScope<DashboardWidgetMetrics>([this](double) { refreshMetrics(); }, 0.0);
    refreshMetrics();
}

DashboardCardFrame::~DashboardCardFrame() = default;

void DashboardCardFrame::setOnPressed(std::function<void()> onPressed)
{
    _card->setOnPressed(std::move(onPressed));
}

void DashboardCardFrame::setHeaderTrailing(QWidget *trailing)
{
    // The frame deletes the widget it replaces. Passing the current one again only repeats the
    // layout, and null removes it.
    if (_trailing != trailing)
        delete _trailing;
    _trailing = trailing;
    if (trailing) {
        trailing->setParent(_body);
        trailing->show();
    }
    layOutBody();
}

void DashboardCardFrame::setContent(QWidget *content, Placement placement)
{
    // Ownership is as for the trailing widget: the old content is deleted here, so callers must
    // not keep using it.
    if (_content != content)
        delete _content;
    _content = content;
    _placement = placement;
    if (content) {
        content->setParent(_body);
        content->show();
    }
    layOutBody();
}

void DashboardCardFrame::setFill(double top, bool bleed)
{
    // Both values are read only under the fill placement, but are kept under the others, so the
    // order of this call and setContent does not matter.
    _fillTop = top;
    _bleed = bleed;
    layOutBody();
}

void DashboardCardFrame::setRowHeight(double rowHeight)
{
    _rowHeight = rowHeight;
    layOutBody();
}

double DashboardCardFrame::valueLineHeight() const
{
    // The look below the metrics box already carries the card text scale.
    return look().measure().bodyMediumHeight() + 2;
}

int DashboardCardFrame::heightForWidth(int) const
{
    // The height depends on units alone, not on the width. With a unit of 80 and a gap of 12, two
    // units give 2 * 92 - 12 = 172.
    return int(std::lround(_metrics.heightOf(_units)));
}

QSize DashboardCardFrame::sizeHint() const
{
    return {200, heightForWidth(200)};
}

void DashboardCardFrame::lookChanged()
{
    // The header is made again: one made before its card joined a window
    // (a card of the add sheet) does not hear of later looks itself. A
    // polish under the look it was made with changes nothing.
    const DashboardMetrics before = _metrics;
    refreshMetrics();
    if (_metrics == before && lookPtr() != _headerLook)
        rebuildHeader();
}

void DashboardCardFrame::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _card->setGeometry(rect());
}

void DashboardCardFrame::setTitle(const QString &title)
{
    // An unchanged title returns early, which saves deleting and making the header again.
    if (title == _info.label)
        return;
    _info.label = title;
    rebuildHeader();
}

void DashboardCardFrame::refreshMetrics()
{
    const DashboardMetrics metrics = DashboardMetrics::of(this);
    // A missing header counts as a change, so the first call builds one even when the metrics
    // equal the defaults.
    const bool changed = !_header || !(metrics == _metrics);
    _metrics = metrics;
    if (!changed)
        return;
    const double r = _metrics.radius();
    _card->setShape(ui::BorderRadius{r, r, r, r});
    rebuildHeader();
    updateGeometry();
}

void DashboardCardFrame::rebuildHeader()
{
    delete _header;
    const QMarginsF padding = _metrics.padding();
    // The right padding is 0 here because the layout pass already ends the header's width before
    // that padding or the trailing widget.
    _header = new InfoHeader(_info, {}, QMarginsF(padding.left(), padding.top(), 0, 0), std::nullopt, _body);
    // The card's width is the grid's: a long title is set smaller first.
    _header->setLabelFits(true);
    _header->show();
    // Remembered so that lookChanged can tell a new look from a repeated call under the same one.
    _headerLook = lookPtr();
    layOutBody();
}

void DashboardCardFrame::layOutBody()
{
    if (!_header)
        return;
    const QMarginsF padding = _metrics.padding();
    const double w = _body->width();
    const double h = _body->height();
    const int headerHeight = _header->sizeHint().height();
    double titleRight = w - padding.right();
    if (_trailing) {
        const QSize hint = _trailing->sizeHint();
        // The trailing widget gets at most 70% of the padded width. At 200 wide with insets of 16
        // the limit is 117.6: a hint of 100 is kept whole, and the title ends at 200 - 16 - 100 -
        // 8 = 76.
        const double trailingWidth = std::min<double>(hint.width(), std::max(0.0, w - padding.left() - padding.right()) * 0.7);
        // The header's height includes its top padding, so the widget is centred in the part below
        // that padding.
        const double top = padding.top() + (headerHeight - padding.top() - hint.height()) / 2;
        _trailing->setGeometry(QRectF(w - padding.right() - trailingWidth, top, trailingWidth, hint.height()).toRect());
        titleRight -= trailingWidth + 8;
    }
    _header->setGeometry(0, 0, int(std::max(0.0, titleRight)), headerHeight);
    if (!_content)
        return;
    const double line = valueLineHeight();
    const double lineTop = h - padding.bottom() - line;
    QRectF area;
    switch (_placement) {
    case Placement::valueLine:
        area = QRectF(padding.left(), lineTop, w - padding.left() - padding.right(), line);
        break;
    case Placement::fill:
        if (_bleed)
            area = QRectF(0, headerHeight + _fillTop, w, h - headerHeight - _fillTop);
        else
            area = QRectF(padding.left(), headerHeight + _fillTop, w - padding.left() - padding.right(),
                          h - headerHeight - _fillTop - padding.bottom());
        break;
    case Placement::bottomRow: {
        // c is how far the row reaches beyond the value line on each side. With a row of 40, a
        // line of 22 and a bottom padding of 14, c is 9: the row ends 5 above the body's edge, and
        // both middles lie 25 above it. A row lower than the line gets c = 0 and stands on the
        // bottom padding.
        const double c = std::max(0.0, (_rowHeight - line) / 2);
        area = QRectF(padding.left(), h - (padding.bottom() - c) - _rowHeight, w - padding.left() - padding.right(),
                      _rowHeight);
        break;
    }
    }
    // A body not yet sized, or smaller than its paddings, would give negative sizes.
    area.setWidth(std::max(0.0, area.width()));
    area.setHeight(std::max(0.0, area.height()));
    _content->setGeometry(area.toRect());
}

DashboardCard::DashboardCard(std::function<QString()> title, std::optional<Glyph> glyph, int units, QWidget *parent)
    : View(parent)
    , _frame(new DashboardCardFrame({title(), std::move(glyph)}, units, this))
{
    // The frame took its first title in the initializer list, before the function is moved into
    // this callback.
    onTexts([this, title = std::move(title)] { _frame->setTitle(title()); });
}

int DashboardCard::heightForWidth(int width) const
{
    return _frame->heightForWidth(width);
}

QSize DashboardCard::sizeHint() const
{
    return _frame->sizeHint();
}

void DashboardCard::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _frame->setGeometry(rect());
}

bool DashboardCard::event(QEvent *event)
{
    // The frame's height follows the metrics: the grid above asks again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return View::event(event);
}

ui::TextStyle dashboardValueStyle(const ui::Look &look)
{
    return look.textTheme().bodyMedium.withColor(look.color(&colour::ColorScheme::onSurface)).toLight().adjustSize(1);
}

// The initial value counts as already shown: `show` is not called for it, so the caller draws it.
// The timer source is held by reference and must outlive the throttle.
FeedThrottle::FeedThrottle(qint64 initial, TimerSource &timers, std::function<void(qint64)> show)
    : _count(initial)
    , _latest(initial)
    , _timers(timers)
    , _show(std::move(show))
{
}

void FeedThrottle::receive(qint64 value)
{
    // Values at 0, 100 and 200 ms share the timer started by the first, and at 300 ms only the
    // last is shown. While inactive the value is just stored.
    _latest = value;
    if (_active && !_timer)
        _timer = _timers.start(kInterval, [this] { fire(); });
}

void FeedThrottle::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    if (!active) {
        _timer.reset();
        return;
    }
    // No timer is started here; the next received value does that.
    if (_count != _latest) {
        _count = _latest;
        _show(_count);
    }
}

void FeedThrottle::fire()
{
    // The timer may be destroyed from inside its own callback.
    const auto done = std::move(_timer);
    // A count that went away and came back within the interval needs no redraw.
    if (_count == _latest)
        return;
    _count = _latest;
    _show(_count);
}

QString feedCountText(qint64 count)
{
    return NumExt::compact(double(count));
}

ThrottledFeedCount::ThrottledFeedCount(QWidget *parent)
    : View(parent)
    , _text(new TooltipText(this))
{
    // The state is also kept in the view, since the page can change it before the first count has
    // created the throttle.
    onScope<ui::PageActivityScope>(
        [this](bool active) {
            _active = active;
            if (_throttle)
                _throttle->setActive(active);
        },
        true);
}

ThrottledFeedCount::~ThrottledFeedCount() = default;

qint64 ThrottledFeedCount::shown() const
{
    return _throttle ? _throttle->shown() : 0;
}

void ThrottledFeedCount::receive(qint64 value)
{
    if (!_throttle) {
        // The throttle starts with the first real count, so no 0 is shown first and then held for
        // an interval.
        _throttle = std::make_unique<FeedThrottle>(value, appTimerSource(), [this](qint64 v) { showCount(v); });
        // A new throttle is active by default and must take over the page's state. This cannot
        // call back, because its shown and latest counts are still equal.
        _throttle->setActive(_active);
        showCount(value);
        return;
    }
    _throttle->receive(value);
}

void ThrottledFeedCount::showCount(qint64 value)
{
    // Tabular figures share one width, so digits do not shift as the count changes.
    _text->setContent({.text = feedCountText(value),
                       .style = dashboardValueStyle(look()).withTabularFigures(),
                       .maxLines = 1,
                       .overflow = TextOverflow::ellipsis});
}

int ThrottledFeedCount::heightForWidth(int width) const
{
    return _text->heightForWidth(width);
}

QSize ThrottledFeedCount::sizeHint() const
{
    return _text->sizeHint();
}

void ThrottledFeedCount::lookChanged()
{
    // The style comes from the look, so the text is set again with the count on show, or 0 before
    // any arrived, and not with a newer one still waiting.
    showCount(shown());
}

void ThrottledFeedCount::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // The text takes its own height and is centred vertically in the view.
    const int h = _text->heightForWidth(width());
    _text->setGeometry(0, (height() - h) / 2, width(), h);
}

namespace dashboardcard {

// Both parameters are taken by value, so they live in the coroutine and outlast the caller's
// variables.
QCoro::Task<> openSheet(QPointer<QWidget> context, SheetBuilder builder)
{
    // Given by name: a defaulted argument with a braced list does not build
    // inside a coroutine here.
    const SheetProps props;
    // A card deleted before this point opens nothing.
    if (!context)
        co_return;
    (void)co_await showSheet<bool>(context, std::move(builder), props);
}

} // namespace dashboardcard

void showCardSheet(QWidget *card, std::function<QWidget *(QWidget *parent)> make, QString what)
{
    // The container is found while the card certainly exists. The builder keeps only a pointer, so
    // the container must outlive it.
    cells::ProviderContainer *cells = &cells::containerOf(card);
    SheetBuilder builder = [cells, make = std::move(make)](QWidget *parent) {
        // This comes before `make`, so that content can already find the cells while it is being
        // built.
        cells::provideContainer(parent, *cells);
        return make(parent);
    };
    cells::spawn(dashboardcard::openSheet(card, std::move(builder)), std::move(what));
}
