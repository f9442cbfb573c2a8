/*
 * Turns a card's key into its live values by watching the cells of its group and proxy, and leaves
 * out the pick and the description where the card shows neither.
 */
#include "app/views/shared/proxies/proxy_card_live.h"

#include "app/providers/state/proxy_selection.h"

#include "platform/cells/cells.h"

ProxyCardLive proxyCardLive(cells::Ref &ref, const ProxyCardKey &key)
{
    ProxyCardLive live;
    // Without a selection the optional equals no name, so the card stays unselected.
    live.selected = ref.watch(selectedProxyNameProvider(key.groupName)) == key.proxy.name;
    if (key.groupType == GroupType::URLTest || key.groupType == GroupType::Fallback)
        live.pinned = ref.watch(proxyNameProvider(key.groupName)) == key.proxy.name;
    if (key.cardType == ProxyCardType::expand)
        live.desc = ref.watch(proxyDescProvider(key.proxy));
    // The test URL is part of the key, so one proxy in two groups with different URLs has separate
    // results.
    const DelayKey delayKey{.proxyName = key.proxy.name, .testUrl = key.testUrl};
    live.delay = ref.watch(delayProvider(delayKey));
    live.phase = ref.watch(delayTestPhaseProvider(delayKey));
    return live;
}
