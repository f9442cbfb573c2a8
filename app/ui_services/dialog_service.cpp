#include "app/ui_services/dialog_service.h"

#include "app/foundation/text/common_print.h"
#include "app/common/net/http_client.h"
#include "app/ui_services/failure_details_sheet.h"
#include "app/screen_support/status_messages.h"
#include "app/l10n/l10n.h"
#include "app/foundation/records/format_exception.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/sheets/sheet.h"

#include <QDesktopServices>

#include <stdexcept>

namespace dialog_service {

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
    BuildContextExtension::showNotifier(rootDialogContext(), text, level, std::move(actionState));
}

QCoro::Task<std::optional<bool>> DialogService::showMessage(MessageDialog message)
{
    return showMessageDialog(std::move(message));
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
    return showAgeSecretKeyDialog();
}

QCoro::Task<std::optional<QString>> DialogService::showUrlInput(QString title, QString value)
{
    return showUrlDialog(std::move(title), std::move(value));
}

QCoro::Task<std::optional<UrlEntry>> DialogService::showNamedUrlInput(QString title, QString label, QString url)
{
    return showNamedUrlDialog(std::move(title), std::move(label), std::move(url));
}

QCoro::Task<std::optional<QList<UrlEntry>>> DialogService::showNamedUrlsInput(NamedUrlsInput input)
{
    return showNamedUrlsDialog(std::move(input));
}

QCoro::Task<> DialogService::showFailureDetails(QList<UpdatingMessage> failures)
{
    QWidget *context = rootDialogContext();
    if (!context)
        throw std::logic_error("a dialog was asked for before the root navigator was mounted");
    // Built before the await: a lambda in the awaited expression that
    // captured the parameter would share it with the frame unsoundly (GCC 12).
    const QList<UpdatingMessage> items = std::move(failures);
    SheetBuilder builder = [items](QWidget *parent) { return new FailureDetailsSheet(items, parent); };
    // Given in full: GCC 12 cannot default a parameter with an initializer
    // list in a coroutine call.
    const SheetProps props;
    (void)co_await showSheet<bool>(context, std::move(builder), props);
}
