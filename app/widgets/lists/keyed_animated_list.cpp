/*
 * Compares each new list with the rows shown, by key, and drives two separate motions from the
 * result. Size and fade of entering and leaving rows follow one shared animation controller, while
 * changes of position are slides kept per key and timed by the frame ticker. The order of a change
 * matters: seen offsets are captured, a running transition is settled, the entries are swapped,
 * changed rows are announced, and slides start from the captured offsets. The base list gets the
 * keys through a small model and the motion through rowMotion().
 */
#include "app/widgets/lists/keyed_animated_list.h"
#include "app/widgets/style/list_row_style.h"

#include "app/widgets/style/kit_curves.h"
#include "app/widgets/lists/keyed_runs.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <QSet>

#include <algorithm>
#include <cmath>

// A window onto the list's _entries that stores no rows itself. Adding, removing or reordering
// entries therefore has to happen between the matching begin and end calls, which are made public
// here for the list to use.
class KeyedAnimatedListBase::EntriesModel final : public QAbstractListModel
{
public:
    explicit EntriesModel(const KeyedAnimatedListBase *list)
        : _list(list)
    {
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_list->_entries.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != PaintedList::KeyRole || !index.isValid())
            return {};
        return _list->_entries[std::size_t(index.row())].key;
    }

    using QAbstractListModel::beginRemoveRows;
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::endRemoveRows;
    using QAbstractListModel::endResetModel;

private:
    const KeyedAnimatedListBase *_list;
};

KeyedAnimatedListBase::KeyedAnimatedListBase(QWidget *parent, ScrollController *controller,
                                             std::shared_ptr<const ui::ScrollPhysics> physics)
    : PaintedList(parent, controller, std::move(physics))
    , _model(std::make_unique<EntriesModel>(this))
{
    setModel(_model.get());
}

KeyedAnimatedListBase::~KeyedAnimatedListBase()
{
    // _model is a member of this class and is destroyed before the base destructor runs, so the
    // base has to let go of it first.
    setModel(nullptr);
}

void KeyedAnimatedListBase::setDuration(std::chrono::milliseconds duration)
{
    _duration = duration;
    if (_transition)
        _transition->setDuration(duration);
}

double KeyedAnimatedListBase::transitionValue() const
{
    // The controller is not created until rows first enter or leave; 1 stands for a finished
    // transition.
    return _transition ? _transition->value() : 1;
}

bool KeyedAnimatedListBase::isTransitioning() const
{
    return _transition && _transition->isRunning();
}

void KeyedAnimatedListBase::reindex()
{
    _rowOfKey.clear();
    _rowOfKey.reserve(qsizetype(_entries.size()));
    for (std::size_t i = 0; i < _entries.size(); ++i)
        _rowOfKey.insert(_entries[i].key, int(i));
}

void KeyedAnimatedListBase::applyItems(std::vector<NextItem> next)
{
    {
        QStringList keys;
        keys.reserve(qsizetype(next.size()));
        for (const NextItem &item : next)
            keys.append(item.key);
        // The row index holds one row per key and mergeLeaving() needs distinct keys, so repeats
        // go before anything else looks at the list.
        const std::vector<int> kept = keyedruns::distinctIndexes(keys, "keyed animated list");
        if (kept.size() != next.size()) {
            std::vector<NextItem> distinct;
            distinct.reserve(kept.size());
            for (const int i : kept)
                distinct.push_back(std::move(next[std::size_t(i)]));
            next = std::move(distinct);
        }
    }
    // The first list has nothing to be compared with, so its rows appear settled instead of all
    // entering.
    if (!_started) {
        _started = true;
        replaceItems(std::move(next));
        return;
    }
    // Has to come before settle(), which removes leaving rows and so moves the rows below them.
    // Read later, the offsets would no longer be where the rows were last seen.
    captureOffsets();
    // The previous change finishes at once.
    if (_transition && _transition->isRunning()) {
        _transition->stop();
        settle();
    }

    QStringList previousKeys;
    previousKeys.reserve(qsizetype(_entries.size()));
    for (const Entry &entry : _entries)
        previousKeys.append(entry.key);
    QStringList nextKeys;
    nextKeys.reserve(qsizetype(next.size()));
    for (const NextItem &item : next)
        nextKeys.append(item.key);
    const QSet<QString> nextSet(nextKeys.begin(), nextKeys.end());
    int added = 0;
    // settle() has already taken leaving rows out of _rowOfKey, so a key that returns while its
    // row was shrinking counts as added.
    for (const QString &key : nextKeys)
        added += _rowOfKey.contains(key) ? 0 : 1;
    int removed = 0;
    for (const QString &key : previousKeys)
        removed += nextSet.contains(key) ? 0 : 1;
    // The sum is what counts: with a limit of 50, 30 added and 20 removed still animate, while 30
    // and 21 do not.
    if (added + removed > defaultKeyedList.maxAnimatedChange) {
        replaceItems(std::move(next));
        return;
    }

    if (added == 0 && removed == 0 && previousKeys == nextKeys) {
        // The same rows in the same order: only rows whose item changed are
        // told, so that only they are measured again.
        int first = -1;
        // Announces the open run of changed rows, which ends just before `end`. With rows 2, 3 and
        // 6 of 8 changed, it emits 2 to 3 when row 4 is the same and 6 to 6 when row 7 is.
        const auto flush = [&](int end) {
            if (first >= 0)
                emit _model->dataChanged(_model->index(first), _model->index(end - 1));
            first = -1;
        };
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            const bool same = _sameItem && _sameItem(_entries[i].item.get(), next[i].item.get());
            // Replaced even when equal: the old pointer may share ownership of the whole previous
            // list and would keep it alive. The comparison has to come first, as it needs both
            // items.
            _entries[i].item = std::move(next[i].item);
            if (same)
                flush(int(i));
            else if (first < 0)
                first = int(i);
        }
        // Closes a run that reaches the last row.
        flush(int(_entries.size()));
        ++_generation;
        // Rows below one that changed its extent move: they slide too.
        startSlides();
        return;
    }

    std::vector<Entry> merged;
    const std::vector<keyedruns::Slot> places = keyedruns::mergeLeaving(previousKeys, nextKeys);
    merged.reserve(places.size());
    for (const keyedruns::Slot &slot : places) {
        if (slot.leaving) {
            // Copied, not moved: changedKeys() below still compares against the old _entries, and
            // the model reads them until the swap.
            Entry entry = _entries[std::size_t(slot.index)];
            entry.phase = Phase::leaving;
            merged.push_back(std::move(entry));
            continue;
        }
        NextItem &item = next[std::size_t(slot.index)];
        merged.push_back({item.key, std::move(item.item),
                          _rowOfKey.contains(item.key) ? Phase::settled : Phase::entering});
    }
    std::vector<int> moving;
    for (std::size_t i = 0; i < merged.size(); ++i)
        if (merged[i].phase != Phase::settled)
            moving.push_back(int(i));
    // A pure reordering has no moving rows, so the controller stays untouched and the slides alone
    // show the change.
    if (!moving.empty()) {
        if (!_transition) {
            _transition = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _duration);
            QObject::connect(_transition.get(), &ui::Animation::valueChanged, this, [this] { transitionTicked(); });
            QObject::connect(_transition.get(), &ui::Animation::statusChanged, this,
                             [this](ui::AnimationStatus status) {
                                 if (status == ui::AnimationStatus::completed)
                                     settle();
                             });
        }
        // Rewound before the swap, so that at the reset entering rows start from nothing and
        // leaving rows from full size.
        _transition->setValue(0);
    }
    _moving = std::move(moving);
    // Needs the old entries and the old index, so it runs before the swap. notifyChanged() needs
    // the new row numbers and so runs after reindex().
    const QSet<QString> changed = changedKeys(merged);
    _model->beginResetModel();
    _entries = std::move(merged);
    reindex();
    _model->endResetModel();
    notifyChanged(changed);
    ++_generation;
    startSlides();
    if (!_moving.empty())
        _transition->forward();
}

// The same pointer counts as unchanged without calling _sameItem. Keys not shown before are
// skipped, and leaving entries carry their old pointer, so neither is reported.
QSet<QString> KeyedAnimatedListBase::changedKeys(const std::vector<Entry> &next) const
{
    QSet<QString> changed;
    for (const Entry &entry : next) {
        const auto row = _rowOfKey.constFind(entry.key);
        if (row == _rowOfKey.constEnd())
            continue;
        const void *before = _entries[std::size_t(*row)].item.get();
        if (before != entry.item.get() && !(_sameItem && _sameItem(before, entry.item.get())))
            changed.insert(entry.key);
    }
    return changed;
}

void KeyedAnimatedListBase::notifyChanged(const QSet<QString> &keys)
{
    // A reset keeps the measures of the keys it finds again; rows whose
    // item changed are measured anew.
    std::vector<int> rows;
    rows.reserve(std::size_t(keys.size()));
    for (const QString &key : keys)
        if (const auto row = _rowOfKey.constFind(key); row != _rowOfKey.constEnd())
            rows.push_back(*row);
    // The set has no order; sorting lets neighbours share one signal. Rows 7, 3 and 4 become 3 to
    // 4 and 7 to 7.
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        emit _model->dataChanged(_model->index(rows[i]), _model->index(rows[end - 1]));
        i = end;
    }
}

void KeyedAnimatedListBase::replaceItems(std::vector<NextItem> next)
{
    if (_transition)
        _transition->stop();
    // These row numbers belong to the entries about to be replaced.
    _moving.clear();
    std::vector<Entry> entries;
    entries.reserve(next.size());
    for (NextItem &item : next)
        entries.push_back({std::move(item.key), std::move(item.item), Phase::settled});
    const QSet<QString> changed = changedKeys(entries);
    _model->beginResetModel();
    _entries = std::move(entries);
    reindex();
    _model->endResetModel();
    notifyChanged(changed);
    ++_generation;
    startSlides();
}

void KeyedAnimatedListBase::settle()
{
    // Taken out up front, so that a repeated call finds no rows left to finish.
    const std::vector<int> moving = std::exchange(_moving, {});
    std::vector<int> leaving;
    for (const int row : moving) {
        Entry &entry = _entries[std::size_t(row)];
        if (entry.phase == Phase::leaving) {
            leaving.push_back(row);
        } else {
            // The phase changes first, so that rowMotion() no longer applies the entering factor
            // when the extent is refreshed.
            entry.phase = Phase::settled;
            refreshRowExtent(row);
        }
    }
    // From the end, one run at a time, so that the offsets change only
    // below each run.
    for (auto end = leaving.rbegin(); end != leaving.rend();) {
        // Walking in reverse, `end` sits on the last row of a run and `begin` moves up to its
        // first. For leaving rows 2, 3 and 6, row 6 goes first and then 2 to 3, whose numbers are
        // still right. This relies on _moving being in ascending order.
        auto begin = end;
        while (std::next(begin) != leaving.rend() && *std::next(begin) == *begin - 1)
            ++begin;
        const int first = *begin;
        const int last = *end;
        _model->beginRemoveRows({}, first, last);
        _entries.erase(_entries.begin() + first, _entries.begin() + last + 1);
        _model->endRemoveRows();
        end = std::next(begin);
    }
    if (!leaving.empty())
        reindex();
    relayoutRows();
}

void KeyedAnimatedListBase::transitionTicked()
{
    // All extents are refreshed before the one relayout, so a frame lays the rows out once however
    // many are moving.
    for (const int row : _moving)
        refreshRowExtent(row);
    relayoutRows();
}

PaintedRowMotion KeyedAnimatedListBase::rowMotion(int row) const
{
    PaintedRowMotion motion;
    if (row < 0 || std::size_t(row) >= _entries.size())
        return motion;
    const Entry &entry = _entries[std::size_t(row)];
    const double value = transitionValue();
    // Size and opacity share one factor, so a row makes room as it fades in. A leaving row runs
    // its curve backwards: at a transition value of 0.25 the curve is asked for 0.75.
    if (entry.phase == Phase::entering)
        motion.sizeFactor = motion.opacity = kitcurves::easeOutCubic()(value);
    else if (entry.phase == Phase::leaving)
        motion.sizeFactor = motion.opacity = kitcurves::easeInCubic()(1 - value);
    // Independent of the phase, so an entering or leaving row can slide as well.
    if (!_slides.isEmpty()) {
        const auto slide = _slides.constFind(entry.key);
        if (slide != _slides.constEnd())
            motion.translation = slideTranslation(*slide);
    }
    return motion;
}

double KeyedAnimatedListBase::slideTranslation(const Slide &slide) const
{
    if (!slide.startedAt)
        return slide.start;
    // Both times are in microseconds. With a duration of 300 ms, 150000 elapsed gives t = 0.5; the
    // clamp holds a late frame at the end of the curve instead of overshooting.
    const auto elapsed = ui::FrameTicker::of(this).now() - *slide.startedAt;
    const double t = std::clamp(double(elapsed.count()) / double(std::chrono::microseconds(_duration).count()), 0.0,
                                1.0);
    return slide.start * (1 - kitcurves::easeOutCubic()(t));
}

double KeyedAnimatedListBase::translationOf(const QString &key) const
{
    const auto slide = _slides.constFind(key);
    return slide == _slides.constEnd() ? 0 : slideTranslation(*slide);
}

std::vector<int> KeyedAnimatedListBase::displacedRows() const
{
    std::vector<int> rows;
    for (auto it = _slides.constBegin(); it != _slides.constEnd(); ++it) {
        const auto row = _rowOfKey.constFind(it.key());
        // A shift under half a pixel counts as in place.
        if (row != _rowOfKey.constEnd() && std::abs(slideTranslation(*it)) >= 0.5)
            rows.push_back(*row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<int> KeyedAnimatedListBase::heldBackRows() const
{
    std::vector<int> rows;
    for (const int row : _moving) {
        // The range check matters while applyItems() swaps lists: _moving already holds rows of
        // the merged list when _entries is still the old one.
        if (row >= 0 && row < int(_entries.size()) && _entries[std::size_t(row)].phase == Phase::leaving)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void KeyedAnimatedListBase::captureOffsets()
{
    // Where the rows in view (and the rows still sliding) are seen now.
    _pendingFrom.clear();
    const RowExtentIndex::Range view = rowsInView();
    for (int row = view.first; row <= view.last; ++row) {
        const QString &key = _entries[std::size_t(row)].key;
        // Layout offset plus remaining slide is the place on screen: a row laid out at 120 with 30
        // still to go is captured at 150. A new slide can thus take over from an interrupted one
        // without a jump.
        _pendingFrom.insert(key, extents().offsetOf(row) + translationOf(key));
    }
    for (auto it = _slides.constBegin(); it != _slides.constEnd(); ++it) {
        const auto row = _rowOfKey.constFind(it.key());
        if (row != _rowOfKey.constEnd())
            _pendingFrom.insert(it.key(), extents().offsetOf(*row) + slideTranslation(*it));
    }
}

void KeyedAnimatedListBase::startSlides()
{
    QHash<QString, Slide> slides;
    // With a motion duration of zero no slide is made, and rows take their new places directly.
    if (ui::motionDuration(_duration).count() > 0) {
        for (auto it = _pendingFrom.constBegin(); it != _pendingFrom.constEnd(); ++it) {
            const auto row = _rowOfKey.constFind(it.key());
            if (row == _rowOfKey.constEnd())
                continue;
            // Old place minus new place: a row seen at 150 and now laid out at 90 starts 60 lower
            // and eases up to 0. Moves of less than one pixel are not worth a slide.
            const double delta = *it - extents().offsetOf(*row);
            if (std::abs(delta) >= 1)
                slides.insert(it.key(), Slide{delta, std::nullopt});
        }
    }
    _pendingFrom.clear();
    // Replaces the former slides as a whole; those still running live on through their captured
    // offsets.
    _slides = std::move(slides);
    setAnimating(!_slides.isEmpty());
    canvas()->update();
}

void KeyedAnimatedListBase::animationTick()
{
    const auto now = ui::FrameTicker::of(this).now();
    for (auto it = _slides.begin(); it != _slides.end();) {
        // The first tick stamps the start, and later ticks drop slides that have lasted the full
        // duration. erase() returns the next entry, so that branch does not advance.
        if (!it->startedAt) {
            it->startedAt = now;
            ++it;
        } else if (now - *it->startedAt >= std::chrono::microseconds(_duration)) {
            it = _slides.erase(it);
        } else {
            ++it;
        }
    }
    if (_slides.isEmpty())
        setAnimating(false);
}
