// Overlay layer base: vertex and index buffers built from the subclass's lists only after an
// update request, rounding of partial vertices, dropped buffers, a line read back from the
// layer's frame buffer, labels only with a text renderer, and a layer without resources.
#include "plugins/views/MViewLayer.h"

#include "core/Tavrin.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// This formats a vector in failure messages so that a failing pixel shows all four components.
std::string str(const QVector4D& v)
{
    return "(" + std::to_string(v.x()) + ", " + std::to_string(v.y()) + ", " + std::to_string(v.z()) + ", "
           + std::to_string(v.w()) + ")";
}

// The frame buffer size in pixels; the shading test converts pixel centres to device coordinates
// with it.
constexpr int width = 64;
constexpr int height = 32;

// A layer whose geometry the test sets directly.
class TestLayer : public MViewLayer
{
public:
    using MViewLayer::MViewLayer;

    // The test's float lists are appended as they are, so each test controls exactly what the
    // layer uploads.
    void renderLayerLinesBuffer(QVector<float>& data) override { data += lines; }
    void renderLayerTrianglesBuffer(QVector<float>& data) override { data += triangles; }
    // This counts calls so that a test can prove the layer never asks for labels.
    void renderText(QVector<QVector3D>& positions, QVector<QString>& texts) override
    {
        ++textRequests;
        positions.append(QVector3D(0, 0, 0));
        texts.append("label");
    }

    // This returns −1 when the buffer was never created or was dropped, which tells it apart from
    // a created buffer of zero bytes.
    int lineIndexBytes() { return linesIndexBuffer.isCreated() ? sizeOf(linesIndexBuffer) : -1; }
    int lineVertexBytes() { return linesVertexBuffer.isCreated() ? sizeOf(linesVertexBuffer) : -1; }
    bool hasTriangleBuffers() const { return trianglesVertexBuffer.isCreated() || trianglesIndexBuffer.isCreated(); }
    void showTriangles() { drawTriangles = true; }
    int labelCount() const { return labelTexts.size(); }

    QVector<float> lines;
    QVector<float> triangles;
    int textRequests = 0;

private:
    // QOpenGLBuffer::size queries the currently bound buffer, so the buffer is bound around the
    // query and released again.
    static int sizeOf(QOpenGLBuffer& buffer)
    {
        buffer.bind();
        const int bytes = buffer.size();
        buffer.release();
        return bytes;
    }
};

// One vertex in world space with a colour, 16 floats.
QVector<float> vertex(QVector3D position, QVector4D colour)
{
    // Floats 8 to 10 (7, 8, 9) come back in attachment 1 as the info output. Floats 12 to 14 form
    // the +z direction that the shading test treats as the normal.
    return {position.x(), position.y(), position.z(), 1, colour.x(), colour.y(), colour.z(), colour.w(),
            7, 8, 9, 0, 0, 0, 1, 0};
}

class MViewLayerGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        core->resizeGL(width, height);
        // The viewport must match the frame buffer so that the device coordinates −1 to 1 cover
        // all 64 × 32 pixels.
        core->gl43()->glViewport(0, 0, width, height);
        core->addFbo("modeling");
        core->addColorAttachment("modeling", GL_RGBA32F);
        core->addShader("modeling", "modeling/modeling.vs", "modeling/modeling.fs");
        // The layer draws into the "modeling" frame buffer with the "modeling" program registered
        // just above. Its null last argument leaves it without the text renderer that the label
        // test relies on.
        layer = std::make_unique<TestLayer>(core.get(), "modeling", nullptr);
    }

    void TearDown() override
    {
        // The layer is dropped before core, the reverse of construction, because it was built on
        // core.
        layer.reset();
        core.reset();
    }

    // A horizontal red line across the middle of the view (orthographic, identity model-view).
    void addRedLine()
    {
        const QVector4D red(1, 0, 0, 1);
        // Two vertices give 32 floats, which is one line from the left edge to the right edge
        // along y = 0.
        layer->lines = vertex(QVector3D(-1, 0, 0), red) + vertex(QVector3D(1, 0, 0), red);
    }

    QVector4D pixel(int attachment, int x, int y)
    {
        return PixelReadback::pixelAt(core->fbo("modeling"), attachment, x, y);
    }

    std::unique_ptr<TestLayer> layer;
};

TEST_F(MViewLayerGLTest, ThirtyTwoFloatsMakeOneLine)
{
    addRedLine();
    // The layer builds buffers only after an update request, so every test that expects geometry
    // makes one before rendering.
    layer->updateBuffersRequest();
    layer->render();
    EXPECT_NO_GL_ERROR("render");
    // There are 2 vertices of 16 floats × 4 bytes, which is 128 bytes.
    EXPECT_EQ(2 * 64, layer->lineVertexBytes());
    // There is one 4-byte index per vertex.
    EXPECT_EQ(2 * 4, layer->lineIndexBytes());
}

TEST_F(MViewLayerGLTest, PartialVerticesAreLeftOut)
{
    // The vertex count is the number of whole 16-float vertices: 40 / 16 gives 2, 15 gives 0, 47
    // gives 2 and 48 gives 3.
    const std::pair<int, int> cases[] = {{40, 2}, {15, 0}, {47, 2}, {48, 3}};
    for (const auto& [floats, vertices] : cases) {
        SCOPED_TRACE(floats);
        // All floats are 0.5 because only the count matters here, not the geometry.
        layer->lines = QVector<float>(floats, 0.5f);
        layer->updateBuffersRequest();
        layer->render();
        EXPECT_NO_GL_ERROR("render");
        // Each vertex takes 64 bytes and each index 4 bytes, so the 15-float case expects 0 bytes
        // of a created buffer, not −1.
        EXPECT_EQ(vertices * 64, layer->lineVertexBytes());
        EXPECT_EQ(vertices * 4, layer->lineIndexBytes());
    }
}

TEST_F(MViewLayerGLTest, EmptiedListsDropTheirBuffers)
{
    addRedLine();
    const QVector4D green(0, 1, 0, 1);
    layer->triangles = vertex(QVector3D(-1, -1, 0), green) + vertex(QVector3D(1, -1, 0), green)
                       + vertex(QVector3D(0, 1, 0), green);
    layer->updateBuffersRequest();
    layer->render();
    EXPECT_TRUE(layer->hasTriangleBuffers());
    layer->triangles.clear();
    layer->lines.clear();
    layer->render();
    // Clearing the lists alone leaves the uploaded buffers as they were until the next update
    // request.
    EXPECT_TRUE(layer->hasTriangleBuffers()) << "nothing changes before an update is requested";
    layer->updateBuffersRequest();
    layer->render();
    // Empty lists destroy their buffers instead of leaving zero-size ones, so lineVertexBytes
    // reports −1.
    EXPECT_FALSE(layer->hasTriangleBuffers());
    EXPECT_EQ(-1, layer->lineVertexBytes());
    EXPECT_NO_GL_ERROR("render without buffers");
}

TEST_F(MViewLayerGLTest, RedLineAppearsOnlyAfterAnUpdateWasRequested)
{
    addRedLine();
    layer->render();
    // Without an update request nothing was uploaded, so the centre pixel keeps its cleared value.
    EXPECT_EQ(QVector4D(0, 0, 0, 0), pixel(0, width / 2, height / 2)) << "no update requested yet";

    layer->updateBuffersRequest();
    layer->render();
    EXPECT_NO_GL_ERROR("render");
    // The samples lie near both ends and in the middle, because the line spans the whole width
    // from −1 to 1.
    for (int x : {2, width / 2, width - 3}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(PixelReadback::near(QVector4D(1, 0, 0, 1), pixel(0, x, height / 2), 0.01f))
            << str(pixel(0, x, height / 2));
        EXPECT_EQ(QVector4D(7, 8, 9, 1), pixel(1, x, height / 2)) << "the info output";
    }
    // Away from the line, colour stays zero while the info attachment reads −1, which is how empty
    // pixels show no id.
    EXPECT_EQ(QVector4D(0, 0, 0, 0), pixel(0, width / 2, 2));
    EXPECT_EQ(QVector4D(-1, -1, -1, -1), pixel(1, width / 2, 2)) << "empty pixels read as no id";
}

TEST_F(MViewLayerGLTest, ShadedTrianglesAreDrawnWhenSwitchedOn)
{
    const QVector4D green(0, 1, 0, 1);
    // One triangle covering the whole view.
    layer->triangles = vertex(QVector3D(-1, -1, 0), green) + vertex(QVector3D(3, -1, 0), green)
                       + vertex(QVector3D(-1, 3, 0), green);
    layer->updateBuffersRequest();
    layer->render();
    // Buffers were uploaded, but triangles are skipped until showTriangles switches them on.
    EXPECT_EQ(QVector4D(0, 0, 0, 0), pixel(0, 5, 5)) << "triangles are off by default";
    layer->showTriangles();
    layer->setCameraPosition(QVector3D(0, 0, 1));
    layer->render();
    EXPECT_NO_GL_ERROR("render");
    // Normal +z, camera at +z: d is the cosine towards the camera from the pixel's position.
    const QVector3D position(5.5f / width * 2 - 1, 5.5f / height * 2 - 1, 0);
    const float d = QVector3D::dotProduct(QVector3D(0, 0, 1), (QVector3D(0, 0, 1) - position).normalized());
    // Here d ≈ 1 / √(0.686 + 0.430 + 1) ≈ 0.687, so green = max(0.5, 0.687) × max(0.7, 0.687) ≈
    // 0.687 × 0.7 ≈ 0.481.
    const QVector4D expected(0, std::max(0.5f, d) * std::max(0.7f, d), 0, 1);
    EXPECT_TRUE(PixelReadback::near(expected, pixel(0, 5, 5), 0.01f)) << str(pixel(0, 5, 5)) << " " << str(expected);
}

TEST_F(MViewLayerGLTest, WithoutTextRendererNoLabelsAreAsked)
{
    layer->updateBuffersRequest();
    layer->render();
    // The fixture layer has no text renderer, so renderText is never called and no labels are
    // stored.
    EXPECT_EQ(0, layer->textRequests);
    EXPECT_EQ(0, layer->labelCount());
}

TEST_F(MViewLayerGLTest, RenderDepthIsOnlyRecorded)
{
    // Render depth is on by default.
    EXPECT_TRUE(layer->getRenderDepth());
    layer->setRenderDepth(false);
    EXPECT_FALSE(layer->getRenderDepth());
    addRedLine();
    layer->updateBuffersRequest();
    layer->render();
    // Even with render depth off, the line is still drawn, so the flag changes only what
    // getRenderDepth reports.
    EXPECT_TRUE(PixelReadback::near(QVector4D(1, 0, 0, 1), pixel(0, width / 2, height / 2), 0.01f));
}

TEST_F(MViewLayerGLTest, LayerWithoutFrameBufferOrProgramDrawsNothingAndSaysSoOnce)
{
    // Neither a "selections" frame buffer nor a "selections" program was registered in SetUp.
    TestLayer orphan(core.get(), "selections", nullptr);
    // These 32 floats are two whole vertices, so there is geometry that would be drawn if
    // resources existed.
    orphan.lines = QVector<float>(32, 0.0f);
    orphan.updateBuffersRequest();
    MessageCapture capture;
    orphan.render();
    orphan.render();
    EXPECT_NO_GL_ERROR("render without resources");
    // Two renders produce the message only once, so it does not repeat every frame.
    EXPECT_EQ(1, capture.count("MViewLayer: layer \"selections\" draws nothing, its frame buffer or program is "
                               "missing"));
}

} // namespace
