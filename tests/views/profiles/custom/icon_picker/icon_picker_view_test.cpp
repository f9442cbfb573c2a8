// The icon picker page over a real database: the background match, the
// shown tab, the answers it closes with, and forgetting used icons.

#include "app/views/profiles/custom/icon_picker/icon_picker_view.h"

#include "app/widgets/buttons/buttons.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/cards/setting.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_routes.h"
#include "platform/ui/route/ui_navigation.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/sheets/sheet.h"
#include "tests/views/profiles/custom/icon_picker/icon_picker_test_support.h"
#include "tests/views/profiles/posted_barrier.h"

#include <QAccessible>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>

namespace iconpickerviewtest {

using namespace iconpickertest;

// Checks the picker at three levels: the model that turns sets, records and a name match into page
// content, the page over a stored database, and the route that opens it. The model cases call
// `content` directly and control the worker through a held job, so the order of answers is decided
// by the test. The page and route cases store data first, open the picker, wait until it has
// loaded, act on its widgets and then wait for the answer to come back through the navigator.
// Cases in blocks of one test often share a scene, so a block can depend on what an earlier one
// left.
QList<IconRecord> recordsOf(const QStringList &urls)
{
    QList<IconRecord> out;
    // Times count down from 100, so the URLs are listed newest first: the first gets 100, the
    // second 99.
    qint64 at = 100;
    for (const QString &u : urls)
        out.append(IconRecord{.url = u, .lastAccessed = at--});
    return out;
}

// The Suggested tab's URLs in a content, empty without it.
QStringList suggestedOf(const IconPickerModel &model)
{
    for (const IconSource &source : model.sources()) {
        if (source.key == kSuggestedIconsKey) {
            QStringList out;
            for (const IconSetIcon &i : source.icons)
                out.append(i.url);
            return out;
        }
    }
    return {};
}

// `count` icons, the first named "streaming.png".
QList<IconSet> setsOf(int count)
{
    // One fewer is generated because the matching icon is put in front: for 1000 these are zz0.png
    // to zz998.png plus streaming.png. Being exact matters, as the tests sit right on the limit
    // between 999 and 1000.
    QList<IconSetIcon> icons = numberedIcons(QStringLiteral("zz"), count - 1);
    icons.prepend(icon(QStringLiteral("streaming.png"), QStringLiteral("https://icons.test/streaming.png")));
    return {iconSet(1, QStringLiteral("Big"), icons)};
}

// A scoring job held on its worker until the test lets it go, so its answer
// never comes before the content that started it has been read (on a busy
// machine a free worker can answer before the loop looks).
class HeldJob
{
public:
    [[nodiscard]] IconMatchCache::Job job() const
    {
        // The future is captured by value, so the job can still wait and finish after this object
        // has gone. Several jobs made here wait on the same release.
        return [released = _released](const QStringList &names, const QString &name) {
            released.wait();
            return matchIconNames(names, name);
        };
    }
    void letGo()
    {
        // Setting a promise's value twice throws, and the destructor calls this again after a test
        // has let go, so later calls must do nothing.
        if (!_gone)
            _release->set_value();
        _gone = true;
    }
    // A case that fails before letting go must not leave a worker waiting.
    ~HeldJob() { letGo(); }

private:
    bool _gone = false;
    std::shared_ptr<std::promise<void>> _release = std::make_shared<std::promise<void>>();
    // Must stay declared after `_release`, since members are initialised in declaration order and
    // this one is taken from it. `get_future` may be called only once per promise; sharing the
    // result lets any number of workers wait.
    std::shared_future<void> _released = _release->get_future().share();
};

TEST(IconPickerMatches, ScoredAtOnceBelowAThousandElseOffTheLoop)
{
    const QString streaming = QStringLiteral("https://icons.test/streaming.png");
    const QString record = QStringLiteral("https://r.test/other.png");
    {
        SCOPED_TRACE("999 icons: Suggested is in the first content");
        int answers = 0;
        IconPickerModel model({}, QStringLiteral("Streaming"), [&] { ++answers; });
        model.setRecords(recordsOf({record}));
        // With 999 icons the names are scored inside this call, so the first content is already
        // complete and the callback is not needed.
        const IconPickerContent first = model.content(setsOf(999), english());
        EXPECT_FALSE(first.loading);
        EXPECT_EQ(first.shownKey, kSuggestedIconsKey);
        // The name match from the set comes first, followed by the record, whose name does not
        // match "Streaming".
        EXPECT_EQ(suggestedOf(model), QStringList({streaming, record}));
        EXPECT_EQ(answers, 0);
    }
    {
        SCOPED_TRACE("1000 icons: loading until the job answers");
        int answers = 0;
        HeldJob held;
        IconPickerModel model({}, QStringLiteral("Streaming"), [&] { ++answers; }, held.job());
        model.setRecords(recordsOf({record}));
        const QList<IconSet> sets = setsOf(1000);
        // At 1000 icons the call starts the job and returns at once. The job is still held, so the
        // loading state can be checked without a race.
        const IconPickerContent first = model.content(sets, english());
        EXPECT_TRUE(first.loading);
        EXPECT_EQ(first.body, IconPickerBody::nothing);
        held.letGo();
        // The answer comes back through the event loop, so the loop has to be spun until the
        // callback has run.
        ASSERT_TRUE(spinUntil([&] { return answers == 1; }));
        // The callback carries no content; it only says that asking again is worthwhile. The same
        // list is passed so that the finished match applies to it.
        const IconPickerContent answered = model.content(sets, english());
        EXPECT_FALSE(answered.loading);
        EXPECT_EQ(answered.shownKey, kSuggestedIconsKey);
        EXPECT_EQ(suggestedOf(model), QStringList({streaming, record}));
    }
}

TEST(IconPickerMatches, LateOrFailedAnswers)
{
    const QString record = QStringLiteral("https://r.test/other.png");
    {
        SCOPED_TRACE("an answer for a set list replaced meanwhile is dropped");
        int answers = 0;
        HeldJob held;
        IconPickerModel model({}, QStringLiteral("Streaming"), [&] { ++answers; }, held.job());
        model.setRecords({});
        (void)model.content(setsOf(1000), english());
        // A second list of the same size without the match, started before
        // the first answers.
        QList<IconSet> other = setsOf(1000);
        // Index 0 is the matching streaming.png. Replacing it keeps the count at 1000, so this
        // list also goes to a worker, but it has nothing to suggest.
        other[0].icons[0] = icon(QStringLiteral("nothing.png"), QStringLiteral("https://icons.test/nothing.png"));
        (void)model.content(other, english());
        // Both jobs wait on the same future, so one release frees both and they may finish in
        // either order.
        held.letGo();
        ASSERT_TRUE(spinUntil([&] { return answers >= 1; }));
        // Gives a second answer that is already queued the chance to arrive before the count is
        // checked.
        runPosted();
        EXPECT_EQ(answers, 1) << "only the answer for the list in place is kept";
        (void)model.content(other, english());
        EXPECT_EQ(suggestedOf(model), QStringList()) << "the first list's match is not shown";
    }
    {
        SCOPED_TRACE("an answer after the page closed is dropped");
        int answers = 0;
        HeldJob held;
        auto model = std::make_unique<IconPickerModel>(QString(), QStringLiteral("Streaming"), [&] { ++answers; },
                                                       held.job());
        model->setRecords({});
        (void)model->content(setsOf(1000), english());
        // The model goes away while its job is still waiting, so the job's result has no model to
        // return to.
        model.reset();
        held.letGo();
        // The job still runs to its end, and what it hands back reaches
        // the loop.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, 0);
    }
    {
        SCOPED_TRACE("a failing job logs and leaves Suggested with the records");
        LogCapture log;
        int answers = 0;
        IconPickerModel model({}, QStringLiteral("Streaming"), [&] { ++answers; },
                              [](const QStringList &, const QString &) -> QList<IconIndexMatch> {
                                  // Thrown on the worker, so the error has to be caught there and
                                  // reported back for the page to leave its loading state.
                                  throw std::runtime_error("scoring broke");
                              });
        model.setRecords(recordsOf({record}));
        const QList<IconSet> sets = setsOf(1000);
        (void)model.content(sets, english());
        // A failure calls back once, just like a success; without that the page would wait for
        // ever.
        ASSERT_TRUE(spinUntil([&] { return answers == 1; }));
        const IconPickerContent content = model.content(sets, english());
        EXPECT_FALSE(content.loading);
        EXPECT_EQ(suggestedOf(model), QStringList({record}));
        // The two filters together require one line that holds both the prefix and the exception's
        // text.
        EXPECT_TRUE(log.lines().filter(QStringLiteral("icon match error ")).filter(QStringLiteral("scoring broke"))
                        .size() == 1)
            << log.lines().join(u'\n').toStdString();
    }
}

class IconPickerPage : public IconPickerTest
{
};

TEST_F(IconPickerPage, ShownTabAndEmptyState)
{
    {
        SCOPED_TRACE("no sets, no records: nothing while loading, then the empty tip");
        // Set before the page opens, so that its read of the records cannot finish before the
        // checks of the loading state.
        recordsHeld->hold();
        openPicker({}, QStringLiteral("Group"));
        settle();
        EXPECT_EQ(view->content().body, IconPickerBody::nothing) << "nothing before the records are in";
        EXPECT_TRUE(view->emptyStatus()->isHidden());
        recordsHeld->release();
        settleLoaded();
        EXPECT_EQ(view->content().body, IconPickerBody::empty);
        EXPECT_EQ(view->content().empty.title,
                  QStringLiteral("No icon sets yet. Add them in Custom profile resources \u2192 Icon sets"));
        EXPECT_FALSE(view->emptyStatus()->isHidden());
        // `openPicker` reuses an open scene. Closing this one makes the next block start a new
        // scene, which reads the sets stored below.
        closeScene();
    }
    const QString hk = QStringLiteral("https://icons.test/hk.png");
    storeSets({iconSet(1, QStringLiteral("First"), {icon(QStringLiteral("a.png"), "https://icons.test/a.png")}),
               iconSet(2, QStringLiteral("Second"), {icon(QStringLiteral("hk.png"), hk)})});
    // The icon is also a used one, so it could be shown under Suggested too; the set's tab must
    // still win.
    storeRecords({hk});
    {
        SCOPED_TRACE("a current icon of the second set opens that tab, never Suggested");
        openPicker(hk, QStringLiteral("none"));
        settleLoaded();
        EXPECT_EQ(tabTitles(), QStringList({"Suggested", "First", "Second"}));
        EXPECT_EQ(view->content().shownKey, QStringLiteral("2"));
        // Cards follow the order of the titles, so index 2 is "Second" and index 0 is Suggested.
        ASSERT_EQ(view->tabCards().size(), 3);
        EXPECT_TRUE(view->tabCards()[2]->card()->options().isSelected);
        EXPECT_FALSE(view->tabCards()[0]->card()->options().isSelected);
        EXPECT_EQ(urlsOf(view->content().grid), QStringList({hk}));
    }
    {
        SCOPED_TRACE("a chosen tab whose set is deleted falls back to the initial rule");
        // Picks "First" by hand, which overrides the tab chosen from the current icon.
        QTest::mouseClick(view->tabCards()[1]->card(), Qt::LeftButton);
        settle();
        EXPECT_EQ(view->content().shownKey, QStringLiteral("1"));
        // The chosen key "1" no longer exists after this, so the tab is worked out again from the
        // current icon, which is in set 2.
        scene->container().notifier(iconSetsProvider).del(1);
        settle();
        EXPECT_EQ(tabTitles(), QStringList({"Suggested", "Second"}));
        EXPECT_EQ(view->content().shownKey, QStringLiteral("2"));
    }
}

TEST_F(IconPickerPage, AnswersTheChosenIcon)
{
    const QString hk = QStringLiteral("https://icons.test/hk.png");
    storeSets({iconSet(1, QStringLiteral("Flags"), {icon(QStringLiteral("hk.png"), hk)})});
    {
        SCOPED_TRACE("a tile answers its URL");
        openPicker({}, QStringLiteral("HK"));
        settleLoaded();
        IconGridTile *tile = view->grid()->tileAt(0);
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
        // The answer passes through the awaiting coroutine after the page is popped; `popped` is
        // set after `answer`, so it is ready once this returns.
        settleUntil([&] { return popped; });
        EXPECT_EQ(answer, hk);
    }
    {
        SCOPED_TRACE("Remove answers an empty text");
        openPicker(hk, QStringLiteral("HK"));
        settleLoaded();
        ASSERT_FALSE(view->currentCard()->isHidden());
        QWidget *button = view->removeButton()->button();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settleUntil([&] { return popped; });
        // This is an optional holding an empty text, which differs from the nullopt that Back
        // gives. Callers can so tell "remove the icon" from "change nothing".
        EXPECT_EQ(answer, QString());
    }
    {
        SCOPED_TRACE("Back answers nothing");
        // The scene is still open with its blank first page, and `openPicker` clears the previous
        // answer before pushing again.
        openPicker(hk, QStringLiteral("HK"));
        settleLoaded();
        navigator->pop();
        settleUntil([&] { return popped; });
        EXPECT_EQ(answer, std::nullopt);
    }
    {
        SCOPED_TRACE("a typed URL answers trimmed; refused text keeps the dialog open");
        openPicker(QStringLiteral("data:image/png;base64,AAAA"), QStringLiteral("HK"));
        settleLoaded();
        cells::spawn(view->askForLink(), QStringLiteral("link"));
        settle();
        auto *dialog = testsupport::descendantOf<InputDialog>(navigator->currentRoute()->page());
        // The route's page may be the dialog itself and not a parent of it, so both are tried.
        if (!dialog)
            dialog = dynamic_cast<InputDialog *>(navigator->currentRoute()->page());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->field()->text(), QString()) << "a data URL is not offered for editing";
        const std::pair<QString, QString> refused[] = {{"", "URL cannot be empty"},
                                                       {"host.test/x.png", "URL must be a URL"}};
        // The dialog stays the same for both texts, so a refusal must leave it usable for the next
        // try and the picker still open.
        for (const auto &[text, error] : refused) {
            dialog->field()->setText(text);
            dialog->submit();
            settle();
            EXPECT_EQ(dialog->field()->errorText(), error);
            EXPECT_FALSE(popped);
        }
        // The spaces on both sides are part of the test: they must neither fail the check nor
        // reach the answer.
        dialog->field()->setText(QStringLiteral(" https://host.test/x.png "));
        dialog->submit();
        settleUntil([&] { return popped; });
        EXPECT_EQ(answer, QStringLiteral("https://host.test/x.png"));
    }
}

// What an assistive technology reads of the page's grid: each tile a
// button named by its label, the current one selected, with nothing inside
// it (the tile paints its icon itself); a key press on a tile answers it.
TEST_F(IconPickerPage, TilesReadAsButtonsAndAnswerFromTheKeyboard)
{
    const QString hk = QStringLiteral("https://icons.test/hk.png");
    const QString jp = QStringLiteral("https://icons.test/jp.png");
    storeSets({iconSet(1, QStringLiteral("Flags"),
                       {icon(QStringLiteral("hk.png"), hk), icon(QStringLiteral("jp.png"), jp),
                        icon(QStringLiteral("us.png"), QStringLiteral("https://icons.test/us.png"))})});
    openPicker(jp, QStringLiteral("Flags"));
    settleLoaded();
    // The current icon is in set 1, so its tab with three tiles is shown; the expected list below
    // depends on that.
    ASSERT_EQ(view->content().shownKey, QStringLiteral("1"));

    struct Read
    {
        QString name;
        bool selected;
        int children;
        bool operator==(const Read &) const = default;
    };
    std::vector<Read> tiles;
    // A `std::function` is used because the lambda calls itself to go down the tree.
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *face) {
        // Qt may return a null interface for a child, so the walk stops there.
        if (!face)
            return;
        if (dynamic_cast<IconGridTile *>(face->object())) {
            EXPECT_EQ(face->role(), QAccessible::Button);
            // The child count is recorded with the tile, so anything exposed inside a tile shows
            // up as a mismatch with the expected zero.
            tiles.push_back({face->text(QAccessible::Name), bool(face->state().selected), face->childCount()});
        }
        for (int i = 0; i < face->childCount(); ++i)
            walk(face->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(view.data()));
    // Labels are the icon names without ".png", in the order of the set; jp is the current icon
    // and so the only one selected.
    const std::vector<Read> expected{{QStringLiteral("hk"), false, 0}, {QStringLiteral("jp"), true, 0},
                                     {QStringLiteral("us"), false, 0}};
    EXPECT_EQ(tiles, expected);

    IconGridTile *tile = view->grid()->tileAt(2);
    ASSERT_NE(tile, nullptr);
    tile->setFocus(Qt::TabFocusReason);
    // Space is sent to the focused third tile, which answers us.png and not the current jp.png.
    QTest::keyClick(tile, Qt::Key_Space);
    settleUntil([&] { return popped; });
    EXPECT_EQ(answer, QStringLiteral("https://icons.test/us.png"));
}

TEST_F(IconPickerPage, ForgetsOnlyLoadedRecordsOfSuggested)
{
    const QString kept = QStringLiteral("https://r.test/kept.png");
    const QString used = QStringLiteral("https://r.test/streaming.png");
    const QString setOnly = QStringLiteral("https://icons.test/streaming-hd.png");
    storeSets({iconSet(1, QStringLiteral("Set"), {icon(QStringLiteral("streaming-hd.png"), setOnly)})});
    // The test clock starts at 1000, so kept is used at 1001 and used at 1002.
    storeRecords({kept, used});
    openPicker({}, QStringLiteral("Streaming"));
    settleLoaded();
    ASSERT_EQ(view->content().shownKey, kSuggestedIconsKey);
    // The two names with "streaming" come first, and kept follows as a mere record. The blocks
    // below address tiles by these positions: 0 is used, 1 is setOnly, 2 is kept.
    ASSERT_EQ(urlsOf(view->content().grid), QStringList({used, setOnly, kept}));
    EXPECT_TRUE(view->content().grid.deletable);

    {
        SCOPED_TRACE("a Suggested tile without a record: nothing");
        // Tile 1 is suggested by its name in the set and was never used, so there is no record to
        // forget.
        QTest::mouseClick(view->grid()->tileAt(1), Qt::RightButton);
        ASSERT_TRUE(profilestest::deliverPosted());
        settle();
        EXPECT_EQ(answers->open(), nullptr);
        EXPECT_TRUE(answers->asked().isEmpty());
    }
    {
        SCOPED_TRACE("a long press on a recorded tile asks, and Cancel keeps it");
        // The reply is prepared before the question is asked; false stands for Cancel.
        answers->answers = {false};
        IconGridTile *tile = view->grid()->tileAt(0);
        QTest::mousePress(tile, Qt::LeftButton);
        // The hold is made on the scene's own clock, so the press lasts 600 ms without real
        // waiting. The release that follows must not count as a click, which would close the page
        // with an answer.
        scene->clock().advance(std::chrono::milliseconds(600));
        QTest::mouseRelease(tile, Qt::LeftButton);
        settleUntil([&] { return answers->asked().size() == 1; });
        ASSERT_EQ(answers->asked().size(), 1);
        EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Tip"));
        EXPECT_EQ(answers->asked()[0].text, QStringLiteral("Are you sure you want to delete this streaming?"));
        // The page has resumed from the answer.
        ASSERT_TRUE(profilestest::deliverPosted());
        EXPECT_FALSE(popped) << "a long press selects nothing";
        // Records are read newest first: used at 1002, then kept at 1001.
        EXPECT_EQ(storedRecordUrls(), QStringList({used, kept}));
    }
    {
        SCOPED_TRACE("Confirm deletes the row and drops the tile");
        answers->answers = {true};
        QTest::mouseClick(view->grid()->tileAt(0), Qt::RightButton);
        // Deleting involves the dialog and the database, so the test waits for the tile to go
        // instead of settling once.
        settleUntil([&] { return !urlsOf(view->content().grid).contains(used); });
        // Still the same scene, so the cancelled question counts as well.
        EXPECT_EQ(answers->asked().size(), 2);
        EXPECT_EQ(urlsOf(view->content().grid), QStringList({setOnly, kept}));
        // The scene's store holds a pointer to the database, so the scene has to be closed before
        // the database is.
        closeScene();
        closeDb();
        EXPECT_EQ(storedRecordUrls(), QStringList({kept})) << "gone from the table after a reload";
    }
    {
        SCOPED_TRACE("on a set tab nothing is offered");
        openPicker({}, QStringLiteral("Streaming"));
        settleLoaded();
        // Card 0 is Suggested, so card 1 is the stored set.
        QTest::mouseClick(view->tabCards()[1]->card(), Qt::LeftButton);
        settleUntil([&] { return !view->content().grid.deletable; });
        QTest::mouseClick(view->grid()->tileAt(0), Qt::RightButton);
        ASSERT_TRUE(profilestest::deliverPosted());
        settle();
        EXPECT_EQ(answers->open(), nullptr);
        // The new scene came with a new `DialogAnswers`, so the two earlier questions are not in
        // this list.
        EXPECT_TRUE(answers->asked().isEmpty());
    }
}

TEST_F(IconPickerPage, RecordsThatArriveLateOrFail)
{
    const QString hk = QStringLiteral("https://icons.test/hk.png");
    storeSets({iconSet(1, QStringLiteral("Flags"), {icon(QStringLiteral("hk.png"), hk)})});
    storeRecords({QStringLiteral("https://r.test/a.png")});
    {
        SCOPED_TRACE("closing before the records arrive changes nothing");
        // With the read held, the page is certain to be still loading when the scene is closed.
        recordsHeld->hold();
        openPicker({}, QStringLiteral("HK"));
        settle();
        ASSERT_TRUE(view->content().loading);
        closeScene();
        // The held read answers after the page has gone.
        recordsHeld->release();
        EXPECT_EQ(storedRecordUrls(), QStringList({QStringLiteral("https://r.test/a.png")}));
    }
    {
        SCOPED_TRACE("a failing read logs and shows the sets and their matches");
        // Dropping the table makes the read of the records fail while the sets stay readable. It
        // comes last, as nothing after it can use records.
        awaitTask(db().customStatement(QStringLiteral("DROP TABLE icon_records")));
        LogCapture log;
        openPicker({}, QStringLiteral("HK"));
        settleLoaded();
        // Suggested is still there because hk.png matches the name "HK", even without records.
        EXPECT_EQ(tabTitles(), QStringList({"Suggested", "Flags"}));
        EXPECT_EQ(urlsOf(view->content().grid), QStringList({hk}));
        EXPECT_EQ(log.lines().filter(QStringLiteral("icon records read failed: ")).size(), 1)
            << log.lines().join(u'\n').toStdString();
    }
}

} // namespace iconpickerviewtest

namespace iconpickerroutetest {

using namespace iconpickertest;

class IconPickerRoute : public IconPickerTest
{
};

TEST_F(IconPickerRoute, OpensAsAPageAndAnswersThroughTheTable)
{
    const QString hk = QStringLiteral("https://icons.test/hk.png");
    storeSets({iconSet(1, QStringLiteral("Flags"), {icon(QStringLiteral("hk.png"), hk)})});
    openScene();
    QWidget *page = navigator->currentRoute()->page();
    {
        SCOPED_TRACE("an entry not filled answers nothing");
        ScopedRoutes routes([](Routes &table) { table.iconPicker = {}; });
        // The outer optional tells whether the route has answered, the inner one is the answer.
        // Closing with nothing can so be told from still waiting.
        std::optional<std::optional<QString>> got;
        cells::spawn(storeResult(routes::iconPicker(page, {}, QStringLiteral("HK")), got), QStringLiteral("route"));
        settleUntil([&] { return got.has_value(); });
        EXPECT_EQ(*got, std::nullopt);
    }
    ScopedRoutes routes([](Routes &table) { table.iconPicker = &showIconPicker; });
    std::optional<std::optional<QString>> got;
    cells::spawn(storeResult(routes::iconPicker(page, {}, QStringLiteral("HK")), got), QStringLiteral("route"));
    settle();
    auto *picker = dynamic_cast<IconPickerView *>(navigator->currentRoute()->page());
    if (!picker)
        picker = testsupport::descendantOf<IconPickerView>(navigator->currentRoute()->page());
    ASSERT_NE(picker, nullptr);
    // The route pushed this picker, so the fixture's `view` is not set and `settleLoaded` would
    // never see its condition met.
    settleUntil([&] { return !picker->content().loading; });
    ASSERT_NE(picker->grid()->tileAt(0), nullptr);
    QTest::mouseClick(picker->grid()->tileAt(0), Qt::LeftButton);
    settleUntil([&] { return got.has_value(); });
    EXPECT_EQ(*got, std::optional<QString>(hk));
}

TEST_F(IconPickerRoute, InsideASheetItIsAPageOfTheSheet)
{
    const QString hk = QStringLiteral("https://icons.test/hk.png");
    storeSets({iconSet(1, QStringLiteral("Flags"), {icon(QStringLiteral("hk.png"), hk)})});
    openScene();
    ScopedRoutes routes([](Routes &table) { table.iconPicker = &showIconPicker; });
    // A sheet builds its pages before they are in the window, as start-up
    // arranges for the application.
    ui::setMobileViewSource([](const QWidget *) { return true; });
    // Filled in when the sheet builds its page, and cleared by Qt when that page is destroyed,
    // which the last check relies on.
    QPointer<QWidget> form;
    SheetBuilder builder = [&form](QWidget *parent) -> QWidget * {
        return new NestedPagedSheet(parent, [&form](QWidget *p, ScrollController *) -> QWidget * {
            auto *page = new QWidget(p);
            page->setMinimumSize(200, 300);
            form = page;
            return page;
        });
    };
    // The task ends only when the sheet closes, so it is left running while the picker is used on
    // top.
    cells::spawn(showSheet<bool>(navigator->currentRoute()->page(), std::move(builder)), QStringLiteral("form sheet"));
    settleUntil([&] { return !form.isNull(); });
    std::optional<std::optional<QString>> got;
    // The form is passed as the context, so the picker is opened from inside the sheet and not
    // from the page beneath it.
    cells::spawn(storeResult(routes::iconPicker(form, {}, QStringLiteral("HK")), got), QStringLiteral("route"));
    settle();
    // Searched from the window, since the picker is not a page of the outer navigator.
    IconPickerView *picker = testsupport::descendantOf<IconPickerView>(&scene->window());
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(ui::Navigator::of(picker), nullptr);
    EXPECT_TRUE(ui::Navigator::of(picker)->isSheetPagesNavigator()) << "pushed on the sheet's own navigator";
    settleUntil([&] { return !picker->content().loading; });
    QTest::mouseClick(picker->grid()->tileAt(0), Qt::LeftButton);
    settleUntil([&] { return got.has_value(); });
    EXPECT_EQ(*got, std::optional<QString>(hk));
    EXPECT_FALSE(form.isNull()) << "the sheet stays, back on its form";
    // The view source is set outside the scene, so closing the scene would not undo it for later
    // tests.
    ui::setMobileViewSource({});
}

} // namespace iconpickerroutetest
