#pragma once

// A profile's NTP settings as override entries, with its NTP issues and the
// quick YAML edit.

#include "app/views/config/ntp_spec.h"
#include "app/views/config/override_view.h"

class NtpView : public OverrideView<NtpOverrideKey, Ntp>
{
public:
    explicit NtpView(qint64 profileId, QWidget *parent = nullptr);
};

// The form pushed over `context`.
void showProfileNtp(QWidget *context, qint64 profileId);
