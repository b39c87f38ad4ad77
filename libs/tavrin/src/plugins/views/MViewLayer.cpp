/*
 * Turns geometry that subclasses hand over as flat float lists into pairs of vertex and index
 * buffers, then on each frame clears the layer's frame buffer and draws triangles, points, lines,
 * subclass instances and text labels into it. updateBuffersRequest only raises a flag, and the
 * rebuild happens at the start of the next render, so buffer uploads run inside the frame.
 * fillBuffers and drawList share one 64-byte vertex: four vec4 attributes at byte offsets 0, 16,
 * 32 and 48. The frame buffer and the shader program are both looked up under fboKey, which the
 * constructor takes from the layer name.
 */
#include "plugins/views/MViewLayer.h"

#include "core/MathHelper.h"
#include "core/Tavrin.h"
#include "core/TextRenderer.h"

#include <QDebug>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <vector>

MViewLayer::MViewLayer(Tavrin* core, QString name, TextRenderer* textRenderer)
    : MViewPlugin(core)
    , textRenderer(textRenderer)
{
    // The layer name becomes the one key under which render looks up both the frame buffer and the
    // shader program.
    setFboKey(name);
}

MViewLayer::~MViewLayer()
{
    labelPositions.clear();
    labelTexts.clear();
    dropBuffers(linesVertexBuffer, linesIndexBuffer);
    dropBuffers(trianglesVertexBuffer, trianglesIndexBuffer);
}

// The three hooks leave their lists empty here, so a layer that overrides none of them ends up
// with no buffers and draws no geometry or labels of its own.
void MViewLayer::renderLayerLinesBuffer(QVector<float>&)
{
}

void MViewLayer::renderLayerTrianglesBuffer(QVector<float>&)
{
}

void MViewLayer::renderText(QVector<QVector3D>&, QVector<QString>&)
{
}

void MViewLayer::updateBuffersRequest()
{
    // Only raises the flag; render does the rebuild before it draws, so several requests between
    // two frames cost a single rebuild.
    updateRequested = true;
}

bool MViewLayer::getRenderDepth() const
{
    return renderDepth;
}

void MViewLayer::setRenderDepth(bool on)
{
    renderDepth = on;
}

void MViewLayer::setLabelColor(const QVector4D& color)
{
    labelColor = color;
}

QVector4D MViewLayer::getLabelColor() const
{
    return labelColor;
}

// ---------------------------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------------------------

void MViewLayer::updateLayerBuffers()
{
    // Without a text renderer, drawLabels returns at once, so the label lists are neither
    // refreshed nor used.
    if (textRenderer) {
        labelPositions.clear();
        labelTexts.clear();
        renderText(labelPositions, labelTexts);
    }
    // One vector serves both hooks and is cleared in between, so the triangle list never starts
    // with the line data.
    QVector<float> data;
    renderLayerLinesBuffer(data);
    fillBuffers(data, linesVertexBuffer, linesIndexBuffer);
    data.clear();
    renderLayerTrianglesBuffer(data);
    fillBuffers(data, trianglesVertexBuffer, trianglesIndexBuffer);
    // The flag is cleared only after both lists are uploaded.
    updateRequested = false;
}

void MViewLayer::fillBuffers(const QVector<float>& data, QOpenGLBuffer& vertices, QOpenGLBuffer& indices)
{
    // An empty list destroys both buffers. render and drawLineGeometry check isCreated, so that
    // list is then skipped instead of drawing old geometry.
    if (data.isEmpty()) {
        dropBuffers(vertices, indices);
        return;
    }
    // Creation is lazy and also runs again after dropBuffers has destroyed the pair.
    for (QOpenGLBuffer* buffer : {&vertices, &indices}) {
        if (!buffer->isCreated()) {
            buffer->create();
            buffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
        }
    }
    // A trailing partial vertex is not drawn: the count rounds down.
    const int vertexCount = data.size() / floatsPerVertex;
    // Example: 35 floats give 2 vertices and an upload of 2 × 64 = 128 bytes; the 3 leftover
    // floats are ignored.
    core->transfers().uploadVertexData(vertices, data.constData(), vertexCount * bytesPerVertex);
    // The indices are 0 to n - 1: a list of the same length is already in place.
    const int indexBytes = vertexCount * int(sizeof(unsigned int));
    // QOpenGLBuffer::size queries the buffer bound to its target, hence the bind and release
    // around it.
    indices.bind();
    const bool indicesInPlace = indices.size() == indexBytes;
    indices.release();
    if (indicesInPlace)
        return;
    // Entry i holds i, so drawing by elements takes the vertices in stored order: pairs for
    // GL_LINES, triples for GL_TRIANGLES.
    std::vector<unsigned int> sequence(static_cast<size_t>(vertexCount));
    for (int index = 0; index < vertexCount; ++index)
        sequence[size_t(index)] = unsigned(index);
    core->transfers().uploadVertexData(indices, sequence.data(), indexBytes);
}

void MViewLayer::dropBuffers(QOpenGLBuffer& vertices, QOpenGLBuffer& indices)
{
    vertices.destroy();
    indices.destroy();
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

bool MViewLayer::layerResourcesPresent()
{
    const bool present = core->fbo(fboKey) && core->shader(fboKey);
    // Warns only when the resources first go missing. The flag clears once they are back, so a
    // later loss warns again.
    if (!present && !missingResourceReported)
        qWarning() << "MViewLayer: layer" << fboKey << "draws nothing, its frame buffer or program is missing";
    missingResourceReported = !present;
    return present;
}

void MViewLayer::render()
{
    // Buffers are refreshed even on frames that cannot draw, so they are current as soon as the
    // frame buffer and program exist.
    if (updateRequested)
        updateLayerBuffers();
    if (!layerResourcesPresent())
        return;
    QOpenGLFramebufferObject* target = core->fbo(fboKey);
    QOpenGLShaderProgram* program = core->shader(fboKey);
    QOpenGLFunctions_4_3_Core* f = core->gl43();

    target->bind();
    const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    f->glDrawBuffers(2, buffers);
    // Empty pixels: transparent colour, and −1 in the info attachment like the system's id images.
    const GLfloat colourClear[] = {0.0f, 0.0f, 0.0f, 0.0f};
    const GLfloat infoClear[] = {-1.0f, -1.0f, -1.0f, -1.0f};
    const GLfloat depthClear = 1.0f;
    f->glClearBufferfv(GL_COLOR, 0, colourClear);
    f->glClearBufferfv(GL_COLOR, 1, infoClear);
    // Depth is cleared to 1.0, the far plane, so that the first fragment at any pixel passes the
    // depth test.
    f->glClearBufferfv(GL_DEPTH, 0, &depthClear);
    f->glEnable(GL_DEPTH_TEST);
    // Blending is on only for the triangles. Points and lines are written without it, and blending
    // is switched back on afterwards for the labels.
    f->glEnable(GL_BLEND);
    f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    program->bind();
    program->setUniformValue("modelview", modelViewMatrix);
    program->setUniformValue("projection", projectionMatrix);
    program->setUniformValue("cameraPosition", cameraPosition);
    // Both buffers must exist, because an empty triangle list destroyed them. The shading uniform
    // is 1 here and 0 for the line list.
    if (drawTriangles && trianglesVertexBuffer.isCreated() && trianglesIndexBuffer.isCreated()) {
        program->setUniformValue("shading", 1);
        drawList(trianglesVertexBuffer, trianglesIndexBuffer, GL_TRIANGLES);
    }
    f->glDisable(GL_BLEND);
    if (drawPoints) {
        // The point size applies only to the points pass and is put back to 1 before the lines.
        f->glPointSize(pointSize);
        drawLineGeometry(GL_POINTS);
    }
    if (drawLines) {
        f->glPointSize(1.0f);
        f->glLineWidth(lineWidth);
        drawLineGeometry(GL_LINES);
    }
    f->glEnable(GL_BLEND);
    program->release();
    // Labels are drawn after the program is released, while the layer frame buffer is still bound.
    drawLabels();
    target->release();
}

void MViewLayer::drawLineGeometry(GLenum mode)
{
    if (linesVertexBuffer.isCreated() && linesIndexBuffer.isCreated()) {
        // The program is bound again on every call because a drawLayerInstances override may bind
        // its own, and the lines pass runs right after the points pass.
        QOpenGLShaderProgram* program = core->shader(fboKey);
        program->bind();
        program->setUniformValue("shading", 0);
        drawList(linesVertexBuffer, linesIndexBuffer, mode);
    }
    drawLayerInstances(mode);
}

void MViewLayer::drawLayerInstances(GLenum)
{
}

void MViewLayer::drawList(QOpenGLBuffer& vertices, QOpenGLBuffer& indices, GLenum mode)
{
    QOpenGLShaderProgram* program = core->shader(fboKey);
    vertices.bind();
    indices.bind();
    const char* attributes[] = {"position", "color", "info", "normal"};
    // Attribute k starts at byte 16k within the 64-byte vertex: position at 0, colour at 16, info
    // at 32, normal at 48.
    for (int index = 0; index < 4; ++index) {
        program->enableAttributeArray(attributes[index]);
        program->setAttributeBuffer(attributes[index], GL_FLOAT, index * 4 * int(sizeof(float)), 4, bytesPerVertex);
    }
    // The element count comes from the vertex buffer's byte size; for example, 128 bytes give 2
    // elements. fillBuffers kept the index list at that same length.
    core->gl43()->glDrawElements(mode, vertices.size() / bytesPerVertex, GL_UNSIGNED_INT, nullptr);
    for (const char* attribute : attributes)
        program->disableAttributeArray(attribute);
    indices.release();
    vertices.release();
}

void MViewLayer::drawLabels()
{
    if (!textRenderer)
        return;
    // The loop stops at the shorter of the two lists, so an unmatched position or text is ignored.
    for (int index = 0; index < labelTexts.size() && index < labelPositions.size(); ++index) {
        // Each label's world position is projected with this frame's matrices, and only the
        // resulting x and y place the text.
        const QVector3D screen =
            MathHelper::reprojectWorldPos(modelViewMatrix, projectionMatrix, QVector4D(labelPositions[index], 1.0f));
        textRenderer->drawText(labelTexts[index], QVector2D(screen.x(), screen.y()), labelColor, 30, -1, false);
    }
}
