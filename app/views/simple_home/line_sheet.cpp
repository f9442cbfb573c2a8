/*
 * Shows one group's members in a snap sheet and turns a tap on one into a selection. open() pushes
 * the route and its builder makes the screen, whose keyed watch first runs placeRows for the whole
 * group and then fills each row by name. Both sides share _content: placeRows stores it, while the
 * row callback, choose() and the test URL are served from it. Taps come back through the list's
 * onChosen to choose(), which selects and then closes the sheet.
 */
#include "app/views/simple_home/line_sheet.h"

#include "app/views/shared/proxies/select_group_proxy.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/models/group.h"
#include "app/models/proxies_view_state.h"
#include "app/actions/proxies_action.h"
#include "app/providers/state/groups_view.h"
#include "app/widgets/account_portal/lm_line_list.h"
#include "app/widgets/account_portal/lm_pressable.h"
#include "app/widgets/account_portal/lm_sheet_panel.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_text.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/sheets/sheet_navigator.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/widgets/style/simple_home_style.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/scope/scopes.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

LmLineSheet::LmLineSheet(QString groupName, QWidget *parent)
    : Screen(parent)
    , _groupName(std::move(groupName))
{
    using lmtext::text;
    const SimpleHomeStyle &style = defaultSimpleHome;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Kept as a member because heightForWidth adds this header's size hint to the extent of the
    // rows.
    _header = new QWidget(body);
    auto *header = new QHBoxLayout(_header);
    header->setContentsMargins(int(style.sheetHeaderSide), int(style.sheetHeaderTop), int(style.sheetHeaderSide) - 8,
                               int(style.sheetHeaderBottom));
    header->setSpacing(8);
    auto *title = new LmText([](const ui::Look &l) { return lmTitleStyle(l, 18); }, _header);
    title->setText(text(lmtext::kChooseLine));
    header->addWidget(title, 1, Qt::AlignVCenter);
    auto *test = new LmPressable(_header);
    test->setObjectName(QStringLiteral("lmLineTest"));
    auto *testText = new LmText([](const ui::Look &l) { return lmTitleStyle(l, 15, lmAccent(l)); });
    testText->setText(text(lmtext::kSpeedTest));
    test->setChild(testText);
    test->setAccessibleName(text(lmtext::kSpeedTest));
    test->setOnTap([this] { testDelays(); });
    header->addWidget(test, 0, Qt::AlignVCenter);
    auto *close = new Button(ButtonKind::icon, _header);
    close->setObjectName(QStringLiteral("lmLineClose"));
    close->setIcon(kitglyphs::close());
    // Named as every other close button, in the interface language.
    close->setTooltip(currentAppLocalizations().close());
    close->setOnPressed([this] { ui::safeNestedPop(this); });
    header->addWidget(close, 0, Qt::AlignVCenter);
    column->addWidget(_header);
    _list = new LmLineList(body);
    _list->onChosen = [this](const QString &name) { choose(name); };
    column->addWidget(_list, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _panel = new LmSheetPanel(body, style.sheetHeightFraction, this);
    root->addWidget(_panel);

    // Started after _list exists, since placeRows writes to it. The names placeRows returns are
    // the keys, and the second callback fills the row of one key. It takes the test URL and the
    // selected name from _content, not through its Ref, so _content has to be stored before a row
    // is filled.
    watch().keyed<QString>([this](cells::Ref &ref) { return placeRows(lineSheetContent(ref, _groupName)); },
                           [this](const QString &name, cells::Ref &ref) {
                               _list->setRow(lineRowContent(ref, name, _content.testUrl, name == _content.selected));
                           });
}

std::vector<QString> LmLineSheet::placeRows(const LineSheetContent &content)
{
    // Both the comparison and the old name must be taken before _content is overwritten;
    // afterwards the previous selection is lost and its row would keep its mark.
    const bool selectionMoved = content.selected != _content.selected;
    const QString before = _content.selected;
    _content = content;
    _list->setNames(content.names);
    // The two rows whose mark moved are drawn again at once; their parts
    // only watch the delay and the test.
    if (selectionMoved) {
        // With the selection going from "A" to "B", the first pass redraws A with selected false
        // and the second B with selected true. Each row is copied and only its mark changed, so
        // its delay and test state stay. A name without a row, such as a member that has just left
        // the group, gives null and is skipped.
        for (const QString &name : {before, content.selected}) {
            if (const LmLineRowContent *row = _list->rowContent(name)) {
                LmLineRowContent next = *row;
                next.selected = name == content.selected;
                _list->setRow(next);
            }
        }
    }
    // The height asked for in heightForWidth depends on the rows, so the layout has to ask again
    // after they change.
    updateGeometry();
    return {content.names.begin(), content.names.end()};
}

void LmLineSheet::choose(const QString &name)
{
    // For a group that is gone, groupType is only the default value and must not be used for a
    // selection. The sheet stays open in that case.
    if (!_content.found)
        return;
    selectGroupProxy(container(), _groupName, _content.groupType, name);
    ui::safeNestedPop(this);
}

void LmLineSheet::testDelays()
{
    // Read once at the tap, not watched. The group is looked up afresh because _content keeps only
    // the member names, while the delay test takes the whole Group.
    const GroupsState groups = container().read(currentGroupsStateProvider);
    const std::optional<Group> group = getGroup(groups.value, _groupName);
    if (!group)
        return;
    cells::spawn(action(proxiesActionProvider)->delayTestGroups({*group}), QStringLiteral("testing the line"));
}

// The width is ignored, as nothing here depends on it. The content height is capped without the
// margins, and both margins are then added back. With a fraction of 0.74, a margin of 10 and a
// window 1000 high, the cap is 720 and the result is at most 740; a content height of 300 gives
// 320.
int LmLineSheet::heightForWidth(int) const
{
    // The header and every row, as far as the panel's cap lets them.
    const int natural = _header->sizeHint().height() + int(std::ceil(_list->rowsExtent()));
    // In a very low window the margins can exceed the fraction, which makes this negative; the max
    // with 0 below then leaves just the margins.
    const double cap = defaultSimpleHome.sheetHeightFraction * window()->height() - 2 * defaultSimpleHome.sheetMargin;
    return int(std::ceil(std::min<double>(natural, std::max(0.0, cap)) + 2 * defaultSimpleHome.sheetMargin));
}

void LmLineSheet::show(QWidget *context, const QString &groupName)
{
    cells::spawn(open(context, groupName), QStringLiteral("line sheet"));
}

// The name is taken by value because the coroutine outlives the call in show(), whose reference
// may be gone once the sheet is open. `context` is used only before the co_await suspends.
QCoro::Task<> LmLineSheet::open(QWidget *context, QString groupName)
{
    cells::ProviderContainer *cells = &cells::containerOf(context);
    // The container is provided on the parent before the screen is made, because the screen's
    // constructor already starts watching cells. It is captured by pointer, so it must outlive the
    // builder.
    SnapSheet::Builder builder = [cells, groupName](QWidget *parent, SnapSheetScrollController *) -> QWidget * {
        cells::provideContainer(parent, *cells);
        return makeScreen<LmLineSheet>(groupName, parent);
    };
    const QColor scrim = ColorSchemeExtension::modalScrim(ui::LookScope::of(context)->scheme());
    auto route = std::make_unique<SnapSheetRoute>(
        modalBarrierLabels(), std::move(builder), scrim,
        SnapSheetOptions{.detents = {0.9}, .fitsContent = true, .clearSurface = true});
    // The result carries nothing: choose() has already made the selection by the time it pops the
    // sheet.
    const std::optional<bool> ignored = co_await sheetNavigatorOf(context).push<bool>(std::move(route));
    (void)ignored;
}
