/*
 * Opens a YAML editor over the current sheet and decides, when the user leaves it, whether it may
 * close. Each attempt to leave runs the pop handler, which applies the changed text and, if that
 * fails, asks whether to discard the changes.
 */
#include "app/views/profiles/custom/custom_quick_edit.h"

#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/records/format_exception.h"
#include "app/foundation/text/common_print.h"
#include "app/l10n/l10n.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/navigation/widgets_navigation.h"
#include "app/widgets/sheets/sheet_navigator.h"
#include "platform/ui/route/navigator.h"

#include <optional>

// Gives true when the editor may close. The arguments are taken by value because the coroutine
// keeps using them after it suspends, when references could already dangle.
QCoro::Task<bool> customQuickEditPop(QuickEditApply apply, QString startText, QString invalidText, QString text)
{
    // Unchanged text is never applied, so just looking writes nothing.
    if (text == startText)
        co_return true;
    QString failure;
    try {
        co_await apply(text);
        co_return true;
    } catch (const QuickEditCancelled &) {
        // A cancelled apply keeps the editor open without showing a failure.
        co_return false;
    } catch (const YamlException &) {
        failure = invalidText;
    } catch (const FormatException &) {
        failure = invalidText;
    } catch (const std::exception &error) {
        // Other errors show their own message; the general handler stands last so that it can't
        // catch the parse errors first.
        failure = compactError(error);
    }
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog dialog{.text = failure + QStringLiteral("\n\n") + texts.discardChanges(),
                         .title = texts.tip(),
                         .confirmText = std::nullopt,
                         .cancelText = std::nullopt,
                         .cancelable = true,
                         .dismissible = true,
                         .spans = std::nullopt};
    // The question is asked after the try block since co_await isn't allowed inside a catch
    // handler. A dialog closed without an answer counts as false, so the edited text is kept.
    const std::optional<bool> answer = co_await showMessageDialog(std::move(dialog));
    co_return answer.value_or(false);
}

QCoro::Task<> showCustomQuickEdit(QWidget *context, QuickEditApply apply, QString text, QString invalidText,
                                  EditorSchema schema, QString title)
{
    auto *editor = makeScreen<EditorPage>(EditorPageParams{
        .title = std::move(title),
        .content = text,
        .loader = {},
        .language = Language::yaml,
        .titleEditable = false,
        .onSave = {},
        .onPop = [apply = std::move(apply), start = text,
                  invalid = std::move(invalidText)](QWidget *, const QString &, const QString &edited) {
            // The captures are copied on each call, not moved, so a refused attempt leaves them
            // intact for the next one.
            return customQuickEditPop(apply, start, invalid, edited);
        },
        .readOnly = false,
        .schema = schema},
        // Under the context until the route takes it: its cells are the
        // context's.
        context);
    ui::Navigator &navigator = sheetNavigatorOf(context);
    std::unique_ptr<ui::Route> route = BaseNavigator::routeOf(context, editor);
    (void)co_await navigator.push<bool>(std::move(route));
}
