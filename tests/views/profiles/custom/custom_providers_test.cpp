// The external resources of a custom profile over the real store, the
// stand-in core and the recording dialogs: which providers the page lists
// and marks missing, what its rows show, the rule-provider file times read
// once per record, and the options form of a proxy provider from opening to
// what its save stores.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/models/clash_config/provider_option.h"
#include "app/models/app_setting_props.h"
#include "app/models/defaults.h"
#include "app/actions/proxy_provider_options_action.h"
#include "app/providers/clash_providers.h"
#include "app/providers/editor_cells.h"
#include "app/providers/state/rule_provider_modified.h"
#include "app/views/profiles/custom/custom_providers_view.h"
#include "app/views/profiles/custom/member_picker_view.h"
#include "app/views/profiles/custom/members_section.h"
#include "app/views/profiles/custom/provider_options_view.h"
#include "app/views/profiles/custom/provider_rows.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/clock/wall_clock.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/inputs/option_text_field.h"
#include "app/widgets/lists/animated_entries.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/text/text.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace customproviderstest {

using namespace customprofiletest;
using provideroptions::ProviderOption;

constexpr qint64 kProfile = 81;
constexpr qint64 kSubs = 82;
// The frozen present, in seconds. Ages are subtracted from it, so an update 7200 seconds ago is
// 1'799'992'800, and expected times can be compared exactly instead of within a tolerance.
constexpr qint64 kNowSeconds = 1'800'000'000;

// Groups refer to such a profile by its label, not by its id. Without an age the update date stays
// unset. The id also ends the URL, so two profiles with the same label still differ there.
Profile subscription(qint64 id, const QString &label, std::optional<qint64> updatedSecondsAgo = std::nullopt)
{
    Profile p = Profile::normal(label, QStringLiteral("https://sub.example.test/") + QString::number(id));
    p.id = id;
    if (updatedSecondsAgo)
        p.lastUpdateDate = QDateTime::fromSecsSinceEpoch(kNowSeconds - *updatedSecondsAgo);
    return p;
}

Rule ruleOf(const QString &line, qint64 id)
{
    return Rule::parse(line, id);
}

ProxyProviderOptions filtering(const QString &filter)
{
    ProxyProviderOptions o;
    o.filter = filter;
    return o;
}

// Stores a profile first, then opens the page or the options form over it. The order matters:
// opening a scene waits until the stored profiles are no longer empty, so a scene opened over an
// empty store would fail in that wait.
class CustomProvidersTest : public CustomProfileTest
{
protected:
    void SetUp() override
    {
        CustomProfileTest::SetUp();
        // Wraps the real file reader: each record asked for is noted before the call is passed on,
        // so the rows still show real file times while a test can count the reads. The override
        // reaches the scenes opened after this point.
        extraOverrides = {ruleProviderFileReaderProvider.overrideWithValue(
            [reads = reads](ClashProvider provider) -> QCoro::Task<std::optional<FileInfo>> {
                reads->append(provider);
                return ClashProviderExt::fileInfo(std::move(provider));
            })};
    }

    // Hides the base's function of the same name rather than overriding it. The base's own
    // helpers, such as openPage, still call the base version and would open a scene without these
    // routes.
    void openScene(QSize size = QSize(400, 800))
    {
        CustomProfileTest::openScene(size, [this](Routes &table) {
            fillCustomProvidersRoutes(table);
            fillMemberPickerRoutes(table);
            // Read while the route table is being filled, so a test sets the flag before it opens
            // the scene. The entry is assigned after the two fills and therefore stands whatever
            // they put there; Edit then leaves a record instead of opening the form.
            if (recordEdits)
                table.customProfile.providerOptions = [this](QWidget *, qint64 profileId, QString name) -> QCoro::Task<> {
                    edits.append({profileId, name});
                    co_return;
                };
        });
    }

    // The page of the profile, pushed and settled.
    CustomProvidersView *openProviders(QSize size = QSize(400, 800))
    {
        // Opening a scene closes the one before it, so a test may call this again for another
        // window size. The store is kept, and the second page shows the same data.
        openScene(size);
        page = makeScreen<CustomProvidersView>(kProfile, navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page.data()));
        // Both conditions are needed: the switcher must have been given its content and must have
        // left the loading state. Looking up rows before that could find none.
        settleUntil([&] { return page->switcher()->slot().has_value() && !page->switcher()->state().loading; });
        settle();
        return page;
    }

    // The options form of `name`, as its row opens it.
    ProxyProviderOptionsView *openForm(const QString &name, QSize size = QSize(400, 800))
    {
        // The size counts only when no scene is open. To see the form at another size a test calls
        // closeScene first; otherwise the form opens in the scene that is there.
        if (!scene)
            openScene(size);
        // Spawned and not awaited, because the test has to go on working with the form while the
        // sheet is open. The wait below finds the form once it is in the window.
        cells::spawn(showProxyProviderOptions(home, kProfile, name), QStringLiteral("options form"));
        settleUntil([&] { return descendantOf<ProxyProviderOptionsView>(&scene->window()) != nullptr; });
        form = descendantOf<ProxyProviderOptionsView>(&scene->window());
        // Kept as a guarded pointer: it turns null when the sheet is destroyed, which is how the
        // tests see that saving or leaving closed it.
        sheet = descendantOf<form::NestedFormSheetBase>(&scene->window());
        settle();
        return form;
    }

    // The working copy lives in the sheet's own scope, apart from the scene's container, and
    // changes before anything is saved. Call this only while the sheet is open, since it goes
    // through `sheet`.
    [[nodiscard]] ProxyProviderOptions edited() { return sheet->scope().read(proxyProviderOptionsProvider); }
    [[nodiscard]] ProxyProviderOptions storedOptionsOf(const QString &name)
    {
        // Writes still on their way to the database are waited for first; without this the profile
        // could be read as it was before the save.
        drain();
        return provideroptions::storedOptions(storedProfile(kProfile), name);
    }
    // Replaces the text of an option's field with real key presses, so that the field's own limits
    // on length and characters apply as they do for a user.
    void type(ProviderOption option, const QString &text)
    {
        QLineEdit *line = form->rowOf(option)->field()->editor();
        line->setFocus();
        line->selectAll();
        // Typing an empty string sends no key at all and would leave the old text in place, so the
        // selected text is deleted with Backspace instead.
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace);
        else
            QTest::keyClicks(line, text);
        settle();
    }
    void saveForm()
    {
        // The first settle gets the save under way, the drain waits for the database to run what
        // was sent, and the second settle delivers what follows from it, such as the closing of
        // the sheet.
        cells::spawn(form->save(), QStringLiteral("save"));
        settle();
        drain();
        settle();
    }
    // Null when no selection sheet of this type is open, so the tests use it both to reach a sheet
    // and to wait for its closing.
    template <class T>
    [[nodiscard]] form::SelectionSheet<T> *selection() const
    {
        return descendantOf<form::SelectionSheet<T>>(&scene->window());
    }

    // The custom profile whose group "Out" uses "subs" and "gone", whose
    // rules name "ads" twice and "cn", and whose DNS override names
    // "dnsset"; the rule providers "ads" (with a file) and "cn" (without).
    void storeMixed()
    {
        storeProfileRow(subscription(kSubs, QStringLiteral("subs"), 7200));
        Profile custom = customProfile(kProfile, QStringLiteral("Mine"));
        custom.overrides.dnsOverrideKeys = {DnsOverrideKey::fakeIpFilter};
        // The page lists the part after the `rule-set:` prefix, here `dnsset`. No provider of that
        // name is stored, so its row is marked missing.
        custom.overrides.dns.fakeIpFilter = {QStringLiteral("rule-set:dnsset")};
        ads = ClashProvider::create(QStringLiteral("ads"), QStringLiteral("https://rules.example.test/ads.yaml"));
        cn = ClashProvider::create(QStringLiteral("cn"));
        // Repeats are built in: both groups use \"subs\", and \"ads\" stands alone in rule 1 and
        // nested inside the AND of rule 3. Listed once each, the names come out as subs, gone and
        // ads, cn, dnsset.
        storeCustom(custom, {.groups = {selectGroup(1, QStringLiteral("Out"), {QStringLiteral("DIRECT")},
                                                    QList<QString>{QStringLiteral("subs"), QStringLiteral("gone")}),
                                        selectGroup(2, QStringLiteral("Again"), {QStringLiteral("DIRECT")},
                                                    QList<QString>{QStringLiteral("subs")})},
                             .rules = {ruleOf(QStringLiteral("RULE-SET,ads,REJECT"), 1),
                                       ruleOf(QStringLiteral("RULE-SET,cn,DIRECT"), 2),
                                       ruleOf(QStringLiteral("AND,((RULE-SET,ads),(DOMAIN,a.test)),DIRECT"), 3),
                                       ruleOf(QStringLiteral("MATCH,Out"), 4)},
                             .ruleProviders = {ads, cn},
                             .withFiles = false});
        // The path is asked for the very record that was stored, so the file lies where the reader
        // will look for it. No file is written for \"cn\", which gives the case of a provider
        // without a time.
        const QString path = awaitTask(ClashProviderExt::path(ads));
        filetest::put(path, "payload: []\n");
        QFile file(path);
        // Qt changes a file's times only while the file is open. ReadWrite keeps the content just
        // written. A failed assertion here leaves this helper alone; the calling test runs on with
        // the failure recorded.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Three days, 259'200 seconds, before the frozen present, so the row's time does not
        // depend on when the test runs.
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(kNowSeconds - 3 * 86400),
                                     QFileDevice::FileModificationTime));
    }
    // A press and release in the middle of `widget`.
    void tap(QWidget *widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // Writes the profile row alone, without groups or rules. Putting a row with an id already
    // stored replaces it, which the tests use to change a profile after storing it with its parts.
    void storeProfileRow(const Profile &profile) { awaitTask(ProfilesDao(db(), keys).put(profile)); }

    // The custom profile whose group uses "subs", with `options` stored
    // for it (and the entries `others` before it).
    void storeWithOptions(const ProxyProviderOptions &options,
                          const OrderedMap<QString, ProxyProviderOptions> &others = {})
    {
        storeProfileRow(subscription(kSubs, QStringLiteral("subs")));
        Profile custom = customProfile(kProfile, QStringLiteral("Mine"));
        custom.overrides.proxyProviders = others;
        // Default options are not stored as an entry, so `storeWithOptions({})` gives a profile
        // with no entry for \"subs\" at all. Otherwise \"subs\" is inserted after the entries of
        // `others`.
        if (!(options == ProxyProviderOptions{}))
            custom.overrides.proxyProviders.insert(QStringLiteral("subs"), options);
        storeCustom(custom, {.groups = {selectGroup(1, QStringLiteral("Out"), {}, QList<QString>{QStringLiteral("subs")})},
                             .rules = {ruleOf(QStringLiteral("MATCH,Out"), 1)}});
    }

    // The clock counts in milliseconds, hence the factor of 1000. As a member it stays in force
    // until after TearDown has closed the scene, so no widget of the test falls back to the real
    // time.
    WallClockScope clock{[] { return kNowSeconds * 1000; }};
    // Shared with the reader override, which holds its own reference. The overrides are kept in
    // the base class and so outlive this member; a plain reference to the list could be left
    // dangling.
    std::shared_ptr<QList<ClashProvider>> reads = std::make_shared<QList<ClashProvider>>();
    bool recordEdits = false;
    QList<std::pair<qint64, QString>> edits;
    ClashProvider ads;
    ClashProvider cn;
    QPointer<CustomProvidersView> page;
    QPointer<ProxyProviderOptionsView> form;
    QPointer<form::NestedFormSheetBase> sheet;
};

// DIRECT is no provider and a MATCH rule names no rule set, so both lists come out empty and the
// page shows its empty state instead of two headers without rows.
TEST_F(CustomProvidersTest, AProfileNamingNoProviderShowsOnlyTheEmptyState)
{
    storeCustom(customProfile(kProfile, QStringLiteral("Bare")),
                {.groups = {selectGroup(1, QStringLiteral("Out"), {QStringLiteral("DIRECT")})},
                 .rules = {ruleOf(QStringLiteral("MATCH,Out"), 1)}});
    openProviders();
    EXPECT_TRUE(page->switcher()->state().isEmpty);
    EXPECT_TRUE(page->proxyNames().isEmpty());
    EXPECT_TRUE(page->ruleNames().isEmpty());
    auto *empty = descendantOf<NullStatus>(page.data());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->content().title, QStringLiteral("No External resources yet"));
    expectBoth(QStringLiteral("providers-empty"));
    openProviders(QSize(1000, 700));
    expectBoth(QStringLiteral("providers-empty-wide"));
}

TEST_F(CustomProvidersTest, EachNameIsListedOnceWhereFirstNamedAndUnknownOnesAreMarked)
{
    storeMixed();
    recordEdits = true;
    openProviders();
    EXPECT_EQ(page->proxyNames(), (QList<QString>{QStringLiteral("subs"), QStringLiteral("gone")}));
    EXPECT_EQ(page->ruleNames(), (QList<QString>{QStringLiteral("ads"), QStringLiteral("cn"), QStringLiteral("dnsset")}))
        << "a rule set named only by the DNS override is listed under Rules";
    EXPECT_TRUE(page->proxiesHeader()->isVisibleTo(page));
    EXPECT_TRUE(page->rulesHeader()->isVisibleTo(page));

    ProxyProviderItem *subs = page->proxyRowOf(QStringLiteral("subs"));
    EXPECT_FALSE(subs->content().missing);
    // The time comes from the subscription profile labelled \"subs\", stored as updated 7200
    // seconds before the frozen present.
    EXPECT_EQ(subs->content().lastUpdate, QDateTime::fromSecsSinceEpoch(kNowSeconds - 7200));
    EXPECT_FALSE(subs->lastUpdate()->text().isEmpty());
    EXPECT_TRUE(subs->editButton()->isVisibleTo(subs));

    ProxyProviderItem *gone = page->proxyRowOf(QStringLiteral("gone"));
    EXPECT_TRUE(gone->content().missing);
    // Visibility is asked relative to the row, so the answer tells whether the row itself hides
    // the button, whatever the state of the window around it.
    EXPECT_FALSE(gone->editButton()->isVisibleTo(gone));
    EXPECT_TRUE(gone->tip()->isVisibleTo(gone));
    EXPECT_EQ(gone->tip()->message(), QStringLiteral("gone is an invalid proxy provider"));

    // The file of "ads" has a time; "cn" has no file; "dnsset" no provider.
    EXPECT_EQ(page->ruleRowOf(QStringLiteral("ads"))->content().lastModified,
              QDateTime::fromSecsSinceEpoch(kNowSeconds - 3 * 86400));
    EXPECT_FALSE(page->ruleRowOf(QStringLiteral("ads"))->content().missing);
    EXPECT_EQ(page->ruleRowOf(QStringLiteral("cn"))->content().lastModified, std::nullopt);
    EXPECT_TRUE(page->ruleRowOf(QStringLiteral("cn"))->lastModified()->isHidden());
    const RuleProviderItem *dnsset = page->ruleRowOf(QStringLiteral("dnsset"));
    EXPECT_TRUE(dnsset->content().missing);
    EXPECT_EQ(dnsset->tip()->message(), QStringLiteral("dnsset is an invalid rule set"));
    expectBoth(QStringLiteral("providers-page"));

    // A tap on the row or on Edit opens the form; a missing row takes none.
    subs->edit();
    tap(subs->editButton());
    gone->edit();
    settle();
    // Two equal records: one from the direct call and one from the button. A third would mean that
    // the missing row had opened the form too.
    EXPECT_EQ(edits, (QList<std::pair<qint64, QString>>{{kProfile, QStringLiteral("subs")},
                                                         {kProfile, QStringLiteral("subs")}}));

    openProviders(QSize(1000, 700));
    expectBoth(QStringLiteral("providers-page-wide"));
}

TEST_F(CustomProvidersTest, AProviderProfileDeletedStaysListedAsInvalidWithoutEdit)
{
    storeMixed();
    recordEdits = true;
    openProviders();
    ASSERT_FALSE(page->proxyRowOf(QStringLiteral("subs"))->content().missing);
    cells::spawn(scene->container().read(profilesActionProvider)->deleteProfile(kSubs), QStringLiteral("delete"));
    // The row is looked up afresh on each pass, as the list may rebuild it when the profile goes.
    // For the same reason `subs` is fetched only after the wait.
    settleUntil([&] { return page->proxyRowOf(QStringLiteral("subs"))->content().missing; });
    ProxyProviderItem *subs = page->proxyRowOf(QStringLiteral("subs"));
    EXPECT_EQ(page->proxyNames(), (QList<QString>{QStringLiteral("subs"), QStringLiteral("gone")}))
        << "the groups still name it";
    EXPECT_FALSE(subs->editButton()->isVisibleTo(subs));
    EXPECT_EQ(subs->tip()->message(), QStringLiteral("subs is an invalid proxy provider"));
    EXPECT_EQ(subs->content().lastUpdate, std::nullopt);
    // Edits are being recorded, so an opening caused by this tap would show up in the list checked
    // below.
    tap(subs->item()->card());
    settle();
    EXPECT_TRUE(edits.isEmpty());
}

TEST_F(CustomProvidersTest, TheLaterOfTwoProfilesWithOneLabelGivesTheLastUpdate)
{
    Profile earlier = subscription(90, QStringLiteral("subs"), 86400);
    // The order runs against the ids: id 90 has order 1 and id 82 has order 5. Taking the last
    // profile by id would give the update of 86400 seconds ago instead of the one of 600.
    earlier.order = 1;
    storeProfileRow(earlier);
    storeWithOptions({});
    Profile later = subscription(kSubs, QStringLiteral("subs"), 600);
    later.order = 5;
    // Must come after storeWithOptions, which writes a row with the same id but no update date and
    // would otherwise overwrite this one.
    storeProfileRow(later);
    openProviders();
    EXPECT_EQ(page->proxyRowOf(QStringLiteral("subs"))->content().lastUpdate,
              QDateTime::fromSecsSinceEpoch(kNowSeconds - 600));
}

TEST_F(CustomProvidersTest, ARuleProviderFileIsReadAgainOnlyForARecordThatDiffers)
{
    storeMixed();
    openProviders();
    // Counts by equality of the whole record, so \"ads\" with its old URL and with its new one are
    // counted apart.
    const auto readsOf = [&](const ClashProvider &p) { return std::count(reads->cbegin(), reads->cend(), p); };
    ASSERT_EQ(readsOf(ads), 1);

    scene->container().notifier(clashProvidersProvider).put(ads);
    settle();
    EXPECT_EQ(readsOf(ads), 1) << "an equal record reads no file";

    const ClashProvider moved = ads.copyWith([](ClashProvider &p) { p.url = QStringLiteral("https://rules.example.test/v2"); });
    scene->container().notifier(clashProvidersProvider).put(moved);
    // The new record starts from a count of zero, so one read here is the read caused by the
    // changed URL and not the one from opening the page.
    settleUntil([&] { return readsOf(moved) == 1; });
    EXPECT_EQ(page->ruleRowOf(QStringLiteral("ads"))->content().lastModified, std::nullopt)
        << "a new URL is a new file, not yet there";
}

TEST_F(CustomProvidersTest, TheFormOpensWithTheRowsOfTheOptionsSet)
{
    // The backtick separates two patterns, so this one string becomes two members in the filters
    // section, HK and US. The filter has no row among the options, which is why `shown` does not
    // list it.
    ProxyProviderOptions options = filtering(QStringLiteral("HK`US"));
    options.healthCheck.interval = 120;
    // False is a set value and differs from unset: the option gets its row, with the switch off.
    options.healthCheck.lazy = false;
    options.proxyOverride.additionalPrefix = QStringLiteral("[S] ");
    options.proxyOverride.ipVersion = IpVersion::ipv4;
    storeWithOptions(options);
    openForm(QStringLiteral("subs"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->shown(), (QList<ProviderOption>{ProviderOption::interval, ProviderOption::lazy,
                                                     ProviderOption::additionalPrefix, ProviderOption::ipVersion}));
    // The key `add` comes last while some options are still hidden; it belongs to the row that
    // adds another.
    EXPECT_EQ(form->section()->entries()->shownKeys(), (QStringList{QStringLiteral("interval"), QStringLiteral("lazy"),
                                                QStringLiteral("additionalPrefix"), QStringLiteral("ipVersion"),
                                                QStringLiteral("add")}));
    EXPECT_EQ(form->rowOf(ProviderOption::interval)->field()->text(), QStringLiteral("120"));
    EXPECT_FALSE(form->rowOf(ProviderOption::lazy)->toggle()->value());
    EXPECT_EQ(form->rowOf(ProviderOption::ipVersion)->word()->content().text, QStringLiteral("ipv4"));
    EXPECT_EQ(form->filters()->members().size(), 2);
    expectBoth(QStringLiteral("provider-options"));
    closeScene();
    openForm(QStringLiteral("subs"), QSize(1000, 700));
    expectBoth(QStringLiteral("provider-options-wide"));
}

TEST_F(CustomProvidersTest, SavingStoresTheEntryLastAndEmptyOptionsLeaveNone)
{
    ProxyProviderOptions mine;
    mine.proxyOverride.udp = true;
    OrderedMap<QString, ProxyProviderOptions> others;
    others.insert(QStringLiteral("first"), filtering(QStringLiteral("A")));
    storeWithOptions(mine, others);
    {
        // Another entry after this one, so that the move shows.
        Profile p = *storedProfile(kProfile);
        // The stored order is now first, subs, last. After the save it must be first, last, subs,
        // which a save that kept the entry in its place would not give.
        p.overrides.proxyProviders.insert(QStringLiteral("last"), filtering(QStringLiteral("B")));
        storeProfileRow(p);
    }
    openForm(QStringLiteral("subs"));
    ProviderOptionRow *udp = form->rowOf(ProviderOption::udp);
    tap(udp->row()->item()->card());
    settle();
    // The switch went from true to false, not to unset, so the options still differ from the
    // defaults and the entry survives the save.
    EXPECT_EQ(edited().proxyOverride.udp, false) << "a tap on the row toggles the switch";
    saveForm();
    Profile stored = *storedProfile(kProfile);
    EXPECT_EQ(stored.overrides.proxyProviders.keys(),
              (QList<QString>{QStringLiteral("first"), QStringLiteral("last"), QStringLiteral("subs")}));
    EXPECT_EQ(stored.overrides.proxyProviders.value(QStringLiteral("first")), filtering(QStringLiteral("A")));
    EXPECT_FALSE(sheet) << "Save closes the sheet";

    // Every option removed: the entry goes, as if it never had options.
    openForm(QStringLiteral("subs"));
    // UDP was the one option set, so without it the options equal the defaults and saving drops
    // the entry; first and last keep their order.
    form->removeOption(ProviderOption::udp);
    settle();
    saveForm();
    stored = *storedProfile(kProfile);
    EXPECT_EQ(stored.overrides.proxyProviders.keys(), (QList<QString>{QStringLiteral("first"), QStringLiteral("last")}));
}

// The overrides map compares regardless of its order elsewhere; an unchanged
// save that only moves the entry must still reach the store.
TEST_F(CustomProvidersTest, SavingUnchangedOptionsMovesTheEntryLastAndKeepsTheOthers)
{
    ProxyProviderOptions mine;
    mine.proxyOverride.udp = true;
    OrderedMap<QString, ProxyProviderOptions> others;
    others.insert(QStringLiteral("first"), filtering(QStringLiteral("A")));
    storeWithOptions(mine, others);
    {
        Profile p = *storedProfile(kProfile);
        p.overrides.proxyProviders.insert(QStringLiteral("last"), filtering(QStringLiteral("B")));
        storeProfileRow(p);
    }
    openForm(QStringLiteral("subs"));
    saveForm();

    const QList<QString> order{QStringLiteral("first"), QStringLiteral("last"), QStringLiteral("subs")};
    const QList<Profile> profiles = scene->container().read(profilesProvider);
    const auto shown = std::find_if(profiles.cbegin(), profiles.cend(), [](const Profile &p) { return p.id == kProfile; });
    ASSERT_NE(shown, profiles.cend());
    // Keys are compared as lists because equality of the maps ignores order and would pass even if
    // the entry had not moved.
    EXPECT_EQ(shown->overrides.proxyProviders.keys(), order) << "the profiles the screens read";
    // Read back from the database, as after a restart.
    const Profile stored = *storedProfile(kProfile);
    EXPECT_EQ(stored.overrides.proxyProviders.keys(), order);
    EXPECT_EQ(stored.overrides.proxyProviders.value(QStringLiteral("first")), filtering(QStringLiteral("A")));
    EXPECT_EQ(stored.overrides.proxyProviders.value(QStringLiteral("last")), filtering(QStringLiteral("B")));
    EXPECT_EQ(stored.overrides.proxyProviders.value(QStringLiteral("subs")), mine);
    // Ties the two together: the profile held in memory for the screens and the one read from the
    // database agree in their other fields as well.
    EXPECT_EQ(stored, *shown);
}

TEST_F(CustomProvidersTest, RowsEditTheWorkingCopyAsTheirKindSays)
{
    ProxyProviderOptions options;
    options.healthCheck.interval = 120;
    options.proxyOverride.additionalPrefix = QStringLiteral("old");
    storeWithOptions(options);
    openForm(QStringLiteral("subs"));

    // Removed and added again it has its value when added.
    form->removeOption(ProviderOption::additionalPrefix);
    form->addedOption(ProviderOption::additionalPrefix);
    settle();
    // The earlier text \"old\" does not come back: removing drops the value, and adding sets an
    // empty text.
    EXPECT_EQ(edited().proxyOverride.additionalPrefix, QString());
    EXPECT_EQ(form->rowOf(ProviderOption::additionalPrefix)->field()->text(), QString());

    // A 256th character is refused.
    type(ProviderOption::additionalPrefix, QString(300, QLatin1Char('p')));
    // Of the 300 characters typed the first 255 are kept and the other 45 are dropped.
    EXPECT_EQ(edited().proxyOverride.additionalPrefix, QString(255, QLatin1Char('p')));

    // A cleared number keeps its row and is absent.
    type(ProviderOption::interval, QString());
    EXPECT_EQ(edited().healthCheck.interval, std::nullopt);
    // The row must not follow the value alone, or the field would vanish under the user as soon as
    // the number was deleted.
    EXPECT_TRUE(form->shown().contains(ProviderOption::interval));
    type(ProviderOption::interval, QStringLiteral("4x5"));
    // The x is dropped while typing, and the digits on either side of it join to 45.
    EXPECT_EQ(edited().healthCheck.interval, 45) << "digits only";

    // Expected status and the suffix added and left untouched save as "".
    form->addedOption(ProviderOption::expectedStatus);
    form->addedOption(ProviderOption::additionalSuffix);
    // Clears the 45 again, so that the save shows a number row left empty being stored as absent,
    // next to texts left empty being stored as empty.
    type(ProviderOption::interval, QString());
    settle();
    saveForm();
    const ProxyProviderOptions saved = storedOptionsOf(QStringLiteral("subs"));
    // An unset optional does not equal an empty string, so this also proves that the option was
    // stored and not left out.
    EXPECT_EQ(saved.healthCheck.expectedStatus, QString());
    EXPECT_EQ(saved.proxyOverride.additionalSuffix, QString());
    EXPECT_EQ(saved.healthCheck.interval, std::nullopt);
    EXPECT_EQ(saved.proxyOverride.additionalPrefix, QString(255, QLatin1Char('p')));
}

TEST_F(CustomProvidersTest, TheAddSheetClosesAfterTheLastHiddenOption)
{
    ProxyProviderOptions options;
    // Gives each option but two the value it has when added, so eight of the ten rows are shown
    // and the add sheet has timeout and UDP left to offer.
    for (const ProviderOption option : provideroptions::allOptions)
        if (option != ProviderOption::timeout && option != ProviderOption::udp)
            options = provideroptions::reset(option, options);
    storeWithOptions(options);
    openForm(QStringLiteral("subs"));
    ASSERT_TRUE(form->addRow());
    cells::spawn(form->addOptions(), QStringLiteral("add"));
    settle();
    auto *add = selection<ProviderOption>();
    ASSERT_TRUE(add);
    // The two hidden options belong to different groups, so each brings a section of its own;
    // groups with nothing hidden have none.
    ASSERT_EQ(add->sections().size(), 2);
    EXPECT_EQ(add->sections().at(0).title, QStringLiteral("Health check"));
    EXPECT_EQ(add->sections().at(1).title, QStringLiteral("Connection"));
    expectBoth(QStringLiteral("provider-options-add"));
    // Nothing was picked or saved in the narrow scene, so the wide one starts with the same two
    // options hidden.
    closeScene();
    openForm(QStringLiteral("subs"), QSize(1000, 700));
    cells::spawn(form->addOptions(), QStringLiteral("add"));
    settle();
    add = selection<ProviderOption>();
    ASSERT_TRUE(add);
    expectBoth(QStringLiteral("provider-options-add-wide"));

    add->take(QStringLiteral("Timeout"));
    settle();
    EXPECT_TRUE(selection<ProviderOption>()) << "one option is still hidden";
    // Picking an option writes its starting value, 5000 for the timeout, to the working copy at
    // once, while the sheet is still open.
    EXPECT_EQ(edited().healthCheck.timeout, 5000);
    add->take(QStringLiteral("UDP"));
    settleUntil([&] { return !selection<ProviderOption>(); });
    EXPECT_EQ(form->shown().size(), 10);
    EXPECT_EQ(form->addRow(), nullptr) << "with all ten shown Add setting is gone";
}

TEST_F(CustomProvidersTest, TheIpVersionSheetMarksDualWhenUnsetAndAPickStoresIt)
{
    storeWithOptions({});
    openForm(QStringLiteral("subs"));
    form->addedOption(ProviderOption::ipVersion);
    form->removeOption(ProviderOption::ipVersion);
    settle();
    ASSERT_EQ(edited().proxyOverride.ipVersion, std::nullopt);
    form->addedOption(ProviderOption::ipVersion);
    // Unset again while the row stays: the sheet still marks dual.
    sheet->scope().notifier(proxyProviderOptionsProvider).setValue(ProxyProviderOptions{});
    settle();
    cells::spawn(form->chooseIpVersion(), QStringLiteral("ip version"));
    settle();
    auto *versions = selection<IpVersion>();
    ASSERT_TRUE(versions);
    ASSERT_EQ(versions->sections().size(), 1);
    const auto &items = versions->sections().first().items;
    ASSERT_EQ(items.size(), 5);
    // Exactly the first of the five versions may be marked, so the loop also fails if a second one
    // is marked along with it.
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(items.at(i).current, i == 0) << items.at(i).label.toStdString();
    expectBoth(QStringLiteral("provider-options-ip-version"));
    versions->take(QStringLiteral("ipv6-prefer"));
    settleUntil([&] { return !selection<IpVersion>(); });
    EXPECT_EQ(edited().proxyOverride.ipVersion, IpVersion::ipv6Prefer);

    // A dismissal changes nothing.
    cells::spawn(form->chooseIpVersion(), QStringLiteral("ip version"));
    settle();
    ASSERT_TRUE(selection<IpVersion>());
    // Leaves the sheet as the user would by going back, without a pick. The earlier choice of
    // ipv6-prefer must survive.
    ui::navigatorOf(selection<IpVersion>()).maybePop();
    settleUntil([&] { return !selection<IpVersion>(); });
    EXPECT_EQ(edited().proxyOverride.ipVersion, IpVersion::ipv6Prefer);

    closeScene();
    openForm(QStringLiteral("subs"), QSize(1000, 700));
    // The pick was never saved and went with the closed scene, so the form opens without this row
    // again and it has to be added anew.
    form->addedOption(ProviderOption::ipVersion);
    settle();
    cells::spawn(form->chooseIpVersion(), QStringLiteral("ip version"));
    settle();
    ASSERT_TRUE(selection<IpVersion>());
    expectBoth(QStringLiteral("provider-options-ip-version-wide"));
}

TEST_F(CustomProvidersTest, AFilterPickedInTheMemberPickerIsSavedWithTheOptions)
{
    storeWithOptions({});
    openForm(QStringLiteral("subs"));
    form->filters()->openPicker();
    settleUntil([&] { return descendantOf<MemberPicker>(&scene->window()) != nullptr; });
    auto *picker = descendantOf<MemberPicker>(&scene->window());
    const QString hongKong = defaultFilters().first().regex;
    picker->toggle(MemberKind::filter, hongKong);
    settle();
    // Checked while the picker is still open: a toggle reaches the form's working copy at once and
    // does not wait for the picker to close.
    EXPECT_EQ(edited().filter, hongKong);
    ui::navigatorOf(picker).pop();
    settleUntil([&] { return !descendantOf<MemberPicker>(&scene->window()); });
    EXPECT_EQ(form->filters()->members().size(), 1);
    saveForm();
    EXPECT_EQ(storedOptionsOf(QStringLiteral("subs")).filter, hongKong);
}

TEST_F(CustomProvidersTest, LeavingWithChangesAsksAndConfirmStores)
{
    storeWithOptions({});
    openForm(QStringLiteral("subs"));
    form->addedOption(ProviderOption::timeout);
    settle();
    // The answer must be queued before the sheet is dismissed. A question that finds no answer
    // left stays open, and the wait below would then fail.
    answers->answers = {true};
    sheet->sheet()->handleDismiss();
    // Waits for both ends of the exchange: the question was asked once, and the sheet has gone
    // after the answer.
    settleUntil([&] { return answers->asked().size() == 1 && !sheet; });
    drain();
    ASSERT_EQ(answers->asked().size(), 1);
    EXPECT_EQ(answers->asked().first().text, QStringLiteral("Save the changes?"));
    // The option was added and not touched, so what is stored is its starting value.
    EXPECT_EQ(storedOptionsOf(QStringLiteral("subs")).healthCheck.timeout, 5000);
    EXPECT_FALSE(sheet);
}

} // namespace customproviderstest
