/*
 * Puts a GeneralView on a navigator inside a ScreenScene, so that tests can tap its rows, read
 * their texts and look into the dialogs it opens. A test acts through item() or the container's
 * actions, calls settle(), and then reads the result from the rows, from openDialog() or from the
 * stored settings. Construction and teardown follow a fixed order, because the page, the navigator
 * and the root scope lean on one another and on the container.
 */
#pragma once

// The general page on a navigator over a scene's container, in English.

#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/views/config/general_view.h"
#include "app/widgets/core_options/config_item.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/settings_rows.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/descendants.h"
#include "tests/support/screen_scene.h"

#include <QPointer>

#include <memory>

namespace generaltest {

struct GeneralScene
{
    // The texts are loaded in the initialiser of `english`, the first member, so they are in place
    // before the scene and the page are built. The comma expression drops the result of load() and
    // yields true.
    explicit GeneralScene(QSize size = {1000, 900}, QList<cells::Override> overrides = {})
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , scene(QStringLiteral("config"), {.overrides = std::move(overrides)})
    {
        auto &container = scene.container();
        // The provider is told the width the navigator is mounted with, before the page is made,
        // so a layout that depends on it is right from the first build. The height stays 700
        // whatever `size` says.
        container.notifier(viewSizeProvider).setValue(ViewSize{.width = double(size.width()), .height = 700});
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = makeScreen<GeneralView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        scene.settle();
    }

    ~GeneralScene()
    {
        // The root scope was made from the navigator and goes first. The navigator is deleted
        // next, while the container still lives, and the final rounds let work posted by the
        // teardown run before the scene itself is destroyed.
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    // Lets parts, posted work and dialogs' motion run.
    void settle()
    {
        // Posted work can change widgets again, hence the second round of settling after it.
        scene.settle();
        runPosted();
        scene.settle();
    }

    // The settings row shown now for `id`.
    [[nodiscard]] ListItem *item(GeneralRowId id) const
    {
        // A row is either a config item that wraps a ListItem or a ListItem itself. Anything else,
        // a null row included, gives null, so a test should check the result where the row may be
        // missing.
        QWidget *row = page->row(id);
        if (auto *config = dynamic_cast<ConfigItemBase *>(row))
            return config->item();
        return dynamic_cast<ListItem *>(row);
    }

    // The texts of the row's title and subtitle, in order.
    [[nodiscard]] QStringList textsOf(GeneralRowId id) const
    {
        QStringList texts;
        if (ListItem *row = item(id)) {
            // Searches for plain widgets and narrows them by dynamic_cast to RowText. A missing
            // row leaves the list empty.
            for (QWidget *widget : row->findChildren<QWidget *>())
                if (auto *text = dynamic_cast<RowText *>(widget))
                    texts.append(text->text());
        }
        return texts;
    }

    // The dialog shown now, of type D.
    template <class D>
    [[nodiscard]] D *openDialog() const
    {
        // Once a dialog has closed, the current route is the page below it, which holds no D, so
        // null also tells a test that the dialog is gone.
        ui::Route *route = navigator->currentRoute();
        return route ? testsupport::descendantOf<D>(route->page()) : nullptr;
    }

    [[nodiscard]] AppSettingProps app() { return scene.container().read(appSettingProvider); }
    [[nodiscard]] PatchClashConfig core() { return scene.container().read(patchClashConfigProvider); }
    [[nodiscard]] NetworkProps network() { return scene.container().read(networkSettingProvider); }

    // Declared before `scene` because members are initialised in this order; moving it down would
    // build the scene before the English texts are loaded.
    bool english;
    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    QPointer<GeneralView> page;
};

} // namespace generaltest
