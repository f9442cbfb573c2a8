#pragma once

// The hot keys page: an introduction card, then the twelve actions in four
// sections, each row showing its binding and registration failure. A tap
// opens the recorder; what it answers is saved through the settings action
// (the combination moves from any other action).

#include "app/views/hotkey/hotkey_content.h"
#include "app/views/hotkey/hotkey_recorder.h"

#include "app/shell/screen.h"

#include <QCoroTask>
#include <QPointer>

#include <map>

class HotKeyRow;

class HotKeyView : public Screen
{
    Q_OBJECT

public:
    explicit HotKeyView(QWidget *parent = nullptr);

    [[nodiscard]] HotKeyRow *row(HotAction action) const;
    // The recorder open now; null while none is.
    [[nodiscard]] HotKeyRecorder *recorder() const { return _recorder; }
    // Opens the recorder of `action`, as a tap on its row does.
    void record(HotAction action);

private:
    QCoro::Task<> runRecorder(HotAction action);

    std::map<HotAction, HotKeyRow *> _rows;
    HotKeyPageContent _content;
    QPointer<HotKeyRecorder> _recorder;
};
