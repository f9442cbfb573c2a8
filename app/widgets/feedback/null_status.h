#pragma once

// The empty state of every data page, and the switch between a page's
// content, its empty state and the shared state of a search without
// results.
//
// NullStatus: an illustration of the data kind, a title, an optional
// message and an optional action, entering one after the other (0, 60, 120
// and 120 or 180 ms, each rising 12 px as it fades in over 300 ms) in a
// column at most 320 wide, inside a scroll view aligned a tenth of the free
// height above centre. Below a window height of 560 it is compact. Inside a
// snap sheet its scroll view shares drags with the sheet.
//
//   auto *empty = new NullStatus({.title = l10n.nullProfileDesc(), .illustration = NullStatusIllustration::profile},
//                                addButton);
//   auto *switcher = new NullStatusSwitcher(empty, list, page);
//   switcher->setState({.loading = false, .isEmpty = profiles.isEmpty()});

#include "app/widgets/feedback/empty_illustration.h"

#include "platform/ui/controls/view.h"

#include <QPixmap>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class FadeSlideEnterBox;
class ScrollController;
class ScrollView;

namespace ui {
class AnimationController;
class CurvedAnimation;
} // namespace ui

struct NullStatusContent
{
    std::optional<QString> title;
    std::optional<QString> message;
    NullStatusIllustration illustration = NullStatusIllustration::data;
    friend bool operator==(const NullStatusContent &, const NullStatusContent &) = default;
};

// One piece of the column that rises into place after `delay`, unless the
// entrance is skipped (decided once, when first shown). The column makes it
// the rise's length taller than its child, which sits at its top.
class NullStatusEnterItem final : public ui::View
{
public:
    NullStatusEnterItem(std::chrono::milliseconds delay, QWidget *child, QWidget *parent = nullptr);
    ~NullStatusEnterItem() override;

    [[nodiscard]] std::chrono::milliseconds delay() const { return _delay; }
    [[nodiscard]] QWidget *child() const { return _child; }
    // How far the item has risen: 0 before its delay has passed, 1 in place
    // (also when the entrance was skipped or not yet decided).
    [[nodiscard]] double progress() const;
    [[nodiscard]] std::optional<bool> skipped() const { return _skip; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChild();

    std::chrono::milliseconds _delay;
    QPointer<QWidget> _child;
    FadeSlideEnterBox *_box = nullptr;
    std::optional<bool> _skip;
};

class NullStatus final : public ui::View
{
public:
    // Takes `button` (a filled button, usually in an elastic press).
    explicit NullStatus(NullStatusContent content, QWidget *button = nullptr, QWidget *parent = nullptr);
    ~NullStatus() override;

    [[nodiscard]] const NullStatusContent &content() const { return _content; }
    // A new title, message or picture in place, without a new entrance.
    void setContent(const NullStatusContent &content);

    [[nodiscard]] bool isCompact() const { return _compact; }
    [[nodiscard]] EmptyIllustration *illustration() const { return _illustration; }
    // The items of the column in order: illustration, then the title, the
    // message and the button that are given.
    [[nodiscard]] QList<NullStatusEnterItem *> items() const;
    // Made when first shown; null before.
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    // True once shown: its items have played (or skipped) their entrance.
    [[nodiscard]] bool hasBeenShown() const { return _scroll != nullptr; }
    [[nodiscard]] ScrollController *scrollController() const { return _controller.get(); }
    // Where the column's box (with its insets) lies.
    [[nodiscard]] QRect scrollGeometry() const;
    // The gap under the illustration.
    [[nodiscard]] int illustrationGap() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Column;
    void setCompact(bool compact);
    void place();

    NullStatusContent _content;
    bool _compact = false;
    Column *_column = nullptr;
    EmptyIllustration *_illustration = nullptr;
    std::unique_ptr<ScrollController> _controller;
    ScrollView *_scroll = nullptr;
};

struct NullStatusSwitcherState
{
    bool loading = false;
    bool isEmpty = false;
    bool isSearching = false;
    friend bool operator==(const NullStatusSwitcherState &, const NullStatusSwitcherState &) = default;
};

class NullStatusSwitcher final : public ui::View
{
public:
    enum class Slot { empty, noResults, content };

    // Takes `nullStatus` and `child`. `holdEmpty` keeps an empty state that
    // was there from the start for 400 ms, so items that arrive at once
    // cross-fade in instead of flashing past it.
    NullStatusSwitcher(NullStatus *nullStatus, QWidget *child, NullStatusSwitcherState state, bool holdEmpty = false,
                       QWidget *parent = nullptr);
    ~NullStatusSwitcher() override;

    void setState(const NullStatusSwitcherState &state);
    [[nodiscard]] const NullStatusSwitcherState &state() const { return _state; }

    // Once loaded, for good.
    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] bool isHolding() const { return _holding; }
    // The slot shown; none while loading.
    [[nodiscard]] std::optional<Slot> slot() const;
    // The widget of the slot shown; null while loading.
    [[nodiscard]] QWidget *current() const;
    [[nodiscard]] NullStatus *nullStatus() const { return _nullStatus; }
    // The shared "No matching results" state, made when first shown.
    [[nodiscard]] NullStatus *noResults() const { return _noResults; }
    [[nodiscard]] bool isSwitching() const;

    // The slot shown answers for the switcher (a sheet takes its page's
    // height from it).
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The widget of a slot; the shared no-results state is made on demand.
    [[nodiscard]] QWidget *held(Slot slot) const;
    [[nodiscard]] QWidget *widgetOf(Slot slot);
    void refresh();
    void finishSwitch();

    NullStatusSwitcherState _state;
    bool _loaded = false;
    bool _holding = false;
    QPointer<NullStatus> _nullStatus;
    QPointer<QWidget> _child;
    QPointer<NullStatus> _noResults;
    std::optional<Slot> _shown;
    QPixmap _outgoing;
    QPixmap _incoming;
    std::unique_ptr<ui::AnimationController> _inController;
    std::unique_ptr<ui::AnimationController> _outController;
    std::unique_ptr<ui::CurvedAnimation> _in;
    std::unique_ptr<ui::CurvedAnimation> _out;
};
