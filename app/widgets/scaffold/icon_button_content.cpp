/*
 * Instantiates the record support code that the header declares with REC_EXTERN.
 */
#include "app/widgets/scaffold/icon_button_content.h"

REC_INSTANTIATE(IconButtonData);
