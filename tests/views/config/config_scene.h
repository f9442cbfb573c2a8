#pragma once

// A core option screen on a navigator in the screen fixture, with the
// lookups its tests share: a settings row by its title, the screen or
// dialog on top, and a settle that also runs the posted deletions.

#include "app/l10n/l10n.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/descendants.h"
#include "tests/support/screen_scene.h"

#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

namespace configtest {

struct ConfigScene
{
    ConfigScene(QSize size, const std::function<QWidget *(QWidget *parent)> &make,
                QList<cells::Override> overrides = {})
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , scene(QStringLiteral("config"), {.overrides = std::move(overrides)})
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = make(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        settle();
    }

    ~ConfigScene()
    {
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    ConfigScene(const ConfigScene &) = delete;
    ConfigScene &operator=(const ConfigScene &) = delete;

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

    // The settings row titled `title` under `root` (the page when null).
    [[nodiscard]] ListItem *row(const QString &title, QWidget *under = nullptr) const
    {
        QWidget *from = under ? under : page.data();
        for (QWidget *widget : from->findChildren<QWidget *>()) {
            auto *text = dynamic_cast<RowText *>(widget);
            if (!text || text->text() != title || !text->isVisibleTo(from))
                continue;
            for (QWidget *up = text->parentWidget(); up; up = up->parentWidget())
                if (auto *item = dynamic_cast<ListItem *>(up))
                    return item;
        }
        return nullptr;
    }

    // Whether a plain text `text` is shown under the page.
    [[nodiscard]] bool shows(const QString &text) const
    {
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            auto *plain = dynamic_cast<RowText *>(widget);
            if (plain && plain->text() == text && plain->isVisibleTo(page))
                return true;
        }
        return false;
    }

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

} // namespace configtest
