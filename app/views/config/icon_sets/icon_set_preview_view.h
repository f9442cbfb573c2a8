#pragma once

// The preview of one icon set: its name as the title, the app-bar search,
// and the grid of the icons whose label holds every word typed. It watches
// the set by id, so a set changed or deleted elsewhere shows at once (a
// deleted one as "Icon sets" with the empty state). Nothing here writes.
//
//   makeScreen<IconSetPreviewView>(set.id, parent)

#include "app/foundation/text/search_query.h"
#include "app/shell/screen.h"
#include "app/views/config/icon_sets/icon_sets_content.h"

class CommonScaffold;
class IconGrid;
class NullStatus;
class NullStatusSwitcher;

class IconSetPreviewView : public Screen
{
public:
    explicit IconSetPreviewView(qint64 id, QWidget *parent = nullptr);

    [[nodiscard]] const iconsetspage::IconSetPreviewContent &content() const { return _content; }
    // The icons the grid shows.
    [[nodiscard]] QList<IconSetIcon> shown() const;
    // The title the frame shows.
    [[nodiscard]] QString title() const { return _title.value_or(QString()); }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] NullStatus *emptyState() const { return _empty; }
    [[nodiscard]] IconGrid *grid() const { return _grid; }

    // What the app-bar search reports.
    void setQuery(const QString &text);

private:
    void show();

    const qint64 _id;
    iconsetspage::IconSetPreviewContent _content;
    SearchQuery _query;
    // The shown icons by their index in the set.
    QList<qsizetype> _shown;
    std::optional<QString> _title;
    CommonScaffold *_scaffold = nullptr;
    NullStatus *_empty = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    IconGrid *_grid = nullptr;
};
