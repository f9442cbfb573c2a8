#pragma once

// The dashboard page: "Dashboard" over a grid of the cards the user chose,
// 8, 12 or 16 columns by the width the content gets (at most 1120,
// centred), every card sized from the unit height of that width. The start
// button is the page's floating action.
//
// Edit mode (the pencil) shakes the cards, lets them be dragged into a new
// order or removed, and offers the addable cards in a sheet; every
// committed change rewrites `dashboardWidgets` at once, and Save only
// leaves the mode, as Back does (the page stays) and as the page going
// inactive does.

#include "app/enum/settings_enums.h"
#include "app/shell/screen.h"
#include "app/views/dashboard/card_content.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/widgets/grid/grid.h"

#include <QPointer>

class LmAccountCard;
#include <QRectF>

#include <map>
#include <memory>

class Button;
class CommonScaffold;
class CoreStatusButton;
class DashboardMetricsBox;
class FadeRotationScaleBox;
class ScrollView;
class StartButton;
class SuperGrid;

namespace ui {
class BackLayerScope;
}

namespace dashboardview {
class Body;
} // namespace dashboardview

class DashboardView : public Screen
{
public:
    explicit DashboardView(QWidget *parent = nullptr);
    ~DashboardView() override;

    void _handleEnterEdit();
    void _handleExitEdit();
    [[nodiscard]] bool isEditing() const { return _editing; }
    // The grid's committed items, as stored.
    void _saveDashboardWidgets(const std::vector<GridItem> &items);
    // The add sheet over the addable cards.
    void _showAddWidgetsModal();
    // Closes the sheet of `sheetContext`, then appends `kind` to the grid,
    // flying in from `fromGlobal`.
    void _addWidget(QWidget *sheetContext, DashboardWidget kind, const QRectF &fromGlobal);

    [[nodiscard]] const QList<DashboardWidget> &addable() const { return _addable; }
    [[nodiscard]] const DashboardContent &content() const { return _content; }
    [[nodiscard]] SuperGrid *grid() const { return _grid; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    [[nodiscard]] DashboardMetricsBox *metricsBox() const { return _box; }
    [[nodiscard]] StartButton *startButton() const { return _start; }
    [[nodiscard]] CoreStatusButton *coreStatusButton() const { return _coreStatus; }
    [[nodiscard]] Button *addButton() const { return _add; }
    // The Edit or Save button in its switching box.
    [[nodiscard]] Button *modeButton() const;
    // The account card above the grid: shown while the portal is set up,
    // someone is signed in and the page is not editing, with the card
    // spacing below it; otherwise it takes no height and no gap. Until a
    // first account comes there is no card, only its empty slot.
    [[nodiscard]] QWidget *accountSlot() const { return _account; }
    [[nodiscard]] LmAccountCard *accountCard() const { return _accountCard; }
    // The card of `kind` on the grid; null when it is not shown.
    [[nodiscard]] QWidget *cardOf(DashboardWidget kind) const;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class dashboardview::Body;

    void apply(DashboardContent content);
    void refreshActions();
    void refreshModeButton();
    void layOutBody();
    void relayoutBody();
    void makeAccountCard();
    void showAccountCard();
    void switchPlan();

    DashboardContent _content;
    // The shown cards and how each is kept current.
    std::map<DashboardWidget, DashboardCardBinding> _bindings;
    QList<DashboardWidget> _addable;
    bool _editing = false;
    bool _applied = false;

    CommonScaffold *_scaffold = nullptr;
    ScrollView *_scroll = nullptr;
    dashboardview::Body *_body = nullptr;
    QWidget *_account = nullptr;
    LmAccountCard *_accountCard = nullptr;
    bool _hasAccount = false;
    DashboardMetricsBox *_box = nullptr;
    SuperGrid *_grid = nullptr;
    StartButton *_start = nullptr;
    CoreStatusButton *_coreStatus = nullptr;
    Button *_add = nullptr;
    FadeRotationScaleBox *_modeBox = nullptr;
    QPointer<ui::BackLayerScope> _backLayer;
};
