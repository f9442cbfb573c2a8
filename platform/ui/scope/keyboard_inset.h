#pragma once

// The height the on-screen keyboard takes from the bottom of a window, in
// logical pixels: from QInputMethod's keyboard rectangle (0 on a Linux
// desktop, which has none), or from a KeyboardInsetScope above the reader,
// which tests and embedders use to inject one.
//
//   onKeyboardInset(sheet, [sheet](double inset) { sheet->setKeyboardInset(inset); });

#include "platform/ui/scope/scope.h"

#include <functional>

class QWidget;

namespace ui {

class View;

class KeyboardInsetScope final : public InheritedScope<KeyboardInsetScope, double>
{
public:
    using InheritedScope::InheritedScope;
};

// The part of the input method's keyboard rectangle that overlaps the
// bottom of `context`'s window.
[[nodiscard]] double systemKeyboardInset(const QWidget *context);
// The injected inset of the nearest scope, else the system's.
[[nodiscard]] double keyboardInsetOf(const QWidget *context);
// Calls `fn` with the inset once `view` is in a tree and again whenever it
// changes (a new scope value, the keyboard moving); ends with the view.
void onKeyboardInset(View *view, std::function<void(double inset)> fn);

} // namespace ui
