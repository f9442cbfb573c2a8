// Golden images of the DNS pages, light and dark, narrow and wide.

#include "tests/views/config/override_test_support.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/feedback/error_banner.h"
#include "app/widgets/inputs/input.h"
#include "platform/ui/motion/motion.h"
#include "tests/platform/ui/ui_test_support.h"

namespace dnsgoldentest {

using namespace overridetest;

// Compares the DNS form and the sheets, dialogs and pages opened from it with stored images. A
// test loops over the sizes, and for each one makes a scene, stores or writes the entries, opens
// the form, brings it to the state wanted and calls expectBoth. That call leaves the scene dark,
// so each round ends with closeScene and the next starts from a new scene. The assertions before
// an image make sure that the intended state was reached, so a wrong state is not reported as a
// mere difference in looks.
struct Size
{
    QSize size;
    const char *suffix;
};
// The suffix repeats the width and ends up in the image name, so the two have to be changed
// together.
const Size kSizes[] = {{{400, 860}, "400"}, {{1000, 720}, "1000"}};

class DnsGoldenTest : public OverrideViewTest
{
protected:
    // Renders the scene as `name`-<width> and its dark form.
    void expectBoth(const QString &name, const Size &size)
    {
        // The light image has to come first, because nothing switches the scene back afterwards.
        scene->expectLooksLike(name + u'-' + QLatin1String(size.suffix));
        scene->setBrightness(colour::Brightness::dark);
        settle();
        scene->expectLooksLike(name + u'-' + QLatin1String(size.suffix) + QStringLiteral("-dark"));
    }
};

TEST_F(DnsGoldenTest, EmptyStates)
{
    for (const Size &size : kSizes) {
        // No id opens the general form, and id 1 opens the form of a custom profile, which has to
        // be stored first.
        for (const std::optional<qint64> profile : {std::optional<qint64>(), std::optional<qint64>(1)}) {
            SCOPED_TRACE(size.suffix);
            makeScene(size.size);
            if (profile)
                store(customProfile(*profile));
            ASSERT_NE(open(profile), nullptr);
            expectBoth(profile ? QStringLiteral("profile-empty") : QStringLiteral("global-empty"), size);
            closeScene();
        }
    }
}

TEST_F(DnsGoldenTest, GlobalFormWithEntriesInThreeSections)
{
    for (const Size &size : kSizes) {
        SCOPED_TRACE(size.suffix);
        makeScene(size.size);
        DnsView *page = open(std::nullopt);
        // Written while the page is already open, so the form has to take the entries in live. The
        // four keys fall into three sections, as listen and ipv6 share Options. The model sets
        // only those two; the other keys show their default values.
        writePatch({.keys = {K::nameserver, K::ipv6, K::fakeIpFilterMode, K::listen},
                    .model = Dns{}.copyWith([](Dns &d) {
                        d.ipv6 = true;
                        d.listen = QStringLiteral("0.0.0.0:1053");
                    })});
        ASSERT_EQ(page->content().sections.size(), 3);
        expectBoth(QStringLiteral("global-entries"), size);
        closeScene();
    }
}

TEST_F(DnsGoldenTest, ProfileFormWithIssuesAndFourSections)
{
    for (const Size &size : kSizes) {
        SCOPED_TRACE(size.suffix);
        makeScene(size.size);
        store(customProfile(1, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
            // Four keys for four sections, one in each, which the section count below relies on.
            o.dnsOverrideKeys = {K::enable, K::fakeIpTtl, K::nameserver, K::fallbackFilterGeoip};
            o.dns = Dns{}.copyWith([](Dns &d) {
                d.enable = true;
                d.nameserver = {QStringLiteral("https://dns.google/dns-query#Missing")};
            });
        })));
        DnsView *page = open(1);
        // The issues are not there at once, so the page is settled and asked again until it has
        // some; an image taken earlier would lack them.
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return !page->content().issues.isEmpty();
        }));
        ASSERT_EQ(page->content().sections.size(), 4);
        expectBoth(QStringLiteral("profile-entries"), size);
        closeScene();
    }
}

} // namespace dnsgoldentest

namespace dnsgoldentest {

// The profile form with a few entries, as the flows below start from it.
class DnsFlowGoldenTest : public DnsGoldenTest
{
protected:
    // A profile of its own per size: the database outlives each scene.
    DnsView *openProfile(const Size &size)
    {
        // The width serves as the profile id, giving 400 and 1000, so entries stored in the first
        // round do not show up in the second.
        const qint64 id = size.size.width();
        makeScene(size.size);
        Dns dns;
        // One policy has a single server and the other a joined list, so the map page shows both
        // forms.
        dns.nameserverPolicy.insert(QStringLiteral("+.lan"), QStringLiteral("192.168.1.1"));
        dns.nameserverPolicy.insert(QStringLiteral("geosite:cn"), QStringLiteral("223.5.5.5, 119.29.29.29"));
        store(customProfile(id, ProfileOverrides{}.copyWith([&](ProfileOverrides &o) {
            // Only the policy map was given values; the other two keys are listed and show their
            // defaults.
            o.dnsOverrideKeys = {K::ipv6, K::fakeIpTtl, K::nameserverPolicy};
            o.dns = dns;
        })));
        return open(id);
    }
    template <class T>
    [[nodiscard]] T *shown() const
    {
        // Searches the whole window rather than the page, since dialogs, sheets and pushed pages
        // are not children of the form.
        return testsupport::descendantOf<T>(&scene->window());
    }
};

TEST_F(DnsFlowGoldenTest, TheAddSheet)
{
    for (const Size &size : kSizes) {
        SCOPED_TRACE(size.suffix);
        DnsView *page = openProfile(size);
        page->handleAdd();
        settle();
        form::SelectionSheetBase *sheet = addSheet();
        ASSERT_NE(sheet, nullptr);
        expectBoth(QStringLiteral("add-sheet"), size);
        closeScene();
    }
}

TEST_F(DnsFlowGoldenTest, ANumberDialogWithItsError)
{
    for (const Size &size : kSizes) {
        SCOPED_TRACE(size.suffix);
        DnsView *page = openProfile(size);
        auto *row = dynamic_cast<ConfigTextItem *>(page->rowOf(K::fakeIpTtl));
        ASSERT_NE(row, nullptr);
        row->item()->tap();
        settle();
        auto *dialog = shown<InputDialog>();
        ASSERT_NE(dialog, nullptr);
        // One more than 2147483647, the largest signed 32-bit number: digits only, yet refused for
        // its size.
        dialog->field()->setText(QStringLiteral("2147483648"));
        dialog->submitButton()->click();
        settle();
        // Comparing the pointers shows that the same dialog stayed open, not that a new one took
        // its place.
        ASSERT_EQ(shown<InputDialog>(), dialog) << "a refused number keeps the dialog";
        EXPECT_EQ(dialog->field()->errorText(), QStringLiteral("Fake-IP TTL must be a number"));
        expectBoth(QStringLiteral("number-dialog"), size);
        closeScene();
    }
}

TEST_F(DnsFlowGoldenTest, ThePolicyMapPage)
{
    for (const Size &size : kSizes) {
        SCOPED_TRACE(size.suffix);
        DnsView *page = openProfile(size);
        // The cast checks the kind of row as well: a policy key has to be edited by the map row,
        // whose tap opens the map page.
        auto *row = dynamic_cast<PolicyOverrideItem *>(page->rowOf(K::nameserverPolicy));
        ASSERT_NE(row, nullptr);
        row->item()->tap();
        settle();
        ASSERT_NE(shown<MapEditView>(), nullptr);
        expectBoth(QStringLiteral("policy-map"), size);
        closeScene();
    }
}

TEST_F(DnsFlowGoldenTest, TheQuickEditor)
{
    for (const Size &size : kSizes) {
        SCOPED_TRACE(size.suffix);
        DnsView *page = openProfile(size);
        // Needs the profile form, as the general form's entry set has no quick edit.
        page->handleQuickEdit();
        settle();
        ASSERT_NE(shown<EditorPage>(), nullptr);
        expectBoth(QStringLiteral("quick-edit"), size);
        closeScene();
    }
}

} // namespace dnsgoldentest
