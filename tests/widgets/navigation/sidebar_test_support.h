/*
 * Supplies destinations with simple drawn glyphs and a Shell that mounts a sidebar in a scene. The
 * sidebar's callbacks write into the Shell through its address, so a Shell must not be copied or
 * moved and has to outlive the reports it receives.
 */
#pragma once

// A shell for the sidebar's tests: the rail at the start edge and a page
// beside it, in a screen scene, with the reports of the sidebar recorded.

#include "app/widgets/navigation/navigation_sidebar.h"
#include "platform/ui/scope/scopes.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QCoreApplication>
#include <QHBoxLayout>

#include <functional>
#include <vector>

namespace sidebartest {

inline const Glyph &squareGlyph()
{
    static const Glyph glyph({GlyphPolyline{
        .vertices = {{5, 5, 2}, {19, 5, 2}, {19, 19, 2}, {5, 19, 2}}, .closed = true, .role = GlyphRole::body}});
    return glyph;
}

// Even rows get the square and odd rows the dot. Past eight the labels start over, so with ten
// destinations rows 8 and 9 are "Dashboard" and "Proxies" again; tell rows apart by index.
inline QList<SidebarDestination> destinations(int count = 5)
{
    const QStringList labels = {"Dashboard", "Proxies", "Profiles", "Requests", "Connections", "Resources", "Logs", "Tools"};
    QList<SidebarDestination> list;
    for (int i = 0; i < count; ++i)
        list.push_back({i % 2 ? kittest::dotGlyph() : squareGlyph(), labels[i % labels.size()]});
    return list;
}

struct Shell
{
    enum class Form { docked, overlay };

    Shell(ScreenScene &scene, NavigationSidebar::Content content, Form form,
          Qt::LayoutDirection direction = Qt::LeftToRight, QSize size = QSize(640, 420))
        : form(form)
    {
        // `form` is already set by the initialiser list, which toggleCallback() below relies on.
        host = kittest::pageIn(direction);
        auto *layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        sidebar = new NavigationSidebar(std::move(content), selectCallback(), toggleCallback());
        page = new kittest::Surface;
        layout->addWidget(sidebar);
        layout->addWidget(page, 1);
        scene.mount(host, size);
    }

    [[nodiscard]] std::function<void(int)> selectCallback()
    {
        return [this](int index) {
            // Recorded before onSelect runs, so the handler already finds its index in `selected`.
            // onSelect is looked up at each report and can be set after construction.
            selected.push_back(index);
            if (onSelect)
                onSelect(index);
        };
    }
    [[nodiscard]] std::function<void()> toggleCallback()
    {
        // An empty function, not one that does nothing: the sidebar can tell that no caller
        // handles the toggle.
        if (form == Form::overlay)
            return {};
        return [this] { ++toggles; };
    }
    // The caller's rebuild with new content in the same form.
    void rebuild(NavigationSidebar::Content content) { sidebar->setContent(std::move(content), selectCallback(), toggleCallback()); }

    Form form;
    kittest::Surface *host = nullptr;
    NavigationSidebar *sidebar = nullptr;
    kittest::Surface *page = nullptr;
    std::vector<int> selected;
    int toggles = 0;
    std::function<void(int)> onSelect;
};

// Runs the deletions an overlay's removal leaves.
inline void flushDeletes()
{
    // A null receiver stands for all objects. Deferred deletions have to be asked for by type, as
    // they otherwise wait for control to return to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace sidebartest
