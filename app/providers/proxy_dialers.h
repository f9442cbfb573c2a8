#pragma once

// The dialer links of one custom profile: which proxy or group each custom
// proxy dials through. A proxy without an entry dials directly.

#include "app/foundation/records/collections.h"
#include "app/providers/stored_lists.h"

// Custom-proxy id to the name of the proxy or group it dials through.
using DialerMap = OrderedMap<qint64, QString>;

class ProxyDialers : public StoredCell<DialerMap>
{
public:
    explicit ProxyDialers(qint64 profileId)
        : _profileId(profileId)
    {
    }

    QCoro::Task<DialerMap> build(cells::Ref &ref) override;

    // Links the proxy to `target`, or unlinks it for none.
    void set(qint64 proxyId, const std::optional<QString> &target);
    // Replaces every link of the profile; one batch.
    void setAll(const DialerMap &dialers);

    [[nodiscard]] qint64 profileId() const { return _profileId; }

private:
    qint64 _profileId;
};

extern const cells::NotifierProviderFamily<ProxyDialers, qint64> proxyDialersProvider;
