/*
 * Starts the sheet as a spawned task and drops its bool result; a null context does nothing.
 */
#include "app/views/profiles/extend/rule_editors.h"

#include "platform/cells/task.h"

namespace extendview {

void openPageInSheet(QWidget *context, PagedSheetBuilder page)
{
    if (!context || !page)
        return;
    cells::spawn(showInSheet<bool>(context, std::move(page)), QStringLiteral("opening a page in a sheet"));
}

} // namespace extendview
