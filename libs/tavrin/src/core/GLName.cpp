#include "core/GLName.h"

#include "core/ScopedContextCurrent.h"

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace {

const char* const deletionSurfaceName = "GLName deletion surface";

const char* kindName(GLName::Kind kind)
{
    switch (kind) {
    case GLName::Kind::Buffer:
        return "buffer";
    case GLName::Kind::Texture:
        return "texture";
    case GLName::Kind::VertexArray:
        return "vertex array";
    case GLName::Kind::Framebuffer:
        return "frame buffer";
    case GLName::Kind::Renderbuffer:
        return "render buffer";
    case GLName::Kind::Query:
        return "query";
    case GLName::Kind::Program:
        return "program";
    case GLName::Kind::VertexShader:
    case GLName::Kind::FragmentShader:
        return "shader";
    }
    return "object";
}

// The surface on which a context is made current to delete names while another context, or none,
// is current. One per context, made on first need and gone with the context.
QSurface* deletionSurface(QOpenGLContext* context)
{
    auto* surface = context->findChild<QOffscreenSurface*>(QLatin1String(deletionSurfaceName),
                                                            Qt::FindDirectChildrenOnly);
    if (surface)
        return surface;
    surface = new QOffscreenSurface(nullptr, context);
    surface->setObjectName(QLatin1String(deletionSurfaceName));
    surface->setFormat(context->format());
    surface->create();
    return surface;
}

GLuint generateName(QOpenGLContext* context, GLName::Kind kind)
{
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    GLuint name = 0;
    switch (kind) {
    case GLName::Kind::Buffer:
        gl->glGenBuffers(1, &name);
        break;
    case GLName::Kind::Texture:
        gl->glGenTextures(1, &name);
        break;
    case GLName::Kind::VertexArray:
        gl->glGenVertexArrays(1, &name);
        break;
    case GLName::Kind::Framebuffer:
        gl->glGenFramebuffers(1, &name);
        break;
    case GLName::Kind::Renderbuffer:
        gl->glGenRenderbuffers(1, &name);
        break;
    case GLName::Kind::Query:
        gl->glGenQueries(1, &name);
        break;
    case GLName::Kind::Program:
        name = gl->glCreateProgram();
        break;
    case GLName::Kind::VertexShader:
        name = gl->glCreateShader(GL_VERTEX_SHADER);
        break;
    case GLName::Kind::FragmentShader:
        name = gl->glCreateShader(GL_FRAGMENT_SHADER);
        break;
    }
    return name;
}

void deleteName(QOpenGLContext* context, GLName::Kind kind, GLuint name)
{
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    switch (kind) {
    case GLName::Kind::Buffer:
        gl->glDeleteBuffers(1, &name);
        break;
    case GLName::Kind::Texture:
        gl->glDeleteTextures(1, &name);
        break;
    case GLName::Kind::VertexArray:
        gl->glDeleteVertexArrays(1, &name);
        break;
    case GLName::Kind::Framebuffer:
        gl->glDeleteFramebuffers(1, &name);
        break;
    case GLName::Kind::Renderbuffer:
        gl->glDeleteRenderbuffers(1, &name);
        break;
    case GLName::Kind::Query:
        gl->glDeleteQueries(1, &name);
        break;
    case GLName::Kind::Program:
        gl->glDeleteProgram(name);
        break;
    case GLName::Kind::VertexShader:
    case GLName::Kind::FragmentShader:
        gl->glDeleteShader(name);
        break;
    }
}

} // namespace

GLName::GLName(Kind kind)
    : objectKind(kind)
    , owningContext(QOpenGLContext::currentContext())
{
    generate();
}

GLName::~GLName()
{
    reset();
}

GLName::GLName(GLName&& other) noexcept
{
    takeOver(other);
}

GLName& GLName::operator=(GLName&& other) noexcept
{
    if (this != &other) {
        reset();
        takeOver(other);
    }
    return *this;
}

GLuint GLName::id() const
{
    return name;
}

GLName::operator GLuint() const
{
    return name;
}

bool GLName::isEmpty() const
{
    return name == 0;
}

GLName::Kind GLName::kind() const
{
    return objectKind;
}

QOpenGLContext* GLName::context() const
{
    return owningContext;
}

bool GLName::isContextCurrent() const
{
    return owningContext && owningContext == QOpenGLContext::currentContext();
}

void GLName::reset()
{
    QObject::disconnect(contextEnd);
    if (name != 0)
        deleteInOwningContext();
    name = 0;
    owningContext = nullptr;
}

void GLName::generate()
{
    if (!owningContext) {
        qWarning() << "cannot make an OpenGL" << kindName(objectKind) << "without a current context";
        return;
    }
    name = generateName(owningContext, objectKind);
    if (name == 0) {
        qWarning() << "the driver made no OpenGL" << kindName(objectKind);
        owningContext = nullptr;
        return;
    }
    watchContext();
}

void GLName::deleteInOwningContext()
{
    const bool owningIsCurrent = QOpenGLContext::currentContext() == owningContext;
    ScopedContextCurrent current(owningContext, owningIsCurrent ? nullptr : deletionSurface(owningContext));
    if (!current.isCurrent()) {
        qWarning() << "OpenGL" << kindName(objectKind) << name << "left undeleted: its context cannot be made current";
        return;
    }
    deleteName(owningContext, objectKind, name);
}

void GLName::takeOver(GLName& other)
{
    QObject::disconnect(other.contextEnd);
    objectKind = other.objectKind;
    name = other.name;
    owningContext = other.owningContext;
    other.name = 0;
    other.owningContext = nullptr;
    if (name != 0)
        watchContext();
}

// Qt asks for a direct connection when the context is to be made current in the slot; a functor
// without a receiver connects directly.
void GLName::watchContext()
{
    contextEnd = QObject::connect(owningContext, &QOpenGLContext::aboutToBeDestroyed, [this] { reset(); });
}
