#pragma once

// The "Icon sets" page: the sets proxy groups take their icons from, on the
// resource-list layout. Imports one from a URL or a file, downloads a
// remote one again, renames a set or changes its URL, reorders and deletes
// sets, and opens one as a searchable grid of its icons. Every store goes
// through IconSetsAction; every run goes under the page's busy flag and
// tells its failure in a dialog.
//
//   routes::iconSets(parent)

#include "app/views/config/icon_sets/icon_sets_content.h"
#include "app/views/shared/resources/resource_page.h"

class AppLocalizations;

// The icon sets as a kind of the resource page; their text does not open
// in the editor.
struct IconSetKind
{
    using Record = IconSet;
    using Content = iconsetspage::IconSetsContent;
    using Page = ResourcePage<IconSetKind>;
    struct PageState
    {
    };
    static constexpr bool editable = false;

    [[nodiscard]] static Content read(cells::Ref &ref);
    [[nodiscard]] static const QList<IconSet> &records(const Content &content) { return content.sets; }
    [[nodiscard]] static ResourceListContent listContent(const Page &page, const AppLocalizations &texts);
    static void contentChanged(Page &, const Content *) {}
    static void reorder(Page &page, int from, int to);
    // Opens the set's grid.
    static void tap(Page &page, const IconSet &set);
    static void add(Page &page, const QString &entry);
    static void menu(Page &page, const IconSet &set, const QString &entry);
    [[nodiscard]] static QString taskName(const char *doing);

    static QCoro::Task<> importFromUrl(Page &page);
    static QCoro::Task<> importFromFile(Page &page);
    static QCoro::Task<> sync(Page &page, IconSet set);
    // The name and URL of a remote set, the name of a local one.
    static QCoro::Task<> editOptions(Page &page, IconSet set);
    static void openPreview(Page &page, qint64 id);
    static QCoro::Task<std::optional<QString>> deleteQuestion(Page &page, IconSet set);
    static void remove(Page &page, const IconSet &set);
};

using IconSetsView = ResourcePage<IconSetKind>;
extern template class ResourcePage<IconSetKind>;
