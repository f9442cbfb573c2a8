#pragma once

// What the start-up error screen shows: the failure and the texts around
// it, in the loaded language. A pure function of its inputs.

#include <QString>

class AppLocalizations;

struct InitErrorContent
{
    QString title;
    QString tip;
    QString errorTitle;
    QString error;
    QString stackTitle;
    QString stack;
    QString clearData;
    QString copy;
    QString exit;
    // Clearing or exiting: Clear data and Exit are disabled, Copy is not.
    bool busy = false;

    friend bool operator==(const InitErrorContent &, const InitErrorContent &) = default;
};

[[nodiscard]] InitErrorContent initErrorContent(const AppLocalizations &texts, const QString &error,
                                                const QString &stack, bool busy);

// The report "Copy" puts on the clipboard: a header line before the error
// and before the stack trace, one blank line between the two.
[[nodiscard]] QString initErrorReport(const QString &error, const QString &stack);
