#pragma once

// The "Icon sets" page: the sets proxy groups take their icons from, on the
// resource-list layout. Imports one from a URL or a file, downloads a
// remote one again, renames a set or changes its URL, reorders and deletes
// sets, and opens one as a searchable grid of its icons. Every store goes
// through IconSetsAction; every run goes under the page's busy flag and
// tells its failure in a dialog.
//
//   routes::iconSets(parent)

#include "app/shell/screen.h"
#include "app/state/global_state.h"
#include "app/views/config/icon_sets/icon_sets_content.h"

#include <QCoroTask>

#include <optional>

class ResourceListView;

class IconSetsView : public Screen
{
public:
    explicit IconSetsView(QWidget *parent = nullptr);

    [[nodiscard]] ResourceListView *list() const { return _view; }
    [[nodiscard]] const iconsetspage::IconSetsContent &content() const { return _content; }

    // The layout's intents.
    void add(const QString &entry);
    void tap(qint64 id);
    void menu(qint64 id, const QString &entry);

    // The page's flows, each checking after every wait that the page is
    // still there.
    QCoro::Task<> importFromUrl();
    QCoro::Task<> importFromFile();
    QCoro::Task<> sync(IconSet set);
    QCoro::Task<> editOptions(IconSet set);
    QCoro::Task<> remove(IconSet set);
    void openPreview(qint64 id);

private:
    [[nodiscard]] std::optional<IconSet> setOf(qint64 id) const;
    // Runs go under the page's busy flag, a failure shown in a dialog
    // titled `title` ("Tip" without one).
    [[nodiscard]] LoadingRunOptions runOptions(std::optional<QString> title);

    iconsetspage::IconSetsContent _content;
    ResourceListView *_view = nullptr;
};
