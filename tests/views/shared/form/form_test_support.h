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

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <memory>

namespace formtest {

// Counts the events the application delivers while it lives.
class DeliveredEvents final : public QObject
{
public:
    DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveredEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    DeliveredEvents(const DeliveredEvents &) = delete;
    DeliveredEvents &operator=(const DeliveredEvents &) = delete;

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        ++count;
        return false;
    }
};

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

    // Runs what is posted and the motion it starts until a pass delivers
    // no event at all: work resumed from the event loop may post more (a
    // dialog's answer resumes its asker, which closes a route). The bound
    // only stops a motion that never ends.
    void settle()
    {
        DeliveredEvents delivered;
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            delivered.count = 0;
            scene->settle();
            runPosted();
            if (delivered.count == 0)
                return;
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

    static constexpr int kMaxPasses = 64;

    std::unique_ptr<ScreenScene> scene;
    ui::Navigator *navigator = nullptr;
    std::unique_ptr<ui::RootNavigatorScope> root;
};

} // namespace formtest
