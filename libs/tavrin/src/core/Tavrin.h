#pragma once

// The core object: one per OpenGL context.
//   - construction, context and function tables
//   - registry of named shader programs, frame buffers, textures, libraries and data sets
//   - drawing helpers: full-screen quad, blits, debug shapes, buffer uploads, read-back
//   - held helpers: transfers between CPU and GPU memory (transfers), render-memory budget and
//     pass timing (renderCosts)

#include "core/GpuTransfers.h"
#include "core/RenderCosts.h"

#include <QHash>
#include <QSize>
#include <QList>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_4_3_Core>
#include <QQuaternion>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector3D>
#include <QVector4D>
#include <QDebug>
#include <memory>
#include <vector>

class DynamicShader;
class DynamicLibrary;
class MData;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLExtraFunctions;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QOpenGLTexture;
class QPaintDevice;
class QSurface;
class TavrinObject;

class Tavrin : public QOpenGLFunctions
{
public:
    explicit Tavrin(QOpenGLContext* context = nullptr);
    ~Tavrin();
    Tavrin(const Tavrin&) = delete;
    Tavrin& operator=(const Tavrin&) = delete;

    // The point the camera orbits around, written by the scene every frame; (0, 0, 0) at start.
    QVector3D orbitingAnchor;

    // Context and function tables
    void initializeGL();
    QOpenGLExtraFunctions* gl() const;
    QOpenGLFunctions_4_3_Core* gl43();
    QOpenGLContext* getContext() const;
    void makeCurrent(QSurface* surface);
    void doneCurrent();
    TavrinObject* getObject() const;
    void setPaintDevice(QPaintDevice* device);
    QPaintDevice* getPaintDevice() const;

    int internalWidth() const;
    int internalHeight() const;
    // What everything kept at the internal size takes, by the render budget's count.
    qint64 renderSizeBytes() const;
    // The internal size follows the window's, held within the largest render buffer the driver
    // takes and within what the render-memory budget of renderCosts leaves beside the window's own
    // buffers, for everything kept at that size: all registered frame buffers together and what
    // the scenes keep beside them (RenderCosts::renderSizeStorageBytesPerPixel). The window then
    // shows the frame scaled up.
    void resizeGL(int width, int height);

    void setShaderPath(QString path);
    QString getShaderPath() const;

    // Shader programs
    void addShader(QString name, QString computeFile);
    void addShader(QString name, QString vertexFile, QString fragmentFile);
    void addShader(QString name, QString vertexFile, QString fragmentFile, QString geometryFile);
    void addShader(QString name, QString vertexFile, QString tesControlFile, QString tesEvaluationFile,
                   QString geometryFile, QString fragmentFile);
    QOpenGLShaderProgram* shader(QString name);
    QOpenGLShaderProgram* latestShader() const;
    void releaseShader();

    // Frame buffers
    void addFbo(QString name);
    void addFbo(QString name, int width, int height);
    void addColorAttachment(QString name, GLenum internalFormat);
    void removeFbo(QString name);
    QOpenGLFramebufferObject* fbo(QString name);
    QOpenGLFramebufferObject* latestFbo() const;
    QStringList getFBOsList() const;

    // Textures, libraries and data sets
    void addTexture(QString name, QOpenGLTexture* texture);
    QOpenGLTexture* texture(QString name);
    QOpenGLTexture* latestTexture() const;
    QOpenGLTexture* loadTexture(QString path);
    void addLibrary(QString name, DynamicLibrary* library);
    DynamicLibrary* library(QString name) const;
    void addDataset(MData* data);
    MData* getDataset(int index) const;
    QList<MData*> getDatasets() const;
    void getDatasets(QList<MData*> datasets);
    void clearDatasets();
    void destroyDatasets();

    // Drawing and buffer helpers
    void bindTexture(unsigned int target, unsigned int texture, unsigned int unit);
    void drawFullscreenRectNew();
    void drawFullscreenRectPassthrough();
    void blit(unsigned int texture, QOpenGLFramebufferObject* target, int attachmentIndex);
    void blitWithoutClear(unsigned int texture, QOpenGLFramebufferObject* target);
    void textureDebug(unsigned int texture, QOpenGLFramebufferObject* target);
    template <typename T>
    void copyArrayToBuffer(const std::vector<T>& array, unsigned int buffer, unsigned int target, unsigned int usage);
    void copyMat4ArrayToBuffer(const std::vector<QMatrix4x4>& array, unsigned int buffer);
    QVector<QVector4D> getTexturePixels(QString fboName, int attachmentIndex);
    void initDebugSphereBuffer(QOpenGLBuffer& buffer, int stacks, int sectors);
    void drawDebugSphere(QOpenGLBuffer sphere, QOpenGLFramebufferObject* target, QVector3D centre, float radius,
                         QVector3D colour, QMatrix4x4 modelView, QMatrix4x4 projection);
    void drawDebugSphereHiFi(QOpenGLFramebufferObject* target, QVector3D centre, float radius, QVector3D colour,
                             QMatrix4x4 modelView, QMatrix4x4 projection);
    void drawDebugSphereLoFi(QOpenGLFramebufferObject* target, QVector3D centre, float radius, QVector3D colour,
                             QMatrix4x4 modelView, QMatrix4x4 projection);
    void drawDebugEllipsoid(QOpenGLFramebufferObject* target, QVector3D centre, QVector3D radii,
                            QQuaternion rotation, QVector3D colour, QMatrix4x4 modelView, QMatrix4x4 projection);
    void drawDebugPlane(QOpenGLFramebufferObject* target, QVector3D centre, QVector3D normal, float halfSize,
                        QVector3D colour, QMatrix4x4 modelView, QMatrix4x4 projection);
    void drawDebugTriangle(QOpenGLFramebufferObject* target, std::vector<QVector3D> vertices, QVector3D colour,
                           QMatrix4x4 modelView, QMatrix4x4 projection);

    // Held helpers
    // Uploads, read-backs and the counters of both; the uploads above count through it too.
    GpuTransfers& transfers();
    RenderCosts& renderCosts();

private:
    void registerShader(const QString& name, DynamicShader* program);
    QOpenGLFramebufferObject* createFramebuffer(int width, int height);
    QSize renderSizeWithinLimits(int requestedWidth, int requestedHeight);
    qint64 frameBufferBytesPerPixel() const;
    void allocateWithErrorCheck(unsigned int target, const void* data, qsizetype bytes, unsigned int usage,
                                bool logSuccess);
    bool beginDebugShape(QOpenGLFramebufferObject* target, const QString& program, QOpenGLBuffer& buffer);
    void endDebugShape(QOpenGLFramebufferObject* target, QOpenGLBuffer& buffer);
    void setDebugShapeMatrices(const QMatrix4x4& modelView, const QMatrix4x4& projection, const QVector3D& colour,
                               float alpha);

    TavrinObject* object = nullptr;
    int width = 512;
    int height = 512;
    // The requested size whose reduction was last logged; empty while the render size is not reduced.
    QSize reductionLoggedFor;

    QOpenGLBuffer fullscreenQuad;
    QOpenGLBuffer sphereHiFi;
    QOpenGLBuffer sphereLoFi;
    QOpenGLBuffer triangleScratch;
    QOpenGLBuffer planeScratch;

    QHash<QString, DynamicShader*> shaders;
    DynamicShader* currentShader = nullptr;
    QHash<QString, QOpenGLFramebufferObject*> fbos;
    QHash<QString, QList<GLenum>> colorAttachmentFormats;
    QOpenGLFramebufferObject* currentFbo = nullptr;
    QHash<QString, QOpenGLTexture*> textures;
    QOpenGLTexture* currentTexture = nullptr;
    QHash<QString, DynamicLibrary*> libraries;

    QOpenGLContext* context = nullptr;
    QOpenGLExtraFunctions* extraFunctions = nullptr;
    QOpenGLFunctions_4_3_Core functions43;
    std::unique_ptr<GpuTransfers> gpuTransfers;
    std::unique_ptr<RenderCosts> costs;
    QString shaderPath;
    QList<MData*> datasets;
    QPaintDevice* paintDevice = nullptr;
    // Surface on which shader rebuilds triggered by file watches make the context current.
    QOffscreenSurface* rebuildSurface = nullptr;
};

template <typename T>
void Tavrin::copyArrayToBuffer(const std::vector<T>& array, unsigned int buffer, unsigned int target,
                               unsigned int usage)
{
    if (array.empty())
        return;
    functions43.glBindBuffer(target, buffer);
    allocateWithErrorCheck(target, array.data(), qsizetype(array.size() * sizeof(T)), usage, false);
}
