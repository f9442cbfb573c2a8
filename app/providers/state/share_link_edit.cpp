/*
 * Edits custom proxies as text, one share link per line. `read` pairs each non-blank line with a
 * proxy that has the same link; lines left unpaired are `pending` and must be decoded outside.
 * `apply` then takes those decodings by line number, together with the decodings of the old links
 * from `droppedLinks`, and builds the new list from the snapshot that `read` stored. Nothing here
 * changes that snapshot, so `apply` returns a list and leaves storing it to the caller.
 */
#include "app/providers/state/share_link_edit.h"

#include "app/foundation/base/snowflake.h"
#include "app/providers/state/proxy_names.h"
#include "app/providers/state/unlinked_fields.h"

#include <nlohmann/json.hpp>

namespace share_link_edit_detail {

// Works on a copy, so the decoded map the caller holds keeps its own name.
JsonMap namedDefinition(const JsonMap &decoded, const QString &name)
{
    Json definition = decoded.json();
    definition["name"] = name.toStdString();
    return JsonMap(std::move(definition));
}

QSet<QString> builtInNameSet()
{
    const QStringList &names = builtInProxyNames();
    return QSet<QString>(names.cbegin(), names.cend());
}

} // namespace share_link_edit_detail

using namespace share_link_edit_detail;

ShareLinkEdit ShareLinkEdit::read(const QString &text, const QStringList &links, const QList<CustomProxy> &proxies)
{
    ShareLinkEdit edit;
    edit._proxies = proxies;
    edit._links = links;

    // Link text to the indices of the proxies that have it, in list order;
    // each line takes the first one left.
    QHash<QString, QList<qsizetype>> byLink;
    for (qsizetype i = 0; i < proxies.size(); ++i) {
        const QString link = edit.linkAt(i);
        if (!link.isEmpty())
            byLink[link].append(i);
    }

    const QStringList pieces = text.split(u'\n');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString link = pieces.at(i).trimmed();
        if (link.isEmpty())
            continue;
        ShareLinkLine record{.line = int(i + 1), .link = link};
        const auto found = byLink.find(link);
        // An exhausted list stays in the hash, so finding the link is not enough: `takeFirst`
        // needs a non-empty list.
        if (found != byLink.end() && !found->isEmpty())
            record.kept = proxies.at(found->takeFirst());
        edit._lines.append(std::move(record));
    }
    return edit;
}

QString ShareLinkEdit::textOf(const QStringList &links)
{
    QStringList shown;
    for (const QString &link : links) {
        if (!link.isEmpty())
            shown.append(link);
    }
    return shown.join(u'\n');
}

QString ShareLinkEdit::linkAt(qsizetype index) const
{
    // `links` may be shorter than the proxies; a missing entry reads as empty, which means no link
    // form.
    return index < _links.size() ? _links.at(index) : QString();
}

QSet<qint64> ShareLinkEdit::keptIds() const
{
    QSet<qint64> ids;
    for (const ShareLinkLine &line : _lines) {
        if (line.kept)
            ids.insert(line.kept->id);
    }
    return ids;
}

QList<ShareLinkLine> ShareLinkEdit::pending() const
{
    QList<ShareLinkLine> out;
    for (const ShareLinkLine &line : _lines) {
        if (!line.kept)
            out.append(line);
    }
    return out;
}

// Proxies without a link are skipped: the text never showed them, so their absence from it is no
// removal.
OrderedMap<qint64, QString> ShareLinkEdit::droppedLinks() const
{
    const QSet<qint64> kept = keptIds();
    OrderedMap<qint64, QString> out;
    for (qsizetype i = 0; i < _proxies.size(); ++i) {
        const QString link = linkAt(i);
        if (!link.isEmpty() && !kept.contains(_proxies.at(i).id))
            out.insert(_proxies.at(i).id, link);
    }
    return out;
}

// Runs in two passes: first the kept and new proxies in text order, then the unlinked ones put
// back among them.
QList<CustomProxy> ShareLinkEdit::apply(const DecodedLinks &decoded, const QSet<QString> &avoid,
                                        const QHash<qint64, JsonMap> &droppedDecodings) const
{
    const QSet<qint64> kept = keptIds();

    QHash<QString, CustomProxy> replaceable;
    // Names a new link may not take. Names of dropped linked proxies are left out on purpose,
    // since a new link with such a name replaces that proxy.
    QSet<QString> taken = builtInNameSet() + avoid;
    for (qsizetype i = 0; i < _proxies.size(); ++i) {
        const CustomProxy &proxy = _proxies.at(i);
        if (linkAt(i).isEmpty())
            taken.insert(proxy.name());
        else if (!kept.contains(proxy.id))
            replaceable.insert(proxy.name(), proxy);
    }
    for (const ShareLinkLine &line : _lines) {
        if (line.kept)
            taken.insert(line.kept->name());
    }

    QList<CustomProxy> linked;
    for (const ShareLinkLine &line : _lines) {
        if (line.kept) {
            linked.append(*line.kept);
            continue;
        }
        // A line without an entry in `decoded` yields an empty list and so adds nothing.
        for (const JsonMap &map : decoded.value(line.line)) {
            const QString wanted = linkProxyName(map.json());
            std::optional<CustomProxy> replaced;
            if (!taken.contains(wanted)) {
                const auto found = replaceable.find(wanted);
                if (found != replaceable.end()) {
                    replaced = *found;
                    // Each dropped proxy is replaced at most once. If two new links are both named
                    // "A" and one dropped proxy was "A", the first inherits its id and the second
                    // gets a new one.
                    replaceable.erase(found);
                }
            }
            const QString name = freeProxyName(wanted, taken);
            JsonMap definition = namedDefinition(map, name);
            CustomProxy proxy{.definition = definition};
            if (replaced) {
                const auto old = droppedDecodings.constFind(replaced->id);
                const std::optional<JsonMap> oldDecoding =
                    old == droppedDecodings.cend() ? std::nullopt : std::optional(*old);
                // Without an old decoding, fields the link lacks cannot be told from fields the
                // user removed, so the new definition is used as it is.
                proxy.definition = withUnlinkedFields(definition, oldDecoding, replaced->definition);
                proxy.id = replaced->id;
                for (const ProxyField mark : replaced->emptyOptions) {
                    if (replaced->valueOf(mark).is_null())
                        proxy.emptyOptions.insert(mark);
                }
            } else {
                proxy.id = Snowflake::buildId();
            }
            linked.append(std::move(proxy));
        }
    }

    // Each unlinked proxy stays after the kept proxy it followed; those
    // before any kept proxy stay first.
    QList<CustomProxy> leading;
    // Only kept proxies become anchors. With kept K, unlinked U1, dropped D and unlinked U2 in
    // that order, both U1 and U2 are filed under K and move with it when its line moves.
    QHash<qint64, QList<CustomProxy>> following;
    std::optional<qint64> anchor;
    for (qsizetype i = 0; i < _proxies.size(); ++i) {
        const CustomProxy &proxy = _proxies.at(i);
        if (!linkAt(i).isEmpty()) {
            if (kept.contains(proxy.id))
                anchor = proxy.id;
        } else if (anchor) {
            following[*anchor].append(proxy);
        } else {
            leading.append(proxy);
        }
    }

    QList<CustomProxy> out = leading;
    for (const CustomProxy &proxy : linked) {
        // New and replaced proxies have no entry here, so `take` gives an empty list for them.
        out.append(proxy);
        // A kept id is taken once, so unlinked proxies are never repeated.
        out.append(following.take(proxy.id));
    }
    return out;
}

QList<CustomProxy> importedCustomProxies(const QList<JsonMap> &decoded, const QList<CustomProxy> &current,
                                         const QSet<QString> &avoid)
{
    // Unlike `apply`, every current name is reserved, so an import never replaces an existing
    // proxy.
    QSet<QString> taken = builtInNameSet() + avoid;
    for (const CustomProxy &proxy : current)
        taken.insert(proxy.name());
    QList<CustomProxy> out;
    for (const JsonMap &map : decoded) {
        const QString name = freeProxyName(linkProxyName(map.json()), taken);
        out.append(CustomProxy{.id = Snowflake::buildId(), .definition = namedDefinition(map, name)});
    }
    return out;
}
