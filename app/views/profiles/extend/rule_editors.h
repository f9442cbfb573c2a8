#pragma once

// Opening a further page of the extend view's rule routes
// (`routeTable().rules`) in a sheet.

#include "app/widgets/sheets/paged_sheet.h"

namespace extendview {

// Shows the page as a further page of the sheet `context` is in, or in a
// new sheet; fire and forget. Nothing for an empty page.
void openPageInSheet(QWidget *context, PagedSheetBuilder page);

} // namespace extendview
