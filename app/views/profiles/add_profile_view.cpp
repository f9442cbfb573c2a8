/*
 * Offers the ways to add a profile and runs the one tapped. The page is opened from the outermost
 * page, as a full page or a side sheet, and the view keeps weak pointers to both its sheet and the
 * widget that asked for it. QR code and file go straight to the profiles action, links pass
 * through a dialog first, and a custom profile moves on to another page, which may mean closing
 * this sheet before. Since dialogs and closing take time, the coroutines copy what they need into
 * locals before they wait.
 */
#include "app/views/profiles/add_profile_view.h"

#include "app/common/tasks/timing.h"
#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/actions/profiles_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/icons/profile_glyphs.h"
#include "app/shell/navigation/routes.h"
#include "app/views/profiles/profiles_content.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "platform/cells/task.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace addprofile {

ListItem *rowOf(const Glyph &glyph, const QString &title, const QString &description, std::function<void()> onTap)
{
    ListItemContent content;
    content.leading = new GlyphIcon(nullptr, glyph);
    content.title = RowText::title(title);
    content.subtitle = RowText::subtitle(description);
    content.onTap = std::move(onTap);
    return new ListItem(std::move(content));
}

// The outermost page above `context`: the one whose navigator is the root.
QWidget *rootPageOf(QWidget *context)
{
    QWidget *page = context;
    for (QWidget *w = context; w; w = w->parentWidget())
        if (qobject_cast<ui::Navigator *>(w->parentWidget()))
            page = w;
    return page;
}

bool isShown(const QPointer<QWidget> &widget)
{
    return widget && widget->isVisible();
}

// The page frame of the sheet, holding the view.
class AddProfileSheet final : public ui::View
{
public:
    // The sheet passes itself to the view, which later needs it to find the route to close.
    // `caller` is the widget the page was opened from, not the parent.
    AddProfileSheet(QWidget *caller, bool fullPage, QWidget *parent)
        : View(parent)
    {
        auto *view = makeScreen<AddProfileView>(this, caller, fullPage);
        CommonScaffoldContent frame;
        frame.title = currentAppLocalizations().addProfile();
        _scaffold = new CommonScaffold(this, view, std::move(frame));
    }

protected:
    // The scaffold is in no layout, so it gets its size here.
    void resizeEvent(QResizeEvent *) override { _scaffold->setGeometry(rect()); }

private:
    CommonScaffold *_scaffold;
};

} // namespace addprofile

using namespace addprofile;

AddProfileView::AddProfileView(QWidget *sheet, QWidget *caller, bool fullPage, QWidget *parent)
    : Screen(parent)
    , _sheet(sheet)
    , _caller(caller)
    , _fullPage(fullPage)
    , _column(new QWidget(this))
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The taps go through a weak pointer, so one that arrives after the view is deleted does
    // nothing.
    const QPointer<AddProfileView> self(this);
    _rows = {
        rowOf(profileglyphs::qrcode(), texts.qrcode(), texts.qrcodeDesc(), [self] {
            if (self)
                self->addFromQrCode();
        }),
        rowOf(profileglyphs::file(), texts.file(), texts.fileDesc(), [self] {
            if (self)
                self->addFromFile();
        }),
        rowOf(profileglyphs::link(), texts.link(), texts.linkDesc(), [self] {
            if (self)
                cells::spawn(self->addFromLinks(), QStringLiteral("add profile from links"));
        }),
        rowOf(profileglyphs::custom(), texts.customProfile(), texts.customProfileDesc(), [self] {
            if (self)
                cells::spawn(self->toAddCustom(), QStringLiteral("add custom profile"));
        }),
    };
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (ListItem *row : std::as_const(_rows))
        column->addWidget(row);
    column->addStretch(1);
}

// Registers the watch a single time. It is called on every show and again before the link dialog,
// and without the flag each call would add another watch.
void AddProfileView::watchContent()
{
    if (_watching)
        return;
    _watching = true;
    watch().part([this](cells::Ref &ref) { _content = addProfileContent(ref); });
}

void AddProfileView::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    watchContent();
}

void AddProfileView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The rows start below the padding at the top: in a view 800 high with a padding of 56, the
    // column begins at 56 and is 744 high.
    const int top = qRound(ui::contentTopPadding(this));
    _column->setGeometry(rect().adjusted(0, top, 0, 0));
}

void AddProfileView::addFromQrCode()
{
    cells::spawn(action(profilesActionProvider)->addProfileFormQrCode(), QStringLiteral("add profile from QR code"));
}

void AddProfileView::addFromFile()
{
    cells::spawn(action(profilesActionProvider)->addProfileFormFile(), QStringLiteral("add profile from file"));
}

NamedUrlsInput addProfileLinkInput(QSet<QString> knownLinks)
{
    const AppLocalizations &texts = currentAppLocalizations();
    NamedUrlsInput input;
    input.title = texts.importFromLink();
    input.existingUrls = std::move(knownLinks);
    input.urlLabel = texts.link();
    input.batchTip = texts.batchLinkInputTip();
    input.withAgeSecretKey = true;
    // Looks the texts up on each check, so the message follows the language in use then.
    input.urlValidator = [](const QString &text) { return checkProfileLink(currentAppLocalizations(), text); };
    return input;
}

QCoro::Task<> AddProfileView::addFromLinks()
{
    // Makes sure the known links are watched even if the view was never shown.
    watchContent();
    // Fetched before the dialog opens and held by shared pointer: after the wait nothing of the
    // view is used.
    const std::shared_ptr<ProfilesAction> profiles = action(profilesActionProvider);
    const std::optional<QList<UrlEntry>> entries =
        co_await showNamedUrlsDialog(addProfileLinkInput(_content.knownLinks));
    // No value and an empty list both end here without adding anything.
    if (!entries || entries->isEmpty())
        co_return;
    // A single link keeps its label and age key; from two links on, only the URLs are handed over,
    // as one batch.
    if (entries->size() == 1) {
        const UrlEntry &entry = entries->first();
        AddProfileFromLinkOptions options{.label = entry.label, .ageSecretKey = entry.ageSecretKey};
        co_await profiles->addProfileFromLink(entry.url, std::move(options));
        co_return;
    }
    QStringList links;
    for (const UrlEntry &entry : *entries)
        links.append(entry.url);
    co_await profiles->addProfilesFromLinks(std::move(links));
}

QCoro::Task<> AddProfileView::toAddCustom()
{
    const QString label = currentAppLocalizations().unnamed();
    // Closing the sheet can delete this view, so the label and both pointers are copied into the
    // coroutine before the pop.
    const QPointer<QWidget> caller = _caller;
    const QPointer<QWidget> sheet = _sheet ? _sheet : QPointer<QWidget>(this);
    // A full page stays open and the next page goes on top of it. The same way is taken when the
    // caller is gone or hidden, as there is nothing to return to.
    if (_fullPage || !isShown(caller)) {
        routes::addCustomProfile(sheet, label, true);
        co_return;
    }
    // Pops only while the sheet's route is the current one; otherwise the pop would close whatever
    // lies above it.
    if (ui::Route *route = ui::Route::of(sheet); route && route->isCurrent())
        route->navigator()->pop();
    // The custom page opens from the caller, so its route has to come to rest first.
    co_await ui::whenRouteSettled(caller);
    co_await sleepFor(kCustomDelay);
    // Checked again because the caller may have been closed or hidden during the two waits; then
    // no page opens.
    if (isShown(caller))
        routes::addCustomProfile(caller, label, false);
}

QCoro::Task<> showAddProfilePage(QWidget *context)
{
    const QPointer<QWidget> caller(context);
    QWidget *root = rootPageOf(context);
    // The same choice showExtend makes: a page on the narrow layout.
    const bool fullPage = ui::isMobileView(root);
    // The builder captures the weak `caller` and the layout choice made above, so the view's idea
    // of being a full page stays fixed even if the window is resized later.
    auto showing = showExtend<bool>(root, [caller, fullPage](QWidget *parent) {
        return new AddProfileSheet(caller, fullPage, parent);
    });
    co_await std::move(showing);
}
