/*
 * Supplies the generic resource page with everything specific to rule providers: reading, menus,
 * imports, preview, options, deletion and the editor's load and store. Single changes go through
 * put(), which runs the action under the ruleProviders loading tag; a batch of URLs uses one batch
 * run, while reordering and deleting call the action directly. File times take their own path:
 * contentChanged() starts a readTime() for each provider that needs one, and the two share the
 * page state's timed and times maps. The page can go away while a coroutine waits, so those that
 * need it afterwards hold a QPointer and test it first.
 */
#include "app/views/config/providers/rule_providers_view.h"

#include "app/actions/clash_providers_action.h"
#include "app/common/files/rule_provider_files.h"
#include "app/foundation/text/text_helpers.h"
#include "app/models/profile.h"
#include "app/state/global_state.h"
#include "app/views/config/providers/rule_provider_dialog.h"
#include "app/views/shared/resources/resource_page_impl.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace ruleproviders;

// Instantiates the page template here, where its implementation header is included.
template class ResourcePage<RuleProviderKind>;

namespace {

constexpr int kEditorLabelLimit = RuleProviderKind::nameLimit;

// Stores through the action under the page's loading run; true when a
// provider came back.
QCoro::Task<bool> put(ClashProvidersView &page, ClashProvider provider, std::optional<ClashProvider> previous,
                      std::optional<QByteArray> content, bool refresh = false)
{
    std::shared_ptr<ClashProvidersAction> clash = page.action(clashProvidersActionProvider);
    const PutProviderOptions options{.content = std::move(content), .previous = std::move(previous), .refresh = refresh};
    // Captures copies, so the action and the provider stay alive for as long as the run holds this
    // function. The provider is copied and not moved because its label is still read for the title
    // below.
    auto run = [clash, provider, options]() { return clash->putProvider(provider, options); };
    auto running = globalState().loadingRun(std::move(run), LoadingTag::ruleProviders,
                                            {.title = provider.label, .cells = &page.container()});
    // `page` is a plain reference and is not touched in this function after the wait. Callers that
    // go on using the page need a guard of their own.
    const std::optional<ClashProvider> stored = co_await std::move(running);
    co_return stored.has_value();
}

// Reads the file time of one provider value and shows it. `timed` holds the value last asked for,
// so if the provider was edited or removed during the read, the comparison fails and the result is
// dropped. A slow read for an old value therefore cannot replace the time of a newer one.
QCoro::Task<> readTime(QPointer<ClashProvidersView> page, ClashProvider provider)
{
    auto reading = ClashProviderExt::fileInfo(provider);
    const std::optional<FileInfo> info = co_await std::move(reading);
    // Only the read for the provider's current value counts.
    if (!page || page->state().timed.value(provider.id) != provider)
        co_return;
    // A file without info is entered with an empty time, so an earlier time does not linger.
    page->state().times.insert(provider.id, info ? info->lastModified : std::nullopt);
    page->show();
}

} // namespace

RuleProviderKind::Content RuleProviderKind::read(cells::Ref &ref)
{
    return ruleProvidersContent(ref);
}

ResourceListContent RuleProviderKind::listContent(const Page &page, const AppLocalizations &texts)
{
    return ruleproviders::listContent(page.content(), page.state().times, texts);
}

// Keeps the file times in step with the list: starts reads for new or changed providers and
// forgets those that are gone.
void RuleProviderKind::contentChanged(Page &page, const Content *previous)
{
    // True just when a loading run has ended. Every time is then read again, because a run can
    // rewrite a file while the provider's record stays equal.
    const bool all = previous && previous->loading && !page.content().loading;
    PageState &state = page.state();
    QSet<qint64> present;
    for (const ClashProvider &provider : page.records()) {
        present.insert(provider.id);
        const auto it = state.timed.constFind(provider.id);
        if (!all && it != state.timed.constEnd() && *it == provider)
            continue;
        // Must be recorded before the read starts, since readTime() drops a result whose provider
        // does not match this entry.
        state.timed.insert(provider.id, provider);
        cells::spawn(readTime(&page, provider), u"rule provider file time"_s);
    }
    for (auto it = state.timed.begin(); it != state.timed.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // The key has to be used before the erase below, which invalidates the iterator and
        // returns the next one.
        state.times.remove(it.key());
        it = state.timed.erase(it);
    }
}

void RuleProviderKind::reorder(Page &page, int from, int to)
{
    page.action(clashProvidersActionProvider)->reorder(from, to);
}

// A remote yaml provider opens as a preview too, although its menu has no Preview entry.
void RuleProviderKind::tap(Page &page, const ClashProvider &provider)
{
    if (isEditable(provider))
        page.openEditor(provider);
    else
        openPreview(page, provider);
}

// Handles the two imports; the scratch key passes through without effect here.
void RuleProviderKind::add(Page &page, const QString &entry)
{
    if (entry == QLatin1String(entry::importUrl))
        cells::spawn(importFromUrl(page), u"importing rule providers"_s);
    else if (entry == QLatin1String(entry::importFile))
        cells::spawn(importFromFile(page), u"importing a rule provider file"_s);
}

// The edit and delete keys match no branch here and do nothing.
void RuleProviderKind::menu(Page &page, const ClashProvider &provider, const QString &entry)
{
    if (entry == QLatin1String(entry::preview))
        openPreview(page, provider);
    else if (entry == QLatin1String(entry::sync))
        cells::spawn(sync(page, provider), u"syncing a rule provider"_s);
    else if (entry == QLatin1String(entry::options))
        cells::spawn(editOptions(page, provider), u"rule provider options"_s);
}

QString RuleProviderKind::taskName(const char *doing)
{
    // `doing` is a Latin-1 verb form: "saving" gives "saving a rule provider".
    return QString::fromLatin1(doing) + u" a rule provider"_s;
}

// Asks for one or more URLs, then stores a single one through put() and several as a batch.
QCoro::Task<> RuleProviderKind::importFromUrl(Page &page)
{
    QPointer<ClashProvidersView> self(&page);
    const AppLocalizations &texts = currentAppLocalizations();
    QSet<QString> known;
    for (const ClashProvider &provider : page.records()) {
        // Local providers have no URL, and an empty string must not count as a known address. This
        // set is a snapshot from before the dialog opens.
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
            // Reads the page's records at each check, so providers added while the dialog is open
            // count as taken. A blank name is allowed because one is generated from the URL
            // afterwards.
            return validateLabel(text, reservedLabels(self->records()), true, currentAppLocalizations());
        }};
    auto asking = showNamedUrlsDialog(std::move(input));
    const std::optional<QList<UrlEntry>> entries = co_await std::move(asking);
    if (!self || !entries || entries->isEmpty())
        co_return;
    // Collected again after the wait, as the list may have changed while the dialog was open.
    const QSet<QString> taken = reservedLabels(self->records());
    if (entries->size() == 1) {
        const UrlEntry &entry = entries->first();
        QString label = entry.label.trimmed().left(kEditorLabelLimit);
        if (label.isEmpty())
            label = uniqueLabel(urlLabelBase(entry.url), taken, currentAppLocalizations());
        auto putting = put(*self, ClashProvider::create(label, entry.url.trimmed()), std::nullopt, std::nullopt);
        const bool stored = co_await std::move(putting);
        (void)stored;
        co_return;
    }
    QStringList urls;
    for (const UrlEntry &entry : *entries)
        urls.append(entry.url);
    // Only the URLs go into a batch; each label is derived from its URL and kept apart from the
    // stored ones and from those earlier in the batch.
    const QList<ClashProvider> batch = batchProviders(urls, taken, currentAppLocalizations());
    std::shared_ptr<ClashProvidersAction> clash = self->action(clashProvidersActionProvider);
    // Each provider is stored by its own putProvider() call, without options, and is identified by
    // its URL within the run.
    auto running = globalState().batchRun(
        batch, [clash](const ClashProvider &provider) -> QCoro::Task<> { co_await clash->putProvider(provider); },
        [](const ClashProvider &provider) { return provider.url; }, LoadingTag::ruleProviders, &self->container());
    co_await std::move(running);
}

QCoro::Task<> RuleProviderKind::importFromFile(Page &page)
{
    QPointer<ClashProvidersView> self(&page);
    auto picking = resourcepage::pickFile();
    const std::optional<std::pair<QString, QByteArray>> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    // The file's stem becomes the label: "ads.yaml" gives "ads", or another free label if that one
    // is taken.
    const QString label = uniqueLabel(StringExtension::fileStem(picked->first), reservedLabels(self->records()),
                                      currentAppLocalizations());
    // Created without a URL, so the picked bytes are passed along as the content.
    auto putting = put(*self, ClashProvider::create(label), std::nullopt, picked->second);
    const bool stored = co_await std::move(putting);
    (void)stored;
}

void RuleProviderKind::openPreview(Page &page, ClashProvider provider)
{
    std::shared_ptr<ClashProvidersAction> clash = page.action(clashProvidersActionProvider);
    EditorPageParams params;
    params.title = provider.label;
    params.language = Language::yaml;
    params.schema = EditorSchema::provider;
    params.readOnly = true;
    // The loader holds copies of the action pointer and the provider, not the page, so it does not
    // depend on the page still being there when the editor calls it.
    params.loader = [clash, provider]() -> QCoro::Task<std::optional<QString>> {
        auto reading = clash->previewText(provider);
        co_return co_await std::move(reading);
    };
    EditorPage *preview = makeScreen<EditorPage>(std::move(params), page.window());
    cells::spawn(resourcepage::pushPage(&page, preview), u"rule provider preview"_s);
}

QCoro::Task<> RuleProviderKind::sync(Page &page, ClashProvider provider)
{
    // The provider is passed as both the new and the previous value, so no field changes; the
    // refresh flag alone asks for a new fetch.
    auto putting = put(page, provider, provider, std::nullopt, true);
    const bool stored = co_await std::move(putting);
    (void)stored;
}

QCoro::Task<> RuleProviderKind::editOptions(Page &page, ClashProvider provider)
{
    QPointer<ClashProvidersView> self(&page);
    // The provider's own label is left out of the taken ones, so confirming without a rename is
    // accepted.
    auto *dialog = new RuleProviderDialog(provider, reservedLabels(page.records(), provider));
    auto showing = showCommonDialog<ClashProvider>(dialog, &page);
    const std::optional<ClashProvider> changed = co_await std::move(showing);
    if (!self || !changed)
        co_return;
    // Runs even when nothing changed: the action fetches again only for a
    // new file name, which a new URL gives.
    auto putting = put(*self, *changed, provider, std::nullopt);
    const bool stored = co_await std::move(putting);
    (void)stored;
}

QCoro::Task<std::optional<QString>> RuleProviderKind::deleteQuestion(Page &page, ClashProvider provider)
{
    QPointer<ClashProvidersView> self(&page);
    std::shared_ptr<ClashProvidersAction> clash = page.action(clashProvidersActionProvider);
    // An empty optional means the users could not be found out, and then no question is returned.
    // An empty list is a real answer: nobody uses the provider, and the plain question follows.
    auto finding = globalState().safeRun([clash, provider] { return clash->profilesUsing(provider); });
    const std::optional<QList<Profile>> users = co_await std::move(finding);
    if (!self || !users)
        co_return std::nullopt;
    // The qualifier is needed: inside this member the bare name would find the member itself, not
    // the free function.
    co_return ruleproviders::deleteQuestion(provider.label, *users, currentAppLocalizations());
}

void RuleProviderKind::remove(Page &page, const ClashProvider &provider)
{
    page.action(clashProvidersActionProvider)->delProvider(provider);
}

void RuleProviderKind::editorParams(EditorPageParams &params)
{
    params.language = Language::yaml;
    params.schema = EditorSchema::provider;
}

QCoro::Task<QString> RuleProviderKind::load(std::optional<ClashProvider> provider)
{
    // A provider that is not stored yet starts with empty text, and content that cannot be read
    // ends up as empty text below as well.
    if (!provider)
        co_return QString();
    auto reading = ClashProviderExt::content(*provider);
    const std::optional<QString> text = co_await std::move(reading);
    co_return text.value_or(QString());
}

InputDialogOptions RuleProviderKind::nameDialog(const AppLocalizations &texts)
{
    return {.label = texts.name()};
}

std::optional<QString> RuleProviderKind::validateName(const QString &text, const QList<ClashProvider> &providers,
                                                      const std::optional<ClashProvider> &except,
                                                      const AppLocalizations &texts)
{
    return validateLabel(text, reservedLabels(providers, except), false, texts);
}

bool RuleProviderKind::nameTaken(const QList<ClashProvider> &providers, const QString &name,
                                 const std::optional<ClashProvider> &except)
{
    // Compares the name exactly as given, whereas validateName() trims it first. " ads" is
    // therefore not taken when "ads" is.
    return reservedLabels(providers, except).contains(name);
}

ClashProvider RuleProviderKind::named(const std::optional<ClashProvider> &provider, const QString &name)
{
    // An existing provider keeps its id and other fields under the new name; without one, a fresh
    // provider is created from the name alone.
    return provider ? provider->copyWith([&](ClashProvider &p) { p.label = name; }) : ClashProvider::create(name);
}

// Saves the editor's text as UTF-8 content. On success it returns the provider as passed in, not
// the value the action gave back; an empty result tells the caller that nothing was stored.
QCoro::Task<std::optional<ClashProvider>> RuleProviderKind::store(Page &page, ClashProvider provider,
                                                                  std::optional<ClashProvider> previous, QString text)
{
    auto putting = put(page, provider, std::move(previous), text.toUtf8());
    const bool stored = co_await std::move(putting);
    if (!stored)
        co_return std::nullopt;
    co_return provider;
}
