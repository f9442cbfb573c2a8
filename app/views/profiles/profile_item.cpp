#include "app/views/profiles/profile_item.h"

#include "app/common/files/profile_file.h"
#include "app/common/foundation/message_exception.h"
#include "app/common/system/picker.h"
#include "app/icons/app_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/providers/action/profiles_action.h"
#include "app/providers/app_state.h"
#include "app/providers/dialogs.h"
#include "app/state/global_state.h"
#include "app/icons/profile_glyphs.h"
#include "app/pages/navigation/routes.h"
#include "app/views/proxies/provider_item.h"
#include "app/widgets/card.h"
#include "app/widgets/chip.h"
#include "app/widgets/context_menu.h"
#include "app/widgets/dialog.h"
#include "app/widgets/fade_box.h"
#include "app/widgets/list.h"
#include "app/widgets/loading.h"
#include "app/widgets/source_icon.h"
#include "app/widgets/text.h"
#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/measure.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace profileitem {

QWidget *trailingOf(bool updating, const std::optional<QDateTime> &lastUpdate)
{
    if (updating) {
        auto *loading = new CommonCircleLoading;
        loading->setFixedSize(ProfileCard::kIndicatorSide, ProfileCard::kIndicatorSide);
        return loading;
    }
    auto *time = new LastUpdateTimeText;
    time->setContent(LastUpdateTimeContent{.lastUpdate = lastUpdate, .isShort = true});
    return time;
}

QString trailingKey(bool updating)
{
    return updating ? QStringLiteral("updating") : QStringLiteral("time");
}

const Glyph &glyphOf(ProfileMenuEntry entry)
{
    switch (entry) {
    case ProfileMenuEntry::edit:
        return AppGlyphs::edit();
    case ProfileMenuEntry::rename:
        return profileglyphs::rename();
    case ProfileMenuEntry::finalConfig:
        return profileglyphs::finalConfig();
    case ProfileMenuEntry::extend:
        return profileglyphs::extend();
    case ProfileMenuEntry::sync:
        return AppGlyphs::refresh();
    case ProfileMenuEntry::more:
        return profileglyphs::more();
    case ProfileMenuEntry::copyLink:
        return profileglyphs::link();
    case ProfileMenuEntry::exportFile:
        return profileglyphs::exportFile();
    case ProfileMenuEntry::remove:
        break;
    }
    return profileglyphs::remove();
}

// The label and 4 px below it the traffic, one line each.
class TitleColumn final : public ui::View
{
public:
    TitleColumn(ChipTitle *title, RowText *traffic)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(int(profilesgrid::kTitleGap));
        column->addWidget(title);
        if (traffic)
            column->addWidget(traffic);
    }
};

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MessageException(file.errorString());
    return file.readAll();
}

} // namespace profileitem

using namespace profileitem;

ProfileCard::ProfileCard(QWidget *parent)
    : View(parent)
    , _icon(new SourceIcon({}))
    , _trailing(new FadeBox(nullptr, Qt::AlignRight | Qt::AlignVCenter))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _trailing->setChild(trailingOf(false, std::nullopt), trailingKey(false));
    rebuildRow();
}

double ProfileCard::cardHeight() const
{
    Measure &measure = look().measure();
    return profileItemHeight(measure.titleMediumHeight(), measure.bodySmallHeight());
}

QSize ProfileCard::sizeHint() const
{
    return {320, int(std::ceil(cardHeight()))};
}

void ProfileCard::setContent(const ProfileCardContent &content)
{
    const bool rowChanged = content.title != _content.title || content.traffic != _content.traffic
                            || content.expire != _content.expire || content.kind != _content.kind
                            || content.hasInfoButton() != _content.hasInfoButton();
    const bool trailingChanged = content.updating != _content.updating || content.lastUpdate != _content.lastUpdate;
    const bool selectedChanged = content.selected != _content.selected;
    _content = content;
    if (trailingChanged)
        updateTrailing();
    if (rowChanged)
        rebuildRow();
    else
        updateIcon();
    if (selectedChanged && _card)
        _card->setSelected(_content.selected);
}

void ProfileCard::setOnSelect(std::function<void()> onSelect)
{
    _onSelect = std::move(onSelect);
}

void ProfileCard::setOnInfo(std::function<void()> onInfo)
{
    _onInfo = std::move(onInfo);
    updateIcon();
}

void ProfileCard::updateIcon()
{
    _icon->setContent({.kind = _content.kind,
                       .usage = _content.usage,
                       .tooltip = _content.hasInfoButton()
                                      ? std::make_optional(currentAppLocalizations().subscriptionInfo())
                                      : std::nullopt});
    std::function<void()> tap;
    if (_content.hasInfoButton() && _onInfo)
        tap = [this] {
            if (_onInfo)
                _onInfo();
        };
    _icon->setOnTap(std::move(tap));
}

void ProfileCard::updateTrailing()
{
    if (!_content.updating) {
        if (auto *time = dynamic_cast<LastUpdateTimeText *>(_trailing->child())) {
            time->setContent(LastUpdateTimeContent{.lastUpdate = _content.lastUpdate, .isShort = true});
            return;
        }
    }
    _trailing->setChild(trailingOf(_content.updating, _content.lastUpdate), trailingKey(_content.updating));
}

void ProfileCard::lookChanged()
{
    rebuildRow();
}

// The row holds the title widgets it was made with, so a new text makes a
// new row; the icon and the trailing cross-fade move over to it.
void ProfileCard::rebuildRow()
{
    CommonCard *old = _card;
    _icon->setParent(this);
    _trailing->setParent(this);
    const ui::TextTheme &textTheme = look().textTheme();
    _title = new ChipTitle(ChipTitleContent{.title = _content.title,
                                            .expire = _content.expire,
                                            .style = textTheme.titleMedium});
    _traffic = _content.traffic
                   ? new RowText(*_content.traffic,
                                 [](const ui::ThemeContext &theme) { return theme.textTheme.bodySmall.toLighter(); },
                                 1)
                   : nullptr;
    const double height = cardHeight();
    ListTileOptions row;
    row.leading = _icon;
    row.title = new TitleColumn(_title, _traffic);
    row.trailing = _trailing;
    row.minHeight = height;
    _tile = new ListTile(std::move(row));
    CommonCardOptions options;
    options.type = CommonCardType::plain;
    options.isSelected = _content.selected;
    options.padding = QMarginsF();
    options.onPressed = [this] {
        if (_onSelect)
            _onSelect();
    };
    _card = new CommonCard(std::move(options), _tile, this);
    _card->setGeometry(rect());
    _card->show();
    _icon->show();
    _trailing->show();
    delete old;
    updateIcon();
    updateGeometry();
}

void ProfileCard::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_card)
        _card->setGeometry(rect());
}

namespace profilecommands {

QCoro::Task<> syncProfile(cells::ProviderContainer &cells, Profile profile)
{
    const std::shared_ptr<ProfilesAction> action = cells.read(profilesActionProvider);
    auto running = globalState().loadingRun(
        [action, profile] { return action->updateProfile(profile, {.showLoading = true}); }, LoadingTag::profiles,
        {.cells = &cells});
    co_await std::move(running);
}

void copyLink(QWidget *context, const Profile &profile)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(profile.url);
    if (context && context->isVisible())
        dialogs().showNotifier(currentAppLocalizations().copySuccess(), MessageLevel::success);
}

QCoro::Task<> exportFile(QPointer<QWidget> context, Profile profile)
{
    const QString title = currentAppLocalizations().tip();
    auto running = globalState().safeRun(
        [context, profile]() -> QCoro::Task<> {
            const QString path = co_await profilefile::file(profile);
            const QByteArray bytes = co_await QtConcurrent::run(&profileitem::readBytes, path);
            const std::optional<QString> saved =
                co_await picker().saveFile(profileExportFileName(profile.realLabel()), bytes);
            if (saved && context && context->isVisible())
                dialogs().showNotifier(currentAppLocalizations().exportSuccess(), MessageLevel::success);
        },
        {.title = title});
    co_await std::move(running);
}

QCoro::Task<> deleteProfile(std::shared_ptr<ProfilesAction> action, Profile profile)
{
    const QList<Profile> users = co_await action->providerUsers(profile);
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog question;
    question.text = profileDeleteQuestion(texts, profile, users);
    question.title = texts.tip();
    const std::optional<bool> answer = co_await dialogs().showMessage(question);
    if (answer != true)
        co_return;
    auto deleting = globalState().safeRun([action, id = profile.id] { return action->deleteProfile(id); });
    co_await std::move(deleting);
}

QCoro::Task<> showSubscriptionInfo(QPointer<QWidget> context, SubscriptionInfo info)
{
    auto showing = showCommonDialog<bool>(makeSubscriptionInfoDialog(std::move(info)), context);
    co_await std::move(showing);
}

} // namespace profilecommands

ProfileItemCommands profileItemCommands()
{
    ProfileItemCommands commands;
    commands.edit = [](QWidget *context, const Profile &profile) {
        if (profile.type == ProfileType::custom)
            routes::editCustomProfile(context, profile);
        else
            routes::editProfile(context, profile);
    };
    commands.rename = &routes::renameProfile;
    commands.finalConfig = &routes::previewProfile;
    commands.extend = &routes::extendProfile;
    commands.sync = [](QWidget *context, const Profile &profile) {
        cells::spawn(profilecommands::syncProfile(cells::containerOf(context), profile),
                     QStringLiteral("profile sync"));
    };
    commands.copyLink = &profilecommands::copyLink;
    commands.exportFile = [](QWidget *context, const Profile &profile) {
        cells::spawn(profilecommands::exportFile(QPointer<QWidget>(context), profile),
                     QStringLiteral("profile export"));
    };
    commands.remove = [](QWidget *context, const Profile &profile) {
        cells::spawn(
            profilecommands::deleteProfile(cells::containerOf(context).read(profilesActionProvider), profile),
            QStringLiteral("profile delete"));
    };
    commands.subscriptionInfo = [](QWidget *context, const Profile &profile) {
        if (profile.subscriptionInfo)
            cells::spawn(profilecommands::showSubscriptionInfo(QPointer<QWidget>(context), *profile.subscriptionInfo),
                         QStringLiteral("profile subscription"));
    };
    return commands;
}

ProfileItem::ProfileItem(Profile profile, std::optional<qint64> currentProfileId, OnSelect onSelect,
                         ProfileItemCommands commands, QWidget *parent)
    : Screen(parent)
    , _profile(std::move(profile))
    , _currentProfileId(currentProfileId)
    , _onSelect(std::move(onSelect))
    , _commands(std::move(commands))
    , _look(new ProfileCard)
    , _region(new ContextMenuRegion(this, std::nullopt, _look))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_region);
    _look->setOnSelect([this] {
        if (_onSelect)
            _onSelect(_profile.id);
    });
    _look->setOnInfo([this] {
        if (_commands.subscriptionInfo)
            _commands.subscriptionInfo(this, _profile);
    });
    watch().bind(isUpdatingProvider(_profile.updatingKey()), [this](bool updating) {
        _updating = updating;
        refresh();
    });
    refresh();
}

ProfileItem::~ProfileItem()
{
    watch().close();
}

void ProfileItem::setProfile(Profile profile, std::optional<qint64> currentProfileId)
{
    _profile = std::move(profile);
    _currentProfileId = currentProfileId;
    refresh();
}

std::optional<QList<CommonPopupMenuItem>> ProfileItem::menuItems() const
{
    if (_updating)
        return std::nullopt;
    const AppLocalizations &texts = currentAppLocalizations();
    const QPointer<ProfileItem> self(const_cast<ProfileItem *>(this));
    const auto itemOf = [&](ProfileMenuEntry entry) {
        CommonPopupMenuItem item;
        item.label = profileMenuLabel(texts, entry);
        item.icon = glyphOf(entry);
        item.isDanger = entry == ProfileMenuEntry::remove;
        if (entry != ProfileMenuEntry::more)
            item.onPressed = [self, entry] {
                if (self)
                    self->run(entry);
            };
        return item;
    };
    QList<CommonPopupMenuItem> items;
    for (const ProfileMenuNode &node : profileMenuEntries(_profile.type)) {
        CommonPopupMenuItem item = itemOf(node.entry);
        for (const ProfileMenuEntry child : node.children)
            item.children.append(itemOf(child));
        items.append(std::move(item));
    }
    return items;
}

void ProfileItem::updateProfile()
{
    if (_profile.type == ProfileType::url)
        run(ProfileMenuEntry::sync);
}

void ProfileItem::run(ProfileMenuEntry entry)
{
    const auto call = [this](const ProfileItemCommands::Command &command) {
        if (command)
            command(this, _profile);
    };
    switch (entry) {
    case ProfileMenuEntry::edit:
        return call(_commands.edit);
    case ProfileMenuEntry::rename:
        return call(_commands.rename);
    case ProfileMenuEntry::finalConfig:
        return call(_commands.finalConfig);
    case ProfileMenuEntry::extend:
        return call(_commands.extend);
    case ProfileMenuEntry::sync:
        return call(_commands.sync);
    case ProfileMenuEntry::copyLink:
        return call(_commands.copyLink);
    case ProfileMenuEntry::exportFile:
        return call(_commands.exportFile);
    case ProfileMenuEntry::remove:
        return call(_commands.remove);
    case ProfileMenuEntry::more:
        return;
    }
}

void ProfileItem::refresh()
{
    _look->setContent(profileCardContent(_profile, _currentProfileId, _updating));
    _region->setItems(menuItems());
}
