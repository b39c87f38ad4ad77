// Mesh data owns its two buffer objects: moves hand them over, copies are impossible.
#include "core/Tavrin.h"
#include "data/MeshData.h"
#include "support/GLTestContext.h"
#include "support/QtPrinters.h"

#include <QOpenGLBuffer>
#include <gtest/gtest.h>
#include <type_traits>
#include <utility>

namespace {

// Copying is ruled out at compile time, so re-enabling a copy constructor or copy assignment
// breaks the build rather than a test run.
static_assert(!std::is_copy_constructible_v<MeshData> && !std::is_copy_assignable_v<MeshData>,
              "a copy would share the buffer objects and free them twice");
// Both move operations must also be declared noexcept; this is checked at compile time as well.
static_assert(std::is_nothrow_move_constructible_v<MeshData> && std::is_nothrow_move_assignable_v<MeshData>);

class MeshDataGLTest : public ::testing::Test
{
protected:
    // Every test here creates or queries GL buffers, and that needs a current context, so it is
    // made current before each test.
    void SetUp() override { GLTestContext::makeCurrent(); }
};

TEST_F(MeshDataGLTest, StartsEmpty)
{
    MeshData mesh;
    // A default-constructed mesh has no buffer objects; they exist only after createBuffers().
    EXPECT_EQ(nullptr, mesh.getArrayBuffer());
    EXPECT_EQ(nullptr, mesh.getArrayElementBuffer());
    EXPECT_TRUE(mesh.getVertices().isEmpty());
    EXPECT_TRUE(mesh.getIndices().isEmpty());
    EXPECT_EQ(0, mesh.getElementCount());
    EXPECT_EQ(QVector3D(), mesh.getBoundingBoxCenter());
    EXPECT_EQ(QVector3D(), mesh.getBoundingBoxSize());
    EXPECT_TRUE(mesh.getDescription().isEmpty());
}

TEST_F(MeshDataGLTest, CreateBuffersMakesAVertexAndAnIndexBuffer)
{
    MeshData mesh;
    // createBuffers() is the only step between construction and the checks below; no vertex or
    // index data is set.
    mesh.createBuffers();
    ASSERT_TRUE(mesh.getArrayBuffer() && mesh.getArrayElementBuffer());
    EXPECT_EQ(QOpenGLBuffer::VertexBuffer, mesh.getArrayBuffer()->type());
    EXPECT_EQ(QOpenGLBuffer::IndexBuffer, mesh.getArrayElementBuffer()->type());
    EXPECT_EQ(QOpenGLBuffer::StaticDraw, mesh.getArrayBuffer()->usagePattern());
    EXPECT_EQ(QOpenGLBuffer::StaticDraw, mesh.getArrayElementBuffer()->usagePattern());
    EXPECT_TRUE(mesh.getArrayBuffer()->isCreated());
    EXPECT_TRUE(mesh.getArrayElementBuffer()->isCreated());
    // QOpenGLBuffer::size() reads the size of the buffer that is currently bound, so the bind must
    // succeed first; it reports 0 because no data was ever allocated.
    ASSERT_TRUE(mesh.getArrayBuffer()->bind());
    EXPECT_EQ(0, mesh.getArrayBuffer()->size());
    // Unbinding leaves no vertex buffer bound for whatever GL calls follow.
    mesh.getArrayBuffer()->release();
    EXPECT_NO_GL_ERROR("create mesh buffers");
}

TEST_F(MeshDataGLTest, MovesHandOverBuffersAndData)
{
    MeshData source;
    source.createBuffers();
    source.setVertices({1, 2, 3});
    source.setIndices({0});
    source.setElementCount(1);
    source.setBoundingBox(QVector3D(1, 2, 3), QVector3D(4, 5, 6));
    source.setDescription("cell");
    // The raw pointers are kept so that, after each move, the test can check that the same buffer
    // objects were handed over rather than new ones made.
    QOpenGLBuffer* vertexBuffer = source.getArrayBuffer();
    QOpenGLBuffer* indexBuffer = source.getArrayElementBuffer();

    MeshData moved(std::move(source));
    EXPECT_EQ(vertexBuffer, moved.getArrayBuffer());
    EXPECT_EQ(indexBuffer, moved.getArrayElementBuffer());
    // The moved-from source holds null pointers, so when it is destroyed at the end of the test it
    // cannot free the buffers that moved now owns.
    EXPECT_EQ(nullptr, source.getArrayBuffer());
    EXPECT_EQ(nullptr, source.getArrayElementBuffer());
    EXPECT_EQ((QList<float>{1, 2, 3}), moved.getVertices());
    EXPECT_EQ(1, moved.getElementCount());
    EXPECT_EQ(QVector3D(4, 5, 6), moved.getBoundingBoxSize());
    EXPECT_EQ("cell", moved.getDescription());

    MeshData assigned;
    // The target of the move assignment already owns buffers of its own, so the assignment
    // replaces a mesh that is not empty.
    assigned.createBuffers();
    assigned = std::move(moved);
    EXPECT_EQ(vertexBuffer, assigned.getArrayBuffer());
    EXPECT_EQ(nullptr, moved.getArrayBuffer());
    // Binding after two moves shows that the vertex buffer is still a live GL object.
    EXPECT_TRUE(assigned.getArrayBuffer()->bind());
    assigned.getArrayBuffer()->release();
    EXPECT_NO_GL_ERROR("buffers after moves");
}

TEST_F(MeshDataGLTest, DeletedThroughTheBaseReleasesItsBuffers)
{
    auto* mesh = new MeshData();
    mesh->createBuffers();
    // The GL name is read before the delete because mesh dangles afterwards.
    const GLuint name = mesh->getArrayBuffer()->bufferId();
    MData* base = mesh;
    // Deleting through an MData pointer runs MeshData's destructor only if MData's destructor is
    // virtual.
    delete base;
    // glIsBuffer returns false for a name that no longer refers to a buffer object, so this shows
    // the destructor deleted the vertex buffer.
    EXPECT_FALSE(GLTestContext::context()->functions()->glIsBuffer(name));
    EXPECT_NO_GL_ERROR("delete mesh through its base");
}

} // namespace
