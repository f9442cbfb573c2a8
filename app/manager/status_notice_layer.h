#pragma once

// The column of notices at the top-right corner of the window: one entry of
// the window overlay that stays above the root navigator, every route on it
// and every other entry. It takes the pointer only on its cards (its mask
// follows them), so the page under it stays usable. Only this column
// follows the entry list; nothing else of the window rebuilds for a notice.
//
// - NoticeTransition: the slot of one entry. One animation, 450 ms in and
//   300 ms out (200 ms for a swiped entry), read through three curves: the
//   slot's height factor (the slot clips the card's height, never its
//   sideways swipe), the card's opacity and its settle (scale 0.94 →
//   1, 16 px up → 0). A hidden entry ignores the pointer and reports its
//   removal once its way out has ended.
// - NoticeColumn: the overlay entry that holds the slots newest on top,
//   4 px from the window's right edge and the top offset + the safe
//   inset + 8 from its top.

#include "app/manager/status_manager_state.h"
#include "app/manager/status_notice_card.h"

#include "platform/ui/controls/view.h"

#include <QPointer>

#include <functional>
#include <map>

namespace ui {
class AnimationController;
class FrameTicker;
} // namespace ui

class NoticeTransition final : public QWidget
{
public:
    static constexpr auto kForward = std::chrono::milliseconds(450);
    static constexpr auto kReverse = std::chrono::milliseconds(300);
    static constexpr auto kSwipedReverse = std::chrono::milliseconds(200);

    NoticeTransition(const NoticeEntry &entry, NoticeCard::Callbacks callbacks, std::function<void()> onRemoved,
                     std::function<void()> onMoved, QWidget *parent);

    void setEntry(const NoticeEntry &entry);
    [[nodiscard]] const NoticeEntry &entry() const { return _entry; }
    [[nodiscard]] NoticeCard *card() const { return _card; }
    [[nodiscard]] ui::AnimationController *controller() const { return _controller; }

    // The three readings of the animation.
    [[nodiscard]] double sizeFactor() const;
    [[nodiscard]] double opacity() const;
    [[nodiscard]] double settle() const;

    // Places the slot at `top`, `width` wide (the window's), with the card
    // at rest of `cardSize` ending at `cardRight` (before its offset).
    void place(int top, int width, int cardRight, QSize cardSize);
    // The card's rectangle in the slot's parent, clipped to the slot.
    [[nodiscard]] QRect cardArea() const;

private:
    void present();
    void reportRemovalLater();

    NoticeEntry _entry;
    NoticeCard *_card;
    ui::AnimationController *_controller;
    std::function<void()> _onRemoved;
    std::function<void()> _onMoved;
    bool _reversing = false;
    bool _removalReported = false;
};

class NoticeColumn final : public ui::View
{
public:
    static constexpr double kSideMargin = 4;
    static constexpr double kTopGap = 8;

    // `window` takes the column as a stay-on-top overlay entry; it goes
    // with `owner`.
    NoticeColumn(StatusManagerState &state, QWidget *window, QObject *owner);
    ~NoticeColumn() override;

    void setEntries(const NoticeEntries &entries);
    // `overlayTopOffsetProvider`'s value.
    void setTopOffset(double offset);

    [[nodiscard]] NoticeTransition *transitionOf(const QString &id) const;
    // The slots in the column's order, newest first.
    [[nodiscard]] QList<NoticeTransition *> transitions() const;
    [[nodiscard]] QRegion pointerRegion() const { return _region; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    StatusManagerState &_state;
    QPointer<QWidget> _window;
    std::map<QString, NoticeTransition *> _slots;
    QStringList _order;
    double _topOffset = 0;
    QMarginsF _safeArea;
    QRegion _region;
    bool _relayingOut = false;
};
