// The content of the profiles page: its adapters over a plain container,
// and the pure parts: the column rule, the card height, the reveal offset,
// the cards of the three profile types, the menu entries, the delete
// question, the link check and the proposed export name.

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/models/shell_state.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/views/profiles/profiles_content.h"
#include "app/widgets/pictures/source_icon.h"

#include "platform/cells/cells.h"

#include <gtest/gtest.h>

namespace profilescontenttest {

// The cast comes before the shift so that every product is worked out in 64 bits: 100 * kGiB, used
// as a total below, is far beyond a 32-bit int.
constexpr qint64 kGiB = qint64(1) << 30;

// Each profile gets id 7, whatever its type, so a card built with the current id 7 is selected and
// one built with 8 is not. A test that lists more than one profile has to give each its own id
// afterwards. The type is set last, because it must replace the one that Profile::normal chose.
Profile profileOf(ProfileType type, const QString &label, const QString &url = {})
{
    Profile profile = Profile::normal(label, url);
    profile.id = 7;
    profile.type = type;
    return profile;
}

TEST(ProfilesAdapters, TheGridTheFrameAndEachCardFollowTheirCells)
{
    Profile first = profileOf(ProfileType::url, QStringLiteral("First"), QStringLiteral("https://a.example/s"));
    first.id = 1;
    Profile second = profileOf(ProfileType::file, QStringLiteral("Second"));
    second.id = 2;
    // The profile with id 2 is listed before the one with id 1, so the ids expected below, {2, 1},
    // can only come from the order of the list and not from sorting by id.
    cells::ProviderContainer container({profilesStateProvider.overrideWithValue(
        ProfilesState{.profiles = {second, first}, .currentProfileId = 1})});

    ProfilesGridContent grid;
    ProfilesFrameContent frame;
    ProfileItemContent card;
    ProfileItemContent gone;
    // The effect runs once here and again whenever a cell it has read changes, which is why the
    // later checks read the same four variables without calling the adapters again. Those
    // variables are captured by reference and declared first, so they outlive the effect.
    auto watching = container.effect([&](cells::Ref &ref) {
        grid = profilesGridContent(ref);
        frame = profilesFrameContent(ref);
        card = profileItemContent(ref, 1);
        gone = profileItemContent(ref, 9);
    });
    EXPECT_EQ(profileIdsOf(grid), (std::vector<qint64>{2, 1}));
    EXPECT_EQ(grid.currentProfileId, std::optional<qint64>(1));
    EXPECT_EQ(frame, (ProfilesFrameContent{.hasProfiles = true, .loading = false}));
    // The adapter must give just what the pure function gives for the same profile, current id and
    // updating flag. Cards built from plain values in other tests therefore stand for cards read
    // from cells.
    EXPECT_EQ(card, profileItemContent(first, 1, false));
    EXPECT_TRUE(card.card.selected);
    // An id no longer listed keeps its id and takes nothing of another.
    EXPECT_EQ(gone.profile.id, 9);
    EXPECT_EQ(gone.card.id, 9);
    EXPECT_TRUE(gone.profile.url.isEmpty());
    EXPECT_FALSE(gone.card.selected);

    // The card follows its own updating key, the frame the busy flag.
    container.notifier(updatingKeysProvider).start(second.updatingKey());
    // The key of the other profile is started first and stays started. A card that only asked
    // whether anything is updating would already turn true here.
    EXPECT_FALSE(card.card.updating);
    container.notifier(updatingKeysProvider).start(first.updatingKey());
    EXPECT_TRUE(card.card.updating);
    container.notifier(loadingProvider(LoadingTag::profiles)).start();
    EXPECT_TRUE(frame.loading);
}

TEST(ProfilesGrid, ColumnsOnBothSidesOfEachBoundary)
{
    // At scale 1: cards of 300 with 12 between, 32 of insets: two columns
    // need 644, three 956. At 1.4: cards of 360, spacing still 12: 764, 1136.
    struct Case
    {
        double scale;
        double width;
        int columns;
    };
    // Two columns need 2 * 300 + 12 + 32 = 644 and three need 3 * 300 + 2 * 12 + 32 = 956; with
    // cards of 360 the sums are 764 and 1136. Each limit is tried one below and exactly on it. A
    // width of 0 still gives one column, and 5000 stays at three although more cards would fit.
    const Case cases[] = {
        {1, 0, 1},     {1, 200, 1},    {1, 643, 1},    {1, 644, 2},    {1, 955, 2},
        {1, 956, 3},   {1, 5000, 3},   {1.4, 763, 1},  {1.4, 764, 2},  {1.4, 1135, 2},
        {1.4, 1136, 3}, {1.4, 9000, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " width " << c.width);
        EXPECT_EQ(profilesColumnsFor(c.width, c.scale), c.columns);
    }
}

TEST(ProfilesGrid, SpacingNeverGrowsWithTheTextAndTheCardHeightFollowsTheLines)
{
    EXPECT_DOUBLE_EQ(profilesCardSpacing(1), 12);
    EXPECT_DOUBLE_EQ(profilesCardSpacing(1.4), 12);
    // Smaller text does shrink the gap, but by half as much: a scale 0.2 below 1 takes a tenth
    // off, so 12 becomes 10.8.
    EXPECT_DOUBLE_EQ(profilesCardSpacing(0.8), 12 * 0.9);
    // The icon's 40 wins over short lines; taller lines win over the icon.
    EXPECT_DOUBLE_EQ(profileItemHeight(20, 14), 60);
    // The three results fit max(40, both lines + 4) + 20. Lines of 20 and 14 need 38, so the icon
    // decides and the height is 60; 24 and 16 need 44 and give 64; 30 and 20 need 54 and give 74.
    EXPECT_DOUBLE_EQ(profileItemHeight(24, 16), 64);
    EXPECT_DOUBLE_EQ(profileItemHeight(30, 20), 74);
}

TEST(ProfilesGrid, RevealLeavesAVisibleRowAloneAndJumpsToTheMiddleOtherwise)
{
    // Cards 60 high with 12 between, insets 80 and 16, a viewport of 400:
    // row r spans top = 72 r; lowest = top + 60 + 96 - 400 = top - 244.
    ProfilesRevealGeometry base{.index = 0, .columns = 2, .cardHeight = 60, .spacing = 12, .topInset = 80,
                                .bottomInset = 16, .viewportHeight = 400, .offset = 0, .minExtent = 0,
                                .maxExtent = 2000};
    struct Case
    {
        const char *name;
        int index;
        double offset;
        double maxExtent;
        // Empty means that the row is already in full view and the grid must not scroll. This
        // differs from 0.0, which is a real jump to the start.
        std::optional<double> target;
    };
    // With two columns, indexes 6 and 7 both lie in row 3, whose top is 216. Index 20 is row 10:
    // top 720, lowest 476, so the target is their middle, 598. Index 2 is row 1, where the middle
    // of 72 and -172 is -50, raised to the minimum of 0. Index 40 is row 20, where the middle of
    // 1440 and 1196 is 1318, cut to the end at 500.
    const Case cases[] = {
        {"first row at the top", 0, 0, 2000, std::nullopt},
        {"row 3 exactly at its lowest visible offset", 6, 216 - 244, 2000, std::nullopt},
        {"row 3 exactly at its highest visible offset", 7, 216, 2000, std::nullopt},
        {"row 10 below the viewport", 20, 0, 2000, (720 + 476) / 2.0},
        {"row 1 above the viewport", 2, 500, 2000, 0.0},
        {"clamped to the end", 40, 0, 500, 500.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProfilesRevealGeometry geometry = base;
        geometry.index = c.index;
        geometry.offset = c.offset;
        geometry.maxExtent = c.maxExtent;
        EXPECT_EQ(profilesRevealOffset(geometry), c.target);
    }
}

TEST(ProfileCards, ContentAndMenusOfTheThreeTypes)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    const AppLocalizations &texts = currentAppLocalizations();
    // Traffic counts both directions: half a GiB up and one down read as 1.5GB of 100GB. The
    // second value has a total of 0, which leaves no traffic text and no info button, yet its
    // expiry is still shown.
    const SubscriptionInfo usage{.upload = kGiB / 2, .download = kGiB, .total = 100 * kGiB, .expire = 1900000000};
    const SubscriptionInfo noTotal{.upload = 5, .download = 5, .total = 0, .expire = 1900000000};

    struct Case
    {
        const char *name;
        ProfileType type;
        std::optional<SubscriptionInfo> info;
        SourceKind kind;
        std::optional<QString> traffic;
        bool button;
        bool expire;
        QStringList menu;
    };
    // Menus are compared as flat text: an entry with children is written as its label followed by
    // the children in brackets, in their order.
    const QStringList urlMenu{"Edit", "Extend", "Sync", "More(Final config,Copy link,Export file)", "Delete"};
    const Case cases[] = {
        {"url with usage", ProfileType::url, usage, SourceKind::remote, QStringLiteral("1.5GB / 100GB"), true, true,
         urlMenu},
        {"url with a total of 0", ProfileType::url, noTotal, SourceKind::remote, std::nullopt, false, true, urlMenu},
        {"url without information", ProfileType::url, std::nullopt, SourceKind::remote, std::nullopt, false, false,
         urlMenu},
        {"file with stray information", ProfileType::file, usage, SourceKind::file, std::nullopt, false, false,
         {"Edit", "Extend", "More(Final config,Export file)", "Delete"}},
        {"custom", ProfileType::custom, usage, SourceKind::custom, std::nullopt, false, false,
         {"Edit", "Rename", "Final config", "Delete"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All types get the same padded label and the same link. The title must come out trimmed,
        // and the icon kind must follow the type, since a file profile with a link still counts as
        // a file.
        Profile profile = profileOf(c.type, QStringLiteral("  Work  "), QStringLiteral("https://sub.example/a"));
        profile.subscriptionInfo = c.info;
        const ProfileCardContent card = profileCardContent(profile, 7, false);
        EXPECT_EQ(card.title, QStringLiteral("Work"));
        EXPECT_EQ(card.kind, c.kind);
        EXPECT_EQ(card.traffic, c.traffic);
        EXPECT_EQ(card.hasInfoButton(), c.button);
        EXPECT_EQ(card.expire.has_value(), c.expire);
        EXPECT_TRUE(card.selected);

        QStringList menu;
        for (const ProfileMenuNode &node : profileMenuEntries(c.type)) {
            QString label = profileMenuLabel(texts, node.entry);
            QStringList children;
            for (const ProfileMenuEntry child : node.children)
                children.append(profileMenuLabel(texts, child));
            if (!children.isEmpty())
                label += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
            menu.append(label);
        }
        EXPECT_EQ(menu, c.menu);
    }
    EXPECT_FALSE(profileCardContent(profileOf(ProfileType::file, QStringLiteral("a")), 8, true).selected);
    EXPECT_TRUE(profileCardContent(profileOf(ProfileType::file, QStringLiteral("a")), 8, true).updating);
}

TEST(ProfileCommandsText, DeleteQuestionNamesTheProvidersUsers)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    const AppLocalizations &texts = currentAppLocalizations();
    const Profile sub = profileOf(ProfileType::url, QStringLiteral("Sub"), QStringLiteral("https://a.example/x"));
    EXPECT_EQ(profileDeleteQuestion(texts, sub, {}), QStringLiteral("Are you sure you want to delete this Profile?"));
    // The names of the users are trimmed and joined with a comma, so " Home " appears as "Home".
    // Only the start of the text is compared, which leaves the rest of the wording free to change.
    const QString warning = profileDeleteQuestion(
        texts, sub, {profileOf(ProfileType::custom, QStringLiteral("Mix")), profileOf(ProfileType::custom, QStringLiteral(" Home "))});
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Sub is still used by Mix, Home,"))) << warning.toStdString();
}

TEST(ProfileCommandsText, LinkCheck)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    const AppLocalizations &texts = currentAppLocalizations();
    struct Case
    {
        QString text;
        std::optional<QString> error;
    };
    // An empty error means that the link is accepted. Empty text has a message of its own, apart
    // from text that is no link. The file address is well formed but has a scheme that is not
    // taken, while the query of a subscription link is no obstacle.
    const Case cases[] = {
        {QString(), QStringLiteral("Link cannot be empty")},
        {QStringLiteral("not a link"), QStringLiteral("Not a subscription link or a proxy share link")},
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("Not a subscription link or a proxy share link")},
        {QStringLiteral("https://sub.example/path?token=1"), std::nullopt},
        {QStringLiteral("ss://YWVzLTI1Ni1nY206cGFzcw@1.2.3.4:8388#node"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(checkProfileLink(texts, c.text), c.error);
    }
}

TEST(ProfileExport, ProposedNameStaysInTheChosenFolder)
{
    // Each é takes two bytes in UTF-8, so 300 of them make 600 bytes. The longest whole-character
    // cut within 255 bytes is 127 characters, or 254 bytes; one more would make 256.
    const QString longName = QString(300, QChar(u'é'));
    struct Case
    {
        QString label;
        QString name;
    };
    // Separators and control characters are dropped, not replaced, and leading dots go too:
    // "../evil/name" loses its slashes and then its dots and ends as "evilname". When nothing is
    // left, as with "../..", the name falls back to "profile".
    const Case cases[] = {
        {QStringLiteral("Work"), QStringLiteral("Work")},
        {QStringLiteral("../evil/name"), QStringLiteral("evilname")},
        {QStringLiteral("a\\b"), QStringLiteral("ab")},
        {QStringLiteral("...hidden"), QStringLiteral("hidden")},
        {QStringLiteral("tab\there\nnul") + QChar(0) + QStringLiteral("x"), QStringLiteral("tabherenulx")},
        {QStringLiteral("../.."), QStringLiteral("profile")},
        {QString(), QStringLiteral("profile")},
        {longName, QString(127, QChar(u'é'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const QString name = profileExportFileName(c.label);
        EXPECT_EQ(name, c.name);
        // The limit is checked in encoded bytes, because a count of QChars would let the long name
        // pass at twice the size.
        EXPECT_LE(name.toUtf8().size(), 255);
    }
}

} // namespace profilescontenttest
