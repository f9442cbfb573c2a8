/*
 * Shows the current profile's details: four number tiles, the subscription, the profile's own rows
 * and its providers. Watched content enters through apply, which refreshes the bar and the tiles
 * and rebuilds the sections only when the profile or the providers changed. The tile counts take a
 * second path: from the cache or from _load, which reads the applied configuration asynchronously.
 * Both paths meet in refreshStats, which combines _counts with the providers in _content. Provider
 * rows are found by name, so their updating flags can change without a rebuild.
 */
#include "app/views/dashboard/setup/profile_detail_sheet.h"
#include "app/views/dashboard/dashboard_style.h"

#include "app/foundation/text/common_print.h"
#include "app/core/core_method.h"
#include "app/icons/app_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/profiles_action.h"
#include "app/actions/setup_action.h"
#include "app/providers/app_state_cells.h"
#include "app/state/global_state.h"
#include "app/views/dashboard/dashboard_card.h"
#include "app/shell/navigation/routes.h"
#include "app/views/shared/providers/provider_item.h"
#include "app/views/shared/providers/providers_content.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/profile/subscription_info_view.h"
#include "app/widgets/text/text.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/ui_navigation.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace profiledetail {

// A plain row padded 16 across: the label, and the value at its end in
// the muted body style.
[[nodiscard]] ListItem *infoRow(const QString &label, QWidget *value)
{
    return new ListItem({.title = RowText::title(label), .trailing = value});
}

[[nodiscard]] ui::TextStyle valueStyle(const ui::Look &look)
{
    // The colour is fixed into the returned style, so text built with it keeps the old colour
    // until lookChanged rebuilds the sections.
    return look.textTheme().bodyMedium.withColor(look.color(&colour::ColorScheme::onSurfaceVariant));
}

// The subscription's usage as one row of its section.
class SubscriptionRow final : public ui::View
{
public:
    explicit SubscriptionRow(const SubscriptionInfo &info)
        : _view(new SubscriptionInfoView(info, this))
    {
    }
    // The 32 is the padding of 16 on both sides, across and down. At width 320 the view is
    // measured at 288 and 32 is added to its height; resizeEvent must use the same numbers or the
    // text is cut off.
    [[nodiscard]] int heightForWidth(int width) const override { return _view->heightForWidth(width - 32) + 32; }
    [[nodiscard]] QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        _view->setGeometry(16, 16, std::max(0, width() - 32), _view->heightForWidth(width() - 32));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(ui::superellipsePath(QRectF(rect()),
                                        ui::BorderRadius{defaultProfileDetail.radius, defaultProfileDetail.radius,
                                                         defaultProfileDetail.radius, defaultProfileDetail.radius}),
                   look().color(&colour::ColorScheme::surfaceContainer));
    }

private:
    SubscriptionInfoView *_view;
};

} // namespace profiledetail

ProfileStatsGrid::ProfileStatsGrid(QWidget *parent)
    : View(parent)
{
}

void ProfileStatsGrid::setStats(std::optional<ProfileStats> stats, bool failed)
{
    // An unchanged result needs no repaint; refreshStats passes through here on each applied
    // content and each finished read.
    if (stats == _stats && failed == _failed)
        return;
    _stats = stats;
    _failed = failed;
    update();
}

QStringList ProfileStatsGrid::values() const
{
    // Reads one field through a member pointer, or passes on "no value" so that statValueText
    // picks the placeholder.
    const auto of = [this](int ProfileStats::*field) {
        return statValueText(_stats ? std::optional<int>((*_stats).*field) : std::nullopt, _failed);
    };
    // This order must match the labels in paintEvent, which pairs both lists by index: groups,
    // proxies, rules, providers.
    return {of(&ProfileStats::groups), of(&ProfileStats::proxies), of(&ProfileStats::rules),
            of(&ProfileStats::providers)};
}

double ProfileStatsGrid::tileHeight() const
{
    const double value = QFontMetricsF(look().textTheme().headlineSmall.font(look().textScale())).height();
    const double label = QFontMetricsF(look().textTheme().bodySmall.font(look().textScale())).height();
    // Padding of 14 above and below, and 2 between the value and its label; paintEvent uses the
    // same distances.
    return 14 + value + 2 + label + 14;
}

int ProfileStatsGrid::heightForWidth(int) const
{
    // One gap above the first row of tiles and one between the two rows, with none below. The
    // width plays no part because the texts are elided and never wrap.
    return int(std::ceil(defaultProfileDetail.gap + 2 * tileHeight() + defaultProfileDetail.gap));
}

QSize ProfileStatsGrid::sizeHint() const
{
    return {320, heightForWidth(320)};
}

void ProfileStatsGrid::lookChanged()
{
    // The tile height comes from the look's fonts and text scale, so the layout has to ask for the
    // height again.
    updateGeometry();
}

void ProfileStatsGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppLocalizations &texts = currentAppLocalizations();
    const QStringList labels{texts.proxyGroup(), texts.proxies(), texts.rules(), texts.providers()};
    const QStringList shown = values();
    const double gap = defaultProfileDetail.gap;
    const double w = (width() - gap) / 2;
    const double h = tileHeight();
    const QFont valueFont = look().textTheme().headlineSmall.withWeight(600).font(look().textScale());
    const QFont labelFont = look().textTheme().bodySmall.font(look().textScale());
    const double valueHeight = QFontMetricsF(valueFont).height();
    const double r = defaultProfileDetail.radius;
    for (int i = 0; i < 4; ++i) {
        // Columns come from i % 2 and rows from i / 2. Tile 3 therefore starts at x = w + gap and
        // y = gap + h + gap.
        const QRectF tile((i % 2) * (w + gap), gap + (i / 2) * (h + gap), w, h);
        p.fillPath(ui::superellipsePath(tile, ui::BorderRadius{r, r, r, r}),
                   look().color(&colour::ColorScheme::surfaceContainer));
        const QRectF inner = tile.adjusted(16, 14, -16, -14);
        p.setFont(valueFont);
        p.setPen(look().color(&colour::ColorScheme::primary));
        const QRectF valueRect(inner.left(), inner.top(), inner.width(), valueHeight);
        p.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(shown.at(i), Qt::ElideRight, int(inner.width())));
        p.setFont(labelFont);
        p.setPen(look().color(&colour::ColorScheme::onSurfaceVariant));
        // The label gets what is left of the inner box below the value and the 2 between them.
        const QRectF labelRect(inner.left(), valueRect.bottom() + 2, inner.width(), inner.bottom() - valueRect.bottom() - 2);
        p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(labels.at(i), Qt::ElideRight, int(inner.width())));
    }
}

ProfileDetailSheet::ProfileDetailSheet(QWidget *parent, AppliedConfigReader reader)
    : Screen(parent)
    , _reader(std::move(reader))
    , _body(new QWidget)
    , _column(new QVBoxLayout(_body))
    , _stats(new ProfileStatsGrid)
{
    // Without a reader from the caller, the counts come from the setup action's applied
    // configuration.
    if (!_reader)
        _reader = [this] { return action(setupActionProvider)->appliedConfig(); };
    _column->setSpacing(0);
    _column->addWidget(_stats);
    // The stretch stays last and takes the spare height, which keeps the tiles and sections at the
    // top.
    _column->addStretch(1);
    _scroll = new ScrollView;
    _scroll->setWidget(_body);
    _frame = new CommonScaffold(this, _scroll, {.title = QString()});
    _column->setContentsMargins(16, int(ui::contentTopPadding(_body)), 16, 20);
    // Taken before the watch below is set up, so that the first applied content can already show
    // cached numbers.
    _counts = profilecounts::cached(globalState().lastConfigMd5);
    // The content places the rows; each provider row's updating flag is
    // watched by a part of its own.
    watch().keyed<QString>(
        [this](cells::Ref &ref) {
            // The names returned from here are the keys for the part below, so apply must have
            // stored the new content before they are collected.
            apply(profileDetailContent(ref), false);
            std::vector<QString> names;
            for (const ExternalProvider &provider : std::as_const(_content.providers))
                names.push_back(provider.name);
            return names;
        },
        [this](const QString &name, cells::Ref &ref) {
            // A rebuild deletes the rows, so the row is looked up by name each time and may be
            // missing.
            const QPointer<ProviderItem> row = _rows.value(name);
            if (!row)
                return;
            const bool updating = providerUpdating(ref, row->content().updatingKey);
            // Remembered outside the row, because rebuildSections makes new rows and gives them
            // this value.
            _updating.insert(name, updating);
            row->setUpdating(updating);
        });
    bool first = true;
    watch().bind(groupsProvider, [this, first](const QList<Group> &) mutable {
        // The first call is skipped: the opening read is decided below by whether the cache had
        // counts. The flag lives in the mutable callback, so later calls see it as false.
        if (std::exchange(first, false))
            return;
        groupsChanged();
    });
    refreshStats();
    // Waits for the route to settle, so the read does not compete with the opening of the sheet.
    if (!_counts)
        cells::spawn(_load(true), QStringLiteral("profile counts"));
}

void ProfileDetailSheet::groupsChanged()
{
    // The groups are read again after every apply: a moved MD5 means the
    // running configuration changed.
    if (!profilecounts::cached(globalState().lastConfigMd5))
        cells::spawn(_load(false), QStringLiteral("profile counts"));
}

QCoro::Task<> ProfileDetailSheet::_load(bool afterRoute)
{
    // Numbers the reads so that only the latest may publish. If read 2 starts while read 1 is
    // waiting, read 1 finds 2 in _generation and drops its result, whichever finishes first.
    const int generation = ++_generation;
    // The sheet can be closed during any wait, so members may be touched after a co_await only
    // once this pointer has been checked.
    QPointer<ProfileDetailSheet> self(this);
    if (afterRoute) {
        co_await ui::whenRouteSettled(this);
        if (!self)
            co_return;
    }
    // Taken before the read. If another configuration is applied meanwhile, the counts are stored
    // under the old MD5, the cache then misses, and the next change of the groups reads again.
    const std::optional<QString> md5 = globalState().lastConfigMd5;
    // A copy in the coroutine's frame, because the member would be destroyed with the sheet while
    // the call is still suspended.
    const AppliedConfigReader reader = _reader;
    ++_reads;
    std::optional<ConfigCounts> counts;
    try {
        const JsonMap config = co_await reader();
        counts = configCountsOf(config);
    } catch (...) {
        // A failure ends here as a log entry and leaves counts empty. Nothing in this block uses
        // the sheet, which may be gone by now.
        const std::exception_ptr failure = std::current_exception();
        commonPrint().log(QStringLiteral("read applied config error: ") + compactError(failure),
                          coreFailureLogLevel(failure));
    }
    // Checked in this order: _generation is a member and may be read only while the sheet exists.
    if (!self || generation != _generation)
        co_return;
    if (counts) {
        profilecounts::store(*counts, md5);
        _counts = counts;
    }
    // Earlier counts stay in _counts after a failure, so the tiles keep their numbers; "-" appears
    // only when no read has succeeded and the cache was empty.
    _failed = !counts;
    refreshStats();
}

void ProfileDetailSheet::apply(ProfileDetailContent content, bool force)
{
    // Empty section titles mean that nothing has been built yet, so even content equal to the
    // default must pass once.
    if (!force && content == _content && !_sectionTitles.isEmpty())
        return;
    // The updating flag changes only the Sync action: the provider rows
    // keep their probes.
    const bool sections = force || _sectionTitles.isEmpty() || content.profile != _content.profile ||
                          content.providers != _content.providers;
    // Stored first, since the three refresh steps read _content and not the parameter.
    _content = std::move(content);
    refreshFrame();
    refreshStats();
    if (sections)
        rebuildSections();
}

void ProfileDetailSheet::refreshFrame()
{
    const AppLocalizations &texts = currentAppLocalizations();
    CommonScaffoldContent frame;
    frame.title = _content.profile ? _content.profile->realLabel() : QString();
    // Sync shows as loading while the profile updates, and sync() ignores a press in that state.
    if (_content.showsSync())
        frame.barActions.append(IconButtonData{.glyph = AppGlyphs::refresh(),
                                               .onPressed = Callback<void()>([this] { sync(); }),
                                               .tooltip = texts.sync(),
                                               .isLoading = _content.updating});
    if (_content.profile)
        frame.barActions.append(IconButtonData{.glyph = AppGlyphs::preview(),
                                               .onPressed = Callback<void()>([this] { preview(); }),
                                               .tooltip = texts.finalConfig()});
    _actionTooltips.clear();
    _actionsBusy.clear();
    // Labels and busy flags are copied out before the content is moved into the frame, as the
    // moved list cannot be relied on afterwards.
    for (const IconButtonData &action : std::as_const(frame.barActions)) {
        _actionTooltips.append(action.tooltip);
        _actionsBusy.append(action.isLoading);
    }
    _frame->setContent(std::move(frame));
}

void ProfileDetailSheet::refreshStats()
{
    // Without counts the whole set is empty, so the providers tile shows a placeholder too, even
    // when the providers are known.
    _stats->setStats(_counts ? std::optional<ProfileStats>(profileStatsOf(*_counts, _content.providers))
                             : std::nullopt,
                     _failed);
}

void ProfileDetailSheet::rebuildSections()
{
    for (const QPointer<QWidget> &section : std::as_const(_sections))
        delete section.data();
    _sections.clear();
    _rows.clear();
    _sectionTitles.clear();
    _profileRows.clear();
    // Without a profile only the tiles remain, and the scroll view must still measure the shorter
    // body.
    if (!_content.profile) {
        _scroll->relayout();
        return;
    }
    const AppLocalizations &texts = currentAppLocalizations();
    const Profile &profile = *_content.profile;
    // Index 0 holds the tiles, so sections go in from 1 and push the closing stretch down. The
    // titles record the same order.
    int index = 1;
    const auto add = [this, &index](QWidget *section, const QString &title) {
        _column->insertWidget(index++, section);
        _sections.append(section);
        _sectionTitles.append(title);
    };
    // showsSubscription has confirmed subscriptionInfo, which makes the dereference below valid.
    if (_content.showsSubscription())
        add(generateSectionV3({new profiledetail::SubscriptionRow(*profile.subscriptionInfo)}, texts.subscriptionInfo()),
            texts.subscriptionInfo());

    QList<QWidget *> rows;
    auto *updated = new LastUpdateTimeText;
    updated->setContent({.lastUpdate = profile.lastUpdateDate, .style = profiledetail::valueStyle(look())});
    rows.append(profiledetail::infoRow(texts.lastUpdated(), updated));
    // _profileRows takes its labels in the order of the rows, so both appends belong together.
    _profileRows.append(texts.lastUpdated());
    if (_content.showsExtendMode()) {
        auto *mode = new TooltipText({.text = _content.extendModeText(),
                                      .style = profiledetail::valueStyle(look()),
                                      .maxLines = 1,
                                      .overflow = TextOverflow::ellipsis});
        rows.append(profiledetail::infoRow(texts.extendMode(), mode));
        _profileRows.append(texts.extendMode());
    }
    add(generateSectionV3(rows, texts.profile()), texts.profile());

    if (!_content.providers.isEmpty()) {
        QList<QWidget *> items;
        const ProviderItemCommands commands = providerItemCommands();
        const int count = int(_content.providers.size());
        for (int i = 0; i < count; ++i) {
            const ExternalProvider &provider = _content.providers.at(i);
            // The position, from i and count, tells the row content where in the list the row
            // stands.
            auto *row = new ProviderItem(provider, providerRowContent(texts, provider, itemPositionOf(i, count)),
                                         commands, _body);
            // A rebuilt row shows what its part last read.
            row->setUpdating(_updating.value(provider.name));
            // Keyed by name like the watch in the constructor, which finds the row here to set its
            // flag.
            _rows.insert(provider.name, row);
            items.append(row);
        }
        add(generateSectionV3(items, texts.providers()), texts.providers());
    }
    // Comes after the last insertion, so that the scroll view measures the complete column.
    _scroll->relayout();
}

QStringList ProfileDetailSheet::sectionTitles() const
{
    return _sectionTitles;
}

QStringList ProfileDetailSheet::profileRowLabels() const
{
    return _profileRows;
}

void ProfileDetailSheet::sync()
{
    // Guards against a second update of the same profile while one is running.
    if (!_content.profile || _content.updating)
        return;
    // The profile is passed by value, so the running update keeps its own copy when the content
    // changes or the sheet closes.
    cells::spawn(syncProfile(container(), *_content.profile), QStringLiteral("sync profile"));
}

void ProfileDetailSheet::preview()
{
    if (_content.profile)
        routes::previewProfile(this, *_content.profile);
}

QSize ProfileDetailSheet::sizeHint() const
{
    // The sheet has no size of its own; the frame fills it, as resizeEvent shows.
    return _frame->sizeHint();
}

void ProfileDetailSheet::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _frame->setGeometry(rect());
}

void ProfileDetailSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
}

void ProfileDetailSheet::lookChanged()
{
    // The value texts got their style when they were built, so a new look needs new rows. Before
    // the first build there is nothing to renew.
    if (!_sectionTitles.isEmpty())
        rebuildSections();
}

void showProfileDetailSheet(QWidget *context)
{
    // The sheet is made through a factory, because its parent is known only once showCardSheet
    // calls it.
    showCardSheet(context, [](QWidget *parent) { return makeScreen<ProfileDetailSheet>(parent); },
                  QStringLiteral("profile detail sheet"));
}

// The container is held by reference and must outlive the coroutine, while the profile is a copy
// in its frame.
QCoro::Task<> syncProfile(cells::ProviderContainer &container, Profile profile)
{
    // The shared pointer, copied into the callback, keeps the action alive until the update has
    // ended.
    const std::shared_ptr<ProfilesAction> profiles = container.read(profilesActionProvider);
    (void)co_await globalState().loadingRun(
        [profiles, profile]() { return profiles->updateProfile(profile, {.showLoading = true}); },
        LoadingTag::profiles, {.cells = &container});
}
