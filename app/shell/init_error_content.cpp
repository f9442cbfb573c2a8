/*
 * Gathers the texts of the start-up error screen from the loaded language, passes the failure
 * through unchanged, and builds the plain-text report for copying.
 */
#include "app/shell/init_error_content.h"

#include "app/l10n/l10n.h"

InitErrorContent initErrorContent(const AppLocalizations &texts, const QString &error, const QString &stack,
                                  bool busy)
{
    InitErrorContent content;
    content.title = texts.initFailed();
    content.tip = texts.initFailedTip();
    content.errorTitle = texts.errorDetails();
    content.error = error;
    content.stackTitle = texts.stackTrace();
    content.stack = stack;
    content.clearData = texts.clearData();
    content.copy = texts.copy();
    content.exit = texts.exit();
    content.busy = busy;
    return content;
}

QString initErrorReport(const QString &error, const QString &stack)
{
    // The stack trace ends the report; no newline is added after it.
    return QStringLiteral("=== ERROR ===\n") + error + QStringLiteral("\n\n=== STACK TRACE ===\n") + stack;
}
