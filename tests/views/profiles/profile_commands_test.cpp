// The card's commands and the add-profile rows against recording parts: the
// clipboard, the export through a prepared save dialog (with the proposed
// name made safe), the link dialog's single and batch answers, the QR-code
// and file rows, and the reveal of the current card on the page.

#include "app/common/files/profile_file.h"
#include "app/common/system/picker.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/actions/profiles_action.h"
#include "app/providers/profiles.h"
#include "app/providers/state/profile_state.h"
#include "app/views/profiles/add_profile_view.h"
#include "app/views/profiles/profile_item.h"
#include "app/views/profiles/profiles_grid.h"
#include "app/views/profiles/profiles_view.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/dialogs/dialog.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_position.h"
#include "tests/support/await_task.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"
#include "tests/views/profiles/posted_barrier.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace profilecommandstest {

// Drives the profile commands, the add-profile view and the profiles page, and checks what reaches
// their surroundings. The command tests call free functions with a plain widget as context and
// read the notices from a recorder. The add-profile test overrides providers, so a dialog's answer
// travels through the view into a recording action. The reveal tests build a whole page of cards
// and watch its scroll offset. Clipboard, picker and page storage are shared by the process, so
// the picker and the stored offset are put back where a test changes them.
Profile make(qint64 id, ProfileType type, const QString &label, const QString &url = {})
{
    Profile profile = Profile::normal(label, url);
    // Set over whatever normal() chose, so that a card can later be found by a known id, as
    // itemOf(25) does.
    profile.id = id;
    profile.type = type;
    return profile;
}

// Answers the save dialog with a file in a private folder and records what
// it was offered.
class PreparedPicker final : public FilePickerService
{
public:
    QCoro::Task<std::optional<PickedFile>> pickFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes, QString) override
    {
        // Recorded before the cancel check, so a cancelled save still shows what it was offered.
        offeredName = fileName;
        offeredBytes = bytes;
        if (cancel)
            co_return std::nullopt;
        // Only a location is returned, as a file URL and not a plain path; nothing is written
        // here. The saved.yaml that the export test reads back must therefore come from the code
        // that received this answer.
        co_return QUrl::fromLocalFile(dir.filePath(QStringLiteral("saved.yaml"))).toString();
    }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::nullopt; }

    // The folder is deleted with this object, so the service has to outlive the reading of the
    // saved file.
    QTemporaryDir dir;
    QString offeredName;
    QByteArray offeredBytes;
    bool cancel = false;
};

TEST(ProfileCommands, CopyLinkPutsTheUrlOnTheClipboard)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    DialogsRecorder dialogs;
    QWidget shown;
    shown.show();
    profilecommands::copyLink(&shown, make(1, ProfileType::url, QStringLiteral("a"), QStringLiteral("https://s.example/x?t=1")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://s.example/x?t=1"));
    ASSERT_EQ(dialogs.notices().size(), 1);
    EXPECT_EQ(dialogs.notices()[0].text, QStringLiteral("Copied successfully"));
    // No notice once the card is gone; the copy still happens.
    profilecommands::copyLink(nullptr, make(2, ProfileType::url, QStringLiteral("b"), QStringLiteral("https://t.example/")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://t.example/"));
    EXPECT_EQ(dialogs.notices().size(), 1);
}

TEST(ProfileCommands, ExportWritesTheBytesUnderASafeProposedName)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    DialogsRecorder dialogs;
    auto service = std::make_shared<PreparedPicker>();
    picker().setService(service);
    // The label holds a parent step and two separators. The proposed name expected below is
    // "evilname": dots and slashes are gone and the letters on both sides are joined.
    const Profile profile = make(42, ProfileType::url, QStringLiteral("../evil/name"), QStringLiteral("https://e.example/"));
    const QString path = awaitTask(profilefile::file(profile));
    {
        // The inner scope closes the file, which flushes the bytes to disk before the export reads
        // them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("proxies: []\n");
    }
    QWidget shown;
    shown.show();
    awaitTask(profilecommands::exportFile(&shown, profile));
    EXPECT_EQ(service->offeredName, QStringLiteral("evilname"));
    EXPECT_EQ(service->offeredBytes, QByteArray("proxies: []\n"));
    QFile saved(service->dir.filePath(QStringLiteral("saved.yaml")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("proxies: []\n"));
    ASSERT_EQ(dialogs.notices().size(), 1);
    EXPECT_EQ(dialogs.notices()[0].text, QStringLiteral("Export successful"));

    // A cancelled dialog shows nothing.
    service->cancel = true;
    awaitTask(profilecommands::exportFile(&shown, profile));
    // Still the one notice of the first export, so the cancelled run added neither a success nor
    // an error.
    EXPECT_EQ(dialogs.notices().size(), 1);
    // The picker is reached through a global accessor, so the service would otherwise stay
    // installed after this test.
    picker().setService(nullptr);
}

// Records the adding commands instead of downloading.
class RecordingProfilesAction final : public ProfilesAction
{
public:
    using ProfilesAction::ProfilesAction;

    QCoro::Task<> addProfileFromLink(QString link, AddProfileFromLinkOptions options) override
    {
        // One call becomes three strings: link, label, key. A missing label is stored as an empty
        // string, so the two cannot be told apart in the expectations.
        single.append({link, options.label.value_or(QString()), options.ageSecretKey});
        co_return;
    }
    QCoro::Task<> addProfilesFromLinks(QStringList links) override
    {
        batches.append(links);
        co_return;
    }
    QCoro::Task<> addProfileFormFile() override
    {
        ++files;
        co_return;
    }
    QCoro::Task<> addProfileFormQrCode() override
    {
        ++qrCodes;
        co_return;
    }

    QList<QStringList> single;
    QList<QStringList> batches;
    int files = 0;
    int qrCodes = 0;
};

TEST(AddProfileRows, EachRowReachesItsAction)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    // Filled in by the provider's factory below. It is a borrowed pointer; the shared one goes to
    // the container.
    RecordingProfilesAction *action = nullptr;
    QList<Profile> stored = {make(1, ProfileType::url, QStringLiteral("a"), QStringLiteral("https://known.example/")),
                             make(2, ProfileType::file, QStringLiteral("f"))};
    ScreenScene scene(QStringLiteral("profiles"),
                      {.overrides = {profilesProvider.overrideWithValue(stored),
                                     profilesActionProvider.overrideWith(
                                         [&](cells::Ref &ref) -> std::shared_ptr<ProfilesAction> {
                                             auto made = std::make_shared<RecordingProfilesAction>(ref.container());
                                             action = made.get();
                                             return made;
                                         })}});
    // The link dialog comes over the root navigator and is answered there.
    auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(400, 420));
    navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
    // Declared after the scene, as are the answers, so both are destroyed before the window that
    // holds the navigator.
    const ui::RootNavigatorScope root(navigator);
    testsupport::DialogAnswers answers(navigator);
    auto *view = makeScreen<AddProfileView>(nullptr, nullptr, true, navigator);
    navigator->pushRoute(std::make_unique<ui::PageRoute>(view));
    scene.settle();
    view->addFromQrCode();
    view->addFromFile();
    // Null here would mean that neither row had read the action provider; everything below
    // dereferences the pointer.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->qrCodes, 1);
    EXPECT_EQ(action->files, 1);

    // An answer of nullopt stands for a dismissed dialog; the two lists are the calls expected
    // from that answer.
    struct Case
    {
        const char *name;
        std::optional<QList<UrlEntry>> answer;
        QList<QStringList> single;
        QList<QStringList> batches;
    };
    const UrlEntry one{.ageSecretKey = QStringLiteral("AGE-KEY"), .label = QStringLiteral("Home"),
                       .url = QStringLiteral("https://known.example/")};
    const UrlEntry bare{.url = QStringLiteral("https://new.example/")};
    const UrlEntry share{.url = QStringLiteral("ss://YWVzOnBhc3M@1.2.3.4:1#n")};
    // The number of entries picks the route: one entry goes to the single command with its label
    // and key, two go to the batch command as bare URLs. The already stored link is still passed
    // on when the dialog returns it, because skipping happens inside the dialog.
    const Case cases[] = {
        {"cancelled", std::nullopt, {}, {}},
        {"one named link, already stored", QList<UrlEntry>{one},
         {{QStringLiteral("https://known.example/"), QStringLiteral("Home"), QStringLiteral("AGE-KEY")}}, {}},
        {"a batch of one", QList<UrlEntry>{bare}, {{QStringLiteral("https://new.example/"), QString(), QString()}}, {}},
        {"a batch of several", QList<UrlEntry>{bare, share}, {},
         {{QStringLiteral("https://new.example/"), QStringLiteral("ss://YWVzOnBhc3M@1.2.3.4:1#n")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass, so a case is compared with its own calls only.
        action->single.clear();
        action->batches.clear();
        // An empty any is the dismissal; otherwise it carries the list of entries as the dialog's
        // result.
        answers.answers = {c.answer ? std::any(*c.answer) : std::any()};
        awaitTask(view->addFromLinks());
        EXPECT_EQ(action->single, c.single);
        EXPECT_EQ(action->batches, c.batches);
    }
    ASSERT_EQ(answers.asked().size(), qsizetype(std::size(cases)));
    EXPECT_EQ(answers.asked().last().title, QStringLiteral("Import from link"));

    // The dialog knows the stored links: pasted in a batch, a stored one is
    // skipped.
    action->batches.clear();
    // Not awaited yet: the command cannot finish until the dialog is popped further down.
    QCoro::Task<> adding = view->addFromLinks();
    ASSERT_TRUE(spinUntil([&] { return answers.open() != nullptr; }));
    auto *dialog = dynamic_cast<NamedUrlDialog *>(answers.open());
    ASSERT_NE(dialog, nullptr);
    dialog->batchField()->setText(QStringLiteral("https://known.example/\nhttps://other.example/"));
    dialog->toggleBatch();
    // Two lines were pasted and one matches the stored profile 1, so one is skipped and only
    // other.example remains.
    ASSERT_TRUE(spinUntil([&] { return dialog->parsed() && dialog->parsed()->skipped == 1; }));
    EXPECT_EQ(dialog->parsed()->entries, QStringList{QStringLiteral("https://other.example/")});
    // Popped without a result, which the command takes as a cancel, so no batch is recorded
    // despite the parsed entry.
    popDialog(dialog);
    // Finishes the command while the view still exists, and before the check that it added
    // nothing.
    awaitTask(std::move(adding));
    EXPECT_TRUE(action->batches.isEmpty());
}

// Ids start at 1 and match the number in the label, so a low id lies near the top of the grid and
// a high one far down.
QList<Profile> many(int count)
{
    QList<Profile> profiles;
    for (int i = 0; i < count; ++i)
        profiles.append(make(i + 1, ProfileType::file, QStringLiteral("Profile %1").arg(i + 1)));
    return profiles;
}

// A page of 30 cards, ready to be measured once the constructor returns: the grid is filled, the
// scroll position is attached and, on an active page, the reveal has been decided.
struct RevealScene
{
    RevealScene(std::optional<qint64> current, bool active)
        : scene(QStringLiteral("profiles"),
                {.overrides = {profilesStateProvider.overrideWithValue(
                    ProfilesState{.profiles = many(30), .currentProfileId = current})}})
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        auto *host = new ui::View;
        // Attached before the page is built, so the page meets the requested activity from its
        // start.
        activity = new ui::PageActivityScope(host, active);
        navigator = new ui::Navigator(host);
        scene.mount(host, QSize(400, 600));
        // Must follow the mount, which gives the host its size; the navigator takes its geometry
        // from that.
        navigator->setGeometry(host->rect());
        page = makeScreen<ProfilesView>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        // The grid holds every card and its scroll position is attached.
        EXPECT_TRUE(spinUntil([&] {
            drain();
            return page->grid()->items().size() == 30 && !page->scrollController()->positions().empty();
        }));
        // An inactive page is not waited for, since its reveal is expected to stay pending and the
        // wait would run out.
        if (active)
            EXPECT_TRUE(spinUntil([&] {
                drain();
                return page->hasRevealed();
            }));
        drain();
    }

    // Delivers what is posted now and runs the frames it starts: the
    // barrier before a check that nothing moved.
    void drain()
    {
        scene.settle();
        EXPECT_TRUE(profilestest::deliverPosted());
        scene.settle();
    }

    // Needs an attached scroll position, which the constructor waits for.
    [[nodiscard]] double offset() const { return page->scrollController()->position()->pixels(); }

    // Declared first and so destroyed last; the pointers below only borrow widgets living in its
    // tree.
    ScreenScene scene;
    ui::PageActivityScope *activity = nullptr;
    ui::Navigator *navigator = nullptr;
    ProfilesView *page = nullptr;
};

TEST(ProfilesReveal, JumpsOnceToACurrentCardOutOfViewAndWaitsForTheActivePage)
{
    // The offset outlives a page, so a value left by another test would move the starting point.
    PageStorage::global().setOffset(ProfilesView::kStorageKey, 0);
    {
        RevealScene visible(2, true);
        // True although nothing scrolled: the flag says that the reveal was dealt with, not that a
        // jump took place.
        EXPECT_TRUE(visible.page->hasRevealed());
        EXPECT_EQ(visible.offset(), 0);
    }
    {
        RevealScene far(25, true);
        EXPECT_TRUE(far.page->hasRevealed());
        const double jumped = far.offset();
        EXPECT_GT(jumped, 0);
        // The card's row lies in the viewport.
        ProfileItem *item = far.page->itemOf(25);
        ASSERT_NE(item, nullptr);
        // The card's rectangle in scroll view coordinates; contains() then demands the whole card,
        // not just an edge.
        const QRect inView = QRect(item->mapTo(far.page->scrollView(), QPoint()), item->size());
        EXPECT_TRUE(far.page->scrollView()->rect().contains(inView)) << inView.y();
        // Once only: scrolled away, nothing brings it back.
        far.page->scrollController()->position()->jumpTo(0);
        // Gives a second reveal, if one were queued, the chance to run before the offset is
        // checked.
        far.drain();
        EXPECT_EQ(far.offset(), 0);
    }
    {
        RevealScene inactive(25, false);
        EXPECT_FALSE(inactive.page->hasRevealed());
        EXPECT_EQ(inactive.offset(), 0);
        // Activating the page releases the pending reveal; the jump is then awaited, as it may
        // need several rounds of the event loop.
        inactive.activity->setValue(true);
        EXPECT_TRUE(spinUntil([&] {
            inactive.drain();
            return inactive.page->hasRevealed();
        }));
        EXPECT_GT(inactive.offset(), 0);
    }
}

TEST(ProfilesReveal, TheGridComesBackWhereItWasLeft)
{
    PageStorage::global().setOffset(ProfilesView::kStorageKey, 0);
    {
        // Without a current profile there is no card to jump to, so the offset depends on the
        // scrolling and the storage alone.
        RevealScene first(std::nullopt, true);
        first.page->scrollController()->position()->jumpTo(300);
        // Polled, because the offset may reach the storage later than the jump.
        EXPECT_TRUE(spinUntil([&] {
            first.drain();
            return PageStorage::global().offset(ProfilesView::kStorageKey) == 300;
        }));
    }
    // Checked again after the page is gone, since tearing it down must not overwrite the stored
    // offset.
    EXPECT_EQ(PageStorage::global().offset(ProfilesView::kStorageKey), 300);
    {
        RevealScene again(std::nullopt, true);
        EXPECT_EQ(again.offset(), 300);
    }
    // Puts the shared offset back to the top for whatever runs next in this process.
    PageStorage::global().setOffset(ProfilesView::kStorageKey, 0);
}

} // namespace profilecommandstest
