#pragma once

// What the about page shows: whether an update check runs, the running
// version and the product's link rows. Read from the busy flag of the
// check, the update source and the settings document's product links.

#include <QList>
#include <QString>

namespace cells {
class Ref;
} // namespace cells

struct ProductLinks;

enum class AboutLinkKind { website, sourceProject, coreProject, channel };

struct AboutLinkContent
{
    AboutLinkKind kind = AboutLinkKind::website;
    // The address opened.
    QString url;
    // The address shown: without its scheme.
    QString shown;

    friend bool operator==(const AboutLinkContent &, const AboutLinkContent &) = default;
};

struct AboutContent
{
    bool checking = false;
    QString version;
    // The locale whose texts are loaded (its name; empty before one is):
    // the page's texts follow a language switch.
    QString locale;
    // In page order; only addresses that may be opened (http or https).
    QList<AboutLinkContent> links;

    friend bool operator==(const AboutContent &, const AboutContent &) = default;
};

[[nodiscard]] AboutContent aboutContent(cells::Ref &ref);

// The rows of `links`, in page order, leaving out every address that is
// empty or not an http or https link with a host.
[[nodiscard]] QList<AboutLinkContent> aboutLinks(const ProductLinks &links);

// `url` without its scheme and the "//" after it: "https://example.test/x"
// shows as "example.test/x".
[[nodiscard]] QString addressWithoutScheme(const QString &url);

// The hero's line: "v" + the version, then the licence.
[[nodiscard]] QString versionLine(const QString &version);
