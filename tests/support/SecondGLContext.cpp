/*
 * Makes an unshared context with the default format on its own offscreen surface. After destroy
 * has dropped the context, makeCurrent reports false.
 */
#include "support/SecondGLContext.h"

#include <QSurfaceFormat>

SecondGLContext::SecondGLContext()
    : ownContext(std::make_unique<QOpenGLContext>())
{
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    ownContext->setFormat(QSurfaceFormat::defaultFormat());
    ownContext->create();
}

QOpenGLContext* SecondGLContext::context() const
{
    return ownContext.get();
}

bool SecondGLContext::makeCurrent()
{
    return ownContext && ownContext->makeCurrent(&surface);
}

void SecondGLContext::destroy()
{
    ownContext.reset();
}
