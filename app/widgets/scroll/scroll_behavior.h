#pragma once

// Which scrollables get the application's scroll bar. A scroll behaviour is
// handed down the widget tree (ScrollBehaviorScope); the kit's scroll view
// asks the one in force for its bar when it is first shown:
// - BaseScrollBehavior, installed at the application root with zero
//   padding: a bar on every vertical scrollable, except on touch platforms;
// - ShowBarScrollBehavior: a bar on every vertical scrollable;
// - HiddenBarScrollBehavior: no bars (the sidebar, the dashboard's row cards).
// Horizontal scrollables never get one, and a scrollable that carries its
// own CommonScrollBar gets no second one. Drag-scrolling by every pointer
// kind is the scroll view's own; the behaviours add none.
//
//   new ScrollBehaviorScope(popup, std::make_shared<ShowBarScrollBehavior>(QMarginsF(0, 8, 0, 8)));

#include "platform/ui/scope/scope.h"

#include <QMarginsF>

#include <memory>
#include <optional>

class CommonScrollBar;
class QAbstractScrollArea;
class ScrollController;

class BaseScrollBehavior
{
public:
    explicit BaseScrollBehavior(QMarginsF padding = {})
        : _padding(padding)
    {
    }
    virtual ~BaseScrollBehavior() = default;

    // Extra insets of the track of every bar this behaviour builds.
    [[nodiscard]] const QMarginsF &padding() const { return _padding; }
    // Whether a vertical scrollable gets a bar.
    [[nodiscard]] virtual bool buildsBar() const;

private:
    QMarginsF _padding;
};

class ShowBarScrollBehavior final : public BaseScrollBehavior
{
public:
    using BaseScrollBehavior::BaseScrollBehavior;
    [[nodiscard]] bool buildsBar() const override { return true; }
};

class HiddenBarScrollBehavior final : public BaseScrollBehavior
{
public:
    using BaseScrollBehavior::BaseScrollBehavior;
    [[nodiscard]] bool buildsBar() const override { return false; }
};

using ScrollBehaviorPtr = std::shared_ptr<const BaseScrollBehavior>;

class ScrollBehaviorScope final : public ui::InheritedScope<ScrollBehaviorScope, ScrollBehaviorPtr>
{
public:
    using InheritedScope::InheritedScope;

    // Readers rebuild when the kind or the padding differs.
    static bool updateShouldNotify(const ScrollBehaviorPtr &old, const ScrollBehaviorPtr &now);

    // The behaviour in force above `reader`; the app-wide one (zero padding)
    // without a scope.
    [[nodiscard]] static ScrollBehaviorPtr of(const QWidget *reader);
};

// The bar the behaviour in force gives `area`'s scrollable along `axis`:
// made and returned, or null when it gets none. `reversed`: the offset grows
// towards the top.
CommonScrollBar *applyScrollBehavior(QAbstractScrollArea *area, ScrollController *controller, Qt::Orientation axis,
                                     bool reversed = false);

// The estimated extent of a child not yet laid out in a list built in
// separated form (rows at even indexes, dividers at odd ones): 100 for a
// row, 0 for a divider or no index.
[[nodiscard]] double zeroDividerExtentEstimation(std::optional<int> index, double crossAxisExtent);
