#pragma once

// The checks a custom profile's rule passes before it is stored, from the
// rule form or from the quick edit's text. Pure; the texts are the user's.

#include "app/models/clash_config/rule.h"

#include <QList>
#include <QString>

#include <optional>

// Why `rule` cannot be stored, or none: its payload's form first, then a
// content the written line would read otherwise (a line break, or a comma
// for a type whose payload cannot hold one), then an empty payload (every
// type but MATCH; not trimmed), then an empty target.
[[nodiscard]] std::optional<QString> ruleSaveError(const Rule &rule);

// The rules of the quick edit's `text` in text order; a line that reads as
// one of `rules` keeps its id. Raises MessageException "Line N: …" at the
// first line that cannot be read, written back as read, or stored.
[[nodiscard]] QList<Rule> quickEditRules(const QString &text, const QList<Rule> &rules);
