/*
 * Turns the stored rule providers into what their page shows, and holds the rules for names, URLs
 * and generated labels. ruleProvidersContent() gathers the watched state into one value, and
 * listContent() maps that value and the file times to rows with their menus. The rest work on
 * their arguments alone: reservedLabels() gives the set of names that validateLabel() and
 * uniqueLabel() check against, and batchProviders() extends its own copy of such a set while it
 * names several URLs.
 */
#include "app/views/config/providers/rule_providers_content.h"

#include "app/foundation/records/enum_table.h"
#include "app/foundation/text/text_helpers.h"
#include "app/icons/app_glyphs.h"
#include "app/icons/form_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/icons/tools_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/models/profile.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/clash_providers.h"

#include "platform/cells/cells.h"

#include <QUrl>

namespace ruleproviders {

namespace {

// Counted in UTF-16 code units, as QString::left() does.
constexpr qsizetype kProviderLabelLimit = 64;

ResourceMenuEntry menuEntry(const char *key, const QString &label, const Glyph &glyph, bool danger = false)
{
    return {.key = QString::fromLatin1(key), .label = label, .glyph = glyph, .danger = danger};
}

} // namespace

RuleProvidersContent ruleProvidersContent(cells::Ref &ref)
{
    // Until the list has a value, providers stays empty and loaded stays false. That keeps "not
    // read yet" apart from "none stored".
    const cells::AsyncValue<QList<ClashProvider>> providers = ref.watch(clashProvidersProvider);
    RuleProvidersContent content;
    if (const QList<ClashProvider> *value = providers.valueOrNull()) {
        content.providers = *value;
        content.loaded = true;
    }
    content.loading = ref.watch(loadingProvider(LoadingTag::ruleProviders));
    content.mobile = ref.watch(isMobileViewProvider);
    return content;
}

bool isEditable(const ClashProvider &provider)
{
    return !provider.isRemote() && provider.format != RuleProviderFormat::mrs;
}

QList<ResourceMenuEntry> rowMenu(const ClashProvider &provider, const AppLocalizations &texts)
{
    // The conditions are independent, so entries combine: a remote mrs provider gets Preview,
    // Sync, Options and Delete, a local yaml one Edit, Options and Delete, and a remote yaml one
    // just Sync, Options and Delete.
    QList<ResourceMenuEntry> menu;
    if (isEditable(provider))
        menu.append(menuEntry(entry::edit, texts.edit(), formglyphs::edit()));
    if (provider.format == RuleProviderFormat::mrs)
        menu.append(menuEntry(entry::preview, texts.preview(), AppGlyphs::preview()));
    if (provider.isRemote())
        menu.append(menuEntry(entry::sync, texts.sync(), AppGlyphs::refresh()));
    menu.append(menuEntry(entry::options, texts.options(), toolsglyphs::gear()));
    menu.append(menuEntry(entry::remove, texts.delete_(), kitglyphs::trash(), true));
    return menu;
}

QList<ResourceMenuEntry> addEntries(const AppLocalizations &texts)
{
    return {menuEntry(entry::scratch, texts.startFromScratch(), formglyphs::edit()),
            menuEntry(entry::importUrl, texts.importUrl(), toolsglyphs::openExternal()),
            menuEntry(entry::importFile, texts.importFile(), AppGlyphs::upload())};
}

ResourceListContent listContent(const RuleProvidersContent &content,
                                const QHash<qint64, std::optional<QDateTime>> &updated, const AppLocalizations &texts)
{
    ResourceListContent list{.title = texts.ruleProviders(),
                             .loading = content.loading,
                             .loaded = content.loaded,
                             .addEntries = addEntries(texts),
                             .emptyText = texts.nullTip(texts.ruleProviders()),
                             .illustration = NullStatusIllustration::rules,
                             .mobile = content.mobile};
    for (const ClashProvider &provider : content.providers) {
        // A lookup for an id missing from `updated` yields an empty optional, the same as an entry
        // stored without a time.
        list.rows.append({.id = provider.id,
                          .title = provider.label,
                          .chip = enumName(provider.behavior),
                          .subtitle = provider.isRemote() ? texts.remote() : texts.local(),
                          .trailing = ResourceTrailing::updateTime,
                          .lastUpdate = updated.value(provider.id),
                          .menu = rowMenu(provider, texts)});
    }
    return list;
}

QSet<QString> reservedLabels(const QList<ClashProvider> &providers, const std::optional<ClashProvider> &except)
{
    QSet<QString> labels;
    for (const ClashProvider &provider : providers) {
        // Matched by id, not by label, so a provider being edited may keep its own name while the
        // names of the others stay taken.
        if (!except || provider.id != except->id)
            labels.insert(provider.label);
    }
    return labels;
}

std::optional<QString> validateLabel(const QString &text, const QSet<QString> &taken, bool optional,
                                     const AppLocalizations &texts)
{
    const QString name = text.trimmed();
    // Runs before the taken check, so an optional name left blank passes whatever the set holds.
    if (name.isEmpty())
        return optional ? std::nullopt : std::optional(texts.emptyTip(texts.name()));
    if (taken.contains(name))
        return texts.existsTip(texts.name());
    return std::nullopt;
}

std::optional<QString> validateProviderUrl(const QString &text, const AppLocalizations &texts)
{
    const QString url = text.trimmed();
    if (url.isEmpty())
        return texts.emptyTip(texts.url());
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https"))
        return texts.providerUrlTip();
    return std::nullopt;
}

QString uniqueLabel(const QString &base, const QSet<QString> &taken, const AppLocalizations &texts)
{
    // The cut is made on the base as passed in, before a free label is looked for.
    return uniqueLabelFor(base.left(kProviderLabelLimit), texts.ruleProviders(),
                          [&taken](const QString &label) { return taken.contains(label); });
}

QString urlLabelBase(const QString &url)
{
    return StringExtension::fileStem(StringExtension::urlFileName(url.trimmed()));
}

QList<ClashProvider> batchProviders(const QStringList &urls, QSet<QString> taken, const AppLocalizations &texts)
{
    QList<ClashProvider> providers;
    for (const QString &url : urls) {
        const QString label = uniqueLabel(urlLabelBase(url), taken, texts);
        // Each new label is reserved before the next URL is handled. Two URLs ending in "ads.yaml"
        // would otherwise both be named "ads"; this way the second finds the name taken and gets
        // another. `taken` is a by-value copy, so the caller's set stays as it was.
        taken.insert(label);
        providers.append(ClashProvider::create(label, url.trimmed()));
    }
    return providers;
}

QString deleteQuestion(const QString &label, const QList<Profile> &users, const AppLocalizations &texts)
{
    // With no profile using the provider, the plain question is enough; otherwise the question
    // lists the profiles, separated by commas.
    if (users.isEmpty())
        return texts.deleteTip(label);
    QStringList names;
    for (const Profile &profile : users)
        names.append(profile.realLabel());
    return texts.providerInUse(label, names.join(QStringLiteral(", ")));
}

} // namespace ruleproviders
