/*
 * Wraps one widget in a margin-free layout and puts a scope holding a constant false above it, so
 * the flag is stored but steers nothing.
 */
#include "platform/ui/focus/remote_focus.h"

#include "platform/ui/focus/page_focus.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace ui {

RemoteFocusAdapter::RemoteFocusAdapter(bool enabled, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _enabled(enabled)
    , _child(child)
{
    // Passing `enabled` here would let a true flag reach the scope's readers.
    new RemoteScope(this, false);
    setFocusPolicy(Qt::NoFocus);
    setSkippedByTraversal(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

bool RemoteFocusAdapter::isEnabledOf(QWidget *reader)
{
    (void)RemoteScope::dependOn(reader);
    return false;
}

void RemoteFocusAdapter::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}

void RemoteFocusAdapter::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
}

} // namespace ui
