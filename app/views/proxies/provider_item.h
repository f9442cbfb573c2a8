#pragma once

// The row of one provider in the providers sheet.
//
// - ExternalProviderItem: the row's look, shared with the dashboard's profile
//   details: a card row titled with the name and the subscription's expiry,
//   the count in words below, and at the end a 300 ms cross-fade between a
//   24 × 24 loading indicator (while updating) and the time since the last
//   update. It takes plain content and a press handler.
// - ProviderItem: the sheet's row of one provider, keyed by its name. It
//   probes the provider's file when made and whenever the path or the update
//   time changes, shows the updating flag it is handed (the sheet watches
//   it, one keyed part per row), and offers the preview on a press and the
//   row menu (Edit, Preview, Upload, Sync, Subscription info) while the
//   provider is not updating. It watches no cell.

#include "app/views/proxies/provider_commands.h"
#include "app/views/proxies/provider_file.h"
#include "app/views/proxies/providers_content.h"

#include "platform/ui/view.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class ContextMenuRegion;
class DecorationListItem;
class FadeBox;
struct CommonPopupMenuItem;

class ExternalProviderItem final : public ui::View
{
public:
    static constexpr int kIndicatorSide = 24;

    explicit ExternalProviderItem(QWidget *parent = nullptr);

    // A new row is built only when the title, the subtitle or whether the
    // row takes a press changes; the trailing part cross-fades on its own.
    void setContent(const ProviderRowContent &content, bool updating);
    // None: the row takes no press.
    void setOnTap(std::function<void()> onTap);
    // The row was moved to another place of a section: its card row is made
    // again, so that it reads its new place (first, middle, last).
    void placeChanged();

    [[nodiscard]] const ProviderRowContent &content() const { return _content; }
    [[nodiscard]] bool isUpdating() const { return _updating; }
    [[nodiscard]] bool isPressable() const { return bool(_onTap); }
    [[nodiscard]] DecorationListItem *row() const { return _row; }
    // The cross-fade at the row's end: a CommonCircleLoading while updating,
    // else a LastUpdateTimeText.
    [[nodiscard]] FadeBox *trailing() const { return _trailing; }

private:
    void rebuildRow();
    void updateTrailing();

    ProviderRowContent _content;
    bool _updating = false;
    bool _built = false;
    std::function<void()> _onTap;
    FadeBox *_trailing;
    DecorationListItem *_row = nullptr;
};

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

// The subscription information of a provider: the detail view on the low
// surface-container colour (16 across, 12 down) and one "Confirm".
[[nodiscard]] QWidget *makeSubscriptionInfoDialog(SubscriptionInfo info);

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
    [[nodiscard]] ExternalProviderItem *look() const { return _look; }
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
    ExternalProviderItem *_look;
    ContextMenuRegion *_region;
};
