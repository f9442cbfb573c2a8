/*
 * Builds the content of the tools page as plain values: its sections and rows in display order,
 * and the texts of the language and account rows. toolsContent reads its inputs with ref.watch, so
 * the caller's ref depends on the settings, the navigation items, the loaded locale and the
 * account. The account and page sections appear only when there is something to put in them; the
 * settings and the closing section are always there.
 */
#include "app/views/tools/tools_content.h"

#include "app/icons/tools_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale_text.h"
#include "app/models/app_state.h"
#include "app/models/shell_state.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/navigation_state.h"
#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/actions/lm_simple_mode.h"
#include "app/icons/app_glyphs.h"
#include "app/widgets/account_portal/lm_format.h"
#include "app/widgets/account_portal/lm_texts.h"

#include "platform/cells/cells.h"

#include <QLocale>

namespace {

// The name of the loaded locale; empty before one is loaded.
QString localeName(const std::optional<QLocale> &locale)
{
    return locale ? locale->name() : QString();
}

ToolsRowContent row(ToolsRowKind kind, const Glyph &glyph)
{
    return {.kind = kind, .glyph = glyph};
}

} // namespace

ToolsContent toolsContent(cells::Ref &ref)
{
    namespace g = toolsglyphs;
    const auto settings = ref.watch(appSettingProvider);
    const MoreToolsSelectorState more = ref.watch(moreToolsSelectorStateProvider);

    ToolsContent content;
    content.locale = settings.locale;
    content.loadedLocale = localeName(ref.watch(loadedLocaleProvider));
    // Until the account is set up, only this one field of its state is watched. After that
    // toolsAccountItem watches the whole state, so other account changes count as well.
    if (ref.watch(lmAccountStateProvider.select(&LmAccountState::setUp))) {
        content.account = toolsAccountItem(ref);
        content.simpleMode = ref.watch(lmSimpleModeFlagProvider);
        content.sections.append({.id = ToolsSectionId::account,
                                 .rows = {{.kind = ToolsRowKind::account},
                                          row(ToolsRowKind::simpleMode, AppGlyphs::lightning())}});
    }

    // Without such pages the section is left out, so no empty section appears.
    if (!more.navigationItems.isEmpty()) {
        ToolsSectionContent section{.id = ToolsSectionId::more};
        for (const NavigationItem &item : more.navigationItems)
            section.rows.append({.kind = ToolsRowKind::page,
                                 .label = item.label,
                                 .glyph = item.glyph,
                                 .forceFull = item.modes.contains(NavigationItemMode::moreFull)});
        content.sections.append(section);
    }

    content.sections.append({.id = ToolsSectionId::settings,
                             .rows = {row(ToolsRowKind::locale, g::language()), row(ToolsRowKind::theme, g::brush()),
                                      row(ToolsRowKind::backup, g::cloudSync()),
                                      row(ToolsRowKind::hotKeys, g::keyboard()),
                                      row(ToolsRowKind::advanced, g::wrench()),
                                      row(ToolsRowKind::customResources, g::tilesPlus()),
                                      row(ToolsRowKind::general, g::gear())}});

    ToolsSectionContent other{.id = ToolsSectionId::other};
    other.rows.append(row(ToolsRowKind::disclaimer, g::gavel()));
    // Sits between the disclaimer and the about row, and only in developer mode.
    if (settings.developerMode)
        other.rows.append(row(ToolsRowKind::developer, g::chip()));
    other.rows.append(row(ToolsRowKind::about, g::info()));
    content.sections.append(other);

    // Set last, once it is known which section leads: the account if set up, else the pages if
    // there are any, else the settings. The list cannot be empty here, since two sections are
    // appended unconditionally.
    content.sections.first().isFirst = true;
    return content;
}

QList<std::optional<QString>> localeChoices()
{
    // The entry without a value stands for no chosen locale and comes first.
    return {std::nullopt, QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ru"), QStringLiteral("zh_CN")};
}

QString localeText(const std::optional<QString> &locale)
{
    const std::optional<Locale> parsed = getLocaleForString(locale);
    // A string that gives no locale is shown as it stands, so an unknown setting stays visible; a
    // missing or empty one reads as the default.
    if (!parsed)
        return locale && !locale->isEmpty() ? *locale : currentAppLocalizations().defaultText();
    return label(*parsed);
}

QString lmSummaryText(const std::optional<LmSubscription> &plan)
{
    if (!plan)
        return lmtext::text(lmtext::kNoPlanYet);
    // A plan named Basic gives "Basic · ", then the label for what remains, then the formatted
    // bytes. Nothing is added between label and amount here, so any space has to come from those
    // texts.
    return plan->planName + QStringLiteral(" · ") + lmtext::text(lmtext::kRemaining)
           + lmFormatBytes(plan->remainingBytes);
}

LmAccountItemContent toolsAccountItem(cells::Ref &ref)
{
    const LmAccountState account = ref.watch(lmAccountStateProvider);
    const QString myAccount = lmtext::text(lmtext::kMyAccount);
    // Before the setup neither the email nor the plan is looked at.
    if (!account.setUp)
        return {.title = myAccount, .subtitle = lmtext::text(lmtext::kNotSetUp), .showsSignOut = false};
    // A missing or empty email falls back to the general title, so the row always has one.
    // Sign-out depends on the stage and not on the setup: an account that is set up but not logged
    // in is shown without it.
    return {.title = account.email && !account.email->isEmpty() ? *account.email : myAccount,
            .subtitle = lmSummaryText(currentSubscription(account)),
            .showsSignOut = account.stage == LmAuthStage::loggedIn};
}
