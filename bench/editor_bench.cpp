// Opening a 50,000-line YAML profile in the code view (the editor made after
// its start-up check, the text loaded, the rope built, the styles applied
// and the first paint) against a bare QsciScintilla with the same lexer
// given the same text and painted once, in one run, as a ratio.

#include "app/editor/editor_view.h"
#include "packages/tenlow/tenlow_lib.h"

#include "bench/helpers/gui_bench_main.h"
#include "bench/side_by_side.h"

#include <Qsci/qscilexeryaml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QEventLoop>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace editorbench {

QString profileText()
{
    QString text;
    text.reserve(2'000'000);
    text += QStringLiteral("mixed-port: 7890\nallow-lan: true\nmode: rule\nproxies:\n");
    int line = 4;
    for (int i = 0; line < 50'000; ++i) {
        text += QStringLiteral("  - name: \"proxy-%1\"\n    type: ss\n    server: 198.51.100.%2\n    port: %3\n"
                               "    cipher: aes-128-gcm  # %4\n")
                    .arg(i)
                    .arg(i % 250)
                    .arg(8000 + i % 1000)
                    .arg(i % 7 == 0 ? QStringLiteral("fast") : QStringLiteral("spare"));
        line += 5;
    }
    return text;
}

QCoro::Task<> initialise(bool &done)
{
    co_await TenlowLib::init();
    done = true;
}

void startLibrary()
{
    if (!qEnvironmentVariableIsSet(TenlowLib::libraryVariable))
        qputenv(TenlowLib::libraryVariable, LARKMOOR_TENLOW_PATH);
    bool done = false;
    const QCoro::Task<> task = initialise(done);
    QEventLoop loop;
    while (!done)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

void openProfile(benchmark::State &state)
{
    const QString text = profileText();
    runSideBySide(
        state,
        [&text] {
            QWidget window;
            window.resize(1000, 800);
            auto *view = new EditorView({.content = text, .language = Language::yaml}, &window);
            view->resize(window.size());
            window.show();
            while (!view->hasEditor())
                QCoreApplication::processEvents();
            benchmark::DoNotOptimize(window.grab());
        },
        [&text] {
            QsciScintilla editor;
            editor.resize(1000, 800);
            QsciLexerYAML lexer;
            editor.setLexer(&lexer);
            editor.setText(text);
            editor.show();
            benchmark::DoNotOptimize(editor.grab());
        },
        "view_us", "bare_us", "view_over_bare");
}

} // namespace editorbench

BENCHMARK(editorbench::openProfile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The application lives for the whole run and ends before Qt's own statics.
int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        if (!benchhelpers::useFusion("editor_bench"))
            return false;
        editorbench::startLibrary();
        return true;
    });
}
