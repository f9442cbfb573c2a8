#pragma once

// Scopes of the app's own page furniture: the scaffold's floating action
// button and the lifted copy of a dragged row.

#include "platform/ui/scope/scope.h"

// Whether the scaffold's floating action button shows its extended form.
class CommonScaffoldFabExtendedProvider final : public ui::InheritedScope<CommonScaffoldFabExtendedProvider, bool>
{
public:
    using InheritedScope::InheritedScope;
    [[nodiscard]] static CommonScaffoldFabExtendedProvider *of(QWidget *reader) { return dependOn(reader); }
    [[nodiscard]] bool extended() const { return value(); }
};

// Marks the row below as the lifted copy of a row being dragged; holds the
// lift progress, 0 to 1.
class ProxyDecoratorProvider final : public ui::InheritedScope<ProxyDecoratorProvider, double>
{
public:
    using InheritedScope::InheritedScope;
    [[nodiscard]] static ProxyDecoratorProvider *of(QWidget *reader) { return dependOn(reader); }
    [[nodiscard]] double progress() const { return value(); }
};
