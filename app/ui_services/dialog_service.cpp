#include "app/ui_services/dialog_service.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/text_helpers.h"
#include "app/common/net/http_client.h"
#include "app/ui_services/failure_details_sheet.h"
#include "app/screen_support/status_messages.h"
#include "app/l10n/l10n.h"
#include "app/foundation/records/format_exception.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/profile/subscription_info_view.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include <QDesktopServices>
#include <QLabel>
#include <QVBoxLayout>

#include <stdexcept>

namespace dialog_service_detail {

// The root navigator's home page, the context every dialog and sheet of the
// service opens from.
QWidget *rootPage()
{
    ui::Navigator *navigator = ui::rootNavigator();
    if (!navigator)
        return nullptr;
    if (ui::Route *first = navigator->firstRoute(); first && first->page())
        return first->page();
    return navigator;
}

// The same, for what cannot go without it.
QWidget *requireRootPage()
{
    QWidget *page = rootPage();
    if (!page)
        throw std::logic_error("a dialog was asked for before the root navigator was mounted");
    return page;
}

Button *textButton(const QString &label, std::function<void()> onPressed)
{
    auto *button = new Button(ButtonKind::text);
    button->setLabel(label);
    button->setOnPressed(std::move(onPressed));
    return button;
}

constexpr int kMessageMaxHeight = 200;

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
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        _text->label()->setTextFormat(Qt::RichText);
        // A link piece is text to read, never a link to follow.
        _text->label()->setOpenExternalLinks(false);
        refresh();
    }

protected:
    void lookChanged() override { refresh(); }

private:
    void refresh()
    {
        _text->setText(dialog_service::messageSpansHtml(_spans, look().color(&colour::ColorScheme::primary)));
    }

    QList<MessageSpan> _spans;
    SelectableText *_text;
};

CommonDialog *messageDialogOf(const MessageDialog &message)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *dialog = new CommonDialog;
    dialog->setTitle(message.title.value_or(texts.tip()));
    // The message can be selected and copied, and scrolls beyond 200.
    if (message.spans)
        dialog->setContent(new MessageSpansText(*message.spans));
    else
        dialog->setContent(new SelectableText(message.text, &messageTextStyle));
    dialog->setContentMaxHeight(kMessageMaxHeight);
    std::vector<QWidget *> actions;
    if (message.cancelable)
        actions.push_back(textButton(message.cancelText.value_or(texts.cancel()), [dialog] { popDialog(dialog, false); }));
    actions.push_back(textButton(message.confirmText.value_or(texts.confirm()), [dialog] { popDialog(dialog, true); }));
    dialog->setActions(actions);
    return dialog;
}

} // namespace dialog_service_detail

using namespace dialog_service_detail;

namespace dialog_service {

CommonDialog *messageDialog(const MessageDialog &message)
{
    return messageDialogOf(message);
}

std::optional<QString> checkAgeSecretKey(const QString &text)
{
    if (text.trimmed().isEmpty())
        return currentAppLocalizations().emptyTip(currentAppLocalizations().ageSecretKey());
    return std::nullopt;
}

std::optional<QString> checkUrlInput(const QString &text)
{
    const AppLocalizations &texts = currentAppLocalizations();
    if (text.isEmpty())
        return texts.emptyTip(texts.value());
    if (!StringExtension::isUrl(text))
        return texts.urlTip(texts.value());
    return std::nullopt;
}

QString messageSpansHtml(const QList<MessageSpan> &spans, const QColor &linkColor)
{
    QString html = QStringLiteral("<p style=\"white-space:pre-wrap\">");
    for (const MessageSpan &span : spans) {
        const QString text = span.text.toHtmlEscaped();
        if (span.style == MessageSpan::Style::link)
            html += QStringLiteral("<span style=\"color:%1; text-decoration:underline\">%2</span>")
                        .arg(linkColor.name(QColor::HexRgb), text);
        else
            html += text;
    }
    return html + QStringLiteral("</p>");
}

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

} // namespace dialog_service

DialogService::DialogService(UrlOpener opener)
    : _opener(std::move(opener))
{
    if (!_opener)
        _opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

void DialogService::showNotifier(const QString &text, MessageLevel level, std::optional<MessageActionState> actionState)
{
    // Without a root page the notice is logged and dropped there.
    BuildContextExtension::showNotifier(rootPage(), text, level, std::move(actionState));
}

QCoro::Task<std::optional<bool>> DialogService::showMessage(MessageDialog message)
{
    QWidget *context = requireRootPage();
    co_return co_await showCommonDialog<bool>(messageDialogOf(message), context, message.dismissible);
}

QCoro::Task<> DialogService::openUrl(QString url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        throw FormatException(QStringLiteral("not a URL: ") + parsed.errorString());
    // Only web links reach the browser; any other scheme could start a
    // program or open a local file, so it is neither asked about nor opened.
    if (!dialog_service::isWebLink(parsed)) {
        commonPrint().log(QStringLiteral("openUrl: not a web link, not opened: ") + maskedUrl(parsed),
                          LogLevel::warning);
        co_return;
    }
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog question;
    question.text = url;
    question.title = texts.externalLink();
    question.confirmText = texts.go();
    if (co_await showMessage(question) == true)
        _opener(parsed);
}

QCoro::Task<std::optional<QString>> DialogService::showAgeSecretKeyInput()
{
    QWidget *context = requireRootPage();
    const AppLocalizations &texts = currentAppLocalizations();
    InputDialogOptions options;
    options.title = texts.ageEncryptedProfile();
    options.label = texts.ageSecretKey();
    options.validator = &dialog_service::checkAgeSecretKey;
    options.obscureText = true;
    co_return co_await showCommonDialog<QString>(new InputDialog(std::move(options)), context);
}

QCoro::Task<std::optional<QString>> DialogService::showUrlInput(QString title, QString value)
{
    QWidget *context = requireRootPage();
    InputDialogOptions options;
    options.title = title;
    options.value = value;
    options.label = currentAppLocalizations().url();
    options.maxLength = 2048;
    options.validator = &dialog_service::checkUrlInput;
    co_return co_await showCommonDialog<QString>(new InputDialog(std::move(options)), context);
}

QCoro::Task<std::optional<UrlEntry>> DialogService::showNamedUrlInput(QString title, QString label, QString url)
{
    QWidget *context = requireRootPage();
    NamedUrlDialogOptions options;
    options.title = title;
    options.label = label;
    options.url = url;
    const std::optional<QList<UrlEntry>> entries =
        co_await showCommonDialog<QList<UrlEntry>>(new NamedUrlDialog(std::move(options)), context);
    if (!entries || entries->isEmpty())
        co_return std::nullopt;
    co_return entries->front();
}

QCoro::Task<std::optional<QList<UrlEntry>>> DialogService::showNamedUrlsInput(NamedUrlsInput input)
{
    QWidget *context = requireRootPage();
    const AppLocalizations &texts = currentAppLocalizations();
    NamedUrlDialogOptions options;
    options.title = input.title;
    options.urlLabel = input.urlLabel.value_or(texts.url());
    options.batchTip = input.batchTip.value_or(texts.batchUrlInputTip());
    options.labelValidator = std::move(input.labelValidator);
    options.urlValidator = std::move(input.urlValidator);
    options.allowBatch = true;
    options.existingUrls = std::move(input.existingUrls);
    options.withAgeSecretKey = input.withAgeSecretKey;
    co_return co_await showCommonDialog<QList<UrlEntry>>(new NamedUrlDialog(std::move(options)), context);
}

QCoro::Task<> DialogService::showFailureDetails(QList<UpdatingMessage> failures)
{
    QWidget *context = requireRootPage();
    // Built before the await: a lambda in the awaited expression that
    // captured the parameter would share it with the frame unsoundly (GCC 12).
    const QList<UpdatingMessage> items = std::move(failures);
    SheetBuilder builder = [items](QWidget *parent) { return new FailureDetailsSheet(items, parent); };
    // Given in full: GCC 12 cannot default a parameter with an initializer
    // list in a coroutine call.
    const SheetProps props;
    (void)co_await showSheet<bool>(context, std::move(builder), props);
}
