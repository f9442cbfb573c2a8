/*
 * Instantiates here the record code the header declares extern.
 */
#include "app/models/clash_config/proxy_dialer.h"

REC_INSTANTIATE(ProxyDialer);
