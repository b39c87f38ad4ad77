#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <memory>

// A context of its own, not shared with the executable's context, on its own surface: for tests
// of what happens when the context that owns an object is not the current one, or is gone.
class SecondGLContext
{
public:
    SecondGLContext();
    SecondGLContext(const SecondGLContext&) = delete;
    SecondGLContext& operator=(const SecondGLContext&) = delete;

    QOpenGLContext* context() const;
    bool makeCurrent();
    // Ends the context before the objects made in it, as a closing window does.
    void destroy();

private:
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLContext> ownContext;
};
