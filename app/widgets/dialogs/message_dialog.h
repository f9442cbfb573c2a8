#pragma once

// The kit's questions that need no context from the caller: a message and
// the URL and key entries, each shown over the root navigator (as every
// message of the application is) and answered when it closes.
//
//   const std::optional<bool> confirmed = co_await showMessageDialog({.text = texts.deleteTip()});
//
// With no root navigator mounted each fails at once (std::logic_error): a
// question asked before the window exists is a programming error.

#include "app/models/dialog_requests.h"
#include "app/models/url_entry.h"

#include <QColor>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class CommonDialog;
class QWidget;

// The context every dialog asked without one opens from: the root
// navigator's home page, or the navigator itself before it holds a page;
// null while no root navigator is mounted.
[[nodiscard]] QWidget *rootDialogContext();

// The message dialog of `message`: its body selectable, scrolling beyond
// 200; it closes with true on confirm and false on cancel.
[[nodiscard]] CommonDialog *messageDialog(const MessageDialog &message);

// Shows `message`: true when confirmed, false when cancelled, none when
// dismissed.
[[nodiscard]] QCoro::Task<std::optional<bool>> showMessageDialog(MessageDialog message);

// One URL ("URL", at most 2048 characters), preset to `value`; the text as
// typed, or none.
[[nodiscard]] QCoro::Task<std::optional<QString>> showUrlDialog(QString title, QString value = {});
// One URL with an optional name, both trimmed, or none.
[[nodiscard]] QCoro::Task<std::optional<UrlEntry>> showNamedUrlDialog(QString title, QString label = {},
                                                                     QString url = {});
// One named URL, or many pasted in batch mode, or none.
[[nodiscard]] QCoro::Task<std::optional<QList<UrlEntry>>> showNamedUrlsDialog(NamedUrlsInput input);
// The age secret key of an encrypted profile ("Encrypted profile", masked;
// a blank entry is refused while typing), or none.
[[nodiscard]] QCoro::Task<std::optional<QString>> showAgeSecretKeyDialog();

namespace message_dialog {

// The checks of the age-key field: a blank text is "<Age secret key> cannot
// be empty"; a key with spaces around it passes as it is.
[[nodiscard]] std::optional<QString> checkAgeSecretKey(const QString &text);
// The checks of the URL field, naming it "Value": empty (not trimmed) is
// "cannot be empty", a text that is not a URL "must be a URL".
[[nodiscard]] std::optional<QString> checkUrlInput(const QString &text);
// The rich text of a message body of pieces: each piece's text escaped,
// the link pieces in `linkColor`, underlined.
[[nodiscard]] QString messageSpansHtml(const QList<MessageSpan> &spans, const QColor &linkColor);

} // namespace message_dialog
