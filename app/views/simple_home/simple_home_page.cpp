/*
 * Builds the simple home's column of cards once and then refills it from a single watched content.
 * Values go down through setContent, which stores them in _content and passes each part to its
 * card. Taps come back through the handlers set in the constructor, which read _content at the
 * moment of the tap and so act on the latest values. Account work and the plan switch run as
 * spawned tasks, so the handlers return at once.
 */
#include "app/views/simple_home/simple_home_page.h"

#include "app/shell/navigation/routes.h"
#include "app/actions/common_action.h"
#include "app/actions/lm_account.h"
#include "app/providers/dialogs.h"
#include "app/widgets/account_portal/lm_connect_panel.h"
#include "app/widgets/account_portal/lm_line_card.h"
#include "app/widgets/account_portal/lm_links_card.h"
#include "app/widgets/account_portal/lm_plan_card.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/style/simple_home_style.h"

#include "platform/cells/task.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_physics.h"

#include <QHBoxLayout>
#include <QDateTime>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

LmSimpleHome::LmSimpleHome(QWidget *parent)
    : Screen(parent)
{
    const SimpleHomeStyle &style = defaultSimpleHome;
    _body = new ScrollView(nullptr, PageStorage::controllerFor(QStringLiteral("simpleHome"), this),
                           std::make_shared<ui::AlwaysScrollableScrollPhysics>());
    _body->setObjectName(QStringLiteral("simpleHomeBody"));
    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(content);
    column->setMaximumWidth(int(style.columnMaxWidth));
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The 1 : 1000 : 1 stretches give the column nearly all the width until it reaches its
    // maximum; what is left is then split evenly. With a maximum of 460, a width of 800 leaves
    // 340, or 170 on each side.
    centre->addStretch(1);
    centre->addWidget(column, 1000, Qt::AlignTop);
    centre->addStretch(1);
    _layout = new QVBoxLayout(column);
    _layout->setSpacing(0);
    _connect = new LmConnectPanel(column);
    _layout->addWidget(_connect);
    _layout->addSpacing(int(style.lineCardGap));
    _line = new LmLineCard(column);
    _layout->addWidget(_line);
    _layout->addSpacing(int(style.cardGap));
    _plan = new LmPlanCard(column);
    _layout->addWidget(_plan);
    _layout->addSpacing(int(style.cardGap));
    _links = new LmLinksCard(column);
    _layout->addWidget(_links);
    _layout->addStretch(1);
    _body->setWidget(content);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _body),
                                   {.title = lmtext::text(lmtext::kAppName)});
    root->addWidget(_scaffold);

    // Called again whenever the bottom inset changes, long after the constructor has returned,
    // hence the copy of `style`. With a top padding of 80 and a bar inset of 64 the column starts
    // 16 down; a bar inset larger than the padding gives 0, not a negative margin.
    const auto margins = [this, style](double bottomInset) {
        // The bar's own inset is the clearance's; the content's top space
        // is what lies beyond it.
        const double top = std::max(0.0, ui::contentTopPadding(this) - ui::appBarInset(this));
        _layout->setContentsMargins(int(style.sideMargin), int(top), int(style.sideMargin),
                                    int(bottomInset + style.bottomGap));
    };
    // Sets the margins for an inset of 0, so the column has them even before the scope reports a
    // value.
    margins(0);
    onScope<ui::BottomInsetScope>([margins](const double &inset) { margins(inset); });

    _connect->onTap = [this] { connectTapped(); };
    // The line is checked at the tap because it is optional and its group name can't be read when
    // there is none.
    _line->onTap = [this] {
        if (_content.line)
            routes::simpleLineSheet(this, _content.line->groupName);
    };
    _plan->onRefresh = [this] {
        cells::spawn(action(lmAccountProvider)->sync({.forceUpdate = true}), QStringLiteral("refreshing the plan"));
    };
    _plan->onBuy = [this] { openLmUrl(container(), _content.plan.renewUrl); };
    // Copies the handler as it is now, so this must come after onBuy is set; both open the renew
    // link.
    _plan->onRenew = _plan->onBuy;
    _plan->onSwitch = [this] { cells::spawn(switchPlan(), QStringLiteral("switching the plan")); };
    _links->onOpen = [this](const QString &url) { openLmUrl(container(), url); };

    // The days left are worked out when the content is read, on the
    // container's wall clock.
    watch().part([this](cells::Ref &ref) {
        setContent(simpleHomeContent(ref, container().clock().currentDateTime()));
    });
}

// _content is replaced before the cards are, so a tap handler never reads older values than its
// card shows. A line card without content is hidden and not refilled; it gets new content when a
// group is there again.
void LmSimpleHome::setContent(const SimpleHomeContent &content)
{
    _content = content;
    _connect->setContent(content.connect);
    _line->setVisible(content.line.has_value());
    if (content.line)
        _line->setContent(*content.line);
    _plan->setContent(content.plan);
    _links->setContent(content.links);
}

void LmSimpleHome::connectTapped()
{
    // Without a profile there is nothing to run, so the tap ends in a warning and the running
    // state is left alone.
    if (!_content.connect.hasProfiles) {
        dialogs().showNotifier(lmtext::text(lmtext::kNoSubscription), MessageLevel::warning);
        return;
    }
    action(commonActionProvider)->toggleRunning();
}

QCoro::Task<> LmSimpleHome::switchPlan()
{
    // The page can be destroyed while the picker is open. The guard must be made before the
    // co_await, and after it the page is reached only through `self`.
    const QPointer<LmSimpleHome> self(this);
    const std::optional<QString> chosen = co_await routes::simplePlanPicker(this);
    // Ends quietly if the page is gone or the picker was closed without a choice.
    if (!self || !chosen)
        co_return;
    // Not awaited: the choice downloads the plan's profile in the background.
    cells::spawn(self->action(lmAccountProvider)->selectSubscription(*chosen), QStringLiteral("choosing a plan"));
}

// The constructor gives the scaffold a title only; the page colour depends on the look and is set
// here. The title is passed again because the content is handed over as a whole.
void LmSimpleHome::lookChanged()
{
    _scaffold->setContent({.title = lmtext::text(lmtext::kAppName), .backgroundColor = lmPageColor(look())});
}
