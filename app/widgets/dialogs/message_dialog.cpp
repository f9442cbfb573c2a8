/*
 * Builds the dialogs that can be asked for without a context and awaits their answers. Each show
 * coroutine first resolves a widget to open from through requireRootContext, then fills an options
 * object or a finished CommonDialog and hands it to showCommonDialog, whose optional result goes
 * back to the caller. The message dialog closes through popDialog with a bool, while the URL and
 * key dialogs take the check functions at the end as their validators. A body of spans is turned
 * into HTML by messageSpansHtml and built again whenever the look changes.
 */
#include "app/widgets/dialogs/message_dialog.h"

#include "app/foundation/text/text_helpers.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/profile/subscription_info_view.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include <QLabel>
#include <QVBoxLayout>

#include <stdexcept>

namespace message_dialog_detail {

// Turns the nullable answer of rootDialogContext into a usable pointer or an exception. Its
// callers are coroutines, so the exception is kept in their task and rethrown where that task is
// awaited.
QWidget *requireRootContext()
{
    QWidget *context = rootDialogContext();
    if (!context)
        throw std::logic_error("a dialog was asked for before the root navigator was mounted");
    return context;
}

Button *textButton(const QString &label, std::function<void()> onPressed)
{
    auto *button = new Button(ButtonKind::text);
    button->setLabel(label);
    button->setOnPressed(std::move(onPressed));
    return button;
}

// Handed to the text widgets as a function, so the style is worked out from the theme passed in
// and not fixed beforehand.
ui::TextStyle messageTextStyle(const ui::ThemeContext &theme)
{
    return theme.textTheme.labelLarge;
}

// A body of styled pieces: rich text built from escaped pieces only, its
// link colour taken from the look each time it changes.
class MessageSpansText final : public ui::View
{
public:
    explicit MessageSpansText(QList<MessageSpan> spans)
        : _spans(std::move(spans))
        , _text(new SelectableText(QString(), &messageTextStyle, this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_text);
        // Wrapped text gets taller as it gets narrower, so the layout has to ask for a height at a
        // given width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Set explicitly, as the body is markup in every case and should not depend on Qt guessing
        // the format from the text.
        _text->label()->setTextFormat(Qt::RichText);
        // A link piece is text to read, never a link to follow.
        _text->label()->setOpenExternalLinks(false);
        refresh();
    }

protected:
    void lookChanged() override { refresh(); }

private:
    // The link colour is written into the HTML itself, so a new look reaches it only by generating
    // the whole string again.
    void refresh()
    {
        _text->setText(message_dialog::messageSpansHtml(_spans, look().color(&colour::ColorScheme::primary)));
    }

    // Kept after construction because refresh needs the pieces each time.
    QList<MessageSpan> _spans;
    SelectableText *_text;
};

} // namespace message_dialog_detail

using namespace message_dialog_detail;

QWidget *rootDialogContext()
{
    ui::Navigator *navigator = ui::rootNavigator();
    if (!navigator)
        return nullptr;
    // The first route may exist before it has a page, so both are tested before falling back to
    // the navigator.
    if (ui::Route *first = navigator->firstRoute(); first && first->page())
        return first->page();
    return navigator;
}

CommonDialog *messageDialog(const MessageDialog &message)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *dialog = new CommonDialog;
    // Only an absent title gets the default; a title set to an empty string stays empty.
    dialog->setTitle(message.title.value_or(texts.tip()));
    // The message can be selected and copied, and scrolls beyond 200.
    if (message.spans)
        dialog->setContent(new MessageSpansText(*message.spans));
    else
        dialog->setContent(new SelectableText(message.text, &messageTextStyle));
    dialog->setContentMaxHeight(defaultDialog.messageMaxHeight);
    // Cancel is added before confirm; a message that is not cancelable has the confirm button
    // alone.
    std::vector<QWidget *> actions;
    if (message.cancelable)
        actions.push_back(textButton(message.cancelText.value_or(texts.cancel()), [dialog] { popDialog(dialog, false); }));
    actions.push_back(textButton(message.confirmText.value_or(texts.confirm()), [dialog] { popDialog(dialog, true); }));
    dialog->setActions(actions);
    return dialog;
}

QCoro::Task<std::optional<bool>> showMessageDialog(MessageDialog message)
{
    // Resolved before the dialog is created, so a missing navigator throws without leaving behind
    // a dialog that nobody owns.
    QWidget *context = requireRootContext();
    co_return co_await showCommonDialog<bool>(messageDialog(message), context, message.dismissible);
}

QCoro::Task<std::optional<QString>> showUrlDialog(QString title, QString value)
{
    QWidget *context = requireRootContext();
    InputDialogOptions options;
    options.title = title;
    options.value = value;
    options.label = currentAppLocalizations().url();
    options.maxLength = 2048;
    // With the default value the field starts empty, which this check refuses.
    options.validator = &message_dialog::checkUrlInput;
    co_return co_await showCommonDialog<QString>(new InputDialog(std::move(options)), context);
}

QCoro::Task<std::optional<UrlEntry>> showNamedUrlDialog(QString title, QString label, QString url)
{
    QWidget *context = requireRootContext();
    NamedUrlDialogOptions options;
    options.title = title;
    options.label = label;
    options.url = url;
    // NamedUrlDialog answers with a list even when a single entry is wanted.
    const std::optional<QList<UrlEntry>> entries =
        co_await showCommonDialog<QList<UrlEntry>>(new NamedUrlDialog(std::move(options)), context);
    // No answer and an empty list both become none; the second test also keeps front() from being
    // called on an empty list.
    if (!entries || entries->isEmpty())
        co_return std::nullopt;
    co_return entries->front();
}

QCoro::Task<std::optional<QList<UrlEntry>>> showNamedUrlsDialog(NamedUrlsInput input)
{
    QWidget *context = requireRootContext();
    const AppLocalizations &texts = currentAppLocalizations();
    NamedUrlDialogOptions options;
    options.title = input.title;
    options.urlLabel = input.urlLabel.value_or(texts.url());
    options.batchTip = input.batchTip.value_or(texts.batchUrlInputTip());
    // The input is the coroutine's own copy, so its validators and existing URLs can be moved out.
    options.labelValidator = std::move(input.labelValidator);
    options.urlValidator = std::move(input.urlValidator);
    options.allowBatch = true;
    options.existingUrls = std::move(input.existingUrls);
    options.withAgeSecretKey = input.withAgeSecretKey;
    co_return co_await showCommonDialog<QList<UrlEntry>>(new NamedUrlDialog(std::move(options)), context);
}

QCoro::Task<std::optional<QString>> showAgeSecretKeyDialog()
{
    QWidget *context = requireRootContext();
    const AppLocalizations &texts = currentAppLocalizations();
    InputDialogOptions options;
    options.title = texts.ageEncryptedProfile();
    options.label = texts.ageSecretKey();
    options.validator = &message_dialog::checkAgeSecretKey;
    options.obscureText = true;
    co_return co_await showCommonDialog<QString>(new InputDialog(std::move(options)), context);
}

namespace message_dialog {

std::optional<QString> checkAgeSecretKey(const QString &text)
{
    // Trimming serves the test only: "  " is refused, while " key " is accepted with its spaces.
    if (text.trimmed().isEmpty())
        return currentAppLocalizations().emptyTip(currentAppLocalizations().ageSecretKey());
    return std::nullopt;
}

std::optional<QString> checkUrlInput(const QString &text)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // Emptiness is tested first so that it gets its own message. A single space is not empty and
    // goes on to the URL test.
    if (text.isEmpty())
        return texts.emptyTip(texts.value());
    if (!StringExtension::isUrl(text))
        return texts.urlTip(texts.value());
    return std::nullopt;
}

QString messageSpansHtml(const QList<MessageSpan> &spans, const QColor &linkColor)
{
    // With pre-wrap, line breaks and repeated spaces in the pieces survive, where HTML would
    // collapse them.
    QString html = QStringLiteral("<p style=\"white-space:pre-wrap\">");
    for (const MessageSpan &span : spans) {
        // Escaped before it joins the markup: "a<b" becomes "a&lt;b" and is shown as typed instead
        // of opening a tag.
        const QString text = span.text.toHtmlEscaped();
        // Both places are filled by one arg() call, so a "%1" inside the piece's own text is not
        // replaced. HexRgb writes the colour as #rrggbb, without its alpha.
        if (span.style == MessageSpan::Style::link)
            html += QStringLiteral("<span style=\"color:%1; text-decoration:underline\">%2</span>")
                        .arg(linkColor.name(QColor::HexRgb), text);
        else
            html += text;
    }
    return html + QStringLiteral("</p>");
}

} // namespace message_dialog
