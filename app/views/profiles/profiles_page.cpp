/*
 * Builds the profiles page from two observed states, the profile list and the loading flag. Each
 * new list goes through apply(), which reuses cards by id, hands them to the grid when the order
 * changed, and rebuilds the bar when the list turns empty or stops being so. Bar actions spawn
 * coroutines that can outlive the page, so the update task holds it through a QPointer. Resizes
 * set the insets, and the scroll to the current card waits until the page is active, visible and
 * has a scroll position.
 */
#include "app/views/profiles/profiles_page.h"

#include "app/common/errors/user_facing_error.h"
#include "app/icons/app_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/models/app_state.h"
#include "app/providers/action/profiles_action.h"
#include "app/providers/app_state.h"
#include "app/providers/dialogs.h"
#include "app/providers/runtime.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/views/profiles/add_profile_page.h"
#include "app/icons/profile_glyphs.h"
#include "app/views/profiles/reorderable_profiles_sheet.h"
#include "app/widgets/buttons.h"
#include "app/widgets/null_status.h"
#include "app/widgets/page_storage.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll.h"
#include "app/widgets/snap_sheet.h"
#include "platform/cells/task.h"
#include "platform/ui/layout.h"
#include "platform/ui/measure.h"
#include "platform/ui/scopes.h"
#include "platform/ui/scroll_position.h"

#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

ProfilesGrid::ProfilesGrid(QWidget *parent)
    : View(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Replaces the order of the cards without deleting those that drop out; ProfilesView::apply() has
// already deleted them by the time it calls this.
void ProfilesGrid::setItems(QList<ProfileItem *> items)
{
    _items.clear();
    for (ProfileItem *item : items) {
        item->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        item->show();
        _items.append(item);
    }
    place();
    updateGeometry();
}

void ProfilesGrid::setInsets(double top, double bottom)
{
    // Unchanged insets end here, so the repeated calls during a resize cost no extra layout pass.
    if (_top == top && _bottom == bottom)
        return;
    _top = top;
    _bottom = bottom;
    place();
    updateGeometry();
}

double ProfilesGrid::cardHeight() const
{
    Measure &measure = look().measure();
    return profileItemHeight(measure.titleMediumHeight(), measure.bodySmallHeight());
}

double ProfilesGrid::spacing() const
{
    return profilesCardSpacing(look().textScale());
}

int ProfilesGrid::columnsFor(int width) const
{
    return profilesColumnsFor(width, look().textScale());
}

int ProfilesGrid::columns() const
{
    return columnsFor(width());
}

// Works from the width it is given, not the current one, so a layout can ask before resizing. With
// 7 cards in 3 columns, rows is (7 + 2) / 3 = 3 and the cards take three heights and two gaps;
// with none, only the insets remain. Rounding up keeps a fractional last pixel from being cut off.
int ProfilesGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    const int rows = int((_items.size() + columns - 1) / columns);
    const double cards = rows > 0 ? rows * cardHeight() + (rows - 1) * spacing() : 0;
    return int(std::ceil(_top + cards + _bottom));
}

QSize ProfilesGrid::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void ProfilesGrid::place()
{
    const int columns = this->columns();
    const double gap = spacing();
    const double height = cardHeight();
    const double inner = width() - 2 * profilesgrid::kSideInset;
    // The cells share what the side insets and the gaps leave, so a row fills the width exactly.
    // The column count is at least 1, which keeps the division valid.
    const double cell = (inner - (columns - 1) * gap) / columns;
    for (int i = 0; i < _items.size(); ++i) {
        ProfileItem *item = _items.at(i);
        // A deleted card keeps its index, so the cards after it don't shift until setItems()
        // brings a new list.
        if (!item)
            continue;
        // Cards run row by row: with 3 columns, index 4 lands in row 1, column 1.
        const int row = i / columns;
        const int column = i % columns;
        const double x = profilesgrid::kSideInset + column * (cell + gap);
        const double y = _top + row * (height + gap);
        item->setGeometry(QRectF(x, y, cell, height).toRect());
    }
}

void ProfilesGrid::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    place();
}

void ProfilesGrid::lookChanged()
{
    place();
    updateGeometry();
}

// Runs one coroutine per profile and collects their failures in a shared list. One failing update
// neither stops the others nor throws out of here, as each coroutine catches its own exception.
QCoro::Task<QList<UpdatingMessage>> updateProfilesSideBySide(std::shared_ptr<ProfilesAction> action,
                                                            QList<Profile> profiles)
{
    auto failures = std::make_shared<QList<UpdatingMessage>>();
    // Everything arrives as a by-value parameter because a coroutine keeps copies of its
    // parameters in its frame, while captures would stay in the lambda object, which can be gone
    // after a suspension.
    const auto one = [](std::shared_ptr<ProfilesAction> action, Profile profile,
                        std::shared_ptr<QList<UpdatingMessage>> failures) -> QCoro::Task<> {
        if (profile.type != ProfileType::url)
            co_return;
        std::exception_ptr failure;
        try {
            co_await action->updateProfile(profile, {.showLoading = true});
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            failures->append(UpdatingMessage{.label = profile.realLabel(), .message = userFacingErrorMessage(failure)});
    };
    std::vector<QCoro::Task<>> running;
    running.reserve(profiles.size());
    // A QCoro task starts running when it is called, so this loop sets every update going up to
    // its first suspension.
    for (const Profile &profile : std::as_const(profiles))
        running.push_back(one(action, profile, failures));
    // Waits in list order, but failures are appended as they occur: if the third profile fails
    // before the first, it is listed first.
    for (QCoro::Task<> &task : running)
        co_await std::move(task);
    co_return *failures;
}

ProfilesView::ProfilesView(QWidget *parent, ProfileItemCommands commands)
    : Screen(parent)
    , _commands(std::move(commands))
    , _frame(std::make_unique<CommonScaffoldContent>())
{
    // Scrolling starts from the stored offset, or from 0 when none is stored.
    _controller = sheetScrollController(this, PageStorage::global().offset(kStorageKey).value_or(0));
    connect(_controller.get(), &ScrollController::positionAttached, this,
            [](ui::ScrubbableScrollPosition *position) {
                // The position itself is the context object, so this connection ends with it and a
                // newly attached position gets its own.
                connect(position, &ui::ScrollPosition::pixelsChanged, position,
                        [](double pixels) { PageStorage::global().setOffset(kStorageKey, pixels); });
            });
    _scroll = new ScrollView(nullptr, _controller.get());
    _grid = new ProfilesGrid;
    _scroll->setWidget(_grid);

    const AppLocalizations &texts = currentAppLocalizations();
    auto *add = new Button(ButtonKind::tonal);
    add->setIcon(dashboardglyphs::plus());
    add->setLabel(texts.addProfile());
    add->setOnPressed([this] { openAddProfile(); });
    auto *empty = new NullStatus({.title = texts.nullTip(texts.profiles()),
                                  .message = texts.nullProfileDesc(),
                                  .illustration = NullStatusIllustration::profile},
                                 add);
    _switcher = new NullStatusSwitcher(empty, _scroll, {.isEmpty = true}, false, this);
    _frame->title = texts.profiles();
    _scaffold = new CommonScaffold(this, _switcher, *_frame);

    // Bound last, because the callbacks use the grid, the switcher and the scaffold built above.
    onScope<ui::PageActivityScope>([this](const bool &active) { activityChanged(active); }, true);
    watch().bind(profilesStateProvider, [this](const ProfilesState &state) { apply(state); });
    watch().bind(loadingProvider(LoadingTag::profiles), [this](bool loading) { applyLoading(loading); });
}

// Closing the watch first keeps state changes from reaching widgets that are being torn down. The
// scaffold is deleted by hand because members such as _controller are destroyed before the base
// class deletes the child widgets.
ProfilesView::~ProfilesView()
{
    watch().close();
    // The cards and their callbacks go before the controller they scroll.
    delete _scaffold;
    _scaffold = nullptr;
}

const CommonScaffoldContent &ProfilesView::frameContent() const
{
    return *_frame;
}

// Gives null for an id that has no card.
ProfileItem *ProfilesView::itemOf(qint64 id) const
{
    return _items.value(id);
}

// Brings the cards in line with the new state, matching by profile id. Going from 1, 2, 3 to 1, 3
// updates cards 1 and 3, deletes card 2 and gives the grid the new list. When only the current
// profile changes, the ids stay equal and the grid isn't filled again.
void ProfilesView::apply(const ProfilesState &state)
{
    ProfilesGridContent content{.profiles = state.profiles, .currentProfileId = state.currentProfileId};
    const bool wasEmpty = _content.profiles.isEmpty();
    QList<qint64> order;
    for (const Profile &profile : state.profiles)
        order.append(profile.id);
    QList<qint64> shown;
    for (const Profile &profile : _content.profiles)
        shown.append(profile.id);

    // The card callbacks hold the page weakly, so a tap that arrives after its destruction does
    // nothing.
    const QPointer<ProfilesView> self(this);
    QHash<qint64, QPointer<ProfileItem>> items;
    QList<ProfileItem *> list;
    for (const Profile &profile : state.profiles) {
        ProfileItem *item = _items.value(profile.id);
        if (item) {
            item->setProfile(profile, state.currentProfileId);
        } else {
            item = new ProfileItem(
                profile, state.currentProfileId,
                [self](qint64 id) {
                    if (self)
                        self->container().notifier(currentProfileIdProvider).setValue(id);
                },
                _commands, _grid);
        }
        items.insert(profile.id, item);
        list.append(item);
    }
    // Runs while _items still holds the old cards, since the assignment below would drop the last
    // record of those to delete.
    for (const QPointer<ProfileItem> &item : std::as_const(_items))
        if (item && !items.contains(item->profile().id))
            delete item.data();
    _items = std::move(items);
    _content = std::move(content);
    if (order != shown)
        _grid->setItems(list);
    _scroll->relayout();
    _switcher->setState({.isEmpty = _content.profiles.isEmpty()});
    // The bar depends on the list only through its being empty. _refreshed covers a first state
    // that is empty too, where nothing flips but the frame still has to be built.
    if (wasEmpty != _content.profiles.isEmpty() || !_refreshed)
        refreshFrame();
}

void ProfilesView::applyLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    refreshFrame();
}

// The title and the busy line; the actions only while profiles exist.
void ProfilesView::refreshFrame()
{
    const AppLocalizations &texts = currentAppLocalizations();
    CommonScaffoldContent frame;
    frame.title = texts.profiles();
    frame.isLoading = _loading;
    if (!_content.profiles.isEmpty()) {
        IconButtonData add;
        add.glyph = dashboardglyphs::plus();
        add.tooltip = texts.addProfile();
        add.onPressed = Callback<void()>([this] { openAddProfile(); });
        frame.primaryAction = add;
        IconButtonData update;
        update.glyph = AppGlyphs::refresh();
        update.tooltip = texts.update();
        update.onPressed = Callback<void()>([this] { updateAll(); });
        IconButtonData sort;
        sort.glyph = profileglyphs::sort();
        sort.tooltip = texts.profilesSort();
        sort.onPressed = Callback<void()>([this] { openSort(); });
        frame.barActions = {update, sort};
    }
    _refreshed = true;
    *_frame = frame;
    // The copy for frameContent() is made before this move, which leaves the local frame unusable.
    _scaffold->setContent(std::move(frame));
}

// A second call while an update is running is ignored. The task gets its own copy of the list, so
// profiles added meanwhile are not part of the run.
void ProfilesView::updateAll()
{
    if (_updatingAll)
        return;
    _updatingAll = true;
    cells::spawn(runUpdateAll(QPointer<ProfilesView>(this), action(profilesActionProvider), _content.profiles),
                 QStringLiteral("update of all profiles"));
}

// Static, with the page held weakly, so that it can finish after the page is gone; the failures
// are shown even then.
QCoro::Task<> ProfilesView::runUpdateAll(QPointer<ProfilesView> self, std::shared_ptr<ProfilesAction> action,
                                         QList<Profile> profiles)
{
    QList<UpdatingMessage> failures;
    try {
        failures = co_await updateProfilesSideBySide(std::move(action), std::move(profiles));
    } catch (...) {
        // The flag has to be cleared on this path as well, or updateAll() would refuse every later
        // call.
        if (self)
            self->_updatingAll = false;
        throw;
    }
    showFailures(failures);
    if (self)
        self->_updatingAll = false;
}

void ProfilesView::openSort()
{
    cells::spawn(showReorderableProfilesSheet(this, _content.profiles), QStringLiteral("sort profiles"));
}

void ProfilesView::openAddProfile()
{
    cells::spawn(showAddProfilePage(this), QStringLiteral("add profile"));
}

void ProfilesView::showEvent(QShowEvent *event)
{
    // Showing the page leaves _active as it is but repeats the check, because an activation that
    // came while the page was hidden queued no reveal.
    Screen::showEvent(event);
    activityChanged(_active);
}

void ProfilesView::activityChanged(bool active)
{
    _active = active;
    // Only one reveal can be pending, and none is queued once one has been carried out.
    if (!active || _revealed || _revealQueued || !isVisible())
        return;
    _revealQueued = true;
    // After the next frame, when the grid has its width and the viewport
    // its height.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the attempt, so that a reveal that gives up early can be queued again by
        // a later show or activation.
        _revealQueued = false;
        reveal();
    });
}

void ProfilesView::reveal()
{
    // Checked again because the page may have been hidden or deactivated since the timer was set.
    if (_revealed || !_active || !isVisible())
        return;
    // Without an attached position the reveal stays open for a later try.
    ui::ScrubbableScrollPosition *position = _controller->positions().empty() ? nullptr : _controller->position();
    if (!position)
        return;
    // Set before the search, so a list without the current profile also uses up the one reveal and
    // later changes don't move the user's scroll position.
    _revealed = true;
    int index = -1;
    for (int i = 0; i < _content.profiles.size(); ++i)
        if (_content.profiles.at(i).id == _content.currentProfileId)
            index = i;
    if (index < 0)
        return;
    const auto metrics = position->metrics();
    const std::optional<double> target = profilesRevealOffset({
        .index = index,
        .columns = _grid->columns(),
        .cardHeight = _grid->cardHeight(),
        .spacing = _grid->spacing(),
        .topInset = _grid->topInset(),
        .bottomInset = _grid->bottomInset(),
        .viewportHeight = double(_scroll->viewport()->height()),
        .offset = position->pixels(),
        .minExtent = metrics.minScrollExtent,
        .maxExtent = metrics.maxScrollExtent,
    });
    // No target means the row is already in view, and the restored offset is kept.
    if (target)
        position->jumpTo(*target);
}

// Takes the top inset from the scroll view's padding and adds any surrounding bottom inset to the
// fixed gap. The insets go in first, so that the relayout measures the grid with its new height.
void ProfilesView::placeGrid()
{
    const double top = ui::contentTopPadding(_scroll);
    double bottom = profilesgrid::kBottomGap;
    if (const auto *inset = ui::BottomInsetScope::nearest(this))
        bottom += inset->value();
    _grid->setInsets(top, bottom);
    _scroll->relayout();
}

void ProfilesView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The scaffold is sized by hand to fill the page, before the insets are read for the new size.
    _scaffold->setGeometry(rect());
    placeGrid();
}
