/*
 * Covers the hot key page from key events to stored bindings. A recorder state takes key downs and
 * ups and keeps two things apart: the modifiers held now and the combination captured so far. Its
 * content() combines that capture with the existing bindings to give the box, the caps, the status
 * and which buttons apply. The last test leaves the recorder and follows one row's content through
 * a provider container as bindings and failures are changed by the settings action.
 */
#include "app/views/hotkey/hotkey_content.h"

#include "app/l10n/l10n.h"
#include "app/actions/settings_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

#include <gtest/gtest.h>

#include <functional>

namespace hotkeycontenttest {

using KM = KeyboardModifier;
using Mods = OrderedSet<KeyboardModifier>;
using Outcome = HotKeyRecorderState::Outcome;

constexpr quint32 keyA = PhysicalKey::keyA;
constexpr quint32 keyM = 0x70010;
constexpr quint32 escape = HotKeyRecorderState::escapeUsage;

// Loads the English texts before each test, since the expected titles, labels and statuses are
// compared as literal English strings.
struct English : testing::Test
{
    void SetUp() override { (void)AppLocalizations::load(Locale(QStringLiteral("en"))); }
};

using HotKeyContentTest = English;

TEST_F(HotKeyContentTest, SectionsHoldTheActionsInPageOrder)
{
    const QList<HotKeySection> sections = hotKeySections();
    ASSERT_EQ(sections.size(), 4);
    // List equality also checks the order of the sections and of the actions inside them, so
    // moving an action on the page means changing this list.
    const QList<HotKeySection> expected{
        {HotKeySectionId::general, QStringLiteral("General"), {HotAction::view, HotAction::start, HotAction::exit}},
        {HotKeySectionId::outboundMode,
         QStringLiteral("Outbound mode"),
         {HotAction::mode, HotAction::ruleMode, HotAction::globalMode, HotAction::directMode}},
        {HotKeySectionId::network,
         QStringLiteral("Network"),
         {HotAction::proxy, HotAction::tun, HotAction::copyEnv}},
        {HotKeySectionId::proxies, QStringLiteral("Proxies"), {HotAction::delayTest, HotAction::updateProfiles}},
    };
    EXPECT_EQ(sections, expected);
}

// One step of a key sequence: a key down (or repeat) or up, and what the
// recorder shows after it.
struct Step
{
    bool down;
    quint32 usage;
    Outcome outcome;
    // The shown combination, not the keys physically held: after a capture it stays although its
    // keys have been released.
    Mods modifiers;
    std::optional<quint32> key;
    HotKeyBoxKind box;
};

TEST_F(HotKeyContentTest, KeySequencesCaptureCombinations)
{
    const auto down = [](quint32 usage, Outcome outcome, Mods mods, std::optional<quint32> key, HotKeyBoxKind box) {
        return Step{true, usage, outcome, std::move(mods), key, box};
    };
    const auto up = [](quint32 usage, Outcome outcome, Mods mods, std::optional<quint32> key, HotKeyBoxKind box) {
        return Step{false, usage, outcome, std::move(mods), key, box};
    };
    using B = HotKeyBoxKind;
    // Held modifiers come in the order they are tested in.
    const Mods ctrlAlt{KM::alt, KM::control};
    // The rules behind the rows: a modifier going down clears the key and shows what is held now;
    // another key captures it together with the held modifiers. A modifier going up shrinks the
    // display only while no key is captured. So in the first row M keeps Ctrl+Alt+M through every
    // release, and the next Ctrl, with nothing else held, shows Ctrl alone. Escape is captured
    // like other keys when a modifier is held, and otherwise closes without touching the capture.
    const struct
    {
        const char *name;
        QList<Step> steps;
    } cases[] = {
        {"Ctrl, Alt, M, all up: the combination stays; Ctrl again starts anew",
         {down(PhysicalKey::controlLeft, Outcome::changed, {KM::control}, {}, B::held),
          down(PhysicalKey::altRight, Outcome::changed, ctrlAlt, {}, B::held),
          down(keyM, Outcome::changed, ctrlAlt, keyM, B::captured),
          down(keyM, Outcome::unchanged, ctrlAlt, keyM, B::captured),
          up(keyM, Outcome::unchanged, ctrlAlt, keyM, B::captured),
          up(PhysicalKey::altRight, Outcome::unchanged, ctrlAlt, keyM, B::captured),
          up(PhysicalKey::controlLeft, Outcome::unchanged, ctrlAlt, keyM, B::captured),
          down(PhysicalKey::controlRight, Outcome::changed, {KM::control}, {}, B::held)}},
        {"with Ctrl Alt M captured, Shift clears the key and shows the held modifiers",
         {down(PhysicalKey::controlLeft, Outcome::changed, {KM::control}, {}, B::held),
          down(PhysicalKey::altLeft, Outcome::changed, ctrlAlt, {}, B::held),
          down(keyM, Outcome::changed, ctrlAlt, keyM, B::captured),
          down(PhysicalKey::shiftLeft, Outcome::changed, {KM::alt, KM::control, KM::shift}, {}, B::held)}},
        {"a released modifier without a key leaves the held ones",
         {down(PhysicalKey::controlLeft, Outcome::changed, {KM::control}, {}, B::held),
          down(PhysicalKey::shiftLeft, Outcome::changed, {KM::control, KM::shift}, {}, B::held),
          up(PhysicalKey::controlLeft, Outcome::changed, {KM::shift}, {}, B::held),
          up(PhysicalKey::shiftLeft, Outcome::changed, {}, {}, B::prompt)}},
        {"a key up of a non-modifier changes nothing",
         {up(keyA, Outcome::unchanged, {}, {}, B::prompt)}},
        {"Super and Escape is a combination",
         {down(PhysicalKey::metaLeft, Outcome::changed, {KM::meta}, {}, B::held),
          down(escape, Outcome::changed, {KM::meta}, escape, B::captured)}},
        {"Escape alone closes", {down(escape, Outcome::close, {}, {}, B::prompt)}},
        {"Escape after a captured combination closes and keeps it",
         {down(PhysicalKey::controlLeft, Outcome::changed, {KM::control}, {}, B::held),
          down(keyM, Outcome::changed, {KM::control}, keyM, B::captured),
          up(keyM, Outcome::unchanged, {KM::control}, keyM, B::captured),
          up(PhysicalKey::controlLeft, Outcome::unchanged, {KM::control}, keyM, B::captured),
          down(escape, Outcome::close, {KM::control}, keyM, B::captured)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own recorder, because held keys and the capture carry over from step
        // to step.
        HotKeyRecorderState state({.action = HotAction::start});
        int index = 0;
        for (const Step &step : c.steps) {
            SCOPED_TRACE(index++);
            // This feeds the event, so it must come first and run once per step; the checks after
            // it read the resulting state.
            EXPECT_EQ(step.down ? state.keyDown(step.usage) : state.keyUp(step.usage), step.outcome);
            // Compares the items as lists, which makes the order of the modifiers part of the
            // check.
            EXPECT_EQ(state.modifiers().items(), step.modifiers.items());
            EXPECT_EQ(state.key(), step.key);
            // Passing no bindings keeps conflicts out of it, so the box follows from the key
            // events alone.
            EXPECT_EQ(state.content({}).box, step.box);
        }
    }
}

TEST_F(HotKeyContentTest, HeldModifiersAreTestedInOneOrder)
{
    HotKeyRecorderState state({.action = HotAction::view});
    // Pressed in a mixed order on purpose, with left and right variants, to show that the result
    // does not depend on the order or side of the press.
    for (const quint32 key : {PhysicalKey::shiftRight, PhysicalKey::metaLeft, PhysicalKey::fn, PhysicalKey::controlRight,
                              PhysicalKey::capsLock, PhysicalKey::altLeft})
        state.keyDown(key);
    EXPECT_EQ(state.heldModifiers().items(),
              (QList<KM>{KM::alt, KM::capsLock, KM::control, KM::fn, KM::meta, KM::shift}));
    // A modifier key is not held as a modifier of itself.
    EXPECT_EQ(state.heldModifiers(PhysicalKey::controlRight).items(),
              (QList<KM>{KM::alt, KM::capsLock, KM::fn, KM::meta, KM::shift}));
    // Drops the held keys without any key up events, while the displayed combination is left as it
    // was.
    state.clearHeld();
    EXPECT_TRUE(state.heldModifiers().isEmpty());
    // What was captured stays shown.
    EXPECT_EQ(state.modifiers().size(), 6);
}

TEST_F(HotKeyContentTest, ContentAsksForAModifierOrNamesTheConflict)
{
    // mode and start have bindings and view has none. That is why the rows below expect canRemove
    // for mode and start but not for view.
    const QList<HotKeyAction> bindings{
        {.action = HotAction::mode, .key = keyM, .modifiers = {KM::control, KM::alt}},
        {.action = HotAction::start, .key = 0x70016, .modifiers = {KM::control, KM::alt}},
    };
    const struct
    {
        const char *name;
        HotAction action;
        QList<quint32> downs;
        // Switches the caps and the status text to symbols; boxText stays in words, as the two
        // Caps Lock rows show.
        bool glyphs;
        // Fields left out keep their defaults, so a row also checks that, for instance, no status
        // appears and saving is off.
        HotKeyRecorderContent expected;
    } cases[] = {
        {"nothing pressed",
         HotAction::view,
         {},
         false,
         {.title = QStringLiteral("Show/Hide"), .boxText = QStringLiteral("Press a key combination")}},
        {"Caps Lock and A: invalid",
         HotAction::view,
         {PhysicalKey::capsLock, keyA},
         false,
         {.title = QStringLiteral("Show/Hide"),
          .box = HotKeyBoxKind::captured,
          .caps = {QStringLiteral("Caps Lock"), QStringLiteral("A")},
          .boxText = QStringLiteral("Caps Lock+A"),
          .invalid = true,
          .statusKind = HotKeyStatusKind::needsModifier,
          .status = QStringLiteral("Include at least one of Ctrl Alt Shift Super")}},
        {"Caps Lock and A in glyphs",
         HotAction::view,
         {PhysicalKey::capsLock, keyA},
         true,
         {.title = QStringLiteral("Show/Hide"),
          .box = HotKeyBoxKind::captured,
          .caps = {QStringLiteral("⇪"), QStringLiteral("A")},
          .boxText = QStringLiteral("Caps Lock+A"),
          .invalid = true,
          .statusKind = HotKeyStatusKind::needsModifier,
          .status = QStringLiteral("Include at least one of ⌃ ⌥ ⇧ ⌘")}},
        {"held modifiers with the ghost cap",
         HotAction::view,
         {PhysicalKey::controlLeft, PhysicalKey::shiftLeft},
         false,
         {.title = QStringLiteral("Show/Hide"),
          .box = HotKeyBoxKind::held,
          .caps = {QStringLiteral("Ctrl"), QStringLiteral("Shift")},
          .boxText = QStringLiteral("Ctrl+Shift")}},
        {"Ctrl Alt M on start names mode; start may be removed",
         HotAction::start,
         {PhysicalKey::altLeft, PhysicalKey::controlLeft, keyM},
         false,
         {.title = QStringLiteral("Start/Stop"),
          .box = HotKeyBoxKind::captured,
          .caps = {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("M")},
          .boxText = QStringLiteral("Ctrl+Alt+M"),
          .statusKind = HotKeyStatusKind::conflict,
          .status = QStringLiteral("Already used by “Switch mode”. Saving moves it here."),
          .canSave = true,
          .canRemove = true}},
        {"its own combination is no conflict",
         HotAction::mode,
         {PhysicalKey::controlLeft, PhysicalKey::altLeft, keyM},
         false,
         {.title = QStringLiteral("Switch mode"),
          .box = HotKeyBoxKind::captured,
          .caps = {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("M")},
          .boxText = QStringLiteral("Ctrl+Alt+M"),
          .canSave = true,
          .canRemove = true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder starts with only the action and no key. Whether a binding can be removed or
        // conflicts is therefore found from the list given to content().
        HotKeyRecorderState state({.action = c.action});
        // Keys go down and none comes up. Alt before Ctrl still gives the caps Ctrl, Alt, M, so
        // the caps have their own display order, unlike modifiers(), which puts Alt first.
        for (const quint32 usage : c.downs)
            state.keyDown(usage);
        EXPECT_EQ(state.content(bindings, ShortcutLabels(c.glyphs)), c.expected);
        // Validity and saving go together: Caps Lock+A fails for lack of a proper modifier and
        // Ctrl+Shift for lack of a key, while a conflict with another action does not prevent
        // saving.
        EXPECT_EQ(state.isValid(), c.expected.canSave);
    }
}

// Wraps the row builder in a provider so that it reads its inputs through ref and is computed
// again when they change. The definition is shared; the values live in each test's container.
const cells::Provider<HotKeyRowContent> viewRowCell{
    "hotKeyViewRowTest", [](cells::Ref &ref) { return hotKeyRowContent(ref, HotAction::view, ShortcutLabels(false)); }};

TEST_F(HotKeyContentTest, RowFollowsTheBindingAndItsFailure)
{
    cells::ProviderContainer container;
    // Held to the end of the test so the cell has a listener throughout. The callback is empty
    // because the checks read the value directly.
    cells::Subscription sub = container.listen(viewRowCell, [](const HotKeyRowContent &) {});
    SettingsAction &settings = *container.read(settingsActionProvider);
    // Sets the default bindings explicitly, so the first expectation does not depend on what the
    // provider starts with.
    container.notifier(hotKeyActionsProvider).setValue(defaultHotKeyActions());

    // The first start binds Ctrl+Alt+V to view.
    EXPECT_EQ(container.read(viewRowCell),
              (HotKeyRowContent{.action = HotAction::view,
                                .label = QStringLiteral("Show/Hide"),
                                .caps = {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("V")},
                                .combination = QStringLiteral("Ctrl+Alt+V")}));
    container.notifier(hotKeyFailuresProvider).setValue(
        OrderedMap<HotAction, QString>{{HotAction::view, QStringLiteral("grab refused")}});
    // The failure is looked up by action and its text reaches the row unchanged.
    EXPECT_EQ(container.read(viewRowCell).failure, QStringLiteral("grab refused"));

    // A binding without a key means removal. The loop below checks that the entry is gone from the
    // list, not kept with an empty key.
    settings.saveHotKeyBinding({.action = HotAction::view});
    EXPECT_FALSE(container.read(viewRowCell).isBound());
    for (const HotKeyAction &entry : container.read(hotKeyActionsProvider))
        EXPECT_NE(entry.action, HotAction::view);

    // Saving mode's combination for view takes it from mode.
    settings.saveHotKeyBinding({.action = HotAction::view, .key = keyM, .modifiers = {KM::alt, KM::control}});
    EXPECT_EQ(container.read(viewRowCell).combination, QStringLiteral("Ctrl+Alt+M"));
    // The action that lost its combination has no entry left at all, so one combination is not
    // stored for two actions.
    for (const HotKeyAction &entry : container.read(hotKeyActionsProvider))
        EXPECT_NE(entry.action, HotAction::mode);

    // The flag is switched on and off by explicit calls, so whoever turns recording on has to turn
    // it off again.
    settings.setHotKeyRecording(true);
    EXPECT_TRUE(container.read(hotKeyRecordingProvider));
    settings.setHotKeyRecording(false);
    EXPECT_FALSE(container.read(hotKeyRecordingProvider));
}

} // namespace hotkeycontenttest
