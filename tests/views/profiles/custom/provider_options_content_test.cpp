// The pure rules of a custom profile's external resources: the ten provider
// options (value when added, clearing, the rows and their edits, the add
// sheet, the IP version sheet), where saved options go in the overrides,
// and which profile or rule provider stands behind a name.

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/models/clash_config/custom_profile_data.h"
#include "app/models/clash_config/provider_option.h"
#include "app/models/defaults.h"
#include "app/models/profile.h"
#include "app/views/profiles/custom/custom_providers_content.h"
#include "app/views/profiles/custom/provider_options_content.h"

#include <gtest/gtest.h>

namespace provideroptionstest {

using namespace provideroptions;

// Feeds plain values through the option and provider functions and compares what comes back, so
// nothing here opens a window or a store. An option's life runs from reset, which adds it, through
// withText, withNumber, toggled or withIpVersion, which edit it, to clear, which makes it absent
// again; shownIn and optionRow read the state between those steps. The lists and options built by
// the two helpers below serve as reference points. The later tests carry options into and out of a
// profile's overrides with withProviderOptions and storedOptions, then look providers up by name.
void loadEnglish()
{
    // A function-local static is initialised on the first call only, so a test can call this
    // freely and still finds the strings loaded when it runs alone.
    static const bool loaded = [] {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    }();
    (void)loaded;
}

// Copies the option range into a QList because the tests index it, take entries out and compare it
// with other lists. Its order is the order the rows must take.
QList<ProviderOption> every()
{
    return {allOptions.begin(), allOptions.end()};
}

// Every field set, none at its value when added.
ProxyProviderOptions full()
{
    ProxyProviderOptions o;
    o.healthCheck = ProviderHealthCheck{};
    // The values from here to the IP version must differ from what reset gives, or the comparison
    // of an old row with a fresh one would fail. Interval is 60 against 300, timeout 900 against
    // 5000, and the switches are false because an added switch is on.
    o.healthCheck.url = QStringLiteral("http://probe.test/status");
    o.healthCheck.interval = 60;
    o.healthCheck.timeout = 900;
    o.healthCheck.lazy = false;
    o.healthCheck.expectedStatus = QStringLiteral("200/204");
    o.proxyOverride.additionalPrefix = QStringLiteral("[x] ");
    o.proxyOverride.additionalSuffix = QStringLiteral(" (x)");
    o.proxyOverride.udp = false;
    o.proxyOverride.skipCertVerify = false;
    o.proxyOverride.ipVersion = IpVersion::ipv6;
    // The filter has no option row. It is set so that a clear which wiped more than its own field
    // would be noticed.
    o.filter = QStringLiteral("HK");
    return o;
}

// Runs one table row per option through adding, clearing and adding again, comparing both the
// field and the row drawn from it.
TEST(ProviderOptions, EachOptionHasItsLabelSectionRowAndValueWhenAdded)
{
    loadEnglish();
    struct Case
    {
        ProviderOption option;
        const char *text;
        const char *label;
        ProviderOptionSection section;
        OptionRowKind kind;
        // The row right after the option is added.
        QString addedText;
        bool addedOn;
        // Stays 0 for switches and the choice row, which take no typing. The number rows allow ten
        // digits.
        int maxLength;
        QString unit;
    };
    // The table is in option order, since entry i is compared with option i below.
    const QList<Case> cases = {
        {ProviderOption::url, "ProviderOption.url", "Test URL", ProviderOptionSection::healthCheck, OptionRowKind::text,
         defaultTestUrl(), false, 2048, {}},
        {ProviderOption::interval, "ProviderOption.interval", "Test interval", ProviderOptionSection::healthCheck,
         OptionRowKind::number, QStringLiteral("300"), false, 10, QStringLiteral("s")},
        {ProviderOption::timeout, "ProviderOption.timeout", "Timeout", ProviderOptionSection::healthCheck,
         OptionRowKind::number, QStringLiteral("5000"), false, 10, QStringLiteral("ms")},
        {ProviderOption::lazy, "ProviderOption.lazy", "Test when used", ProviderOptionSection::healthCheck,
         OptionRowKind::toggle, {}, true, 0, {}},
        {ProviderOption::expectedStatus, "ProviderOption.expectedStatus", "Expected status",
         ProviderOptionSection::healthCheck, OptionRowKind::text, {}, false, 128, {}},
        {ProviderOption::additionalPrefix, "ProviderOption.additionalPrefix", "Name prefix", ProviderOptionSection::name,
         OptionRowKind::text, {}, false, 255, {}},
        {ProviderOption::additionalSuffix, "ProviderOption.additionalSuffix", "Name suffix", ProviderOptionSection::name,
         OptionRowKind::text, {}, false, 255, {}},
        {ProviderOption::udp, "ProviderOption.udp", "UDP", ProviderOptionSection::connection, OptionRowKind::toggle, {}, true,
         0, {}},
        {ProviderOption::skipCertVerify, "ProviderOption.skipCertVerify", "Skip certificate verification",
         ProviderOptionSection::connection, OptionRowKind::toggle, {}, true, 0, {}},
        {ProviderOption::ipVersion, "ProviderOption.ipVersion", "IP version", ProviderOptionSection::connection,
         OptionRowKind::choice, QStringLiteral("dual"), false, 0, {}},
    };
    // Stops the test on a mismatch, because the loop reads both lists at the same index and would
    // run past the end of the shorter one.
    ASSERT_EQ(every().size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(every().at(i), c.option) << "the order of the rows";
        EXPECT_EQ(enumText(c.option), QString::fromLatin1(c.text));
        EXPECT_EQ(labelOf(c.option), QString::fromUtf8(c.label));
        EXPECT_EQ(sectionOf(c.option), c.section);

        // Added to the empty options it is the one option set.
        const ProxyProviderOptions added = reset(c.option, {});
        // An option is shown when its field is present, not when it has a value worth showing: the
        // prefix is added as empty text and still has to be listed here.
        EXPECT_EQ(shownIn(added), QList<ProviderOption>{c.option});
        const OptionRowContent row = optionRow(c.option, added);
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.text, c.addedText);
        EXPECT_EQ(row.on, c.addedOn);
        EXPECT_EQ(row.maxLength, c.maxLength);
        EXPECT_EQ(row.digitsOnly, c.kind == OptionRowKind::number);
        EXPECT_EQ(row.unit, c.unit);

        // Cleared or reset, it touches no other field.
        QList<ProviderOption> others = every();
        // What remains keeps option order, so the comparison with shownIn checks order as well as
        // membership.
        others.removeOne(c.option);
        const ProxyProviderOptions cleared = clear(c.option, full());
        EXPECT_EQ(shownIn(cleared), others);
        // Resetting over an old value and resetting an absent one must end alike. For the
        // interval, 60 and absent both become 300.
        EXPECT_EQ(reset(c.option, cleared), reset(c.option, full()));
        for (const ProviderOption other : others)
            EXPECT_EQ(optionRow(other, cleared), optionRow(other, full()));
        // shownIn cannot notice a lost filter, so it is compared on its own.
        EXPECT_EQ(cleared.filter, full().filter);

        // Removed and added again it has its value when added, not its old one.
        EXPECT_EQ(optionRow(c.option, reset(c.option, cleared)), row);
        // Guards the check above it: if the full options already held the value when added,
        // getting that value back would not show that the old one was dropped.
        EXPECT_NE(optionRow(c.option, full()), row);
    }
    // Adding and then clearing must leave no trace at all. Saving depends on this, since options
    // equal to the empty ones get no entry in the overrides.
    EXPECT_EQ(clear(ProviderOption::url, reset(ProviderOption::url, {})), ProxyProviderOptions{});
}

// The option fields are optional, so "absent" and "present but empty, zero or off" are different
// states. These checks settle which edit leads to which.
TEST(ProviderOptions, RowEditsSetTheFieldOrMakeItAbsent)
{
    loadEnglish();
    const ProxyProviderOptions prefix = reset(ProviderOption::additionalPrefix, {});
    // An absent field would not compare equal to an empty string, so this passes only if reset
    // made the field present.
    EXPECT_EQ(prefix.proxyOverride.additionalPrefix, QString()) << "added and untouched it is an empty text";
    const ProxyProviderOptions typed = withText(ProviderOption::additionalPrefix, QStringLiteral("hk-"), prefix);
    EXPECT_EQ(typed.proxyOverride.additionalPrefix, QStringLiteral("hk-"));
    // Deleting the typed text makes the field absent, which differs from the freshly added row,
    // where the same empty text is present.
    EXPECT_EQ(withText(ProviderOption::additionalPrefix, QString(), typed).proxyOverride.additionalPrefix,
              std::nullopt);

    const ProxyProviderOptions interval = reset(ProviderOption::interval, {});
    // Leading zeros are dropped, as the text is read as a decimal number: 0042 becomes 42.
    EXPECT_EQ(withNumber(ProviderOption::interval, QStringLiteral("0042"), interval).healthCheck.interval, 42);
    // Ten nines are the largest number the ten-digit row accepts and exceed the 32-bit limit of
    // 2147483647, so the field and its parsing need 64 bits.
    EXPECT_EQ(withNumber(ProviderOption::interval, QStringLiteral("9999999999"), interval).healthCheck.interval,
              Q_INT64_C(9999999999));
    // An emptied number is absent rather than 0, and with no other field set the result equals the
    // empty options.
    EXPECT_EQ(withNumber(ProviderOption::interval, QString(), interval), ProxyProviderOptions{});
    EXPECT_EQ(optionRow(ProviderOption::interval, ProxyProviderOptions{}).text, QString());

    // Absent counts as off, so the first toggle stores true. The second stores an explicit false
    // and does not go back to absent.
    const ProxyProviderOptions on = toggled(ProviderOption::udp, {});
    EXPECT_EQ(on.proxyOverride.udp, true) << "an absent switch shows off";
    EXPECT_EQ(toggled(ProviderOption::udp, on).proxyOverride.udp, false);

    // An edit of one kind never lands in a field of another.
    EXPECT_EQ(withText(ProviderOption::interval, QStringLiteral("5"), {}), ProxyProviderOptions{});
    // A function given an option of the wrong kind returns its input unchanged, even where the
    // text would be valid for that field.
    EXPECT_EQ(withNumber(ProviderOption::url, QStringLiteral("5"), {}), ProxyProviderOptions{});
}

// The argument of addSections is the list of options already shown; what it returns is the
// remainder, grouped by section.
TEST(ProviderOptions, AddSheetHoldsTheOptionsWithoutARowBySection)
{
    loadEnglish();
    const QList<AddSection> none = addSections({});
    ASSERT_EQ(none.size(), 3);
    EXPECT_EQ(none.at(0).title, QStringLiteral("Health check"));
    EXPECT_EQ(none.at(1).title, QStringLiteral("Name"));
    EXPECT_EQ(none.at(2).title, QStringLiteral("Connection"));
    EXPECT_EQ(none.at(2).options, (QList<ProviderOption>{ProviderOption::udp, ProviderOption::skipCertVerify,
                                                         ProviderOption::ipVersion}));

    // Prefix and suffix together use up the Name section, which must then vanish instead of
    // staying as a bare title. They are passed in reverse to show that the order of the argument
    // has no effect.
    const QList<AddSection> some = addSections({ProviderOption::additionalSuffix, ProviderOption::additionalPrefix,
                                                ProviderOption::url, ProviderOption::udp});
    ASSERT_EQ(some.size(), 2) << "the Name section has nothing left";
    EXPECT_EQ(some.at(0).options, (QList<ProviderOption>{ProviderOption::interval, ProviderOption::timeout,
                                                         ProviderOption::lazy, ProviderOption::expectedStatus}));
    // Connection has moved from index 2 to index 1, so code that reads the sections must go by the
    // section value and not by position.
    EXPECT_EQ(some.at(1).section, ProviderOptionSection::connection);

    QList<ProviderOption> allButLast = every();
    allButLast.removeLast();
    // One option, the IP version, is still without a row, and that is enough to keep adding
    // possible.
    EXPECT_TRUE(optionsForm(allButLast, {}).canAdd);
    EXPECT_FALSE(optionsForm(every(), {}).canAdd);
    EXPECT_TRUE(addSections(every()).isEmpty());

    // Rows come in option order whatever order they were shown in.
    const OptionsFormContent form = optionsForm({ProviderOption::udp, ProviderOption::url}, {});
    // Both rows exist although the options passed are empty: they come from the shown list, not
    // from the fields that are present. A row can therefore stay while its text is deleted and its
    // field is absent.
    ASSERT_EQ(form.rows.size(), 2);
    EXPECT_EQ(form.rows.at(0).option, ProviderOption::url);
    EXPECT_EQ(form.rows.at(1).option, ProviderOption::udp);
}

// The words are compared as a list, which fixes both the spelling of each version and its place in
// the sheet.
TEST(ProviderOptions, IpVersionSheetMarksDualWhenUnset)
{
    QStringList words;
    for (const IpVersion version : ipVersionItems())
        words.append(ipVersionWord(version));
    EXPECT_EQ(words, (QStringList{QStringLiteral("dual"), QStringLiteral("ipv4"), QStringLiteral("ipv6"),
                                  QStringLiteral("ipv4-prefer"), QStringLiteral("ipv6-prefer")}));
    // Dual is marked as a fallback for display; the options themselves are passed empty and hold
    // no version.
    EXPECT_EQ(markedIpVersion({}), IpVersion::dual);
    EXPECT_EQ(markedIpVersion(withIpVersion(IpVersion::ipv4Prefer, {})), IpVersion::ipv4Prefer);
    EXPECT_EQ(optionRow(ProviderOption::ipVersion, withIpVersion(IpVersion::ipv4Prefer, {})).text,
              QStringLiteral("ipv4-prefer"));
}

// The overrides keep their entries in insertion order, and a saved entry is taken to the end. The
// tests below read that order through keys().
TEST(ProviderOptions, SavedOptionsGoLastAndEmptyOnesLeaveNoEntry)
{
    Profile profile = Profile::custom(QStringLiteral("Mine"));
    ProxyProviderOptions a;
    a.filter = QStringLiteral("A");
    ProxyProviderOptions b;
    b.proxyOverride.udp = true;
    ProxyProviderOptions c;
    c.healthCheck.interval = 10;
    profile.overrides.proxyProviders.insert(QStringLiteral("a"), a);
    profile.overrides.proxyProviders.insert(QStringLiteral("b"), b);
    profile.overrides.proxyProviders.insert(QStringLiteral("c"), c);

    // Starts from b, so the UDP switch must survive next to the new filter.
    ProxyProviderOptions changed = b;
    changed.filter = QStringLiteral("HK");
    const Profile saved = withProviderOptions(profile, QStringLiteral("b"), changed);
    // From a, b, c the saved b leaves its middle place and goes behind c.
    EXPECT_EQ(saved.overrides.proxyProviders.keys(),
              (QList<QString>{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
    EXPECT_EQ(saved.overrides.proxyProviders.value(QStringLiteral("a")), a);
    EXPECT_EQ(saved.overrides.proxyProviders.value(QStringLiteral("c")), c);
    EXPECT_EQ(saved.overrides.proxyProviders.value(QStringLiteral("b")), changed);
    EXPECT_EQ(storedOptions(saved, QStringLiteral("b")), changed);
    // An unknown name and an absent profile both read as empty options, so a caller needs no
    // separate case for them.
    EXPECT_EQ(storedOptions(saved, QStringLiteral("none")), ProxyProviderOptions{});
    EXPECT_EQ(storedOptions(std::nullopt, QStringLiteral("b")), ProxyProviderOptions{});

    // Every option cleared and the filters gone: as if it never had options.
    const Profile emptied = withProviderOptions(profile, QStringLiteral("b"), clear(ProviderOption::udp, b));
    // The expected profile is made by removing the entry outright. Comparing whole profiles also
    // shows that nothing else in the profile changed.
    Profile never = profile;
    never.overrides.proxyProviders.remove(QStringLiteral("b"));
    EXPECT_EQ(emptied, never);
    EXPECT_EQ(emptied.overrides.proxyProviders.keys(), (QList<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    // Empty options for a name without an entry must not create one.
    EXPECT_EQ(withProviderOptions(never, QStringLiteral("new"), {}), never);

    // Saved unchanged, the entry still moves last, and the profile differs
    // by that order alone, so that the store takes it.
    const Profile moved = withProviderOptions(profile, QStringLiteral("a"), a);
    EXPECT_EQ(moved.overrides.proxyProviders.keys(),
              (QList<QString>{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    // Equality of profiles takes the order of the entries into account, otherwise a pure move
    // would look like no change.
    EXPECT_NE(moved, profile);
    // Since the hash ignores the order, a changed order can be found by comparing profiles but not
    // by comparing hashes.
    EXPECT_EQ(qHash(moved), qHash(profile)) << "equal entries hash alike whatever their order";
    EXPECT_EQ(withProviderOptions(profile, QStringLiteral("c"), c), profile) << "the last one stays where it is";
}

TEST(CustomProviderNames, TheProfileAndRuleProviderBehindAName)
{
    Profile first = Profile::normal(QStringLiteral(" subs "));
    first.id = 1;
    // Has the wanted label and stands behind the second profile in the list, so it would win by
    // position if its kind were not checked.
    Profile custom = Profile::custom(QStringLiteral("subs"));
    custom.id = 2;
    Profile second = Profile::normal(QStringLiteral("subs"));
    second.id = 3;
    // With a blank label the profile is looked up by its default label instead.
    Profile blank = Profile::normal(QStringLiteral("  "), QStringLiteral("https://sub.example.test/list"));
    blank.id = 4;
    const QList<Profile> profiles = {first, second, custom, blank};
    EXPECT_EQ(customproviders::providingProfileOf(profiles, QStringLiteral("subs"))->id, 3)
        << "the later of two by label; custom profiles never provide";
    EXPECT_EQ(customproviders::providingProfileOf(profiles, blank.defaultLabel())->id, 4);
    EXPECT_EQ(customproviders::providingProfileOf({custom}, QStringLiteral("subs")), std::nullopt);

    ClashProvider one = ClashProvider::create(QStringLiteral("ads"));
    ClashProvider two = ClashProvider::create(QStringLiteral("ads"), QStringLiteral("https://rules.test/ads.yaml"));
    // The two share a name and differ in their address, so equality with the second shows that the
    // later one wins.
    EXPECT_EQ(customproviders::ruleProviderOf({one, two}, QStringLiteral("ads")), two);
    EXPECT_EQ(customproviders::ruleProviderOf({one}, QStringLiteral("cn")), std::nullopt);

    CustomProfileData data;
    data.proxyProviders.insert(QStringLiteral("subs"));
    data.ruleProviders.insert(QStringLiteral("ads"));
    EXPECT_FALSE(customproviders::isMissingProxyProvider(QStringLiteral("subs"), data));
    EXPECT_TRUE(customproviders::isMissingProxyProvider(QStringLiteral("gone"), data));
    EXPECT_FALSE(customproviders::isMissingProxyProvider(QStringLiteral("gone"), std::nullopt))
        << "nothing is missing while the data is absent";
    // The name is known as a proxy provider but not as a rule provider, so the two sets must be
    // kept apart.
    EXPECT_TRUE(customproviders::isMissingRuleProvider(QStringLiteral("subs"), data));
    EXPECT_FALSE(customproviders::isMissingRuleProvider(QStringLiteral("ads"), data));
    // Absent data means the names are not known yet, which must not mark a provider as missing.
    EXPECT_FALSE(customproviders::isMissingRuleProvider(QStringLiteral("cn"), std::nullopt));
}

} // namespace provideroptionstest
