#pragma once

// The navigator at the root of the window, on which dialogs, sheets and
// notices open when their caller has no navigator of its own (code without a
// widget, a page outside any route). The application sets it to its root's
// navigator; a test sets its own for its length.

#include <QObject>
#include <QPointer>

namespace ui {

class Navigator;

// Null until one is set, or once the one set is gone.
[[nodiscard]] Navigator *rootNavigator();
void setRootNavigator(Navigator *navigator);

// Sets the root navigator for its own lifetime and restores the one before.
class RootNavigatorScope final
{
public:
    explicit RootNavigatorScope(Navigator *navigator);
    ~RootNavigatorScope();
    RootNavigatorScope(const RootNavigatorScope &) = delete;
    RootNavigatorScope &operator=(const RootNavigatorScope &) = delete;

private:
    QPointer<QObject> _previous;
};

} // namespace ui
