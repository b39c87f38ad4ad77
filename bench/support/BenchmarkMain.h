#pragma once

// The main of a benchmark program: Google Benchmark reads the command line and runs what it
// selects. Widget benchmarks run under a QApplication (on the offscreen platform unless one is
// chosen); benchmarks that draw or compute on the GPU under an application with a message
// handler installed and an OpenGL context made current.

#include "support/BenchmarkGLContext.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

// 1 when the command line holds an argument Google Benchmark does not know.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline int runWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}

// `ready` gets the current context before the run (the benchmarks keep a pointer to it); 1 when
// no context can be made current.
template <typename Application>
int runGLBenchmarks(int argc, char** argv, QtMessageHandler handler,
                    const std::function<void(BenchmarkGLContext&)>& ready = {})
{
    Application application(argc, argv);
    qInstallMessageHandler(handler);
    BenchmarkGLContext context;
    if (!context.isCurrent())
        return 1;
    if (ready)
        ready(context);
    return runBenchmarks(argc, argv);
}
