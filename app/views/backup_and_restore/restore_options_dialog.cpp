/*
 * Builds two tappable rows, each bound to one restore option, and closes the dialog with the
 * option of the row that was tapped.
 */
#include "app/views/backup_and_restore/restore_options_dialog.h"

#include "app/l10n/l10n.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/ui/controls/vstack.h"

RestoreOptionsDialog::RestoreOptionsDialog(QWidget *parent)
    : CommonDialog(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The option is captured by value because the tap comes long after the constructor has
    // returned.
    const auto optionRow = [this](const QString &title, RestoreOption option) {
        return new ListItem(
            ListItemContent{.title = RowText::title(title), .onTap = [this, option] { handleOnTab(option); }});
    };
    _onlyProfiles = optionRow(texts.restoreOnlyConfig(), RestoreOption::onlyProfiles);
    _all = optionRow(texts.restoreAllData(), RestoreOption::all);

    auto *column = new ui::VStack;
    column->add(_onlyProfiles);
    column->add(_all);
    setTitle(texts.restore());
    setContentPadding(QMargins(8, 8, 8, 8));
    setContent(column);
}

// Anything other than `all` gives the profiles row, so a new option would need its own branch
// here.
ListItem *RestoreOptionsDialog::row(RestoreOption option) const
{
    return option == RestoreOption::all ? _all : _onlyProfiles;
}

void RestoreOptionsDialog::handleOnTab(RestoreOption option)
{
    popDialog(this, option);
}
