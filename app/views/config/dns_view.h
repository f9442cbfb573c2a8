#pragma once

// The DNS settings as override entries, in two forms: the general settings'
// nine keys that replace the DNS of every URL and file profile, and every
// key of one profile with its DNS issues and the quick YAML edit.

#include "app/views/config/dns_spec.h"
#include "app/views/config/override_view.h"

class DnsView : public OverrideView<DnsOverrideKey, Dns>
{
public:
    // The general form.
    explicit DnsView(QWidget *parent = nullptr);
    // The form of the profile with this id.
    explicit DnsView(qint64 profileId, QWidget *parent = nullptr);
};

// The general form pushed over `context`.
void showGlobalDns(QWidget *context);
// The profile form pushed over `context`.
void showProfileDns(QWidget *context, qint64 profileId);
