#pragma once

// The remote-control focus mode, kept switched off: RemoteFocusAdapter wraps
// the application with its flag off, and `isEnabledOf` answers false with or
// without one above. The adapter is inert: it takes no focus, is skipped by
// traversal and lets every key pass on to its parents unhandled. The select
// keys of a remote are `remoteSelectKeys` (remote_keys.h).
//
//   auto *root = new ui::RemoteFocusAdapter(false, app, window);
//   if (ui::RemoteFocusAdapter::isEnabledOf(this)) { ... }   // never taken

#include "platform/ui/focus/remote_keys.h"
#include "platform/ui/scope/scope.h"

#include <QPointer>
#include <QWidget>

namespace ui {

// Whether the remote mode is on below its host; readers are never told of a
// change.
class RemoteScope final : public InheritedScope<RemoteScope, bool>
{
public:
    using InheritedScope::InheritedScope;
    static bool updateShouldNotify(const bool &, const bool &) { return false; }
};

class RemoteFocusAdapter final : public QWidget
{
public:
    RemoteFocusAdapter(bool enabled, QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    // A new flag changes nothing: the mode stays off.
    void setEnabledFlag(bool enabled) { _enabled = enabled; }
    [[nodiscard]] bool enabledFlag() const { return _enabled; }

    // Registers `reader` with the nearest RemoteScope and answers false.
    [[nodiscard]] static bool isEnabledOf(QWidget *reader);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    bool _enabled;
    QPointer<QWidget> _child;
};

} // namespace ui
