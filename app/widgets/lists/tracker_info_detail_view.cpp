/*
 * Builds the detail page of one record and opens it in a sheet. The record is turned into content
 * once, at opening, and the page works on its own copy, so it does not follow later changes of the
 * record. The view creates its rows in the constructor, in one scrolled column, and sets the top
 * padding when it is shown. The chain is a painted widget whose size hint, height and painting all
 * go through piecesAt, which keeps the three in agreement about where the runs break.
 */
#include "app/widgets/lists/tracker_info_detail_view.h"

#include "app/l10n/l10n.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/lists/record_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/cells/task.h"
#include "platform/ui/look/ui_layout.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>

namespace trackerdetail {

constexpr double kChipSpacing = 6;
constexpr double kRunSpacing = 4;
constexpr int kSidePadding = 16;
constexpr int kBottomPadding = 20;

} // namespace trackerdetail

TrackerChainView::TrackerChainView(QList<QString> chain, QWidget *parent)
    : View(parent)
    , _chain(std::move(chain))
{
    // A layout asks for heightForWidth only when the policy has this flag. Without it the widget
    // would get the height of its hint, which is that of one run, and wrapped runs would not fit.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

std::vector<QRectF> TrackerChainView::piecesAt(double width, QSizeF *extent) const
{
    // Chips and arrows alternate, beginning and ending with a chip: three names give five pieces,
    // with chips at 0, 2 and 4. paintEvent tells them apart by this parity.
    std::vector<QSizeF> sizes;
    for (qsizetype i = 0; i < _chain.size(); ++i) {
        if (i > 0)
            sizes.push_back(recordArrowSize(look()));
        sizes.push_back(metaChipSize(look(), _chain[i]));
    }
    // A piece wider than the view is cut to its width, so a long name cannot reach past the edge.
    for (QSizeF &size : sizes)
        size.setWidth(std::min(size.width(), width));
    QSizeF flowed;
    std::vector<QRectF> pieces =
        recorddetail::flow(sizes, width, trackerdetail::kChipSpacing, trackerdetail::kRunSpacing, &flowed);
    // Each run to the end: shift it by the room its last piece leaves.
    std::size_t begin = 0;
    // Each pass takes at least one piece, because `end == begin` lets the first one in untested;
    // so the loop moves on and `pieces[end - 1]` exists. At width 200, a run whose last piece ends
    // at 150 moves right by 50.
    while (begin < pieces.size()) {
        std::size_t end = begin;
        // A run ends where the next piece starts at the left again.
        while (end < pieces.size() && (end == begin || pieces[end].left() > pieces[end - 1].left()))
            ++end;
        const double shift = width - pieces[end - 1].right();
        for (std::size_t i = begin; i < end; ++i)
            pieces[i].translate(shift, 0);
        begin = end;
    }
    // The extent is measured before the shift. The shift is horizontal only, so the height holds
    // for the moved pieces too.
    if (extent)
        *extent = flowed;
    return pieces;
}

QSize TrackerChainView::sizeHint() const
{
    // The huge width stands for unlimited room, so the chain stays in one run. The hint comes from
    // the extent, since the pieces themselves have been shifted to the far end; rounding up keeps
    // a fraction from forcing a wrap.
    QSizeF extent;
    (void)piecesAt(1e6, &extent);
    return {int(std::ceil(extent.width())), int(std::ceil(extent.height()))};
}

QSize TrackerChainView::minimumSizeHint() const
{
    // Lets a layout make the view narrower than its one-run hint; the chain then wraps.
    return {0, 0};
}

int TrackerChainView::heightForWidth(int width) const
{
    QSizeF extent;
    (void)piecesAt(width, &extent);
    return int(std::ceil(extent.height()));
}

void TrackerChainView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::vector<QRectF> pieces = piecesAt(width());
    // Centres the runs in spare height: 40 available and 24 needed gives 8 above. With too little
    // height the runs start at 0 rather than above the view.
    const double top = std::max(0.0, (height() - heightForWidth(width())) / 2.0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const QRectF rect = pieces[i].translated(0, top);
        // Odd pieces are arrows. An even piece belongs to the name at half its index, so piece 4
        // draws `_chain[2]`.
        if (i % 2 == 1)
            paintRecordArrow(painter, look(), rect);
        else
            paintMetaChip(painter, look(), rect, _chain[qsizetype(i / 2)], {}, layoutDirection());
    }
}

TrackerInfoDetailView::TrackerInfoDetailView(TrackerDetailContent content, ScrollController *controller,
                                             QWidget *parent)
    : View(parent)
    , _content(std::move(content))
{
    _scroll = new ScrollView(this, controller);
    auto *body = new QWidget;
    _column = new QVBoxLayout(body);
    // The top margin stays 0 until showEvent sets it.
    _column->setContentsMargins(trackerdetail::kSidePadding, 0, trackerdetail::kSidePadding,
                                trackerdetail::kBottomPadding);
    _column->setSpacing(0);
    for (qsizetype s = 0; s < _content.sections.size(); ++s) {
        const TrackerDetailSection &section = _content.sections[s];
        QList<QWidget *> rows;
        for (const TrackerDetailField &field : section.fields)
            rows.append(new DetailRow(field.label, DetailRow::valueText(field.value), field.value));
        // The proxy chain closes the last section, always.
        if (s == _content.sections.size() - 1) {
            // The joined names take the place that `field.value` has in the other rows, as the
            // text form of what the widget draws.
            rows.append(new DetailRow(_content.chainLabel, new TrackerChainView(_content.chain),
                                      QStringList(_content.chain).join(QStringLiteral(" → "))));
        }
        // A section left without rows adds no title either. The last one has at least the chain
        // row, so it is there for every record.
        if (!rows.isEmpty())
            _column->addWidget(generateSectionV3(rows, section.title));
    }
    // Takes up the spare height, so short content stays at the top instead of spreading out.
    _column->addStretch(1);
    _scroll->setWidget(body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);
}

void TrackerInfoDetailView::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    // The padding is read again on each show, but margins and scroll layout are touched only when
    // the rounded value differs. The relayout has to follow the new margin, which changes the
    // height of the scrolled body.
    QMargins margins = _column->contentsMargins();
    const int top = int(std::lround(ui::contentTopPadding(this)));
    if (margins.top() != top) {
        margins.setTop(top);
        _column->setContentsMargins(margins);
        _scroll->relayout();
    }
}

void openTrackerInfoDetail(QWidget *context, const TrackerInfoPtr &info, const QString &title)
{
    if (!context || !info)
        return;
    const TrackerDetailContent content = trackerDetailContent(*info, currentAppLocalizations());
    // The builder holds copies of the content and title, so it needs neither the record nor this
    // call's arguments when it runs.
    PagedSheetBuilder builder = [content, title](QWidget *parent, ScrollController *controller) -> QWidget * {
        return new CommonScaffold(parent, new TrackerInfoDetailView(content, controller),
                                  CommonScaffoldContent{.title = title});
    };
    cells::spawn(showInSheet<bool>(context, std::move(builder)), QStringLiteral("tracker details"));
}
