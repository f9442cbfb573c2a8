#pragma once

// The scopes that carry page context down to content: insets, the activity
// of a page, the sheet a page is shown in, ticker muting and the frame
// ticker. Each is provided by the widget that builds the page frame around
// its content and read by whatever lies below.

#include "platform/ui/scope/scope.h"

#include <QMarginsF>

#include <any>
#include <functional>
#include <optional>

namespace ui {

class FrameTicker;

// Whether the page below is the active (shown) page of its shell.
class PageActivityScope final : public InheritedScope<PageActivityScope, bool>
{
public:
    using InheritedScope::InheritedScope;
    // True without a scope, so a page outside any shell counts as active.
    [[nodiscard]] static bool isActiveOf(QWidget *reader);
};

// Whether the page below is shown above the floating navigation dock.
class DockedPageScope final : public InheritedScope<DockedPageScope, bool>
{
public:
    using InheritedScope::InheritedScope;
    // False without a scope.
    [[nodiscard]] static bool of(QWidget *reader);
};

// The space docked bars take below the content, in logical pixels. The
// innermost scope wins; lookups never add insets up.
class BottomInsetScope final : public InheritedScope<BottomInsetScope, double>
{
public:
    using InheritedScope::InheritedScope;
    // 0 without a scope.
    [[nodiscard]] static double of(QWidget *reader);
};

// A top inset for content under a transparent bar.
class TopInsetScope final : public InheritedScope<TopInsetScope, double>
{
public:
    using InheritedScope::InheritedScope;
    [[nodiscard]] static std::optional<double> of(QWidget *reader);
};

// The height a floating app bar covers over the top of the content.
class FloatingBarScope final : public InheritedScope<FloatingBarScope, double>
{
public:
    using InheritedScope::InheritedScope;
    [[nodiscard]] static std::optional<double> of(QWidget *reader);
};

enum class SheetType { page, bottomSheet, sideSheet };

struct SheetContext
{
    SheetType type = SheetType::page;
    // Closes the sheet and hands it the result; may be empty.
    std::function<void(const std::any &result)> popWithResult;
    // Closes the sheet; may be empty.
    std::function<void()> close;
};

// The sheet a page is shown in. Readers rebuild when the sheet's kind
// changes; fresh handlers alone do not rebuild them (a reader calls the
// handlers it finds at the time of the call).
class SheetProvider final : public InheritedScope<SheetProvider, SheetContext>
{
public:
    using InheritedScope::InheritedScope;

    static bool updateShouldNotify(const SheetContext &old, const SheetContext &now) { return old.type != now.type; }

    [[nodiscard]] static SheetProvider *of(QWidget *reader) { return dependOn(reader); }
    [[nodiscard]] SheetType type() const { return value().type; }

    // The same kind of sheet for a nested host, with other handlers (an
    // empty one stays empty).
    SheetProvider *copyWith(QWidget *host, std::function<void(const std::any &)> popWithResult,
                            std::function<void()> close) const;
};

// Whether tickers below may run. Routes of a navigator below a disabled
// scope keep their tickers muted.
class TickerModeScope final : public InheritedScope<TickerModeScope, bool>
{
public:
    using InheritedScope::InheritedScope;
    // True without a scope.
    [[nodiscard]] static bool enabledOf(QWidget *reader);
};

// The window's safe-area insets (the strip a window header takes), in
// logical pixels.
class SafeAreaScope final : public InheritedScope<SafeAreaScope, QMarginsF>
{
public:
    using InheritedScope::InheritedScope;
    // No insets without a scope.
    [[nodiscard]] static QMarginsF of(QWidget *reader);
};

// The frame ticker of the widgets below (FrameTicker::of).
class FrameTickerScope final : public InheritedScope<FrameTickerScope, FrameTicker *>
{
public:
    using InheritedScope::InheritedScope;
};

} // namespace ui
