/*
 * Pairs each REC_EXTERN of the header with its REC_INSTANTIATE; a new record needs both.
 */
#include "app/models/proxies_view_state.h"

REC_INSTANTIATE(GroupsState);
REC_INSTANTIATE(ComputeGroupsState);
REC_INSTANTIATE(ProxiesListState);
REC_INSTANTIATE(ProxiesTabState);
REC_INSTANTIATE(ProxiesTabControllerState);
REC_INSTANTIATE(SelectedProxyState);
REC_INSTANTIATE(ProxyState);
REC_INSTANTIATE(SystemProxySelectorState);
