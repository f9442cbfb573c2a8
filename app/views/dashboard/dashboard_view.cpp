#include "app/views/dashboard/dashboard_view.h"
#include "app/views/dashboard/dashboard_style.h"

#include "app/views/shared/start/start_content.h"
#include "app/l10n/l10n.h"
#include "app/actions/common_action.h"
#include "app/actions/core_action.h"
#include "app/actions/settings_action.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/lm_account.h"
#include "app/views/dashboard/account_card_content.h"
#include "app/views/dashboard/core_status_button.h"
#include "app/widgets/account_portal/lm_account_card.h"
#include "app/widgets/clock/wall_clock.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/views/dashboard/dashboard_metrics.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/widgets/buttons/start_button.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/grid/grid.h"
#include "app/widgets/grid/motion_grid.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/grid/super_grid.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/pop_scope.h"
#include "platform/ui/scope/scopes.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>
#include <utility>
#include <map>
#include <cmath>

namespace dashboardview {

// The scrolled content: the account slot and the grid, centred and at most
// dashboardMaxGridWidth wide, inside the page padding.
class Body final : public ui::View
{
public:
    explicit Body(DashboardView *view)
        : _view(view)
    {
    }

    struct Frame
    {
        double top = 0;
        double bottom = 0;
        QRectF content;
    };

    [[nodiscard]] Frame frameAt(int width) const
    {
        Frame frame;
        frame.top = ui::contentTopPadding(const_cast<Body *>(this));
        frame.bottom = ui::BottomInsetScope::of(const_cast<Body *>(this)) + defaultDashboardPage.pagePadding;
        const double room = std::max(0.0, width - 2 * defaultDashboardPage.pagePadding);
        const double w = std::min(room, dashboardMaxGridWidth);
        frame.content = QRectF(defaultDashboardPage.pagePadding + (room - w) / 2, frame.top, w, 0);
        return frame;
    }

    // Band, unit and spacing from the width the grid really gets.
    void applyWidth(int width) const
    {
        if (!ready())
            return;
        const Frame frame = frameAt(width);
        const DashboardMetrics metrics = DashboardMetrics::forWidth(frame.content.width(), look().textScale());
        if (metrics.unitHeight != _view->_box->unitHeight()) {
            _view->_box->setUnitHeight(metrics.unitHeight);
            // The cards' new heights do not reach the grid through its card
            // holders: it measures them again.
            _view->_grid->motionGrid()->requestLayout();
        }
        _view->_grid->setCrossAxisCount(columnsOf(dashboardGridBandOf(frame.content.width())));
        _view->_grid->setSpacing(metrics.spacing());
        _view->_grid->setRevealInsets(QMarginsF(0, frame.top, 0, frame.bottom));
    }

    // The grid is made after the body joins its scroll view.
    [[nodiscard]] bool ready() const { return _view->_box && _view->_grid && _view->_account; }

    // The account card's height and the card spacing under it; 0 while
    // the card is hidden.
    [[nodiscard]] int accountHeight(const Frame &frame) const
    {
        if (!_view->_accountCard || _view->_accountCard->isHidden())
            return 0;
        const DashboardMetrics metrics = DashboardMetrics::forWidth(frame.content.width(), look().textScale());
        return _view->_accountCard->heightForWidth(int(frame.content.width())) + int(std::round(metrics.spacing()));
    }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        if (!ready())
            return 0;
        applyWidth(width);
        const Frame frame = frameAt(width);
        return int(std::ceil(frame.top + accountHeight(frame) + _view->_box->heightForWidth(int(frame.content.width()))
                             + frame.bottom));
    }
    [[nodiscard]] QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        layOut();
    }
    bool event(QEvent *event) override
    {
        // A card changed its height: the grid's box follows, and the scroll
        // view asks this body again.
        if (event->type() == QEvent::LayoutRequest) {
            layOut();
            updateGeometry();
        }
        return View::event(event);
    }

public:
    void layOut()
    {
        if (!ready())
            return;
        applyWidth(width());
        const Frame frame = frameAt(width());
        // The account card, when shown, sits above the grid with the card
        // spacing under it; hidden it takes no height and no gap.
        const int w = int(frame.content.width());
        const int account = accountHeight(frame);
        const int cardHeight = account > 0 ? _view->_accountCard->heightForWidth(w) : 0;
        _view->_account->setGeometry(QRectF(frame.content.left(), frame.top, frame.content.width(), cardHeight).toRect());
        _view->_box->setGeometry(int(frame.content.left()), int(frame.top) + account, w, _view->_box->heightForWidth(w));
        // The grid sizes itself after its own layouts, which may run on a
        // stale packing: the box's size is the one measured now.
        if (_view->_grid->size() != _view->_box->size())
            _view->_grid->setGeometry(_view->_box->rect());
        // The cards' heights follow the unit the width gave: when the body
        // must grow or shrink, the scroll view lays it out again.
        if (heightForWidth(width()) != height() && !_relayoutPending) {
            _relayoutPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _relayoutPending = false;
                    _view->_scroll->relayout();
                },
                Qt::QueuedConnection);
        }
    }

private:
    DashboardView *_view;
    bool _relayoutPending = false;
};

// A card of the add sheet: the real card, inert, with the round Add badge
// hanging 8 px outside its top-right corner.
class AddedContainer final : public ui::View
{
public:
    AddedContainer(DashboardWidget kind, Screen &sheet, std::function<void(DashboardWidget, QRectF)> onAdd,
                   QWidget *parent)
        : View(parent)
    {
        _binding = dashboardCardOf(kind, sheet, this);
        _card = _binding.card;
        _card->setAttribute(Qt::WA_TransparentForMouseEvents);
        _card->setFocusPolicy(Qt::NoFocus);
        _badge = new CornerBadgeButton(dashboardglyphs::plusCircle(), currentAppLocalizations().add(),
                                       [this, kind, onAdd = std::move(onAdd)] {
                                           if (_card->width() <= 0)
                                               return;
                                           onAdd(kind, QRectF(_card->mapToGlobal(QPoint(0, 0)), _card->size()));
                                       },
                                       this);
        _badge->button()->setElastic(true);
        _badge->button()->setAccessibleLabel(currentAppLocalizations().add());
    }

    [[nodiscard]] QWidget *card() const { return _card; }
    [[nodiscard]] CornerBadgeButton *badge() const { return _badge; }
    [[nodiscard]] const DashboardCardBinding &binding() const { return _binding; }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        return _card->heightForWidth(std::max(0, width - int(defaultDashboardPage.badgeOutside)))
            + int(defaultDashboardPage.badgeOutside);
    }
    [[nodiscard]] QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        const int w = std::max(0, width() - int(defaultDashboardPage.badgeOutside));
        _card->setGeometry(0, int(defaultDashboardPage.badgeOutside), w, _card->heightForWidth(w));
        const QSize badge = _badge->size();
        _badge->move(w + int(defaultDashboardPage.badgeOutside) - badge.width(), 0);
        _badge->raise();
    }

private:
    DashboardCardBinding _binding;
    QWidget *_card;
    CornerBadgeButton *_badge;
};

// The add sheet's page: "Add" over an 8-column grid of the addable cards,
// following the addable list while it is open.
class AddSheet : public Screen
{
public:
    AddSheet(QPointer<DashboardView> view, ScrollController *controller, QWidget *parent)
        : Screen(parent)
        , _view(std::move(view))
    {
        auto *scroll = new ScrollView(nullptr, controller);
        auto *column = new ui::View;
        _grid = new Grid(column);
        _grid->setCrossAxisCount(defaultDashboardPage.sheetColumns);
        _grid->setSpacing(defaultDashboardPage.sheetSpacing);
        _column = column;
        scroll->setWidget(column);
        _frame = new CommonScaffold(this, scroll, {.titleOf = [] { return currentAppLocalizations().add(); }});
        column->installEventFilter(this);
        // The sheet shows the real cards: it hands each its content.
        watch().keyed<DashboardWidget>(
            [this](cells::Ref &ref) {
                show(addableDashboardWidgets(dashboardContent(ref).stored));
                return std::vector<DashboardWidget>(_shown.begin(), _shown.end());
            },
            [this](const DashboardWidget &kind, cells::Ref &ref) {
                if (const auto it = _cards.find(kind); it != _cards.end() && it->second)
                    it->second->binding().update(ref);
            });
    }

    [[nodiscard]] Grid *grid() const { return _grid; }

    [[nodiscard]] QSize sizeHint() const override { return _frame->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        Screen::resizeEvent(event);
        _frame->setGeometry(rect());
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _column && event->type() == QEvent::Resize)
            layOutColumn();
        return Screen::eventFilter(watched, event);
    }

private:
    void show(const QList<DashboardWidget> &addable)
    {
        if (addable == _shown && _built)
            return;
        _built = true;
        _shown = addable;
        _cards.clear();
        std::vector<GridItem> items;
        for (DashboardWidget kind : addable) {
            auto *cell = new AddedContainer(
                kind, *this,
                [this](DashboardWidget picked, QRectF from) {
                    // Queued: the addition rebuilds this sheet's cards,
                    // the pressed badge among them.
                    QMetaObject::invokeMethod(
                        this,
                        [this, picked, from] {
                            if (_view)
                                _view->_addWidget(this, picked, from);
                        },
                        Qt::QueuedConnection);
                },
                _grid);
            _cards[kind] = cell;
            items.push_back(GridItem{cell, dashboardKeyOf(kind), dashboardSpanOf(kind)});
        }
        _grid->setItems(std::move(items));
        layOutColumn();
    }

    void layOutColumn()
    {
        const double top = ui::contentTopPadding(_column);
        const int w = std::max(0, _column->width() - 2 * int(defaultDashboardPage.pagePadding));
        _grid->setGeometry(int(defaultDashboardPage.pagePadding), int(top), w, _grid->heightForWidth(w));
        _column->setMinimumHeight(int(top + _grid->height() + defaultDashboardPage.pagePadding));
    }

    QPointer<DashboardView> _view;
    QWidget *_column;
    Grid *_grid;
    CommonScaffold *_frame;
    QList<DashboardWidget> _shown;
    std::map<DashboardWidget, QPointer<AddedContainer>> _cards;
    bool _built = false;
};

QCoro::Task<> showAddSheet(QPointer<DashboardView> view)
{
    // The sheet's page is built before it joins the window: it is handed
    // the container itself.
    cells::ProviderContainer *cells = &view->container();
    SnapSheetBuilder builder = [view, cells](QWidget *parent, ScrollController *controller) -> QWidget * {
        cells::provideContainer(parent, *cells);
        return makeScreen<AddSheet>(view, controller, parent);
    };
    const std::vector<double> detents{0.85};
    if (!view)
        co_return;
    (void)co_await showSnapSheet<bool>(view.data(), std::move(builder), detents, 0.0);
}

} // namespace dashboardview

DashboardView::DashboardView(QWidget *parent)
    : Screen(parent)
{
    _start = new StartButton(this);
    _start->onToggle = [this] { action(commonActionProvider)->toggleRunning(); };
    auto *actions = new QWidget(this);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    _coreStatus = new CoreStatusButton(actions);
    _coreStatus->onRestart = [core = action(coreActionProvider)] { return core->restartCore(); };
    _add = new Button(ButtonKind::icon, actions);
    _add->setIcon(dashboardglyphs::plusCircle());
    _add->setOnPressed([this] { _showAddWidgetsModal(); });
    _modeBox = new FadeRotationScaleBox(actions);
    row->addWidget(_coreStatus, 0, Qt::AlignVCenter);
    row->addWidget(_add, 0, Qt::AlignVCenter);
    row->addWidget(_modeBox, 0, Qt::AlignVCenter);

    // The body takes a drag even while its cards fit.
    _scroll = new ScrollView(nullptr, nullptr, std::make_shared<ui::AlwaysScrollableScrollPhysics>());
    _scaffold = new CommonScaffold(this, _scroll,
                                   {.titleOf = [] { return currentAppLocalizations().dashboard(); },
                                    .actions = {actions},
                                    .floatingActionButton = _start});
    _body = new dashboardview::Body(this);
    _scroll->setWidget(_body);
    // The account card is made once there is an account to show; until
    // then an empty slot holds its place.
    _account = new QWidget(_body);
    _account->hide();
    _box = new DashboardMetricsBox(dashboardUnitHeight(0, look().textScale()), _body);
    _grid = new SuperGrid;
    _box->setChild(_grid);
    _grid->setOnChanged([this](std::vector<GridItem> items) { _saveDashboardWidgets(items); });

    refreshModeButton();
    refreshActions();
    onTexts([this] {
        const AppLocalizations &t = currentAppLocalizations();
        _add->setTooltip(t.addWidget());
        if (Button *mode = modeButton())
            mode->setTooltip(_editing ? t.save() : t.edit());
    });
    watch().part([this](cells::Ref &ref) {
        const std::optional<LmAccountCardContent> account = accountCardContent(ref, WallClock::now());
        _hasAccount = bool(account);
        if (account) {
            makeAccountCard();
            _accountCard->setContent(*account);
        }
        showAccountCard();
    });
    watch().part([this](cells::Ref &ref) { _start->setContent(startButtonContent(ref)); });
    watch().part([this](cells::Ref &ref) { _coreStatus->setContent(coreStatusButtonContent(ref)); });
    // The stored list places the cards; each shown card has a part of its
    // own that hands it its content.
    watch().keyed<DashboardWidget>(
        [this](cells::Ref &ref) {
            apply(dashboardContent(ref));
            const QList<DashboardWidget> shown = shownDashboardWidgets(_content.stored);
            return std::vector<DashboardWidget>(shown.begin(), shown.end());
        },
        [this](const DashboardWidget &kind, cells::Ref &ref) {
            if (const auto it = _bindings.find(kind); it != _bindings.end())
                it->second.update(ref);
        });
}

DashboardView::~DashboardView() = default;

void DashboardView::apply(DashboardContent content)
{
    const bool storedChanged = !_applied || content.stored != _content.stored;
    _content = std::move(content);
    _applied = true;
    if (!storedChanged)
        return;
    _addable = addableDashboardWidgets(_content.stored);
    // Cards already on the grid keep their widgets; only new kinds are made.
    const QList<DashboardWidget> shown = shownDashboardWidgets(_content.stored);
    std::vector<GridItem> items;
    std::map<DashboardWidget, DashboardCardBinding> bindings;
    for (DashboardWidget kind : shown) {
        QWidget *card = cardOf(kind);
        const auto kept = _bindings.find(kind);
        if (card && kept != _bindings.end() && kept->second.card == card)
            bindings[kind] = std::move(kept->second);
        else
            bindings[kind] = dashboardCardOf(kind, *this, _grid);
        items.push_back(GridItem{bindings[kind].card, dashboardKeyOf(kind), dashboardSpanOf(kind)});
    }
    _bindings = std::move(bindings);
    _grid->setItems(std::move(items));
    refreshActions();
    relayoutBody();
}

QWidget *DashboardView::cardOf(DashboardWidget kind) const
{
    const QString key = dashboardKeyOf(kind);
    for (const GridItem &item : _grid->items()) {
        if (item.key == key)
            return item.child;
    }
    return nullptr;
}

void DashboardView::_saveDashboardWidgets(const std::vector<GridItem> &items)
{
    action(settingsActionProvider)->setDashboardWidgets(dashboardWidgetsOf(items));
}

void DashboardView::_handleEnterEdit()
{
    if (_editing)
        return;
    _editing = true;
    _grid->setEditing(true);
    _backLayer = new ui::BackLayerScope(_box, [this] { _handleExitEdit(); });
    refreshModeButton();
    refreshActions();
    showAccountCard();
}

void DashboardView::_handleExitEdit()
{
    if (!_editing)
        return;
    _editing = false;
    _grid->setEditing(false);
    // Deleted later: the back layer may be calling us.
    if (_backLayer)
        _backLayer->deleteLater();
    _backLayer = nullptr;
    refreshModeButton();
    refreshActions();
    showAccountCard();
}

void DashboardView::makeAccountCard()
{
    if (_accountCard)
        return;
    _accountCard = new LmAccountCard(_body);
    _accountCard->setObjectName(QStringLiteral("lmAccountCard"));
    _accountCard->hide();
    _accountCard->onRefresh = [this] {
        cells::spawn(action(lmAccountProvider)->sync({.forceUpdate = true}), QStringLiteral("refreshing the plan"));
    };
    _accountCard->onRenew = [this] { openLmUrl(container(), container().read(lmAccountStateProvider).links.renew); };
    _accountCard->onSwitchPlan = [this] { switchPlan(); };
    delete std::exchange(_account, _accountCard);
}

void DashboardView::showAccountCard()
{
    const bool shown = _hasAccount && !_editing;
    if (!_accountCard || shown == !_accountCard->isHidden())
        return;
    _accountCard->setVisible(shown);
    relayoutBody();
}

void DashboardView::relayoutBody()
{
    _body->updateGeometry();
    // A page built before it has its size (a page is made outside its tree
    // and placed after) is laid out by the resize that gives it one: laying
    // it out now would size every card for a width that is thrown away.
    if (!_scroll->testAttribute(Qt::WA_PendingResizeEvent))
        _scroll->relayout();
}

void DashboardView::switchPlan()
{
    // The picker answers the chosen id; the choice runs on without the
    // page waiting for it.
    cells::spawn(
        [](QPointer<DashboardView> self) -> QCoro::Task<> {
            const std::optional<QString> chosen = co_await routes::accountPlanPicker(self.data());
            if (!self || !chosen)
                co_return;
            cells::spawn(self->action(lmAccountProvider)->selectSubscription(*chosen),
                         QStringLiteral("switching the plan"));
        }(this),
        QStringLiteral("plan picker"));
}

void DashboardView::_showAddWidgetsModal()
{
    cells::spawn(dashboardview::showAddSheet(this), QStringLiteral("add widget sheet"));
}

void DashboardView::_addWidget(QWidget *sheetContext, DashboardWidget kind, const QRectF &fromGlobal)
{
    if (!_grid)
        return;
    ui::safeNestedPop(sheetContext);
    // Its part opens when the grid's new list is stored.
    DashboardCardBinding binding = dashboardCardOf(kind, *this, _grid);
    QWidget *card = binding.card;
    _bindings[kind] = std::move(binding);
    _grid->addItem(GridItem{card, dashboardKeyOf(kind), dashboardSpanOf(kind)}, fromGlobal);
}

Button *DashboardView::modeButton() const
{
    return static_cast<Button *>(_modeBox->child());
}

void DashboardView::refreshModeButton()
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *button = new Button(ButtonKind::icon);
    button->setIcon(_editing ? dashboardglyphs::floppy() : dashboardglyphs::pencil());
    button->setTooltip(_editing ? texts.save() : texts.edit());
    // Queued: switching modes replaces the pressed button.
    if (_editing)
        button->setOnPressed([this] { QMetaObject::invokeMethod(this, [this] { _handleExitEdit(); }, Qt::QueuedConnection); });
    else
        button->setOnPressed(
            [this] { QMetaObject::invokeMethod(this, [this] { _handleEnterEdit(); }, Qt::QueuedConnection); });
    _modeBox->setChild(button, _editing ? QStringLiteral("save") : QStringLiteral("edit"));
}

void DashboardView::refreshActions()
{
    _coreStatus->setVisible(!_editing);
    _add->setVisible(_editing && !_addable.isEmpty());
}

void DashboardView::lookChanged()
{
    // A new text scale changes every card's height.
    _grid->motionGrid()->requestLayout();
}

void DashboardView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _scaffold->setGeometry(rect());
}
