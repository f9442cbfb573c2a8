#pragma once

// The details of the current profile in a sheet: the counts of the
// configuration the core runs (proxy groups, proxies, rules, external
// resources), the subscription's usage, when the profile was updated and
// its extend mode, and the external resources with their own rows. "Sync"
// updates a subscription; "Final config" previews the configuration.
//
// The counts come from the core's applied configuration, kept in a
// process-wide cache keyed by the MD5 of the last applied configuration:
// a second opening without a new apply asks the core nothing. While open,
// the sheet reads again when the groups change and the MD5 moved; the
// newest read wins, a failure is logged and shows "-" only without older
// counts.

#include "app/shell/screen.h"
#include "app/views/dashboard/setup/profile_detail_content.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

class CommonScaffold;
class ProviderItem;
class QVBoxLayout;
class ScrollView;

// The four tiles, two by two, 8 apart, 8 above.
class ProfileStatsGrid final : public ui::View
{
public:
    explicit ProfileStatsGrid(QWidget *parent = nullptr);

    void setStats(std::optional<ProfileStats> stats, bool failed);
    // The tiles' values as shown, in order.
    [[nodiscard]] QStringList values() const;

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void lookChanged() override;

private:
    [[nodiscard]] double tileHeight() const;

    std::optional<ProfileStats> _stats;
    bool _failed = false;
};

class ProfileDetailSheet : public Screen
{
public:
    using AppliedConfigReader = std::function<QCoro::Task<JsonMap>()>;

    // Without a reader the sheet asks the setup action for the configuration
    // the core runs.
    explicit ProfileDetailSheet(QWidget *parent = nullptr, AppliedConfigReader reader = {});

    [[nodiscard]] const ProfileDetailContent &content() const { return _content; }
    [[nodiscard]] const std::optional<ConfigCounts> &counts() const { return _counts; }
    [[nodiscard]] bool failed() const { return _failed; }
    [[nodiscard]] int reads() const { return _reads; }
    [[nodiscard]] CommonScaffold *frame() const { return _frame; }
    [[nodiscard]] ProfileStatsGrid *stats() const { return _stats; }
    // The sections shown now, by title.
    [[nodiscard]] QStringList sectionTitles() const;
    [[nodiscard]] QStringList profileRowLabels() const;
    // The tooltips of the app-bar actions, in order.
    [[nodiscard]] const QStringList &actionTooltips() const { return _actionTooltips; }
    // Which of them show as busy.
    [[nodiscard]] const QList<bool> &actionsBusy() const { return _actionsBusy; }

    // Reads the counts; after the route has settled when `afterRoute`.
    QCoro::Task<> _load(bool afterRoute = false);
    void sync();
    void preview();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void lookChanged() override;

private:
    void apply(ProfileDetailContent content, bool force);
    void refreshFrame();
    void refreshStats();
    void rebuildSections();
    void groupsChanged();

    AppliedConfigReader _reader;
    ProfileDetailContent _content;
    std::optional<ConfigCounts> _counts;
    bool _failed = false;
    int _generation = 0;
    int _reads = 0;
    CommonScaffold *_frame;
    ScrollView *_scroll;
    QWidget *_body;
    QVBoxLayout *_column;
    ProfileStatsGrid *_stats;
    QList<QPointer<QWidget>> _sections;
    // The provider rows by name, and the updating flag each row's part read.
    QHash<QString, QPointer<ProviderItem>> _rows;
    QHash<QString, bool> _updating;
    QStringList _sectionTitles;
    QStringList _profileRows;
    QStringList _actionTooltips;
    QList<bool> _actionsBusy;
};

// Opens the sheet of the current profile.
void showProfileDetailSheet(QWidget *context);
// Updates a subscription inside the loading run of the profiles.
QCoro::Task<> syncProfile(cells::ProviderContainer &container, Profile profile);
