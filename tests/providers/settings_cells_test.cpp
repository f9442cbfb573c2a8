/*
 * Checks the settings document, which configProvider puts together from separate section cells.
 * Tests seed a container through buildConfigOverrides, change one section through its notifier or
 * the whole through writeConfig, and read the result back as one Config. DebouncedSaves plays the
 * saver's part on a clock moved by hand, so the 600 ms are tested without waiting. Its listener
 * has a second effect that several tests depend on: it keeps the sections alive between a write
 * and the read that follows.
 */
#include "app/providers/settings_cells.h"

#include "app/common/tasks/timing.h"

#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

namespace {

using cells::ProviderContainer;
using std::chrono::milliseconds;

// What the app-state manager does with the document: it listens to
// `configProvider` for the whole run and saves 600 ms after the last change.
class DebouncedSaves
{
public:
    explicit DebouncedSaves(ProviderContainer &container)
        : _container(container)
        , _listening(container.listen(configProvider, [this](const std::optional<Config> &previous, const Config &next) {
            // A call without a previous document, or with an equal one, schedules nothing. The
            // document is read when the delay ends and not when the change arrives, so one save
            // carries the changes made in the meantime.
            if (previous && *previous != next)
                _debouncer.call(FunctionTag::savePreferences, [this] { saved.append(_container.read(configProvider)); });
        }))
    {
    }

    void advance(milliseconds by) { _timers.advance(by); }
    [[nodiscard]] bool pending() const { return _debouncer.isPending(FunctionTag::savePreferences); }

    QList<Config> saved;

private:
    ProviderContainer &_container;
    // The order of these members matters. The debouncer takes the address of the timers, so they
    // come first; the subscription comes last, so it is destroyed first, while the debouncer its
    // callback uses still exists.
    SteppedTimerSource _timers;
    Debouncer _debouncer{&_timers};
    cells::Subscription _listening;
};

// Sets a profile and a DAV server, both absent from a default Config, so tests can tell a seeded
// section from a default one and see whether a restore clears them.
Config startUpDocument()
{
    return Config{}.copyWith([](Config &c) {
        c.currentProfileId = 3;
        c.appSettingProps.openLogs = true;
        c.davProps = DAVProps{.uri = QStringLiteral("https://dav.example"), .user = QStringLiteral("me")};
        c.patchClashConfig.mixedPort = 7999;
        c.excludeSSIDs = {QStringLiteral("Office")};
    });
}

TEST(SettingsSave, TwoChangesWithin600msGiveOneSaveHoldingBoth)
{
    ProviderContainer container(buildConfigOverrides(startUpDocument()));
    DebouncedSaves saves(container);

    container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.hidden = true;
        return p;
    });
    // The second change restarts the delay. After the 400 ms and the 599 ms that follow, 999 ms
    // have passed since the first change but only 599 since the second, so nothing is saved until
    // one more millisecond.
    saves.advance(milliseconds(400));
    container.notifier(excludeSSIDsProvider).setValue({QStringLiteral("Office"), QStringLiteral("Cafe")});
    saves.advance(milliseconds(599));
    EXPECT_TRUE(saves.saved.isEmpty());
    saves.advance(milliseconds(1));

    ASSERT_EQ(saves.saved.size(), 1);
    EXPECT_TRUE(saves.saved[0].appSettingProps.hidden);
    EXPECT_EQ(saves.saved[0].excludeSSIDs, QList<QString>({QStringLiteral("Office"), QStringLiteral("Cafe")}));
    EXPECT_EQ(saves.saved[0].currentProfileId, 3) << "the rest of the document as it started";
}

TEST(SettingsSave, AChangeToTheSameValueSchedulesNoSave)
{
    const Config document = startUpDocument();
    ProviderContainer container(buildConfigOverrides(document));
    DebouncedSaves saves(container);
    Heard whole(container, configProvider);

    // The seeded document already has openLogs set, so the update yields an equal section, which
    // must not pass for a change of the document.
    container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.openLogs = true;
        return p;
    });
    container.notifier(patchClashConfigProvider).setValue(document.patchClashConfig);
    EXPECT_EQ(whole.count(), 0);
    EXPECT_FALSE(saves.pending());
}

// The listener keeps the auto-dispose sections alive; without it a section
// starts again from the start-up document, while the window section, kept
// alive, holds its last value.
TEST(SettingsSave, UnwatchedSectionsStartAgainFromTheDocument)
{
    ProviderContainer container(buildConfigOverrides(startUpDocument()));
    container.notifier(currentProfileIdProvider).setValue(9);
    container.notifier(windowSettingProvider).setValue(WindowProps{.width = 900, .height = 700});
    // A turn of the event loop lets unwatched sections be disposed. The profile id then falls back
    // from 9 to the seeded 3.
    turnEventLoop();
    EXPECT_EQ(container.read(currentProfileIdProvider), 3);
    EXPECT_EQ(container.read(windowSettingProvider).width, 900);

    DebouncedSaves saves(container);
    container.notifier(currentProfileIdProvider).setValue(9);
    turnEventLoop();
    EXPECT_EQ(container.read(currentProfileIdProvider), 9);
}

TEST(SettingsSeeds, TheSectionsStartFromTheLoadedDocument)
{
    const Config document = startUpDocument();
    ProviderContainer container(buildConfigOverrides(document));
    EXPECT_EQ(container.read(configProvider), document);

    ProviderContainer bare;
    EXPECT_EQ(bare.read(configProvider), Config{}) << "without seeds: every section's declared default";
}

TEST(WriteConfig, TheControllerSecretFollowsTheController)
{
    // The expectSecret field says whether a secret must be present after the write. An open
    // controller given none must end up with one, whose content is not compared.
    struct Case
    {
        const char *name;
        ExternalControllerStatus controller;
        QString secret;
        bool expectSecret;
    };
    const Case cases[] = {
        {"open without a secret", ExternalControllerStatus::open, QString(), true},
        {"open with a secret", ExternalControllerStatus::open, QStringLiteral("kept"), true},
        {"closed with a secret", ExternalControllerStatus::close, QStringLiteral("stale"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProviderContainer container;
        DebouncedSaves saves(container);
        const Config written = startUpDocument().copyWith([&](Config &d) {
            d.patchClashConfig.externalController = c.controller;
            d.patchClashConfig.secret = c.secret;
        });
        writeConfig(container, written);

        const Config read = container.read(configProvider);
        EXPECT_EQ(!read.patchClashConfig.secret.isEmpty(), c.expectSecret);
        if (!c.secret.isEmpty() && c.expectSecret) {
            EXPECT_EQ(read.patchClashConfig.secret, c.secret);
        }
        // The case's own secret is put back before comparing, since a secret that was filled in or
        // cleared would make the documents differ.
        const Config sameSecret = read.copyWith([&](Config &d) { d.patchClashConfig.secret = c.secret; });
        EXPECT_EQ(sameSecret, written) << "everything but the secret as written";
    }
}

TEST(WriteConfig, AbsentProfileAndServerStayAbsent)
{
    ProviderContainer container(buildConfigOverrides(startUpDocument()));
    DebouncedSaves saves(container);
    Heard whole(container, configProvider);

    // Writes empty optionals over a profile id of 3 and a set DAV server. They must be cleared,
    // not skipped as if nothing had been given, and several sections changing still counts as one
    // publication.
    writeConfig(container, Config{});
    const Config read = container.read(configProvider);
    EXPECT_EQ(read.currentProfileId, std::nullopt);
    EXPECT_EQ(read.davProps, std::nullopt);
    EXPECT_EQ(whole.count(), 1) << "a restore is one change of the document";
}

} // namespace
