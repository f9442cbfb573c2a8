#pragma once

// The sort mode of reorderable lists. A page switches it with the app-bar
// action of `sortModeAction` and publishes it with SortModeScope; each row
// sits in a SortableItem, which tells what lies inside it the row's index
// and whether sort mode is on. A row's trailing widget goes into a
// SortableTrailing: entering sort mode (650 ms) the trailing widget shrinks
// away, the slot's width morphs to the handle's and a SortHandle springs in
// from the trailing edge; leaving (420 ms) the handle slides out, the width
// holds, then morphs back, and the trailing widget pops back with a slight
// overshoot. Both follow reduced motion.
//
//   new SortModeScope(page, sorting);
//   auto *item = new SortableItem(index, row);          // in the list's builder
//   row->setTrailing(new SortableTrailing(chevron));    // inside the row

#include "app/widgets/scaffold/icon_button_content.h"
#include "platform/ui/scope/scope.h"
#include "platform/ui/controls/view.h"

#include <QPixmap>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SortHandle;

namespace ui {
class AnimationController;
} // namespace ui

// Whether the page below is in sort mode.
class SortModeScope final : public ui::InheritedScope<SortModeScope, bool>
{
public:
    using InheritedScope::InheritedScope;
    // With a dependency; null outside a page that can sort.
    [[nodiscard]] static SortModeScope *maybeOf(QWidget *reader) { return dependOn(reader); }
};

// What a sortable row tells the widgets inside it.
struct SortableItemRecord
{
    int index = 0;
    bool isSorting = false;

    friend bool operator==(const SortableItemRecord &, const SortableItemRecord &) = default;
};

class SortableItemScope final : public ui::InheritedScope<SortableItemScope, SortableItemRecord>
{
public:
    using InheritedScope::InheritedScope;
};

// A row of a sortable list. Its index follows the row's place when it lies
// in a SuperSliverReorderableList; sorting is the nearest SortModeScope's
// flag, false without one.
class SortableItem : public ui::View
{
public:
    SortableItem(int index, QWidget *row, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *row() const { return _row; }
    [[nodiscard]] const SortableItemRecord &record() const { return _scope->value(); }

    // The nearest row's record, with a dependency; none outside a sortable list.
    [[nodiscard]] static std::optional<SortableItemRecord> maybeOf(QWidget *reader);
    // False outside a sortable list.
    [[nodiscard]] static bool isSorting(QWidget *reader);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void publish();

    QPointer<QWidget> _row;
    SortableItemScope *_scope;
    int _index;
    int _listIndex = -1;
    bool _sorting = false;
};

// The app-bar action that switches sort mode: the sort glyph, "Sort",
// `onPressed`, drawn selected while `selected`.
[[nodiscard]] IconButtonData sortModeAction(std::function<void()> onPressed, bool selected);
// Three left-aligned bars of falling length, mirrored under right-to-left text.
[[nodiscard]] const Glyph &sortGlyph();

// The slot at the end of a sortable row: its trailing widget at rest, a
// sort handle in sort mode, with the morph between them. It follows the
// record of the nearest SortableItem (not sorting outside one). The handle
// is a live widget moved along the row by its progress, so it keeps taking
// hits while it slides out; the trailing widget is painted from a snapshot
// while its scale differs from 1 and is live at rest. The slot's width is
// asked for again (updateGeometry) only while it changes; other ticks only
// move the handle and repaint.
class SortableTrailing : public ui::View
{
public:
    // What the controller value v (1 = sort mode) shows, for the direction
    // the controller is heading in.
    struct Progress
    {
        // 0: the trailing widget's width, 1: the handle's.
        double width = 0;
        double trailingScale = 1;
        // 0: pushed out by its width, 1: in place.
        double handle = 0;
    };
    [[nodiscard]] static Progress progressAt(double v, bool sorting);

    // `trailing` may be null: the slot is then empty at rest.
    explicit SortableTrailing(QWidget *trailing, QWidget *parent = nullptr);
    ~SortableTrailing() override;

    [[nodiscard]] bool isSorting() const { return _sorting; }
    [[nodiscard]] double value() const;
    [[nodiscard]] Progress progress() const { return progressAt(value(), _sorting); }
    // The handle while sorting or while it slides out; null otherwise.
    [[nodiscard]] SortHandle *handle() const { return _handle; }
    [[nodiscard]] QWidget *trailing() const { return _trailing; }
    // True while the trailing widget is drawn from its snapshot.
    [[nodiscard]] bool trailingFromSnapshot() const { return !_trailingSnapshot.isNull(); }
    // Times the slot asked its parent to lay it out again.
    [[nodiscard]] int relayoutCount() const { return _relayouts; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setRecord(const SortableItemRecord &record);
    void tick();
    void settled();
    [[nodiscard]] QSize trailingSize() const;
    [[nodiscard]] int widthAt(double widthProgress) const;
    void placeChildren();
    void showTrailing(bool live);

    QPointer<QWidget> _trailing;
    SortHandle *_handle = nullptr;
    std::unique_ptr<ui::AnimationController> _controller;
    bool _sorting = false;
    bool _initialised = false;
    int _index = 0;
    int _width = 0;
    int _relayouts = 0;
    QPixmap _trailingSnapshot;
};

// The chevron at the end of a row that opens a page: a 48 × 48 box with the
// glyph centred, mirrored under right-to-left text.
class DisclosureIndicator : public ui::View
{
public:
    explicit DisclosureIndicator(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {48, 48}; }
    [[nodiscard]] int heightForWidth(int) const override { return 48; }

    [[nodiscard]] static const Glyph &glyph();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_icon;
};
