/*
 * Shows the stored profiles as a grid of cards that follows the app state. The constructor builds
 * the widgets once; after that, watched parts rebuild the frame, match the cards to the profile
 * ids and refresh a single card's content. Card callbacks go to the profiles action or the
 * injected commands, while the sheets and the bulk update run as spawned coroutines. The scroll to
 * the current card waits until the page is active, visible and has a scroll position.
 */
#include "app/views/profiles/profiles_view.h"
#include "app/icons/kit_glyphs.h"
#include "app/views/profiles/profiles_style.h"

#include "app/core/errors/user_facing_error.h"
#include "app/icons/app_glyphs.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/icons/profile_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/models/app_state.h"
#include "app/widgets/scaffold/icon_button_content.h"
#include "app/actions/profiles_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/views/profiles/add_profile_view.h"
#include "app/views/profiles/profile_item.h"
#include "app/views/profiles/profiles_grid.h"
#include "app/views/profiles/reorderable_profiles_sheet.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "platform/cells/task.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QResizeEvent>
#include <QTimer>

// Takes its arguments by value because a coroutine's frame keeps copies of its parameters, so the
// list outlives the caller's.
QCoro::Task<QList<UpdatingMessage>> updateProfilesSideBySide(std::shared_ptr<ProfilesAction> action,
                                                            QList<Profile> profiles)
{
    auto failures = std::make_shared<QList<UpdatingMessage>>();
    // Captures nothing and gets everything as by-value parameters: those are kept in the coroutine
    // frame, while captures would stay in the lambda object and end with it.
    const auto one = [](std::shared_ptr<ProfilesAction> action, Profile profile,
                        std::shared_ptr<QList<UpdatingMessage>> failures) -> QCoro::Task<> {
        if (profile.type != ProfileType::url)
            co_return;
        // Caught per profile, since an exception escaping here would be rethrown in the await loop
        // below and end it at the first failure.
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
    for (const Profile &profile : std::as_const(profiles))
        running.push_back(one(action, profile, failures));
    // Awaited in list order, yet the failures stand in the order they were appended: if the first
    // profile fails after 5 s and the second after 1 s, the second is listed first.
    for (QCoro::Task<> &task : running)
        co_await std::move(task);
    co_return *failures;
}

ProfilesView::ProfilesView(QWidget *parent, ProfileItemCommands commands)
    : Screen(parent)
    , _commands(std::move(commands))
    , _frame(std::make_unique<CommonScaffoldContent>())
{
    _controller = sheetScrollController(this, PageStorage::global().offset(kStorageKey).value_or(0));
    // The position is the context object of the inner connection, so that connection ends with the
    // position; a later position is hooked up when it attaches.
    connect(_controller.get(), &ScrollController::positionAttached, this,
            [](ui::ScrubbableScrollPosition *position) {
                connect(position, &ui::ScrollPosition::pixelsChanged, position,
                        [](double pixels) { PageStorage::global().setOffset(kStorageKey, pixels); });
            });
    _scroll = new ScrollView(nullptr, _controller.get());
    _grid = new ProfilesGrid;
    _scroll->setWidget(_grid);

    const auto emptyContent = [] {
        const AppLocalizations &t = currentAppLocalizations();
        return NullStatusContent{.title = t.nullTip(t.profiles()),
                                 .message = t.nullProfileDesc(),
                                 .illustration = NullStatusIllustration::profile};
    };
    auto *add = new Button(ButtonKind::tonal);
    add->setIcon(kitglyphs::plus());
    add->setLabel(currentAppLocalizations().addProfile());
    add->setOnPressed([this] { openAddProfile(); });
    auto *empty = new NullStatus(emptyContent(), add);
    _switcher = new NullStatusSwitcher(empty, _scroll, {.isEmpty = true}, false, this);
    // The empty state is the page's own; the frame follows its part.
    onTexts([add, empty, emptyContent] {
        add->setLabel(currentAppLocalizations().addProfile());
        empty->setContent(emptyContent());
    });
    _frame->title = currentAppLocalizations().profiles();
    _scaffold = new CommonScaffold(this, _switcher, *_frame);

    onScope<ui::PageActivityScope>([this](const bool &active) { activityChanged(active); }, true);
    watch().part([this](cells::Ref &ref) { applyFrame(profilesFrameContent(ref)); });
    // placeCards answers the ids that key the card parts. The card is looked up again on each run
    // instead of being captured, so an id without a card is skipped.
    watch().keyed<qint64>([this](cells::Ref &ref) { return placeCards(profilesGridContent(ref)); },
                          [this](const qint64 &id, cells::Ref &ref) {
                              if (ProfileItem *item = itemOf(id))
                                  item->setContent(profileItemContent(ref, id));
                          });
}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares them forward.
ProfilesView::~ProfilesView() = default;

const CommonScaffoldContent &ProfilesView::frameContent() const
{
    return *_frame;
}

ProfileItem *ProfilesView::itemOf(qint64 id) const
{
    return _items.value(id);
}

// Reuses cards by id, so a card survives a reorder. With cards 1, 2, 3 and new ids 3, 1, 4, cards
// 3 and 1 are kept, 4 is made, 2 is deleted and the grid gets 3, 1, 4.
std::vector<qint64> ProfilesView::placeCards(ProfilesGridContent content)
{
    const std::vector<qint64> ids = profileIdsOf(content);
    // Compared before _content is replaced below, as it still holds the previous order here.
    const bool reordered = ids != profileIdsOf(_content);
    QHash<qint64, QPointer<ProfileItem>> items;
    QList<ProfileItem *> list;
    for (const qint64 id : ids) {
        ProfileItem *item = _items.value(id);
        if (!item)
            item = makeCard(id);
        items.insert(id, item);
        list.append(item);
    }
    for (auto it = _items.cbegin(); it != _items.cend(); ++it)
        if (it.value() && !items.contains(it.key()))
            delete it.value().data();
    _items = std::move(items);
    _content = std::move(content);
    if (reordered)
        _grid->setItems(list);
    _scroll->relayout();
    _switcher->setState({.isEmpty = _content.profiles.isEmpty()});
    return ids;
}

// The callbacks read item->profile() when they run, so a command gets the profile the card holds
// then, not the one it had when made. A command left unset is skipped.
ProfileItem *ProfilesView::makeCard(qint64 id)
{
    auto *item = new ProfileItem(_grid);
    item->onSelect = [this, id] { action(profilesActionProvider)->selectProfile(id); };
    item->onInfo = [this, item] {
        if (_commands.subscriptionInfo)
            _commands.subscriptionInfo(item, item->profile());
    };
    item->onEntry = [this, item](ProfileMenuEntry entry) { runEntry(item, entry); };
    return item;
}

void ProfilesView::runEntry(ProfileItem *item, ProfileMenuEntry entry)
{
    const auto call = [item](const ProfileItemCommands::Command &command) {
        if (command)
            command(item, item->profile());
    };
    switch (entry) {
    case ProfileMenuEntry::edit:
        return call(_commands.edit);
    case ProfileMenuEntry::rename:
        return call(_commands.rename);
    case ProfileMenuEntry::finalConfig:
        return call(_commands.finalConfig);
    case ProfileMenuEntry::extend:
        return call(_commands.extend);
    case ProfileMenuEntry::sync:
        return call(_commands.sync);
    case ProfileMenuEntry::copyLink:
        return call(_commands.copyLink);
    case ProfileMenuEntry::exportFile:
        return call(_commands.exportFile);
    case ProfileMenuEntry::remove:
        return call(_commands.remove);
    case ProfileMenuEntry::more:
        return;
    }
}

// The title and the busy line; the actions only while profiles exist.
void ProfilesView::applyFrame(const ProfilesFrameContent &content)
{
    const AppLocalizations &texts = currentAppLocalizations();
    CommonScaffoldContent frame;
    frame.title = texts.profiles();
    frame.isLoading = content.loading;
    if (content.hasProfiles) {
        IconButtonData add;
        add.glyph = kitglyphs::plus();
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
    *_frame = frame;
    _scaffold->setContent(std::move(frame));
}

void ProfilesView::updateAll()
{
    if (_updatingAll)
        return;
    // Set before the call below: a QCoro task runs at once up to its first suspension, and with no
    // url profile in the list it can finish there. Setting the flag afterwards would leave it true
    // and block later updates.
    _updatingAll = true;
    cells::spawn(runUpdateAll(QPointer<ProfilesView>(this), action(profilesActionProvider), _content.profiles),
                 QStringLiteral("update of all profiles"));
}

// Static, with the page held by a QPointer, because the page may be destroyed while the updates
// are awaited. The run then goes on without it, still passes on the failures and leaves the flag
// alone.
QCoro::Task<> ProfilesView::runUpdateAll(QPointer<ProfilesView> self, std::shared_ptr<ProfilesAction> action,
                                         QList<Profile> profiles)
{
    QList<UpdatingMessage> failures;
    try {
        failures = co_await updateProfilesSideBySide(std::move(action), std::move(profiles));
    } catch (...) {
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

// An activity change that comes while the page is hidden doesn't queue the reveal, so showing the
// page tries again with the last known state.
void ProfilesView::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    activityChanged(_active);
}

void ProfilesView::activityChanged(bool active)
{
    _active = active;
    if (!active || _revealed || _revealQueued || !isVisible())
        return;
    _revealQueued = true;
    // After the next frame, when the grid has its width and the viewport
    // its height.
    QTimer::singleShot(0, this, [this] {
        // Cleared before reveal(), so that an attempt which gives up early can be queued again by
        // a later show or activity change.
        _revealQueued = false;
        reveal();
    });
}

void ProfilesView::reveal()
{
    if (_revealed || !_active || !isVisible())
        return;
    ui::ScrubbableScrollPosition *position = _controller->positions().empty() ? nullptr : _controller->position();
    if (!position)
        return;
    // Set once a position exists, even if no current profile is found below; without a position
    // the return above leaves it false and another attempt possible.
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
    if (target)
        position->jumpTo(*target);
}

// The bottom gap of 16 grows by the nearest bottom inset, if there is one: an inset of 80 gives
// 96. The relayout follows so that the scroll view works with the new insets.
void ProfilesView::placeGrid()
{
    const double top = ui::contentTopPadding(_scroll);
    double bottom = defaultProfilesGrid.bottomGap;
    if (const auto *inset = ui::BottomInsetScope::nearest(this))
        bottom += inset->value();
    _grid->setInsets(top, bottom);
    _scroll->relayout();
}

void ProfilesView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _scaffold->setGeometry(rect());
    placeGrid();
}
