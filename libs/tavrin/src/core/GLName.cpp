/*
 * Owns one OpenGL object name together with the context that made it. kindOperations maps each
 * Kind to its create and delete calls and a log word. The constructor records the current context
 * and generates a name; watchContext then ties reset to the context's aboutToBeDestroyed signal.
 * reset cuts that connection and deletes the name through ScopedContextCurrent, using a
 * per-context offscreen surface when the owning context is not current. Moves hand over the name
 * and reconnect, because the connection's lambda captures the object's address.
 */
#include "core/GLName.h"

#include "core/ScopedContextCurrent.h"

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace {

// The object name by which a context's deletion surface is found again among its children.
const char* const deletionSurfaceName = "GLName deletion surface";

using Functions = QOpenGLExtraFunctions;

// How each kind of name is made and deleted, and what the log calls it.
struct KindOperations
{
    GLName::Kind kind;
    const char* name;
    GLuint (*make)(Functions*);
    void (*remove)(Functions*, GLuint);
};

// The Gen* calls each make one name; programs and shaders come from glCreate*, which returns the
// name directly. Both shader kinds log as "shader".
const KindOperations kindOperations[] = {
    {GLName::Kind::Buffer, "buffer",
     [](Functions* gl) {
         GLuint name = 0;
         gl->glGenBuffers(1, &name);
         return name;
     },
     [](Functions* gl, GLuint name) { gl->glDeleteBuffers(1, &name); }},
    {GLName::Kind::Texture, "texture",
     [](Functions* gl) {
         GLuint name = 0;
         gl->glGenTextures(1, &name);
         return name;
     },
     [](Functions* gl, GLuint name) { gl->glDeleteTextures(1, &name); }},
    {GLName::Kind::VertexArray, "vertex array",
     [](Functions* gl) {
         GLuint name = 0;
         gl->glGenVertexArrays(1, &name);
         return name;
     },
     [](Functions* gl, GLuint name) { gl->glDeleteVertexArrays(1, &name); }},
    {GLName::Kind::Framebuffer, "frame buffer",
     [](Functions* gl) {
         GLuint name = 0;
         gl->glGenFramebuffers(1, &name);
         return name;
     },
     [](Functions* gl, GLuint name) { gl->glDeleteFramebuffers(1, &name); }},
    {GLName::Kind::Renderbuffer, "render buffer",
     [](Functions* gl) {
         GLuint name = 0;
         gl->glGenRenderbuffers(1, &name);
         return name;
     },
     [](Functions* gl, GLuint name) { gl->glDeleteRenderbuffers(1, &name); }},
    {GLName::Kind::Query, "query",
     [](Functions* gl) {
         GLuint name = 0;
         gl->glGenQueries(1, &name);
         return name;
     },
     [](Functions* gl, GLuint name) { gl->glDeleteQueries(1, &name); }},
    {GLName::Kind::Program, "program", [](Functions* gl) { return gl->glCreateProgram(); },
     [](Functions* gl, GLuint name) { gl->glDeleteProgram(name); }},
    {GLName::Kind::VertexShader, "shader", [](Functions* gl) { return gl->glCreateShader(GL_VERTEX_SHADER); },
     [](Functions* gl, GLuint name) { gl->glDeleteShader(name); }},
    {GLName::Kind::FragmentShader, "shader", [](Functions* gl) { return gl->glCreateShader(GL_FRAGMENT_SHADER); },
     [](Functions* gl, GLuint name) { gl->glDeleteShader(name); }},
};

const KindOperations& operationsOf(GLName::Kind kind)
{
    for (const KindOperations& operations : kindOperations) {
        if (operations.kind == kind)
            return operations;
    }
    // Every Kind value has an entry above, so this fallback to the buffer operations is reached
    // only by a value outside the enum.
    return kindOperations[0];
}

// The surface on which a context is made current to delete names while another context, or none,
// is current. One per context, made on first need and gone with the context.
QSurface* deletionSurface(QOpenGLContext* context)
{
    // Only direct children carrying that name are searched, so one surface per context is made and
    // then reused.
    auto* surface = context->findChild<QOffscreenSurface*>(QLatin1String(deletionSurfaceName),
                                                            Qt::FindDirectChildrenOnly);
    if (surface)
        return surface;
    // Parented to the context, so Qt deletes the surface together with the context.
    surface = new QOffscreenSurface(nullptr, context);
    surface->setObjectName(QLatin1String(deletionSurfaceName));
    // Given the context's format, so the context can be made current on it.
    surface->setFormat(context->format());
    surface->create();
    return surface;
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
    // Without this guard, a self-move would delete the name and then take over the now-empty self.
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
    // Cut first so the context's end cannot call reset again on this object.
    QObject::disconnect(contextEnd);
    if (name != 0)
        deleteInOwningContext();
    // Cleared even when deletion failed with a warning, so the owner is always empty afterwards.
    name = 0;
    owningContext = nullptr;
}

void GLName::generate()
{
    if (!owningContext) {
        qWarning() << "cannot make an OpenGL" << operationsOf(objectKind).name << "without a current context";
        return;
    }
    // A result of 0 is taken as the driver's failure.
    name = operationsOf(objectKind).make(owningContext->extraFunctions());
    if (name == 0) {
        qWarning() << "the driver made no OpenGL" << operationsOf(objectKind).name;
        // Forgetting the context keeps the owner fully empty, so reset finds nothing to delete.
        owningContext = nullptr;
        return;
    }
    watchContext();
}

void GLName::deleteInOwningContext()
{
    const bool owningIsCurrent = QOpenGLContext::currentContext() == owningContext;
    // When the owning context is already current, no surface is passed; otherwise its deletion
    // surface is fetched or made.
    ScopedContextCurrent current(owningContext, owningIsCurrent ? nullptr : deletionSurface(owningContext));
    const KindOperations& operations = operationsOf(objectKind);
    if (!current.isCurrent()) {
        qWarning() << "OpenGL" << operations.name << name << "left undeleted: its context cannot be made current";
        return;
    }
    operations.remove(owningContext->extraFunctions(), name);
}

void GLName::takeOver(GLName& other)
{
    // The old connection captures other's address; left in place, the context's end would call
    // reset on the moved-from object, which may no longer exist.
    QObject::disconnect(other.contextEnd);
    objectKind = other.objectKind;
    name = other.name;
    owningContext = other.owningContext;
    other.name = 0;
    other.owningContext = nullptr;
    // A fresh connection is needed, since its lambda must capture this object's address.
    if (name != 0)
        watchContext();
}

// Qt asks for a direct connection when the context is to be made current in the slot; a functor
// without a receiver connects directly.
void GLName::watchContext()
{
    // Kept in contextEnd so that reset and takeOver can cut it.
    contextEnd = QObject::connect(owningContext, &QOpenGLContext::aboutToBeDestroyed, [this] { reset(); });
}
