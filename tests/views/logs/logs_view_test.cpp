/*
 * Tests the logs page in two layers: the functions that turn a log entry into row content and
 * scroll hints, and a mounted LogsView fed through logsProvider. Lines added while a page is open
 * reach it in batches at the end of a 300 ms window, and a stepped timer source lets the tests
 * move that clock by hand. A settle then brings the widgets up to date with the list state. The
 * page tests share one fixture, which watches the feed and mounts a page when asked, so a test can
 * add lines before or after the page exists.
 */
#include "app/common/system/picker.h"
#include "app/common/tasks/timer_source.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/views/logs/logs_content.h"
#include "app/views/logs/logs_view.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/record_list.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/keyword_chips.h"
#include "app/widgets/scaffold/scaffold.h"
#include "platform/ui/scroll/scroll_position.h"
#include "tests/support/await_task.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace logspagetest {

using namespace std::chrono_literals;

// The second is padded to two digits, so 7 gives 09:00:07. Keep it below 60 for the text to remain
// a real time.
LogPtr line(LogLevel level, const QString &payload, int second = 0)
{
    return std::make_shared<const Log>(
        Log{.logLevel = level,
            .payload = payload,
            .dateTime = QStringLiteral("2026-05-01 09:00:%1").arg(second, 2, 10, QLatin1Char('0'))});
}

// Half open: lines(4000, 6000) gives 2000 lines, numbered 4000 to 5999. The timestamps repeat
// after 60 lines, so it is the number in the payload that tells the lines apart.
QList<LogPtr> lines(int from, int to)
{
    QList<LogPtr> out;
    for (int i = from; i < to; ++i)
        out.append(line(LogLevel::info, QStringLiteral("[TCP] line %1").arg(i), i % 60));
    return out;
}

// Takes the full wording of each body line, including its styled parts, so that text and style can
// be checked apart.
QStringList texts(const QList<RecordBodyLine> &body)
{
    QStringList out;
    for (const RecordBodyLine &l : body)
        out.append(l.fullText());
    return out;
}

TEST(LogsContent, RowsFromTheParsedPayload)
{
    // body and kinds run in parallel: kinds[i] is the style expected for body[i].
    struct Case
    {
        const char *name;
        QString payload;
        QStringList body;
        QList<RecordTextKind> kinds;
    };
    const Case cases[] = {
        {"a plain line with a tag",
         "[DNS] resolve example.com failed",
         {"resolve example.com failed", "DNS"},
         {RecordTextKind::body, RecordTextKind::faint}},
        {"a plain line without a tag", "started", {"started"}, {RecordTextKind::body}},
        {"a match with a rule and chain",
         "[TCP] 127.0.0.1:5000(curl) --> example.com:443 match DomainSuffix(example.com) using Proxy[HK]",
         {"example.com:443", "DomainSuffix(example.com) → Proxy[HK]", "TCP  ·  127.0.0.1:5000  ·  curl"},
         {RecordTextKind::bodyStrong, RecordTextKind::detail, RecordTextKind::faint}},
        {"a dial error",
         "[TCP] dial DIRECT (match Match) 127.0.0.1:5001(wget) --> blocked.test:80 error: connect refused",
         {"blocked.test:80", "connect refused", "Match → DIRECT", "TCP  ·  127.0.0.1:5001  ·  wget"},
         {RecordTextKind::bodyStrong, RecordTextKind::accent, RecordTextKind::detail, RecordTextKind::faint}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No keyword callback is passed. The level and the second are the same for all cases,
        // which is why the timestamp and the label are compared with fixed texts.
        const RecordContent row = logs::recordContent(line(LogLevel::warning, c.payload, 7), {});
        EXPECT_EQ(texts(row.body), c.body);
        QList<RecordTextKind> kinds;
        for (const RecordBodyLine &l : row.body)
            kinds.append(l.kind);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(row.timestamp, "2026-05-01 09:00:07");
        ASSERT_EQ(row.labels.size(), 1);
        EXPECT_EQ(row.labels[0].text, "warning");
    }
    // The route line's runs: the arrow monospaced, the chain in primary.
    const RecordContent routed = logs::recordContent(line(LogLevel::info, cases[2].payload), {});
    // Tied to the order of the table: cases[2] is the match with a rule and chain, and its second
    // body line holds the route.
    const RecordBodyLine &path = routed.body[1];
    EXPECT_EQ(path.tailKind, RecordTextKind::faintMono);
    ASSERT_EQ(path.runs.size(), 1);
    EXPECT_EQ(path.runs[0].kind, RecordTextKind::primaryStrong);
}

TEST(LogsContent, TheToneOfEachLevelAndTheLevelLabelsKeyword)
{
    const std::pair<LogLevel, RecordTone> tones[] = {{LogLevel::warning, RecordTone::warning},
                                                     {LogLevel::error, RecordTone::error},
                                                     {LogLevel::info, RecordTone::neutral},
                                                     {LogLevel::debug, RecordTone::muted},
                                                     {LogLevel::silent, RecordTone::muted}};
    for (const auto &[level, tone] : tones) {
        // Collects what the label's callback hands out. It starts empty for each level, so exactly
        // one keyword is expected after one tap.
        QStringList asked;
        const RecordContent row =
            logs::recordContent(line(level, "x"), [&asked](const QString &keyword) { asked.append(keyword); });
        EXPECT_EQ(row.tone, tone) << enumName(level).toStdString();
        // The label takes the same tone as its row. Debug and silent share the muted tone.
        EXPECT_EQ(row.labels[0].tone, tone);
        ASSERT_TRUE(row.labels[0].onTap);
        row.labels[0].onTap();
        EXPECT_EQ(asked, QStringList{enumName(level)});
    }
}

TEST(LogsContent, TheHintShowsTheLineAtTheThumbsPlace)
{
    const QList<LogPtr> five = lines(0, 5);
    const std::pair<double, int> cases[] = {{0, 0}, {0.124, 0}, {0.125, 1}, {0.5, 2}, {1, 4}, {-1, 0}, {2, 4}};
    for (const auto &[f, index] : cases)
        EXPECT_EQ(logs::hintAt(five, f), five[index]->dateTime) << f;
    // An empty list has no line to name, so there is no hint at all.
    EXPECT_EQ(logs::hintAt({}, 0.5), std::nullopt);
}

class LogsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        // The callback does nothing, but the subscription keeps the feed watched for the whole
        // test, also while no page is mounted.
        feedWatch = scene.container().listen(logsProvider, [](const FixedList<LogPtr> &) {});
    }

    void add(const QList<LogPtr> &items) { scene.container().notifier(logsProvider).addAll(items); }

    // Builds a new page on every call, so a test can mount again at another width.
    LogsView *mount(QSize size = QSize(1000, 700))
    {
        return scene.mount(makeScreen<LogsView>(&scene.window()), size);
    }

    // Lists are compared by payload because entries are shared pointers: two lists built
    // separately would differ even with equal contents.
    static QStringList payloads(const QList<LogPtr> &list)
    {
        QStringList out;
        for (const LogPtr &log : list)
            out.append(log->payload);
        return out;
    }

    // Search mode is opened before the field is asked for. The field is cleared so that the keys
    // do not add to an earlier query. ASSERT_NE leaves just this helper, so a caller goes on after
    // a failure here.
    static void search(LogsView *page, const QString &text)
    {
        page->scaffold()->handleToSearch();
        QLineEdit *field = page->scaffold()->titleSearchField();
        ASSERT_NE(field, nullptr);
        field->clear();
        QTest::keyClicks(field, text);
    }

    // The order of these members matters. The scope refers to timers, and it has to be in place
    // before the scene is built. Destruction runs the other way: the subscription ends first, then
    // the scene, and the timer source goes last.
    SteppedTimerSource timers;
    ScopedTimerSource timerScope{timers};
    ScreenScene scene{QStringLiteral("logs")};
    cells::Subscription feedWatch;
};

TEST_F(LogsPage, ABurstWithinOneWindowShowsWholeAtTheWindowsEnd)
{
    LogsView *page = mount();
    Logs &feed = scene.container().notifier(logsProvider);
    // Adds the lines one by one, a thousand separate changes to the feed that must end in a single
    // refresh.
    for (const LogPtr &log : lines(0, 1000))
        feed.add(log);
    // The steps add up: 99 ms, then 299 ms, then exactly 300 ms. The list has to stay empty
    // through the first two.
    timers.advance(99ms);
    scene.settle();
    EXPECT_TRUE(page->listState().state().logs.isEmpty());
    timers.advance(200ms);
    EXPECT_TRUE(page->listState().state().logs.isEmpty()) << "not before 300 ms";
    timers.advance(1ms);
    scene.settle();
    EXPECT_EQ(page->list()->keys().size(), 1000) << "one refresh shows them all";
    // Equal keys in equal order show that the refresh lost, doubled and moved no line.
    EXPECT_EQ(page->list()->keys(), logs::keysOf(feed.value().list()));
}

TEST_F(LogsPage, TwoPagesBothShowABurstWithinItsWindow)
{
    // One parent holds both pages, so they are alive together and listen to the same feed.
    auto *row = new QWidget(&scene.window());
    auto *layout = new QHBoxLayout(row);
    auto *first = makeScreen<LogsView>(row);
    auto *second = makeScreen<LogsView>(row);
    layout->addWidget(first);
    layout->addWidget(second);
    scene.mount(row, QSize(1000, 600));
    add(lines(0, 3));
    // The check is on the list state and not on painted rows, so no settle is needed after the
    // timer.
    timers.advance(300ms);
    for (LogsView *page : {first, second})
        EXPECT_EQ(payloads(page->listState().state().list()), payloads(lines(0, 3)));
}

TEST_F(LogsPage, ReadingUpHoldsNewLinesAndBackAtTheEndShowsTheCurrentFeed)
{
    add(lines(0, 4000));
    LogsView *page = mount();
    ui::ScrubbableScrollPosition &position = *page->scrollController()->position();
    // The negative update moves away from the end, which must switch auto-scroll off. Ending with
    // velocity 0 keeps the list from gliding on.
    position.dragStart();
    position.dragUpdate(-3000);
    position.dragEnd(0);
    scene.settle();
    ASSERT_FALSE(page->listState().state().autoScrollToEnd);
    PaintedList *list = page->list()->list();
    // Remembers the top row by key and not by index, so the later check follows the line itself.
    const QString topKey = list->keyOf(list->rowsInView().first);

    // 6000 lines have now been added and the feed keeps the last 5000. The page still holds all
    // 6000, because dropping the first 1000 would shift the rows under the reader.
    add(lines(4000, 6000));
    timers.advance(300ms);
    scene.settle();
    EXPECT_EQ(page->listState().state().logs.size(), 6000) << "the dropped head is kept while reading";
    EXPECT_EQ(list->keyOf(list->rowsInView().first), topKey) << "the rows on screen hold still";

    // Each pass drags by the distance to the end as it is now, since the end may have moved after
    // the last settle. The limit of 20 passes stops the loop if auto-scroll does not come back,
    // and the assertion below then reports it.
    for (int i = 0; i < 20 && !page->listState().state().autoScrollToEnd; ++i) {
        position.dragStart();
        position.dragUpdate(position.metrics().maxScrollExtent - position.metrics().pixels);
        position.dragEnd(0);
        scene.settle();
    }
    ASSERT_TRUE(page->listState().state().autoScrollToEnd);
    // Back at the end, the page gives up the lines it held and matches the feed again: 1000 to
    // 5999, which is 5000 lines.
    EXPECT_EQ(payloads(page->listState().state().logs), payloads(lines(1000, 6000))) << "the feed's 5000, whole";
    EXPECT_DOUBLE_EQ(position.metrics().pixels, position.metrics().maxScrollExtent);
}

TEST_F(LogsPage, FiltersByLevelKeywordsAndSearch)
{
    add({line(LogLevel::info, "[APP] started"), line(LogLevel::error, "[TCP] boom"),
         line(LogLevel::warning, "[DNS] slow")});
    LogsView *page = mount();
    scene.settle();

    // Tapping a level label twice adds its keyword once.
    const RecordContent errorRow = page->list()->contentAt(1);
    for (int i = 0; i < 2; ++i) {
        errorRow.labels[0].onTap();
        scene.settle();
    }
    EXPECT_EQ(page->scaffold()->keywords(), QStringList{"error"});
    EXPECT_EQ(payloads(page->listState().state().list()), QStringList{"[TCP] boom"});

    // A line has to match every keyword. With one level per line, error and info together leave
    // nothing.
    page->scaffold()->addKeyword("info");
    scene.settle();
    EXPECT_TRUE(page->listState().state().list().isEmpty());
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::noResults);
    EXPECT_EQ(page->switcher()->noResults()->content().title, "No matching results");

    // Removing the chips brings the list back.
    for (int i = 0; i < 2; ++i) {
        // Looked up again on each pass, because the widget found before may not outlive the
        // removal of a chip. The search walks all child widgets and tests each one's type.
        KeywordChips *chips = nullptr;
        for (QWidget *each : page->scaffold()->findChildren<QWidget *>())
            if (auto *found = dynamic_cast<KeywordChips *>(each))
                chips = found;
        ASSERT_NE(chips, nullptr);
        ASSERT_FALSE(chips->chips().isEmpty());
        // The first chip is closed each time, so two passes remove both keywords.
        ui::Control *close = chips->chips().first()->closeButton();
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        scene.settle();
    }
    EXPECT_TRUE(page->scaffold()->keywords().isEmpty());
    EXPECT_EQ(page->listState().state().list().size(), 3);

    search(page, "APP");
    scene.settle();
    // The query is found in the tag at the start of the payload, not just in the message after it.
    EXPECT_EQ(payloads(page->listState().state().list()), QStringList{"[APP] started"});
}

TEST_F(LogsPage, TheEmptyStates)
{
    LogsView *page = mount();
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_EQ(page->switcher()->nullStatus()->content().title, "No Logs yet");
    // The spaces are really typed into the field. If they counted as a query, the page would be
    // searching and could show the slot for no results.
    search(page, "   ");
    scene.settle();
    EXPECT_FALSE(page->listState().state().isSearching()) << "spaces only are no search";
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
}

// A save dialog that keeps what it was offered and answers as told.
class RecordingSaveDialog : public FilePickerService
{
public:
    QByteArray offeredBytes;
    QString offeredName;
    // What the dialog answers: a path when the user saved, no value when the user cancelled.
    std::optional<QString> answer;
    bool fails = false;

    // Exporting needs saveFile() alone, so the two pick methods answer that nothing was chosen.
    QCoro::Task<std::optional<PickedFile>> pickFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes, QString) override
    {
        // The offer is stored before the possible throw, so the failing case can check the name
        // and bytes too.
        offeredName = fileName;
        offeredBytes = bytes;
        // In a coroutine the exception is kept in the task and comes out where the task is
        // awaited, which is how a broken dialog would reach the page.
        if (fails)
            throw std::runtime_error("the dialog broke");
        co_return answer;
    }
};

TEST_F(LogsPage, ExportOffersTheWholeListAndReportsTheOutcome)
{
    struct Case
    {
        const char *name;
        std::optional<QString> answer;
        bool fails;
        bool tip;
        bool notice;
    };
    // The last two columns are the expected outcome: a saved file gives a message, a cancelled
    // dialog gives nothing, and a broken one gives a notice.
    const Case cases[] = {{"saved", QStringLiteral("/chosen/place.log"), false, true, false},
                          {"cancelled", std::nullopt, false, false, false},
                          {"failing picker", std::nullopt, true, false, true}};
    add({line(LogLevel::error, "boom", 7), line(LogLevel::info, "[APP] next", 8)});
    LogsView *page = mount();
    // A filtered view: the export still holds every line.
    page->scaffold()->addKeyword("error");
    scene.settle();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogsRecorder dialogs;
        // Shared with the picker, so the recorded offer can still be read after the service has
        // been taken out.
        auto saver = std::make_shared<RecordingSaveDialog>();
        saver->answer = c.answer;
        saver->fails = c.fails;
        picker().setService(saver);
        ASSERT_EQ(page->barActions().size(), 1);
        EXPECT_EQ(page->barActions()[0].tooltip, "Export logs");
        page->barActions()[0].onPressed();
        // The lines are encoded off the main thread; the outcome is shown
        // once the save dialog has answered.
        EXPECT_TRUE(spinUntil([&] {
            // Waits for the offer and then for the outcome this case expects. The cancelled case
            // has no outcome to wait for, so the offer is enough.
            return !saver->offeredName.isEmpty() && (!c.tip || !dialogs.recorded().messages().isEmpty())
                   && (!c.notice || !dialogs.notices().isEmpty());
        }));
        scene.settle();
        // The picker outlives this pass, so the test's service is taken out again before the
        // checks.
        picker().setService(nullptr);
        // Both entries are there although the page shows just the error line. A line break stands
        // between entries and none follows the last.
        EXPECT_EQ(saver->offeredBytes, "Log(logLevel: LogLevel.error, payload: boom, dateTime: 2026-05-01 09:00:07)\n"
                                       "Log(logLevel: LogLevel.info, payload: [APP] next, dateTime: 2026-05-01 "
                                       "09:00:08)");
        EXPECT_EQ(saver->offeredName,
                  QStringLiteral("Larkmoor_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ".log");
        const QList<MessageDialog> &messages = dialogs.recorded().messages();
        EXPECT_EQ(messages.size() == 1 && messages[0].title == "Tip" && messages[0].text == "Export successful", c.tip);
        // The comparison above also holds when some other message was shown, so the cases without
        // a tip are checked for having none.
        if (!c.tip)
            EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(!dialogs.notices().isEmpty(), c.notice);
    }
}

TEST_F(LogsPage, Looks)
{
    // One line for each kind of row: a plain line with a tag, a muted debug line, a match with its
    // route, and a dial error with its reason.
    add({line(LogLevel::info, "[APP] core started", 1),
         line(LogLevel::debug, "[DNS] cache hit example.com", 2),
         line(LogLevel::warning, "[TCP] 127.0.0.1:5000(curl) --> example.com:443 match DomainSuffix(example.com) "
                                 "using Proxy[HK]",
              3),
         line(LogLevel::error, "[TCP] dial DIRECT (match Match) 127.0.0.1:5001(wget) --> blocked.test:80 error: "
                               "connect refused",
              4)});
    for (const int width : {400, 1200}) {
        // A new page for each width starts without the keywords that the pass before it added.
        LogsView *page = mount(QSize(width, 720));
        scene.settle();
        const QString stem = QStringLiteral("rows-%1").arg(width);
        // Brightness is set before every comparison, because the pass before ended in dark. Each
        // width makes six images: rows, keyword and no-results, each in light and dark.
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(stem + "-light");
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(stem + "-dark");
        // One level keyword keeps its lines; two levels together match none.
        page->scaffold()->addKeyword("warning");
        scene.settle();
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(QStringLiteral("keyword-%1-light").arg(width));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(QStringLiteral("keyword-%1-dark").arg(width));
        page->scaffold()->addKeyword("error");
        scene.settle();
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(QStringLiteral("no-results-%1-light").arg(width));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(QStringLiteral("no-results-%1-dark").arg(width));
    }
}

// On the list's canvas: the left edge of character `position` of the
// row's selectable text, halfway down its line.
QPoint textPoint(LogsView *page, int row, int position)
{
    PaintedList *list = page->list()->list();
    // The rectangle is in the viewport's coordinates, while the mouse events go to the canvas.
    // mapFrom() translates between them, so the result also fits when the canvas is scrolled.
    const QRectF box = list->characterRectOf(row, position);
    return list->canvas()->mapFrom(list->viewport(), QPointF(box.left(), box.center().y()).toPoint());
}

// Both points are in the canvas's coordinates, as textPoint() returns them. The stop halfway gives
// the canvas more than one move event, as a drag by hand does.
void dragOver(LogsView *page, QPoint from, QPoint to)
{
    QWidget *canvas = page->list()->list()->canvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, (from + to) / 2);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
}

TEST_F(LogsPage, ADragOverAMessageCopiesThoseCharactersAndTheMenuCopiesTheWholeRow)
{
    add({line(LogLevel::info, "[APP] core started on port 7890", 1),
         line(LogLevel::warning, "[TCP] health check timed out", 2)});
    LogsView *page = mount();
    // Runs a whole refresh window before the settle, so that both rows are there to be measured
    // and selected.
    timers.advance(300ms);
    scene.settle();
    ASSERT_EQ(page->list()->keys().size(), 2);
    QClipboard *clipboard = QGuiApplication::clipboard();

    const QList<CommonPopupMenuItem> whole = page->list()->menuItems(0);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole[0].label, "Copy");
    clipboard->clear();
    whole[0].onPressed();
    // Without a selection the row is copied in three lines: timestamp and level, then the message,
    // then the tag without its brackets.
    EXPECT_EQ(clipboard->text(), "2026-05-01 09:00:01 info\ncore started on port 7890\nAPP") << "no selection";

    // Positions count from the start of the message, without the tag. In "core started on port
    // 7890" the characters from 5 up to but not including 12 are "started".
    dragOver(page, textPoint(page, 0, 5), textPoint(page, 0, 12));
    clipboard->clear();
    QTest::keyClick(page->list()->list()->canvas(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "started");
    // Cleared again because the shortcut just left the same text there, which would hide a menu
    // that copies nothing.
    clipboard->clear();
    // The items are asked for again now that there is a selection; the same entry that copied the
    // whole row before must copy just the selected characters.
    page->list()->menuItems(0)[0].onPressed();
    EXPECT_EQ(clipboard->text(), "started") << "the menu copies the selection";
}

TEST_F(LogsPage, LooksWithASelectedText)
{
    add({line(LogLevel::info, "[APP] core started on port 7890", 1),
         line(LogLevel::error, "[TCP] dial DIRECT (match Match) 127.0.0.1:5001(wget) --> blocked.test:80 error: "
                               "connect refused",
              2)});
    for (const int width : {400, 1200}) {
        LogsView *page = mount(QSize(width, 720));
        timers.advance(300ms);
        scene.settle();
        // Selects "started on port", characters 5 to 19 of the first row's message, so the images
        // show a highlight on part of a line.
        dragOver(page, textPoint(page, 0, 5), textPoint(page, 0, 20));
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(QStringLiteral("selected-%1-light").arg(width));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(QStringLiteral("selected-%1-dark").arg(width));
    }
}

TEST_F(LogsPage, LooksEmpty)
{
    for (const int width : {400, 1200}) {
        // The fixture's feed is left empty, so the page shows its empty state. Two widths in light
        // and dark give four images, from empty-400-light to empty-1200-dark.
        mount(QSize(width, 720));
        for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            scene.setBrightness(brightness);
            scene.expectLooksLike(QStringLiteral("empty-%1-%2").arg(width).arg(
                brightness == colour::Brightness::light ? "light" : "dark"));
        }
    }
}

} // namespace logspagetest
