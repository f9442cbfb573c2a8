/*
 * Instantiates the FileInfo record code that the header declares extern.
 */
#include "app/models/file_info.h"

REC_INSTANTIATE(FileInfo);
