#pragma once

// The dialog service of the application: every question, notice and failure
// report of state and actions shown in the kit's dialogs and sheets over the
// root navigator (ui::rootNavigator()), the ones screens ask themselves.
// Without a mounted root navigator the dialogs fail at once
// (std::logic_error) and notices are dropped.

#include "app/providers/dialogs.h"

#include <QUrl>

#include <functional>

// Hands a confirmed web link to the system; the default browser by default.
using UrlOpener = std::function<void(const QUrl &url)>;

class DialogService final : public Dialogs
{
public:
    // `opener` null: QDesktopServices::openUrl.
    explicit DialogService(UrlOpener opener = {});

    void showNotifier(const QString &text, MessageLevel level = MessageLevel::info,
                      std::optional<MessageActionState> actionState = std::nullopt) override;
    [[nodiscard]] QCoro::Task<std::optional<bool>> showMessage(MessageDialog dialog) override;
    [[nodiscard]] QCoro::Task<> showFailureDetails(QList<UpdatingMessage> failures) override;
    [[nodiscard]] QCoro::Task<> openUrl(QString url) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> showAgeSecretKeyInput() override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> showUrlInput(QString title, QString value = {}) override;
    [[nodiscard]] QCoro::Task<std::optional<UrlEntry>> showNamedUrlInput(QString title, QString label = {},
                                                                        QString url = {}) override;
    [[nodiscard]] QCoro::Task<std::optional<QList<UrlEntry>>> showNamedUrlsInput(NamedUrlsInput input) override;

private:
    UrlOpener _opener;
};

namespace dialog_service {

// Whether openUrl asks about `url` at all: an http or https link.
[[nodiscard]] bool isWebLink(const QUrl &url);

} // namespace dialog_service
