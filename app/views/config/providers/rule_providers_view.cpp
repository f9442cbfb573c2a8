#include "app/views/config/providers/rule_providers_view.h"

#include "app/common/files/rule_provider_files.h"
#include "app/common/system/picker.h"
#include "app/foundation/text/text_helpers.h"
#include "app/models/profile.h"
#include "app/l10n/l10n.h"
#include "app/editor/editor_page.h"
#include "app/actions/clash_providers_action.h"
#include "app/providers/dialogs.h"
#include "app/state/global_state.h"
#include "app/views/config/providers/rule_provider_dialog.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/resource_list_view.h"
#include "app/widgets/navigation/widgets_navigation.h"

#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ruleproviders;

namespace {

constexpr int kEditorLabelLimit = 64;

QCoro::Task<> pushProviderPage(QPointer<QWidget> context, QWidget *page)
{
    if (!context) {
        delete page;
        co_return;
    }
    auto pushing = BaseNavigator::push<bool>(context, page);
    const std::optional<bool> ignored = co_await std::move(pushing);
    (void)ignored;
}

// Closes the editor only while it is the current page of its navigator.
void closeProviderEditor(QWidget *page)
{
    if (!page)
        return;
    ui::Route *route = ui::Route::of(page);
    if (route && route->navigator() && route->isCurrent())
        route->navigator()->pop();
}

} // namespace

// One open editor: the provider it edits (none: a new one), the text it
// loaded (for the pop question) and the page.
struct ClashProvidersView::EditorSession
{
    std::optional<ClashProvider> provider;
    QString loaded;
    QPointer<QWidget> page;
};

ClashProvidersView::ClashProvidersView(QWidget *parent)
    : Screen(parent)
{
    _view = new ResourceListView({.onAdd = [this](const QString &entry) { add(entry); },
                                  .onTap = [this](qint64 id) { tap(id); },
                                  .onMenu = [this](qint64 id, const QString &entry) { menu(id, entry); },
                                  .onReorder =
                                      [this](int from, int to) {
                                          action(clashProvidersActionProvider)->reorder(from, to);
                                      }},
                                 this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_view);
    watch().part([this](cells::Ref &ref) {
        watchLanguage(ref);
        setContent(ruleProvidersContent(ref));
    });
}

void ClashProvidersView::setContent(const RuleProvidersContent &content)
{
    // A run that ended may have rewritten any file.
    const bool runEnded = _hasContent && _content.loading && !content.loading;
    _content = content;
    _hasContent = true;
    show();
    readTimes(runEnded);
}

void ClashProvidersView::show()
{
    _view->setContent(listContent(_content, _times, currentAppLocalizations()));
}

void ClashProvidersView::readTimes(bool all)
{
    QSet<qint64> present;
    for (const ClashProvider &provider : std::as_const(_content.providers)) {
        present.insert(provider.id);
        const auto it = _timed.constFind(provider.id);
        if (!all && it != _timed.constEnd() && *it == provider)
            continue;
        _timed.insert(provider.id, provider);
        cells::spawn(readTime(provider), u"rule provider file time"_s);
    }
    for (auto it = _timed.begin(); it != _timed.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        _times.remove(it.key());
        it = _timed.erase(it);
    }
}

QCoro::Task<> ClashProvidersView::readTime(ClashProvider provider)
{
    QPointer<ClashProvidersView> self(this);
    auto reading = ClashProviderExt::fileInfo(provider);
    const std::optional<FileInfo> info = co_await std::move(reading);
    // Only the read for the provider's current value counts.
    if (!self || self->_timed.value(provider.id) != provider)
        co_return;
    self->_times.insert(provider.id, info ? info->lastModified : std::nullopt);
    self->show();
}

std::optional<ClashProvider> ClashProvidersView::providerOf(qint64 id) const
{
    for (const ClashProvider &provider : _content.providers) {
        if (provider.id == id)
            return provider;
    }
    return std::nullopt;
}

void ClashProvidersView::add(const QString &entry)
{
    if (entry == QLatin1String(entry::scratch))
        openEditor(std::nullopt);
    else if (entry == QLatin1String(entry::importUrl))
        cells::spawn(importFromUrl(), u"importing rule providers"_s);
    else if (entry == QLatin1String(entry::importFile))
        cells::spawn(importFromFile(), u"importing a rule provider file"_s);
}

void ClashProvidersView::tap(qint64 id)
{
    const std::optional<ClashProvider> provider = providerOf(id);
    if (!provider)
        return;
    if (isEditable(*provider))
        openEditor(*provider);
    else
        openPreview(*provider);
}

void ClashProvidersView::menu(qint64 id, const QString &entry)
{
    const std::optional<ClashProvider> provider = providerOf(id);
    if (!provider)
        return;
    if (entry == QLatin1String(entry::edit))
        openEditor(*provider);
    else if (entry == QLatin1String(entry::preview))
        openPreview(*provider);
    else if (entry == QLatin1String(entry::sync))
        cells::spawn(sync(*provider), u"syncing a rule provider"_s);
    else if (entry == QLatin1String(entry::options))
        cells::spawn(editOptions(*provider), u"rule provider options"_s);
    else if (entry == QLatin1String(entry::remove))
        cells::spawn(remove(*provider), u"deleting a rule provider"_s);
}

QCoro::Task<bool> ClashProvidersView::put(ClashProvider provider, std::optional<ClashProvider> previous,
                                          std::optional<QByteArray> content, bool refresh)
{
    std::shared_ptr<ClashProvidersAction> clash = action(clashProvidersActionProvider);
    const PutProviderOptions options{.content = std::move(content), .previous = std::move(previous), .refresh = refresh};
    auto run = [clash, provider, options]() { return clash->putProvider(provider, options); };
    auto running = globalState().loadingRun(std::move(run), LoadingTag::ruleProviders,
                                            {.title = provider.label, .cells = &container()});
    const std::optional<ClashProvider> stored = co_await std::move(running);
    co_return stored.has_value();
}

QCoro::Task<> ClashProvidersView::importFromUrl()
{
    QPointer<ClashProvidersView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    const QList<ClashProvider> providers = _content.providers;
    QSet<QString> known;
    for (const ClashProvider &provider : providers) {
        if (!provider.url.isEmpty())
            known.insert(provider.url);
    }
    NamedUrlsInput input{
        .title = texts.importUrl(),
        .existingUrls = known,
        .urlValidator = [](const QString &text) { return validateProviderUrl(text, currentAppLocalizations()); },
        .labelValidator =
            [self](const QString &text) -> std::optional<QString> {
            if (!self)
                return std::nullopt;
            return validateLabel(text, reservedLabels(self->_content.providers), true, currentAppLocalizations());
        }};
    auto asking = dialogs().showNamedUrlsInput(std::move(input));
    const std::optional<QList<UrlEntry>> entries = co_await std::move(asking);
    if (!self || !entries || entries->isEmpty())
        co_return;
    const QSet<QString> taken = reservedLabels(self->_content.providers);
    if (entries->size() == 1) {
        const UrlEntry &entry = entries->first();
        QString label = entry.label.trimmed().left(kEditorLabelLimit);
        if (label.isEmpty())
            label = uniqueLabel(urlLabelBase(entry.url), taken, currentAppLocalizations());
        auto putting = self->put(ClashProvider::create(label, entry.url.trimmed()), std::nullopt, std::nullopt);
        const bool stored = co_await std::move(putting);
        (void)stored;
        co_return;
    }
    QStringList urls;
    for (const UrlEntry &entry : *entries)
        urls.append(entry.url);
    const QList<ClashProvider> batch = batchProviders(urls, taken, currentAppLocalizations());
    std::shared_ptr<ClashProvidersAction> clash = self->action(clashProvidersActionProvider);
    auto running = globalState().batchRun(
        batch, [clash](const ClashProvider &provider) -> QCoro::Task<> { co_await clash->putProvider(provider); },
        [](const ClashProvider &provider) { return provider.url; }, LoadingTag::ruleProviders, &self->container());
    co_await std::move(running);
}

QCoro::Task<> ClashProvidersView::importFromFile()
{
    QPointer<ClashProvidersView> self(this);
    auto pick = []() -> QCoro::Task<std::optional<std::pair<QString, QByteArray>>> {
        const std::optional<PickedFile> file = co_await picker().pickerFile();
        if (!file)
            co_return std::nullopt;
        QByteArray bytes = co_await file->readBytes();
        co_return std::pair(file->name, std::move(bytes));
    };
    auto picking = globalState().safeRun(pick);
    const std::optional<std::optional<std::pair<QString, QByteArray>>> picked = co_await std::move(picking);
    if (!self || !picked || !*picked)
        co_return;
    const QString label = uniqueLabel(StringExtension::fileStem((*picked)->first),
                                      reservedLabels(self->_content.providers), currentAppLocalizations());
    auto putting = self->put(ClashProvider::create(label), std::nullopt, (*picked)->second);
    const bool stored = co_await std::move(putting);
    (void)stored;
}

void ClashProvidersView::openEditor(std::optional<ClashProvider> provider)
{
    auto session = std::make_shared<EditorSession>(EditorSession{.provider = std::move(provider)});
    QPointer<ClashProvidersView> self(this);
    EditorPageParams params;
    params.title = session->provider ? session->provider->label : QString();
    params.titleEditable = true;
    params.language = Language::yaml;
    params.schema = EditorSchema::provider;
    params.loader = [session]() -> QCoro::Task<std::optional<QString>> {
        if (!session->provider)
            co_return QString();
        auto reading = ClashProviderExt::content(*session->provider);
        const std::optional<QString> text = co_await std::move(reading);
        session->loaded = text.value_or(QString());
        co_return session->loaded;
    };
    params.onSave = [self, session](QWidget *, const QString &title,
                                    const QString &text) -> std::optional<QCoro::Task<>> {
        if (!self)
            return std::nullopt;
        return self->editorSave(session, title, text);
    };
    params.onPop = [self, session](QWidget *, const QString &title, const QString &text) -> QCoro::Task<bool> {
        if (!self)
            return []() -> QCoro::Task<bool> { co_return true; }();
        return self->editorPop(session, title, text);
    };
    EditorPage *page = makeScreen<EditorPage>(std::move(params), window());
    session->page = page;
    cells::spawn(pushProviderPage(this, page), u"rule provider editor"_s);
}

void ClashProvidersView::openPreview(ClashProvider provider)
{
    std::shared_ptr<ClashProvidersAction> clash = action(clashProvidersActionProvider);
    EditorPageParams params;
    params.title = provider.label;
    params.language = Language::yaml;
    params.schema = EditorSchema::provider;
    params.readOnly = true;
    params.loader = [clash, provider]() -> QCoro::Task<std::optional<QString>> {
        auto reading = clash->previewText(provider);
        co_return co_await std::move(reading);
    };
    EditorPage *page = makeScreen<EditorPage>(std::move(params), window());
    cells::spawn(pushProviderPage(this, page), u"rule provider preview"_s);
}

QCoro::Task<bool> ClashProvidersView::editorPop(std::shared_ptr<EditorSession> session, QString title, QString text)
{
    QPointer<ClashProvidersView> self(this);
    const QString label = session->provider ? session->provider->label : QString();
    if (text == session->loaded && title == label)
        co_return true;
    const AppLocalizations &texts = currentAppLocalizations();
    auto asking = dialogs().showMessage(MessageDialog{.text = texts.saveChanges(), .title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asking);
    if (!answer)
        co_return false;
    if (!*answer || !self)
        co_return true;
    cells::spawn(self->editorSave(session, title, text), u"saving a rule provider"_s);
    co_return false;
}

QCoro::Task<std::optional<QString>> ClashProvidersView::nameDialog(std::optional<ClashProvider> provider)
{
    QPointer<ClashProvidersView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    auto *dialog = new InputDialog({.title = texts.save(),
                                    .label = texts.name(),
                                    .validator =
                                        [self, provider](const QString &text) -> std::optional<QString> {
                                            if (!self)
                                                return std::nullopt;
                                            return validateLabel(text, reservedLabels(self->_content.providers, provider),
                                                                 false, currentAppLocalizations());
                                        },
                                    .maxLength = kEditorLabelLimit});
    auto showing = showCommonDialog<QString>(dialog, this);
    const std::optional<QString> entered = co_await std::move(showing);
    if (!entered || entered->trimmed().isEmpty())
        co_return std::nullopt;
    co_return entered->trimmed();
}

QCoro::Task<> ClashProvidersView::editorSave(std::shared_ptr<EditorSession> session, QString title, QString text)
{
    QPointer<ClashProvidersView> self(this);
    QString name = title.trimmed().left(kEditorLabelLimit);
    if (name.isEmpty()) {
        auto asking = nameDialog(session->provider);
        const std::optional<QString> entered = co_await std::move(asking);
        if (!self || !entered)
            co_return;
        name = *entered;
    }
    const AppLocalizations &texts = currentAppLocalizations();
    // Checked again: another provider may have taken the name meanwhile.
    if (reservedLabels(self->_content.providers, session->provider).contains(name)) {
        auto telling = dialogs().showMessage(
            MessageDialog{.text = texts.existsTip(texts.name()), .title = texts.tip(), .cancelable = false});
        const std::optional<bool> told = co_await std::move(telling);
        (void)told;
        co_return;
    }
    const ClashProvider provider = session->provider
        ? session->provider->copyWith([&](ClashProvider &p) { p.label = name; })
        : ClashProvider::create(name);
    auto putting = self->put(provider, session->provider, text.toUtf8());
    const bool stored = co_await std::move(putting);
    if (!stored || !self)
        co_return;
    // The next question compares against what is stored now.
    session->provider = provider;
    session->loaded = text;
    closeProviderEditor(session->page);
}

QCoro::Task<> ClashProvidersView::sync(ClashProvider provider)
{
    auto putting = put(provider, provider, std::nullopt, true);
    const bool stored = co_await std::move(putting);
    (void)stored;
}

QCoro::Task<> ClashProvidersView::editOptions(ClashProvider provider)
{
    QPointer<ClashProvidersView> self(this);
    auto *dialog = new RuleProviderDialog(provider, reservedLabels(_content.providers, provider));
    auto showing = showCommonDialog<ClashProvider>(dialog, this);
    const std::optional<ClashProvider> changed = co_await std::move(showing);
    if (!self || !changed)
        co_return;
    // Runs even when nothing changed: the action fetches again only for a
    // new file name, which a new URL gives.
    auto putting = self->put(*changed, provider, std::nullopt);
    const bool stored = co_await std::move(putting);
    (void)stored;
}

QCoro::Task<> ClashProvidersView::remove(ClashProvider provider)
{
    QPointer<ClashProvidersView> self(this);
    std::shared_ptr<ClashProvidersAction> clash = action(clashProvidersActionProvider);
    auto finding = globalState().safeRun([clash, provider] { return clash->profilesUsing(provider); });
    const std::optional<QList<Profile>> users = co_await std::move(finding);
    if (!self || !users)
        co_return;
    const AppLocalizations &texts = currentAppLocalizations();
    auto asking = dialogs().showMessage(
        MessageDialog{.text = deleteQuestion(provider.label, *users, texts), .title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asking);
    if (!self || answer != true)
        co_return;
    clash->delProvider(provider);
}
