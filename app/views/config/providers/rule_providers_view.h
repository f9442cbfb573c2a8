#pragma once

// The "Rule providers" page: the rule sets custom profiles refer to by
// label, on the resource-list layout. Adds one from scratch in the editor,
// one or many from URLs, or one from a file; opens a local one in the
// editor and previews the others read-only; downloads a remote one again,
// renames it or changes its URL; reorders and deletes them. Every store goes
// through ClashProvidersAction; the page reads the list through its adapter
// (rule_providers_content) and, for each row's update time, the file's
// modification time, read again when the provider changes and when a run
// of the page ends.
//
//   routes::ruleProviders(parent)

#include "app/views/config/providers/rule_providers_content.h"
#include "app/views/shared/resources/resource_page.h"

#include <QDateTime>
#include <QHash>

class AppLocalizations;
struct EditorPageParams;
struct InputDialogOptions;

// The rule providers as a kind of the resource page.
struct RuleProviderKind
{
    using Record = ClashProvider;
    using Content = ruleproviders::RuleProvidersContent;
    using Page = ResourcePage<RuleProviderKind>;
    // The file times read so far, and the provider value each was read for.
    struct PageState
    {
        QHash<qint64, std::optional<QDateTime>> times;
        QHash<qint64, ClashProvider> timed;
    };
    static constexpr bool editable = true;
    static constexpr int nameLimit = 64;

    [[nodiscard]] static Content read(cells::Ref &ref);
    [[nodiscard]] static const QList<ClashProvider> &records(const Content &content) { return content.providers; }
    [[nodiscard]] static ResourceListContent listContent(const Page &page, const AppLocalizations &texts);
    // Reads the file time of every provider whose value changed, of all of
    // them when a run of the page ended (it may have rewritten any file).
    static void contentChanged(Page &page, const Content *previous);
    static void reorder(Page &page, int from, int to);
    // Editable ones open in the editor, the others in the preview.
    static void tap(Page &page, const ClashProvider &provider);
    static void add(Page &page, const QString &entry);
    static void menu(Page &page, const ClashProvider &provider, const QString &entry);
    [[nodiscard]] static QString taskName(const char *doing);

    static QCoro::Task<> importFromUrl(Page &page);
    static QCoro::Task<> importFromFile(Page &page);
    static QCoro::Task<> sync(Page &page, ClashProvider provider);
    // The options dialog: the name, and the URL of a remote one.
    static QCoro::Task<> editOptions(Page &page, ClashProvider provider);
    // The read-only text of a remote or compiled one.
    static void openPreview(Page &page, ClashProvider provider);
    // Names the profiles that use the provider.
    static QCoro::Task<std::optional<QString>> deleteQuestion(Page &page, ClashProvider provider);
    static void remove(Page &page, const ClashProvider &provider);

    [[nodiscard]] static QString label(const ClashProvider &provider) { return provider.label; }
    static void editorParams(EditorPageParams &params);
    static QCoro::Task<QString> load(std::optional<ClashProvider> provider);
    [[nodiscard]] static InputDialogOptions nameDialog(const AppLocalizations &texts);
    [[nodiscard]] static std::optional<QString> validateName(const QString &text,
                                                             const QList<ClashProvider> &providers,
                                                             const std::optional<ClashProvider> &except,
                                                             const AppLocalizations &texts);
    [[nodiscard]] static bool nameTaken(const QList<ClashProvider> &providers, const QString &name,
                                        const std::optional<ClashProvider> &except);
    [[nodiscard]] static ClashProvider named(const std::optional<ClashProvider> &provider, const QString &name);
    // Compiles and stores under the page's loading run.
    static QCoro::Task<std::optional<ClashProvider>> store(Page &page, ClashProvider provider,
                                                           std::optional<ClashProvider> previous, QString text);
};

using ClashProvidersView = ResourcePage<RuleProviderKind>;
extern template class ResourcePage<RuleProviderKind>;
