/*
 * Declares a plug-in on MPlugin, built from the core object given to its constructor, whose public
 * methods each run one full-screen pass over textures passed as raw GL names. The passes from
 * ssao2 on name their target frame buffer, or their output, by a QString key, while the blurs and
 * the first ssao, contours, dof and fog take no target at all. The private helpers split a pass
 * into program set-up, target set-up, texture binding and teardown, and the public passes are
 * declared on top of them. The setters store shading state in fields that the passes can read, and
 * the random colours are exposed both as a vector and as a GL buffer name.
 */
#pragma once

// Full-screen passes over textures, each through a named program of the core object.
//   - blurs: separable Gaussian, plain and edge-preserving
//   - ambient occlusion: ssao2 with its kernel and noise, ssaoBlur
//   - shading composites: ssaoCombine (one-pass and two-pass forms)
//   - contours and the transparency transfer
//   - layer composition: combineResults and its variants
//   - passes whose programs no component ships (ssao, contours, dof, fog, contour compose)

#include "core/GLName.h"
#include "core/MPlugin.h"

#include <QMatrix4x4>
#include <QString>
#include <QVector4D>
#include <vector>

// Only pointers to these two types appear in this header, so forward declarations are enough and
// the Qt OpenGL headers stay out of every includer.
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

class ScreenSpaceEffects : public MPlugin
{
public:
    explicit ScreenSpaceEffects(Tavrin* core);
    ~ScreenSpaceEffects() override;

    // The two directions of one blur; the private separableBlur has these same parameters plus a
    // program name.
    void blurX(unsigned int texture, float amount);
    void blurY(unsigned int texture, float amount);
    // Unlike blurX and blurY, these also take a view-position texture beside the colour texture,
    // and edgePreservingBlur has the same shape plus a program name.
    void blurXEdgePreserve(unsigned int colorTexture, unsigned int viewPosTexture, float amount);
    void blurYEdgePreserve(unsigned int colorTexture, unsigned int viewPosTexture, float amount);
    void ssao(unsigned int textureA, unsigned int textureB, float amount, float density, float radius);
    void contours(unsigned int colorTexture, unsigned int depthTexture, int mode, float thickness, float strength);
    void dof(unsigned int colorTexture, unsigned int depthTexture, float distance, float dof, float amount);
    void fog(unsigned int depthTexture, unsigned int surroundingDepthTexture, bool volumetric, float start,
             float end, float density);

    // The projection matrix is taken by value.
    void ssao2(unsigned int viewPosTexture, unsigned int normalTexture, QMatrix4x4 projection, QString fbo,
               float radius, float threshold, float falloff);
    void ssaoBlur(unsigned int texture, unsigned int viewPosTexture, float amount, QString fbo);
    void ssaoCombine(unsigned int colorTexture, unsigned int occlusionTexture, QString fbo);
    // The two long overloads share their first twelve texture and depth arguments; this one adds
    // fiber and lipid instance infos, external and instance colour textures and a clear colour
    // before the target key.
    void ssaoCombine(float zNear, float zFar, bool somethingSelected, unsigned int color, unsigned int ssao1,
                     unsigned int ssao2, unsigned int atomIds, unsigned int instanceIds, unsigned int depth,
                     unsigned int proteinInstanceInfos, unsigned int ingredientInfos, unsigned int atomInfos,
                     unsigned int fiberInstanceInfos, unsigned int lipidInstanceInfos, unsigned int externalColors,
                     unsigned int instanceColors, QVector4D clearColor, QString fbo);
    // The short form: the same arguments as above up to atomInfos, then the target key directly.
    void ssaoCombine(float zNear, float zFar, bool somethingSelected, unsigned int color, unsigned int ssao1,
                     unsigned int ssao2, unsigned int atomIds, unsigned int instanceIds, unsigned int depth,
                     unsigned int proteinInstanceInfos, unsigned int ingredientInfos, unsigned int atomInfos,
                     QString fbo);
    void proteinContour(unsigned int colorTexture, unsigned int instanceIdTexture, QString fbo);
    void proteinContourIntTexture(unsigned int colorTexture, unsigned int instanceIdTexture, QString fbo);
    void proteinContourCompose(unsigned int backgroundColorTexture, unsigned int colorStencilTexture,
                               unsigned int instanceIdStencilTexture, QVector4D backgroundColor, QString fbo);
    void contoursOnly(unsigned int colorTexture, unsigned int instanceIdTexture, QVector4D color, QString fbo);
    void contoursSingleColor(unsigned int instanceIdTexture, QVector4D contourColor, QString fbo);
    void copyTransparency(unsigned int depthInfoTexture, unsigned int colorTexture, QString fbo);

    // depthTextures is a bare pointer with no length, so the caller must supply as many entries as
    // the pass reads; this overload adds useModelingDepth and a fourth layer after it.
    void combineResults(QString output, QOpenGLFramebufferObject* layer0, QOpenGLFramebufferObject* layer1,
                        QOpenGLFramebufferObject* layer2, unsigned int depthResultTexture, QVector4D background,
                        unsigned int* depthTextures, bool useModelingDepth, QOpenGLFramebufferObject* layer3);
    // Same first seven arguments as the overload above, ending in a membrane alpha instead of
    // useModelingDepth and layer3.
    void combineResults(QString output, QOpenGLFramebufferObject* layer0, QOpenGLFramebufferObject* layer1,
                        QOpenGLFramebufferObject* layer2, unsigned int depthResultTexture, QVector4D background,
                        unsigned int* depthTextures, float membraneAlpha);
    // The argument order differs from combineResults: only two layers, depthTextures before the
    // background, and depthResultTexture last.
    void combineResultsSmartVisibility(QString output, QOpenGLFramebufferObject* layer0,
                                       QOpenGLFramebufferObject* layer1, unsigned int* depthTextures,
                                       QVector4D background, unsigned int depthResultTexture);
    void combineTerritoriesAndTads(QString output, QOpenGLFramebufferObject* layer0, QOpenGLFramebufferObject* layer1,
                                   QOpenGLFramebufferObject* layer2, unsigned int depthResultTexture,
                                   QVector4D background, unsigned int* depthTextures, float territoryAlpha);

    // Each setter has a matching field below; only useExternalColor has a getter.
    void setGrayscaleMixAmount(float amount);
    void setHighlightTransitionProgress(float progress);
    void setUseExternalColor(bool use);
    bool getUseExternalColor() const { return useExternalColor; }
    void setUseInstanceColors(bool use);

    // Returns a reference into the object's own vector, valid while the object lives and the
    // vector is not reassigned.
    const std::vector<QVector4D>& getRandomColors() const;
    unsigned int getRandomColorsBuffer() const;

private:
    void registerOwnPrograms();
    // The three ways beginTargetPass can prepare a target frame buffer.
    enum class TargetSetup { ClearRed, ClearTwoAttachments, TransparencyDepth };

    QOpenGLShaderProgram* beginPass(const QString& program);
    void endPass();
    // Takes a frame buffer key, a set-up choice and a clear colour, and returns the frame buffer
    // pointer that endTargetPass then takes back.
    QOpenGLFramebufferObject* beginTargetPass(const QString& fbo, TargetSetup setup, const QVector4D& clearColor);
    void endTargetPass(QOpenGLFramebufferObject* target);
    void bindTextures(std::initializer_list<unsigned int> textures);
    // Takes explicit texture-unit pairs, where bindTextures takes only a list of texture names.
    void bindTexturesOnUnits(std::initializer_list<std::pair<unsigned int, unsigned int>> textureUnits);
    // Static, so it sets sampler uniforms on the given program without touching this object's
    // state.
    static void setSamplerUnits(QOpenGLShaderProgram* program, std::initializer_list<const char*> samplers);
    void setScreenSize(QOpenGLShaderProgram* program, const char* name);
    void separableBlur(const char* programName, unsigned int texture, float amount);
    void edgePreservingBlur(const char* programName, unsigned int colorTexture, unsigned int viewPosTexture,
                            float amount);
    void runContourPass(const char* programName, unsigned int colorTexture, unsigned int instanceIdTexture,
                        QString fbo);
    // Hands back the output frame buffer that endComposition takes together with the depth result
    // texture.
    QOpenGLFramebufferObject* beginComposition(const QString& output, const char* program, int drawBufferCount,
                                               bool enableBlending, const QVector4D& background);
    void endComposition(QOpenGLFramebufferObject* target, unsigned int depthResultTexture);
    // Not static, because the noise lives in the noiseTexture member; the kernel, being static, is
    // rebuilt and returned by value on each call.
    unsigned int ssaoNoiseTexture();
    static std::vector<QVector3D> ssaoKernel();

    std::vector<QVector4D> randomColors;
    GLName randomColorsBuffer;
    // The mix amount, the highlight progress and both colour switches start at zero or off until
    // their setters run.
    float grayscaleMixAmount = 0.0f;
    float highlightTransitionProgress = 0.0f;
    bool useExternalColor = false;
    bool useInstanceColors = false;
    // Every call yields the same noise, so the texture is made once.
    GLName noiseTexture;
};
