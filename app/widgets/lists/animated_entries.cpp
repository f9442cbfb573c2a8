/*
 * Keeps keyed rows on screen while they animate in and out of a column. setChildren() compares the
 * entries on show with the new ones: a key that is gone runs its controller back to 0, a new key
 * runs up from 0, and the column is rebuilt with the leaving rows still in it. A row takes its
 * height and opacity from its controller's value. When a leaving controller reaches dismissed, a
 * queued microtask reports the key to handleLeft(), which deletes the row and rebuilds the column.
 * An entry's widget belongs to its row, so replacing the widget or removing the row deletes it.
 */
#include "app/widgets/lists/animated_entries.h"
#include "app/widgets/style/list_row_style.h"

#include "app/screen_support/page_scopes.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/boxes/snapshot.h"
#include "platform/cells/microtask.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

EntryTransitions::EntryTransitions(QWidget *owner, std::function<void(const QString &)> onLeft)
    : _owner(owner)
    , _onLeft(std::move(onLeft))
    , _alive(std::make_unique<QObject>())
{
}

EntryTransitions::~EntryTransitions()
{
    // AnimatedEntries has called dispose() by then; the second call finds nothing left to stop.
    dispose();
}

void EntryTransitions::syncKeys(const QStringList &previous, const QStringList &next,
                                std::chrono::milliseconds duration)
{
    const QSet<QString> nextKeys(next.begin(), next.end());
    // Leaving keys do not count as shown, so one that turns up in next again reaches the last loop
    // and runs forward. The set is filled before leave() adds to _leaving. With a and b in
    // previous, b leaving, and next holding b and c: a leaves, b turns back, c starts at 0.
    QSet<QString> shown;
    for (const QString &key : previous)
        if (!_leaving.contains(key))
            shown.insert(key);
    for (const QString &key : previous)
        if (shown.contains(key) && !nextKeys.contains(key))
            leave(key, duration);
    for (const QString &key : next) {
        if (shown.contains(key))
            continue;
        // Cleared before the run, so the status listener no longer takes this key for a leaving
        // one. A key that turns back still has its controller and goes on from its current value,
        // say 0.4.
        _leaving.remove(key);
        ui::AnimationController *controller = animationOf(key);
        if (!controller)
            controller = create(key, 0);
        controller->setDuration(duration);
        controller->setReverseDuration(duration);
        controller->forward();
    }
}

void EntryTransitions::leave(const QString &key, std::chrono::milliseconds duration)
{
    if (_leaving.contains(key))
        return;
    // Marked before reverse(), because the listener in create() ignores dismissed for keys that
    // are not in _leaving; a run that ended at once would go unreported.
    _leaving.insert(key);
    // A row from the first set has no controller. It gets one at 1, fully open, so that there is
    // something to run back.
    ui::AnimationController *controller = animationOf(key);
    if (!controller)
        controller = create(key, 1);
    controller->setDuration(duration);
    controller->setReverseDuration(duration);
    controller->reverse();
}

ui::AnimationController *EntryTransitions::animationOf(const QString &key) const
{
    const auto found = _controllers.constFind(key);
    return found == _controllers.constEnd() ? nullptr : found->get();
}

ItemPosition EntryTransitions::positionOf(const QString &key) const
{
    return _positions.value(key, ItemPosition::middle);
}

void EntryTransitions::place(const QStringList &keys, int trailing)
{
    QStringList shown;
    for (const QString &key : keys)
        if (!_leaving.contains(key))
            shown.append(key);
    const int n = int(shown.size());
    for (int i = 0; i < n; ++i) {
        ItemPosition position = ItemPosition::middle;
        // Trailing rows take over the end. Three shown keys get start, middle, end with trailing
        // 0, but start, middle, middle with trailing 1. A single key gets startAndEnd when nothing
        // trails it, and start otherwise.
        if (n + trailing == 1)
            position = ItemPosition::startAndEnd;
        else if (i == n + trailing - 1)
            position = ItemPosition::end;
        else if (i == 0)
            position = ItemPosition::start;
        _positions.insert(shown[i], position);
    }
}

void EntryTransitions::dispose()
{
    // Goes first: this object is the context of the queued hand-overs, so none of them reaches
    // _onLeft after this point.
    _alive.reset();
    for (const std::shared_ptr<ui::AnimationController> &controller : std::as_const(_controllers))
        controller->stop();
    _controllers.clear();
    _leaving.clear();
}

ui::AnimationController *EntryTransitions::create(const QString &key, double value)
{
    auto controller
        = std::make_shared<ui::AnimationController>(ui::FrameTicker::of(_owner), defaultAnimatedList.duration);
    // Set before the listener is connected, so the starting value is not reported to it. The
    // controller is also the connection's context, which ends the connection along with it.
    controller->setValue(value);
    QObject::connect(controller.get(), &ui::Animation::statusChanged, controller.get(),
                     [this, key](ui::AnimationStatus status) {
                         if (status != ui::AnimationStatus::dismissed || !_leaving.contains(key))
                             return;
                         _leaving.remove(key);
                         // The controller goes in the hand-over, not inside its
                         // own notification.
                         std::shared_ptr<ui::AnimationController> held = _controllers.take(key);
                         // held carries the map's reference into the microtask, so the controller
                         // outlives the signal it is emitting. A key that comes back before the
                         // microtask runs is still reported; handleLeft() sorts that case out.
                         cells::queueMicrotask(_alive.get(), [this, key, held]() mutable {
                             held.reset();
                             _positions.remove(key);
                             if (_onLeft)
                                 _onLeft(key);
                         });
                     });
    _controllers.insert(key, controller);
    return controller.get();
}

EntryTransition::EntryTransition(QWidget *child, QWidget *parent)
    : View(parent)
{
    // Layouts ask for heightForWidth() when the policy carries this flag; without it the row would
    // be sized from its hint alone.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setChild(child);
}

void EntryTransition::setChild(QWidget *child)
{
    // rebuild() hands the same widget over again for unchanged rows; without this test it would be
    // deleted here and then used.
    if (_child == child)
        return;
    delete _child.data();
    _child = child;
    if (child) {
        child->setParent(this);
        // In mid-animation the child stays hidden, since the snapshot stands in for it.
        child->setVisible(value() >= 1);
        child->setGeometry(0, 0, width(), childHeight(width()));
    }
    updateGeometry();
}

void EntryTransition::setAnimation(ui::Animation *animation, bool leaving)
{
    _leaving = leaving;
    setAttribute(Qt::WA_TransparentForMouseEvents, leaving);
    if (_animation != animation) {
        disconnect(_link);
        _animation = animation;
        if (animation)
            _link = connect(animation, &ui::Animation::valueChanged, this, [this] { animated(); });
    }
    // Called once by hand, as valueChanged reports later changes and not the value the animation
    // already has.
    animated();
}

double EntryTransition::value() const
{
    // Without an animation the row counts as fully open, which is how the first rows appear. The
    // same holds once a controller is destroyed, because _animation is a QPointer.
    return _animation ? _animation->value() : 1;
}

double EntryTransition::sizeFactor() const
{
    return ui::curves::easeInOutCubic()(value());
}

double EntryTransition::opacity() const
{
    // 0.5 gives 0, 0.75 gives 0.5 and 1 gives 1. Below 0.5 the row just takes up space, so an
    // entering row opens before it fades in and a leaving one fades before it closes.
    return std::clamp((value() - 0.5) / 0.5, 0.0, 1.0);
}

int EntryTransition::childHeight(int width) const
{
    if (!_child)
        return 0;
    return _child->hasHeightForWidth() ? _child->heightForWidth(width) : _child->sizeHint().height();
}

int EntryTransition::heightForWidth(int width) const
{
    return int(std::lround(childHeight(width) * sizeFactor()));
}

QSize EntryTransition::sizeHint() const
{
    const int w = _child ? _child->sizeHint().width() : 0;
    return {w, heightForWidth(std::max(w, width()))};
}

void EntryTransition::animated()
{
    if (_child) {
        const bool still = value() >= 1;
        // The first value below 1 swaps the child for a picture of it. The child gets its full
        // height before the snapshot and is hidden after it, so the picture holds the whole row
        // and not the part that fits the eased height. Later values find the child hidden and keep
        // the picture.
        if (!still && _child->isVisibleTo(this)) {
            _child->setGeometry(0, 0, width(), childHeight(width()));
            _snapshot = snapshotOf(_child);
            _child->hide();
        } else if (still && !_child->isVisibleTo(this)) {
            _snapshot = {};
            _child->show();
        }
    }
    updateGeometry();
    update();
}

void EntryTransition::resizeEvent(QResizeEvent *)
{
    if (_child)
        _child->setGeometry(0, 0, width(), childHeight(width()));
}

void EntryTransition::paintEvent(QPaintEvent *)
{
    if (_snapshot.isNull() || !_child || _child->isVisibleTo(this))
        return;
    QPainter painter(this);
    painter.setOpacity(opacity());
    // Drawn at full height from the top; the widget's own bounds cut off what the eased height
    // does not reach.
    painter.drawPixmap(QPointF(0, 0), _snapshot);
}

AnimatedEntries::AnimatedEntries(QList<AnimatedEntry> children, bool grouped, QWidget *parent)
    : View(parent)
    , _grouped(grouped)
    , _transitions(std::make_unique<EntryTransitions>(this, [this](const QString &key) { handleLeft(key); }))
    , _column(new QVBoxLayout(this))
{
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // The first children are shown at once: no controller exists for them.
    const std::vector<int> kept = [&] {
        QStringList keys;
        for (const AnimatedEntry &entry : children)
            keys.append(entry.key);
        return keyedruns::distinctIndexes(keys, "animated entries");
    }();
    for (const int i : kept)
        _children.append(children[i]);
    // The list was handed over to this widget, so entries left out of _children lose their widgets
    // here, unless a kept entry holds the same one.
    for (const AnimatedEntry &entry : children)
        if (std::none_of(_children.begin(), _children.end(), [&](const AnimatedEntry &e) { return e.widget == entry.widget; }))
            delete entry.widget;
    _entries = _children;
    rebuild();
}

AnimatedEntries::~AnimatedEntries()
{
    // _transitions is declared before the lists and maps that handleLeft() uses, so it would
    // outlive them during destruction. Disposing here stops the controllers and drops the queued
    // hand-overs while those members still exist.
    _transitions->dispose();
}

void AnimatedEntries::setChildren(QList<AnimatedEntry> children)
{
    QList<AnimatedEntry> next;
    {
        QStringList keys;
        for (const AnimatedEntry &entry : children)
            keys.append(entry.key);
        for (const int i : keyedruns::distinctIndexes(keys, "animated entries"))
            next.append(children[i]);
        for (const AnimatedEntry &entry : children)
            if (!std::any_of(next.begin(), next.end(), [&](const AnimatedEntry &e) { return e.widget == entry.widget; }))
                delete entry.widget;
    }
    const auto keyOf = [](const AnimatedEntry &entry) { return entry.key; };
    // Compared with _entries and not _children, so rows still on their way out keep their place
    // through another change.
    _entries = _transitions->sync(_entries, next, keyOf, ui::motionDuration(defaultAnimatedList.duration));
    _children = next;
    rebuild();
}

QStringList AnimatedEntries::shownKeys() const
{
    QStringList keys;
    for (const AnimatedEntry &entry : _entries)
        keys.append(entry.key);
    return keys;
}

EntryTransition *AnimatedEntries::transitionOf(const QString &key) const
{
    return _rows.value(key, nullptr);
}

void AnimatedEntries::rebuild()
{
    const QStringList keys = shownKeys();
    if (_grouped)
        _transitions->place(keys);
    // Deleting a layout item leaves its widget alone: the rows stay children of this widget and
    // are added again below in the new order. The stretch of the last pass goes here too.
    while (_column->count() > 0)
        delete _column->takeAt(0);
    for (const AnimatedEntry &entry : std::as_const(_entries)) {
        EntryTransition *row = _rows.value(entry.key, nullptr);
        if (!row) {
            row = new EntryTransition(nullptr, this);
            _rows.insert(entry.key, row);
        }
        if (_grouped) {
            ItemPositionProvider *scope = _positionScopes.value(entry.key, nullptr);
            const ItemPosition position = _transitions->positionOf(entry.key);
            if (!scope)
                _positionScopes.insert(entry.key, new ItemPositionProvider(row, position));
            else
                scope->setValue(position);
        }
        // The child goes in before the animation. A new row has no animation yet, so the child
        // comes up visible and setAnimation() can take its snapshot at value 0; the other way
        // round it would arrive hidden, with no picture to paint.
        row->setChild(entry.widget);
        row->setAnimation(_transitions->animationOf(entry.key), _transitions->isLeaving(entry.key));
        _column->addWidget(row);
    }
    // The rows keep their heights in a taller column.
    _column->addStretch(1);
    updateGeometry();
}

void AnimatedEntries::handleLeft(const QString &key)
{
    // A key can come back after its run has ended but before the microtask. syncKeys() then sees
    // it as shown and starts nothing, so its row must stay.
    if (std::any_of(_children.begin(), _children.end(), [&](const AnimatedEntry &e) { return e.key == key; }))
        return;
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [&](const AnimatedEntry &e) { return e.key == key; }),
                   _entries.end());
    // Forgotten along with the row, so a key that returns later gets a provider on its new row.
    _positionScopes.remove(key);
    delete _rows.take(key);
    rebuild();
}

AnimatedSection::AnimatedSection(QList<AnimatedEntry> children, std::optional<QString> title,
                                 std::optional<QString> footer, QWidget *parent)
    : View(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Read before children is moved into the rows below.
    const bool any = !children.isEmpty();
    if (title) {
        _header = new ListHeader(*title);
        column->addWidget(_header);
    }
    _entries = new AnimatedEntries(std::move(children), true);
    column->addWidget(_entries);
    if (footer) {
        _footer = new ListFooter(*footer);
        column->addWidget(_footer);
    }
    showEnds(any);
}

void AnimatedSection::setChildren(QList<AnimatedEntry> children)
{
    // Tested before the move. With no new children the header and footer go at once, while the
    // rows are still closing.
    showEnds(!children.isEmpty());
    _entries->setChildren(std::move(children));
}

void AnimatedSection::showEnds(bool any)
{
    if (_header)
        _header->setVisible(any);
    if (_footer)
        _footer->setVisible(any);
}

AnimatedSection *generateAnimatedSection(QList<AnimatedEntry> children, std::optional<QString> title,
                                         std::optional<QString> footer)
{
    // Comes without a parent, so the caller has to place it or delete it.
    return new AnimatedSection(std::move(children), std::move(title), std::move(footer));
}
