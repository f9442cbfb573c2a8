/*
 * Ties one provider's row to its data and turns presses and menu choices into commands that open
 * pages, upload, sync or show a dialog. New data, a changed updating flag and a stored probe
 * result all end in `refresh`, which rebuilds the look, the press handler and the menu from the
 * row's fields. Probes run as spawned coroutines numbered by `_generation`, so a late result
 * cannot replace a newer one. The command coroutines take their arguments by value, because the
 * row that started them may be gone before they finish.
 */
#include "app/views/shared/providers/provider_item.h"

#include "app/common/files/app_path.h"
#include "app/common/system/picker.h"
#include "app/icons/app_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/proxies_action.h"
#include "app/providers/app_state_cells.h"
#include "app/editor/editor_page.h"
#include "app/views/shared/providers/edit_provider.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/navigation/widgets_navigation.h"
#include "app/widgets/profile/subscription_info_view.h"
#include "app/widgets/text/text.h"
#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"

#include <QResizeEvent>
#include <QVBoxLayout>


namespace provideritem {

// A column without margins in which the one child fills the widget.
QVBoxLayout *fill(QWidget *host)
{
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QCoro::Task<> pushPage(QWidget *context, QWidget *page)
{
    // The bool that the push yields is dropped; callers only wait for the push to end.
    auto pushing = BaseNavigator::push<bool>(context, page);
    co_await std::move(pushing);
}

QCoro::Task<> openPreview(QPointer<QWidget> context, ExternalProvider provider, ProviderFile kind)
{
    const QString home = co_await appPath().homeDirPath();
    // The row may be destroyed while the home path is awaited. The QPointer is then null, and the
    // container and window below could not be reached.
    if (!context)
        co_return;
    // The callback captures the action itself and not the row, so the page can still dump a rule
    // set after the row has gone.
    RuleSetDump dump = [clash = cells::containerOf(context).read(clashProvidersActionProvider)](QString path) {
        return clash->dumpRuleSet(std::move(path));
    };
    EditorPage *page = makeProviderPreviewPage(context->window(), home, std::move(provider), kind, std::move(dump));
    auto pushing = pushPage(context, page);
    co_await std::move(pushing);
}

QCoro::Task<> openEditor(QPointer<QWidget> context, ExternalProvider provider)
{
    const QString home = co_await appPath().homeDirPath();
    if (!context)
        co_return;
    // Read only after the check above, since the lookup goes through the widget.
    auto proxies = cells::containerOf(context).read(proxiesActionProvider);
    EditorPage *page = makeProviderEditorPage(context->window(), std::move(proxies), home, std::move(provider));
    auto pushing = pushPage(context, page);
    co_await std::move(pushing);
}

// Takes the action instead of a widget, so there is nothing to check after the wait: the shared
// pointer keeps the action alive and the upload goes on even if the row is destroyed.
QCoro::Task<> upload(std::shared_ptr<ProxiesAction> action, ExternalProvider provider)
{
    const QString home = co_await appPath().homeDirPath();
    auto uploading = uploadProviderFile(std::move(action), picker(), home, std::move(provider));
    co_await std::move(uploading);
}

// Uses `context` before the first wait, so it needs no check like the one in `openPreview`.
QCoro::Task<> showSubscription(QPointer<QWidget> context, SubscriptionInfo info)
{
    auto showing = showCommonDialog<bool>(makeSubscriptionInfoDialog(std::move(info)), context);
    co_await std::move(showing);
}

const Glyph &glyphOf(ProviderMenuEntry entry)
{
    switch (entry) {
    case ProviderMenuEntry::edit:
        return AppGlyphs::edit();
    case ProviderMenuEntry::preview:
        return AppGlyphs::preview();
    case ProviderMenuEntry::upload:
        return AppGlyphs::upload();
    case ProviderMenuEntry::sync:
        return AppGlyphs::refresh();
    case ProviderMenuEntry::subscriptionInfo:
        break;
    }
    // Reached by the subscription entry through its `break`; having the return here also gives the
    // function a result on every path.
    return AppGlyphs::usagePie();
}

// Supplies the home folder that `probeProvider` needs. The provider is a by-value parameter and so
// lives in the coroutine frame across both waits.
QCoro::Task<ProviderProbe> probeInHome(std::shared_ptr<ClashProvidersAction> clash, ExternalProvider provider)
{
    const QString home = co_await appPath().homeDirPath();
    auto probing = probeProvider(std::move(clash), home, std::move(provider));
    ProviderProbe probe = co_await std::move(probing);
    co_return probe;
}

} // namespace provideritem

using namespace provideritem;

ProviderItemCommands providerItemCommands()
{
    // Each command is a plain lambda that captures nothing and hands copies to a coroutine, so a
    // running task does not depend on the `ProviderItemCommands` object it was started from.
    ProviderItemCommands commands;
    commands.preview = [](QWidget *context, const ExternalProvider &provider, ProviderFile kind) {
        cells::spawn(openPreview(QPointer<QWidget>(context), provider, kind), QStringLiteral("provider preview"));
    };
    commands.edit = [](QWidget *context, const ExternalProvider &provider) {
        cells::spawn(openEditor(QPointer<QWidget>(context), provider), QStringLiteral("provider editor"));
    };
    commands.upload = [](QWidget *context, const ExternalProvider &provider) {
        // The container is read here, while the row surely exists; the coroutine then works
        // without the widget.
        cells::spawn(upload(cells::containerOf(context).read(proxiesActionProvider), provider),
                     QStringLiteral("provider upload"));
    };
    commands.sync = [](QWidget *context, const ExternalProvider &provider) {
        cells::spawn(syncProvider(cells::containerOf(context).read(proxiesActionProvider), provider),
                     QStringLiteral("provider sync"));
    };
    // The menu offers this entry only for a total above 0, but the command checks just that the
    // info is present, as it dereferences the optional.
    commands.subscriptionInfo = [](QWidget *context, const ExternalProvider &provider) {
        if (provider.subscriptionInfo)
            cells::spawn(showSubscription(QPointer<QWidget>(context), *provider.subscriptionInfo),
                         QStringLiteral("provider subscription"));
    };
    commands.probe = [](QWidget *context, ExternalProvider provider) {
        return probeInHome(cells::containerOf(context).read(clashProvidersActionProvider), std::move(provider));
    };
    return commands;
}

// `_probeKey` is computed from the member `_provider`, because the parameter has already been
// moved from; `_look` must exist before `_region`, which receives it. Setting the key here means
// that a first `setProvider` with the same key starts no second probe. `startProbe` comes last,
// since a probe that ends without waiting calls `refresh` at once and needs a complete row.
ProviderItem::ProviderItem(ExternalProvider provider, ProviderRowContent content, ProviderItemCommands commands,
                           QWidget *parent)
    : ui::View(parent)
    , _provider(std::move(provider))
    , _content(std::move(content))
    , _commands(std::move(commands))
    , _probeKey(providerProbeKey(_provider))
    , _look(new ProviderRow)
    , _region(new ContextMenuRegion(this, std::nullopt, _look))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    provideritem::fill(this)->addWidget(_region);
    refresh();
    startProbe();
}

void ProviderItem::setUpdating(bool updating)
{
    // An unchanged flag returns early, so the menu and press handler are not rebuilt for nothing.
    if (updating == _updating)
        return;
    _updating = updating;
    refresh();
}

void ProviderItem::setProvider(ExternalProvider provider, ProviderRowContent content)
{
    _provider = std::move(provider);
    _content = std::move(content);
    // New content shows at once, whether or not a probe follows. Until a new probe is stored, the
    // row goes on using the kind and remote flag of the last one.
    refresh();
    ProviderProbeKey key = providerProbeKey(_provider);
    if (key == _probeKey)
        return;
    _probeKey = std::move(key);
    startProbe();
}

void ProviderItem::startProbe()
{
    if (!_commands.probe)
        return;
    // Raising `_generation` makes every earlier probe outdated. Without a probe command the count
    // stays as it is, and the row keeps its initial binary result.
    cells::spawn(runProbe(QPointer<ProviderItem>(this), ++_generation, _provider), QStringLiteral("provider probe"));
}

// Only the latest probe of a row still shown is stored, and only when it
// found something new.
QCoro::Task<> ProviderItem::runProbe(QPointer<ProviderItem> self, int generation, ExternalProvider provider)
{
    // A QCoro task starts running when it is called, so this line still executes inside
    // `startProbe` and `self` needs no check yet; after the wait below it does.
    auto probing = self->_commands.probe(self, std::move(provider));
    const ProviderProbe probe = co_await std::move(probing);
    // For example, if the path changes during probe 1, `_generation` becomes 2 and the result of
    // probe 1 is dropped, whichever of the two ends first.
    if (!self || self->_generation != generation || probe == self->_probe)
        co_return;
    self->_probe = probe;
    ++self->_stored;
    self->refresh();
}

std::optional<QList<CommonPopupMenuItem>> ProviderItem::menuItems() const
{
    if (_updating)
        return std::nullopt;
    const AppLocalizations &texts = currentAppLocalizations();
    QList<CommonPopupMenuItem> items;
    // The menu may outlive the row, so each entry holds a QPointer and does nothing once the row
    // is gone. The cast is needed because `run` is not const.
    QPointer<ProviderItem> self(const_cast<ProviderItem *>(this));
    for (const ProviderMenuEntry entry : providerMenuEntries(_provider, _probe.kind, _probe.hasRemote, _updating)) {
        CommonPopupMenuItem item;
        item.label = providerMenuLabel(texts, entry);
        item.icon = glyphOf(entry);
        item.onPressed = [self, entry] {
            if (self)
                self->run(entry);
        };
        items.append(std::move(item));
    }
    return items;
}

void ProviderItem::run(ProviderMenuEntry entry)
{
    // Passes the provider as it is at the time of the press, not as it was when the menu was
    // built; a command left empty is skipped. Preview is handled apart because it also takes the
    // probed kind.
    const auto call = [this](const std::function<void(QWidget *, const ExternalProvider &)> &command) {
        if (command)
            command(this, _provider);
    };
    switch (entry) {
    case ProviderMenuEntry::edit:
        return call(_commands.edit);
    case ProviderMenuEntry::preview:
        if (_commands.preview)
            _commands.preview(this, _provider, _probe.kind);
        return;
    case ProviderMenuEntry::upload:
        return call(_commands.upload);
    case ProviderMenuEntry::sync:
        return call(_commands.sync);
    case ProviderMenuEntry::subscriptionInfo:
        return call(_commands.subscriptionInfo);
    }
}

void ProviderItem::refresh()
{
    _look->setContent(_content, _updating);
    // Stays empty when a press must do nothing, and setting the empty function replaces any
    // earlier handler. A text file also opens the preview on a press, although its menu offers
    // Edit instead.
    std::function<void()> tap;
    // A provider without a path has nothing to preview.
    if (providerOpensOnPress(_probe.kind, _updating) && !_provider.path.value_or(QString()).isEmpty())
        tap = [this] { run(ProviderMenuEntry::preview); };
    _look->setOnTap(std::move(tap));
    _region->setItems(menuItems());
}

bool ProviderItem::event(QEvent *event)
{
    // The base class handles the event first, so the look is told of its new place only after the
    // view has dealt with the change of parent.
    const bool handled = ui::View::event(event);
    if (event->type() == QEvent::ParentChange)
        _look->placeChanged();
    return handled;
}
