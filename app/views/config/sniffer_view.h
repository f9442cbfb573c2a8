#pragma once

// A profile's sniffer settings as override entries, with the protocol pages
// and the quick YAML edit.

#include "app/views/config/override_view.h"
#include "app/views/config/sniffer_spec.h"

class SnifferView : public OverrideView<SnifferOverrideKey, Sniffer>
{
public:
    explicit SnifferView(qint64 profileId, QWidget *parent = nullptr);
};

// The form pushed over `context`.
void showProfileSniffer(QWidget *context, qint64 profileId);
