#pragma once

// The sheet's row of one provider (a ProviderRow from the kit), keyed by
// its name. It probes the provider's file when made and whenever the path
// or the update time changes, shows the updating flag it is handed (the
// sheet watches it, one keyed part per row), and offers the preview on a
// press and the row menu (Edit, Preview, Upload, Sync, Subscription info)
// while the provider is not updating. It watches no cell; what its entries
// do comes in as commands.

#include "app/views/shared/providers/provider_commands.h"
#include "app/views/shared/providers/provider_file.h"
#include "app/views/shared/providers/providers_content.h"
#include "app/widgets/proxy/provider_row.h"

#include "platform/ui/controls/view.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class ContextMenuRegion;
struct CommonPopupMenuItem;

// What a row does for its menu entries and its press; the sheet's are the
// real commands, tests give recording ones.
struct ProviderItemCommands
{
    std::function<void(QWidget *context, const ExternalProvider &provider, ProviderFile kind)> preview;
    std::function<void(QWidget *context, const ExternalProvider &provider)> edit;
    std::function<void(QWidget *context, const ExternalProvider &provider)> upload;
    std::function<void(QWidget *context, const ExternalProvider &provider)> sync;
    std::function<void(QWidget *context, const ExternalProvider &provider)> subscriptionInfo;
    // The probe of a provider's file; `probeProvider` with the core's home
    // folder in the sheet.
    std::function<QCoro::Task<ProviderProbe>(QWidget *context, ExternalProvider provider)> probe;
};

// The commands of the sheet: the preview and the editor pages, the upload
// through the file picker, the sync and the subscription dialog, all inside
// the core's home folder.
[[nodiscard]] ProviderItemCommands providerItemCommands();

class ProviderItem final : public ui::View
{
public:
    ProviderItem(ExternalProvider provider, ProviderRowContent content, ProviderItemCommands commands,
                 QWidget *parent = nullptr);

    // The same provider (by name) as the cell holds it now; probes again
    // when its path or update time changed.
    void setProvider(ExternalProvider provider, ProviderRowContent content);
    // Whether the provider is being updated now (its key `content().updatingKey`).
    void setUpdating(bool updating);

    [[nodiscard]] const ProviderRowContent &content() const { return _content; }

    [[nodiscard]] const QString &name() const { return _provider.name; }
    [[nodiscard]] const ExternalProvider &provider() const { return _provider; }
    // Binary and no remote until the first probe ends.
    [[nodiscard]] const ProviderProbe &probe() const { return _probe; }
    [[nodiscard]] bool isUpdating() const { return _updating; }
    // How many probes were started, and how many ended with a result that
    // was stored.
    [[nodiscard]] int startedProbes() const { return _generation; }
    [[nodiscard]] int storedProbes() const { return _stored; }
    [[nodiscard]] ProviderRow *look() const { return _look; }
    [[nodiscard]] ContextMenuRegion *menuRegion() const { return _region; }
    // The menu as the region offers it now (none while updating).
    [[nodiscard]] std::optional<QList<CommonPopupMenuItem>> menuItems() const;

protected:
    bool event(QEvent *event) override;

private:
    static QCoro::Task<> runProbe(QPointer<ProviderItem> self, int generation, ExternalProvider provider);
    void startProbe();
    // Runs the command of a menu entry.
    void run(ProviderMenuEntry entry);
    void refresh();

    ExternalProvider _provider;
    ProviderRowContent _content;
    ProviderItemCommands _commands;
    ProviderProbeKey _probeKey;
    ProviderProbe _probe{ProviderFile::binary, false};
    bool _updating = false;
    int _generation = 0;
    int _stored = 0;
    ProviderRow *_look;
    ContextMenuRegion *_region;
};
