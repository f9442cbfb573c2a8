#pragma once

// A profile's TUN extras as override entries: two keys beyond the general
// TUN settings, without a quick edit.

#include "app/views/config/override_view.h"

using TunOverrideSpec = OverrideSpec<TunOverrideKey, ProfileTun>;

[[nodiscard]] QString tunKeyLabel(TunOverrideKey key, const AppLocalizations &texts);
[[nodiscard]] std::optional<QString> tunKeyDescription(TunOverrideKey key, const AppLocalizations &texts);
[[nodiscard]] TunOverrideSpec profileTunSpec(qint64 profileId);

class TunView : public OverrideView<TunOverrideKey, ProfileTun>
{
public:
    explicit TunView(qint64 profileId, QWidget *parent = nullptr);
};

// The form pushed over `context`.
void showProfileTun(QWidget *context, qint64 profileId);
