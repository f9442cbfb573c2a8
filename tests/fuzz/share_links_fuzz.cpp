// The share-link text of the custom proxies on any text: reading it against
// two linked proxies and one without a link, and applying it with the new
// lines undecoded. A line keeps only a proxy of the list, each proxy at most
// once, and the list it builds holds only proxies of the list.

#include "app/foundation/text/text_helpers.h"
#include "app/providers/state/share_link_edit.h"

#include <QSet>

#include <nlohmann/json.hpp>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", what, text.toUtf8().constData());
    std::abort();
}

CustomProxy proxy(qint64 id, const char *name, const char *type)
{
    CustomProxy p;
    p.id = id;
    p.definition = JsonMap(Json{{"name", name}, {"type", type}, {"server", "192.0.2.1"}, {"port", 1080}});
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 64 * 1024)
        return -1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<CustomProxy> proxies{proxy(1, "a", "ss"), proxy(2, "b", "vmess"), proxy(3, "c", "socks5")};
    const QStringList links{QStringLiteral("ss://YWVzLTEyOC1nY206cA@192.0.2.1:1080#a"),
                            QStringLiteral("vmess://eyJhZGQiOiIxOTIuMC4yLjEifQ"), QString()};
    for (const QString &line : text.split(u'\n'))
        (void)StringExtension::isShareLink(line);
    const ShareLinkEdit edit = ShareLinkEdit::read(text, links, proxies);
    QSet<qint64> kept;
    for (const ShareLinkLine &line : edit.lines()) {
        if (!line.kept)
            continue;
        if (line.kept->id < 1 || line.kept->id > 3)
            fail("a line keeps a proxy that is not in the list", text);
        if (kept.contains(line.kept->id))
            fail("two lines keep the same proxy", text);
        kept.insert(line.kept->id);
    }
    (void)edit.pending();
    (void)edit.droppedLinks();
    for (const CustomProxy &p : edit.apply({}, {}, {})) {
        if (p.id < 1 || p.id > 3)
            fail("the applied list holds a proxy that is not in the list", text);
    }
    return 0;
}
