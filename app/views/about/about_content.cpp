/*
 * Gathers the state the about page draws into one comparable value. aboutContent reads it through
 * ref.watch and hands the configured product links to aboutLinks, which turns the usable ones into
 * rows and takes each row's shown text from addressWithoutScheme. The functions after aboutContent
 * keep no state and depend on their arguments only.
 */
#include "app/views/about/about_content.h"

#include "app/models/lookup_endpoints.h"
#include "app/actions/common_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

#include <QLocale>
#include <QUrl>

namespace {

// The name of the loaded locale; empty before one is loaded.
QString aboutLocaleName(const std::optional<QLocale> &locale)
{
    return locale ? locale->name() : QString();
}

} // namespace

AboutContent aboutContent(cells::Ref &ref)
{
    // The select narrows the endpoints watch to the product links, the one part of them used here.
    return {.checking = ref.watch(loadingProvider(LoadingTag::checkUpdate)),
            .version = ref.watch(updateSourceProvider).runningVersion,
            .locale = aboutLocaleName(ref.watch(loadedLocaleProvider)),
            .links = aboutLinks(
                ref.watch(lookupEndpointsProvider.select([](const LookupEndpoints &e) { return e.productLinks; })))};
}

QList<AboutLinkContent> aboutLinks(const ProductLinks &links)
{
    // The order of this array is the order of the rows; a skipped address leaves no gap.
    const std::pair<AboutLinkKind, QString> given[] = {{AboutLinkKind::website, links.website},
                                                       {AboutLinkKind::sourceProject, links.sourceProject},
                                                       {AboutLinkKind::coreProject, links.coreProject},
                                                       {AboutLinkKind::channel, links.channel}};
    QList<AboutLinkContent> out;
    for (const auto &[kind, address] : given) {
        // The trimmed text is what gets parsed, opened and shown, so spaces around a configured
        // address do no harm.
        const QString url = address.trimmed();
        const QUrl parsed(url, QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        // Only web links are offered: any other scheme could start a
        // program or open a local file.
        if (url.isEmpty() || !parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            || parsed.host().isEmpty())
            continue;
        out.append({.kind = kind, .url = url, .shown = addressWithoutScheme(url)});
    }
    return out;
}

QString addressWithoutScheme(const QString &url)
{
    const qsizetype colon = url.indexOf(u':');
    if (colon < 0)
        return url;
    QString rest = url.mid(colon + 1);
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return rest;
}

QString versionLine(const QString &version)
{
    return QStringLiteral("v") + version + QStringLiteral(" · GPL-3.0");
}
