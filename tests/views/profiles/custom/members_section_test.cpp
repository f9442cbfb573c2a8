// The members list and the member picker in a form sheet over a real store:
// the rows' titles, chips and marks, removing and moving rows (with rows
// still leaving), and what the picker offers and writes.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/actions/scoped_record_update.h"
#include "app/providers/editor_cells.h"
#include "app/providers/settings_cells.h"
#include "app/views/profiles/custom/member_picker_view.h"
#include "app/views/profiles/custom/members_section.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/lists/collapsible_section.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/scroll/scroll.h"
#include "app/views/shared/form/custom_issue_views.h"
#include "app/widgets/feedback/null_status.h"
#include "tests/support/golden_check.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scaffold/search_field.h"

#include <QLineEdit>
#include <QTest>
#include "platform/ui/controls/vstack.h"
#include "platform/ui/motion/motion.h"

#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace memberssectiontest {

using namespace customprofiletest;

// The id storeProfiles writes the custom profile under and openHost opens the sheet for; the two
// must agree, and it differs from the ids 21 and 22 given to the provider profiles.
constexpr qint64 profileId = 7;

// A form page that places one members section over the scoped record.
template <class T>
class HostPage : public Screen
{
public:
    // Builds the section inside a padded column in a scroll view driven by the sheet's controller.
    // The writer is bound to this page's own container, so the section's edits land in the record
    // that the sheet scoped, where record() reads them back.
    HostPage(QWidget *parent, ScrollController *controller)
        : Screen(parent)
    {
        auto *column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 16)});
        // The branch is picked at compile time: ProxyGroup gets the section with proxies,
        // providers and filters, and another T falls to the provider options section, which lists
        // filters.
        if constexpr (std::is_same_v<T, ProxyGroup>) {
            const ScopedRecordUpdate<ProxyGroup> write(container(), proxyGroupProvider);
            section = new ProxyGroupMembersSliver(*this, write.method());
        } else {
            const ScopedRecordUpdate<ProxyProviderOptions> write(container(), proxyProviderOptionsProvider);
            section = new ProxyProviderFiltersSliver(*this, write.method());
        }
        column->add(section);
        auto *scroll = new ScrollView(this, controller);
        scroll->setWidget(column);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
    }

    // Borrowed: the widget is handed to the column in the constructor, and tests must not delete
    // it or use it after the scene closes.
    MembersSection *section = nullptr;
};

// The type goes into the definition as given, but the remaining fields are fixed to those of an
// "ss" proxy, so another type would keep the cipher and password. The name lives inside the JSON
// definition, and it is this name that members refer to.
CustomProxy typedProxy(qint64 id, const QString &name, const QString &type, const QString &order)
{
    return CustomProxy{.id = id,
                       .definition = JsonMap(Json{{"name", name.toStdString()},
                                                  {"type", type.toStdString()},
                                                  {"server", "127.0.0.1"},
                                                  {"port", 8388},
                                                  {"cipher", "aes-128-gcm"},
                                                  {"password", "x"}}),
                       .order = order};
}

// Holds no backtick, the character that separates filters in a record, so it stays one member when
// joined to others. RowsShowTitles expects its row to read "Hong Kong" instead of the pattern.
const QString hongKong = QStringLiteral(R"((?i)🇭🇰|港|(?<![a-z])hk(?![a-z])|hong\s*kong)");

class MembersSectionTest : public CustomProfileTest
{
protected:
    // Seeds the store with a custom profile that has the groups G and Auto, plus two further
    // profiles that serve as proxy providers. proxyCount includes ssA: 1 stores ssA alone, and 3
    // stores ssA, h1 and h2 with the ids 11, 12 and 13. It runs before openHost, so that the sheet
    // finds the data.
    void storeProfiles(int proxyCount = 1)
    {
        CustomParts parts;
        parts.groups = {selectGroup(1, QStringLiteral("G"), {"A"}),
                        ProxyGroup{.id = 2, .name = QStringLiteral("Auto"), .type = GroupType::URLTest,
                                   .proxies = QList<QString>{"DIRECT"}}};
        parts.proxies.append(typedProxy(11, QStringLiteral("ssA"), QStringLiteral("ss"), QStringLiteral("a0")));
        for (int i = 1; i < proxyCount; ++i)
            parts.proxies.append(httpProxy(11 + i, QStringLiteral("h%1").arg(i), 8080, QStringLiteral("a%1").arg(i)));
        storeCustom(customProfile(profileId, QStringLiteral("Mine")), parts);
        // Sub has a URL and Local has none; the picker test relies on this when it expects the
        // subtitle "URL" for Sub.
        Profile sub = Profile::normal(QStringLiteral("Sub"), QStringLiteral("https://example.test/s"));
        sub.id = 21;
        Profile local = Profile::normal(QStringLiteral("Local"));
        local.id = 22;
        awaitTask(ProfilesDao(db(), keys).put(sub));
        awaitTask(ProfilesDao(db(), keys).put(local));
    }

    // Opens a form sheet whose scoped provider is overridden with the seed, then waits until the
    // section lists entries. The seed needs at least one member, since an empty list would never
    // meet that wait. The result is null if no page turned up, so callers assert on it first.
    template <class T, class P>
    HostPage<T> *openHost(const P &provider, const T &seed, QSize size = QSize(400, 800))
    {
        openScene(size, [](Routes &table) { fillMemberPickerRoutes(table); });
        openFormSheet<T>(
            profileId, [&provider](cells::Ref &ref) { return ref.watch(provider); },
            [](QWidget *parent, ScrollController *controller) { return makeScreen<HostPage<T>>(parent, controller); },
            {provider.overrideWithValue(seed)});
        HostPage<T> *page = nullptr;
        settleUntil([&] {
            page = descendantOf<HostPage<T>>(&scene->window());
            return page && page->section && !page->section->entries().isEmpty();
        });
        return page;
    }

    // Reads through the container nearest to the widget, so `inside` has to sit within the sheet:
    // that is where the seed is overridden and where the section writes.
    template <class T, class P>
    T record(QWidget *inside, const P &provider)
    {
        return cells::containerOf(inside).read(provider);
    }

    // Waits for the picker to have categories, not just to exist, because its candidates are what
    // the tests look at next. A picker with nothing to offer never meets this wait, which is why
    // NoCandidatesShowNoData opens its picker by hand.
    MemberPicker *openPicker(MembersSection *section)
    {
        section->openPicker();
        MemberPicker *picker = nullptr;
        settleUntil([&] {
            picker = descendantOf<MemberPicker>(&scene->window());
            return picker && !picker->categories().isEmpty();
        });
        settle();
        return picker;
    }
};

// Eleven members that cover each kind and both outcomes of the name check against storeProfiles:
// Auto is a stored group, ssA a stored proxy, DIRECT a built-in, G the edited group itself, and
// Sub a stored profile, while GLOBAL, nowhere and P9 are unknown. The filter text splits at the
// backtick into "x" and the Hong Kong pattern.
ProxyGroup everyKind()
{
    return ProxyGroup{.id = 1,
                      .name = QStringLiteral("G"),
                      .proxies = QList<QString>{"Auto", "ssA", "DIRECT", "GLOBAL", "G", "nowhere"},
                      .use = QList<QString>{"Sub", "P9"},
                      .filter = QStringLiteral("x`") + hongKong,
                      .excludeFilter = QStringLiteral("slow")};
}

TEST_F(MembersSectionTest, RowsShowTitlesKindLabelsAndTheReasonOfAnUnknownName)
{
    storeProfiles();
    HostPage<ProxyGroup> *page = openHost(proxyGroupProvider, everyKind());
    ASSERT_NE(page, nullptr);
    MembersSection *section = page->section;
    // openHost waits for entries, not for row widgets, so the test also waits for a row before it
    // inspects them.
    settleUntil([&] { return section->rowOf({MemberKind::proxy, "ssA"}) != nullptr; });

    struct Case
    {
        // A missing label means that the chip is hidden, and an empty `invalid` means that the row
        // is valid and shows no tip.
        Member member;
        QString title;
        std::optional<QString> label;
        QString invalid;
    };
    // An unknown proxy loses its chip, as there is no type to show, while the unknown provider P9
    // keeps the "Proxy providers" chip, whose text comes from the kind and not from the profile.
    const QList<Case> cases{
        {{MemberKind::proxy, "Auto"}, "Auto", "url-test", ""},
        {{MemberKind::proxy, "ssA"}, "ssA", "ss", ""},
        {{MemberKind::proxy, "DIRECT"}, "DIRECT", "Basic strategies", ""},
        {{MemberKind::proxy, "GLOBAL"}, "GLOBAL", std::nullopt, "GLOBAL is an invalid proxy"},
        {{MemberKind::proxy, "G"}, "G", "select", ""},
        {{MemberKind::proxy, "nowhere"}, "nowhere", std::nullopt, "nowhere is an invalid proxy"},
        {{MemberKind::provider, "Sub"}, "Sub", "Proxy providers", ""},
        {{MemberKind::provider, "P9"}, "P9", "Proxy providers", "P9 is an invalid proxy provider"},
        {{MemberKind::filter, "x"}, "x", "Filters", ""},
        {{MemberKind::filter, hongKong}, "Hong Kong", "Filters", ""},
        {{MemberKind::excludeFilter, "slow"}, "slow", "Exclude filter", ""},
    };
    const colour::ColorScheme &scheme = scene->look().scheme();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member.name.toStdString());
        MemberRow *row = section->rowOf(c.member);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->content().title, c.title);
        EXPECT_EQ(row->content().label, c.label);
        EXPECT_EQ(row->content().valid, c.invalid.isEmpty());
        // isVisibleTo asks whether the tip would show if the row did, so the answer does not
        // depend on the row's own ancestors being shown.
        EXPECT_EQ(row->tip()->isVisibleTo(row), !c.invalid.isEmpty());
        EXPECT_EQ(row->tip()->message(), c.invalid);
        // The chip's parent is checked because visibility is switched on that wrapper, not on the
        // chip alone.
        EXPECT_EQ(row->chip()->parentWidget()->isVisibleTo(row), c.label.has_value());
    }
    EXPECT_EQ(chipColorsOf(MemberKind::proxy, scheme).background, QColor::fromRgba(scheme.secondaryContainer));
    EXPECT_EQ(chipColorsOf(MemberKind::filter, scheme).background, QColor::fromRgba(scheme.tertiaryContainer));
    EXPECT_EQ(chipColorsOf(MemberKind::excludeFilter, scheme).foreground, QColor::fromRgba(scheme.onErrorContainer));
    // With nothing but the error colour set, the exclude filter chip has to take that colour
    // itself as its background.
    colour::ColorScheme bare;
    bare.error = 0xFFAA0000;
    EXPECT_EQ(chipColorsOf(MemberKind::excludeFilter, bare).background, QColor::fromRgba(0xFFAA0000));
}

// Uses the seed whose GLOBAL, nowhere and P9 are marked invalid once data is there. Until then an
// unknown name can't be told from one not loaded yet, so every row has to count as valid.
TEST_F(MembersSectionTest, NothingIsMarkedWhileTheProfileDataLoads)
{
    storeProfiles();
    // An empty optional pins the provider in the state it has before data arrives. The override is
    // set before openHost, which opens the scene.
    extraOverrides = {customProfileDataProvider(profileId).overrideWithValue(std::optional<CustomProfileData>())};
    HostPage<ProxyGroup> *page = openHost(proxyGroupProvider, everyKind());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->section->entries().size(), GroupMembers::membersOf(everyKind()).size());
    for (const Member &member : page->section->entries()) {
        MemberRow *row = page->section->rowOf(member);
        ASSERT_NE(row, nullptr) << member.name.toStdString();
        EXPECT_TRUE(row->content().valid) << member.name.toStdString();
    }
}

// Follows one row through three stages: removed and still leaving, put back halfway, then removed
// for good. The record changes at once, while the row's exit runs on the scene's clock.
TEST_F(MembersSectionTest, RemovingARowWritesTheRecordAndTheRowLeavesInPlace)
{
    storeProfiles();
    const ProxyGroup seed{.id = 1, .name = QStringLiteral("G"), .proxies = QList<QString>{"A", "B", "C"}};
    HostPage<ProxyGroup> *page = openHost(proxyGroupProvider, seed);
    ASSERT_NE(page, nullptr);
    MembersSection *section = page->section;
    // The scene turns motion off; this test watches it.
    ui::MotionScope motion(false);
    const Member b{MemberKind::proxy, "B"};
    MemberRow *row = section->rowOf(b);
    ASSERT_NE(row, nullptr);
    // Taken before the click, as the position C must still have while B is leaving.
    const int cTop = section->list()->rowRect(2).top();

    row->removeButton()->button()->click();
    // Delivers the queued updates without moving the clock, so the record is written and the rows
    // are rebuilt while B is still at the start of its exit.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(record<ProxyGroup>(page, proxyGroupProvider).proxies, (QList<QString>{"A", "C"}));
    // members() follows the record and drops to two at once, while entries() also counts the row
    // that is still leaving.
    EXPECT_EQ(section->members().size(), 2);
    EXPECT_TRUE(section->isLeaving(b));
    // Still in the list, so the rows below do not jump.
    EXPECT_EQ(section->entries().size(), 3);
    EXPECT_EQ(section->list()->rowRect(2).top(), cTop);

    // Back before the end: the row stays.
    scene->clock().advance(150ms);
    QCoreApplication::sendPostedEvents();
    // Writes B back from outside the section, as another editor of the same record could, 150 ms
    // into its exit.
    ScopedRecordUpdate<ProxyGroup>(cells::containerOf(page), proxyGroupProvider).update([](const ProxyGroup &group) {
        return GroupMembers::withMembers(group, {{MemberKind::proxy, "A"}, {MemberKind::proxy, "B"}, {MemberKind::proxy, "C"}});
    });
    QCoreApplication::sendPostedEvents();
    // Long enough for a whole exit to finish, as the removal below shows with the same 400 ms. B
    // still being listed afterwards proves that its return cancelled the exit and did not merely
    // delay it.
    scene->clock().advance(400ms);
    settle();
    EXPECT_FALSE(section->isLeaving(b));
    EXPECT_EQ(section->entries().size(), 3);

    section->remove(b);
    scene->clock().advance(400ms);
    settle();
    EXPECT_EQ(section->entries(), (QList<Member>{{MemberKind::proxy, "A"}, {MemberKind::proxy, "C"}}));
}

// Rows on screen and members in the record are numbered differently while a row leaves, so reorder
// has to translate its indices before it writes.
TEST_F(MembersSectionTest, AMoveCountsOnlyTheRowsThatStay)
{
    storeProfiles();
    const ProxyGroup seed{.id = 1, .name = QStringLiteral("G"), .proxies = QList<QString>{"A", "B", "C", "D"}};
    HostPage<ProxyGroup> *page = openHost(proxyGroupProvider, seed);
    ASSERT_NE(page, nullptr);
    MembersSection *section = page->section;
    // The scene turns motion off; this test watches it.
    ui::MotionScope motion(false);
    // The record is now A, C, D, but the list still holds four entries, with D at index 3.
    section->remove({MemberKind::proxy, "B"});
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(section->isLeaving({MemberKind::proxy, "B"}));

    // D dropped right after A, among the entries A, B (leaving), C.
    section->reorder(3, 1);
    QCoreApplication::sendPostedEvents();
    // Index 3 does not exist in the three-member record: D has to be found at 2 there. The drop at
    // 1 has one staying row before it, A, so D goes to position 1 and the result is A, D, C.
    EXPECT_EQ(record<ProxyGroup>(page, proxyGroupProvider).proxies, (QList<QString>{"A", "D", "C"}));
}

// Provider options have no proxies or providers of their own, so both the rows and the picker's
// categories are limited to the two filter kinds.
TEST_F(MembersSectionTest, ProviderOptionsListOnlyTheirFilters)
{
    storeProfiles();
    const ProxyProviderOptions seed{.filter = QStringLiteral("a`b"), .excludeFilter = QStringLiteral("c")};
    HostPage<ProxyProviderOptions> *page = openHost(proxyProviderOptionsProvider, seed);
    ASSERT_NE(page, nullptr);
    MembersSection *section = page->section;
    EXPECT_EQ(section->entries(), (QList<Member>{{MemberKind::filter, "a"}, {MemberKind::filter, "b"},
                                                 {MemberKind::excludeFilter, "c"}}));
    EXPECT_EQ(section->addRow()->content().title, "Add filters");

    // Moves c, the exclude filter, ahead of a and b.
    section->reorder(2, 0);
    scene->settle();
    const ProxyProviderOptions moved = record<ProxyProviderOptions>(page, proxyProviderOptionsProvider);
    // The order between kinds is kept apart from the filters: moving c to the front is stored as a
    // layout that names its kind, and the filter text "a`b" stays untouched.
    EXPECT_EQ(moved.memberLayout, (QList<QString>{"excludeFilter"}));
    EXPECT_EQ(moved.filter, seed.filter);

    MemberPicker *picker = openPicker(section);
    ASSERT_NE(picker, nullptr);
    QStringList titles;
    for (const MemberCategory &category : picker->categories())
        titles.append(category.title);
    EXPECT_EQ(titles, (QStringList{"Filters", "Exclude filter"}));
}

// A filter that joins the list opens its row to the row's full height, with
// motion on: picked while the form is on screen, or in the picker that
// covers the form, where the row's growth is heard by no one until the form
// shows again.
TEST_F(MembersSectionTest, AJoiningFilterOpensItsRowOnScreenAndBehindThePicker)
{
    storeProfiles();
    // Both rounds end in the same checks, so the row must come out alike whether it grew in view
    // or while hidden.
    for (const bool inPicker : {false, true}) {
        SCOPED_TRACE(inPicker ? "picked in the picker" : "added on screen");
        HostPage<ProxyProviderOptions> *page
            = openHost(proxyProviderOptionsProvider, ProxyProviderOptions{.filter = QStringLiteral("a")});
        ASSERT_NE(page, nullptr);
        MembersSection *section = page->section;
        ui::MotionScope motion(false);
        const Member picked{MemberKind::filter, hongKong};
        if (inPicker) {
            MemberPicker *picker = openPicker(section);
            ASSERT_NE(picker, nullptr);
            // Without this the second round would prove nothing, since the row would grow on
            // screen as in the first.
            ASSERT_FALSE(section->isVisible()) << "the picker covers the form";
            picker->toggle(MemberKind::filter, hongKong);
            // Lets the time for the row's growth run out while the form is still covered.
            scene->clock().advance(400ms);
            settle();
            ui::navigatorOf(picker).pop();
            // The form is measured only after the picker's widget is gone, not just after the pop
            // was asked for.
            settleUntil([&] { return !descendantOf<MemberPicker>(&scene->window()); });
        } else {
            ScopedRecordUpdate<ProxyProviderOptions>(cells::containerOf(page), proxyProviderOptionsProvider)
                .update([](const ProxyProviderOptions &options) {
                    return ProviderFilters::withMembers(options, {{MemberKind::filter, "a"}, {MemberKind::filter, hongKong}});
                });
        }
        scene->clock().advance(400ms);
        settle();
        ASSERT_TRUE(section->isVisible());
        ASSERT_EQ(section->entries().size(), 2);
        MemberRow *row = section->rowOf(picked);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isVisible());
        // The height the row asks for at the list's width, which is what a fully opened row must
        // be given.
        const int full = row->heightForWidth(section->list()->width());
        // Keeps the two comparisons below from passing with a row that is collapsed to nothing.
        EXPECT_GT(full, 0);
        EXPECT_EQ(section->list()->rowRect(1).height(), full) << "the row is shown at its full height";
        // Both titles fit a row of the same height, so the list is exactly two rows tall; a row
        // stuck partway open would make it shorter.
        EXPECT_EQ(section->list()->height(), 2 * full);
    }
}

TEST_F(MembersSectionTest, ThePickerOffersWhatTheGroupLacksAndWritesThePicks)
{
    storeProfiles();
    // DIRECT is listed twice on purpose, to show what a pick does to duplicates. ssA is the sole
    // stored proxy, so the group already has all the local ones.
    const ProxyGroup seed{.id = 1,
                          .name = QStringLiteral("G"),
                          .proxies = QList<QString>{"DIRECT", "ssA", "DIRECT"},
                          .use = QList<QString>{"Local"},
                          .filter = hongKong};
    HostPage<ProxyGroup> *page = openHost(proxyGroupProvider, seed);
    ASSERT_NE(page, nullptr);
    MemberPicker *picker = openPicker(page->section);
    ASSERT_NE(picker, nullptr);

    QHash<QString, QStringList> offered;
    QHash<QString, QStringList> subtitles;
    for (const MemberCategory &category : picker->categories()) {
        for (const MemberCandidate &candidate : category.candidates) {
            offered[category.title].append(candidate.name);
            subtitles[category.title].append(candidate.subtitle.value_or(QString()));
        }
    }
    // DIRECT is missing because the group has it. GLOBAL is not offered either, in line with its
    // row being marked invalid.
    EXPECT_EQ(offered.value("Basic strategies"), (QStringList{"REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE"}));
    // A category whose candidates are all taken is left out altogether instead of being shown
    // empty.
    EXPECT_FALSE(offered.contains("Local proxies"));
    // G is not offered to itself, which leaves Auto.
    EXPECT_EQ(offered.value("Proxy group"), QStringList{"Auto"});
    EXPECT_EQ(subtitles.value("Proxy group"), QStringList{"url-test"});
    EXPECT_EQ(offered.value("Proxy providers"), QStringList{"Sub"});
    EXPECT_EQ(subtitles.value("Proxy providers"), QStringList{"URL"});
    // Being taken counts per kind: the pattern is in use as a filter, yet can still be picked as
    // an exclude filter.
    EXPECT_FALSE(offered.value("Filters").contains(hongKong));
    EXPECT_TRUE(offered.value("Exclude filter").contains(hongKong));
    EXPECT_EQ(picker->sectionOf("Proxy group")->headerText(), "Proxy group (1)");
    EXPECT_FALSE(picker->sectionOf("Proxy group")->isOpen());

    // Reads the record afresh on each call, so every toggle below is checked against what was
    // actually written.
    const auto proxies = [&] { return record<ProxyGroup>(page, proxyGroupProvider).proxies; };
    picker->toggle(MemberKind::proxy, "REJECT");
    // A pick rewrites the list without the repeated DIRECT and appends the new name at the end.
    EXPECT_EQ(proxies(), (QList<QString>{"DIRECT", "ssA", "REJECT"}));
    picker->toggle(MemberKind::proxy, "Auto");
    picker->toggle(MemberKind::proxy, "REJECT");
    // The second toggle of REJECT takes it back and leaves Auto, picked in between, where it is.
    EXPECT_EQ(proxies(), (QList<QString>{"DIRECT", "ssA", "Auto"}));
    picker->toggle(MemberKind::proxy, "Auto");
    // With the last pick undone, the group gets its original list back, including the second
    // DIRECT that the first pick had dropped.
    EXPECT_EQ(proxies(), seed.proxies);

    picker->toggle(MemberKind::provider, "Sub");
    EXPECT_EQ(record<ProxyGroup>(page, proxyGroupProvider).use, (QList<QString>{"Local", "Sub"}));
    // Adding a provider extends `use` and must not set a position for the providers as a side
    // effect.
    EXPECT_EQ(record<ProxyGroup>(page, proxyGroupProvider).usePosition, std::nullopt);
}

// A preset can hold several filters joined by backticks, and two presets can share one, here b.
// Picking has to add only the parts that are absent, and undoing has to leave the filters the
// record began with.
TEST_F(MembersSectionTest, PresetsAddTheirMissingPartsOnce)
{
    storeProfiles();
    extraOverrides = {appSettingProvider.overrideWithValue(AppSettingProps{
        .filters = {Filter{.label = "AB", .regex = "a`b"}, Filter{.label = "BC", .regex = "b`c"},
                    Filter{.label = "Empty", .regex = ""}, Filter{.label = "Have", .regex = "x"}}})};
    const ProxyProviderOptions seed{.filter = QStringLiteral("x")};
    HostPage<ProxyProviderOptions> *page = openHost(proxyProviderOptionsProvider, seed);
    ASSERT_NE(page, nullptr);
    MemberPicker *picker = openPicker(page->section);
    ASSERT_NE(picker, nullptr);
    ASSERT_FALSE(picker->categories().isEmpty());
    QStringList filters;
    for (const MemberCandidate &candidate : picker->categories().first().candidates)
        filters.append(candidate.title);
    // "Have" is missing because its one part, x, is already in the record. "Empty" has no parts
    // that could be present, so it is still offered.
    EXPECT_EQ(filters, (QStringList{"AB", "BC", "Empty"}));

    const auto filter = [&] { return record<ProxyProviderOptions>(page, proxyProviderOptionsProvider).filter; };
    // Toggling goes by the preset's pattern, not by its label.
    picker->toggle(MemberKind::filter, "a`b");
    picker->toggle(MemberKind::filter, "b`c");
    // The first pick turns x into x`a`b; the second finds b there and adds just c.
    EXPECT_EQ(filter(), QStringLiteral("x`a`b`c"));
    picker->toggle(MemberKind::filter, "a`b");
    picker->toggle(MemberKind::filter, "b`c");
    // Picking the empty preset must not leave a stray separator or an empty part behind the x.
    picker->toggle(MemberKind::filter, "");
    EXPECT_EQ(filter(), QStringLiteral("x"));
}

// Checks the threshold from both sides, then what a query does to folded sections and what is
// shown when it matches nothing.
TEST_F(MembersSectionTest, SearchIsOfferedFromTenCandidatesAndOpensEverySection)
{
    struct Case
    {
        int proxies;
        bool offered;
    };
    // Five policies (DIRECT is in the group), the other group and two
    // providers, then the local proxies.
    extraOverrides = {appSettingProvider.overrideWithValue(AppSettingProps{.filters = {}})};
    // One stored proxy gives 5 + 1 + 2 + 1 = 9 candidates and no search; a second one gives 10 and
    // search appears.
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.proxies);
        storeProfiles(c.proxies);
        const ProxyGroup seed{.id = 1, .name = QStringLiteral("G"), .proxies = QList<QString>{"DIRECT"}};
        HostPage<ProxyGroup> *page = openHost(proxyGroupProvider, seed);
        ASSERT_NE(page, nullptr);
        MemberPicker *picker = openPicker(page->section);
        ASSERT_NE(picker, nullptr);
        int count = 0;
        for (const MemberCategory &category : picker->categories())
            count += int(category.candidates.size());
        // Checks the sum itself, so that a change in what is offered shows up here and not as a
        // puzzling search result.
        EXPECT_EQ(count, c.offered ? 10 : 9);
        EXPECT_EQ(picker->offersSearch(), c.offered);
        closeScene();
    }

    storeProfiles(2);
    // Opened again with two proxies, because the query below needs a picker that offers search.
    HostPage<ProxyGroup> *page =
        openHost(proxyGroupProvider, ProxyGroup{.id = 1, .name = QStringLiteral("G"), .proxies = QList<QString>{"DIRECT"}});
    MemberPicker *picker = openPicker(page->section);
    picker->setQuery("h");
    settle();
    ASSERT_FALSE(picker->shown().isEmpty());
    for (const MemberCategory &category : picker->shown()) {
        EXPECT_TRUE(picker->sectionOf(category.title)->isOpen()) << category.title.toStdString();
        // While a query is active a section can't be folded, so toggling it has to leave it open
        // and the matches in sight.
        picker->sectionOf(category.title)->toggle();
        EXPECT_TRUE(picker->sectionOf(category.title)->isOpen());
    }
    picker->setQuery("nothing at all");
    settle();
    EXPECT_TRUE(picker->shown().isEmpty());
    // Search depends on the candidates there are, not on those that match, so the field stays and
    // the query can still be changed.
    EXPECT_TRUE(picker->offersSearch());
    EXPECT_EQ(picker->switcher()->slot(), NullStatusSwitcher::Slot::noResults);
}

// The counterpart of a query without matches: with no presets there are no candidates at all, so
// the picker shows its empty state and offers no search.
TEST_F(MembersSectionTest, NoCandidatesShowNoData)
{
    storeProfiles();
    extraOverrides = {appSettingProvider.overrideWithValue(AppSettingProps{.filters = {}})};
    HostPage<ProxyProviderOptions> *page = openHost(proxyProviderOptionsProvider, ProxyProviderOptions{.filter = "a"});
    ASSERT_NE(page, nullptr);
    page->section->openPicker();
    MemberPicker *picker = nullptr;
    // Waits for the picker alone; openPicker would wait for categories that never come here.
    settleUntil([&] { return (picker = descendantOf<MemberPicker>(&scene->window())) != nullptr; });
    settle();
    EXPECT_TRUE(picker->shown().isEmpty());
    EXPECT_FALSE(picker->offersSearch());
    EXPECT_EQ(picker->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_EQ(picker->switcher()->nullStatus()->content().title, QStringLiteral("No data"));
}

} // namespace memberssectiontest

namespace memberssectiontest {

// The window as it stands now, compared with the golden `name` (no settling:
// motion stays where it is).
void expectFrame(ScreenScene &scene, const QString &name)
{
    QImage frame = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Changes how the image is described, not its pixels, so the golden is compared pixel by pixel
    // and free of the screen's scale.
    frame.setDevicePixelRatio(1);
    const GoldenCheck check = checkGolden(frame, scene.filesOf(name));
    EXPECT_TRUE(check.passed) << name.toStdString() << ": " << check.message.toStdString();
}

// Walks one form through its states in sequence for each width. Each step starts from what the
// previous one left, so the removed DIRECT stays absent from the later pictures, and moving a step
// changes the goldens after it.
TEST_F(MembersSectionTest, LooksOfTheListsAndThePicker)
{
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        const QString size = QString::number(width);
        // Stores ssA, h1 and h2, so the picker still has local proxies to offer although ssA is
        // already a member.
        storeProfiles(3);
        // Tall enough that the sheet shows every row.
        HostPage<ProxyGroup> *page = openHost(proxyGroupProvider, everyKind(), QSize(width, 1700));
        ASSERT_NE(page, nullptr);
        settle();
        expectBoth(QStringLiteral("members-") + size);

        MembersSection *section = page->section;
        {
            // Motion is on within this block alone, so the pictures after it are not caught in the
            // middle of an animation.
            const ui::MotionScope motion(false);
            section->remove({MemberKind::proxy, "DIRECT"});
            QCoreApplication::sendPostedEvents();
            scene->clock().advance(150ms);
            QCoreApplication::sendPostedEvents();
            // Caught 150 ms into the exit with expectFrame, as settling first could carry the row
            // past the moment the picture is meant to show.
            expectFrame(*scene, QStringLiteral("members-leaving-") + size);
            scene->clock().advance(400ms);
            settle();
        }
        SuperSliverReorderableList *list = section->list();
        const QRectF second = list->rowRect(1);
        // The drag starts at the row's centre in global coordinates, as if the pointer had taken
        // hold of it there.
        list->startItemDragReorder(1, list->mapToGlobal(second.center().toPoint()));
        settle();
        expectBoth(QStringLiteral("members-lifted-") + size);
        // Ends the drag without a drop, so the order of the members stays as it was for the picker
        // that follows.
        list->cancelReorder();
        settle();

        MemberPicker *picker = openPicker(section);
        ASSERT_NE(picker, nullptr);
        expectBoth(QStringLiteral("picker-folded-") + size);
        // Sections start folded, so these two are opened to bring the picks below into the
        // picture.
        picker->sectionOf("Local proxies")->toggle();
        picker->sectionOf("Proxy providers")->toggle();
        picker->toggle(MemberKind::proxy, "h1");
        picker->toggle(MemberKind::provider, "Local");
        settle();
        expectBoth(QStringLiteral("picker-open-") + size);
        // Typed into the sheet's search bar, as a user does.
        picker->scaffold()->handleToSearch();
        settle();
        QLineEdit *field = picker->scaffold()->titleSearchField();
        // The scaffold may have no search field in its title; the text then goes to the docked
        // search bar's editor.
        if (!field && picker->scaffold()->dockedSearch())
            field = picker->scaffold()->dockedSearch()->editor();
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, "h");
        settle();
        // Makes sure that the typed text reached the query and hid at least one category before
        // the picture is taken.
        EXPECT_LT(picker->shown().size(), picker->categories().size());
        expectBoth(QStringLiteral("picker-search-") + size);
        closeScene();

        // The same widths for the other kind of section, which has fewer rows and so gets by with
        // a lower window.
        HostPage<ProxyProviderOptions> *options = openHost(
            proxyProviderOptionsProvider,
            ProxyProviderOptions{.filter = QStringLiteral("a`") + hongKong, .excludeFilter = QStringLiteral("slow")},
            QSize(width, 900));
        ASSERT_NE(options, nullptr);
        settle();
        expectBoth(QStringLiteral("provider-filters-") + size);
        closeScene();
    }
}

} // namespace memberssectiontest
