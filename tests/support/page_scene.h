#pragma once

// A settings page on a navigator in the screen fixture (the resources,
// user-agent and core option pages): the page or dialog on top, a settle
// that also runs posted work, and the golden images of one state in light
// and dark.

#include "app/l10n/l10n.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/descendants.h"
#include "tests/support/screen_scene.h"

#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

namespace pagescenetest {

struct PageScene
{
    PageScene(QString area, QSize size, const std::function<QWidget *(QWidget *parent)> &make,
              QList<cells::Override> overrides = {})
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , scene(std::move(area), {.overrides = std::move(overrides)})
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = make(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        settle();
    }

    ~PageScene()
    {
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    PageScene(const PageScene &) = delete;
    PageScene &operator=(const PageScene &) = delete;

    void settle()
    {
        scene.settle();
        runPosted();
        scene.settle();
    }

    [[nodiscard]] cells::ProviderContainer &container() { return scene.container(); }

    // The screen or dialog on top, when it is a T.
    template <class T>
    [[nodiscard]] T *top() const
    {
        ui::Route *route = navigator->currentRoute();
        if (!route)
            return nullptr;
        if (auto *typed = dynamic_cast<T *>(route->page()))
            return typed;
        return testsupport::descendantOf<T>(route->page());
    }

    // `name` and `name-dark`.
    void expectBoth(const QString &name)
    {
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(name);
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(name + QStringLiteral("-dark"));
        scene.setBrightness(colour::Brightness::light);
    }

    bool english;
    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    QPointer<QWidget> page;
    std::unique_ptr<ui::RootNavigatorScope> root;
};

} // namespace pagescenetest
