#pragma once

// The icon sets page and its preview over the real parts: a real database
// file in a temporary home, the real icon-set action, and a real HTTP
// server on 127.0.0.1 serving icon-set JSON and the PNG and SVG icons,
// read through a real icon file cache. The page's URL and message dialogs
// are the kit's, answered on the page's navigator; the messages of its runs
// are recorded.

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/actions/icon_sets_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/icon_sets.h"
#include "app/views/config/icon_sets/icon_sets_view.h"
#include "app/widgets/lists/resource_list_view.h"
#include "platform/cells/clock.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/providers/providers_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"
#include "tests/views/config/resource_page_test_support.h"
#include "tests/widgets/pictures/picture_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace iconsetstest {

class IconSetsPageTest : public resourcepagetest::ResourcePageTest<IconSetsView>
{
protected:
    void SetUp() override
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        _previousDialogs = installDialogs(dialogs);
        icons.files["/icons/red.png"] = {"image/png", picturetest::encoded(
                                                          picturetest::badgeImage({64, 64}, QColor(0xDC, 0x26, 0x26)), "PNG")};
        icons.files["/icons/violet.png"] = {
            "image/png", picturetest::encoded(picturetest::badgeImage({64, 64}, QColor(0x7C, 0x3A, 0xED)), "PNG")};
        icons.files["/icons/star.svg"] = {"image/svg+xml", picturetest::starSvg()};
        makeCells(false);
    }

    // The container over the database, on the mobile layout or not.
    void makeCells(bool mobile)
    {
        _kept = {};
        dropCells();
        cells({isMobileViewProvider.overrideWithValue(mobile)}, &clock);
        _kept = cells().listen(iconSetsProvider, [](const auto &) {});
        (void)awaitTask(cells().future(iconSetsProvider));
    }

    void TearDown() override
    {
        dropPage();
        _kept = {};
        dropCells();
        (void)installDialogs(_previousDialogs);
    }

    IconSetsAction &action() { return *cells().read(iconSetsActionProvider); }

    // The JSON of a set named `name` whose icons are the server's files
    // at `paths` in turn, each named by its entry of `names`; past the
    // paths a query keeps every URL its own (a set skips repeated URLs).
    [[nodiscard]] QByteArray setJson(const QString &name, const QStringList &names, const QStringList &paths) const
    {
        QJsonArray list;
        for (qsizetype i = 0; i < names.size(); ++i) {
            QString url = icons.url(paths.at(i % paths.size()));
            if (i >= paths.size())
                url += QStringLiteral("?n=%1").arg(i);
            list.append(QJsonObject{{"name", names.at(i)}, {"url", url}});
        }
        return QJsonDocument(QJsonObject{{"name", name}, {"icons", list}}).toJson(QJsonDocument::Compact);
    }
    // Serves `json` at `path`.
    void serve(const QString &path, const QByteArray &json) { icons.files[path] = {"application/json", json}; }

    // A set stored through the action: remote from the server's `path`
    // (served with `names`), or local.
    IconSet remote(const QString &path, const QString &name, const QStringList &names)
    {
        serve(path, setJson(name, names, kIconPaths));
        return awaitTask(action().importUrl(icons.url(path), QString()));
    }
    IconSet local(const QString &name, const QStringList &names)
    {
        return action().importContent(QStringLiteral("set.json"),
                                      QString::fromUtf8(setJson(name, names, kIconPaths)));
    }

    [[nodiscard]] std::optional<IconSet> held(qint64 id)
    {
        for (const IconSet &s : stored()) {
            if (s.id == id)
                return s;
        }
        return std::nullopt;
    }
    [[nodiscard]] QList<IconSet> stored() { return cells().notifier(iconSetsProvider).value(); }
    [[nodiscard]] QStringList storedNames()
    {
        QStringList out;
        for (const IconSet &s : stored())
            out.append(s.name);
        return out;
    }

    inline static const QStringList kIconPaths{"/icons/red.png", "/icons/violet.png", "/icons/star.svg"};

    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    picturetest::IconServer icons;

private:
    std::shared_ptr<Dialogs> _previousDialogs;
    cells::Subscription _kept;
};

} // namespace iconsetstest
