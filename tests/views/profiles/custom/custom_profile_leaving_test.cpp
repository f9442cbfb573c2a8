// What leaving the custom-profile editor does to the profile, over a real
// store: a new profile left untouched is deleted exactly once, however it
// is left; a touched new one with its first name is offered for renaming;
// a change while open stamps the profile and applies it again, once. The
// program's end with the editor open does none of it: every change is
// stored already.

#include "tests/views/profiles/custom/custom_profile_test_support.h"
#include "tests/support/leave_top_page.h"

#include "app/providers/proxy_groups.h"
#include "app/providers/rules.h"
#include "app/views/profiles/custom/rename_profile.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace customprofileleavingtest {

using namespace customprofiletest;

// The text selected in a field's editor, one line or several.
QString selectedText(TextFormField *field)
{
    // A field has one kind of editor or the other, and the one it lacks is null. With neither, the
    // result is an empty string, which reads the same as no selection.
    if (QLineEdit *line = field->lineEditor())
        return line->selectedText();
    if (QPlainTextEdit *lines = field->multiLineEditor())
        return lines->textCursor().selectedText();
    return {};
}

// Sends a press and a release to the middle of the widget, so the button's own event handling is
// part of the test and not just its handler.
void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// The helpers change the open profile through the providers and actions and then settle, so the
// change has reached the page before it is left. They are public because the case table's
// functions call them through a reference to this class, and a test's derived class may not reach
// protected members that way.
class CustomProfileLeavingTest : public CustomProfileTest
{
public:
    static constexpr qint64 kStored = 41;

    // Gives 0 when no page is open. For a new profile this is the only way to learn its id, as the
    // test does not choose it.
    qint64 viewId() const { return view ? view->profileId() : 0; }

    void addRule(qint64 profileId)
    {
        scene->container().notifier(profileRulesProvider(profileId)).put(Rule::parse(QStringLiteral("MATCH,DIRECT"), 501));
        settle();
    }
    void addGroup(qint64 profileId)
    {
        (void)scene->container().notifier(proxyGroupsProvider(profileId)).put(
            selectGroup(601, QStringLiteral("Choice"), {QStringLiteral("DIRECT")}));
        settle();
    }
    // The profile is read, changed and put back whole, so its other fields stay as they are. It
    // must exist, since the result is dereferenced unchecked.
    void relabel(qint64 profileId, const QString &label)
    {
        Profile profile = *scene->container().read(profileProvider(profileId));
        profile.label = label;
        scene->container().read(profilesActionProvider)->putProfile(profile);
        settle();
    }
    void setDnsOverride(qint64 profileId)
    {
        Profile profile = *scene->container().read(profileProvider(profileId));
        // Only the key is inserted and the DNS values stay the same; that alone makes the
        // overrides differ.
        profile.overrides.dnsOverrideKeys.insert(DnsOverrideKey::enable);
        scene->container().read(profilesActionProvider)->putProfile(profile);
        settle();
    }
    // A back request, as the bar's back button sends it.
    void back()
    {
        // maybePop asks the page's guard first, which is where the question about renaming comes
        // in. The cases that use popUntil or pop go past it.
        navigator->maybePop();
        settle();
    }
};

TEST_F(CustomProfileLeavingTest, LeavingRules)
{
    enum class Open { fresh, freshUnsettled, stored, inSheet };
    enum class Leave { back, fromOutside, closeSheet, programEnd };
    // `change` may be empty for a profile that is left as it was. `stamps` is the expected number
    // of touches of the profile and also of automatic applies, as the two go together.
    struct Case
    {
        const char *name;
        Open open;
        std::function<void(CustomProfileLeavingTest &, qint64 id)> change;
        Leave leave;
        bool renameAsked;
        int deletes;
        int stamps;
    };
    // Deletion and stamping exclude each other: a new profile without changes is deleted, any
    // changed one is stamped once, and a stored one left alone gets neither. The rename question
    // needs three things at once: a new profile, its first name and leaving by Back. "New, renamed
    // already" therefore is stamped without being asked. When the program ends, all counts are 0,
    // even for an untouched new profile, which stays stored.
    const QList<Case> cases{
        {"new, left before its route settled", Open::freshUnsettled, {}, Leave::fromOutside, false, 1, 0},
        {"new, left untouched by Back", Open::fresh, {}, Leave::back, false, 1, 0},
        {"new, removed from outside", Open::fresh, {}, Leave::fromOutside, false, 1, 0},
        {"stored, left by Back", Open::stored, {}, Leave::back, false, 0, 0},
        {"stored, removed from outside", Open::stored, {}, Leave::fromOutside, false, 0, 0},
        {"new with a rule, first name", Open::fresh, [](auto &t, qint64 id) { t.addRule(id); }, Leave::back, true, 0, 1},
        {"new with a group, first name", Open::fresh, [](auto &t, qint64 id) { t.addGroup(id); }, Leave::back, true, 0,
         1},
        {"new, renamed already", Open::fresh, [](auto &t, qint64 id) { t.relabel(id, QStringLiteral("Mine")); },
         Leave::back, false, 0, 1},
        {"stored, a rule added", Open::stored, [](auto &t, qint64 id) { t.addRule(id); }, Leave::back, false, 0, 1},
        {"stored, a group added (its custom data)", Open::stored, [](auto &t, qint64 id) { t.addGroup(id); },
         Leave::back, false, 0, 1},
        {"stored, its overrides changed", Open::stored, [](auto &t, qint64 id) { t.setDnsOverride(id); },
         Leave::fromOutside, false, 0, 1},
        {"stored in a sheet, a rule added, the sheet closed", Open::inSheet,
         [](auto &t, qint64 id) { t.addRule(id); }, Leave::closeSheet, false, 0, 1},
        {"new, untouched, the program ends", Open::fresh, {}, Leave::programEnd, false, 0, 0},
        {"stored, a rule added, the program ends", Open::stored, [](auto &t, qint64 id) { t.addRule(id); },
         Leave::programEnd, false, 0, 0},
        {"stored in a sheet, a rule added, the program ends", Open::inSheet,
         [](auto &t, qint64 id) { t.addRule(id); }, Leave::programEnd, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stored in every case, also where a new profile is opened, so the new one is never alone
        // in the store.
        storeCustom(customProfile(kStored, QStringLiteral("Stored")));
        openScene();
        switch (c.open) {
        case Open::fresh:
            openNew();
            break;
        case Open::freshUnsettled:
            openNew(false);
            break;
        case Open::stored:
            openPage(kStored);
            break;
        case Open::inSheet:
            openSheet(kStored);
            break;
        }
        ASSERT_NE(view, nullptr);
        // Taken now, because the page and its id are gone by the time the counts are checked.
        const qint64 id = viewId();
        if (c.change)
            c.change(*this, id);
        if (c.leave == Leave::back) {
            back();
            auto *dialog = top<InputDialog>();
            // The check runs both ways: the dialog must appear where it is expected and must be
            // absent everywhere else.
            EXPECT_EQ(dialog != nullptr, c.renameAsked);
            if (dialog) {
                EXPECT_EQ(dialog->field()->text(), QStringLiteral("Unnamed"));
                // The first name comes selected as a whole, so typing replaces it.
                EXPECT_EQ(selectedText(dialog->field()), QStringLiteral("Unnamed"));
                click(dialog->firstButton());
                settle();
            }
        } else if (c.leave == Leave::fromOutside) {
            // Anything but the page's own back: the route goes without its
            // guard being asked.
            navigator->popUntil([](const ui::Route &route) { return route.isFirst(); });
        } else if (c.leave == Leave::closeSheet) {
            navigator->pop();
        } else {
            testsupport::leaveTopPage(testsupport::Leave::programEnd, navigator, root, [&] { settle(); });
        }
        // `view` becomes null when the page is destroyed. What leaving sets off can go on after
        // that, so the test settles and drains before it counts.
        settleUntil([&] { return view.isNull(); });
        settle();
        drain();
        EXPECT_EQ(currentView(), nullptr) << "the page leaves whatever the answer";
        // Counted per id, so a second deletion or stamp of the same profile fails the case and
        // does not pass unnoticed.
        EXPECT_EQ(profiles->deleted.count(id), c.deletes);
        EXPECT_EQ(profiles->touched.count(id), c.stamps);
        // This is compared as a total, so an apply set off for any other profile would show up
        // here too.
        EXPECT_EQ(setup->autoApplies, c.stamps);
        EXPECT_EQ(storedProfile(id).has_value(), c.deletes == 0);
        // The scene closes before the profiles are removed, so no open page reacts to their
        // removal. Where a stored profile was opened, `id` and kStored are the same; the check for
        // existence then makes the second round do nothing.
        closeScene();
        // The next case starts from the stored profile alone.
        for (const qint64 other : {id, kStored})
            if (storedProfile(other))
                awaitTask(ProfilesDao(db(), keys).remove(other));
    }
}

TEST_F(CustomProfileLeavingTest, RenameStoresOnlyADifferentName)
{
    storeCustom(customProfile(kStored, QStringLiteral("Stored")));
    openScene();
    // Kept as a copy from before any dialog, to compare the whole profile with later and not just
    // its label.
    const Profile stored = *storedProfile(kStored);

    // Spawned, since the rename ends only when the dialog is answered, and the test has to answer
    // it.
    cells::spawn(renameProfile(home, stored), QStringLiteral("rename"));
    settle();
    auto *dialog = top<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("Stored"));
    EXPECT_TRUE(selectedText(dialog->field()).isEmpty()) << "only the editor's prompt selects";

    // Empty is refused, and Submit keeps the dialog.
    dialog->field()->setText(QString());
    click(dialog->submitButton());
    settle();
    // The same pointer means that the dialog stayed open, not that a new one took its place.
    EXPECT_EQ(top<InputDialog>(), dialog);
    EXPECT_EQ(dialog->field()->errorText(), QStringLiteral("Please enter the profile name"));

    // A 65th character cannot be typed.
    QTest::keyClicks(dialog->field()->editor(), QString(65, u'n'));
    EXPECT_EQ(dialog->field()->text(), QString(64, u'n'));

    // The same name stores nothing.
    dialog->field()->setText(QStringLiteral("Stored"));
    click(dialog->submitButton());
    settle();
    EXPECT_EQ(top<InputDialog>(), nullptr);
    drain();
    // Compares the whole profile, so a write that changed any other field while keeping the label
    // would also be caught.
    EXPECT_EQ(storedProfile(kStored), stored);

    // The copy may be used again, as the round before left the stored profile unchanged.
    cells::spawn(renameProfile(home, stored), QStringLiteral("rename"));
    settle();
    dialog = top<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("Renamed"));
    click(dialog->submitButton());
    settle();
    drain();
    EXPECT_EQ(storedProfile(kStored)->label, QStringLiteral("Renamed"));
}

} // namespace customprofileleavingtest
