/*
 * Lays out the rows once from the fixed sections and lets cell watches bring every later change
 * in. Each row has a watch of its own, while another keeps the page's list of bindings, which is
 * read when a recorder opens. A tap goes through `record` into a coroutine that shows the dialog
 * and waits for its answer; Remove on a row saves straight away without a dialog.
 */
#include "app/views/hotkey/hotkey_view.h"

#include "app/icons/glyph_icon.h"
#include "app/icons/tools_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/settings_action.h"
#include "app/views/hotkey/hotkey_recorder.h"
#include "app/views/hotkey/hotkey_row.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/look/look_styles.h"

#include <QPointer>
#include <QVBoxLayout>

HotKeyView::HotKeyView(QWidget *parent)
    : Screen(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 20)});
    column->add(generateSectionV3({new DecorationListItem(
        {.title = new RowText(texts.hotkeyDesc(), &BuildContextExtension::listSubtitleStyle),
         .leading = new GlyphIcon(nullptr, toolsglyphs::keyboard()),
         .readOnly = true})}));
    for (const HotKeySection &section : hotKeySections()) {
        QList<QWidget *> rows;
        for (const HotAction hotAction : section.actions) {
            auto *row = new HotKeyRow({.action = hotAction},
                                      {.onTap = [this, hotAction] { record(hotAction); },
                                       .onRemove = [this, hotAction] {
                                           // Only the action is named and the rest keeps its
                                           // defaults: saving that clears the binding.
                                           action(settingsActionProvider)->saveHotKeyBinding({.action = hotAction});
                                       }});
            _rows[hotAction] = row;
            rows.append(row);
        }
        column->add(generateSectionV3(rows, section.title));
    }

    auto *body = new ScrollView;
    body->setWidget(column);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new BaseScaffold(this, texts.hotkeyManagement(), new AppBarClearance(nullptr, body)));

    watch().part([this](cells::Ref &ref) { _content = hotKeyPageContent(ref); });
    for (const auto &entry : _rows) {
        // Row and action are captured by value, since `entry` ends with the loop while the watch
        // runs again later.
        watch().part([row = entry.second, hotAction = entry.first](cells::Ref &ref) {
            row->setContent(hotKeyRowContent(ref, hotAction));
        });
    }
}

HotKeyRow *HotKeyView::row(HotAction action) const
{
    const auto found = _rows.find(action);
    return found == _rows.end() ? nullptr : found->second;
}

void HotKeyView::record(HotAction action)
{
    // One recorder at a time. The guarded pointer turns null by itself when the dialog is deleted,
    // so no path has to reset it.
    if (_recorder)
        return;
    cells::spawn(runRecorder(action), QStringLiteral("record hot key"));
}

QCoro::Task<> HotKeyView::runRecorder(HotAction hotAction)
{
    const std::shared_ptr<SettingsAction> settings = action(settingsActionProvider);
    // Stays as it is when the list has no entry for the action, so the recorder still knows what
    // it records for.
    HotKeyAction binding{.action = hotAction};
    for (const HotKeyAction &entry : _content.bindings) {
        if (entry.action == hotAction)
            binding = entry;
    }
    // The callback holds the settings action, not the page, so the recording flag can still be
    // lowered after the page is gone.
    auto *recorder = new HotKeyRecorder(binding, _content.bindings,
                                        [settings](bool recording) { settings->setHotKeyRecording(recording); });
    _recorder = recorder;
    QPointer<HotKeyRecorder> open(recorder);
    QCoro::Task<std::optional<HotKeyAction>> showing = showCommonDialog<HotKeyAction>(recorder, this);
    const std::optional<HotKeyAction> answer = co_await std::move(showing);
    // The page or the dialog may have been deleted during the wait, so from here on only locals
    // are used. When the dialog has stopped itself already, this call does nothing.
    if (open)
        open->stop();
    if (answer)
        settings->saveHotKeyBinding(*answer);
}
