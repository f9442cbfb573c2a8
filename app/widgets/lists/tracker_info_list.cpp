/*
 * Feeds records to the two painted lists and looks after their paddings and scroll place. The live
 * list makes a row of each record with its finished time text and hands the whole set to a keyed
 * list; the request list goes through an item model that reports head removals and tail insertions
 * where it can. Both share a base for tap actions and paddings, and a painter template that builds
 * a row's content from its key at each query. Each constructor must pass its inner list to
 * setList, because the base reaches the list through that pointer.
 */
#include "app/widgets/lists/tracker_info_list.h"
#include "app/widgets/style/list_row_style.h"

#include "app/widgets/lists/tracker_info_detail_view.h"
#include "app/widgets/scaffold/scaffold.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/scroll/scroll_physics.h"
#include "platform/ui/scroll/scroll_position.h"
#include "platform/ui/scope/scopes.h"

#include <QHBoxLayout>
#include <QPointer>

#include <cmath>

// Finds the longest part of the old list that can stay, then reports only the difference. From [a,
// b, c] to [b, c, d], `dropped` is 1 and `kept` is 2: row 0 is removed and row 2 inserted. Views
// hold on to the kept rows, which a reset would not allow.
void TrackerInfoModel::setInfos(const QList<TrackerInfoPtr> &infos)
{
    const qsizetype oldCount = _infos.size();
    // How many rows went from the head: the old index of the first new row.
    qsizetype dropped = oldCount;
    if (!infos.isEmpty()) {
        for (qsizetype i = 0; i < oldCount; ++i) {
            if (_infos[i] == infos.first() || _infos[i]->id == infos.first()->id) {
                dropped = i;
                break;
            }
        }
    }
    const qsizetype kept = oldCount - dropped;
    // The overlap must be the same pointers in the same order. A record replaced by a new object
    // with the same id is found by the search above but fails here, and so leads to a reset that
    // shows the new data. If more rows would be kept than the new list has, the loop is skipped
    // and does not index past its end.
    bool tailOnly = kept <= infos.size();
    for (qsizetype i = 0; tailOnly && i < kept; ++i)
        tailOnly = _infos[dropped + i] == infos[i];
    // `kept` is 0 when either list is empty or when the new first record is not among the old
    // ones; nothing can stay in place then.
    if (!tailOnly || kept == 0) {
        beginResetModel();
        _infos = infos;
        endResetModel();
        return;
    }
    // Removal comes first, so that the insertion below counts from the shortened list. Qt requires
    // the row count to change between the begin and end calls and to match the announced range.
    if (dropped > 0) {
        beginRemoveRows({}, 0, int(dropped - 1));
        _infos.remove(0, dropped);
        endRemoveRows();
    }
    // `_infos` now holds just the kept rows, equal to the start of `infos`. Assigning the full
    // list therefore only adds rows `kept` to the last.
    if (infos.size() > kept) {
        beginInsertRows({}, int(kept), int(infos.size() - 1));
        _infos = infos;
        endInsertRows();
    } else {
        _infos = infos;
    }
}

int TrackerInfoModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent must give 0.
    return parent.isValid() ? 0 : int(_infos.size());
}

QVariant TrackerInfoModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _infos.size())
        return {};
    // Only the id is served here; what a row shows comes from the painter, which reads the record
    // through infos().
    if (role == PaintedList::KeyRole || role == Qt::DisplayRole)
        return _infos[index.row()]->id;
    return {};
}

TrackerListBase::TrackerListBase(QWidget *parent)
    : View(parent)
{
}

void TrackerListBase::setList(PaintedList *list)
{
    _painted = list;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(list);
    // The callback ignores the inset it is given, since placePaddings reads it again together with
    // the top padding.
    onScope<ui::BottomInsetScope>([this](const double &) { placePaddings(); }, 0.0);
}

TrackerRowActions TrackerListBase::rowActions(
    std::function<std::optional<RecordTrailingTarget>(const TrackerInfoPtr &)> trailing)
{
    // The callbacks go into painters and row contents, which may be held longer than this view.
    // QPointer turns null when the view is destroyed, so a late tap does nothing. The title is
    // read at the tap, which matters because the constructors call this before a title can be set.
    const QPointer<TrackerListBase> self(this);
    return {
        .onOpen =
            [self](const TrackerInfoPtr &info) {
                if (self)
                    openTrackerInfoDetail(self, info, self->_detailTitle);
            },
        .onSearch =
            [self](const QString &name) {
                if (!self)
                    return;
                if (CommonScaffold *frame = CommonScaffold::of(self))
                    frame->addKeyword(name);
            },
        .trailing = std::move(trailing),
    };
}

void TrackerListBase::placePaddings()
{
    // Null until setList has run; an event that comes earlier has nothing to pad.
    PaintedList *painted = list();
    if (!painted)
        return;
    const int top = int(std::lround(ui::contentTopPadding(this)));
    // An inset of 33.6 rounds to 34 and gives a bottom padding of 50.
    const int bottom = int(std::lround(ui::BottomInsetScope::of(this))) + 16;
    painted->setViewportPadding(top, bottom);
}

void TrackerListBase::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    placePaddings();
}

void TrackerListBase::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    placePaddings();
}

namespace trackerlist {

// Draws a row from the record content its key gives; `Base` is the list's
// painter interface over `Key` (a keyed row or a model index).
template <class Base, class Key>
class RecordPainter final : public Base
{
public:
    using ContentOf = std::function<RecordContent(const Key &)>;

    // `contentOf` runs anew for every query, and nothing is cached here. It must be cheap and must
    // answer from the key and current data alone.
    explicit RecordPainter(ContentOf contentOf)
        : _contentOf(std::move(contentOf))
    {
    }

    double measure(const Key &key, double width, const ui::Look &look) const override
    {
        return _records.measure(_contentOf(key), width, look);
    }
    void paint(QPainter &painter, const Key &key, const PaintedRowState &state, const ui::Look &look) const override
    {
        _records.paint(painter, _contentOf(key), state, look);
    }
    int partAt(const Key &key, QSizeF size, QPointF at, const ui::Look &look) const override
    {
        return _records.partAt(_contentOf(key), size, at, look);
    }
    std::vector<int> focusParts(const Key &key, double width, const ui::Look &look) const override
    {
        return _records.focusParts(_contentOf(key), width, look);
    }
    // `part` was found in an earlier call, on content built then. It fits only if the content
    // built now has the same parts in the same order.
    void activate(const Key &key, int part) const override { _records.activate(_contentOf(key), part); }
    QString toolTip(const Key &key, int part) const override { return _records.toolTip(_contentOf(key), part); }
    QString accessibleName(const Key &key, int part) const override
    {
        return _records.accessibleName(_contentOf(key), part);
    }

private:
    ContentOf _contentOf;
    RecordRowPainter _records;
};

} // namespace trackerlist

TrackerInfoAnimatedList::TrackerInfoAnimatedList(ScrollController *controller, TrailingBuilder trailing,
                                                 QWidget *parent)
    : TrackerListBase(parent)
{
    // The painter uses the row's stored time text rather than the clock, so what is drawn matches
    // what the row comparison saw.
    auto painter = std::make_shared<trackerlist::RecordPainter<KeyedRowPainter<TrackerRow>, TrackerRow>>(
        [actions = rowActions(std::move(trailing))](const TrackerRow &row) {
            return trackerRecordContent(row.info, row.timeText, true, actions);
        });
    _list = new KeyedAnimatedList<TrackerRow>([](const TrackerRow &row) { return row.info->id; }, std::move(painter),
                                              this, controller);
    _list->setDuration(defaultKeyedList.duration);
    setList(_list);
}

void TrackerInfoAnimatedList::setInfos(const QList<TrackerInfoPtr> &infos, const QDateTime &now)
{
    auto rows = std::make_shared<std::vector<TrackerRow>>();
    rows->reserve(std::size_t(infos.size()));
    // A relative time depends only on the whole minutes elapsed: rows of
    // one minute share their text (thousands of rows, a few texts). Starts
    // around 1970 read as unknown and are worked out one by one.
    constexpr qint64 kCachedAfter = 2LL * 365 * 24 * 3600 * 1000;
    QHash<qint64, QString> byMinute;
    for (const TrackerInfoPtr &info : infos) {
        // The limit is 730 days after the epoch, 63,072,000,000 ms, which is past 32 bits; hence
        // the `2LL`. An invalid start is taken out here too, before any minutes are counted from
        // it.
        if (!info->start.isValid() || info->start.toMSecsSinceEpoch() < kCachedAfter) {
            rows->push_back({info, trackerTimeText(*info, true, now)});
            continue;
        }
        // Whole minutes by integer division: a start 150,000 ms before `now` gives 2, one 59,999
        // ms before gives 0.
        const qint64 minute = info->start.msecsTo(now) / 60'000;
        // The first record of a minute works out the text and the others reuse it. The table lives
        // for one call only, as its texts hold for this `now` alone.
        auto text = byMinute.find(minute);
        if (text == byMinute.end())
            text = byMinute.insert(minute, trackerTimeText(*info, true, now));
        rows->push_back({info, *text});
    }
    _list->setItems(std::move(rows));
    updateGeometry();
}

TrackerInfoList::TrackerInfoList(ScrollController *controller, std::shared_ptr<const ui::ScrollPhysics> physics,
                                 QWidget *parent)
    : TrackerListBase(parent)
    , _model(new TrackerInfoModel(this))
{
    _list = new PaintedList(this, controller, std::move(physics));
    // The painter reads the model by row without a range check, so it must be asked only about
    // current indexes. `_model` is set in the initialiser list and thus ready for the capture. The
    // empty time is fine because a row that is not live does not read it.
    _list->setPainter(std::make_shared<trackerlist::RecordPainter<PaintedRowPainter, QModelIndex>>(
        [model = _model, actions = rowActions()](const QModelIndex &index) {
            const TrackerInfoPtr &info = model->infos()[index.row()];
            return trackerRecordContent(info, trackerTimeText(*info, false, {}), false, actions);
        }));
    _list->setModel(_model);
    setList(_list);
}

void TrackerInfoList::setInfos(const QList<TrackerInfoPtr> &infos)
{
    _model->setInfos(infos);
    updateGeometry();
}

void TrackerInfoList::keepAtEndWhile(std::function<bool()> following)
{
    _following = std::move(following);
    // Rows may be reported several times before the frame ends; the pending flag lets one return
    // be queued at a time. The jump waits until after the frame, and an empty `following` turns
    // the whole thing off.
    _list->onRowsInView([this](RowExtentIndex::Range) {
        if (_returnPending || !_following || !_following())
            return;
        _returnPending = true;
        ui::FrameTicker::of(this).addPostFrameCallback([this] { returnToEnd(); }, this);
    });
}

void TrackerInfoList::returnToEnd()
{
    // Cleared before the early exits below; otherwise one skipped return would block all later
    // ones.
    _returnPending = false;
    ui::ScrubbableScrollPosition *position = _list->position();
    // `_following` is asked again because the answer may have changed since the callback was
    // queued. A drag in progress wins over the return.
    if (!position || !_following || !_following() || position->isDragging())
        return;
    const ui::ScrollMetrics metrics = position->metrics();
    // Jumps only when the list is not already at its end, to the extent as it stands after the new
    // row measurements.
    if (!ui::FollowEndScrollPhysics::isAtEnd(metrics))
        position->jumpTo(metrics.maxScrollExtent);
}
