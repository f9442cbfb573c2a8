/*
 * Connects the editor page to a provider's text: loading it, saving it through the core, asking
 * about unsaved changes, and a read-only preview. The editor's callbacks share one
 * ProviderEditSession, whose remembered text decides whether leaving needs a question. A save
 * passes through the global guarded run to sideLoadProvider, then asks for the groups again and
 * closes the page. The free coroutines take their arguments by value, so what they use lives in
 * their own frames while they are suspended.
 */
#include "app/views/shared/providers/edit_provider.h"

#include "app/l10n/l10n.h"
#include "app/editor/editor_page.h"
#include "app/actions/proxies_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/state/global_state.h"
#include "app/views/shared/providers/provider_commands.h"
#include "app/views/shared/providers/provider_file.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include <QPointer>

namespace editprovider {

QCoro::Task<> sideLoadText(std::shared_ptr<ProxiesAction> action, QString home, ExternalProvider provider,
                           QString text)
{
    // sideLoadProvider takes the action by reference; the shared pointer held in this frame keeps
    // it valid until the load ends.
    auto loading = sideLoadProvider(*action, std::move(home), std::move(provider), text.toUtf8());
    co_await std::move(loading);
}

QCoro::Task<std::optional<QString>> previewText(QString home, QString path, ProviderFile kind, RuleSetDump dump)
{
    auto reading = providerPreviewText(std::move(home), std::move(path), kind, std::move(dump));
    QString text = co_await std::move(reading);
    co_return std::optional<QString>(std::move(text));
}

QCoro::Task<> saveText(std::shared_ptr<ProviderEditSession> session, QString text)
{
    auto saving = session->save(std::move(text));
    co_await std::move(saving);
}

} // namespace editprovider

ProviderEditSession::ProviderEditSession(std::shared_ptr<ProxiesAction> action, QString home,
                                         ExternalProvider provider, std::function<void()> close)
    : _action(std::move(action))
    , _home(std::move(home))
    , _provider(std::move(provider))
    , _close(std::move(close))
{
}

QCoro::Task<std::optional<QString>> ProviderEditSession::load()
{
    // Holds the session through the suspension, as the page whose callbacks own it may go away
    // meanwhile.
    auto self = shared_from_this();
    auto reading = readProviderText(_home, _provider.path.value_or(QString()));
    QString text = co_await std::move(reading);
    _loaded = text;
    co_return std::optional<QString>(std::move(text));
}

QCoro::Task<bool> ProviderEditSession::save(QString text)
{
    auto self = shared_from_this();
    // Captures copies instead of this, and sideLoadText copies them again into its frame, so the
    // work depends on neither the session nor this lambda.
    std::function<QCoro::Task<>()> store = [action = _action, home = _home, provider = _provider, text] {
        return editprovider::sideLoadText(action, home, provider, text);
    };
    SafeRunOptions options;
    options.silence = false;
    auto run = globalState().safeRun(std::move(store), std::move(options));
    const bool stored = co_await std::move(run);
    // On failure close is not called, so the edited text stays open.
    if (!stored)
        co_return false;
    _action->updateGroupsDebounce();
    if (_close)
        _close();
    co_return true;
}

QCoro::Task<bool> ProviderEditSession::pop(QString text)
{
    auto self = shared_from_this();
    // Without a finished load there is nothing to compare with; text changed and then typed back
    // to its loaded form also counts as unchanged.
    if (!_loaded || *_loaded == text)
        co_return true;
    MessageDialog dialog;
    dialog.text = currentAppLocalizations().saveChanges();
    dialog.title = _provider.name;
    auto asking = showMessageDialog(std::move(dialog));
    const std::optional<bool> answer = co_await std::move(asking);
    // The optional is tested before its value because dismissing and Cancel differ: no value gives
    // false here, a held false gives true below.
    if (!answer)
        co_return false;
    if (!*answer)
        co_return true;
    auto saving = save(std::move(text));
    co_await std::move(saving);
    // False even after a successful save: save has already called close, and true would allow a
    // second one.
    co_return false;
}

EditorPage *makeProviderPreviewPage(QWidget *parent, QString home, ExternalProvider provider, ProviderFile kind,
                                    RuleSetDump dump)
{
    EditorPageParams params;
    params.title = provider.name;
    params.language = Language::yaml;
    params.schema = EditorSchema::provider;
    params.readOnly = true;
    params.loader = [home = std::move(home), path = provider.path.value_or(QString()), kind,
                     dump = std::move(dump)]() { return editprovider::previewText(home, path, kind, dump); };
    return makeScreen<EditorPage>(std::move(params), parent);
}

EditorPage *makeProviderEditorPage(QWidget *parent, std::shared_ptr<ProxiesAction> action, QString home,
                                   ExternalProvider provider)
{
    // An empty holder comes first, because close needs the page while the page's callbacks need
    // the session. It is filled after makeScreen. The QPointer owns nothing and turns null when
    // the page is destroyed, so page, session and close form no owning cycle.
    auto page = std::make_shared<QPointer<EditorPage>>();
    // Closes the page only while it is the current one of its navigator.
    auto close = [page] {
        if (!*page)
            return;
        ui::Route *route = ui::Route::of(*page);
        if (route && route->navigator() && route->isCurrent())
            route->navigator()->pop();
    };
    auto session = std::make_shared<ProviderEditSession>(std::move(action), std::move(home), provider, close);
    EditorPageParams params;
    params.title = provider.name;
    params.language = Language::yaml;
    params.schema = EditorSchema::provider;
    params.loader = [session] { return session->load(); };
    params.onSave = [session](QWidget *, const QString &, const QString &text) -> std::optional<QCoro::Task<>> {
        return editprovider::saveText(session, text);
    };
    params.onPop = [session](QWidget *, const QString &, const QString &text) { return session->pop(text); };
    *page = makeScreen<EditorPage>(std::move(params), parent);
    return *page;
}
