#pragma once

// Fibre data sets drawn as screen-space metaballs.
//   - set-up: data sets with their sphere vertex buffers, model instances, settings
//   - plain frame (render): sphere pass, depth-aware blurs, shading
//   - coloured frame (renderWithColors): sphere pass in each sphere's own colour (spheres added
//     without colours are blue, as every sphere of the plain frame), edge-preserving blurs,
//     shading, ambient occlusion written back into attachment 1, silhouette seeds and their
//     distance field
//
// The view buffer (the frame-buffer key) needs five colour attachments: 0 normals, 1 colour,
// 2 depth, 3 eye positions and 4 ids; 3 and 4 hold signed values and need a float format.
// The working buffers are named after the view buffer and created at the first frame: key +
// "-shading" (the picture of the plain frame), "-blurred-normals", "-composed", "-seeds" and
// "-distance". Buffers holding positions, seeds or distances ("fboXBlurredViewPos",
// "fboXYBlurredViewPos", the seeds and the distance field) keep them in a float colour
// attachment 1, so they are neither clamped nor rounded to 8 bits.

#include "core/GLName.h"
#include "core/MViewPlugin.h"

#include <QList>
#include <QMatrix4x4>
#include <QString>
#include <QVector4D>
#include <map>
#include <memory>
#include <vector>

class FiberData;
class QOpenGLBuffer;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class SceneGraph;
class ScreenSpaceEffects;

class MetaballView : public MViewPlugin
{
    Q_OBJECT
public:
    // Needs the core's OpenGL context current, as do all operations below.
    explicit MetaballView(Tavrin* core);
    ~MetaballView() override;

    void render() override;
    void renderWithColors();
    void dumpData(std::ofstream* stream) override;

    void setClearColor(QVector4D color);
    void setEffects(ScreenSpaceEffects* screenSpaceEffects);
    void setSceneGraph(SceneGraph* graph);
    void setSSAOparameters(float radius, float threshold, float falloff, float blurAmount, float transparencyValue);
    void setParameters(int normalBlur, int colorBlur, int positionBlur, float threshold, float depth);

    void addData(FiberData* data);
    void addDataWithColors(FiberData* data);
    // Keeps the data set and its buffer apart from the drawn ones: nothing draws them.
    void setData(FiberData* data);
    void addModelInstance(int id, QMatrix4x4 matrix);

public slots:
    void updateObjectTransforms();

private:
    // A data set's spheres as built into its vertex buffer.
    struct SphereBuffer
    {
        std::unique_ptr<QOpenGLBuffer> buffer;
        int floatsPerVertex = 0;
        int sphereCount = 0;
    };

    SphereBuffer buildSphereBuffer(const FiberData* data, bool withColors);
    int drawableSphereCount(int dataSet) const;
    void ensureFrameBuffers();
    void createFloatBuffer(const QString& name);
    unsigned int valueTexture(QOpenGLFramebufferObject* target) const;
    int valueAttachment(QOpenGLFramebufferObject* target) const;
    QOpenGLFramebufferObject* viewBuffer();
    void bindSphereAttributes(QOpenGLShaderProgram* program, const SphereBuffer& sphereBuffer);
    bool beginSpherePass(QOpenGLFramebufferObject* target, const QVector4D& clear);
    void endSpherePass(QOpenGLFramebufferObject* target);
    void depthAwareBlur(const QString& target, const char* program, int amount, unsigned int input,
                        unsigned int depth);
    void edgePreservingBlur(const QString& target, bool alongX, unsigned int input, unsigned int depth,
                            float amount, const QVector4D& clear);
    void shade(QOpenGLFramebufferObject* view);
    void copyComposedIntoView(QOpenGLFramebufferObject* view);
    unsigned int colorOf(const QString& name);
    void uploadModelMatrices();

    void computeSilhouetteSeeds(unsigned int idTexture, QString target);
    void computeDistanceTransform(unsigned int seedTexture, QString target);
    void computeDTStep(unsigned int sourceTexture, QOpenGLFramebufferObject* target, float step);

    QString shadingFboKey;
    QString blurredNormalsFboKey;
    QString composedFboKey;
    QString seedsFboKey;
    QString distanceFboKey;
    ScreenSpaceEffects* effects = nullptr;
    float ssaoRadius = 0.0f;
    float ssaoThreshold = 0.0f;
    float ssaoFalloff = 0.0f;
    float ssaoBlurAmount = 0.0f;
    float transparency = 0.0f;
    int normalBlurAmount = 0;
    int colorBlurAmount = 0;
    int positionBlurAmount = 0;
    float blurThreshold = 0.0f;
    float depthAmount = 0.0f;
    QVector4D clearColor;
    FiberData* currentData = nullptr;
    SphereBuffer currentDataBuffer;
    QList<FiberData*> dataSets;
    // Buffer i belongs to data set i.
    std::vector<SphereBuffer> vertexBuffers;
    SceneGraph* sceneGraph = nullptr;
    std::vector<int> modelIds;
    std::map<int, int> modelIndexById;
    std::vector<QMatrix4x4> modelMatrices;
    GLName instanceBuffer;
    // The 512 x 512 jump-flooding pair, made at the first coloured frame and kept.
    std::unique_ptr<QOpenGLFramebufferObject> floodA;
    std::unique_ptr<QOpenGLFramebufferObject> floodB;
    bool missingModelLogged = false;
};
