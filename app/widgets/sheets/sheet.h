#pragma once

// The ways a screen opens a sheet. The form follows the layout: a bottom
// snap sheet on the narrow layout, a modal side sheet from the right edge on
// wider ones, or a full page. Each gives the value the content pops with
// (none when it is dismissed).
//
//   auto choice = co_await showSheet<QString>(page, [](QWidget *parent) { return new Picker(parent); });
//   auto done = co_await showSnapSheet<bool>(page, [](QWidget *parent, ScrollController *controller) {
//       return new LiveList(parent, controller);        // controller: null in the side form
//   });
//   auto profile = co_await showExtend<Profile>(page, [](QWidget *parent) { return new AddProfile(parent); });
//
// A `showSnapSheet` sheet follows the layout: when the window crosses the
// narrow-layout width while it is current, it closes and reopens the same
// content in the other form, and the caller still gets one result, from the
// form that was closed last.

#include "app/widgets/scroll/scroll.h"

#include <QColor>
#include <QCoroTask>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
namespace ui {
class Route;
}

enum class SheetTransition { slide };

struct SheetProps
{
    // Used by the side-sheet form only.
    std::optional<QColor> backgroundColor;
    std::vector<double> detents{0.5625, 0.9};
    SheetTransition transition = SheetTransition::slide;
};

struct ExtendProps
{
    // A full page on every layout.
    bool forceFull = false;
};

// Makes the content under `parent`.
using SheetBuilder = std::function<QWidget *(QWidget *parent)>;
// The same, with the snap sheet's scroll controller (null in the side form).
using SnapSheetBuilder = std::function<QWidget *(QWidget *parent, ScrollController *controller)>;

namespace sheets {

[[nodiscard]] QCoro::Task<std::any> show(QWidget *context, SheetBuilder builder, SheetProps props);
[[nodiscard]] QCoro::Task<std::any> showSnap(QWidget *context, SnapSheetBuilder builder, std::vector<double> detents,
                                             double initialScrollOffset);
[[nodiscard]] QCoro::Task<std::any> showExtend(QWidget *context, SheetBuilder builder, ExtendProps props);

// A page that `showExtend` opened as a full page, taken off its route when a
// layout change drops the navigator it lies on: the live page and what its
// opener awaits. Dropped without being opened again, the page goes and the
// opener gets nothing.
class PageReopening
{
public:
    PageReopening(QWidget *page, std::unique_ptr<ui::Route> result);
    PageReopening(PageReopening &&) noexcept;
    PageReopening &operator=(PageReopening &&) noexcept;
    ~PageReopening();

private:
    friend void reopenPage(QWidget *context, PageReopening reopening);
    std::unique_ptr<QWidget> _page;
    // Holds the opener's result until the new route takes it.
    std::unique_ptr<ui::Route> _result;
};

// Whether `route` is a full page of `showExtend` not yet closed.
[[nodiscard]] bool canReopen(const ui::Route &route);
// The page of a full page of `showExtend` with its opener's result; none
// for any other route. Taken, the route shows and completes nothing more.
[[nodiscard]] std::optional<PageReopening> takeReopening(ui::Route &route);
// Places the same page again, as the page pushed from `context` (the
// navigator its pushes go to in the new layout); its close completes the
// first opener's result.
void reopenPage(QWidget *context, PageReopening reopening);

// The value a sheet's content popped with, as a T; none otherwise.
template <class T>
[[nodiscard]] std::optional<T> resultAs(const std::any &result)
{
    if (const T *value = std::any_cast<T>(&result))
        return *value;
    return std::nullopt;
}

} // namespace sheets

template <class T>
QCoro::Task<std::optional<T>> showSheet(QWidget *context, SheetBuilder builder, SheetProps props = {})
{
    co_return sheets::resultAs<T>(co_await sheets::show(context, std::move(builder), std::move(props)));
}

// `initialScrollOffset`: where the sheet's list starts (the largest finite
// offset opens it at its end).
template <class T>
QCoro::Task<std::optional<T>> showSnapSheet(QWidget *context, SnapSheetBuilder builder,
                                            std::vector<double> detents = {0.5625, 0.9},
                                            double initialScrollOffset = 0)
{
    co_return sheets::resultAs<T>(
        co_await sheets::showSnap(context, std::move(builder), std::move(detents), initialScrollOffset));
}

template <class T>
QCoro::Task<std::optional<T>> showExtend(QWidget *context, SheetBuilder builder, ExtendProps props = {})
{
    co_return sheets::resultAs<T>(co_await sheets::showExtend(context, std::move(builder), props));
}
