/*
 * Keeps a form of several pages in a sheet and decides what leaving it does. The constructor gives
 * the body its own cell container and builds the nested sheet, whose back and dismiss requests
 * both end in leave(). A watcher keeps _changed current, and pages hand in their save routine
 * through bindSave(). Leaving then asks what needs asking and closes the sheet, runs the save or
 * stays. The body may be gone after a wait on a dialog, so members are touched after one only
 * behind a QPointer check.
 */
#include "app/views/shared/form/nested_form_sheet.h"

#include "app/screen_support/page_scopes.h"
#include "app/l10n/l10n.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "platform/cells/task.h"
#include "platform/ui/scope/scope.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace form {

namespace {

// The body as its pages find it, without a dependency.
class NestedFormSheetScope final : public ui::InheritedScope<NestedFormSheetScope, NestedFormSheetBase *>
{
public:
    using InheritedScope::InheritedScope;
};

// The root page's holder: the page is made under it, so that it finds the
// nested container, the body and the profile id while it is being made
// (the sheet builds pages before placing them).
class FormPageHolder final : public ui::View
{
public:
    FormPageHolder(cells::ProviderContainer &scope, NestedFormSheetBase *body, std::optional<qint64> profileId)
    {
        cells::provideContainer(this, scope);
        new NestedFormSheetScope(this, body);
        if (profileId)
            new ProfileIdProvider(this, *profileId);
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 0, 0, 0);
    }
    void setPage(QWidget *page) { _column->addWidget(page); }

private:
    QVBoxLayout *_column;
};

} // namespace

NestedFormSheetBase::NestedFormSheetBase(cells::ProviderContainer &parent, QList<cells::Override> overrides,
                                         std::optional<qint64> profileId, std::function<bool(cells::Ref &)> changedOf,
                                         PagedSheetBuilder builder, QWidget *parentWidget)
    : Screen(parentWidget)
    , _scope(std::make_unique<cells::ProviderContainer>(parent, std::move(overrides)))
{
    cells::provideContainer(this, *_scope);
    new NestedFormSheetScope(this, this);
    if (profileId)
        new ProfileIdProvider(this, *profileId);
    PagedSheetBuilder root = [this, profileId, builder = std::move(builder)](QWidget *,
                                                                            ScrollController *controller) -> QWidget * {
        // The page gets the holder as its parent, not the widget the sheet passes in. The holder
        // has no parent of its own yet, so it must repeat what the body already provides.
        auto *holder = new FormPageHolder(*_scope, this, profileId);
        holder->setPage(builder(holder, controller));
        return holder;
    };
    _sheet = new NestedPagedSheet(
        this, std::move(root),
        [this] { cells::spawn(leave(false), u"NestedFormSheet back"_s); },
        [this](bool hasPushedPages) -> QCoro::Task<> { co_await leave(hasPushedPages); });
    // With the template's comparison the first run stores the opening value and returns false.
    // Later runs compare with it, so putting the old value back clears _changed.
    watch().part([this, changedOf = std::move(changedOf)](cells::Ref &ref) { _changed = changedOf(ref); });
}

NestedFormSheetBase::~NestedFormSheetBase() = default;

void NestedFormSheetBase::bindSave(QWidget *context, Save save)
{
    // Holder and body each install a scope with the same body pointer, so whichever is nearer
    // leads to the same _save.
    NestedFormSheetScope *scope = context ? NestedFormSheetScope::nearest(context) : nullptr;
    if (!scope)
        return;
    scope->value()->_save = std::move(save);
}

void NestedFormSheetBase::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _sheet->setGeometry(rect());
}

QSize NestedFormSheetBase::sizeHint() const
{
    return _sheet->sizeHint();
}

int NestedFormSheetBase::heightForWidth(int width) const
{
    return _sheet->heightForWidth(width);
}

void NestedFormSheetBase::close()
{
    _sheet->close();
}

QCoro::Task<> NestedFormSheetBase::leave(bool pagesOpen)
{
    // A request that arrives while a question or a save is pending is dropped, so dialogs do not
    // stack up.
    if (_busy)
        co_return;
    _busy = true;
    QPointer<NestedFormSheetBase> self(this);
    std::exception_ptr failure;
    try {
        bool go = true;
        if (pagesOpen && !_changed) {
            const AppLocalizations &texts = currentAppLocalizations();
            MessageDialog question{.text = texts.confirmExitWindow(), .title = texts.tip()};
            const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
            // A dismissed question gives an empty answer, which does not equal true either, so it
            // keeps the sheet open just as a refusal does.
            go = answer == true;
        }
        if (go && self)
            co_await self->exitStep();
    } catch (...) {
        // The failure is held until _busy is cleared. Thrown on directly, it would leave the flag
        // set and make each later leave() return at once.
        failure = std::current_exception();
    }
    if (self)
        self->_busy = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> NestedFormSheetBase::exitStep()
{
    QPointer<NestedFormSheetBase> self(this);
    if (_changed) {
        const AppLocalizations &texts = currentAppLocalizations();
        MessageDialog question{.text = texts.saveChanges(), .title = texts.tip()};
        const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
        if (!self || !answer)
            co_return;
        if (*answer) {
            if (self->_save) {
                // The copy lives in this coroutine's frame, so the callable and its captures last
                // until the save ends, even if the body is deleted or bindSave() replaces _save
                // meanwhile.
                const Save save = self->_save;
                co_await save();
            }
            co_return;
        }
    }
    if (self)
        self->close();
}

} // namespace form
