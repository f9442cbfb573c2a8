#pragma once

// The icon picker over a real SQLite store in the test's private home: the
// icon sets go through `iconSetsProvider`, the usage records through
// `IconRecordsDao` with a test clock, and the icons are PNG and SVG files
// served on 127.0.0.1 through the remote icon reader, or data URLs; its
// questions are answered on the root navigator.

#include "app/database/model_mapping.h"
#include "app/database/scripts_dao.h"
#include "app/l10n/l10n.h"
#include "app/common/tasks/timing.h"
#include "app/models/icon_set.h"
#include "app/actions/icon_sets_action.h"
#include "app/providers/icon_sets.h"
#include "app/providers/optimistic_store.h"
#include "app/views/profiles/custom/icon_picker/icon_picker_view.h"
#include "app/widgets/grid/icon_grid.h"
#include "app/widgets/pictures/painted_target_icon.h"
#include "app/widgets/pictures/target_icon.h"
#include "tests/database/database_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"
#include "tests/views/profiles/posted_barrier.h"
#include "tests/widgets/pictures/picture_test_support.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <any>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace iconpickertest {

inline const AppLocalizations &english()
{
    static const bool loaded = [] {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    }();
    (void)loaded;
    return currentAppLocalizations();
}

inline IconSetIcon icon(const QString &name, const QString &url)
{
    return IconSetIcon{.name = name, .url = url};
}

// Icons "<prefix>0.png" … of one host, `count` of them.
inline QList<IconSetIcon> numberedIcons(const QString &prefix, int count)
{
    QList<IconSetIcon> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QString::number(i) + QStringLiteral(".png");
        out.append(icon(name, QStringLiteral("https://icons.test/") + name));
    }
    return out;
}

inline IconSet iconSet(qint64 id, const QString &name, QList<IconSetIcon> icons)
{
    return IconSet{.id = id, .name = name, .icons = std::move(icons), .order = id};
}

// While held, the records' answer waits; a release resumes it from the
// event loop.
class RecordsHold
{
public:
    void hold() { _held = true; }
    void release()
    {
        _held = false;
        for (const std::coroutine_handle<> waiter : std::exchange(_waiters, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    struct Awaiter
    {
        RecordsHold *hold;
        [[nodiscard]] bool await_ready() const noexcept { return !hold->_held; }
        void await_suspend(std::coroutine_handle<> waiter) { hold->_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    [[nodiscard]] Awaiter operator co_await() { return Awaiter{this}; }

private:
    bool _held = false;
    std::vector<std::coroutine_handle<>> _waiters;
};

// Reads the usage records at once but answers only once `hold` is released:
// on a busy machine the database thread can answer before a test's first
// look at the loading page.
class HeldRecordsAction final : public IconSetsAction
{
public:
    HeldRecordsAction(cells::ProviderContainer &container, std::shared_ptr<RecordsHold> hold)
        : IconSetsAction(container)
        , _hold(std::move(hold))
    {
    }

    QCoro::Task<QList<IconRecord>> iconRecords() override
    {
        QCoro::Task<QList<IconRecord>> reading = IconSetsAction::iconRecords();
        QList<IconRecord> records = co_await std::move(reading);
        const std::shared_ptr<RecordsHold> hold = _hold;
        co_await *hold;
        co_return records;
    }

private:
    std::shared_ptr<RecordsHold> _hold;
};

// Runs a page in a scene over the test's database: records are stored with
// the test clock (a later store is a later use), sets through the cells.
class IconPickerTest : public dbtest::DatabaseWithKeysTest
{
protected:
    void SetUp() override
    {
        (void)english();
        dialogsBefore = installDialogs(dialogs);
    }
    void TearDown() override
    {
        recordsHeld->release();
        closeScene();
        installDialogs(dialogsBefore);
    }

    void storeSets(const QList<IconSet> &sets)
    {
        QList<IconSetsCompanion> rows;
        for (const IconSet &set : sets)
            rows.append(toCompanion(set, set.order));
        awaitTask(IconSetsDao(db()).putAll(rows));
    }
    // Each URL used one millisecond after the one before it.
    void storeRecords(const QStringList &urls)
    {
        for (const QString &url : urls) {
            const qint64 at = ++clockMs;
            awaitTask(IconRecordsDao(db(), [at] { return at; }).put(url));
        }
    }
    [[nodiscard]] QStringList storedRecordUrls()
    {
        QStringList out;
        for (const IconRecord &record : awaitTask(IconRecordsDao(db()).query()))
            out.append(record.url);
        return out;
    }

    // A scene whose navigator's first page is blank.
    void openScene(QSize size = QSize(400, 800))
    {
        closeScene();
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("icon_picker"),
            ScreenScene::Options{.overrides = {optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys}),
                                               iconSetsActionProvider.overrideWith([held = recordsHeld](cells::Ref &ref) {
                                                   return std::static_pointer_cast<IconSetsAction>(
                                                       std::make_shared<HeldRecordsAction>(ref.container(), held));
                                               })}});
        navigator = scene->mount(new ui::Navigator(&scene->window()), size);
        navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        answers = std::make_unique<testsupport::DialogAnswers>(navigator);
        (void)awaitTask(scene->container().future(iconSetsProvider));
        scene->settle();
    }

    // Pushes the picker; `answer` holds its answer once the page is popped.
    IconPickerView *openPicker(const QString &current, const QString &name, QSize size = QSize(400, 800),
                               IconMatchCache::Job job = {})
    {
        if (!scene)
            openScene(size);
        view = makeScreen<IconPickerView>(current, name, navigator, std::move(job));
        answer.reset();
        popped = false;
        cells::spawn(awaitAnswer(navigator->push<QString>(std::make_unique<ui::PageRoute>(view.data()))),
                     QStringLiteral("picker answer"));
        return view;
    }
    QCoro::Task<> awaitAnswer(QCoro::Task<std::optional<QString>> pushed)
    {
        answer = co_await std::move(pushed);
        popped = true;
    }

    // Delivers what is posted now and runs the frames it starts: the
    // barrier before a check of what follows from a call at once. What comes
    // back from the database, the core or a dialog is waited for by its
    // condition (settleUntil).
    void settle()
    {
        scene->settle();
        EXPECT_TRUE(profilestest::deliverPosted());
        scene->settle();
        runPosted();
    }
    void settleUntil(const std::function<bool()> &condition)
    {
        EXPECT_TRUE(spinUntil([&] {
            scene->settle();
            runPosted();
            return condition();
        }));
    }
    // Until the records are in and the matches made.
    void settleLoaded()
    {
        settleUntil([&] { return view && !view->content().loading; });
        settle();
    }
    // Until every icon on screen shows its picture or its fallback.
    void settleIcons()
    {
        settleUntil([&] {
            for (ImageCacheWidget *remote : testsupport::descendantsOf<ImageCacheWidget>(&scene->window())) {
                if (remote->isVisibleTo(&scene->window()) && remote->shown() == ImageCacheWidget::Shown::loading)
                    return false;
            }
            for (BytesImage *image : testsupport::descendantsOf<BytesImage>(&scene->window())) {
                if (image->isVisibleTo(&scene->window()) && image->state() == BytesImage::State::decoding)
                    return false;
            }
            for (IconGridTile *tile : testsupport::descendantsOf<IconGridTile>(&scene->window())) {
                if (tile->isVisibleTo(&scene->window()) && tile->icon().busy())
                    return false;
            }
            return true;
        });
        settle();
    }

    void closeScene()
    {
        if (!scene)
            return;
        answers.reset();
        root.reset();
        delete navigator.data();
        scene->settle();
        runPosted();
        scene.reset();
        awaitTask(db().customSelect(QStringLiteral("SELECT 1"), {}, {}).get());
    }

    [[nodiscard]] QStringList urlsOf(const IconGridContent &grid) const
    {
        QStringList out;
        for (const IconGridItem &item : grid.items)
            out.append(item.url);
        return out;
    }
    [[nodiscard]] QStringList tabTitles() const
    {
        QStringList out;
        for (const IconPickerTab &tab : view->content().tabs)
            out.append(tab.title);
        return out;
    }

    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<Dialogs> dialogsBefore;
    // While held the page's records read waits (the page stays loading).
    std::shared_ptr<RecordsHold> recordsHeld = std::make_shared<RecordsHold>();
    qint64 clockMs = 1000;
    std::unique_ptr<ScreenScene> scene;
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    std::unique_ptr<testsupport::DialogAnswers> answers;
    QPointer<IconPickerView> view;
    std::optional<QString> answer;
    bool popped = false;
};

} // namespace iconpickertest
