#pragma once

// The main of a benchmark that needs a QApplication for the whole run:
// offscreen unless a platform is named, an optional set-up once the
// application exists (a style, the native library), then every benchmark.

#include <QApplication>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace benchhelpers {

// `setUp` answers false to end the run with exit code 1.
inline int runWithApplication(int argc, char **argv, const std::function<bool()> &setUp = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (setUp && !setUp())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Fusion, the base style of the application; false (with a message) when
// this Qt has none.
inline bool useFusion(const char *program)
{
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion) {
        std::fprintf(stderr, "%s: no Fusion style\n", program);
        return false;
    }
    QApplication::setStyle(fusion);
    return true;
}

} // namespace benchhelpers
