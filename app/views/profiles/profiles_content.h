#pragma once

// The content of the profiles page: the adapters that read the page's
// cells (the grid, the frame, one card), and the pure parts: the grid's
// columns, card height and reveal offset, each card's content, the menu
// entries by profile type, the texts of the delete question and the link
// check, and the file name that an export proposes. Nothing here touches a
// widget or writes a cell.
//
//   watch().part([this](cells::Ref &ref) { applyFrame(profilesFrameContent(ref)); });
//   const int columns = profilesColumnsFor(width, look.textScale());
//   for (const ProfileMenuNode &node : profileMenuEntries(profile.type)) ...

#include "app/enum/settings_enums.h"
#include "app/models/profile.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class AppLocalizations;
enum class SourceKind;
namespace cells {
class Ref;
}

// What the grid shows: the profiles in list order and the current id.
struct ProfilesGridContent
{
    QList<Profile> profiles;
    std::optional<qint64> currentProfileId;

    friend bool operator==(const ProfilesGridContent &, const ProfilesGridContent &) = default;
};

// What the page's frame shows: the bar's actions while a profile exists,
// the busy line while the profiles are busy.
struct ProfilesFrameContent
{
    bool hasProfiles = false;
    bool loading = false;

    friend bool operator==(const ProfilesFrameContent &, const ProfilesFrameContent &) = default;
};

[[nodiscard]] ProfilesGridContent profilesGridContent(cells::Ref &ref);
[[nodiscard]] ProfilesFrameContent profilesFrameContent(cells::Ref &ref);
// The ids of the grid's cards, in order.
[[nodiscard]] std::vector<qint64> profileIdsOf(const ProfilesGridContent &content);

// The size factor of the text scale: 1 + (scale - 1) / 2.
[[nodiscard]] double profilesSizeFactor(double textScale);
// 12 × min(factor, 1).
[[nodiscard]] double profilesCardSpacing(double textScale);
// The columns for a grid `width` wide (its side insets included): cards of
// 300 × factor with the card spacing between them, from 1 to 3.
[[nodiscard]] int profilesColumnsFor(double width, double textScale);
// max(40, title medium + 4 + body small) + 20, from the one-line heights.
[[nodiscard]] double profileItemHeight(double titleMediumHeight, double bodySmallHeight);

// Where the grid stands when the reveal looks at it.
struct ProfilesRevealGeometry
{
    // The current profile's index in the list.
    int index = 0;
    int columns = 1;
    double cardHeight = 0;
    double spacing = 0;
    double topInset = 0;
    double bottomInset = 0;
    double viewportHeight = 0;
    double offset = 0;
    double minExtent = 0;
    double maxExtent = 0;
};

// The offset to jump to so that the current card's row is shown, or none
// when that row is already within the viewport: the middle of the row's
// highest and lowest visible offsets, clamped to the extent.
[[nodiscard]] std::optional<double> profilesRevealOffset(const ProfilesRevealGeometry &geometry);

// One card, as shown.
struct ProfileCardContent
{
    qint64 id = 0;
    QString title;
    SourceKind kind;
    // A url profile whose subscription reports a total: the used share and
    // "used / total"; its icon is then a button.
    std::optional<double> usage;
    std::optional<QString> traffic;
    // A url profile's expiry date, when known.
    std::optional<QDateTime> expire;
    std::optional<QDateTime> lastUpdate;
    bool selected = false;
    bool updating = false;

    [[nodiscard]] bool hasInfoButton() const { return usage.has_value(); }
    friend bool operator==(const ProfileCardContent &, const ProfileCardContent &) = default;
};

[[nodiscard]] SourceKind sourceKindOf(ProfileType type);
// "used / total" through the traffic formatter: 1.5 GiB of 100 GiB reads
// "1.5GB / 100GB".
[[nodiscard]] QString profileTrafficText(const SubscriptionInfo &info);
[[nodiscard]] ProfileCardContent profileCardContent(const Profile &profile, std::optional<qint64> currentProfileId,
                                                    bool updating);

// One card of the grid: the profile its commands act on and its look.
struct ProfileItemContent
{
    Profile profile;
    ProfileCardContent card;

    friend bool operator==(const ProfileItemContent &, const ProfileItemContent &) = default;
};

[[nodiscard]] ProfileItemContent profileItemContent(const Profile &profile, std::optional<qint64> currentProfileId,
                                                    bool updating);
// The card of the profile `id` as the list holds it now, with its updating
// key; an id no longer listed gives an empty profile of that id.
[[nodiscard]] ProfileItemContent profileItemContent(cells::Ref &ref, qint64 id);

enum class ProfileMenuEntry { edit, rename, finalConfig, extend, sync, more, copyLink, exportFile, remove };

// One entry of the card's menu; `more` carries its sub-menu.
struct ProfileMenuNode
{
    ProfileMenuEntry entry;
    QList<ProfileMenuEntry> children;

    friend bool operator==(const ProfileMenuNode &, const ProfileMenuNode &) = default;
};

// custom: Edit, Rename, Final config, Delete; file: Edit, Extend, More
// (Final config, Export file), Delete; url: Edit, Extend, Sync, More (Final
// config, Copy link, Export file), Delete.
[[nodiscard]] QList<ProfileMenuNode> profileMenuEntries(ProfileType type);
[[nodiscard]] QString profileMenuLabel(const AppLocalizations &texts, ProfileMenuEntry entry);

// The delete question: the plain one, or the provider warning naming the
// users' labels.
[[nodiscard]] QString profileDeleteQuestion(const AppLocalizations &texts, const Profile &profile,
                                            const QList<Profile> &users);

// The link field's check: empty, neither a web URL nor a share link, or
// none when it passes.
[[nodiscard]] std::optional<QString> checkProfileLink(const AppLocalizations &texts, const QString &text);

// The label as a name the save dialog can propose: no "/", "\", NUL or
// other control characters, no leading dots, at most 255 bytes of UTF-8
// (cut at a character boundary); "profile" when nothing is left.
[[nodiscard]] QString profileExportFileName(const QString &label);
