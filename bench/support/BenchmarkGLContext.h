#pragma once

// Set-up shared by the benchmarks that draw or compute on the GPU: an offscreen surface with an
// OpenGL context made current on it, and a message filter that keeps per-call debug lines out of
// the report. A QGuiApplication must exist before a BenchmarkGLContext is made.

#include "core/Tavrin.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <memory>

class BenchmarkGLContext
{
public:
    BenchmarkGLContext()
    {
        surface_.create();
        current_ = context_.create() && context_.makeCurrent(&surface_);
        if (!current_)
            std::fprintf(stderr, "no OpenGL context\n");
    }

    BenchmarkGLContext(const BenchmarkGLContext&) = delete;
    BenchmarkGLContext& operator=(const BenchmarkGLContext&) = delete;

    // False when no context could be created or made current; the benchmark cannot run then.
    bool isCurrent() const { return current_; }
    QOpenGLContext* context() { return &context_; }
    QOffscreenSurface* surface() { return &surface_; }

    // A core object on this context, made current first, with the embedded shaders as shader root.
    std::unique_ptr<Tavrin> makeCore()
    {
        context_.makeCurrent(&surface_);
        auto core = std::make_unique<Tavrin>(&context_);
        core->initializeGL();
        core->setShaderPath(":/shaders");
        return core;
    }

private:
    QOffscreenSurface surface_;
    QOpenGLContext context_;
    bool current_ = false;
};

// Loaders and views log debug lines per call; they would bury the timings. Warnings still show.
inline void dropDebugMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
