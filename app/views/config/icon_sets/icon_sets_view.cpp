#include "app/views/config/icon_sets/icon_sets_view.h"

#include "app/common/system/picker.h"
#include "app/l10n/l10n.h"
#include "app/actions/icon_sets_action.h"
#include "app/providers/dialogs.h"
#include "app/state/global_state.h"
#include "app/views/config/icon_sets/icon_set_preview_view.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/resource_list_view.h"
#include "app/widgets/navigation/widgets_navigation.h"

#include "platform/cells/task.h"

#include <QPointer>
#include <QStringDecoder>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> pushIconSetPage(QPointer<QWidget> context, QWidget *page)
{
    if (!context) {
        delete page;
        co_return;
    }
    auto pushing = BaseNavigator::push<bool>(context, page);
    const std::optional<bool> ignored = co_await std::move(pushing);
    (void)ignored;
}

// The import of a file's text, as a task for the page's run.
QCoro::Task<IconSet> importIconSetText(std::shared_ptr<IconSetsAction> sets, QString fileName, QString text)
{
    co_return sets->importContent(fileName, text);
}

} // namespace

IconSetsView::IconSetsView(QWidget *parent)
    : Screen(parent)
{
    _view = new ResourceListView(
        {.onAdd = [this](const QString &entry) { add(entry); },
         .onTap = [this](qint64 id) { tap(id); },
         .onMenu = [this](qint64 id, const QString &entry) { menu(id, entry); },
         .onReorder = [this](int from, int to) { action(iconSetsActionProvider)->reorder(from, to); }},
        this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_view);
    watch().part([this](cells::Ref &ref) {
        watchLanguage(ref);
        _content = iconsetspage::iconSetsContent(ref);
        _view->setContent(iconsetspage::listContent(_content, currentAppLocalizations()));
    });
}

LoadingRunOptions IconSetsView::runOptions(std::optional<QString> title)
{
    return {.title = std::move(title), .cells = &container()};
}

std::optional<IconSet> IconSetsView::setOf(qint64 id) const
{
    for (const IconSet &set : _content.sets) {
        if (set.id == id)
            return set;
    }
    return std::nullopt;
}

void IconSetsView::add(const QString &entry)
{
    if (entry == QLatin1String(iconsetspage::entry::importUrl))
        cells::spawn(importFromUrl(), u"importing an icon set from a URL"_s);
    else if (entry == QLatin1String(iconsetspage::entry::importFile))
        cells::spawn(importFromFile(), u"importing an icon set file"_s);
}

void IconSetsView::tap(qint64 id)
{
    if (setOf(id))
        openPreview(id);
}

void IconSetsView::menu(qint64 id, const QString &entry)
{
    const std::optional<IconSet> set = setOf(id);
    if (!set)
        return;
    if (entry == QLatin1String(iconsetspage::entry::sync))
        cells::spawn(sync(*set), u"syncing an icon set"_s);
    else if (entry == QLatin1String(iconsetspage::entry::options))
        cells::spawn(editOptions(*set), u"icon set options"_s);
    else if (entry == QLatin1String(iconsetspage::entry::remove))
        cells::spawn(remove(*set), u"deleting an icon set"_s);
}

QCoro::Task<> IconSetsView::sync(IconSet set)
{
    std::shared_ptr<IconSetsAction> sets = action(iconSetsActionProvider);
    auto running = globalState().loadingRun([sets, set] { return sets->sync(set); }, LoadingTag::iconSets,
                                            runOptions(set.name));
    const std::optional<IconSet> synced = co_await std::move(running);
    (void)synced;
}

QCoro::Task<> IconSetsView::importFromUrl()
{
    QPointer<IconSetsView> self(this);
    auto asking = dialogs().showNamedUrlInput(currentAppLocalizations().importUrl());
    const std::optional<UrlEntry> entry = co_await std::move(asking);
    if (!self || !entry)
        co_return;
    std::shared_ptr<IconSetsAction> sets = self->action(iconSetsActionProvider);
    auto running = globalState().loadingRun(
        [sets, url = entry->url, name = entry->label] { return sets->importUrl(url, name); }, LoadingTag::iconSets,
        self->runOptions(std::nullopt));
    const std::optional<IconSet> imported = co_await std::move(running);
    (void)imported;
}

QCoro::Task<> IconSetsView::importFromFile()
{
    QPointer<IconSetsView> self(this);
    auto pick = []() -> QCoro::Task<std::optional<std::pair<QString, QByteArray>>> {
        const std::optional<PickedFile> file = co_await picker().pickerFile();
        if (!file)
            co_return std::nullopt;
        QByteArray bytes = co_await file->readBytes();
        co_return std::pair(file->name, std::move(bytes));
    };
    auto picking = globalState().safeRun(pick);
    const std::optional<std::optional<std::pair<QString, QByteArray>>> picked = co_await std::move(picking);
    if (!self || !picked || !*picked)
        co_return;
    // Malformed sequences become replacement characters, not a refusal.
    const QString text = QString::fromUtf8((*picked)->second);
    std::shared_ptr<IconSetsAction> sets = self->action(iconSetsActionProvider);
    auto running = globalState().loadingRun(
        [sets, name = (*picked)->first, text] { return importIconSetText(sets, name, text); }, LoadingTag::iconSets,
        self->runOptions(std::nullopt));
    const std::optional<IconSet> imported = co_await std::move(running);
    (void)imported;
}

QCoro::Task<> IconSetsView::editOptions(IconSet set)
{
    QPointer<IconSetsView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    std::shared_ptr<IconSetsAction> sets = action(iconSetsActionProvider);
    if (set.isRemote()) {
        auto asking = dialogs().showNamedUrlInput(texts.options(), set.name, set.url);
        const std::optional<UrlEntry> entry = co_await std::move(asking);
        if (!self || !entry)
            co_return;
        const auto change = iconsetspage::remoteOptions(set, entry->label, entry->url);
        if (const auto *rename = std::get_if<iconsetspage::Rename>(&change)) {
            sets->rename(set, rename->name);
            co_return;
        }
        const IconSet changed = std::get<iconsetspage::Resync>(change).set;
        auto running = globalState().loadingRun([sets, changed] { return sets->sync(changed); },
                                                LoadingTag::iconSets, self->runOptions(changed.name));
        const std::optional<IconSet> synced = co_await std::move(running);
        (void)synced;
        co_return;
    }
    auto *dialog = new InputDialog(
        {.title = texts.options(),
         .value = set.name,
         .label = texts.name(),
         .validator = [](const QString &text) { return iconsetspage::validateName(text, currentAppLocalizations()); },
         .maxLength = iconsetspage::kNameLimit});
    auto showing = showCommonDialog<QString>(dialog, this);
    const std::optional<QString> entered = co_await std::move(showing);
    if (!self || !entered || entered->trimmed().isEmpty())
        co_return;
    sets->rename(set, entered->trimmed());
}

QCoro::Task<> IconSetsView::remove(IconSet set)
{
    QPointer<IconSetsView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    auto asking = dialogs().showMessage(
        MessageDialog{.text = iconsetspage::deleteQuestion(set, texts), .title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asking);
    if (!self || answer != true)
        co_return;
    self->action(iconSetsActionProvider)->remove(set.id);
}

void IconSetsView::openPreview(qint64 id)
{
    // Made under the page, so that it watches the same container.
    auto *page = makeScreen<IconSetPreviewView>(id, this);
    cells::spawn(pushIconSetPage(this, page), u"icon set preview"_s);
}
