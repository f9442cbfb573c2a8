#pragma once

// The rule providers the application keeps. Custom profiles refer to them
// by label: a new label is carried into the RULE-SET rules of every custom
// profile (nested rule sets too) and into their DNS, fake-IP and sniffer
// overrides, in one transaction with the provider. Global rules keep the
// old label. Provider files are the callers' business.

#include "app/models/rule_provider.h"
#include "app/providers/stored_lists.h"

class ClashProviders : public PositionedList<ClashProvider>
{
public:
    QCoro::Task<QList<ClashProvider>> build(cells::Ref &ref) override;

    // As the other positioned lists, and a held provider with a new label
    // is renamed wherever custom profiles name it.
    void put(const ClashProvider &provider);

protected:
    [[nodiscard]] optimistic::Write upserting(QList<ClashProvider> items) const override;
    [[nodiscard]] optimistic::Write removing(qint64 id) const override;
};

extern const cells::AsyncNotifierProvider<ClashProviders> clashProvidersProvider;
