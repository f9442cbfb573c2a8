/*
 * Computes what the profiles page shows without creating any widget. The functions taking a
 * cells::Ref watch the state and reduce it to plain content; the others derive card fields, menu
 * structure, grid measures, texts and file names from their arguments alone. A card's content is
 * assembled in steps: the watched profile and busy flag go into profileItemContent, which
 * delegates the visible fields to profileCardContent.
 */
#include "app/views/profiles/profiles_content.h"
#include "app/views/profiles/profiles_style.h"

#include "app/foundation/text/number_helpers.h"
#include "app/foundation/text/text_helpers.h"
#include "app/l10n/l10n.h"
#include "app/models/shell_state.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/widgets/style/widgets_layout.h"
#include "app/widgets/pictures/source_icon.h"

#include "platform/cells/cells.h"

#include <algorithm>
#include <cmath>

ProfilesGridContent profilesGridContent(cells::Ref &ref)
{
    const ProfilesState &state = ref.watch(profilesStateProvider);
    return {.profiles = state.profiles, .currentProfileId = state.currentProfileId};
}

ProfilesFrameContent profilesFrameContent(cells::Ref &ref)
{
    // Selects only whether the list is empty, so a changed label or a new order does not refresh
    // the frame, unlike the grid content above.
    return {.hasProfiles = ref.watch(profilesStateProvider.select(
                [](const ProfilesState &state) { return !state.profiles.isEmpty(); })),
            .loading = ref.watch(loadingProvider(LoadingTag::profiles))};
}

std::vector<qint64> profileIdsOf(const ProfilesGridContent &content)
{
    std::vector<qint64> ids;
    ids.reserve(content.profiles.size());
    for (const Profile &profile : content.profiles)
        ids.push_back(profile.id);
    return ids;
}

double profilesSizeFactor(double textScale)
{
    // Applies half of the text scale's deviation from 1: a scale of 1.5 gives 1.25, and 0.8 gives
    // 0.9.
    return 1 + (textScale - 1) / 2;
}

double profilesCardSpacing(double textScale)
{
    // Gaps shrink with small text but never grow past the base spacing: scale 0.8 gives 0.9 of it,
    // scale 1.5 all of it.
    return defaultProfilesGrid.spacing * std::min(profilesSizeFactor(textScale), 1.0);
}

int profilesColumnsFor(double width, double textScale)
{
    // The side insets are taken off both edges first, since columns can use only the width between
    // them.
    return getProfilesColumns(width - 2 * defaultProfilesGrid.sideInset,
                              defaultProfilesGrid.minCardWidth * profilesSizeFactor(textScale),
                              profilesCardSpacing(textScale));
}

double profileItemHeight(double titleMediumHeight, double bodySmallHeight)
{
    // The taller of the icon and the two text lines decides. With line heights 24 and 16 and a gap
    // of 4, the text needs 44, which counts if the icon side is smaller; the padding is then
    // added.
    return std::max(defaultProfilesGrid.iconSide, titleMediumHeight + defaultProfilesGrid.titleGap + bodySmallHeight)
           + defaultProfilesGrid.verticalPadding;
}

std::optional<double> profilesRevealOffset(const ProfilesRevealGeometry &g)
{
    // Integer division gives the row: index 7 in 3 columns is row 2. The lower bound of 1 prevents
    // a division by zero.
    const int row = g.index / std::max(g.columns, 1);
    // `top` is the offset that puts the row just below the top inset, and `lowest` the one that
    // puts its bottom just above the bottom inset. The card is fully in view between the two. For
    // row 2, height 80, spacing 16, both insets 16 and a viewport of 200, top is 192 and lowest is
    // 104.
    const double top = row * (g.cardHeight + g.spacing);
    const double lowest = top + g.cardHeight + g.topInset + g.bottomInset - g.viewportHeight;
    if (g.offset >= lowest && g.offset <= top)
        return std::nullopt;
    // The midpoint centres the card between the insets, 148 in the example, and is then limited to
    // the scroll range, so a maximum of 120 gives 120. If the card is taller than the free space,
    // lowest exceeds top and the midpoint is always used. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    return std::clamp((top + lowest) / 2, g.minExtent, std::max(g.minExtent, g.maxExtent));
}

SourceKind sourceKindOf(ProfileType type)
{
    switch (type) {
    case ProfileType::file:
        return SourceKind::file;
    case ProfileType::url:
        return SourceKind::remote;
    case ProfileType::custom:
        break;
    }
    return SourceKind::custom;
}

QString profileTrafficText(const SubscriptionInfo &info)
{
    // Converted before adding, so the sum of two large counters cannot overflow an integer.
    const double used = double(info.upload) + double(info.download);
    return NumExt::traffic(used).show() + QStringLiteral(" / ") + NumExt::traffic(double(info.total)).show();
}

ProfileCardContent profileCardContent(const Profile &profile, std::optional<qint64> currentProfileId, bool updating)
{
    ProfileCardContent card;
    card.id = profile.id;
    card.title = profile.realLabel();
    card.kind = sourceKindOf(profile.type);
    card.lastUpdate = profile.lastUpdateDate;
    // Without a current profile the optional is empty and compares unequal to any id, so no card
    // is selected.
    card.selected = currentProfileId == profile.id;
    card.updating = updating;
    // Subscription data counts for url profiles only. The expiry is taken over even when there is
    // no usage, but the traffic line requires one.
    if (profile.type == ProfileType::url && profile.subscriptionInfo) {
        const SubscriptionInfo &info = *profile.subscriptionInfo;
        card.expire = info.expireDate();
        card.usage = info.usage();
        if (card.usage)
            card.traffic = profileTrafficText(info);
    }
    return card;
}

ProfileItemContent profileItemContent(const Profile &profile, std::optional<qint64> currentProfileId, bool updating)
{
    return {.profile = profile, .card = profileCardContent(profile, currentProfileId, updating)};
}

ProfileItemContent profileItemContent(cells::Ref &ref, qint64 id)
{
    const ProfilesState &state = ref.watch(profilesStateProvider);
    const auto found = std::find_if(state.profiles.cbegin(), state.profiles.cend(),
                                    [id](const Profile &profile) { return profile.id == id; });
    Profile profile;
    if (found != state.profiles.cend()) {
        profile = *found;
    } else {
        // An id no longer in the list, for instance just after a deletion, gives a default profile
        // carrying that id, so a card still on screen has content to show.
        profile.id = id;
    }
    // Watched in both cases, under the key of whichever profile was chosen above.
    const bool updating = ref.watch(isUpdatingProvider(profile.updatingKey()));
    return profileItemContent(profile, state.currentProfileId, updating);
}

QList<ProfileMenuNode> profileMenuEntries(ProfileType type)
{
    using E = ProfileMenuEntry;
    // Only "more" has children, and it exists where there are entries to tuck away. Copy link and
    // sync appear for url profiles alone, rename for custom ones alone. The order here is the
    // order in the menu.
    switch (type) {
    case ProfileType::custom:
        return {{E::edit, {}}, {E::rename, {}}, {E::finalConfig, {}}, {E::remove, {}}};
    case ProfileType::file:
        return {{E::edit, {}}, {E::extend, {}}, {E::more, {E::finalConfig, E::exportFile}}, {E::remove, {}}};
    case ProfileType::url:
        break;
    }
    return {{E::edit, {}},
            {E::extend, {}},
            {E::sync, {}},
            {E::more, {E::finalConfig, E::copyLink, E::exportFile}},
            {E::remove, {}}};
}

// Entries nested under "more" take their labels from here too, so each enumerator needs a text;
// one without a case would read as delete.
QString profileMenuLabel(const AppLocalizations &texts, ProfileMenuEntry entry)
{
    switch (entry) {
    case ProfileMenuEntry::edit:
        return texts.edit();
    case ProfileMenuEntry::rename:
        return texts.rename();
    case ProfileMenuEntry::finalConfig:
        return texts.finalConfig();
    case ProfileMenuEntry::extend:
        return texts.extend();
    case ProfileMenuEntry::sync:
        return texts.sync();
    case ProfileMenuEntry::more:
        return texts.more();
    case ProfileMenuEntry::copyLink:
        return texts.copyLink();
    case ProfileMenuEntry::exportFile:
        return texts.exportFile();
    case ProfileMenuEntry::remove:
        break;
    }
    return texts.delete_();
}

QString profileDeleteQuestion(const AppLocalizations &texts, const Profile &profile, const QList<Profile> &users)
{
    // With no users a plain question is enough; otherwise their labels are joined, as in "A, B",
    // so the user sees which profiles depend on this one.
    if (users.isEmpty())
        return texts.deleteTip(texts.profile());
    QStringList labels;
    for (const Profile &user : users)
        labels.append(user.realLabel());
    return texts.providerInUse(profile.realLabel(), labels.join(QStringLiteral(", ")));
}

// Returns the error to display, or nullopt when the text is accepted. Empty input is tested first
// to get its own message instead of the invalid-link one.
std::optional<QString> checkProfileLink(const AppLocalizations &texts, const QString &text)
{
    if (text.isEmpty())
        return texts.emptyTip(texts.link());
    if (!StringExtension::isUrl(text) && !StringExtension::isShareLink(text))
        return texts.invalidLinkTip();
    return std::nullopt;
}

QString profileExportFileName(const QString &label)
{
    // Counted in UTF-8 bytes, not characters: 100 characters of 3 bytes each make 300, so 15 are
    // dropped to reach 255.
    static constexpr qsizetype kMaxBytes = 255;
    QString kept;
    kept.reserve(label.size());
    for (const QChar c : label) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            continue;
        kept.append(c);
    }
    // Runs after the separators are gone, so dots that stood behind one are caught as well:
    // "../a/b" becomes "..ab" and then "ab".
    qsizetype start = 0;
    while (start < kept.size() && kept.at(start) == u'.')
        ++start;
    kept = kept.mid(start);
    // Cut at a character boundary (a surrogate pair stays whole).
    while (kept.toUtf8().size() > kMaxBytes) {
        kept.chop(kept.size() >= 2 && kept.at(kept.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    // A label made only of dropped characters or blanks leaves nothing usable, so a fixed name
    // takes its place.
    if (kept.trimmed().isEmpty())
        return QStringLiteral("profile");
    return kept;
}
