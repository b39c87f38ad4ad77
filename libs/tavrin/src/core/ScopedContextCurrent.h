#pragma once

class QOpenGLContext;
class QSurface;

// Makes a context current for one scope when it is not current already, and puts back whatever
// was current before. Work triggered outside a frame (file watches, reloads) runs inside one.
class ScopedContextCurrent
{
public:
    ScopedContextCurrent(QOpenGLContext* context, QSurface* surface);
    ~ScopedContextCurrent();
    ScopedContextCurrent(const ScopedContextCurrent&) = delete;
    ScopedContextCurrent& operator=(const ScopedContextCurrent&) = delete;

    bool isCurrent() const;

private:
    QOpenGLContext* context = nullptr;
    QOpenGLContext* previousContext = nullptr;
    QSurface* previousSurface = nullptr;
    bool switched = false;
};
