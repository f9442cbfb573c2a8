#pragma once

// What the tools page shows: its sections in page order, each with its
// rows. Read from the settings (language, developer mode), the further
// pages the current layout keeps out of the dock or sidebar, and whether an
// account service is set up: without one there is no account section.

#include "app/enum/ui_enums.h"
#include "app/models/glyph_record.h"
#include "app/widgets/account_portal/lm_account_item_content.h"

#include <QList>
#include <QString>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

struct LmSubscription;

enum class ToolsSectionId { account, more, settings, other };

enum class ToolsRowKind {
    // The account row: the sign-in's e-mail and plan.
    account,
    // The simple-mode switch under the account row.
    simpleMode,
    // A page of the page table, by its label.
    page,
    locale,
    theme,
    backup,
    hotKeys,
    advanced,
    customResources,
    general,
    disclaimer,
    developer,
    about,
};

struct ToolsRowContent
{
    ToolsRowKind kind = ToolsRowKind::page;
    // The page of a `page` row.
    PageLabel label = PageLabel::tools;
    Glyph glyph;
    // Opened as a full page on every layout; a More row whose page may sit
    // in a side sheet on a wide view does not.
    bool forceFull = true;

    friend bool operator==(const ToolsRowContent &, const ToolsRowContent &) = default;
};

struct ToolsSectionContent
{
    ToolsSectionId id = ToolsSectionId::settings;
    QList<ToolsRowContent> rows;
    // The first section of the page takes the smaller gap above its header.
    bool isFirst = false;

    friend bool operator==(const ToolsSectionContent &, const ToolsSectionContent &) = default;
};

struct ToolsContent
{
    QList<ToolsSectionContent> sections;
    // The stored interface language, as stored ("zh_CN"); none: the system's.
    std::optional<QString> locale;
    // The locale whose texts are loaded (its name; empty before one is): the
    // page's title and rows follow a language switch once its texts are in.
    QString loadedLocale;
    // What the account row shows.
    LmAccountItemContent account;
    // The simple-mode switch's stored flag.
    bool simpleMode = true;

    friend bool operator==(const ToolsContent &, const ToolsContent &) = default;
};

[[nodiscard]] ToolsContent toolsContent(cells::Ref &ref);

// The language choices of the language dialog, in order: Default (none),
// en, ja, ru, zh_CN.
[[nodiscard]] QList<std::optional<QString>> localeChoices();
// A choice's name: "Default" for none, the localised name of a language the
// app has a catalogue for, any other stored text as itself.
[[nodiscard]] QString localeText(const std::optional<QString> &locale);

// The account row: signed in, the e-mail (or "我的账号") over the plan's
// summary, with the sign-out; without a portal, "我的账号" over "账号服务未设置"
// and no sign-out.
[[nodiscard]] LmAccountItemContent toolsAccountItem(cells::Ref &ref);
// "<plan> · 剩余 <bytes>", or "暂无可用套餐" without a plan.
[[nodiscard]] QString lmSummaryText(const std::optional<LmSubscription> &plan);
