// A profile's NTP entries: the entry set's keys and checks, the quick edit, the
// page over a real database and its golden images.

#include "tests/support/await_task.h"
#include "tests/views/config/override_test_support.h"

#include "app/foundation/text/common_print.h"
#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/config/ntp_view.h"
#include "app/widgets/core_options/config_item.h"

namespace ntptest {

using namespace overridetest;
using N = NtpOverrideKey;

// Adds the two steps these tests share: opening the NTP page of a stored profile, and reading that
// profile's NTP entries back from storage. A test that opens the page first calls makeScene and
// stores the profile.
class NtpTest : public OverrideViewTest
{
protected:
    // Opens the page over the home page and finds it in the window after settling. The result is
    // null if no NtpView appeared, so callers assert on it before use.
    NtpView *openNtp(qint64 id)
    {
        showProfileNtp(homePage, id);
        settle();
        return testsupport::descendantOf<NtpView>(&scene->window());
    }
    [[nodiscard]] NtpOverridePair ntpPair(qint64 id)
    {
        // Reads the stored profile and not the page, so it shows what has really been written.
        // With no such profile the result is an empty pair holding the default model.
        const std::optional<Profile> profile = storedProfile(id);
        return profile ? profileNtp(profile->overrides) : NtpOverridePair{};
    }
};

TEST_F(NtpTest, OneSectionWhoseFooterListsTheDescribedKeys)
{
    const NtpOverrideSpec entrySet = profileNtpSpec(1);
    const AppLocalizations &texts = currentAppLocalizations();
    // The keys are handed in jumbled, so the order expected below must come from the entry set and
    // not from the order in which they were added.
    const QList<OverrideSectionContent<N>> sections =
        overrideSections(entrySet, OrderedSet<N>{N::writeToSystem, N::port, N::dialerProxy, N::server, N::enable}, texts);
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections.at(0).title, QStringLiteral("Options"));
    EXPECT_EQ(sections.at(0).keys, (QList<N>{N::enable, N::server, N::port, N::dialerProxy, N::writeToSystem}));
    // Five keys give just three footer lines, for the status, the dialer proxy and writing to the
    // system. Server and port have no description and must not leave blank lines behind.
    EXPECT_EQ(sections.at(0).footer, (QStringList{texts.ntpStatusDesc(), texts.dialerProxyDesc(),
                                                  texts.writeToSystemDesc()}
                                          .join(u'\n')));
    EXPECT_EQ(entrySet.title(texts), QStringLiteral("NTP"));

    // The model holds values for keys that are not in the key set, as if left over from earlier.
    // Adding a key must reset its value, so a port of 9 becomes 123 and does not come back as an
    // override.
    const NtpOverridePair changed{.keys = {}, .model = Ntp{}.copyWith([](Ntp &n) {
                                      n.port = 9;
                                      n.interval = 5;
                                      n.dialerProxy = QStringLiteral("up");
                                  })};
    // The loop feeds each result into the next call, so the final pair has gone through all four
    // additions and a later one must not undo an earlier reset.
    NtpOverridePair added = changed;
    for (N key : {N::port, N::interval, N::dialerProxy, N::server})
        added = withKey<N, Ntp>(added, key, entrySet.resetter());
    EXPECT_EQ(added.model.port, 123);
    EXPECT_EQ(added.model.interval, 30);
    EXPECT_EQ(added.model.dialerProxy, QString());
    EXPECT_EQ(added.model.server, Ntp{}.server);
}

// Tests the checks on single rows built without a page, calling validate directly. Nothing is
// written.
TEST_F(NtpTest, ChecksOfTheTextAndNumberEditors)
{
    struct Case
    {
        N key;
        QString text;
        std::optional<QString> error;
    };
    // Port accepts 65535 and refuses 0 and 65536, while the interval starts at 1. A number out of
    // range gets the same message as text that is no number. An empty server is accepted, although
    // "not a host" is refused.
    const QList<Case> cases{
        {N::port, QStringLiteral("65535"), std::nullopt},
        {N::port, QStringLiteral("0"), QStringLiteral("Port must be a number")},
        {N::port, QStringLiteral("65536"), QStringLiteral("Port must be a number")},
        {N::interval, QStringLiteral("1"), std::nullopt},
        {N::interval, QStringLiteral("0"), QStringLiteral("Sync interval (minutes) must be a number")},
        {N::server, QStringLiteral("time.example.org"), std::nullopt},
        {N::server, QStringLiteral("ntp.example.test"), std::nullopt},
        {N::server, QStringLiteral("2001:db8::1"), std::nullopt},
        {N::server, QStringLiteral("not a host"), QStringLiteral("Enter a domain or an IP address")},
        {N::server, QStringLiteral("bad host!"), QStringLiteral("Enter a domain or an IP address")},
        {N::server, QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        std::unique_ptr<OverrideField<Ntp>> field = ntpField(c.key);
        // The row has no parent widget, so the unique_ptr owns it. It is declared after the field
        // and is therefore destroyed first. The write callback is left empty because validate is
        // all that is called.
        std::unique_ptr<QWidget> row(field->build({.write = {}, .acceptsEmptyNumber = true}, nullptr,
                                                  [key = c.key](const AppLocalizations &t) {
                                                      return ntpKeyLabel(key, t);
                                                  }));
        field->show(Ntp{});
        auto *text = dynamic_cast<ConfigTextItem *>(row.get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->validate(c.text), c.error) << c.text.toStdString();
    }
}

// The quick editor leaves out a dialer proxy that is empty, so its absence from the edited text
// must not be taken as a deletion.
TEST_F(NtpTest, QuickEditKeepsAHiddenEmptyDialerProxy)
{
    const NtpOverrideSpec entrySet = profileNtpSpec(1);
    const NtpOverridePair current{.keys = {N::interval, N::dialerProxy, N::port}, .model = Ntp{}};
    const QString start = quickEditText(entrySet, current);
    // Three keys but two line ends, since the empty dialer proxy is not shown. The port comes
    // first although the interval was added first, so the text follows the entry set's order.
    EXPECT_EQ(start.count(u'\n'), 2) << start.toStdString();
    EXPECT_TRUE(start.startsWith(QStringLiteral("port: 123\n"))) << start.toStdString();
    // Compares the edited text with the starting text. The interval was shown and is now gone, so
    // its key is removed; the dialer proxy was never shown, so its key stays; the port changes
    // from 123 to 8123.
    const NtpOverridePair next = quickEditStep(entrySet, current, start, QStringLiteral("port: 8123\n"));
    EXPECT_EQ(next.keys.items(), (QList<N>{N::port, N::dialerProxy}));
    EXPECT_EQ(next.model.port, 8123);

    // An empty map takes the named keys away and resets them.
    const NtpOverridePair changed{.keys = {N::port, N::interval},
                                  .model = Ntp{}.copyWith([](Ntp &n) {
                                      n.port = 9;
                                      n.interval = 5;
                                  })};
    // Both keys were in the starting text and neither is in the empty map, so both are removed.
    // Their values return to 123 and 30, leaving no trace of the 9 and the 5.
    const NtpOverridePair cleared =
        quickEditStep(entrySet, changed, quickEditText(entrySet, changed), QStringLiteral("{}"));
    EXPECT_TRUE(cleared.keys.isEmpty());
    EXPECT_EQ(cleared.model.port, 123);
    EXPECT_EQ(cleared.model.interval, 30);
}

// Each text must make applyQuickEdit throw, and the stored profile must be the same afterwards.
// One page serves all three, so a failed attempt must also leave it usable for the next.
TEST_F(NtpTest, QuickEditRefusesTextsItCannotReadAndWritesNothing)
{
    const struct
    {
        const char *text;
        // Null means that an exception is required but its wording is not compared, as for a port
        // that is not a number.
        const char *error;
    } failures[] = {
        {"- a", "The override must be a map of NTP keys"},
        {"foo: 1", "Unknown NTP key: foo"},
        {"port: abc", nullptr},
    };
    makeScene();
    store(customProfile(1, ProfileOverrides{}.copyWith([](ProfileOverrides &o) { o.ntpOverrideKeys = {N::port}; })));
    NtpView *page = openNtp(1);
    ASSERT_NE(page, nullptr);
    const QString start = quickEditText(page->entrySet(), ntpPair(1));
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.text);
        try {
            page->applyQuickEdit(start, QString::fromUtf8(failure.text));
            // Reached only when nothing was thrown. It records the failure and goes on, so the
            // checks of the stored profile below still run.
            ADD_FAILURE() << "no error";
        } catch (const std::exception &error) {
            if (failure.error)
                EXPECT_EQ(compactError(error), QString::fromUtf8(failure.error));
        }
        // Waits for pending writes before reading the profile, so that a write started by mistake
        // would be seen and not missed because it came late.
        writesDone();
        EXPECT_EQ(ntpPair(1).keys.items(), QList<N>{N::port});
        EXPECT_EQ(ntpPair(1).model, Ntp{});
    }
}

TEST_F(NtpTest, TheBannerNamesAMissingDialerProxy)
{
    makeScene();
    store(customProfile(1, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        // The profile names a dialer proxy called Nowhere without defining it, and the key must be
        // in the set for the name to count as an override.
        o.ntpOverrideKeys = {N::enable, N::dialerProxy};
        o.ntp = Ntp{}.copyWith([](Ntp &n) {
            n.enable = true;
            n.dialerProxy = QStringLiteral("Nowhere");
        });
    })));
    NtpView *page = openNtp(1);
    ASSERT_NE(page, nullptr);
    // The profile's checks are worked out off the page: wait for them.
    QStringList shown;
    EXPECT_TRUE(spinUntil([&] {
        // The condition runs many times, so the list is emptied at each try. If the wait fails,
        // the message then shows the issues of the last try and not all of them repeated.
        shown.clear();
        for (const CustomIssue &issue : page->content().issues)
            shown.append(customIssueMessage(currentAppLocalizations(), issue));
        return page->banner() != nullptr && shown.contains(QStringLiteral("The dialer proxy Nowhere does not exist"));
    })) << shown.join(u'|').toStdString();
}

// Goes from an empty profile to one entry and back. Applying an empty text to the dialer proxy row
// must remove the key itself and not store an empty override.
TEST_F(NtpTest, ClearingTheDialerProxyRemovesTheEntry)
{
    makeScene();
    store(customProfile(1));
    NtpView *page = openNtp(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->switcher()->nullStatus()->content().title, QStringLiteral("No settings yet"));
    page->add(N::dialerProxy);
    // Works on the pair it is given and passes its keys on unchanged, so the key just added stays
    // and only the model's value differs.
    page->update([](const NtpOverridePair &p) {
        return NtpOverridePair{p.keys, p.model.copyWith([](Ntp &n) { n.dialerProxy = QStringLiteral("up"); })};
    });
    // The writes reach the row through the profiles cell and its store:
    // wait for what they make, not for a number of rounds.
    ConfigTextItem *row = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        settle();
        // The row is fetched again at each try, since it may not exist yet or may still show the
        // old value. The pointer left after the wait is the one that passed the check.
        row = dynamic_cast<ConfigTextItem *>(page->rowOf(N::dialerProxy));
        return row && row->value() == QStringLiteral("up");
    }));
    // Takes the path of a user emptying the field. The wait below looks at the stored profile, so
    // it ends when the removal has been saved and not merely shown.
    row->apply(QString());
    EXPECT_TRUE(spinUntil([&] {
        settle();
        return ntpPair(1).keys.isEmpty();
    }));
    EXPECT_EQ(ntpPair(1).model.dialerProxy, QString());
}

// Two sizes, each without and with entries, each in light and dark: eight images. A name is put
// together from these, for example "ntp-entries-400-dark".
TEST_F(NtpTest, GoldenImages)
{
    const struct
    {
        QSize size;
        const char *suffix;
    } sizes[] = {{{400, 860}, "400"}, {{1000, 720}, "1000"}};
    for (const auto &size : sizes) {
        for (const bool entries : {false, true}) {
            SCOPED_TRACE(size.suffix);
            makeScene(size.size);
            store(customProfile(1, entries ? ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
                // Three keys are set but only enable gets a value of its own. Server and interval
                // appear with their defaults, because a key in the set is enough to show its row.
                o.ntpOverrideKeys = {N::enable, N::server, N::interval};
                o.ntp = Ntp{}.copyWith([](Ntp &n) { n.enable = true; });
            })
                                           : ProfileOverrides{}));
            ASSERT_NE(openNtp(1), nullptr);
            const QString name = QStringLiteral("ntp-%1-%2")
                                     .arg(entries ? QStringLiteral("entries") : QStringLiteral("empty"),
                                          QLatin1String(size.suffix));
            scene->expectLooksLike(name);
            scene->setBrightness(colour::Brightness::dark);
            settle();
            scene->expectLooksLike(name + QStringLiteral("-dark"));
            // The next round builds a new scene with another size or profile, so this one is
            // closed first. The dark setting goes with it, which is why the first image of a round
            // needs no call to set light.
            closeScene();
        }
    }
}

} // namespace ntptest

namespace ntptest {

// Photographs two states of one page, first with the banner for the missing dialer proxy and then
// with the quick editor open, each in light and dark.
TEST_F(NtpTest, BannerAndQuickEditorImages)
{
    const struct
    {
        QSize size;
        const char *suffix;
    } sizes[] = {{{400, 860}, "400"}, {{1000, 720}, "1000"}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.suffix);
        const QString suffix = QLatin1String(size.suffix);
        makeScene(size.size);
        store(customProfile(1, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
            o.ntpOverrideKeys = {N::enable, N::dialerProxy, N::port, N::interval};
            o.ntp = Ntp{}.copyWith([](Ntp &n) {
                n.enable = true;
                n.dialerProxy = QStringLiteral("Nowhere");
            });
        })));
        NtpView *page = openNtp(1);
        ASSERT_NE(page, nullptr);
        // The issues are checked off the event loop: on a busy machine the
        // banner comes a few turns after the page.
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return page->banner() && !page->content().issues.isEmpty();
        }));
        // The order matters: the first round needs the page with nothing over it, and the second
        // opens the editor on that same page. Swapped, the editor would cover the banner.
        for (const QString &name : {QStringLiteral("ntp-issue-"), QStringLiteral("ntp-quick-edit-")}) {
            if (name == QStringLiteral("ntp-quick-edit-")) {
                page->handleQuickEdit();
                settle();
                // Makes sure the editor is really there, so that a failed opening is reported as
                // such and not as an image that differs.
                ASSERT_NE(testsupport::descendantOf<EditorPage>(&scene->window()), nullptr);
            }
            // Light has to be set again in each round, because the round before it ended in dark
            // on the same scene.
            scene->setBrightness(colour::Brightness::light);
            settle();
            scene->expectLooksLike(name + suffix);
            scene->setBrightness(colour::Brightness::dark);
            settle();
            scene->expectLooksLike(name + suffix + QStringLiteral("-dark"));
        }
        closeScene();
    }
}

} // namespace ntptest
