/*
 * Stacks the notice cards over the whole window and animates how each one enters and leaves.
 * setEntries matches the published list to slots by id, and each slot's controller value between 0
 * and 1 gives its height, opacity and settling. Every step of a controller and every swipe offset
 * calls relayout, which places the slots from the top down and cuts the column's mask to the
 * cards. After an exit the slot reports to the state, and it is deleted when setEntries receives a
 * list without its id.
 */
#include "app/manager/status_notice_layer.h"

#include "app/widgets/style/kit_curves.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/route/window_overlay.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace noticelayerdetail {

const ui::Curve &sizeIn()
{
    static const ui::Curve curve = ui::curves::interval(0, 0.8, kitcurves::emphasizedDecelerate());
    return curve;
}

const ui::Curve &sizeOut()
{
    static const ui::Curve curve = ui::curves::interval(0, 0.6, kitcurves::emphasizedAccelerate());
    return curve;
}

const ui::Curve &opacityIn()
{
    static const ui::Curve curve = ui::curves::interval(0, 0.5, kitcurves::easeOut());
    return curve;
}

// Fades between 1.0 and 0.5 on the way down, so the card is gone before its gap has closed
// completely.
const ui::Curve &opacityOut()
{
    static const ui::Curve curve = ui::curves::interval(0.5, 1.0, kitcurves::easeIn());
    return curve;
}

const ui::Curve &settleOut()
{
    // The cubic ease-in.
    static const ui::Curve curve = ui::curves::interval(0.4, 1.0, ui::curves::cubic(0.55, 0.055, 0.675, 0.19));
    return curve;
}

} // namespace noticelayerdetail

NoticeTransition::NoticeTransition(const NoticeEntry &entry, NoticeCard::Callbacks callbacks,
                                   std::function<void()> onRemoved, std::function<void()> onMoved, QWidget *parent)
    : QWidget(parent)
    , _entry(entry)
    , _onRemoved(std::move(onRemoved))
    , _onMoved(std::move(onMoved))
{
    _card = new NoticeCard(entry.message, std::move(callbacks), this);
    _card->onLayoutChanged([this] {
        if (_onMoved)
            _onMoved();
    });
    _controller = new ui::AnimationController(ui::FrameTicker::of(this), kForward, kReverse, this);
    QObject::connect(_controller, &ui::Animation::valueChanged, this, [this] {
        present();
        if (_onMoved)
            _onMoved();
    });
    QObject::connect(_controller, &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        if (status == ui::AnimationStatus::dismissed && !_entry.visible)
            reportRemovalLater();
    });
    // Gives the card its starting look before the first tick; otherwise it could be painted once
    // at full opacity.
    present();
    if (_entry.visible) {
        _controller->forward();
    } else {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // An entry that arrives already hidden has no exit to play, so its removal is asked for at
        // once.
        reportRemovalLater();
    }
}

void NoticeTransition::setEntry(const NoticeEntry &entry)
{
    const NoticeEntry before = _entry;
    _entry = entry;
    if (!(entry.message == before.message))
        _card->setMessage(entry.message);
    // A merge changes only the message and must not restart the animation.
    if (entry.visible == before.visible && entry.swiped == before.swiped)
        return;
    setAttribute(Qt::WA_TransparentForMouseEvents, !entry.visible);
    _card->setAttribute(Qt::WA_TransparentForMouseEvents, !entry.visible);
    if (entry.visible) {
        _reversing = false;
        _controller->forward();
        return;
    }
    _reversing = true;
    // Has to be set before reverse starts the run.
    if (entry.swiped)
        _controller->setReverseDuration(kSwipedReverse);
    // The value has not moved, but _reversing now selects the out curves, so the card is presented
    // again before the first tick.
    present();
    _controller->reverse();
    // A notice hidden before its entry got going already stands at 0. There is nothing to reverse,
    // so the removal does not rely on a status change.
    if (_controller->isDismissed())
        reportRemovalLater();
}

double NoticeTransition::sizeFactor() const
{
    using namespace noticelayerdetail;
    const double t = _controller->value();
    if (!_reversing)
        return sizeIn()(t);
    // A swiped card has left already, so its gap closes over the whole run without waiting for a
    // fade.
    return _entry.swiped ? kitcurves::emphasizedAccelerate()(t) : sizeOut()(t);
}

double NoticeTransition::opacity() const
{
    using namespace noticelayerdetail;
    const double t = _controller->value();
    return _reversing ? opacityOut()(t) : opacityIn()(t);
}

double NoticeTransition::settle() const
{
    using namespace noticelayerdetail;
    // Keeps a swiped card from shrinking or shifting on top of its slide.
    if (_entry.swiped)
        return 1;
    const double t = _controller->value();
    return _reversing ? settleOut()(t) : kitcurves::emphasizedDecelerate()(t);
}

void NoticeTransition::present()
{
    const double s = settle();
    // At 0 the card is at 94 percent size and 16 higher, at 0.5 at 97 percent and 8 higher, at 1
    // in place.
    _card->setPresentation(0.94 + 0.06 * s, (1 - s) * 16, opacity());
}

// Only the slot shrinks; the card keeps its full size and is clipped by the slot. A card 62 high
// at a factor of 0.5 takes 31, and the cards below close up by the rest.
void NoticeTransition::place(int top, int width, int cardRight, QSize cardSize)
{
    const int height = int(std::round(cardSize.height() * std::clamp(sizeFactor(), 0.0, 1.0)));
    setGeometry(0, top, width, height);
    _card->setGeometry(cardRight - cardSize.width() + int(std::round(_card->offset())), 0, cardSize.width(),
                       cardSize.height());
}

// The part of the column's mask this slot needs, in column coordinates. A swiped or fully faded
// card gives nothing, so it no longer blocks what lies under it.
QRect NoticeTransition::cardArea() const
{
    if (!_entry.visible && (opacity() <= 0 || _entry.swiped))
        return {};
    return _card->geometry().translated(pos()).intersected(geometry());
}

// Waits until the frame is over, because the report deletes this slot and its controller, and the
// request can come from that controller's own signal.
void NoticeTransition::reportRemovalLater()
{
    if (_removalReported)
        return;
    const QPointer<NoticeTransition> self(this);
    ui::FrameTicker::of(this).addPostFrameCallback(
        [self] {
            // Things may have changed since the request: the entry can be visible again, or an
            // earlier callback may have reported already.
            if (!self || self->_removalReported || self->_entry.visible || !self->_controller->isDismissed())
                return;
            self->_removalReported = true;
            // The report deletes this slot: the callback runs from a copy.
            const std::function<void()> removed = self->_onRemoved;
            if (removed)
                removed();
        },
        this);
}

NoticeColumn::NoticeColumn(StatusManagerState &state, QWidget *window, QObject *owner)
    : View(nullptr)
    , _state(state)
    , _window(window)
{
    ui::WindowOverlay::of(window).insert(this, owner, {.stayOnTop = true, .takesPointer = true});
    window->installEventFilter(this);
    onScope<ui::SafeAreaScope>(
        [this](const QMarginsF &insets) {
            _safeArea = insets;
            relayout();
        },
        QMarginsF());
    relayout();
}

NoticeColumn::~NoticeColumn()
{
    if (_window)
        _window->removeEventFilter(this);
}

bool NoticeColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        relayout();
    // Only watches; the window still handles its own events.
    return false;
}

void NoticeColumn::setTopOffset(double offset)
{
    if (offset == _topOffset)
        return;
    _topOffset = offset;
    relayout();
}

void NoticeColumn::setEntries(const NoticeEntries &entries)
{
    QStringList order;
    for (const NoticeEntry &entry : entries) {
        const QString id = entry.message.id;
        order << id;
        if (NoticeTransition *slot = transitionOf(id)) {
            slot->setEntry(entry);
            continue;
        }
        NoticeCard::Callbacks callbacks{
            .cancel = [this](const QString &cancelled, bool swiped) { _state.cancelMessage(cancelled, swiped); },
            .dragging = [this](const QString &dragged, bool dragging) { _state.setDragging(dragged, dragging); },
        };
        auto *slot = new NoticeTransition(
            entry, std::move(callbacks), [this, id] { _state.removeMessage(id); }, [this] { relayout(); }, this);
        _slots[id] = slot;
        slot->show();
    }
    for (auto it = _slots.begin(); it != _slots.end();) {
        if (order.contains(it->first)) {
            ++it;
            continue;
        }
        // Happens only once the state has dropped the entry. A hiding entry stays in the list, and
        // so keeps its slot, until its exit is reported.
        delete it->second;
        it = _slots.erase(it);
    }
    // Replaced only after the slots are up to date. A relayout before this point uses the old
    // order, and transitions skips ids that have no slot.
    _order = order;
    relayout();
}

NoticeTransition *NoticeColumn::transitionOf(const QString &id) const
{
    auto found = _slots.find(id);
    return found == _slots.end() ? nullptr : found->second;
}

QList<NoticeTransition *> NoticeColumn::transitions() const
{
    QList<NoticeTransition *> out;
    for (const QString &id : _order) {
        if (NoticeTransition *slot = transitionOf(id))
            out << slot;
    }
    return out;
}

void NoticeColumn::relayout()
{
    // Placing slots resizes cards, whose callbacks can ask for another layout; the flag stops that
    // from recursing.
    if (!_window || _relayingOut)
        return;
    _relayingOut = true;
    if (geometry() != _window->rect())
        setGeometry(_window->rect());
    const int available = std::max(0, int(width() - 2 * kSideMargin));
    const QList<NoticeTransition *> shown = transitions();
    QList<QSize> sizes;
    for (NoticeTransition *slot : shown)
        sizes << slot->card()->sizeFor(available);
    // Slots span the window's width, so that a swiped card moves freely;
    // the cards stand flush with the column's trailing edge.
    const int right = int(width() - kSideMargin);
    int y = int(std::round(_topOffset + _safeArea.top() + kTopGap));
    QRegion region;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        shown[i]->place(y, width(), right, sizes[i]);
        // Adds the animated height, so the cards below follow while a slot opens or closes.
        y += shown[i]->height();
        region += shown[i]->cardArea();
    }
    _region = region;
    // An empty mask would be none at all: without a card the column hides.
    if (region.isEmpty()) {
        hide();
    } else {
        // The column covers the whole window; the mask limits its painting and its pointer input
        // to the cards.
        setMask(region);
        show();
    }
    _relayingOut = false;
}
