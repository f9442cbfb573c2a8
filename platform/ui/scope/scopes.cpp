/*
 * Static readers for the inherited scopes. Each finds the nearest scope above the reader through
 * dependOn(), which registers the reader for change events, and falls back to a default or to none
 * when there is no scope.
 */
#include "platform/ui/scope/scopes.h"

namespace ui {

namespace {

// The reader is registered only when a scope is found. One attached later sends no event by being
// created, so a reader that got the fallback has to read again.
template <class Scope, class Value>
Value valueOr(QWidget *reader, Value fallback)
{
    const auto *scope = Scope::dependOn(reader);
    return scope ? scope->value() : fallback;
}

template <class Scope>
std::optional<double> optionalValue(QWidget *reader)
{
    // Keeps a scope whose value is 0 distinct from having no scope at all.
    const auto *scope = Scope::dependOn(reader);
    return scope ? std::optional<double>(scope->value()) : std::nullopt;
}

} // namespace

bool PageActivityScope::isActiveOf(QWidget *reader)
{
    return valueOr<PageActivityScope>(reader, true);
}

bool DockedPageScope::of(QWidget *reader)
{
    return valueOr<DockedPageScope>(reader, false);
}

double BottomInsetScope::of(QWidget *reader)
{
    return valueOr<BottomInsetScope>(reader, 0.0);
}

std::optional<double> TopInsetScope::of(QWidget *reader)
{
    return optionalValue<TopInsetScope>(reader);
}

std::optional<double> FloatingBarScope::of(QWidget *reader)
{
    return optionalValue<FloatingBarScope>(reader);
}

// Only type() is carried over. Both handlers come from the arguments, so an empty one replaces the
// present handler rather than keeping it.
SheetProvider *SheetProvider::copyWith(QWidget *host, std::function<void(const std::any &)> popWithResult,
                                       std::function<void()> close) const
{
    return new SheetProvider(host, SheetContext{type(), std::move(popWithResult), std::move(close)});
}

bool TickerModeScope::enabledOf(QWidget *reader)
{
    return valueOr<TickerModeScope>(reader, true);
}

QMarginsF SafeAreaScope::of(QWidget *reader)
{
    return valueOr<SafeAreaScope>(reader, QMarginsF());
}

} // namespace ui
