#pragma once

// A profile's sniffer section as override entries: eight keys in "Options"
// and the three protocol entries in "Protocols", their labels, descriptions
// and editors, and the quick edit.

#include "app/views/config/override_fields.h"
#include "app/views/config/sniff_content.h"

#include <QString>

#include <memory>
#include <optional>

using SnifferOverrideSpec = OverrideSpec<SnifferOverrideKey, Sniffer>;

// The protocol keys are labelled with their protocol ("TLS") in every
// language.
[[nodiscard]] QString snifferKeyLabel(SnifferOverrideKey key, const AppLocalizations &texts);
// The four toggles and the two domain lists explain themselves; none for
// the others.
[[nodiscard]] std::optional<QString> snifferKeyDescription(SnifferOverrideKey key, const AppLocalizations &texts);
// "Protocols" for a protocol key, else "Options".
[[nodiscard]] QString snifferKeySection(SnifferOverrideKey key, const AppLocalizations &texts);
// The editor of `key`; a protocol key's page writes through `store`.
[[nodiscard]] std::unique_ptr<OverrideField<Sniffer>> snifferField(SnifferOverrideKey key, const SnifferStore &store);

[[nodiscard]] SnifferOverrideSpec profileSnifferSpec(qint64 profileId);
