#pragma once

// The quick editor of the custom-profile forms and lists: their text (YAML,
// or share links) in the full-screen editor over the open sheet, applied
// when the user leaves the page.
//
//   co_await showCustomQuickEdit(this, apply, yamlOf(group), texts.proxyGroupInvalid(),
//                                EditorSchema::proxyGroup, texts.quickEdit());
//
// `apply` reads the edited text and writes it; it throws to refuse it: a
// format error (YamlException, FormatException) shows `invalidText`, any
// other failure its own text, both followed by "Discard the changes?".
// QuickEditCancelled refuses it quietly (the user declined a question of
// the apply step) and keeps the editor open.

#include "app/editor/editor_page.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

class QWidget;

// Thrown by an apply step to keep the editor open without a message.
class QuickEditCancelled : public std::exception
{
public:
    [[nodiscard]] const char *what() const noexcept override { return "quick edit cancelled"; }
};

using QuickEditApply = std::function<QCoro::Task<>(const QString &text)>;

// Pushes the editor on the sheet navigator of `context` (so it covers an
// open sheet); ends when the page closes.
QCoro::Task<> showCustomQuickEdit(QWidget *context, QuickEditApply apply, QString text, QString invalidText,
                                  EditorSchema schema, QString title);

// The editor page's leave question, for a dirty page left with `text`: true
// lets it close (applied, or the change dropped after the question), false
// keeps it open with the edited text.
[[nodiscard]] QCoro::Task<bool> customQuickEditPop(QuickEditApply apply, QString startText, QString invalidText,
                                                   QString text);
