#include "app/models/glyph.h"

REC_INSTANTIATE(Glyph);
