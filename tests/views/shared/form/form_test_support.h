#pragma once

// A scene with a navigator for the form kit's pages: pages are pushed on it
// and their closing is seen as the route count.

#include "app/l10n/l10n.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <memory>

namespace formtest {

class FormScene
{
public:
    explicit FormScene(QSize size = QSize(400, 760), QList<cells::Override> overrides = {})
    {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        scene = std::make_unique<ScreenScene>(QStringLiteral("form"), ScreenScene::Options{.overrides = overrides});
        navigator = scene->mount(new ui::Navigator(&scene->window()), size);
        navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        settle();
    }

    template <class W>
    W *push(W *page)
    {
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page));
        settle();
        return page;
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            scene->settle();
            runPosted();
        }
    }

    [[nodiscard]] std::size_t routeCount() const { return navigator->routes().size(); }

    // Both looks of the page under the name "<name>-light" and "-dark".
    void expectBoth(const QString &name)
    {
        scene->setBrightness(colour::Brightness::light);
        scene->expectLooksLike(name + QStringLiteral("-light"));
        scene->setBrightness(colour::Brightness::dark);
        scene->expectLooksLike(name + QStringLiteral("-dark"));
        scene->setBrightness(colour::Brightness::light);
    }

    std::unique_ptr<ScreenScene> scene;
    ui::Navigator *navigator = nullptr;
    std::unique_ptr<ui::RootNavigatorScope> root;
};

} // namespace formtest
