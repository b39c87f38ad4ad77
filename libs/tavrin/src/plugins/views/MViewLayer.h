#pragma once

// Base of the overlay layers drawn over the molecules (the rules manager's "modeling" layer, the
// selections manager's "selections" layer). A subclass lists its geometry through three hooks;
// the base turns the lists into buffers when asked and draws them every frame into the frame
// buffer registered under the layer's name, with the program registered under the same name.

#include "core/MViewPlugin.h"

#include <QOpenGLBuffer>
#include <QString>
#include <QVector3D>
#include <QVector4D>
#include <QVector>

class TextRenderer;

class MViewLayer : public MViewPlugin
{
    Q_OBJECT
public:
    // 16 floats per vertex: position, colour, info and normal, four floats each.
    static constexpr int floatsPerVertex = 16;
    static constexpr int bytesPerVertex = floatsPerVertex * int(sizeof(float));

    MViewLayer(Tavrin* core, QString name, TextRenderer* textRenderer);
    ~MViewLayer() override;

    void render() override;
    virtual void renderLayerLinesBuffer(QVector<float>& data);
    virtual void renderLayerTrianglesBuffer(QVector<float>& data);
    virtual void renderText(QVector<QVector3D>& positions, QVector<QString>& texts);

    void updateBuffersRequest();
    bool getRenderDepth() const;
    void setRenderDepth(bool on);
    // The colour labels are drawn in: white unless the scene gives one that stands out from its
    // background.
    void setLabelColor(const QVector4D& color);
    QVector4D getLabelColor() const;

protected:
    void updateLayerBuffers();
    // Geometry a subclass draws as instances, with its own program, into the bound layer frame
    // buffer right after the line list and in the same mode (points, then lines); depth test on,
    // blending off.
    virtual void drawLayerInstances(GLenum mode);

    bool drawPoints = false;
    bool drawLines = true;
    bool drawTriangles = false;
    float pointSize = 10.0f;
    float lineWidth = 2.0f;
    bool renderDepth = true;
    bool updateRequested = false;
    QVector<QVector3D> labelPositions;
    QVector<QString> labelTexts;
    QOpenGLBuffer linesVertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer linesIndexBuffer{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer trianglesVertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer trianglesIndexBuffer{QOpenGLBuffer::IndexBuffer};
    TextRenderer* textRenderer = nullptr;

private:
    void fillBuffers(const QVector<float>& data, QOpenGLBuffer& vertices, QOpenGLBuffer& indices);
    static void dropBuffers(QOpenGLBuffer& vertices, QOpenGLBuffer& indices);
    void drawList(QOpenGLBuffer& vertices, QOpenGLBuffer& indices, GLenum mode);
    void drawLineGeometry(GLenum mode);
    void drawLabels();
    bool layerResourcesPresent();

    bool missingResourceReported = false;
    QVector4D labelColor{1.0f, 1.0f, 1.0f, 1.0f};
};
