// The value list of a custom proxy's list field over the working copy of a
// nested form sheet: what each edit writes into the scoped proxy, and what
// the entry dialog refuses.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/views/shared/form/nested_form_sheet.h"
#include "app/actions/custom_proxy_form_action.h"
#include "app/models/clash_config/proxy_field_schema.h"
#include "app/providers/editor_cells.h"
#include "app/views/profiles/custom/proxy_values_view.h"
#include "app/widgets/dialogs/entry_dialog.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/super_reorderable_list.h"

#include <QPlainTextEdit>

namespace proxyvaluestest {

using namespace customprofiletest;

// Opens a values page over a proxy held in the scope of a form sheet, drives it through adds,
// edits, a deletion and a drag, and reads the outcome back from that scope. Each test calls open
// first, because it fills page and sheet, which the other helpers dereference. Changes go in
// through the page or its entry dialog, while edited and values read the proxy's definition, so
// most assertions check the data and not the widgets. Work started on the page runs as a task, so
// the tests settle before they look.
constexpr qint64 kProfile = 91;
const QString kKey = QStringLiteral("peers");

CustomProxy withPeers(const QStringList &peers)
{
    CustomProxy proxy = httpProxy(1, QStringLiteral("wg"));
    Json list = Json::array();
    for (const QString &peer : peers)
        list.push_back(peer.toStdString());
    // An empty list leaves the key out instead of storing an empty array, which is the same state
    // the page must reach once its last value is deleted.
    if (!peers.isEmpty())
        proxy = CustomProxyExt::withValue(proxy, kKey, list);
    return proxy;
}

class ProxyValuesTest : public CustomProfileTest
{
protected:
    void open(const QStringList &peers)
    {
        storeCustom(customProfile(kProfile, QStringLiteral("Values")));
        openScene();
        openFormSheet<CustomProxy>(
            kProfile, [](cells::Ref &ref) { return ref.watch(customProxyProvider); },
            [this](QWidget *parent, ScrollController *) {
                auto *made = makeScreen<ProxyValuesView>(QStringLiteral("Peers"), kKey, 64, parent);
                page = made;
                return made;
            },
            customProxyFormScope(withPeers(peers)));
        // The page has no slot until it has decided what to show; before that there is neither a
        // list nor an empty text to test.
        settleUntil([&] { return page && page->switcher()->slot().has_value(); });
        sheet = descendantOf<form::NestedFormSheetBase>(&scene->window());
        ASSERT_TRUE(sheet);
    }
    // The definition of the working copy.
    [[nodiscard]] CustomProxy edited() { return sheet->scope().read(customProxyProvider); }
    [[nodiscard]] QStringList values() { return edited().stringsOf(kKey); }

    // The entry dialog of an add or edit, open.
    EntryDialog<QString> *openEntry(std::optional<QString> value)
    {
        // Spawned and not awaited, because the task needs the dialog answered and the caller has
        // yet to receive that dialog.
        cells::spawn(page->addOrUpdate(std::move(value)), QStringLiteral("entry"));
        settleUntil([&] { return descendantOf<EntryDialog<QString>>(&scene->window()) != nullptr; });
        return descendantOf<EntryDialog<QString>>(&scene->window());
    }
    void submit(EntryDialog<QString> *dialog)
    {
        dialog->submit();
        settle();
    }

    QPointer<ProxyValuesView> page;
    QPointer<form::NestedFormSheetBase> sheet;
};

TEST_F(ProxyValuesTest, NoValuesShowsTheLabelsEmptyText)
{
    open({});
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_EQ(page->switcher()->nullStatus()->content().title, QStringLiteral("No Peers yet"));
}

TEST_F(ProxyValuesTest, DeletingEveryValueRemovesTheKey)
{
    open({QStringLiteral("a"), QStringLiteral("b")});
    // Queued before the deletion starts, so that its one question finds the answer waiting.
    answers->answers = {true};
    page->selectAll();
    cells::spawn(page->deleteSelected(), QStringLiteral("delete"));
    // Waits for the key itself to go; an empty array left under it would never satisfy this.
    settleUntil([&] { return !edited().definition.json().contains(kKey.toStdString()); });
    EXPECT_EQ(answers->asked().size(), 1);
    // The page follows the working copy.
    settleUntil([&] { return page->switcher()->slot() == NullStatusSwitcher::Slot::empty; });
}

TEST_F(ProxyValuesTest, AddingSeveralAppendsThemInOrderAndEditingKeepsThePlace)
{
    open({QStringLiteral("x")});
    EntryDialog<QString> *add = openEntry(std::nullopt);
    ASSERT_NE(add, nullptr);
    add->toggleBatch();
    // In batch mode the line break separates values, so this one submit appends two entries after
    // x.
    add->batchField()->field()->multiLineEditor()->insertPlainText(QStringLiteral("a\nb"));
    settle();
    submit(add);
    EXPECT_EQ(values(), (QStringList{QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b")}));

    // The entry to edit is named by its value, not an index: a sits second in x, a, b, so c has to
    // come out second as well.
    EntryDialog<QString> *edit = openEntry(QStringLiteral("a"));
    ASSERT_NE(edit, nullptr);
    edit->valueField()->setText(QStringLiteral("c"));
    submit(edit);
    EXPECT_EQ(values(), (QStringList{QStringLiteral("x"), QStringLiteral("c"), QStringLiteral("b")}));
}

TEST_F(ProxyValuesTest, AnEntryEqualToAnExistingValueIsRefused)
{
    open({QStringLiteral("a"), QStringLiteral("b")});
    // A QPointer turns null if the dialog is destroyed, which lets the check after submit tell a
    // refusal from an accepted entry.
    QPointer<EntryDialog<QString>> add = openEntry(std::nullopt);
    ASSERT_TRUE(add);
    add->valueField()->setText(QStringLiteral("b"));
    submit(add);
    EXPECT_TRUE(add) << "the dialog stays";
    EXPECT_FALSE(add->valueField()->errorText().isEmpty());
    EXPECT_EQ(values(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(ProxyValuesTest, DraggingTheFirstToTheEndStoresTheNewOrder)
{
    open({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // The target index counts after the item is taken out: without a the list is b, c, and
    // inserting at 2 gives b, c, a.
    page->list()->reorderItem(0, 2);
    settle();
    EXPECT_EQ(values(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
}

} // namespace proxyvaluestest
