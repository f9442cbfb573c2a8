#pragma once

// A dashboard card on the look's surface, inside the metrics of a grid of
// a given width, as the page shows it; the card widths of that grid.

#include "app/shell/screen.h"
#include "app/views/dashboard/dashboard_metrics.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/widgets/grid/grid.h"

#include "platform/ui/scope/scopes.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <functional>

namespace dashboardtest {

constexpr int kMargin = 16;

// The width of a card of `span` columns in a grid `gridWidth` wide.
inline int cardWidthOf(int span, double gridWidth)
{
    const DashboardMetrics m = DashboardMetrics::forWidth(gridWidth, 1);
    const int columns = columnsOf(dashboardGridBandOf(gridWidth));
    return int(std::floor(grid::childWidth(span, grid::cellPitch(gridWidth, columns, m.spacing()), m.spacing())));
}

// A page host whose activity a test switches.
class ActivityHost final : public ui::View
{
public:
    explicit ActivityHost(QWidget *parent)
        : View(parent)
        , scope(new ui::PageActivityScope(this, true))
    {
    }
    ui::PageActivityScope *scope;
};

// Lays the box out at the surface's padding.
class CardPage final : public ui::View
{
public:
    CardPage(QWidget *parent, double unitHeight)
        : View(parent)
        , box(new DashboardMetricsBox(unitHeight, this))
    {
    }
    DashboardMetricsBox *box;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        const int w = width() - 2 * kMargin;
        box->setGeometry(kMargin, kMargin, w, box->heightForWidth(w));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }
};

// The card made by `make` (under the box, so that it finds its cells) at
// the width of `span` columns of a `gridWidth` grid.
template <class C>
C *mountCard(ScreenScene &scene, int span, double gridWidth, const std::function<C *(QWidget *)> &make)
{
    auto *page = scene.mount(new CardPage(&scene.window(), dashboardUnitHeight(gridWidth)), QSize(200, 200));
    C *card = make(page->box);
    page->box->setChild(card);
    const int w = cardWidthOf(span, gridWidth);
    scene.resize(QSize(w + 2 * kMargin, card->heightForWidth(w) + 2 * kMargin));
    scene.settle();
    return card;
}

// Hands one card its content as the dashboard page does: one keyed part
// that runs the card's update.
class CardHost : public Screen
{
public:
    using Bind = std::function<DashboardCardBinding(Screen &page, QWidget *parent)>;

    explicit CardHost(QWidget *parent)
        : Screen(parent)
    {
        setFixedSize(0, 0);
    }

    // The card made by `bind` under `parent`, watched from now on.
    QWidget *host(const Bind &bind, QWidget *parent)
    {
        binding = bind(*this, parent);
        watch().keyed<int>([](cells::Ref &) { return std::vector<int>{0}; },
                           [this](const int &, cells::Ref &ref) { binding.update(ref); });
        return binding.card;
    }

    DashboardCardBinding binding;
};

// The card `bind` makes, watched by a CardHost beside it, at the width of
// `span` columns of a `gridWidth` grid.
template <class C>
C *mountBoundCard(ScreenScene &scene, int span, double gridWidth, const CardHost::Bind &bind)
{
    auto *page = scene.mount(new CardPage(&scene.window(), dashboardUnitHeight(gridWidth)), QSize(200, 200));
    auto *host = makeScreen<CardHost>(page);
    auto *card = static_cast<C *>(host->host(bind, page->box));
    page->box->setChild(card);
    const int w = cardWidthOf(span, gridWidth);
    scene.resize(QSize(w + 2 * kMargin, card->heightForWidth(w) + 2 * kMargin));
    scene.settle();
    return card;
}

// The golden `name` light, then `name-dark`.
inline void expectLightAndDark(ScreenScene &scene, const QString &name)
{
    scene.setBrightness(colour::Brightness::light);
    scene.expectLooksLike(name);
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(name + "-dark");
    scene.setBrightness(colour::Brightness::light);
}

} // namespace dashboardtest
