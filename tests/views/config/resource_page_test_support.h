#pragma once

// What the resource pages' tests share (rule providers, scripts, icon sets):
// the page on a navigator whose widgets read the test's container, on a
// manual cells clock, the readers of what the page shows, and the answers
// to the page's questions (save the changes, delete, the URL to import),
// which it asks in the kit's dialogs over the root navigator.

#include "app/editor/editor_page.h"
#include "app/editor/editor_view.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/resource_list_view.h"
#include "platform/cells/clock.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/providers/providers_test_support.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>

namespace resourcepagetest {

template <class Page>
class ResourcePageTest : public providertest::CellsOverDatabaseTest
{
protected:
    // The page on a navigator whose widgets read this test's container.
    void mount(int width = 400, int height = 720)
    {
        host = new QWidget(&scene.window());
        cells::provideContainer(host, cells());
        navigator = new ui::Navigator(host);
        scene.mount(host, QSize(width, height));
        navigator->setGeometry(host->rect());
        questions.attach(navigator);
        page = makeScreen<Page>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        settle();
    }
    void unmount()
    {
        dropWidgets();
        settle();
    }
    // For TearDown: the page's runs end, then the page and its navigator go
    // before the cells do. A case that leaves a run behind fails here.
    void dropPage()
    {
        if (host)
            endRuns();
        dropWidgets();
    }

    void settle()
    {
        QCoreApplication::processEvents();
        scene.settle();
        QCoreApplication::processEvents();
        scene.settle();
    }
    // Runs of the page keep their busy flag for a second of the cells'
    // clock; moves past it and waits for the flag to go.
    void endRuns()
    {
        clock.advance(Loading::minimumShown);
        EXPECT_TRUE(spinUntil([&] {
            settle();
            return !page->content().loading;
        }));
    }

    // The page or dialog on top, when it is a T.
    template <class T>
    [[nodiscard]] T *top() const
    {
        ui::Route *route = navigator->currentRoute();
        if (!route || !route->page())
            return nullptr;
        if (auto *typed = dynamic_cast<T *>(route->page()))
            return typed;
        return testsupport::descendantOf<T>(route->page());
    }
    [[nodiscard]] int routeCount() const { return int(navigator->routes().size()); }

    // The editor on top once its text is there.
    EditorPage *editorShown()
    {
        EditorPage *editor = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            settle();
            editor = top<EditorPage>();
            return editor && editor->view() && editor->view()->hasEditor() && !editor->view()->isLoading();
        }));
        return editor;
    }

    [[nodiscard]] int rowIndexOf(qint64 id) const
    {
        const QList<ResourceListRow> &rows = page->list()->content().rows;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).id == id)
                return i;
        }
        return -1;
    }
    [[nodiscard]] const ResourceListRow *rowOf(qint64 id) const
    {
        const int index = rowIndexOf(id);
        return index < 0 ? nullptr : &page->list()->content().rows.at(index);
    }

    void dropWidgets()
    {
        root.reset();
        delete host;
        host = nullptr;
        page = nullptr;
        scene.settle();
    }

    cells::ManualClock clock;
    ScreenScene scene{QStringLiteral("config")};
    QWidget *host = nullptr;
    ui::Navigator *navigator = nullptr;
    std::unique_ptr<ui::RootNavigatorScope> root;
    Page *page = nullptr;
    testsupport::DialogAnswers questions;
};

} // namespace resourcepagetest
