/*
 * Turns the settings state into what the backup page shows, and supplies its dialogs with labels,
 * options and input checks. The functions that take a Ref read through watch, so their caller
 * follows the values they touch; the others depend on their arguments, the model's default and the
 * current language.
 */
#include "app/views/backup_and_restore/backup_and_restore_content.h"

#include "app/foundation/text/text_helpers.h"
#include "app/l10n/l10n.h"
#include "app/models/dav_props.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/dialogs/dialog.h"

#include "platform/cells/cells.h"

BackupAndRestoreContent backupAndRestoreContent(cells::Ref &ref)
{
    BackupAndRestoreContent content;
    // With no account the default remote stays: not bound, both strings empty.
    if (const std::optional<DAVProps> props = ref.watch(davSettingProvider))
        content.remote = {.bound = true, .user = props->user, .fileName = props->fileName};
    content.loading = ref.watch(loadingProvider(LoadingTag::backup_restore));
    return content;
}

RestoreStrategyContent restoreStrategyContent(cells::Ref &ref)
{
    const RestoreStrategy strategy =
        ref.watch(appSettingProvider.select([](const AppSettingProps &p) { return p.restoreStrategy; }));
    return {.strategy = strategy, .label = restoreStrategyLabel(strategy)};
}

std::optional<DAVProps> davConnectionSettings(cells::Ref &ref)
{
    return ref.watch(davSettingProvider);
}

QString defaultBackupFileName()
{
    // Read from a fresh DAVProps, so the dialog's Reset and the model cannot drift apart.
    return DAVProps{}.fileName;
}

QString restoreStrategyLabel(RestoreStrategy strategy)
{
    const AppLocalizations &texts = currentAppLocalizations();
    switch (strategy) {
    case RestoreStrategy::compatible:
        return texts.restoreStrategyCompatible();
    case RestoreStrategy::override:
        return texts.restoreStrategyOverride();
    }
    // Reached only by a value outside the two cases. There is no default case, so a compiler can
    // warn when a new strategy is left out.
    return {};
}

InputDialogOptions backupFileNameDialog(const QString &fileName)
{
    return {.title = currentAppLocalizations().file(),
            .value = fileName,
            .resetValue = defaultBackupFileName(),
            .maxLength = kBackupFileNameMaxLength};
}

std::optional<QString> davAddressError(const QString &address)
{
    // An empty address and a malformed one get the same message; no value means accepted.
    if (!address.isEmpty() && StringExtension::isUrl(address))
        return std::nullopt;
    return currentAppLocalizations().addressTip();
}

std::optional<QString> davAccountError(const QString &account)
{
    if (!account.isEmpty())
        return std::nullopt;
    const AppLocalizations &texts = currentAppLocalizations();
    return texts.emptyTip(texts.account());
}

std::optional<QString> davPasswordError(const QString &password)
{
    // Only an empty password is refused; spaces count as characters.
    if (!password.isEmpty())
        return std::nullopt;
    const AppLocalizations &texts = currentAppLocalizations();
    return texts.emptyTip(texts.password());
}
