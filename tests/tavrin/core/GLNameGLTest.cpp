// The owner deletes its name in the context that made it, whatever is current when it goes, and
// lets go of the name without a call when that context ends first.
#include "core/GLName.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/SecondGLContext.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <type_traits>
#include <vector>

static_assert(!std::is_copy_constructible_v<GLName>, "two owners of one name would delete it twice");
static_assert(!std::is_copy_assignable_v<GLName>, "two owners of one name would delete it twice");
// The vector test below relies on this: emplace_back moves the existing owners to new storage as
// it grows.
static_assert(std::is_nothrow_move_constructible_v<GLName>, "containers of owners move them on growth");
static_assert(std::is_nothrow_move_assignable_v<GLName>, "an owner can be replaced by a new one");

namespace {

using Gl = QOpenGLExtraFunctions;

// Names of most kinds only become objects once bound or begun; glIs* is false before.
struct KindRow
{
    // The label for the test name, the kind to construct, a call that turns the bare name into an
    // object, and the matching glIs* query.
    const char* name;
    GLName::Kind kind;
    void (*makeObject)(Gl*, GLuint);
    GLboolean (*isObject)(Gl*, GLuint);
};

void PrintTo(const KindRow& row, std::ostream* out)
{
    *out << row.name;
}

// Each makeObject binds or begins and then undoes it, so no object stays bound; programs and
// shaders need nothing, since names from glCreateProgram and glCreateShader are objects at once.
const KindRow kindRows[] = {
    {"Buffer", GLName::Kind::Buffer,
     [](Gl* gl, GLuint name) {
         gl->glBindBuffer(GL_ARRAY_BUFFER, name);
         gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
     },
     [](Gl* gl, GLuint name) { return gl->glIsBuffer(name); }},
    {"Texture", GLName::Kind::Texture,
     [](Gl* gl, GLuint name) {
         gl->glBindTexture(GL_TEXTURE_2D, name);
         gl->glBindTexture(GL_TEXTURE_2D, 0);
     },
     [](Gl* gl, GLuint name) { return gl->glIsTexture(name); }},
    {"VertexArray", GLName::Kind::VertexArray,
     [](Gl* gl, GLuint name) {
         gl->glBindVertexArray(name);
         gl->glBindVertexArray(0);
     },
     [](Gl* gl, GLuint name) { return gl->glIsVertexArray(name); }},
    {"Framebuffer", GLName::Kind::Framebuffer,
     [](Gl* gl, GLuint name) {
         gl->glBindFramebuffer(GL_FRAMEBUFFER, name);
         // The framebuffer binding goes back to the context's default framebuffer object, which
         // under Qt need not be 0.
         gl->glBindFramebuffer(GL_FRAMEBUFFER, GLTestContext::context()->defaultFramebufferObject());
     },
     [](Gl* gl, GLuint name) { return gl->glIsFramebuffer(name); }},
    {"Renderbuffer", GLName::Kind::Renderbuffer,
     [](Gl* gl, GLuint name) {
         gl->glBindRenderbuffer(GL_RENDERBUFFER, name);
         gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
     },
     [](Gl* gl, GLuint name) { return gl->glIsRenderbuffer(name); }},
    {"Query", GLName::Kind::Query,
     [](Gl* gl, GLuint name) {
         gl->glBeginQuery(GL_ANY_SAMPLES_PASSED, name);
         gl->glEndQuery(GL_ANY_SAMPLES_PASSED);
     },
     [](Gl* gl, GLuint name) { return gl->glIsQuery(name); }},
    {"Program", GLName::Kind::Program, [](Gl*, GLuint) {}, [](Gl* gl, GLuint name) { return gl->glIsProgram(name); }},
    {"VertexShader", GLName::Kind::VertexShader, [](Gl*, GLuint) {},
     [](Gl* gl, GLuint name) { return gl->glIsShader(name); }},
    {"FragmentShader", GLName::Kind::FragmentShader, [](Gl*, GLuint) {},
     [](Gl* gl, GLuint name) { return gl->glIsShader(name); }},
};

class GLNameGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GLTestContext::makeCurrent();
        GLTestContext::resetState();
    }

    // Tests switch to a second context or to none, so the test context is made current again for
    // the next test.
    void TearDown() override { GLTestContext::makeCurrent(); }

    static Gl* gl() { return GLTestContext::context()->extraFunctions(); }

    // Returns a buffer owner bound once, so glIsBuffer reports it; the owner moves out on return.
    static GLName makeBuffer()
    {
        GLName buffer(GLName::Kind::Buffer);
        kindRows[0].makeObject(gl(), buffer);
        return buffer;
    }
};

class GLNameKindGLTest : public GLNameGLTest, public ::testing::WithParamInterface<KindRow>
{
};

TEST_P(GLNameKindGLTest, MakesTheObjectInTheCurrentContextAndDeletesItOnDestruction)
{
    const KindRow& row = GetParam();
    GLuint id = 0;
    {
        GLName owner(row.kind);
        ASSERT_FALSE(owner.isEmpty());
        EXPECT_EQ(GLTestContext::context(), owner.context());
        EXPECT_EQ(row.kind, owner.kind());
        // The owner converts to its GLuint; the number is kept so it can be queried after the
        // owner is gone.
        id = owner;
        row.makeObject(gl(), id);
        EXPECT_NO_GL_ERROR("making the object");
        EXPECT_TRUE(row.isObject(gl(), id));
    }
    // The owner's destructor ran at the end of the block, so the object must be gone and the
    // deletion must raise no GL error.
    EXPECT_FALSE(row.isObject(gl(), id));
    EXPECT_NO_GL_ERROR("deleting the object");
}

INSTANTIATE_TEST_SUITE_P(Kinds, GLNameKindGLTest, ::testing::ValuesIn(kindRows),
                         [](const ::testing::TestParamInfo<KindRow>& info) { return std::string(info.param.name); });

TEST_F(GLNameGLTest, DestroyedWhileAnotherContextIsCurrentDeletesInTheOwningOneOnly)
{
    auto owner = std::make_unique<GLName>(makeBuffer());
    const GLuint id = *owner;

    SecondGLContext other;
    ASSERT_TRUE(other.makeCurrent());
    // The other context gets an object under the same number, which the deletion must not touch.
    Gl* otherGl = other.context()->extraFunctions();
    std::vector<GLuint> otherNames;
    // Generates and binds buffers in the other context until one gets a number of at least id, or
    // after id + 16 of them; with id 3 this usually makes 1, 2 and 3 and stops. The assert below
    // confirms that number is a buffer there.
    for (GLuint name = 0; name < id && otherNames.size() < id + 16u;) {
        otherGl->glGenBuffers(1, &name);
        otherGl->glBindBuffer(GL_ARRAY_BUFFER, name);
        otherNames.push_back(name);
    }
    ASSERT_TRUE(otherGl->glIsBuffer(id));

    MessageCapture capture;
    // Destroying the owner is expected to delete in its own context, log nothing, and leave the
    // other context current as before.
    owner.reset();
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join('\n').toStdString();
    EXPECT_EQ(other.context(), QOpenGLContext::currentContext()) << "the other context is current again";
    EXPECT_TRUE(otherGl->glIsBuffer(id)) << "the same number in the other context is left alone";

    GLTestContext::makeCurrent();
    EXPECT_FALSE(gl()->glIsBuffer(id)) << "deleted in the context that made it";
}

TEST_F(GLNameGLTest, DestroyedWithNoContextCurrentDeletesAndLeavesNoneCurrent)
{
    auto owner = std::make_unique<GLName>(makeBuffer());
    const GLuint id = *owner;
    // With no context current the owner still has to reach the context that made the name, and
    // must not leave it current afterwards.
    GLTestContext::context()->doneCurrent();

    MessageCapture capture;
    owner.reset();
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join('\n').toStdString();
    EXPECT_EQ(nullptr, QOpenGLContext::currentContext());

    GLTestContext::makeCurrent();
    EXPECT_FALSE(gl()->glIsBuffer(id));
}

TEST_F(GLNameGLTest, OwningContextDestroyedFirstEmptiesTheOwnerWithoutALogLine)
{
    // Both cases: the dying context is current when destroyed, or was released first.
    for (const bool currentAtTheEnd : {true, false}) {
        SCOPED_TRACE(currentAtTheEnd ? "context current when destroyed" : "no context current when destroyed");
        MessageCapture capture;
        // Starts empty and takes the texture by move assignment, so the owner outlives the context
        // that made its name.
        GLName owner;
        {
            SecondGLContext doomed;
            ASSERT_TRUE(doomed.makeCurrent());
            owner = GLName(GLName::Kind::Texture);
            ASSERT_FALSE(owner.isEmpty());
            if (!currentAtTheEnd)
                doomed.context()->doneCurrent();
            doomed.destroy();
        }
        EXPECT_TRUE(owner.isEmpty());
        EXPECT_EQ(nullptr, owner.context());
        // Resetting an owner that was already emptied must not log anything.
        owner.reset();
        EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join('\n').toStdString();
        // Later rounds and tests expect the test context to be current again.
        GLTestContext::makeCurrent();
    }
}

TEST_F(GLNameGLTest, MoveHandsTheNameOverAndMoveAssignmentDeletesWhatTheTargetHeld)
{
    GLName source = makeBuffer();
    // The buffer number as source held it, to compare with the owner it moves to.
    const GLuint moved = source;
    GLName target(std::move(source));
    EXPECT_TRUE(source.isEmpty());
    EXPECT_EQ(nullptr, source.context());
    EXPECT_EQ(moved, target.id());

    GLName replaced = makeBuffer();
    const GLuint dropped = replaced;
    // Move assignment must delete the buffer replaced held before it takes target's name.
    replaced = std::move(target);
    EXPECT_TRUE(target.isEmpty());
    EXPECT_EQ(moved, replaced.id());
    EXPECT_FALSE(gl()->glIsBuffer(dropped)) << "the name the target held is deleted";
    EXPECT_TRUE(gl()->glIsBuffer(moved)) << "the moved name lives on in its new owner";
}

TEST_F(GLNameGLTest, MovedOwnerStillLetsGoWhenItsContextEnds)
{
    // Eight owners made in one vector: growth moves the earlier ones to new storage, and each must
    // still be emptied when the context they were made in is destroyed.
    std::vector<GLName> owners;
    {
        SecondGLContext doomed;
        ASSERT_TRUE(doomed.makeCurrent());
        for (int index = 0; index < 8; ++index)
            owners.emplace_back(GLName::Kind::Buffer);
        doomed.destroy();
    }
    for (const GLName& owner : owners)
        EXPECT_TRUE(owner.isEmpty());
}

TEST_F(GLNameGLTest, WithoutACurrentContextTheOwnerStaysEmptyAndSaysSo)
{
    GLTestContext::context()->doneCurrent();
    MessageCapture capture;
    GLName owner(GLName::Kind::Buffer);
    EXPECT_TRUE(owner.isEmpty());
    EXPECT_TRUE(capture.contains("cannot make an OpenGL buffer without a current context"));
}

} // namespace
