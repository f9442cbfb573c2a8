/*
 * Runs the page that edits one custom profile, from its opening to the clean-up when it is left.
 * The constructor builds the widgets without reading stored data; the first show then runs
 * start(), which fetches the actions and sets the watches that keep _state and _lists current.
 * refresh() turns that state into the title, the loading mark, the Import button and the switch
 * from placeholder to body. Both import entries end in runImport(), which reads bytes, parses
 * them, asks before replacing content and stores the result. When the route ends, deactivate()
 * settles what leaving() then does: delete a new profile, stamp and apply a changed one, or
 * nothing. The free functions at the end open the page pushed, in place of another or in a sheet.
 */
#include "app/views/profiles/custom/custom_profile_view.h"

#include "app/common/net/inflate.h"
#include "app/common/net/request.h"
#include "app/common/system/picker.h"
#include "app/icons/custom_profile_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/profiles_action.h"
#include "app/actions/setup_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/providers/state/custom_import.h"
#include "app/providers/state/profile_state.h"
#include "app/state/global_state.h"
#include "app/views/profiles/custom/custom_overview.h"
#include "app/views/profiles/custom/custom_profile_style.h"
#include "app/views/profiles/custom/more_sections_view.h"
#include "app/views/profiles/custom/proxy_groups_section.h"
#include "app/views/profiles/custom/rename_profile.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/navigation/widgets_navigation.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/scroll/scroll_behavior.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/sheets/sheet.h"
#include "app/screen_support/page_scopes.h"

#include "platform/cells/microtask.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/pop_scope.h"
#include "platform/ui/route/route.h"
#include "platform/ui/route/ui_navigation.h"

#include <QCoroFuture>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// The URL is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the first await suspends.
QCoro::Task<QByteArray> downloadBytes(QString url)
{
    const HttpResponse response = co_await request().getFileResponseForUrl(url);
    // A gzip body without its label is inflated, within its cap, on a worker.
    const QByteArray body = response.body;
    // The lambda holds its own QByteArray, so the worker does not depend on this frame's local.
    // Awaiting the future leaves the calling thread free while the body is inflated.
    QFuture<QByteArray> inflating = QtConcurrent::run([body] { return decompressUnlabeled(body); });
    const QByteArray bytes = co_await inflating;
    co_return bytes;
}

// Takes the file by value for the same reason as downloadBytes: the read may finish long after the
// caller's copy is gone.
QCoro::Task<QByteArray> fileBytes(PickedFile file)
{
    const QByteArray bytes = co_await file.readBytes();
    co_return bytes;
}

} // namespace

CustomProfileView::CustomProfileView(qint64 profileId, bool isNew, QWidget *parent)
    : Screen(parent)
    , _profileId(profileId)
    , _isNew(isNew)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The callbacks below are held by other objects and may be called late, so they capture this
    // guarded pointer and test it instead of capturing the bare page.
    QPointer<CustomProfileView> self(this);
    new ProfileIdProvider(this, profileId);
    // The body shows the kit's bar on every platform (the platform's own
    // bar, with its arrows and trough, is never shown).
    new ScrollBehaviorScope(this, std::make_shared<ShowBarScrollBehavior>());

    // The top padding starts at 0 because the app bar's height is not known yet; resizeEvent fills
    // it in.
    _column = new ui::VStack(nullptr, {.padding = QMargins(defaultCustomProfilePage.sideInset, 0,
                                                           defaultCustomProfilePage.sideInset,
                                                           defaultCustomProfilePage.bottomGap)});
    _overview = new CustomProfileOverview;
    _overview->onTap = [self](customprofile::Tile tile) {
        if (self)
            self->openTile(tile);
    };
    _column->add(_overview);
    _groups = new CustomProxyGroupsSection(profileId);
    _column->add(_groups);
    _body = new ScrollView;
    _body->setObjectName(QStringLiteral("customProfileBody"));
    _body->setWidget(_column);
    _switcher = new NullStatusSwitcher(new NullStatus({.illustration = NullStatusIllustration::profile}), _body,
                                       {.isEmpty = true});

    // The first function builds the button and hands its open callback to the page, which keeps
    // both. The button gets no press handler here: refresh() gives it one only while the page is
    // ready and no import runs. The second function builds the entries, reading the texts anew on
    // each call.
    _importMenu = new CommonPopupBox(
        nullptr,
        [self](QWidget *parent, CommonPopupBox::Open open) -> QWidget * {
            auto *button = new Button(ButtonKind::filled, parent);
            button->setLabel(currentAppLocalizations().import());
            if (self) {
                self->_importButton = button;
                self->_openMenu = [open] { open({}); };
            }
            return button;
        },
        [self] {
            const AppLocalizations &t = currentAppLocalizations();
            // Turns a member coroutine into a menu callback. The page is tested at the press,
            // before the member is called on it, and the label names the spawned task.
            auto spawnIn = [self](QCoro::Task<> (CustomProfileView::*run)(), const char *what) {
                return [self, run, what] {
                    if (self)
                        cells::spawn((self.data()->*run)(), QString::fromLatin1(what));
                };
            };
            const QList<CommonPopupMenuItem> items{
                {.label = t.importUrl(),
                 .icon = customprofileglyphs::cloudDownload(),
                 .onPressed = spawnIn(&CustomProfileView::importFromUrl, "import from url")},
                {.label = t.importFile(),
                 .icon = customprofileglyphs::fileUpload(),
                 .onPressed = spawnIn(&CustomProfileView::importFromFile, "import from file")},
            };
            return new CommonPopupMenu(items, nullptr, 160, 280);
        });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _scaffold = new CommonScaffold(this, _switcher, {.title = QString(), .actions = {_importMenu}});
    root->addWidget(_scaffold);

    // Only a new profile is guarded on the way out. The first callback may offer a rename and
    // answers whether leaving may go on; the second deletes the profile if it is still untouched.
    // A stored profile gets neither.
    if (_isNew)
        new ui::CommonPopScope(
            this, [self](QWidget *context) { return nameBeforeLeaving(self, context); },
            [self] { return discardIfUntouched(self); });

    (void)texts;
    // Nothing is loaded yet, so this first pass gives an empty title and keeps the placeholder
    // showing.
    refresh();
}

// The order matters: the actions and the initial profile are set before the watches, so a refresh
// caused by a watch already has the fallback title. The part that fills _lists does not refresh,
// because the frame shows nothing taken from the lists; they are looked at only on leaving and
// before an import.
void CustomProfileView::start()
{
    // Inside a sheet the page reaches the cells only once it is in the
    // sheet's tree, so everything that reads them starts here.
    _setupAction = action(setupActionProvider);
    _profilesAction = action(profilesActionProvider);
    _initialProfile = container().read(profileProvider(_profileId));
    watch().part([this](cells::Ref &ref) {
        _state = customprofile::pageState(ref, _profileId);
        refresh();
    });
    // The lists the leaving rules and the import question look at, kept
    // loaded while the page is open.
    watch().part([this](cells::Ref &ref) { _lists = customprofile::profileLists(ref, _profileId); });
    watch().part([this](cells::Ref &ref) { _overview->setContent(customprofile::overviewContent(ref, _profileId)); });
    _groups->attach(*this);
}

CustomProfileView::~CustomProfileView() = default;

// Carries out the decision at most one way: a deletion rules out the stamp. A page that was never
// shown has no actions and returns at once. The decision is usually made when the route ends; it
// is made here only if that has not happened.
void CustomProfileView::leaving()
{
    if (!_started)
        return;
    if (!_deactivated)
        deactivate();
    // A profile the Back already deleted is neither deleted again nor
    // stamped (its discard may come after the route left).
    if (_discarded)
        return;
    if (_deleteOnDispose) {
        // A task of its own, which outlives the page; the container holds
        // the action while it runs.
        cells::spawn(_profilesAction->deleteProfile(_profileId), QStringLiteral("delete untouched profile"));
        return;
    }
    if (!_changed)
        return;
    // After the page has gone: stamp the profile, then apply the current
    // one again when its inputs changed.
    cells::queueMicrotask(nullptr, [profiles = _profilesAction, setup = _setupAction, id = _profileId] {
        // The lambda holds the two actions and the id by value and not the page, which may be
        // destroyed before it runs. The stamp comes before the apply.
        profiles->touchProfile(id);
        setup->autoApplyProfile();
    });
}

void CustomProfileView::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // Qt sends a show event each time the page is shown again, so the flag keeps the watches and
    // the two tasks from being set up twice.
    if (_started)
        return;
    _started = true;
    start();
    QPointer<CustomProfileView> self(this);
    cells::spawn(settle(self), QStringLiteral("custom profile settle"));
    cells::spawn(followRoute(self), QStringLiteral("custom profile route"));
}

void CustomProfileView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The overview starts below the app bar, wherever the page sits.
    QMargins padding = _column->padding();
    const int top = qRound(ui::contentTopPadding(_body));
    // The padding is set only when the inset differs, so a resize that leaves the bar alone does
    // not touch the column's layout.
    if (padding.top() != top) {
        padding.setTop(top);
        _column->setPadding(padding);
    }
}

// Settling changes no watched value, so refresh() has to be called here; without it a page whose
// data loaded before the route settled would stay on the placeholder.
QCoro::Task<> CustomProfileView::settle(QPointer<CustomProfileView> self)
{
    co_await ui::whenRouteSettled(self);
    if (!self)
        co_return;
    self->_settled = true;
    self->refresh();
}

// Fixes the leaving decision the moment the route ends, while the page may still exist for a time.
// Without a route the task ends and leaving() decides instead.
QCoro::Task<> CustomProfileView::followRoute(QPointer<CustomProfileView> self)
{
    QPointer<ui::Route> route = ui::Route::of(self);
    if (!route)
        co_return;
    // Popped, replaced or removed, by this page or by anything else.
    const std::any result = co_await route->popped();
    (void)result;
    if (self)
        self->deactivate();
}

// Safe to call after any change. Readiness goes one way: once true it stays true, even if the
// rules load again, so the body does not fall back to the placeholder. The snapshot is taken in
// that same step, which means that changes arriving before readiness do not count as edits.
void CustomProfileView::refresh()
{
    if (!_ready && customprofile::isReady(_settled, _state)) {
        _ready = true;
        if (!_snapshot)
            _snapshot = _state.inputs;
    }
    _scaffold->setContent({.title = customprofile::title(_state.inputs.profile, _initialProfile),
                           .isLoading = _importing,
                           .actions = {_importMenu}});
    if (_importButton) {
        // An empty handler takes the press away while the page loads or an import runs, which
        // keeps a second import from starting through the button.
        if (_ready && !_importing)
            _importButton->setOnPressed([open = _openMenu] {
                if (open)
                    open();
            });
        else
            _importButton->setOnPressed({});
    }
    _switcher->setState({.isEmpty = !_ready});
}

// Before the route settles this is true whatever the profile holds, so a new profile left during
// the opening transition is deleted.
bool CustomProfileView::untouched() const
{
    return customprofile::isUntouched(_settled, _state.inputs.profile, _initialProfile, _lists);
}

void CustomProfileView::deactivate()
{
    _deactivated = true;
    // A discard already begun by Back is not repeated, and a stored profile is not deleted here
    // however empty it is.
    _deleteOnDispose = !_discarded && _isNew && untouched();
    // Compares values, not events: a rule added and then removed gives inputs equal to the
    // snapshot and so no stamp, while a rule that stays gives a difference. A page left before it
    // was ready has no snapshot and counts as unchanged.
    _changed = _snapshot && !(*_snapshot == _state.inputs);
}

void CustomProfileView::setImporting(bool importing)
{
    if (_importing == importing)
        return;
    _importing = importing;
    refresh();
}

void CustomProfileView::openTile(customprofile::Tile tile)
{
    switch (tile) {
    case customprofile::Tile::rules:
        routes::customProfileRules(this, _profileId);
        return;
    case customprofile::Tile::providers:
        routes::customProfileProviders(this, _profileId);
        return;
    case customprofile::Tile::dns:
        routes::profileDns(this, _profileId);
        return;
    case customprofile::Tile::more:
        routes::customProfileMore(this, _profileId);
        return;
    }
}

QCoro::Task<> CustomProfileView::importFromUrl()
{
    // Taken before the first await, since the page can be closed while the dialog is open and
    // members may not be touched after that without a test.
    QPointer<CustomProfileView> self(this);
    const std::optional<QString> url = co_await showUrlDialog(currentAppLocalizations().importUrl());
    if (!url || !self)
        co_return;
    const QString address = *url;
    co_await runImport(self, [address] { return downloadBytes(address); });
}

QCoro::Task<> CustomProfileView::importFromFile()
{
    QPointer<CustomProfileView> self(this);
    auto picking = []() -> QCoro::Task<std::optional<PickedFile>> {
        const std::optional<PickedFile> file = co_await picker().pickerFile();
        co_return file;
    };
    // Two optionals are nested: the outer is empty when safeRun yields no result, the inner when
    // no file was picked. Either one ends the import before the loading mark is shown.
    const std::optional<std::optional<PickedFile>> picked = co_await globalState().safeRun(picking);
    if (!picked || !*picked || !self)
        co_return;
    const PickedFile file = **picked;
    co_await runImport(self, [file] { return fileBytes(file); });
}

// The page must exist on entry, as both callers check just before; after each await it is tested
// again. Each exit with the page still alive clears the importing flag, since otherwise the button
// would stay without a handler.
QCoro::Task<> CustomProfileView::runImport(QPointer<CustomProfileView> self, ReadBytes read)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const qint64 profileId = self->_profileId;
    // The container holds the action; the steps below do not keep it.
    ProfilesAction *profiles = self->_profilesAction.get();
    self->setImporting(true);
    const SafeRunOptions asDialog{.title = texts.import(), .silence = false};

    // A coroutine lambda reads its captures from the closure, not from its own frame, so the
    // closure has to outlive it. As a named local it stays in this frame until the await is over.
    auto reading = [read, profiles, profileId]() -> QCoro::Task<CustomProfileImport> {
        const QByteArray bytes = co_await read();
        const CustomProfileImport data = co_await profiles->readCustomImport(profileId, bytes);
        co_return data;
    };
    const std::optional<CustomProfileImport> data = co_await globalState().safeRun(reading, asDialog);
    if (!self)
        co_return;
    if (!data) {
        self->setImporting(false);
        co_return;
    }
    // Asked only after the bytes were read and parsed, so a bad source fails before the user has
    // to decide. While a list is still loading, isEmpty is false and the question is asked to be
    // on the cautious side.
    if (!customprofile::isEmpty(self->_state.inputs.profile, self->_lists)) {
        const MessageDialog question{.text = texts.importConfigReplaceTip(), .title = texts.tip()};
        const std::optional<bool> answer = co_await showMessageDialog(question);
        if (!self)
            co_return;
        // Covers both a refusal and a dialog closed without an answer, which gives an empty
        // optional.
        if (answer != true) {
            self->setImporting(false);
            co_return;
        }
    }
    // A failure of the import itself is shown as the "Import" dialog too;
    // what was stored before it failed stays.
    const CustomProfileImport imported = *data;
    auto importing = [profiles, profileId, imported]() -> QCoro::Task<> {
        co_await profiles->importCustomProfile(profileId, imported);
    };
    const bool done = co_await globalState().safeRun(importing, asDialog);
    (void)done;
    if (self)
        self->setImporting(false);
}

// Returns whether leaving may go on. The rename is offered only if the profile still has its first
// label and holds something: with the label unchanged and one group added the dialog opens, with
// nothing added it does not and the discard follows. Closing the dialog without a new name does
// not hold the user back, as the result is true either way.
QCoro::Task<bool> CustomProfileView::nameBeforeLeaving(QPointer<CustomProfileView> self, QWidget *context)
{
    if (!self)
        co_return true;
    // Back in the groups' selection or sort mode only leaves that mode; the
    // section's own guard does it.
    if (self->_groups->isGuarding())
        co_return false;
    // A copy, because the watch can replace _state while the rename dialog is awaited.
    const std::optional<Profile> profile = self->_state.inputs.profile;
    const QString initialLabel = self->_initialProfile ? self->_initialProfile->label : QString();
    if (profile && profile->label == initialLabel && !self->untouched())
        co_await renameProfile(context, *profile, true);
    co_return true;
}

QCoro::Task<> CustomProfileView::discardIfUntouched(QPointer<CustomProfileView> self)
{
    if (!self || self->_discarded || !self->_isNew || !self->untouched())
        co_return;
    // Set before the await, so that leaving(), which may run while the deletion is under way,
    // neither deletes the profile a second time nor stamps it.
    self->_discarded = true;
    ProfilesAction *profiles = self->_profilesAction.get();
    co_await profiles->deleteProfile(self->_profileId);
}

// Opens the page with isNew false, so closing the sheet neither offers a rename nor deletes the
// profile.
void showCustomProfileSheet(QWidget *context, qint64 profileId)
{
    SheetProps props{.backgroundColor = QColor(Qt::transparent), .detents = {0.5625, 0.9},
                     .transition = SheetTransition::slide};
    auto showing = showSheet<bool>(
        context,
        [profileId](QWidget *parent) {
            return new NestedPagedSheet(parent, [profileId](QWidget *page, ScrollController *) {
                return makeScreen<CustomProfileView>(profileId, false, page);
            });
        },
        std::move(props));
    // Drops the sheet's result to give spawn a task without a value. The task is moved in as a
    // parameter and so lives in the coroutine's frame; the lambda captures nothing, so its closure
    // may end with this function.
    auto shown = [](QCoro::Task<std::optional<bool>> task) -> QCoro::Task<> {
        const std::optional<bool> ignored = co_await std::move(task);
        (void)ignored;
    };
    cells::spawn(shown(std::move(showing)), QStringLiteral("custom profile sheet"));
}

namespace {

// The task lasts until the pushed page gives its result, which is dropped because the page stores
// its edits itself.
QCoro::Task<> pushEditor(QWidget *context, qint64 profileId, bool isNew, bool replace)
{
    QWidget *page = makeScreen<CustomProfileView>(profileId, isNew, context);
    if (replace) {
        const std::optional<bool> ignored = co_await BaseNavigator::pushReplacement<bool>(context, page);
        (void)ignored;
    } else {
        const std::optional<bool> ignored = co_await BaseNavigator::push<bool>(context, page);
        (void)ignored;
    }
}

} // namespace

// The profile is stored first, since the editor works on an id. Passing isNew as true is what lets
// the page delete it again if the user leaves it untouched.
void openNewCustomProfile(QWidget *context, const QString &label, bool replace)
{
    const qint64 id = cells::containerOf(context).read(profilesActionProvider)->addCustomProfile(label);
    cells::spawn(pushEditor(context, id, true, replace), QStringLiteral("new custom profile"));
}

void openCustomProfile(QWidget *context, qint64 profileId)
{
    cells::spawn(pushEditor(context, profileId, false, false), QStringLiteral("custom profile"));
}

void fillCustomProfileRoutes(Routes &table)
{
    table.profile.editCustom = [](QWidget *context, const Profile &profile) { openCustomProfile(context, profile.id); };
    table.profile.editCustomInSheet = [](QWidget *context, const Profile &profile) {
        showCustomProfileSheet(context, profile.id);
    };
    // Leaves out the third argument that nameBeforeLeaving passes, so this rename runs with the
    // function's default.
    table.profile.rename = [](QWidget *context, const Profile &profile) {
        cells::spawn(renameProfile(context, profile), QStringLiteral("rename profile"));
    };
    table.profile.addCustom = &openNewCustomProfile;
    table.customProfile.more = [](QWidget *parent, qint64 id) { return makeScreen<MoreSectionsView>(id, parent); };
}
