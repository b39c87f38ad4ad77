/*
 * Makes a context current only when it is not current already, and remembers the previous context
 * and surface so the destructor can restore them. The switched flag records whether there is
 * anything to undo.
 */
#include "core/ScopedContextCurrent.h"

#include <QDebug>
#include <QOpenGLContext>

ScopedContextCurrent::ScopedContextCurrent(QOpenGLContext* context, QSurface* surface)
    : context(context)
{
    if (!context || QOpenGLContext::currentContext() == context)
        return;
    previousContext = QOpenGLContext::currentContext();
    previousSurface = previousContext ? previousContext->surface() : nullptr;
    // A null context, an already-current context, a missing surface or a failed makeCurrent all
    // leave switched false, so the destructor then does nothing.
    if (!surface || !context->makeCurrent(surface)) {
        qWarning() << "could not make the OpenGL context current";
        return;
    }
    switched = true;
}

ScopedContextCurrent::~ScopedContextCurrent()
{
    if (!switched)
        return;
    if (previousContext && previousSurface)
        previousContext->makeCurrent(previousSurface);
    else
        context->doneCurrent();
}

bool ScopedContextCurrent::isCurrent() const
{
    return context && QOpenGLContext::currentContext() == context;
}
