/*
 * Keeps a list of widgets parented to a top-level window and raises them over their siblings.
 * insert() records an entry, reparents it to the window and restacks; the event filter on the
 * window and its child widgets restacks again when a sibling arrives or changes its place. Entries
 * leave the list through their destroyed signal, so deleting one by any path takes it off the
 * layer. _restacking marks the raises made here, so the filter does not answer them.
 */
#include "platform/ui/route/window_overlay.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace ui {

WindowOverlay::WindowOverlay(QWidget *window)
    : QObject(window)
    , _window(window)
{
    window->installEventFilter(this);
    // Children that exist already send no further ChildAdded, so they get their filter here.
    for (QObject *child : window->children())
        watch(child);
}

WindowOverlay::~WindowOverlay()
{
    // Entries are not deleted here: they are children of the window, which owns them.
    for (const Entry &entry : _entries) {
        if (entry.widget)
            disconnect(entry.widget, nullptr, this, nullptr);
    }
}

WindowOverlay &WindowOverlay::of(QWidget *widget)
{
    if (WindowOverlay *found = find(widget))
        return *found;
    return *new WindowOverlay(widget->window());
}

WindowOverlay *WindowOverlay::find(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    return widget->window()->findChild<WindowOverlay *>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget *WindowOverlay::insert(QWidget *entry, QObject *owner, OverlayEntryOptions options)
{
    if (contains(entry))
        remove(entry);
    entry->setAttribute(Qt::WA_TransparentForMouseEvents, !options.takesPointer);
    // Recorded before the setParent() below: reparenting sends ChildAdded to the window, and the
    // filter must already find the widget in the list to not treat it as a sibling.
    _entries.push_back(Entry{entry, options.stayOnTop});
    connect(entry, &QObject::destroyed, this, [this](QObject *gone) { forget(gone); });
    // With `entry` as the context the connection ends if the entry goes first, so it is not
    // deleted twice.
    if (owner && owner != entry)
        connect(owner, &QObject::destroyed, entry, [entry] { delete entry; });
    entry->setParent(_window);
    // setParent() hides a widget, so it has to be shown again afterwards.
    entry->show();
    restack();
    return entry;
}

void WindowOverlay::remove(QWidget *entry)
{
    if (contains(entry))
        delete entry;
}

bool WindowOverlay::contains(const QWidget *entry) const
{
    return std::any_of(_entries.begin(), _entries.end(), [entry](const Entry &e) { return e.widget == entry; });
}

std::vector<QWidget *> WindowOverlay::entries() const
{
    std::vector<QWidget *> stacked;
    // Two passes keep insertion order within each group: A, B (stay on top), C gives A, C, B.
    for (const bool onTop : {false, true}) {
        for (const Entry &entry : _entries) {
            if (entry.widget && entry.stayOnTop == onTop)
                stacked.push_back(entry.widget);
        }
    }
    return stacked;
}

void WindowOverlay::forget(QObject *entry)
{
    // The QPointer may already be null when destroyed arrives, so null entries are dropped along
    // with the matching one.
    std::erase_if(_entries, [entry](const Entry &e) { return e.widget == entry || !e.widget; });
}

void WindowOverlay::restack()
{
    if (_restacking)
        return;
    _restacking = true;
    for (QWidget *entry : entries())
        entry->raise();
    _restacking = false;
}

void WindowOverlay::watch(QObject *child)
{
    // Installing the same filter twice only moves it, so a child may pass here for both ChildAdded
    // and ChildPolished.
    if (child->isWidgetType())
        child->installEventFilter(this);
}

bool WindowOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window) {
        // A widget added to the window later lands on top of the stack.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child != this && !contains(qobject_cast<QWidget *>(child))) {
                watch(child);
                restack();
            }
        }
        return false;
    }
    // A sibling that is raised later goes back under the entries.
    if (event->type() == QEvent::ZOrderChange && !_restacking && !contains(qobject_cast<QWidget *>(watched)) &&
        static_cast<QWidget *>(watched)->parentWidget() == _window)
        restack();
    return false;
}

} // namespace ui
