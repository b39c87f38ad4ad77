#pragma once

#include <QMetaObject>
#include <qopengl.h>

class QOpenGLContext;

// Owns one OpenGL object name and remembers the context it was made in. The name is deleted in
// that context only: when another context or none is current, the owning one is made current for
// the deletion and the previous one put back. A context that goes first deletes its names while
// it announces its end, and leaves their owners empty. Move-only; an empty owner does nothing.
class GLName
{
public:
    enum class Kind { Buffer, Texture, VertexArray, Framebuffer, Renderbuffer, Query, Program, VertexShader,
                      FragmentShader };

    GLName() = default;
    // Makes a name of this kind in the current context; stays empty, with a warning, when none is current.
    explicit GLName(Kind kind);
    ~GLName();
    GLName(GLName&& other) noexcept;
    GLName& operator=(GLName&& other) noexcept;
    GLName(const GLName&) = delete;
    GLName& operator=(const GLName&) = delete;

    GLuint id() const;
    // Lets an owner stand wherever OpenGL takes the raw name.
    operator GLuint() const;
    bool isEmpty() const;
    Kind kind() const;
    QOpenGLContext* context() const;
    // True while the context that made the name is the current one.
    bool isContextCurrent() const;
    // Deletes the name now and leaves the owner empty.
    void reset();

private:
    void generate();
    void deleteInOwningContext();
    void takeOver(GLName& other);
    void watchContext();

    Kind objectKind = Kind::Buffer;
    GLuint name = 0;
    QOpenGLContext* owningContext = nullptr;
    QMetaObject::Connection contextEnd;
};
