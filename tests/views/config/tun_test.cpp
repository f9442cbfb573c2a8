// A profile's TUN extras over a real database, with their golden images.

#include "tests/views/config/override_test_support.h"

#include "app/views/config/tun_view.h"
#include "app/widgets/core_options/config_item.h"
#include "app/widgets/dialogs/entry_dialog.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/edit_view.h"

#include <QTest>

namespace tuntest {

using namespace overridetest;
using T = TunOverrideKey;

// Fixture for the TUN page, with the same approach as the sniffer's: open the page through the
// navigator, change it, then read the stored profile again.
class TunTest : public OverrideViewTest
{
protected:
    TunView *openTun(qint64 id)
    {
        showProfileTun(homePage, id);
        settle();
        return testsupport::descendantOf<TunView>(&scene->window());
    }
    // Read afresh on each call so that a waiting condition notices new writes. An unknown profile
    // gives an empty pair.
    [[nodiscard]] TunOverridePair tunPair(qint64 id)
    {
        const std::optional<Profile> profile = storedProfile(id);
        return profile ? profileTun(profile->overrides) : TunOverridePair{};
    }
};

TEST_F(TunTest, EntriesStartAtTheirDefaultsAndAnEmptiedListGoes)
{
    makeScene();
    // Both values are set but no key is, so the profile has no entries and the page must come up
    // empty. The values also serve as leftovers that adding has to reset.
    store(customProfile(1, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        o.tun = ProfileTun{}.copyWith([](ProfileTun &t) {
            t.disableIcmpForwarding = true;
            t.excludeInterface = {QStringLiteral("stale0")};
        });
    })));
    TunView *page = openTun(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_TRUE(page->barActions().isEmpty()) << "no add action while empty and no quick edit";

    // The two adds follow each other without a wait, so the second must not overwrite the first.
    // The condition below asks for both keys in this order, and for the row that is used later.
    page->add(T::disableIcmpForwarding);
    page->add(T::excludeInterface);
    ASSERT_TRUE(settledUntil([&] {
        return tunPair(1).keys.items() == QList<T>{T::disableIcmpForwarding, T::excludeInterface}
               && page->rowOf(T::excludeInterface) != nullptr;
    }));
    // The stored true and "stale0" from the start must not show up again once their keys are
    // added.
    EXPECT_FALSE(tunPair(1).model.disableIcmpForwarding);
    EXPECT_TRUE(tunPair(1).model.excludeInterface.isEmpty());
    // A switched-off toggle stays an entry; the list is an entry while it
    // has names.
    auto *list = dynamic_cast<ConfigListEditItem *>(page->rowOf(T::excludeInterface));
    ASSERT_NE(list, nullptr);
    list->apply(QStringList{QStringLiteral("docker0")});
    EXPECT_TRUE(settledUntil([&] { return !tunPair(1).model.excludeInterface.isEmpty(); }));
    EXPECT_EQ(tunPair(1).model.excludeInterface, QList<QString>{QStringLiteral("docker0")});
    // The row is looked up again because the page may have rebuilt its rows after the write, and
    // the earlier pointer might then be dangling.
    list = dynamic_cast<ConfigListEditItem *>(page->rowOf(T::excludeInterface));
    list->apply(QStringList());
    // Emptying the list drops its key, while the toggle keeps its own although it is off. The
    // page's section count is part of the wait because its content is read next.
    EXPECT_TRUE(settledUntil([&] {
        return tunPair(1).keys.items() == QList<T>{T::disableIcmpForwarding} && page->content().sections.size() == 1;
    }));

    const QList<OverrideSectionContent<T>> sections = page->content().sections;
    ASSERT_EQ(sections.size(), 1);
    // With the list entry gone, only the toggle's description is left, without a trailing line
    // break.
    EXPECT_EQ(sections.at(0).footer, currentAppLocalizations().disableIcmpForwardingDesc());
}

TEST_F(TunTest, BothDescriptionsShareTheFooterAndANameStopsAt64Characters)
{
    makeScene();
    store(customProfile(1, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        // The keys are given in reverse: excludeInterface comes first here, yet the footer below
        // starts with the other description. So the footer's order doesn't follow the stored
        // order.
        o.tunOverrideKeys = {T::excludeInterface, T::disableIcmpForwarding};
    })));
    TunView *page = openTun(1);
    ASSERT_NE(page, nullptr);
    const AppLocalizations &texts = currentAppLocalizations();
    const QList<OverrideSectionContent<T>> sections = page->content().sections;
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections.at(0).footer,
              texts.disableIcmpForwardingDesc() + u'\n' + texts.excludeInterfaceDesc());
    for (const IconButtonData &action : page->barActions())
        EXPECT_NE(action.tooltip, texts.quickEdit()) << "no quick edit";

    auto *list = dynamic_cast<ConfigListEditItem *>(page->rowOf(T::excludeInterface));
    ASSERT_NE(list, nullptr);
    // Goes through the list page and its dialog, as the length limit is checked on the dialog's
    // text field.
    list->item()->tap();
    settle();
    auto *editor = testsupport::descendantOf<ListEditView>(navigator->currentRoute()->page());
    ASSERT_NE(editor, nullptr);
    editor->add();
    settle();
    auto *dialog = testsupport::descendantOf<EntryDialogBase>(navigator->currentRoute()->page());
    ASSERT_NE(dialog, nullptr);
    // The characters are typed one by one into the inner editor, so the limit acts as it does on a
    // user's input. Of the 65 typed, the last is dropped and 64 stay.
    QTest::keyClicks(dialog->valueField()->editor(), QString(65, u'e'));
    EXPECT_EQ(dialog->valueField()->text(), QString(64, u'e'));
}

TEST_F(TunTest, GoldenImages)
{
    const struct
    {
        QSize size;
        const char *suffix;
    } sizes[] = {{{400, 860}, "400"}, {{1000, 720}, "1000"}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.suffix);
        // A new scene in each round also brings back the starting brightness. The first image is
        // taken without setting it, so the dark one has to come last.
        makeScene(size.size);
        store(customProfile(1, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
            o.tunOverrideKeys = {T::disableIcmpForwarding, T::excludeInterface};
            // Only the interface list gets a value; the toggle is shown with the value it has by
            // default.
            o.tun = ProfileTun{}.copyWith([](ProfileTun &t) { t.excludeInterface = {QStringLiteral("docker0")}; });
        })));
        ASSERT_NE(openTun(1), nullptr);
        const QString name = QStringLiteral("tun-entries-") + QLatin1String(size.suffix);
        scene->expectLooksLike(name);
        scene->setBrightness(colour::Brightness::dark);
        settle();
        scene->expectLooksLike(name + QStringLiteral("-dark"));
        closeScene();
    }
}

} // namespace tuntest
