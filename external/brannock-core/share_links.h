#pragma once

// Share links of proxies (ss, socks5, http, trojan, vmess, vless) to and from
// the configuration's proxy definitions, and the reading of whole
// subscription files into proxy lists.

#include "external/brannock-core/json_types.h"

#include <QByteArray>
#include <QString>

namespace brannock::sharelinks {

// The link of one proxy definition; the empty text for a type without one.
[[nodiscard]] QString encode(const Json &proxy);

// The proxies a text of links gives: one link, several lines of them, or the
// Base64 form of those lines. Unreadable links are skipped.
[[nodiscard]] Json decode(const QString &text);

// The proxies of a file: a YAML configuration's usable "proxies", else its
// text read as links.
[[nodiscard]] Json convertContent(const QByteArray &content);

} // namespace brannock::sharelinks
