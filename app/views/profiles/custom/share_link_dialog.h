#pragma once

// The dialog in which the user edits one custom proxy as one share link:
// Confirm decodes the link and closes with the proxy's definition; an
// unchanged link closes with nothing; a refused one shows why under the
// field and keeps the dialog.
//
//   auto *dialog = new ShareLinkDialog(link, [](const QString &text) { return decodeOne(text); });
//   const std::optional<JsonMap> definition = co_await showCommonDialog<JsonMap>(dialog, this);

#include "app/foundation/records/json_map.h"
#include "app/widgets/dialogs/dialog.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class Button;
class TextFormField;

// The entered link (trimmed) to the definition it gives; throws with a
// message for the user when it gives none.
using ShareLinkDecode = std::function<QCoro::Task<JsonMap>(const QString &text)>;

class ShareLinkDialog final : public CommonDialog
{
public:
    ShareLinkDialog(QString link, ShareLinkDecode decode, QWidget *parent = nullptr);
    ~ShareLinkDialog() override;

    [[nodiscard]] TextFormField *field() const { return _field; }
    [[nodiscard]] Button *confirmButton() const { return _confirm; }
    [[nodiscard]] bool isBusy() const { return _busy; }
    // The last failure's text; empty when none.
    [[nodiscard]] const QString &errorText() const { return _error; }

    // Confirm: closes with nothing for the unchanged link; otherwise, unless
    // a decode runs, decodes and closes with the definition or shows the
    // failure. Ends when that decode has ended.
    QCoro::Task<> submit();

private:
    static QCoro::Task<> decodeAndClose(QPointer<ShareLinkDialog> self, ShareLinkDecode decode, QString text);
    void setBusy(bool busy);
    void showError(const QString &error);

    QString _link;
    ShareLinkDecode _decode;
    QString _error;
    bool _busy = false;
    TextFormField *_field = nullptr;
    Button *_confirm = nullptr;
};
