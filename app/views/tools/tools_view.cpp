/*
 * Builds a scrolling page of titled row groups from a content value and rebuilds it when that
 * value changes. A watched callback computes the content and passes it to setContent, which drops
 * equal values, clears the column and asks makeRow for each row. Rows read _content for the
 * account, switch and language values, so it must be stored before they are made. Taps go out
 * through the route table, the settings and simple-mode actions, or the signOut coroutine; the
 * page itself keeps no edited state.
 */
#include "app/views/tools/tools_view.h"

#include "app/enum/enum_labels.h"
#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/settings_action.h"
#include "app/views/tools/tools_style.h"
#include "app/actions/lm_account.h"
#include "app/actions/lm_simple_mode.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/account_portal/lm_account_item.h"
#include "app/widgets/account_portal/lm_texts.h"

#include "platform/cells/task.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/ui/scope/scopes.h"

#include <QVBoxLayout>

ToolsView::ToolsView(QWidget *parent)
    : Screen(parent)
{
    _body = new ScrollView(nullptr, PageStorage::controllerFor(QStringLiteral("tools"), this));
    _body->setObjectName(QStringLiteral("toolsBody"));
    _column = new QWidget;
    _layout = new QVBoxLayout(_column);
    _layout->setContentsMargins(0, 0, 0, int(defaultToolsPage.bottomGap));
    _layout->setSpacing(0);
    _body->setWidget(_column);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _body), {.title = currentAppLocalizations().tools()});
    root->addWidget(_scaffold);

    // Setting margins replaces all four, so the fixed gap is added again for each inset: an inset
    // of 34 gives 54 at the bottom. The sum is cut to whole pixels.
    onScope<ui::BottomInsetScope>([this](const double &inset) {
        _layout->setContentsMargins(0, 0, 0, int(inset + defaultToolsPage.bottomGap));
    });
    watch().part([this](cells::Ref &ref) { setContent(toolsContent(ref)); });
}

QString ToolsView::sectionTitle(ToolsSectionId id) const
{
    const AppLocalizations &texts = currentAppLocalizations();
    switch (id) {
    case ToolsSectionId::account:
        return lmtext::text(lmtext::kAccountSection);
    case ToolsSectionId::more:
        return texts.more();
    case ToolsSectionId::settings:
        return texts.settings();
    case ToolsSectionId::other:
        return texts.other();
    }
    return {};
}

void ToolsView::setContent(const ToolsContent &content)
{
    // Without _built, a first content equal to a default ToolsContent would count as unchanged and
    // the column would never be laid out.
    if (_built && content == _content)
        return;
    // Compared before _content is overwritten, or the old locale would be lost. Going from "en" to
    // "zh_CN" resets the title; a changed simpleMode flag alone rebuilds just the rows.
    const bool relabel = !_built || content.loadedLocale != _content.loadedLocale;
    _content = content;
    _built = true;
    if (relabel)
        _scaffold->setContent({.title = currentAppLocalizations().tools()});
    // The rows hold their texts and glyphs: a new language or list lays the
    // rows out anew.
    while (QLayoutItem *item = _layout->takeAt(0)) {
        // The trailing stretch is an item without a widget, hence the null check.
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop because the rebuild may have been set off by a
            // row's own handler. Until then the old row is still a child of the column, so it is
            // hidden at once.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt gives up ownership of the item, and deleting the item does not delete its widget.
        delete item;
    }
    for (const ToolsSectionContent &section : _content.sections) {
        QList<QWidget *> rows;
        for (const ToolsRowContent &row : section.rows)
            rows.append(makeRow(row));
        for (QWidget *widget : generateSection(rows, sectionTitle(section.id), section.isFirst))
            _layout->addWidget(widget);
    }
    // Takes up spare height, so a short list stays at the top.
    _layout->addStretch(1);
}

QWidget *ToolsView::makeRow(const ToolsRowContent &row)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *leading = new GlyphIcon(nullptr, row.glyph);
    // Captures by reference because it is called only within makeRow. The inner tap handler
    // outlives this call and therefore copies route.
    const auto open = [&](const QString &title, const QString &subtitle, ToolRoute route) -> QWidget * {
        return ListItem::open(
            RowText::title(title), [this, route] { return routes::toolPage(route, this); }, {.forceFull = true},
            leading, subtitle.isEmpty() ? nullptr : RowText::subtitle(subtitle));
    };
    switch (row.kind) {
    case ToolsRowKind::account:
        // This row takes no leading icon, and the one made above has no parent to free it.
        delete leading;
        return lmAccountItem(_content.account, [this] { cells::spawn(signOut(), QStringLiteral("signing out")); });
    case ToolsRowKind::simpleMode: {
        // The switch alone changes the flag: the row has no tap of its own.
        using lmtext::text;
        auto *toggle = new CommonSwitch(_content.simpleMode, [this](bool on) {
            cells::spawn(action(lmSimpleModeProvider)->update(on), QStringLiteral("simple mode"));
        });
        toggle->setObjectName(QStringLiteral("toolsSimpleModeSwitch"));
        // With a name of its own, the switch is not named by a search through the texts of the
        // surrounding row.
        toggle->setAccessibleName(text(lmtext::kSimpleMode));
        auto *item = new ListItem({.leading = leading,
                                   .title = RowText::title(text(lmtext::kSimpleMode)),
                                   .subtitle = RowText::subtitle(text(lmtext::kSimpleModeDesc)),
                                   .trailing = toggle});
        item->setObjectName(QStringLiteral("toolsSimpleMode"));
        return item;
    }
    case ToolsRowKind::page: {
        // Copied for the tap handler: row refers into _content, which the next setContent
        // replaces.
        const PageLabel label = row.label;
        return ListItem::open(
            RowText::title(::label(label)), [this, label] { return routes::page(label, this); },
            {.forceFull = row.forceFull}, leading);
    }
    case ToolsRowKind::locale:
        // localeText names both the current value and the choices, so no stored locale reads as
        // "Default" in both places.
        return ListItem::options<std::optional<QString>>(
            RowText::title(texts.language()), RowText::subtitle(localeText(_content.locale)), leading,
            texts.language(), localeChoices(), _content.locale, &localeText,
            [this](const std::optional<QString> &locale) { action(settingsActionProvider)->setLocale(locale); });
    case ToolsRowKind::theme:
        return open(texts.theme(), texts.themeDesc(), ToolRoute::theme);
    case ToolsRowKind::backup:
        return open(texts.backupAndRestore(), texts.backupAndRestoreDesc(), ToolRoute::backup);
    case ToolsRowKind::hotKeys:
        return open(texts.hotkeyManagement(), {}, ToolRoute::hotKeys);
    case ToolsRowKind::advanced:
        return open(texts.advancedConfig(), texts.advancedConfigDesc(), ToolRoute::advanced);
    case ToolsRowKind::customResources:
        return open(texts.customProfileResources(), texts.customProfileResourcesDesc(), ToolRoute::customResources);
    case ToolsRowKind::general:
        return open(texts.general(), {}, ToolRoute::general);
    case ToolsRowKind::disclaimer:
        return open(texts.disclaimer(), {}, ToolRoute::disclaimer);
    case ToolsRowKind::developer:
        return open(texts.developerMode(), {}, ToolRoute::developer);
    case ToolsRowKind::about:
        return open(texts.about(), {}, ToolRoute::about);
    }
    return nullptr;
}

QCoro::Task<> ToolsView::signOut()
{
    using lmtext::text;
    // The page may be destroyed while the dialog is open. The account is fetched before the first
    // suspension and held by a shared pointer, so the logout does not depend on the page staying
    // alive.
    const QPointer<ToolsView> self(this);
    const std::shared_ptr<LmAccount> account = action(lmAccountProvider);
    MessageDialog ask{.text = text(lmtext::kSignOutText),
                      .title = text(lmtext::kSignOut),
                      .confirmText = text(lmtext::kSignOutConfirm),
                      .cancelText = text(lmtext::kCancel)};
    const std::optional<bool> answer = co_await showMessageDialog(std::move(ask));
    // An empty answer also differs from true, so closing the dialog without choosing counts as a
    // refusal.
    if (!self || answer != true)
        co_return;
    // The gate replaces this page by the login page: nothing here is touched
    // after the sign-out.
    co_await account->logout();
}
