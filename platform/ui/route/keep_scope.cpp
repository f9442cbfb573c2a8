/*
 * Shows one page of a keyed list at a time and decides what becomes of the pages that leave view.
 * Both a new list and a new index end in setCurrentIndex, which shows the chosen entry first and
 * then lets go of each other entry still showing. An entry counts as built while its scope pointer
 * is set; show fills it, and letGo either hides the scope or destroys it and clears the pointer. A
 * kept page is thus found again by its scope and shown without a rebuild.
 */
#include "platform/ui/route/keep_scope.h"

#include "platform/ui/route/route.h"
#include "platform/ui/scope/scopes.h"

#include <algorithm>

namespace ui {

KeepScope::KeepScope(QWidget *child, bool keep, QWidget *parent)
    : View(parent)
    , _child(child)
    , _keep(keep)
    , _keptAlive(keep)
{
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
    }
}

void KeepScope::setKeep(bool keep)
{
    // The two flags part here: after true and then false, keep() answers false while keepsAlive()
    // stays true.
    _keep = keep;
    // Asked once, kept until the scope ends.
    _keptAlive = _keptAlive || keep;
}

void KeepScope::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

namespace {

// The search starts at the parent and stops at the first page view, so a widget inside a nested
// page view belongs to the inner one.
const QWidget *nearestPageView(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (dynamic_cast<const LazyPageView *>(w))
            return w;
    }
    return nullptr;
}

} // namespace

LazyPageView::LazyPageView(QWidget *parent)
    : View(parent)
{
}

LazyPageView::~LazyPageView()
{
    // The scopes go while the entries still exist, before QWidget deletes its remaining children.
    for (Entry &entry : _entries)
        delete entry.scope.data();
}

void LazyPageView::setPages(std::vector<LazyPage> pages)
{
    std::vector<Entry> next;
    next.reserve(pages.size());
    for (LazyPage &page : pages) {
        // Only a built entry can match. Once its scope has been taken over, a second page with the
        // same key finds nothing here and starts unbuilt.
        auto same = std::find_if(_entries.begin(), _entries.end(),
                                 [&page](const Entry &e) { return e.scope && e.page.key == page.key; });
        Entry entry;
        if (same != _entries.end()) {
            entry = std::move(*same);
            // The old entry must let go of the scope, or the loop over the leftovers below would
            // delete a page that stays.
            same->scope = nullptr;
            if (entry.scope)
                entry.scope->setKeep(page.keep);
        }
        entry.page = std::move(page);
        next.push_back(std::move(entry));
    }
    for (Entry &gone : _entries) {
        leavePage(gone.scope);
        delete gone.scope.data();
    }
    _entries = std::move(next);
    // An index of 4 becomes 2 in a list of three pages, and the initial -1 becomes 0, so a first
    // list shows its first page.
    const int current = _entries.empty() ? -1 : std::clamp(_current, 0, count() - 1);
    _current = -1;
    setCurrentIndex(current);
}

void LazyPageView::setCurrentIndex(int index)
{
    if (index < 0 || index >= count()) {
        index = -1;
    }
    _current = index;
    if (index >= 0)
        show(index);
    // Every other page still shown leaves view: the one shown before, and
    // after a list change whichever took another index.
    for (int i = 0; i < count(); ++i) {
        Entry &entry = _entries[std::size_t(i)];
        // isHidden tells of an explicit hide, not of being on screen, so a page also leaves while
        // the view itself is not visible. Kept pages already out of view are passed over.
        if (i != index && entry.scope && !entry.scope->isHidden())
            letGo(entry);
    }
}

QWidget *LazyPageView::pageAt(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    const Entry &entry = _entries[std::size_t(index)];
    return entry.scope ? entry.scope->child() : nullptr;
}

void LazyPageView::show(int index)
{
    Entry &entry = _entries[std::size_t(index)];
    if (!entry.scope) {
        QWidget *page = entry.page.build ? entry.page.build() : nullptr;
        entry.scope = new KeepScope(page, entry.page.keep, this);
        entry.activity = new PageActivityScope(entry.scope, true);
    }
    entry.activity->setValue(true);
    entry.scope->setGeometry(rect());
    entry.scope->show();
    entry.scope->raise();
}

bool LazyPageView::isKept(const Entry &entry) const
{
    if (!entry.scope)
        return false;
    if (entry.scope->keepsAlive())
        return true;
    // A scope deeper in the page counts for the nearest page view above it.
    const auto widgets = entry.scope->findChildren<QWidget *>();
    // KeepScope declares no Q_OBJECT, so findChildren cannot search for it by type; the cast sorts
    // it out of all widgets.
    return std::any_of(widgets.begin(), widgets.end(), [this](const QWidget *widget) {
        const auto *scope = dynamic_cast<const KeepScope *>(widget);
        return scope && scope->keepsAlive() && nearestPageView(scope) == this;
    });
}

void LazyPageView::letGo(Entry &entry)
{
    if (!entry.scope)
        return;
    if (isKept(entry)) {
        entry.activity->setValue(false);
        entry.scope->hide();
        return;
    }
    // Must come before the delete, while the page and its widgets still exist.
    leavePage(entry.scope);
    delete entry.scope.data();
    entry.scope = nullptr;
    entry.activity = nullptr;
}

void LazyPageView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    for (const Entry &entry : _entries) {
        if (entry.scope)
            entry.scope->setGeometry(rect());
    }
}

} // namespace ui
