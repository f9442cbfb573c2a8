#pragma once

// The lists of connection records, painted: one row per record, only the
// rows in view painted, the page's content top padding above and the
// bottom inset + 16 below.
//
// - TrackerInfoAnimatedList: the live connections, keyed by id; rows grow
//   in, shrink away and slide over 300 ms; they show the relative start
//   time, the speeds and the trailing target the page builds per row.
// - TrackerInfoList: the recent requests, without motion, with the full
//   start time; it takes the page's follow-the-end physics, and rows
//   dropped at the head or added at the end leave the other rows in place.
//
// A row tap opens the record's details in a sheet titled with the list's
// detail title; a chain chip tap adds its name as a keyword of the
// enclosing frame's search.

#include "app/widgets/lists/tracker_info_content.h"
#include "app/widgets/lists/keyed_animated_list.h"
#include "app/widgets/lists/painted_list.h"
#include "platform/ui/controls/view.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ScrollController;

namespace ui {
class ScrollPhysics;
} // namespace ui

// A row of the live list: the record and the time text it shows, so that a
// row is drawn again only when one of them changed.
struct TrackerRow
{
    TrackerInfoPtr info;
    QString timeText;
    friend bool operator==(const TrackerRow &a, const TrackerRow &b)
    {
        return a.info == b.info && a.timeText == b.timeText;
    }
};

// The rows of TrackerInfoList, keyed by record id. A new list that only
// drops rows at the head and adds rows at the end moves the others as
// removed and inserted rows, not as a reset.
class TrackerInfoModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setInfos(const QList<TrackerInfoPtr> &infos);
    [[nodiscard]] const QList<TrackerInfoPtr> &infos() const { return _infos; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<TrackerInfoPtr> _infos;
};

// What both lists do with a row's intents: open the details, add a keyword.
class TrackerListBase : public ui::View
{
public:
    void setDetailTitle(QString title) { _detailTitle = std::move(title); }
    [[nodiscard]] const QString &detailTitle() const { return _detailTitle; }
    [[nodiscard]] PaintedList *list() const { return _painted; }

protected:
    explicit TrackerListBase(QWidget *parent);
    // Places `list` to fill the view and keeps its paddings with the page.
    void setList(PaintedList *list);
    [[nodiscard]] TrackerRowActions rowActions(
        std::function<std::optional<RecordTrailingTarget>(const TrackerInfoPtr &)> trailing = {});
    // Keeps the list's paddings in step with the page.
    void placePaddings();
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _detailTitle;
    PaintedList *_painted = nullptr;
};

class TrackerInfoAnimatedList final : public TrackerListBase
{
public:
    using TrailingBuilder = std::function<std::optional<RecordTrailingTarget>(const TrackerInfoPtr &)>;

    TrackerInfoAnimatedList(ScrollController *controller, TrailingBuilder trailing, QWidget *parent = nullptr);

    // The records in order, their times relative to `now` (UTC: a local
    // time is converted through the zone again for every row).
    void setInfos(const QList<TrackerInfoPtr> &infos, const QDateTime &now = QDateTime::currentDateTimeUtc());
    [[nodiscard]] KeyedAnimatedList<TrackerRow> *keyedList() const { return _list; }

private:
    KeyedAnimatedList<TrackerRow> *_list;
};

class TrackerInfoList final : public TrackerListBase
{
public:
    TrackerInfoList(ScrollController *controller, std::shared_ptr<const ui::ScrollPhysics> physics,
                    QWidget *parent = nullptr);

    void setInfos(const QList<TrackerInfoPtr> &infos);
    [[nodiscard]] const QList<TrackerInfoPtr> &infos() const { return _model->infos(); }
    // While `following` answers true, a list that was at its end goes back
    // there after rows measured in view replace their estimates (the rows
    // keep the anchor row in place otherwise).
    void keepAtEndWhile(std::function<bool()> following);

private:
    void returnToEnd();

    TrackerInfoModel *_model;
    PaintedList *_list;
    std::function<bool()> _following;
    bool _returnPending = false;
};
