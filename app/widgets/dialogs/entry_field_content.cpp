/*
 * Instantiates the record code for Field, pairing with the header's REC_EXTERN.
 */
#include "app/widgets/dialogs/entry_field_content.h"

REC_INSTANTIATE(Field);
