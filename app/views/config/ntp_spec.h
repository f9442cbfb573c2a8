#pragma once

// A profile's NTP section as override entries: six keys in one section,
// their labels, descriptions and editors, and the quick edit.

#include "app/views/config/override_fields.h"

#include <QString>

#include <memory>
#include <optional>

using NtpOverrideSpec = OverrideSpec<NtpOverrideKey, Ntp>;

[[nodiscard]] QString ntpKeyLabel(NtpOverrideKey key, const AppLocalizations &texts);
// Status, dialer proxy and write to system explain themselves; none for the
// others.
[[nodiscard]] std::optional<QString> ntpKeyDescription(NtpOverrideKey key, const AppLocalizations &texts);
[[nodiscard]] std::unique_ptr<OverrideField<Ntp>> ntpField(NtpOverrideKey key);

[[nodiscard]] NtpOverrideSpec profileNtpSpec(qint64 profileId);
