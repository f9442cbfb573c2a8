/*
 * Hosts the hot-key state in a widget and feeds it the window's two shortcuts. The constructor
 * lays out the child, creates the shortcuts and then starts the state; the destructor disposes of
 * it first, while the child still exists.
 */
#include "app/manager/hot_key_manager.h"

#include "app/common/input/shortcut_labels.h"

#include "platform/cells/errors.h"

#include <QShortcut>
#include <QVBoxLayout>

HotKeyManager::HotKeyManager(cells::ProviderContainer &container, std::shared_ptr<HotKeyManagerActions> actions,
                             QWidget *child, QWidget *parent, HotKeyLibrary library)
    : QWidget(parent)
    , _state(HotKeyManagerState::create(container, std::move(actions), std::move(library)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    buildCloseShortcuts();
    _state->setUp();
}

// The listener ends before the child goes.
HotKeyManager::~HotKeyManager()
{
    _state->dispose();
}

// Active while the window holding the manager is the active one, in safe
// mode too; a held key repeats.
void HotKeyManager::buildCloseShortcuts()
{
    // A weak pointer, so that the shortcut handlers do not keep the state alive; once it is gone,
    // a key press does nothing.
    const std::weak_ptr<HotKeyManagerState> weak = _state;
    auto *close = new QShortcut(controlSingleActivator(Qt::Key_W), this);
    // Window scope lets the shortcut work whichever widget of the window has the focus.
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, cells::guarded(QStringLiteral("close window"), [weak] {
                if (const auto state = weak.lock())
                    state->closeWindow();
            }));
    auto *back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, cells::guarded(QStringLiteral("escape back"), [weak] {
                if (const auto state = weak.lock())
                    state->escapeBack();
            }));
}
