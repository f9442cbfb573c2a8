#include "app/views/profiles/reorderable_profiles_sheet.h"
#include "app/views/profiles/profiles_style.h"

#include "app/foundation/base/collection_helpers.h"
#include "app/screen_support/page_scopes.h"
#include "app/l10n/l10n.h"
#include "app/actions/profiles_action.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/lists/sort_handle.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/route.h"
#include "platform/ui/route/navigator.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace reorderprofiles {

// One row under its place in the section, inset at the sides.
class SectionRow final : public ui::View
{
public:
    SectionRow(QWidget *row, ItemPosition position)
    {
        new ItemPositionProvider(this, position);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(defaultReorderProfiles.sideInset, 0, defaultReorderProfiles.sideInset, 0);
        column->setSpacing(0);
        column->addWidget(row);
    }
};

// The list below the app bar: the reorderable list measures its rows
// against the scroll view's viewport, so the inset is the view's place, not
// a margin of the list.
class BelowBar final : public ui::View
{
public:
    explicit BelowBar(QWidget *child)
        : _child(child)
    {
        child->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int top = qRound(ui::contentTopPadding(this));
        _child->setGeometry(rect().adjusted(0, top, 0, -defaultReorderProfiles.bottomGap));
    }

private:
    QWidget *_child;
};

} // namespace reorderprofiles

using namespace reorderprofiles;

ReorderableProfilesSheet::ReorderableProfilesSheet(QList<Profile> profiles, QWidget *parent)
    : Screen(parent)
    , _profiles(std::move(profiles))
    , _scroll(new ScrollView)
{
    SuperSliverReorderableList::Options options;
    options.proxyDecorator = [](QWidget *row, ui::Animation &lift, QWidget *parent) {
        return commonProxyDecorator(row, lift, parent);
    };
    _list = new SuperSliverReorderableList([this](int index) { return rowOf(index); }, int(_profiles.size()),
                                           [this](int from, int to) { move(from, to); }, std::move(options));
    _scroll->setWidget(_list);

    const AppLocalizations &texts = currentAppLocalizations();
    CommonScaffoldContent frame;
    frame.title = texts.profilesSort();
    IconButtonData save;
    save.glyph = dashboardglyphs::check();
    save.tooltip = texts.save();
    save.onPressed = Callback<void()>([this] { this->save(); });
    frame.barActions = {save};
    _scaffold = new CommonScaffold(this, new BelowBar(_scroll), std::move(frame));
}

ReorderableProfilesSheet::~ReorderableProfilesSheet() = default;

QWidget *ReorderableProfilesSheet::rowOf(int index)
{
    DecorationListItemOptions options;
    options.title = RowText::title(_profiles.at(index).realLabel());
    options.trailing = new SortHandle(nullptr, index);
    options.readOnly = true;
    return new SectionRow(new DecorationListItem(std::move(options)), itemPositionOf(index, int(_profiles.size())));
}

void ReorderableProfilesSheet::move(int from, int to)
{
    if (from == to)
        return;
    _profiles = ListExt::copyAndReorder(_profiles, from, to);
    // Every row takes its new place in the section.
    _list->reload();
}

void ReorderableProfilesSheet::save()
{
    const QList<Profile> order = _profiles;
    // Taken before the pop, which may end the sheet.
    const std::shared_ptr<ProfilesAction> profiles = action(profilesActionProvider);
    if (ui::Route *route = ui::Route::of(this); route && route->isCurrent())
        route->navigator()->pop(true);
    profiles->reorderProfiles(order);
}

int ReorderableProfilesSheet::heightForWidth(int width) const
{
    return qRound(ui::contentTopPadding(_scroll)) + _list->heightForWidth(width) + defaultReorderProfiles.bottomGap;
}

QSize ReorderableProfilesSheet::sizeHint() const
{
    return {defaultReorderProfiles.dialogWidth, heightForWidth(defaultReorderProfiles.dialogWidth)};
}

// A sheet's content is made before the sheet places it in the window; rows
// built then never learnt the look they sit under, so they are built again
// once the sheet is shown.
void ReorderableProfilesSheet::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    if (_shown)
        return;
    _shown = true;
    _list->reload();
}

void ReorderableProfilesSheet::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _scaffold->setGeometry(rect());
}

QCoro::Task<> showReorderableProfilesSheet(QWidget *context, QList<Profile> profiles)
{
    auto showing = showSheet<bool>(context, [profiles](QWidget *parent) -> QWidget * {
        return makeScreen<ReorderableProfilesSheet>(profiles, parent);
    });
    co_await std::move(showing);
}
