/*
 * Instantiates the in-memory records that the header declares.
 */
#include "app/models/app_state.h"

REC_INSTANTIATE(Package);
REC_INSTANTIATE(ViewSize);
REC_INSTANTIATE(SystemUiOverlayStyle);
REC_INSTANTIATE(AppState);
REC_INSTANTIATE(NavigationItem);
REC_INSTANTIATE(UpdatingMessage);
