#include "app/views/connection/tracker_frame.h"

#include <QPointer>

CommonScaffoldContent trackerFrameContent(QString title, TrackerInfoListController *state,
                                          QList<IconButtonData> barActions)
{
    const QPointer<TrackerInfoListController> held(state);
    AppBarSearchState search;
    search.onSearch = Callback<void(const QString &)>([held](const QString &query) {
        if (held)
            held->search(query);
    });
    return {.title = std::move(title),
            .barActions = std::move(barActions),
            .searchState = search,
            .onKeywordsUpdate =
                [held](const QStringList &keywords) {
                    if (held)
                        held->updateKeywords(keywords);
                }};
}
