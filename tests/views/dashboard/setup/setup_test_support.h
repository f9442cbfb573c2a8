#pragma once

// What the setup cards' tests share: the two window widths whose grids
// differ (1200 px: the wide grid at its 1120 px limit; 400 px: the compact
// one), a setup action that records the modes it is asked for, and frames
// grabbed as they are, without settling.

#include "app/actions/setup_action.h"
#include "app/providers/settings_cells.h"

#include "tests/ui_services/service_test_support.h"
#include "tests/support/golden_check.h"
#include "tests/support/screen_scene.h"
#include "tests/views/dashboard/dashboard_test_support.h"

#include "app/views/dashboard/setup/memory_info.h"
#include "app/views/dashboard/setup/outbound_mode.h"
#include "app/views/dashboard/setup/profiles_card.h"
#include "app/views/dashboard/setup/proxy_groups_card.h"

#include "platform/ui/scope/app_lifecycle.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include <QImage>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace setuptest {

struct Width
{
    const char *name;
    double grid;
};
// The grid widths of a 1200 px and a 400 px window (16 of padding each side).
inline constexpr Width kWidths[] = {{"wide", 1120}, {"narrow", 368}};

class RecordingSetupAction final : public SetupAction
{
public:
    explicit RecordingSetupAction(cells::ProviderContainer &container)
        : SetupAction(container)
        , _container(container)
    {
    }
    // Records the mode and sets it, as the action does, without the core.
    void changeMode(Mode mode) override
    {
        modes.append(mode);
        _container.notifier(patchClashConfigProvider).update([mode](const PatchClashConfig &config) {
            return config.copyWith([mode](PatchClashConfig &c) { c.mode = mode; });
        });
    }
    QList<Mode> modes;

private:
    cells::ProviderContainer &_container;
};

inline cells::Override recordingSetup(std::shared_ptr<RecordingSetupAction> &into)
{
    return setupActionProvider.overrideWith([&into](cells::Ref &ref) -> std::shared_ptr<SetupAction> {
        into = std::make_shared<RecordingSetupAction>(ref.container());
        return into;
    });
}

inline void setMode(cells::ProviderContainer &container, Mode mode)
{
    container.notifier(patchClashConfigProvider).update([mode](const PatchClashConfig &config) {
        return config.copyWith([mode](PatchClashConfig &c) { c.mode = mode; });
    });
}

// The window as it is now, compared with the golden `name`.
inline void expectFrame(ScreenScene &scene, const QString &name)
{
    QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    const GoldenCheck check = checkGolden(image, scene.filesOf(name));
    EXPECT_TRUE(check.passed) << check.message.toStdString();
}

using servicetest::descendantsOf;

// Closes the open sheets whose content is a T, so that the coroutines
// awaiting them end before the scene goes.
template <class T>
void closeSheets(ScreenScene &scene)
{
    for (T *sheet : descendantsOf<T>(&scene.window()))
        ui::safeNestedPop(sheet);
    scene.settle();
}

// A page on a navigator filling the window, with one card at the top left
// at the width of `span` columns of the wide grid (the window's width at
// most), so that a tap opens its sheet in the form of the window's layout.
class CardHostPage final : public ui::View
{
public:
    CardHostPage(QWidget *parent, int span)
        : View(parent)
        , scope(new ui::PageActivityScope(this, true))
        , box(new DashboardMetricsBox(dashboardUnitHeight(1120), this))
        , _span(span)
    {
    }
    ui::PageActivityScope *scope;
    DashboardMetricsBox *box;

    void relayout()
    {
        const int w = std::min(width() - 2 * dashboardtest::kMargin, dashboardtest::cardWidthOf(_span, 1120));
        box->setGeometry(dashboardtest::kMargin, dashboardtest::kMargin, w, box->heightForWidth(w));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        relayout();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }

private:
    int _span;
};

template <class C>
struct CardOnPage
{
    CardOnPage(ScreenScene &scene, QSize size, int span, const std::function<C *(QWidget *)> &make)
    {
        ui::AppLifecycle::instance().setState(Qt::ApplicationActive);
        navigator = scene.mount(new ui::Navigator, size);
        page = new CardHostPage(navigator, span);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        card = make(page->box);
        page->box->setChild(card);
        page->relayout();
        scene.settle();
    }
    ~CardOnPage() { ui::AppLifecycle::instance().setState(std::nullopt); }

    ui::Navigator *navigator = nullptr;
    CardHostPage *page = nullptr;
    C *card = nullptr;
};

} // namespace setuptest
