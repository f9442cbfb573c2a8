#pragma once

// A dashboard card shown through its binding, as the dashboard page shows
// it: a hidden screen beside the card watches the card's content with one
// part and hands it over; the card's intents call the screen's actions.
// The host is made before the card, so it (and its part) goes first.
//
//   auto *card = dashboardtest::mountCard<ServiceStatusCard>(scene, 8, 1120,
//       dashboardtest::boundCard<ServiceStatusCard>(serviceStatusCard));

#include "app/shell/screen.h"
#include "app/views/dashboard/dashboard_registry.h"

#include <functional>

namespace dashboardtest {

class BindingHost : public Screen
{
public:
    using Make = std::function<DashboardCardBinding(Screen &page, QWidget *parent)>;

    explicit BindingHost(QWidget *parent)
        : Screen(parent)
    {
        hide();
    }

    // The card made by `make` under `parent`, followed from now on.
    QWidget *bind(const Make &make, QWidget *parent)
    {
        DashboardCardBinding binding = make(*this, parent);
        watch().part([update = std::move(binding.update)](cells::Ref &ref) { update(ref); });
        return binding.card;
    }
};

// A maker for mountCard: the card of `make` with its host beside it.
template <class C>
std::function<C *(QWidget *)> boundCard(BindingHost::Make make)
{
    return [make = std::move(make)](QWidget *parent) {
        auto *host = makeScreen<BindingHost>(parent);
        return static_cast<C *>(host->bind(make, parent));
    };
}

} // namespace dashboardtest
