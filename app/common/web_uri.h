#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The text as a web address: an http, https or ftp URL with a host, or
// nothing. A user part that holds a bare "@" (a password such as "p@ss")
// still gives the right host: every "@" of the authority before the last one
// is escaped and the text parsed again.
[[nodiscard]] std::optional<QUrl> webUri(const QString &text);
