/*
 * Builds a read-only YAML editor page whose text is produced on demand by a loader coroutine. The
 * loader asks the setup action for the configuration of one profile id, masks it on a worker
 * thread and only then hands it to the editor. showPreviewProfile creates the view under its
 * context, pushes it and waits until the route ends.
 */
#include "app/views/profiles/preview_profile_view.h"

#include "app/editor/editor_page.h"
#include "app/actions/setup_action.h"
#include "app/views/profiles/edit_profile_content.h"
#include "app/widgets/navigation/widgets_navigation.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

PreviewProfileView::PreviewProfileView(Profile profile, QWidget *parent)
    : Screen(parent)
{
    // The loader may run after the view is gone, so it holds a guarded pointer and a copied id
    // instead of `this` and the profile.
    QPointer<PreviewProfileView> self(this);
    const qint64 id = profile.id;
    EditorPageParams params{.title = profile.realLabel(),
                            .loader = [self, id]() -> QCoro::Task<std::optional<QString>> {
                                if (!self)
                                    co_return std::nullopt;
                                // Shows its own notice on a failure and answers "".
                                const std::shared_ptr<SetupAction> setup = self->action(setupActionProvider);
                                // Past this point the view is not touched again; the local `setup`
                                // keeps the action alive while the build is suspended.
                                const QString built = co_await setup->getProfileWithId(id);
                                // The worker captures its own copy of the text, and the editor
                                // receives nothing but the masked result.
                                QFuture<QString> masking = QtConcurrent::run(
                                    [built] { return editprofile::maskFinalConfig(built); });
                                co_return co_await masking;
                            },
                            .language = Language::yaml,
                            .readOnly = true,
                            .schema = EditorSchema::config};
    _editor = makeScreen<EditorPage>(std::move(params), this);
}

void PreviewProfileView::resizeEvent(QResizeEvent *event)
{
    // No layout manages the editor, so this is the only place that sizes it to the view.
    Screen::resizeEvent(event);
    _editor->setGeometry(rect());
}

QCoro::Task<> showPreviewProfile(QWidget *context, Profile profile)
{
    // Made under the context so that it finds the cells; the route takes it.
    auto *page = makeScreen<PreviewProfileView>(std::move(profile), context);
    // The route's bool carries no information here; awaiting it just keeps this task running until
    // the page closes.
    const std::optional<bool> ignored = co_await BaseNavigator::push<bool>(context, page);
    (void)ignored;
}
