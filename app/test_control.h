#pragma once

// The test-control socket of test builds (LARKMOOR_TEST_HOOKS): opened only
// when LARKMOOR_TEST_CONTROL names a path. The socket is the owner's alone
// and a peer of another user is dropped at once. Each command is one JSON
// line and gets one JSON line back, {"ok": true, "value": ...} or
// {"ok": false, "error": "..."}, from a fixed list:
//
//   {"command": "read", "cell": <name>}            a state cell as JSON
//   {"command": "call", "action": <name>, "arguments": [...]}
//   {"command": "disclaimer", "agree": <bool>}     closes the open consent page
//   {"command": "geometry", "name": <object name>} the visible widget of
//   {"command": "geometry", "label": <text>}       that object name, of that
//   {"command": "geometry", "text": <text>}        accessible name (a
//        button's label), or the text label showing that text (a message
//        dialog's), that a click at its centre reaches: {"x", "y", "width",
//        "height"} on the screen, "visible", "enabled" and "texts" (the
//        accessible names of what it shows)
//   {"command": "geometry", "card": "<group>.<proxy>"}  a painted proxy card,
//        with "selected" and "delay"
//   {"command": "geometry", "header": <group>}     a group's painted header
//   {"command": "geometry", "menuItem": <label>}   a row of the open menu
//   {"command": "quit"}                            posts a quit request
//   {"command": "trace"}                           the start-up trace
//   {"command": "frames"}                          the GUI thread's busy spans,
//        repaint times and input-to-repaint times since the last reading
//
// Nothing else is accepted.

#if defined(LARKMOOR_TEST_HOOKS)

#include <QObject>
#include <QCoroTask>
#include <QString>

class FrameTrace;
class GlobalState;
class QLocalServer;
class QLocalSocket;

class TestControl final : public QObject
{
public:
    // Null when LARKMOOR_TEST_CONTROL is unset; raises when the socket
    // cannot be opened there.
    [[nodiscard]] static TestControl *openFromEnvironment(GlobalState &state);

private:
    TestControl(GlobalState &state, const QString &path);

    void accept();
    void readLines(QLocalSocket *socket);
    [[nodiscard]] QCoro::Task<> answer(QLocalSocket *socket, QByteArray line);

    GlobalState &_state;
    QLocalServer *_server = nullptr;
    FrameTrace *_frames = nullptr;
};

#endif
