/*
 * Lays out the developer page and runs its test tools and account service dialogs. The constructor
 * builds the fixed rows once, then watches the content; each change passes through _setContent(),
 * which sets the switch and lays out the service rows again when their data differ. Taps write
 * through actions and leave the rows alone, so a stored change shows up only by way of the watched
 * cells. The dialogs and storage work are coroutines spawned from row taps, and those that use the
 * view after a wait guard it with a QPointer.
 */
#include "app/views/developer/developer_view.h"

#include "app/screen_support/status_messages.h"
#include "app/l10n/l10n.h"
#include "app/actions/lm_account.h"
#include "app/actions/settings_action.h"
#include "app/providers/settings_cells.h"
#include "app/actions/store_action.h"
#include "app/state/global_state.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/cells/task.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

ListItem *plainRow(const QString &title, std::function<void()> onTap)
{
    return new ListItem(ListItemContent{.title = RowText::title(title), .onTap = std::move(onTap)});
}

} // namespace

DeveloperView::DeveloperView(QWidget *parent)
    : Screen(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The false is only a starting value: _setContent() puts in the watched setting. The handler
    // stores the new state and does not touch the row itself.
    _mode = ListItem::toggle(RowText::title(texts.developerMode()), false,
                             [this](bool on) { action(settingsActionProvider)->setDeveloperMode(on); });

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 0, 16, 20);
    layout->setSpacing(0);
    layout->addWidget(generateSectionV3({_mode}));
    layout->addWidget(generateSectionV3(
        {plainRow(texts.messageTest(), [this] { postTestMessages(); }),
         plainRow(texts.logsTest(), [this] { action(settingsActionProvider)->addTestLogs(); }),
         plainRow(texts.clearData(), [this] { cells::spawn(clearData(), QStringLiteral("clear data")); }),
         plainRow(texts.pruneCache(), [this] { cells::spawn(pruneCache(), QStringLiteral("prune cache")); })},
        texts.options()));
    // The service rows get a container of their own, so _setContent() can empty and refill that
    // layout without disturbing the sections above or the stretch below. Its margins are zero
    // because the column already has the 16 pixel sides.
    auto *service = new QWidget;
    _serviceLayout = new QVBoxLayout(service);
    _serviceLayout->setContentsMargins(0, 0, 0, 0);
    _serviceLayout->setSpacing(0);
    layout->addWidget(service);
    layout->addStretch(1);

    auto *body = new ScrollView;
    body->setWidget(column);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new BaseScaffold(this, texts.developerMode(), new AppBarClearance(nullptr, body)));

    // Comes after the rows and layouts are built because _setContent() uses both _mode and
    // _serviceLayout without a null check.
    watch().part([this](cells::Ref &ref) { _setContent(developerContent(ref)); });
}

void DeveloperView::_setContent(const DeveloperContent &content)
{
    _mode->setValue(content.developerMode);
    // developerMode is left out of the comparison on purpose of layout: flipping the switch must
    // not rebuild the service rows. After such an early return _content keeps the earlier
    // developerMode, so read the switch's state from the new content and not from there.
    if (_content && _content->userService == content.userService && _content->builtAddress == content.builtAddress)
        return;
    _content = content;
    // The rows hold their values: a change lays the section out anew.
    while (QLayoutItem *item = _serviceLayout->takeAt(0)) {
        // takeAt() hands the layout item to the caller, hence the delete below, but the item does
        // not own its widget. The widget goes through deleteLater() so that a row whose handler is
        // still running is not destroyed under it, and hide() takes it off the page until then.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const AppLocalizations &texts = currentAppLocalizations();
    const AccountPortalEndpoints &own = content.userService;
    // An empty value yields a row without a subtitle, as for a site that was not set. The tap
    // handler copies field because it runs long after this lambda has returned.
    const auto row = [this](const QString &title, const QString &value, const char *name, ServiceField field) {
        auto *item = new ListItem(ListItemContent{.title = RowText::title(title),
                                                  .subtitle = value.isEmpty() ? nullptr : RowText::subtitle(value),
                                                  .onTap = [this, field] {
                                                      cells::spawn(_editService(field),
                                                                   QStringLiteral("the account service dialog"));
                                                  }});
        item->setObjectName(QLatin1String(name));
        return item;
    };
    QList<QWidget *> rows{
        row(texts.accountServiceAddress(), serviceAddressText(content), "developerServiceAddress", ServiceField::address)};
    // The site and the support link belong to the user's own address.
    if (!own.apiBase.trimmed().isEmpty()) {
        rows.append(row(texts.accountServiceSite(), own.site.trimmed(), "developerServiceSite", ServiceField::site));
        rows.append(row(texts.accountServiceSupport(), own.support.trimmed(), "developerServiceSupport",
                        ServiceField::support));
    }
    _serviceLayout->addWidget(generateSectionV3(rows, texts.accountService()));
}

// One coroutine serves all three fields: a pointer to member picks the string to edit, and the
// title, hint and validator are chosen to match. The address is the default case, and the two
// links share checkServiceLink().
QCoro::Task<> DeveloperView::_editService(ServiceField field)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QPointer<DeveloperView> self(this);
    // This first read only supplies the dialog's starting text; the value that gets stored is read
    // again after the wait.
    AccountPortalEndpoints service = container().read(lookupEndpointsProvider).accountPortal;
    QString AccountPortalEndpoints::*member = &AccountPortalEndpoints::apiBase;
    QString title = texts.accountServiceAddress();
    QString hint = QStringLiteral("https://portal.example.com/");
    TextFieldValidator validator = &checkServiceAddress;
    if (field != ServiceField::address) {
        member = field == ServiceField::site ? &AccountPortalEndpoints::site : &AccountPortalEndpoints::support;
        title = field == ServiceField::site ? texts.accountServiceSite() : texts.accountServiceSupport();
        hint = QStringLiteral("https://");
        validator = &checkServiceLink;
    }
    // The text is selected on open: what is typed replaces it. Reset (an
    // empty text) clears it; an empty address clears the whole service.
    auto *dialog = new InputDialog({.title = title,
                                    .value = (service.*member).trimmed(),
                                    .hint = hint,
                                    .resetValue = QString(),
                                    .validator = std::move(validator),
                                    .selectAll = true});
    dialog->setObjectName(QStringLiteral("developerServiceDialog"));
    QCoro::Task<std::optional<QString>> asking = showCommonDialog<QString>(dialog, this);
    const std::optional<QString> entered = co_await std::move(asking);
    // The page can be destroyed while the dialog is open, so self is tested before any member is
    // used. A dialog that ends without a value stores nothing, whereas an empty string is a value
    // and goes on to be stored.
    if (!self || !entered)
        co_return;
    // Read afresh so that only the edited field is replaced. If the support link changed while the
    // site dialog was open, storing the earlier copy would put the old link back.
    service = container().read(lookupEndpointsProvider).accountPortal;
    service.*member = *entered;
    try {
        action(lmAccountProvider)->setUserService(service);
    } catch (const LmServiceRefused &) {
        // The dialog's check refuses such an address before it is entered.
    }
}

// Shows one notice per level, each with the level's name in front of the same tip, as in "warning:
// " followed by the tip.
void DeveloperView::postTestMessages()
{
    const QString tip = currentAppLocalizations().messageTestTip();
    const std::pair<const char *, MessageLevel> levels[] = {{"info", MessageLevel::info},
                                                            {"success", MessageLevel::success},
                                                            {"warning", MessageLevel::warning},
                                                            {"error", MessageLevel::error}};
    for (const auto &[name, level] : levels)
        BuildContextExtension::showNotifier(this, QLatin1String(name) + QStringLiteral(": ") + tip, level);
}

QCoro::Task<> DeveloperView::clearData()
{
    const AppLocalizations &texts = currentAppLocalizations();
    // Taken before the first wait and captured by the clearing function below, so the work holds
    // the store itself and does not need the view once it has begun.
    const std::shared_ptr<StoreAction> store = action(storeActionProvider);
    QPointer<DeveloperView> self(this);
    MessageDialog question{.text = texts.confirmClearAllData(), .title = texts.tip(), .confirmText = texts.confirm(),
                           .cancelText = texts.cancel()};
    QCoro::Task<std::optional<bool>> asking = showMessageDialog(std::move(question));
    const std::optional<bool> confirmed = co_await std::move(asking);
    // Comparing the optional with true stops on both an explicit no and a dialog closed without an
    // answer; only a definite yes clears the data.
    if (!self || confirmed != true)
        co_return;
    // Awaited from locals: a temporary of a co_await statement is not safe
    // with this compiler.
    auto clear = [store] { return store->handleClear(); };
    auto clearing = globalState().safeRun(std::move(clear));
    const bool cleared = co_await std::move(clearing);
    (void)cleared;
}

// Runs without a question, unlike clearData(). The local shared pointer lives in the coroutine
// frame and keeps the store alive through the wait, and no member is used afterwards, so no
// QPointer is needed.
QCoro::Task<> DeveloperView::pruneCache()
{
    const std::shared_ptr<StoreAction> store = action(storeActionProvider);
    co_await store->shakingStore();
}
