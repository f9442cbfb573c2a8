#pragma once

// Pages built when they are shown and let go when they leave, unless they
// ask to be kept.
//
// LazyPageView shows one page of a keyed list at a time. It builds a page
// from its builder the first time the page is shown and destroys a page
// that leaves view, unless a KeepScope inside the page has asked to keep it:
// a kept page keeps its widgets (scroll positions, typed text) while hidden.
// A page whose key changes, or that leaves the list, is destroyed and built
// anew when shown. A page destroyed while the view lives is left first
// (leavePage in route.h); the view's own end leaves none. Each page lies
// under a PageActivityScope: true for the shown page, false for a kept one
// out of view.
//
// The keep flag is read when the scope builds: a scope made with the flag,
// or given it later, asks to keep its page from then on; clearing the flag
// does not let go of a page already kept (only the scope's end does).
//
//   pages->setPages({{.key = "Proxies", .build = [] { return new ProxiesPage; }, .keep = true}, ...});
//   pages->setCurrentIndex(1);

#include "platform/ui/controls/view.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace ui {

class PageActivityScope;

class KeepScope final : public View
{
public:
    // Takes `child` and lays it out to fill the scope.
    explicit KeepScope(QWidget *child, bool keep = false, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] bool keep() const { return _keep; }
    // A new flag; setting it asks to keep the page at once.
    void setKeep(bool keep);
    // Whether this scope has asked to keep its page.
    [[nodiscard]] bool keepsAlive() const { return _keptAlive; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> _child;
    bool _keep;
    bool _keptAlive;
};

struct LazyPage
{
    QString key;
    std::function<QWidget *()> build;
    bool keep = false;
};

class LazyPageView final : public View
{
public:
    explicit LazyPageView(QWidget *parent = nullptr);
    ~LazyPageView() override;

    // A new list of pages. Pages whose key stays keep their widgets (and
    // take the new builder and keep flag); the others are destroyed. The
    // current index is clamped to the new list.
    void setPages(std::vector<LazyPage> pages);
    [[nodiscard]] int count() const { return int(_entries.size()); }

    void setCurrentIndex(int index);
    [[nodiscard]] int currentIndex() const { return _current; }

    // The live page at `index` (the widget its builder made), or null when
    // it is not built.
    [[nodiscard]] QWidget *pageAt(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        LazyPage page;
        // The scope around the built page; null until it is built.
        QPointer<KeepScope> scope;
        PageActivityScope *activity = nullptr;
    };

    void show(int index);
    void letGo(Entry &entry);
    [[nodiscard]] bool isKept(const Entry &entry) const;

    std::vector<Entry> _entries;
    int _current = -1;
};

} // namespace ui
