// The custom proxy form page in its nested form sheet, over a real store in
// a temporary home and the stand-in core: the rows it shows and keeps, the
// banner and the "Can't save" dialog, the core's background check, the
// save, the delete question, the single share link and leaving with
// changes.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/common/tasks/timer_source.h"
#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/nested_form_sheet.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/models/clash_config/proxy_field_schema.h"
#include "app/actions/custom_proxy_form_action.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/editor_cells.h"
#include "app/views/profiles/custom/edit_custom_proxy_view.h"
#include "app/views/profiles/custom/proxy_form_row_view.h"
#include "app/views/profiles/custom/proxy_values_view.h"
#include "app/views/profiles/custom/share_link_dialog.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/inline_text_field.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/settings_rows.h"

#include <QLineEdit>
#include <QTest>

#include <coroutine>

namespace editcustomproxyviewtest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

constexpr qint64 kProfile = 71;

CustomProxy proxyOf(qint64 id, Json definition)
{
    return CustomProxy{.id = id, .definition = JsonMap(std::move(definition)), .order = u"a0"_s};
}

// Without `withServer` the definition lacks just its "server" key, which is enough for the core to
// refuse it while the form's own name checks still pass.
CustomProxy ssProxy(qint64 id, const QString &name, bool withServer = true)
{
    Json definition{{"name", name.toStdString()}, {"type", "ss"}, {"port", 8388}, {"cipher", "aes-128-gcm"},
                    {"password", "p"}};
    if (withServer)
        definition["server"] = "127.0.0.1";
    return proxyOf(id, std::move(definition));
}

// An answer that waits until the test lets it through.
struct Gate
{
    // Stays true after release(), so a coroutine that awaits the gate later goes straight through
    // without suspending.
    bool open = false;
    // Room for one waiter: a second coroutine suspended on the same gate would overwrite the first
    // handle. checkDefinition() keeps to this by making a new gate for each call.
    std::coroutine_handle<> waiter;
    [[nodiscard]] bool await_ready() const { return open; }
    void await_suspend(std::coroutine_handle<> handle) { waiter = handle; }
    void await_resume() const {}
    // Runs the waiting coroutine inside this call, up to its next suspension or its end. The
    // handle is swapped for an empty one before the resume, so a second release() cannot resume
    // the same coroutine twice.
    void release()
    {
        open = true;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

// The form's writer with its background checks counted, and answered by
// the test when `scripted` is set.
class CheckedFormAction final : public CustomProxyFormAction
{
public:
    // Shared by the fixture and the action, so the test can set answers before the form exists and
    // still read the counts whatever happens to the action.
    struct Script
    {
        int calls = 0;
        bool scripted = false;
        // One gate for each scripted call, in the order of the calls. The test picks which call
        // answers first by the gate it releases.
        QList<std::shared_ptr<Gate>> gates;
        // Matched to the calls by index. std::nullopt means the core has no complaint, and a call
        // beyond the end of the list gets that as well.
        QList<std::optional<QString>> answers;
    };

    CheckedFormAction(cells::ProviderContainer &scope, std::shared_ptr<Script> script)
        : CustomProxyFormAction(scope)
        , _script(std::move(script))
    {
    }

    // Counts the call before choosing its path, so real and scripted checks both show up in
    // `calls`. Unscripted, it hands over to the real check; scripted, it suspends on its own gate
    // and then returns the answer with its index.
    QCoro::Task<std::optional<QString>> checkDefinition() override
    {
        ++_script->calls;
        if (!_script->scripted)
            co_return co_await CustomProxyFormAction::checkDefinition();
        auto gate = std::make_shared<Gate>();
        _script->gates.append(gate);
        // A copy in the coroutine's frame: after the wait the action itself may be gone with the
        // form, so nothing past co_await goes through `this`.
        const std::shared_ptr<Script> script = _script;
        // Fixed before the wait, because later calls add gates meanwhile. With two calls pending
        // the first still returns answers 0, although the list then holds two gates.
        const qsizetype index = script->gates.size() - 1;
        co_await *gate;
        co_return script->answers.value(index);
    }

private:
    std::shared_ptr<Script> _script;
};

class EditCustomProxyViewTest : public CustomProfileTest
{
protected:
    // The form over `proxy` (none: a new one), opened through the route
    // entry; the other proxies and groups stored first.
    EditCustomProxyView *open(std::optional<CustomProxy> proxy, const CustomParts &parts = {},
                              QSize size = QSize(400, 800))
    {
        storeCustom(customProfile(kProfile, u"Mine"_s), parts);
        openScene(size, [](Routes &table) {
            fillCustomProxyFormRoute(table);
            fillProxyValuesRoute(table);
        });
        cells::spawn(routeTable().customProfile.customProxyForm(home, std::move(proxy)), u"proxy form"_s);
        return settledForm();
    }
    // The same, with the checks counted (and scripted).
    EditCustomProxyView *openChecked(const CustomProxy &proxy, const CustomParts &parts = {})
    {
        // The store has to be filled before the scene opens, as in open().
        storeCustom(customProfile(kProfile, u"Mine"_s), parts);
        openScene();
        // The provider's lambda captures this local pointer and not the fixture, so it holds a
        // share of the script of its own.
        const std::shared_ptr<CheckedFormAction::Script> counted = script;
        // Opens the sheet directly and not through the route, because the scope must carry two
        // replacements: the proxy to edit and the counting action. The form resolves both through
        // its providers and needs no change for the test.
        QList<cells::Override> scope{
            customProxyProvider.overrideWithValue(proxy),
            customProxyFormActionProvider.overrideWith([counted](cells::Ref &ref) {
                return std::shared_ptr<CustomProxyFormAction>(
                    std::make_shared<CheckedFormAction>(ref.container(), counted));
            })};
        openFormSheet<CustomProxy>(
            kProfile, [](cells::Ref &ref) { return ref.watch(customProxyProvider); },
            [](QWidget *parent, ScrollController *) { return makeScreen<EditCustomProxyView>(parent); }, scope);
        return settledForm();
    }
    EditCustomProxyView *settledForm()
    {
        settleUntil([&] { return form() != nullptr; });
        settle();
        return form();
    }
    [[nodiscard]] EditCustomProxyView *form() const { return descendantOf<EditCustomProxyView>(&scene->window()); }
    // Reads through the form's own container, where the proxy being edited lives, so unsaved
    // changes are included. The form must be open.
    [[nodiscard]] CustomProxy edited() { return cells::containerOf(form()).read(customProxyProvider); }
    // Drains pending work first, so a write still under way is counted, then reads through the
    // scene's container. It therefore works after the form has closed, but has to be called before
    // closeScene().
    [[nodiscard]] QList<CustomProxy> stored()
    {
        drain();
        return awaitTask(scene->container().future(customProxiesProvider));
    }
    // Looks in the form's content by field, where rowOf() finds the row's widget by key. Gives
    // nullptr when the row is not shown. The tests look a row up anew after a change instead of
    // keeping the pointer.
    [[nodiscard]] const ProxyFormRow *rowFor(ProxyField field) const
    {
        for (const ProxyFormSection &section : form()->content().sections) {
            for (const ProxyFormRow &row : section.rows) {
                if (row.field == field)
                    return &row;
            }
        }
        return nullptr;
    }
    // Types into the row's field as a user does.
    void type(const QString &key, const QString &text)
    {
        ProxyFormRowView *row = form()->rowOf(key);
        // In a helper this ends type() but not the test that called it; the key in the message
        // tells which row was missing.
        ASSERT_NE(row, nullptr) << key.toStdString();
        QLineEdit *line = row->field()->editor();
        // Key events replace the selected text, so the field's own input rules apply, such as
        // dropped commas and the port's five digits. Typing an empty string would send no key and
        // leave the old text, hence the Backspace for that case.
        line->selectAll();
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace);
        else
            QTest::keyClicks(line, text);
        settle();
    }
    [[nodiscard]] const QList<testsupport::DialogAnswers::Asked> &messages() const { return answers->asked(); }
    QCoro::Task<> saveTask() { return form()->save(); }

    // Unscripted by default: checks are counted but answered by the real action until a test sets
    // `scripted`.
    std::shared_ptr<CheckedFormAction::Script> script = std::make_shared<CheckedFormAction::Script>();
};

TEST_F(EditCustomProxyViewTest, ANewProxysEmptyNameWaitsForSaveAndCommasNeverShow)
{
    EditCustomProxyView *page = open(std::nullopt);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->content().title, u"Add proxy"_s);
    // The name is already empty at this point, but the form reports it only when a save is tried.
    EXPECT_TRUE(page->content().issues.isEmpty());
    EXPECT_EQ(page->deleteRow(), nullptr);

    // The refusal is read and closed with its one button.
    answers->answers = {true};
    // Waiting for the whole save includes its dialog, so the answer has to be queued beforehand.
    awaitTask(saveTask());
    settle();
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(messages().last().title, u"Can't save"_s);
    EXPECT_EQ(messages().last().buttons.size(), 1);
    EXPECT_EQ(messages().last().text, u"The name is empty"_s);
    EXPECT_TRUE(page->rowOf(u"name"_s)->row()->content().invalid);
    EXPECT_FALSE(page->content().issues.isEmpty());

    type(u"name"_s, u"H,K"_s);
    // The comma is dropped both from the field's text and, as the next check shows, from the
    // edited definition.
    EXPECT_EQ(page->rowOf(u"name"_s)->field()->text(), u"HK"_s);
    EXPECT_EQ(edited().name(), u"HK"_s);
    EXPECT_FALSE(page->rowOf(u"name"_s)->row()->content().invalid);
}

TEST_F(EditCustomProxyViewTest, ANameProblemIsTheOnlyTextOfTheRefusal)
{
    struct Case
    {
        QString name;
        QString text;
    };
    // One name for each source of a clash: a stored proxy, a stored group and a built-in policy.
    const Case cases[] = {
        {u"JP"_s, u"The name JP is already used by another proxy or proxy group"_s},
        {u"Pick"_s, u"The name Pick is already used by another proxy or proxy group"_s},
        {u"GLOBAL"_s, u"GLOBAL is a built-in policy name and cannot be used here"_s},
    };
    const CustomParts parts{.groups = {selectGroup(1, u"Pick"_s, {u"JP"_s})}, .proxies = {ssProxy(2, u"JP"_s)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Without a server the core would refuse as well.
        open(ssProxy(-1, u"HK"_s, false), parts);
        // The proxy being edited has id -1 and is not among the stored parts, so its own old name
        // cannot be the cause of a clash.
        type(u"name"_s, c.name);
        answers->answers = {true};
        awaitTask(saveTask());
        settle();
        ASSERT_FALSE(messages().isEmpty());
        EXPECT_EQ(messages().last().text, c.text);
        // The one proxy left is the JP stored at the start; the refused one was not added.
        EXPECT_EQ(stored().size(), 1);
        closeScene();
    }
}

TEST_F(EditCustomProxyViewTest, TheRowsFollowTheTypeTheChoicesAndTheOptions)
{
    // The network is set so that its row is on screen from the start and can be changed by the
    // picker below.
    CustomProxy vless = proxyOf(5, {{"name", "HK"}, {"type", "vless"}, {"server", "a.example"}, {"port", 443},
                                    {"uuid", "u"}, {"network", "tcp"}});
    EditCustomProxyView *page = open(vless, CustomParts{.proxies = {vless}});
    EXPECT_EQ(page->content().title, u"Edit proxy"_s);
    ASSERT_NE(page->deleteRow(), nullptr);

    // Port keeps five digits; clearing it removes the key.
    type(u"port"_s, u"123456"_s);
    EXPECT_EQ(page->rowOf(u"port"_s)->field()->text(), u"12345"_s);
    // The definition holds a JSON number, not the typed text, cut to five digits: "123456" gives
    // 12345.
    EXPECT_EQ(edited().definition.json().at("port"), Json(12345));
    type(u"port"_s, QString());
    EXPECT_FALSE(edited().definition.json().contains("port"));

    // "ws" offers the WebSocket rows at once, empty; "tcp" takes them away.
    const auto pickNetwork = [&](const QString &value) {
        // selectChoice() is spawned because it waits for a pick that this same lambda makes. The
        // second wait makes sure the sheet is gone, so the next call cannot find the old one.
        cells::spawn(page->selectChoice(ProxyField::network), u"network"_s);
        settleUntil([&] { return descendantOf<form::SelectionSheet<QString>>(&scene->window()) != nullptr; });
        descendantOf<form::SelectionSheet<QString>>(&scene->window())->take(value);
        settleUntil([&] { return descendantOf<form::SelectionSheet<QString>>(&scene->window()) == nullptr; });
        settle();
    };
    pickNetwork(u"ws"_s);
    ASSERT_NE(rowFor(ProxyField::wsPath), nullptr);
    ASSERT_NE(rowFor(ProxyField::wsHost), nullptr);
    EXPECT_TRUE(rowFor(ProxyField::wsPath)->removable);
    EXPECT_TRUE(rowFor(ProxyField::wsPath)->value.isEmpty());
    type(rowFor(ProxyField::wsPath)->key, u"/ray"_s);
    pickNetwork(u"tcp"_s);
    EXPECT_EQ(rowFor(ProxyField::wsPath), nullptr);
    // Going back to "tcp" takes the "/ray" typed above out of the definition too, not just its row
    // out of the form.
    EXPECT_TRUE(edited().valueOf(ProxyField::wsPath).is_null());

    // Removing an option row clears its value.
    ProxyFormRowView *network = page->rowOf(u"network"_s);
    ASSERT_NE(network, nullptr);
    ASSERT_NE(network->removeButton(), nullptr);
    network->onRemove();
    settle();
    EXPECT_TRUE(edited().valueOf(ProxyField::network).is_null());
    EXPECT_EQ(rowFor(ProxyField::network), nullptr);

    // The type picker marks the current type; easytier has no server and
    // port but its own section.
    cells::spawn(page->selectType(), u"type"_s);
    settleUntil([&] { return descendantOf<form::SelectionSheet<QString>>(&scene->window()) != nullptr; });
    auto *types = descendantOf<form::SelectionSheet<QString>>(&scene->window());
    // The picker has to know the current type, here vless, before another one is taken.
    ASSERT_TRUE(types->content().current.has_value());
    types->take(u"easytier"_s);
    settleUntil([&] { return descendantOf<form::SelectionSheet<QString>>(&scene->window()) == nullptr; });
    settle();
    EXPECT_EQ(page->rowOf(u"server"_s), nullptr);
    EXPECT_EQ(page->rowOf(u"port"_s), nullptr);
    ASSERT_NE(page->rowOf(u"network-name"_s), nullptr);
    // The section that appears with the type shows its title.
    const QList<QWidget *> widgets = page->findChildren<QWidget *>();
    EXPECT_TRUE(std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget *widget) {
        const auto *header = dynamic_cast<const ListHeader *>(widget);
        // A header with the right text that is hidden does not count.
        return header && !header->isHidden() && header->titleText()->text() == u"Network"_s;
    }));
    ProxyFormRowView *peers = page->rowOf(u"peers"_s);
    ASSERT_NE(peers, nullptr);
    EXPECT_EQ(peers->valueText()->content().text, u"None"_s);
    peers->onPressed();
    settleUntil([&] { return descendantOf<ProxyValuesView>(&scene->window()) != nullptr; });
    auto *values = descendantOf<ProxyValuesView>(&scene->window());
    EXPECT_EQ(values->key(), u"peers"_s);
    // Changes the list through the action as seen from the values page. The count on the form's
    // row below then shows that both pages work on the same proxy.
    values->action(customProxyFormActionProvider)->setStrings(u"peers"_s, {u"a:1"_s, u"b:2"_s});
    settle();
    EXPECT_EQ(page->rowOf(u"peers"_s)->valueText()->content().text, u"2 items"_s);
}

TEST_F(EditCustomProxyViewTest, ASecretIsMaskedUntilItsEyeIsPressed)
{
    CustomProxy trojan =
        proxyOf(6, {{"name", "T"}, {"type", "trojan"}, {"server", "t.example"}, {"port", 443}, {"password", "hunter2"}});
    EditCustomProxyView *page = open(trojan, CustomParts{.proxies = {trojan}});
    ProxyFormRowView *password = page->rowOf(u"password"_s);
    ASSERT_NE(password, nullptr);
    ASSERT_NE(password->eyeButton(), nullptr);
    // Masking is a matter of display: the field holds the real text throughout, and the eye
    // changes the echo mode and its own label.
    EXPECT_TRUE(password->field()->isObscured());
    EXPECT_EQ(password->field()->editor()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->eyeButton()->accessibleName(), u"Show password"_s);
    password->onReveal();
    settle();
    EXPECT_FALSE(password->field()->isObscured());
    EXPECT_EQ(password->field()->text(), u"hunter2"_s);
    EXPECT_EQ(password->eyeButton()->accessibleName(), u"Hide password"_s);
}

TEST_F(EditCustomProxyViewTest, AnEmptyAddedOptionComesBackAfterASaveAndAFilledOneDoesNot)
{
    CustomProxy ss = ssProxy(7, u"HK"_s);
    EditCustomProxyView *page = open(ss, CustomParts{.proxies = {ss}});
    cells::spawn(page->addSettings(), u"add"_s);
    settleUntil([&] { return descendantOf<form::SelectionSheet<ProxyField>>(&scene->window()) != nullptr; });
    auto *sheet = descendantOf<form::SelectionSheet<ProxyField>>(&scene->window());
    // Two options are added without values. One stays untouched, the other is filled and cleared
    // below, so that at the save both are empty but with a different past.
    sheet->take(u"Interface name"_s);
    sheet->take(u"Routing mark"_s);
    settle();
    // Gone from the sheet: back to the form.
    ui::navigatorOf(sheet).pop();
    settle();
    type(rowFor(ProxyField::routingMark)->key, u"7"_s);
    type(rowFor(ProxyField::routingMark)->key, QString());
    awaitTask(saveTask());
    settle();
    const QList<CustomProxy> list = stored();
    ASSERT_EQ(list.size(), 1);
    // An empty option has no value to store in the definition, so the proxy carries the field in
    // `emptyOptions`. The routing mark, which had the value 7 and lost it, is not remembered.
    EXPECT_TRUE(list.first().emptyOptions.contains(ProxyField::interfaceName));
    EXPECT_FALSE(list.first().emptyOptions.contains(ProxyField::routingMark));
    closeScene();

    // Opened from what the save stored, so a row that shows now can come from nothing but the
    // saved proxy.
    open(list.first(), CustomParts{.proxies = list});
    EXPECT_NE(rowFor(ProxyField::interfaceName), nullptr);
    EXPECT_EQ(rowFor(ProxyField::routingMark), nullptr);
}

TEST_F(EditCustomProxyViewTest, TheAddSheetListsTheHiddenOptionsBySectionAndClosesWhenAllArePicked)
{
    CustomProxy vless =
        proxyOf(5, {{"name", "HK"}, {"type", "vless"}, {"server", "a.example"}, {"port", 443}, {"uuid", "u"}});
    EditCustomProxyView *page = open(vless, CustomParts{.proxies = {vless}});
    cells::spawn(page->addSettings(), u"add"_s);
    settleUntil([&] { return descendantOf<form::SelectionSheet<ProxyField>>(&scene->window()) != nullptr; });
    auto *sheet = descendantOf<form::SelectionSheet<ProxyField>>(&scene->window());
    QStringList titles;
    QStringList labels;
    for (const form::SelectionSectionContent &section : sheet->sections()) {
        // A section without a title would show up as an empty string and fail the comparison below
        // instead of going unnoticed.
        titles.append(section.title.value_or(QString()));
        for (const form::SelectionItemContent &item : section.items)
            labels.append(item.label);
    }
    // The schema offers vless no option of the Other section.
    EXPECT_EQ(titles, (QStringList{u"Transport"_s, u"TLS"_s, u"Connection"_s}));
    EXPECT_TRUE(labels.contains(u"Network"_s));
    EXPECT_TRUE(labels.contains(u"SNI"_s));
    // Becomes null once the sheet is deleted, which the last pick brings about. The loop checks it
    // before using `sheet`, which would dangle by then.
    QPointer<QWidget> open(sheet);
    // The labels were copied before the first pick, so the loop does not walk the sheet's sections
    // while the picks change them.
    for (const QString &label : labels) {
        if (open)
            sheet->take(label);
        settle();
    }
    settleUntil([&] { return open.isNull(); });
    // Only the add sheet closed; every option is a row now.
    ASSERT_EQ(form(), page);
    EXPECT_TRUE(page->content().hidden.isEmpty());
    EXPECT_EQ(page->addSettingRow(), nullptr);
}

TEST_F(EditCustomProxyViewTest, TheCoreChecksTheDefinition400MsAfterTheLastChange)
{
    SteppedTimerSource timers;
    ScopedTimerSource useTimers(timers);
    CustomProxy broken = ssProxy(8, u"HK"_s, false);
    EditCustomProxyView *page = open(broken, CustomParts{.proxies = {broken}});
    // Stops one millisecond short of the quiet time; the single millisecond further down completes
    // the 400.
    timers.advance(399ms);
    settle();
    EXPECT_TRUE(page->content().issues.isEmpty());
    timers.advance(1ms);
    settleUntil([&] { return !page->content().issues.isEmpty(); });
    ASSERT_EQ(page->content().issues.size(), 1);
    const QString text = customIssuesMessage(english(), page->content().issues);
    // Compares the app's own opening words and leaves open what the core says after them.
    EXPECT_TRUE(text.startsWith(u"The core cannot parse this proxy: "_s)) << text.toStdString();

    // The save is refused with the same text.
    answers->answers = {true};
    awaitTask(saveTask());
    settle();
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(messages().last().text, text);

    // With the core gone the verdict clears.
    awaitTask(core->close());
    // An edit is needed to start a fresh quiet time. The check that follows has no core to ask,
    // and must then leave the banner empty and not keep the old verdict.
    type(u"name"_s, u"HK2"_s);
    timers.advance(400ms);
    settleUntil([&] { return page->content().issues.isEmpty(); });
}

TEST_F(EditCustomProxyViewTest, QuickEditsMakeOneCheckAndALateAnswerIsDropped)
{
    SteppedTimerSource timers;
    ScopedTimerSource useTimers(timers);
    script->scripted = true;
    // The first check would report "stale" and the second finds nothing wrong, so any issue seen
    // at the end can be traced to the first.
    script->answers = {u"stale"_s, std::nullopt};
    CustomProxy ss = ssProxy(9, u"HK"_s);
    EditCustomProxyView *page = openChecked(ss, CustomParts{.proxies = {ss}});
    for (const QString &name : {u"A"_s, u"AB"_s, u"ABC"_s}) {
        type(u"name"_s, name);
        timers.advance(100ms);
    }
    // The edits fall at 0, 100 and 200 ms and the clock now stands at 300. Each edit restarts the
    // quiet time, so the check is due at 600, which the next 300 ms reach.
    EXPECT_EQ(script->calls, 0);
    timers.advance(300ms);
    settle();
    EXPECT_EQ(script->calls, 1);
    // A newer check starts before the first one answers.
    type(u"name"_s, u"ABCD"_s);
    timers.advance(400ms);
    settle();
    ASSERT_EQ(script->calls, 2);
    // Released in reverse order: the newer check answers first, then the older one, whose "stale"
    // has been overtaken and must not reach the banner.
    script->gates.at(1)->release();
    settle();
    script->gates.at(0)->release();
    settle();
    EXPECT_TRUE(page->content().issues.isEmpty());
}

TEST_F(EditCustomProxyViewTest, ANewProxyIsStoredOnceLastWithTheNewestValue)
{
    // A proxy is stored already, so the test can tell that the new one is placed last.
    EditCustomProxyView *page = open(std::nullopt, CustomParts{.proxies = {ssProxy(2, u"JP"_s)}});
    type(u"name"_s, u"HK"_s);
    type(u"server"_s, u"1.2.3.4"_s);
    type(u"port"_s, u"8388"_s);
    type(u"password"_s, u"p"_s);
    cells::containerOf(page).read(customProxyFormActionProvider)->updateField(ProxyField::cipher, "aes-128-gcm");
    // Two saves start with no wait between them, like a double press. The second must not add
    // another copy, so the list ends with JP and the new proxy.
    cells::spawn(page->save(), u"first"_s);
    cells::spawn(page->save(), u"second"_s);
    // Typed while the save's checks run: the newest value is stored.
    cells::containerOf(page).read(customProxyFormActionProvider)->update(u"name"_s, "HK3");
    settleUntil([&] { return form() == nullptr; });
    EXPECT_EQ(answers->open(), nullptr);
    EXPECT_TRUE(messages().isEmpty());
    const QList<CustomProxy> list = stored();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.last().name(), u"HK3"_s);
    // The new proxy got a real id when it was stored.
    EXPECT_GT(list.last().id, 0);
}

TEST_F(EditCustomProxyViewTest, DeleteNamesTheProfilesThatStillUseTheProxy)
{
    struct Case
    {
        qint64 id;
        QString question;
        bool confirm;
    };
    // HK is a member of the group Pick, so its question names the profile; Free is in no group and
    // gets the plain one. The first is declined and the second confirmed, which covers both
    // outcomes.
    const Case cases[] = {
        {4, u"HK is still used by Mine, which will not work properly once it is deleted. Are you sure you want to "
            "delete it?"_s,
         false},
        {6, u"Are you sure you want to delete this Proxies?"_s, true},
    };
    const CustomParts parts{.groups = {selectGroup(1, u"Pick"_s, {u"HK"_s})},
                            .proxies = {ssProxy(4, u"HK"_s), ssProxy(6, u"Free"_s)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // The order of the stored parts decides the index: id 4 is at 0 and id 6 at 1.
        const CustomProxy proxy = parts.proxies.at(c.id == 4 ? 0 : 1);
        EditCustomProxyView *page = open(proxy, parts);
        answers->answers = {c.confirm};
        awaitTask(page->confirmDelete());
        settle();
        ASSERT_FALSE(messages().isEmpty());
        EXPECT_EQ(messages().last().text, c.question);
        const QList<CustomProxy> left = stored();
        // Declined, both proxies stay and the form remains open; confirmed, one is left and the
        // form closes.
        EXPECT_EQ(left.size(), c.confirm ? 1 : 2);
        EXPECT_EQ(form() == nullptr, c.confirm);
        closeScene();
    }
}

TEST_F(EditCustomProxyViewTest, OneShareLinkRefillsEveryTextRow)
{
    CustomProxy ss = ssProxy(10, u"HK"_s);
    EditCustomProxyView *page = open(ss, CustomParts{.proxies = {ss}});
    // Puts typed text into the row first, since the link has to replace what the user typed as
    // well as what was loaded.
    type(u"server"_s, u"typed.example"_s);
    Json other = ssProxy(0, u"Else"_s).definition.json();
    other["server"] = "10.0.0.9";
    // The core encodes the link, so the test depends on a round trip and not on a link written out
    // by hand.
    const QList<QString> links = awaitTask(core->encodeShareLinks({JsonMap(other)}));
    ASSERT_EQ(links.size(), 1);
    ASSERT_FALSE(links.first().isEmpty());

    cells::spawn(page->quickEdit(), u"quick edit"_s);
    settleUntil([&] { return descendantOf<ShareLinkDialog>(&scene->window()) != nullptr; });
    auto *dialog = descendantOf<ShareLinkDialog>(&scene->window());
    dialog->field()->setText(links.first());
    cells::spawn(dialog->submit(), u"confirm"_s);
    settleUntil([&] { return descendantOf<ShareLinkDialog>(&scene->window()) == nullptr; });
    settle();
    EXPECT_EQ(page->rowOf(u"server"_s)->field()->text(), u"10.0.0.9"_s);
    EXPECT_EQ(page->rowOf(u"name"_s)->field()->text(), u"Else"_s);
    // One typed edit and one refill have taken place by now, and the generation stands at 1.
    EXPECT_EQ(page->state().formGeneration, 1);
}

TEST_F(EditCustomProxyViewTest, LeavingWithChangesAsksAndConfirmSaves)
{
    CustomProxy ss = ssProxy(11, u"HK"_s);
    EditCustomProxyView *page = open(ss, CustomParts{.proxies = {ss}});
    type(u"name"_s, u"HK2"_s);
    auto *sheet = descendantOf<form::NestedFormSheetBase>(&scene->window());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->hasSave());
    answers->answers = {true};
    // Spawned, because leaving asks a question, saves and takes the sheet away; the test watches
    // for the form to disappear instead.
    cells::spawn(sheet->leave(false), u"leave"_s);
    settleUntil([&] { return form() == nullptr; });
    ASSERT_FALSE(messages().isEmpty());
    // Looks at the first message, so the question about the changes must come before anything else
    // that might be asked.
    EXPECT_EQ(messages().first().text, u"Save the changes?"_s);
    EXPECT_EQ(stored().first().name(), u"HK2"_s);
    (void)page;
}

} // namespace editcustomproxyviewtest
