#pragma once

// What a question to the user says: a message dialog and the named-URL
// dialog with batch import. The kit's dialogs show them; the state layer's
// dialog seam passes them through.

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// An error text for a field's text, or none when it is valid.
using InputValidator = std::function<std::optional<QString>(const QString &text)>;

// A piece of a message's body, always shown as plain text. A link piece is
// painted in the theme's primary colour and underlined.
struct MessageSpan
{
    enum class Style { plain, link };

    QString text;
    Style style = Style::plain;

    bool operator==(const MessageSpan &) const = default;
};

// A message dialog: its body, its title and the texts of its buttons (each
// none: the dialog's own default, "Tip", "Confirm" and "Cancel").
struct MessageDialog
{
    QString text;
    std::optional<QString> title;
    std::optional<QString> confirmText;
    std::optional<QString> cancelText;
    // Offers a cancel button, which answers false.
    bool cancelable = true;
    // Closing it otherwise than by a button answers none.
    bool dismissible = true;
    // When set, the body is these pieces in order instead of `text`.
    std::optional<QList<MessageSpan>> spans;

    bool operator==(const MessageDialog &) const = default;
};

// The named-URL dialog with batch import: what already exists and how its
// fields are named and checked.
struct NamedUrlsInput
{
    QString title;
    // URLs the batch parser skips as already present.
    QSet<QString> existingUrls;
    // Replaces the dialog's own URL check.
    InputValidator urlValidator;
    // None: "URL".
    std::optional<QString> urlLabel;
    // None: "One URL per line".
    std::optional<QString> batchTip;
    InputValidator labelValidator;
    // Adds an optional masked field for the age secret key.
    bool withAgeSecretKey = false;
};
