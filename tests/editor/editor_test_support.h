#pragma once

// The code view in a screen scene: a navigator holding one page route whose
// page is the view, so that the view's route settles and its context menu
// finds a navigator. The native library is loaded unless a test runs
// without it in a fresh process.

#include "app/editor/editor_undo.h"
#include "app/editor/editor_view.h"
#include "app/editor/find_controller.h"
#include "app/editor/find_panel.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/support/screen_scene.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>

#include <memory>

namespace editortest {

struct ViewScene
{
    explicit ViewScene(EditorViewOptions options, QSize size = QSize(1000, 640),
                       colour::Brightness brightness = colour::Brightness::light, bool loadLibrary = true)
        : scene(QStringLiteral("editor"), {.brightness = brightness})
    {
        if (loadLibrary)
            tenlowtest::ensureInitialised();
        if (!options.undoController)
            options.undoController = &undo;
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        view = new EditorView(std::move(options));
        navigator->add(std::make_unique<ui::PageRoute>(view));
        scene.settle();
    }

    [[nodiscard]] QsciScintilla *editor() const { return view->editor(); }

    void settle()
    {
        QCoreApplication::processEvents();
        scene.settle();
    }

    EditorUndoController undo;
    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    EditorView *view = nullptr;
};

// Types `text` into `widget` as key presses that carry it, one character
// (or surrogate pair) a press; QTest's clicks know ASCII only.
inline void typeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() ? 2 : 1;
        const QString piece = text.mid(i, length);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, piece);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, piece);
        QCoreApplication::sendEvent(widget, &release);
        i += length - 1;
    }
}

// Sample documents of the three languages.
inline QString yamlDocument()
{
    return QStringLiteral(
        "# Larkmoor profile\n"
        "mixed-port: 7890\n"
        "allow-lan: true\n"
        "mode: rule\n"
        "log-level: info\n"
        "proxies:\n"
        "  - name: \"tokyo-01\"\n"
        "    type: ss\n"
        "    server: 203.0.113.7\n"
        "    port: 8388\n"
        "    cipher: aes-128-gcm\n"
        "    udp: false\n"
        "proxy-groups:\n"
        "  - name: Auto\n"
        "    type: url-test\n"
        "    proxies: [tokyo-01]\n"
        "    interval: 300\n"
        "rules:\n"
        "  - DOMAIN-SUFFIX,example.org,Auto\n"
        "  - MATCH,DIRECT\n");
}

inline QString jsonDocument()
{
    return QStringLiteral(
        "{\n"
        "  \"name\": \"tokyo-01\",\n"
        "  \"port\": 8388,\n"
        "  \"udp\": false,\n"
        "  \"plugin\": null,\n"
        "  \"tags\": [\"fast\", \"asia\"],\n"
        "  \"weights\": { \"latency\": 0.75, \"loss\": 2 }\n"
        "}\n");
}

inline QString scriptDocument()
{
    return QStringLiteral(
        "// Adds a fallback group in front of the rules.\n"
        "const main = (config) => {\n"
        "  const names = config.proxies.map((p) => p.name);\n"
        "  config[\"proxy-groups\"].push({ name: \"Fallback\", type: \"fallback\", proxies: names });\n"
        "  if (names.length === 0) {\n"
        "    console.log('no proxies');\n"
        "  }\n"
        "  return { ...config, rules: [\"MATCH,Fallback\", ...config.rules] };\n"
        "};\n");
}

} // namespace editortest
