#pragma once

// The custom proxies edited as share-link text: every proxy that has a link
// is one line. Reading the edited text matches its lines against the current
// proxies; applying the decoded new lines rebuilds the list so that matched
// proxies keep their identity, a new link named like a proxy whose line was
// removed replaces that proxy in place, other new links become new proxies
// with names that clash with nothing, and proxies without a link keep their
// place after the proxy they followed.

#include "app/models/clash_config/custom_proxy.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

struct ShareLinkLine
{
    // The proxy this line keeps; none for a line that needs decoding.
    std::optional<CustomProxy> kept;
    // 1-based, counting every line of the text, empty ones included.
    int line = 0;
    // The line without the white space around it.
    QString link;

    friend bool operator==(const ShareLinkLine &, const ShareLinkLine &) = default;
};

// Line number to the proxy definitions decoded from that line's link.
using DecodedLinks = QHash<int, QList<JsonMap>>;

class ShareLinkEdit
{
public:
    // `links` holds the share link of each of `proxies`, in the same order;
    // an empty text (or a missing entry) marks a proxy without a link form.
    [[nodiscard]] static ShareLinkEdit read(const QString &text, const QStringList &links,
                                            const QList<CustomProxy> &proxies);
    // The text the editor shows: the non-empty links, one a line.
    [[nodiscard]] static QString textOf(const QStringList &links);

    [[nodiscard]] const QList<CustomProxy> &proxies() const { return _proxies; }
    [[nodiscard]] const QStringList &links() const { return _links; }
    [[nodiscard]] const QList<ShareLinkLine> &lines() const { return _lines; }

    // The lines that keep no proxy, in text order.
    [[nodiscard]] QList<ShareLinkLine> pending() const;
    // Proxy id to link, for every linked proxy no line keeps, in list order.
    [[nodiscard]] OrderedMap<qint64, QString> droppedLinks() const;
    // The new list. `avoid` holds further names no new proxy may take (the
    // group names); `droppedDecodings` maps a dropped proxy's id to the one
    // definition its old link decodes to. Linked proxies that are neither
    // kept nor replaced are left out: the caller deletes them.
    [[nodiscard]] QList<CustomProxy> apply(const DecodedLinks &decoded, const QSet<QString> &avoid,
                                           const QHash<qint64, JsonMap> &droppedDecodings) const;

private:
    [[nodiscard]] QString linkAt(qsizetype index) const;
    [[nodiscard]] QSet<qint64> keptIds() const;

    QList<CustomProxy> _proxies;
    QStringList _links;
    QList<ShareLinkLine> _lines;
};

// New custom proxies (new ids, no order key) from decoded link definitions,
// each named with `linkProxyName` made free among the built-in names,
// `avoid` and the names of `current`.
[[nodiscard]] QList<CustomProxy> importedCustomProxies(const QList<JsonMap> &decoded,
                                                       const QList<CustomProxy> &current,
                                                       const QSet<QString> &avoid);
