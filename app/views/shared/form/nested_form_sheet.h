#pragma once

// A sheet that edits one record across several pages inside it (a type
// picker, a member list) and asks before changes are lost.
//
// The sheet runs its pages over a nested cell container with the opener's
// overrides (as a rule the scoped editor cell of the record) and remembers
// the record as it was when the sheet opened. A form page registers its save
// routine with `NestedFormSheetBase::bindSave`; leaving then goes:
// - unchanged, no inner page: closes at once;
// - unchanged, an inner page open: "Are you sure you want to exit the
//   current window?", Confirm closes the whole sheet;
// - changed: "Save the changes?": Confirm runs the bound save (which closes
//   the sheet on success), Cancel closes without saving, dismissing stays.
// A close by the form itself (`ui::safeNestedPop` at the root after a save,
// or `close()`) asks nothing.
//
//   co_await showNestedFormSheet<Rule>(page, [](cells::Ref &ref) { return ref.watch(ruleProvider); },
//       [](QWidget *parent, ScrollController *controller) { return makeScreen<RuleForm>(parent, controller); },
//       {ruleProvider.overrideWithValue(rule)}, profileId);

#include "app/shell/screen.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/sheets/sheet.h"
#include "platform/cells_widgets/cell_watcher.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class NestedPagedSheet;

namespace form {

class NestedFormSheetBase : public Screen
{
public:
    using Save = std::function<QCoro::Task<>()>;

    // `changedOf` tells whether the record differs from its opening value
    // (the template's comparison); it runs in a part over the nested
    // container.
    NestedFormSheetBase(cells::ProviderContainer &parent, QList<cells::Override> overrides,
                        std::optional<qint64> profileId, std::function<bool(cells::Ref &)> changedOf,
                        PagedSheetBuilder builder, QWidget *parentWidget = nullptr);
    ~NestedFormSheetBase() override;

    // Stores `save` in the nearest sheet body above `context` (a later call
    // replaces it); outside a sheet it does nothing.
    static void bindSave(QWidget *context, Save save);

    [[nodiscard]] bool isChanged() const { return _changed; }
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] bool hasSave() const { return bool(_save); }
    [[nodiscard]] NestedPagedSheet *sheet() const { return _sheet; }
    [[nodiscard]] cells::ProviderContainer &scope() { return *_scope; }

    // The two requests of the sheet: back at the root page, and a dismissal
    // telling whether inner pages are open.
    QCoro::Task<> leave(bool pagesOpen);
    // Closes the whole sheet without a question.
    void close();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> exitStep();

    std::unique_ptr<cells::ProviderContainer> _scope;
    NestedPagedSheet *_sheet = nullptr;
    Save _save;
    bool _changed = false;
    bool _busy = false;
};

template <class T>
class NestedFormSheet : public NestedFormSheetBase
{
public:
    // `valueOf` gives the current record; the origin is its value when the
    // body is made.
    NestedFormSheet(cells::ProviderContainer &parent, std::function<T(cells::Ref &)> valueOf,
                    PagedSheetBuilder builder, QList<cells::Override> overrides, std::optional<qint64> profileId,
                    QWidget *parentWidget = nullptr)
        : NestedFormSheetBase(parent, std::move(overrides), profileId, changedOf(std::move(valueOf)),
                              std::move(builder), parentWidget)
    {
    }

private:
    static std::function<bool(cells::Ref &)> changedOf(std::function<T(cells::Ref &)> valueOf)
    {
        auto origin = std::make_shared<std::optional<T>>();
        return [origin, valueOf = std::move(valueOf)](cells::Ref &ref) {
            T now = valueOf(ref);
            if (!origin->has_value()) {
                *origin = std::move(now);
                return false;
            }
            return !(**origin == now);
        };
    }
};

// Opens the nested form sheet over `context`; completes when it is gone.
template <class T>
QCoro::Task<> showNestedFormSheet(QWidget *context, std::function<T(cells::Ref &)> valueOf, PagedSheetBuilder builder,
                                  QList<cells::Override> overrides, std::optional<qint64> profileId = std::nullopt)
{
    cells::ProviderContainer *parent = &cells::containerOf(context);
    SheetBuilder make = [parent, valueOf = std::move(valueOf), builder = std::move(builder),
                         overrides = std::move(overrides), profileId](QWidget *widget) -> QWidget * {
        return makeScreen<NestedFormSheet<T>>(*parent, valueOf, builder, overrides, profileId, widget);
    };
    SheetProps props{.backgroundColor = QColor(Qt::transparent), .detents = {0.5625, 0.9},
                     .transition = SheetTransition::slide};
    const std::optional<bool> done = co_await showSheet<bool>(context, std::move(make), std::move(props));
    (void)done;
}

} // namespace form
