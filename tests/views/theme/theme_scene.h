#pragma once

// The theme page on a navigator over a scene's container (the built-in
// English texts: no catalogue is loaded, which would outlive the test), above
// a plain first page (so that Back can leave it), with notices recorded and
// the kit's dialogs answered from `answers`.

#include "app/models/appearance_props.h"
#include "app/providers/settings_cells.h"
#include "app/views/theme/theme_view.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace themescene {

struct ThemeScene
{
    explicit ThemeScene(QSize size = {400, 2400}, QList<cells::Override> overrides = {})
        : scene(QStringLiteral("theme"), {.overrides = std::move(overrides)})
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
        page = makeScreen<ThemeView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        answers.attach(navigator);
        settle();
    }

    ~ThemeScene()
    {
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    void settle()
    {
        scene.settle();
        runPosted();
        scene.settle();
    }

    [[nodiscard]] ThemeProps theme() { return scene.container().read(themeSettingProvider); }
    void store(const std::function<void(ThemeProps &)> &change)
    {
        scene.container().notifier(themeSettingProvider).update(
            [&change](const ThemeProps &p) { return p.copyWith(change); });
        settle();
    }

    // The dialog shown now, of type D.
    template <class D>
    [[nodiscard]] D *openDialog() const
    {
        ui::Route *route = navigator->currentRoute();
        return route ? testsupport::descendantOf<D>(route->page()) : nullptr;
    }

    DialogsRecorder dialogs;
    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    QPointer<ThemeView> page;
    testsupport::DialogAnswers answers;
};

} // namespace themescene
