// The core object's drawing and buffer helpers, checked by reading pixels and buffers back.
#include "core/Tavrin.h"
#include "support/CoreGLTest.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QVector4D red(1, 0, 0, 1);
const QVector4D green(0, 1, 0, 1);
const QVector4D blue(0, 0, 1, 1);

class TavrinDrawingGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        // Every frame buffer added without a size in these tests follows this internal size, so
        // each one is 32 x 16: pixel (31, 15) is the upper right corner, and a full read-back
        // holds 512 values.
        core->resizeGL(32, 16);
    }

    // A texture whose left half is green and right half blue.
    std::unique_ptr<QOpenGLTexture> makeSplitTexture()
    {
        // The image matches the 32 x 16 target, so a full-screen draw maps one texel to one pixel;
        // columns 0 to 15 become green and columns 16 to 31 stay blue.
        QImage image(32, 16, QImage::Format_RGBA8888);
        image.fill(Qt::blue);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.setPixelColor(x, y, Qt::green);
        auto texture = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::DontGenerateMipMaps);
        // Nearest filtering keeps the green and blue halves sharp, so the corner pixels read back
        // exactly one of the two colours with no blend at the seam.
        texture->setMinMagFilters(QOpenGLTexture::Nearest, QOpenGLTexture::Nearest);
        return texture;
    }

    // glClear only clears the current draw buffer, so the loop selects each colour attachment in
    // turn before clearing; the count comes from the frame buffer's texture list, which includes
    // the default attachment 0.
    void clearAllAttachments(QOpenGLFramebufferObject* fbo, const QVector4D& colour)
    {
        fbo->bind();
        const int count = fbo->textures().size();
        for (int index = 0; index < count; ++index) {
            core->gl43()->glDrawBuffer(GL_COLOR_ATTACHMENT0 + index);
            core->gl43()->glClearColor(colour.x(), colour.y(), colour.z(), colour.w());
            core->gl43()->glClear(GL_COLOR_BUFFER_BIT);
        }
        fbo->release();
    }

    // The buffer is left bound to the target, and size stays -1 if the query writes nothing; the
    // uploads test reads its buffer back through this binding.
    GLint bufferSize(GLuint buffer, GLenum target)
    {
        GLint size = -1;
        core->gl43()->glBindBuffer(target, buffer);
        core->gl43()->glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        return size;
    }

};

// Two added attachments plus the default one make indices 0, 1 and 2; all three are grey, and only
// index 2 should change.
TEST_F(TavrinDrawingGLTest, BlitIntoAttachmentTwoLeavesTheOthersUntouched)
{
    core->addShader("blit", "effects/fullscreenrect.vs", "effects/blit.fs");
    core->addFbo("target");
    core->addColorAttachment("target", GL_RGBA32F);
    core->addColorAttachment("target", GL_RGBA32F);
    QOpenGLFramebufferObject* target = core->fbo("target");
    clearAllAttachments(target, QVector4D(0.25f, 0.25f, 0.25f, 1));
    auto texture = makeSplitTexture();

    core->blit(texture->textureId(), target, 2);
    EXPECT_NO_GL_ERROR("blit");

    for (int untouched : {0, 1}) {
        SCOPED_TRACE(untouched);
        EXPECT_TRUE(PixelReadback::near(PixelReadback::pixelAt(target, untouched, 5, 5), QVector4D(0.25f, 0.25f, 0.25f, 1)));
    }
    // Bottom-left pixel (0, 0) comes from the green left half and (31, 15) from the blue right
    // half, so the blit keeps the texture's orientation and covers the whole attachment.
    EXPECT_TRUE(PixelReadback::near(PixelReadback::pixelAt(target, 2, 0, 0), green));
    EXPECT_TRUE(PixelReadback::near(PixelReadback::pixelAt(target, 2, 31, 15), blue));
    // Blit leaves depth testing off; the debug shape tests expect the opposite state after their
    // draws.
    EXPECT_FALSE(core->gl43()->glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(TavrinDrawingGLTest, PassthroughCoversTheViewportWithTexCoordsFromLowerLeft)
{
    core->addShader("blit", "effects/fullscreenrect.vs", "effects/blit.fs");
    core->addFbo("target");
    QOpenGLFramebufferObject* target = core->fbo("target");
    clearAllAttachments(target, red);
    auto texture = makeSplitTexture();

    // Passthrough draws into whatever is bound with the current viewport and the texture on unit
    // 0, so the test sets all three itself.
    target->bind();
    core->gl43()->glViewport(0, 0, 32, 16);
    core->bindTexture(GL_TEXTURE_2D, texture->textureId(), 0);
    core->drawFullscreenRectPassthrough();
    target->release();
    EXPECT_NO_GL_ERROR("passthrough");

    // The read-back starts at the bottom row, as glReadPixels does, so index 0 is the lower left
    // pixel and the last index is the upper right.
    const QVector<QVector4D> pixels = PixelReadback::readAttachment(target, 0);
    int redLeft = 0;
    for (const QVector4D& pixel : pixels)
        redLeft += PixelReadback::near(pixel, red) ? 1 : 0;
    EXPECT_EQ(0, redLeft) << "the quad covers every pixel";
    EXPECT_TRUE(PixelReadback::near(pixels.at(0), green)) << "(0, 0) is the lower left corner";
    EXPECT_TRUE(PixelReadback::near(pixels.last(), blue)) << "(1, 1) is the upper right corner";
}

// No "blit", "texture-debug" or "simpleEllipse" program is registered, so each draw below must log
// the missing name and leave the red target untouched without raising a GL error.
TEST_F(TavrinDrawingGLTest, DrawingWithoutItsProgramOrTargetIsSkipped)
{
    core->addFbo("target");
    QOpenGLFramebufferObject* target = core->fbo("target");
    clearAllAttachments(target, red);
    auto texture = makeSplitTexture();
    MessageCapture capture;

    core->blit(texture->textureId(), target, 0);
    // A null target must be skipped in the same way as a missing program.
    core->blit(texture->textureId(), nullptr, 0);
    core->blitWithoutClear(texture->textureId(), target);
    core->textureDebug(texture->textureId(), target);
    core->drawFullscreenRectPassthrough();
    core->drawDebugSphereHiFi(target, QVector3D(), 1, QVector3D(1, 1, 1), QMatrix4x4(), QMatrix4x4());
    core->drawDebugEllipsoid(target, QVector3D(), QVector3D(1, 1, 1), QQuaternion(), QVector3D(1, 1, 1),
                             QMatrix4x4(), QMatrix4x4());
    core->shader("missing");
    core->drawFullscreenRectNew();
    // Reading pixels from an unregistered frame buffer gives an empty list and one "no such fbo"
    // message.
    EXPECT_TRUE(core->getTexturePixels("missing", 0).isEmpty());
    EXPECT_NO_GL_ERROR("skipped draws");

    EXPECT_TRUE(PixelReadback::near(PixelReadback::pixelAt(target, 0, 3, 3), red));
    // At least three "blit" misses are expected, at least one from each blit call; other draws may
    // add more, so this count is only a lower bound.
    EXPECT_GE(capture.count("\"blit\" no such shader"), 3);
    EXPECT_EQ(1, capture.count("\"texture-debug\" no such shader"));
    EXPECT_EQ(1, capture.count("\"simpleEllipse\" no such shader"));
    EXPECT_EQ(1, capture.count("\"missing\" no such fbo"));
}

TEST_F(TavrinDrawingGLTest, UploadsAllocateElementCountTimesElementSize)
{
    GLuint buffer = 0;
    core->gl43()->glGenBuffers(1, &buffer);
    MessageCapture capture;

    // Each upload sizes the buffer to element count times element size: 3 ints are 12 bytes, 5
    // QVector2D are 40 bytes and 7 QVector4D are 112 bytes.
    core->copyArrayToBuffer(std::vector<int>{1, 2, 3}, buffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    EXPECT_EQ(12, bufferSize(buffer, GL_SHADER_STORAGE_BUFFER));
    core->copyArrayToBuffer(std::vector<QVector2D>(5), buffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    EXPECT_EQ(40, bufferSize(buffer, GL_SHADER_STORAGE_BUFFER));
    core->copyArrayToBuffer(std::vector<QVector4D>(7), buffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    EXPECT_EQ(112, bufferSize(buffer, GL_SHADER_STORAGE_BUFFER));
    // An empty array keeps the previous 112-byte storage and logs nothing, which the empty message
    // list below confirms.
    core->copyArrayToBuffer(std::vector<float>(), buffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    EXPECT_EQ(112, bufferSize(buffer, GL_SHADER_STORAGE_BUFFER)) << "an empty array changes nothing";
    EXPECT_TRUE(capture.texts().isEmpty());

    // Three 4 x 4 float matrices take 3 x 64 = 192 bytes; only this matrix upload logs a message.
    core->copyMat4ArrayToBuffer(std::vector<QMatrix4x4>(3), buffer);
    EXPECT_EQ(192, bufferSize(buffer, GL_SHADER_STORAGE_BUFFER));
    EXPECT_EQ(QStringList{"Array copied to GPU"}, capture.texts());

    std::vector<float> readBack(16);
    QMatrix4x4 translation;
    translation.translate(7, 8, 9);
    core->copyMat4ArrayToBuffer(std::vector<QMatrix4x4>{translation}, buffer);
    // This reads from whatever is bound to GL_SHADER_STORAGE_BUFFER, the buffer that bufferSize
    // bound earlier.
    core->gl43()->glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 64, readBack.data());
    // In column-major order the fourth column starts at float 12, and it holds the translation, so
    // x = 7 appears there.
    EXPECT_EQ(7.0f, readBack[12]) << "matrices are stored column-major";
    core->gl43()->glDeleteBuffers(1, &buffer);
    EXPECT_NO_GL_ERROR("uploads");
}

TEST_F(TavrinDrawingGLTest, DebugSphereGridRunsFromNorthToSouthPole)
{
    const struct
    {
        int stacks;
        int sectors;
        // Vertex count is (stacks + 1) x (sectors + 1): 11 x 11 = 121, 101 x 101 = 10201, and 4 x
        // 6 = 24.
        int vertices;
    } cases[] = {{10, 10, 121}, {100, 100, 10201}, {3, 5, 24}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stacks);
        QOpenGLBuffer buffer(QOpenGLBuffer::VertexBuffer);
        core->initDebugSphereBuffer(buffer, row.stacks, row.sectors);
        // Each vertex holds three floats, which is 12 bytes.
        ASSERT_EQ(row.vertices * 12, buffer.size());
        std::vector<float> data(size_t(row.vertices) * 3);
        buffer.read(0, data.data(), buffer.size());
        // The first vertex is the north pole (0, 0, 1) and the last is the south pole (0, 0, -1),
        // for every stack and sector count.
        EXPECT_NEAR(0, data[0], 1e-6);
        EXPECT_NEAR(0, data[1], 1e-6);
        EXPECT_NEAR(1, data[2], 1e-6);
        EXPECT_NEAR(0, data[data.size() - 3], 1e-6);
        EXPECT_NEAR(0, data[data.size() - 2], 1e-6);
        EXPECT_NEAR(-1, data[data.size() - 1], 1e-6);
        buffer.destroy();
    }
}

TEST_F(TavrinDrawingGLTest, TexturePixelsHaveOneValuePerInternalPixel)
{
    core->addFbo("target");
    clearAllAttachments(core->fbo("target"), green);
    const QVector<QVector4D> pixels = core->getTexturePixels("target", 0);
    // getTexturePixels returns one vector per pixel of the 32 x 16 internal size; index 100 is an
    // arbitrary pixel inside it.
    ASSERT_EQ(32 * 16, pixels.size());
    EXPECT_TRUE(PixelReadback::near(pixels.at(100), green));
}

// Registers the program the debug shapes use and clears an opaque black target, so lit pixels are
// those whose red channel exceeds one half.
class DebugShapeGLTest : public TavrinDrawingGLTest
{
protected:
    void SetUp() override
    {
        TavrinDrawingGLTest::SetUp();
        core->addShader("simple-wireframe", "modeling/simple-on-screen.vs", "modeling/simple-on-screen.fs");
        core->addFbo("target");
        target = core->fbo("target");
        clearAllAttachments(target, QVector4D(0, 0, 0, 1));
    }

    int litPixels()
    {
        int lit = 0;
        for (const QVector4D& pixel : PixelReadback::readAttachment(target, 0))
            lit += pixel.x() > 0.5f ? 1 : 0;
        return lit;
    }

    QOpenGLFramebufferObject* target = nullptr;
};

TEST_F(DebugShapeGLTest, TriangleNeedsThreeVerticesAndDrawsOnlyTheFirstThree)
{
    const QVector3D white(1, 1, 1);
    core->gl43()->glViewport(0, 0, 32, 16);
    // With fewer than three vertices nothing is drawn.
    core->drawDebugTriangle(target, {QVector3D(-1, -1, 0), QVector3D(1, -1, 0)}, white, QMatrix4x4(), QMatrix4x4());
    EXPECT_EQ(0, litPixels()) << "two vertices make no triangle";

    // Of four vertices only the first three are used, the lower-left half of the clip square,
    // which is about 256 of the 512 pixels; the margin of 40 allows for pixels on the diagonal
    // edge.
    core->drawDebugTriangle(target, {QVector3D(-1, -1, 0), QVector3D(1, -1, 0), QVector3D(-1, 1, 0), QVector3D(1, 1, 0)},
                            white, QMatrix4x4(), QMatrix4x4());
    EXPECT_NO_GL_ERROR("triangle");
    const int lit = litPixels();
    EXPECT_GT(lit, 32 * 16 / 2 - 40);
    EXPECT_LT(lit, 32 * 16 / 2 + 40) << "only the lower-left half triangle is drawn";
    // Debug shapes leave depth testing enabled, unlike blit.
    EXPECT_TRUE(core->gl43()->glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(DebugShapeGLTest, PlaneAndSphereDrawInsideTheirExtent)
{
    const QVector3D white(1, 1, 1);
    core->gl43()->glViewport(0, 0, 32, 16);
    // With identity matrices, a plane of half size 0.5 facing -z covers the middle half of clip
    // space, so it lights pixels while the corner pixel (0, 0) stays dark.
    core->drawDebugPlane(target, QVector3D(), QVector3D(0, 0, -1), 0.5f, white, QMatrix4x4(), QMatrix4x4());
    EXPECT_NO_GL_ERROR("plane");
    EXPECT_GT(litPixels(), 0);
    const QVector<QVector4D> pixels = PixelReadback::readAttachment(target, 0);
    EXPECT_LT(pixels.at(0).x(), 0.5f) << "the corner of the target is outside a plane of half size 0.5";

    clearAllAttachments(target, QVector4D(0, 0, 0, 1));
    core->drawDebugSphereLoFi(target, QVector3D(), 0.5f, white, QMatrix4x4(), QMatrix4x4());
    EXPECT_NO_GL_ERROR("sphere");
    EXPECT_GT(litPixels(), 0);
}

} // namespace
