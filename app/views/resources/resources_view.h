#pragma once

// The resources page: the core's four geodata files, then the remote icon
// sets, rule providers and scripts, each row with its size on disk, its
// last update and whether an update runs. The first load waits for the
// route to settle and for the three stored lists, then reads every file's
// information at once; later changes of the lists land once the route
// stands still. A row reads its file again when it is new, when its
// resource changes and when its update ends; the newest read wins.

#include "app/views/resources/resources_content.h"

#include "app/shell/screen.h"

#include "platform/ui/route/route_motion.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>

class CommonScaffold;
class NullStatusSwitcher;
class QVBoxLayout;
class ScrollView;

class ResourcesView : public Screen
{
    Q_OBJECT

public:
    explicit ResourcesView(QWidget *parent = nullptr);

    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] bool isLoaded() const { return _lists.has_value(); }
    [[nodiscard]] const std::optional<ResourceLists> &lists() const { return _lists; }
    // The row of an updating key ("geo_resource_GEOIP"); null when not shown.
    [[nodiscard]] ResourceItem *item(const QString &key) const { return _items.value(key); }
    // The section titles shown, in order.
    [[nodiscard]] QStringList sectionTitles() const;
    // Whether the Update action shows as loading.
    [[nodiscard]] bool isUpdatingAny() const { return _updatingAny; }

    // The user's commands.
    void updateAll();
    void setAutoUpdate(bool enabled);
    void editInterval();
    void runItem(const QString &key, ResourceItemAction action);

private:
    enum class Kind { geo, iconSet, ruleProvider, script };
    struct Entry
    {
        Kind kind = Kind::geo;
        GeoResource geo = GeoResource::MMDB;
        IconSet iconSet;
        ClashProvider provider;
        Script script;
    };

    void didSettleRoute();
    QCoro::Task<> load();
    void applyLists(const ResourceLists &lists);
    void applySettings();
    void applyUpdating(const QSet<QString> &keys);
    void buildSections();
    void refreshItem(const QString &key);
    void refreshScaffold();
    // Starts a read of the row's file; the newest read wins.
    void readFile(const QString &key);
    [[nodiscard]] QCoro::Task<std::optional<FileInfo>> fileInfoOf(Entry entry) const;
    [[nodiscard]] bool hasFile(const Entry &entry) const { return entry.kind != Kind::iconSet; }
    [[nodiscard]] QString titleOf(const Entry &entry) const;
    [[nodiscard]] std::optional<QString> linkOf(const Entry &entry) const;

    QCoro::Task<> sync(QString key);
    QCoro::Task<> editGeoUrl(GeoResource resource);
    QCoro::Task<> askInterval();
    QCoro::Task<> runUpdateAll();
    void copyLink(const QString &key);

    ResourcesSettings _settings;
    bool _settingsRead = false;
    QSet<QString> _updating;
    bool _updatingAny = false;
    std::optional<bool> _appliedUpdatingAny;
    // The lists as the cells give them now (none before their first
    // values), and those the page shows (none before the first load).
    std::optional<ResourceLists> _latest;
    std::optional<ResourceLists> _lists;
    bool _loadStarted = false;
    QMap<QString, Entry> _entries;
    QMap<QString, ResourceFileState> _files;
    QMap<QString, quint64> _reads;
    QMap<QString, QPointer<ResourceItem>> _items;

    CommonScaffold *_scaffold = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_body = nullptr;
    QVBoxLayout *_sections = nullptr;

    // Declared last: their callbacks use the members above.
    ui::RouteMotionHold _hold{this};
    ui::RouteSettled _settled{this, [this] { didSettleRoute(); }};
};
