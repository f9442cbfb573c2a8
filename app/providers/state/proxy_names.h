#pragma once

// The naming rules every importer of proxies shares: the name a decoded share
// link gives its proxy, the first free variant of a taken name, and the
// numbered copy name of the editor's duplicates.

#include "app/foundation/records/json.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// The built-in policies and "GLOBAL": names no imported proxy is given.
[[nodiscard]] const QStringList &builtInProxyNames();

// The proxy's "name" trimmed; when that is empty or only a dash and digits
// (what links without a name of their own decode to), its "server", else
// its "type".
[[nodiscard]] QString linkProxyName(const Json &proxy);

// `name` when `taken` lacks it, else the first of name-01, name-02, ...,
// name-99, name-100, ... that it lacks. `taken` gains the result.
[[nodiscard]] QString freeProxyName(const QString &name, QSet<QString> &taken);

// `name` + "-" + `number`, the number padded to at least two digits.
[[nodiscard]] QString numberedName(const QString &name, int number);

// A dash and at least two digits at the end of a name: the suffix a numbered
// copy carries, which a copy of a copy replaces.
[[nodiscard]] const QRegularExpression &numberSuffix();

struct ProxyGroup;

// Copies of the groups whose ids are in `ids`, by the id of their source, for
// ProxyGroups::insertAfterEach. Each copy, taken in list order, has a fresh
// id and the first name numberedName(base, n), n = 1, 2, …, that neither a
// built-in policy, one of `proxyNames` (the profile's custom proxies), a
// group nor an earlier copy bears; the base is the name without its
// numberSuffix(). Every other field is the source's.
[[nodiscard]] QHash<qint64, ProxyGroup> duplicatedGroups(const QList<ProxyGroup> &groups, const QSet<qint64> &ids,
                                                         const QStringList &proxyNames);
