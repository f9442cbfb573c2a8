// 10,000 connection records drawn as painted record rows in a keyed
// animated list (the kit's painted list), in a 1000 x 800 view, against a
// plain QListView with its default delegate over the same records, side by
// side in the same iterations ("ratio_to_list_view"; below 1 means the
// painted list is faster). A frame is the change and then one render of
// the whole view into an image of its size:
//
// - BM_ScrollStep: a scroll of one viewport (800 px), cycling through the
//   list;
// - BM_UpdateSameKeys: 1,000 records take new values under the same keys
//   (the painted list is handed a new list object; the list view's model
//   reports the 1,000 rows changed);
// - BM_ReplaceKeys: 1,000 records are replaced by records of new keys (more
//   than 50 added and removed: the painted list's instant path; the list
//   view's model resets).
//
// BM_ScrollStepRead sets the painted list against itself: the same scroll
// step with an assistive technology active that reads every row in view
// (name, state, place) after it, against a second painted list with none
// ("ratio_to_unread"; the bound is 1.5).
//
// BM_WheelStep sets the record rows' kept layouts against laying every row
// out again on each paint and hit test (the rows' painter as it was before
// it kept them): a wheel step of 120 px, the pointer moving over the rows
// in view, and one render ("ratio_to_uncached"; below 1 means keeping them
// is faster).
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/lists/keyed_animated_list.h"
#include "app/widgets/lists/record_rows.h"
#include "bench/generated_connections.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/side_by_side.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/motion.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kChanged = 1000;
const QSize kViewSize(1000, 800);

using Records = std::shared_ptr<const std::vector<RecordContent>>;

RecordContent recordOf(const TrackerInfo &info, int generation)
{
    RecordContent out;
    out.key = info.id;
    out.timestamp = QStringLiteral("12:%1:%2").arg(generation % 60, 2, 10, QLatin1Char('0')).arg(info.id.size() * 7 % 60, 2, 10, QLatin1Char('0'));
    out.labels = {{info.metadata.network.toUpper(), RecordTone::neutral, {}},
                  {info.rule, RecordTone::muted, [] {}}};
    out.trailingText = QStringLiteral("↑ %1 KB ↓ %2 KB").arg(generation * 3 % 97).arg(generation * 11 % 997);
    out.body = {{info.metadata.host + QLatin1Char(':') + info.metadata.destinationPort, RecordTextKind::body, 1}};
    for (const QString &hop : info.chains)
        out.chips.append({hop, {}});
    out.chain = true;
    out.tone = info.id.toInt() % 17 == 0 ? RecordTone::warning : RecordTone::neutral;
    return out;
}

// The records, with the first `changed` rows given new values (`generation`)
// and, with `newKeys`, new keys too.
Records recordsOf(int changed, int generation, bool newKeys)
{
    auto out = std::make_shared<std::vector<RecordContent>>();
    out->reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const bool fresh = i < changed;
        TrackerInfo info = benchconnections::connection(i);
        if (fresh && newKeys)
            info.id = QStringLiteral("n%1-%2").arg(generation).arg(i);
        out->push_back(recordOf(info, fresh ? generation : 0));
    }
    return out;
}

// The records as plain text rows for the list view.
class TextRows final : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_records->size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const RecordContent &r = (*_records)[std::size_t(index.row())];
        return r.timestamp + QLatin1Char(' ') + r.body.front().text + QLatin1Char(' ') + r.trailingText;
    }

    void set(Records records, int changed, bool reset)
    {
        if (reset) {
            beginResetModel();
            _records = std::move(records);
            endResetModel();
            return;
        }
        _records = std::move(records);
        emit dataChanged(index(0), index(changed - 1));
    }

private:
    Records _records = std::make_shared<std::vector<RecordContent>>();
};

// The record rows laid out again for every paint, measure and hit test.
class UncachedRecordPainter final : public KeyedRowPainter<RecordContent>
{
public:
    double measure(const RecordContent &item, double width, const ui::Look &look) const override
    {
        return RecordLayout::of(item, width, look).size.height();
    }
    void paint(QPainter &painter, const RecordContent &item, const PaintedRowState &state,
               const ui::Look &look) const override
    {
        const RecordLayout layout = RecordLayout::of(item, state.size.width(), look, state.direction);
        paintRecord(painter, look, item, layout, {state.hoveredPart, state.pressedPart, state.focusedPart},
                    state.direction);
    }
    int partAt(const RecordContent &item, QSizeF size, QPointF at, const ui::Look &look) const override
    {
        return RecordLayout::of(item, size.width(), look).partAt(item, at);
    }
};

struct Views
{
    explicit Views(std::shared_ptr<const KeyedRowPainter<RecordContent>> painter
                   = std::make_shared<RecordRowPainter>())
    {
        painted = new KeyedAnimatedList<RecordContent>([](const RecordContent &r) { return r.key; },
                                                       std::move(painter), &paintedWindow);
        painted->setSameItem(drawnAlike);
        base = recordsOf(0, 0, false);
        painted->setItems(base);
        paintedWindow.setAttribute(Qt::WA_DontShowOnScreen);
        paintedWindow.resize(kViewSize);
        painted->setGeometry(QRect(QPoint(0, 0), kViewSize));
        paintedWindow.show();

        rows.set(base, 0, true);
        listView = new QListView(&listWindow);
        listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        listView->setModel(&rows);
        listWindow.setAttribute(Qt::WA_DontShowOnScreen);
        listWindow.resize(kViewSize);
        listView->setGeometry(QRect(QPoint(0, 0), kViewSize));
        listWindow.show();
        QCoreApplication::processEvents();
    }

    void renderPainted() { painted->render(&paintedImage); }
    void renderList() { listView->render(&listImage); }

    QWidget paintedWindow;
    QWidget listWindow;
    KeyedAnimatedList<RecordContent> *painted;
    QListView *listView;
    TextRows rows;
    Records base;
    QImage paintedImage{kViewSize, QImage::Format_ARGB32_Premultiplied};
    QImage listImage{kViewSize, QImage::Format_ARGB32_Premultiplied};
};

void reportRatio(benchmark::State &state, auto &&subject, auto &&baseline)
{
    runSideBySide(state, subject, baseline, "painted_us", "list_view_us", "ratio_to_list_view");
}

void BM_ScrollStep(benchmark::State &state)
{
    Views views;
    double paintedOffset = 0;
    int listOffset = 0;
    reportRatio(
        state,
        [&] {
            paintedOffset += kViewSize.height();
            if (paintedOffset > views.painted->extents().totalExtent() - kViewSize.height())
                paintedOffset = 0;
            views.painted->jumpTo(paintedOffset);
            views.renderPainted();
        },
        [&] {
            QScrollBar *bar = views.listView->verticalScrollBar();
            listOffset = listOffset + kViewSize.height() > bar->maximum() ? 0 : listOffset + kViewSize.height();
            bar->setValue(listOffset);
            views.renderList();
        });
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

void BM_ScrollStepRead(benchmark::State &state)
{
    Views reading;
    Views plain;
    const KitAccessibility::AssistiveStandIn standIn([](QAccessibleEvent *) {});
    QAccessibleInterface *canvas = QAccessible::queryAccessibleInterface(reading.painted->canvas());
    const auto step = [](Views &views, double &offset) {
        offset += kViewSize.height();
        if (offset > views.painted->extents().totalExtent() - kViewSize.height())
            offset = 0;
        views.painted->jumpTo(offset);
        views.renderPainted();
    };
    double readOffset = 0;
    double plainOffset = 0;
    qsizetype read = 0;
    runSideBySide(
        state,
        [&] {
            step(reading, readOffset);
            const RowExtentIndex::Range inView = reading.painted->rowsInView();
            for (int row = inView.first; row <= inView.last; ++row) {
                QAccessibleInterface *item = canvas->child(row);
                read += item->text(QAccessible::Name).size() + item->rect().height();
                benchmark::DoNotOptimize(item->state());
            }
        },
        [&] { step(plain, plainOffset); }, "read_us", "unread_us", "ratio_to_unread");
    benchmark::DoNotOptimize(read);
    state.counters["bound"] = 1.5;
}
BENCHMARK(BM_ScrollStepRead)->Unit(benchmark::kMillisecond);

void BM_WheelStep(benchmark::State &state)
{
    Views kept;
    Views uncached(std::make_shared<UncachedRecordPainter>());
    const auto step = [](Views &views, double &offset, int &pointer) {
        offset += 120;
        if (offset > views.painted->extents().totalExtent() - kViewSize.height())
            offset = 0;
        views.painted->jumpTo(offset);
        pointer = (pointer + 37) % kViewSize.height();
        QWidget *canvas = views.painted->canvas();
        const QPointF at(kViewSize.width() / 3.0, pointer);
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
        views.renderPainted();
    };
    double keptOffset = 0;
    double uncachedOffset = 0;
    int keptPointer = 0;
    int uncachedPointer = 0;
    runSideBySide(
        state, [&] { step(kept, keptOffset, keptPointer); },
        [&] { step(uncached, uncachedOffset, uncachedPointer); }, "kept_us", "uncached_us", "ratio_to_uncached");
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond);

void runChange(benchmark::State &state, bool newKeys)
{
    Views views;
    const Records changed = recordsOf(kChanged, 1, newKeys);
    bool toChanged = true;
    bool listToChanged = true;
    reportRatio(
        state,
        [&] {
            views.painted->setItems(toChanged ? changed : views.base);
            toChanged = !toChanged;
            views.renderPainted();
        },
        [&] {
            views.rows.set(listToChanged ? changed : views.base, kChanged, newKeys);
            listToChanged = !listToChanged;
            views.renderList();
        });
}

void BM_UpdateSameKeys(benchmark::State &state)
{
    runChange(state, false);
}
BENCHMARK(BM_UpdateSameKeys)->Unit(benchmark::kMillisecond);

void BM_ReplaceKeys(benchmark::State &state)
{
    runChange(state, true);
}
BENCHMARK(BM_ReplaceKeys)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        return true;
    });
}
