/*
 * Draws sets of spheres as squares that a sphere program turns into metaball surfaces, writing
 * five layers into the view frame buffer, then smooths and shades those layers in fullscreen
 * passes. render gives a plain frame: depth-aware blurs of normals and colours, then shading.
 * renderWithColors uses per-sphere colours and adds position blurs, ambient occlusion through the
 * screen-space effects object, a composition copied back into the view, and a jump-flooding
 * distance field of the region silhouettes. Data set i is drawn from vertexBuffers[i], while model
 * matrices share one storage buffer at binding 0 that is uploaded after each change.
 */
#include "plugins/views/MetaballView.h"

#include "core/Tavrin.h"
#include "data/FiberData.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "scene/SceneElement.h"
#include "scene/SceneGraph.h"

#include <QDebug>
#include <QOpenGLBuffer>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <algorithm>
#include <cmath>

namespace {

// Every sphere is a square of two triangles; the corner codes map to (-1, -1), (+1, -1),
// (+1, +1) and (-1, +1) in the sphere program.
const float cornerCodes[] = {0.1f, 0.3f, 0.6f, 0.1f, 0.6f, 0.9f};
// Two triangles per sphere, one vertex for each corner code.
const int verticesPerSphere = 6;
// Plain vertex: position, radius, corner code and the z coordinate again; the coloured vertex adds
// three colour floats.
const int plainFloatsPerVertex = 6;
const int colouredFloatsPerVertex = 9;
// The view frame buffer's layers: 0 normals, 1 colours, 2 depth, 3 positions, 4 region ids, as the
// passes below read them.
const int viewAttachmentCount = 5;
// Side length of the two frame buffers that computeDistanceTransform floods in.
const int floodSize = 512;
const QVector4D opaqueWhite(1, 1, 1, 1);

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and settings
// ---------------------------------------------------------------------------------------------

MetaballView::MetaballView(Tavrin* core)
    : MViewPlugin(core)
{
    // These four programs are registered by name only; the two labelling programs get explicit
    // shader files.
    for (const char* name : {"bfx", "bfy", "shading", "metaballs-newer"})
        addShader(name);
    instanceBuffer = GLName(GLName::Kind::Buffer);
    core->addShader("silhouette", "effects/fullscreenrect.vs", "effects/labeling/silhouette.fs");
    core->addShader("distance-transform", "effects/fullscreenrect.vs", "effects/labeling/distance-transform.fs");
}

MetaballView::~MetaballView() = default;

void MetaballView::dumpData(std::ofstream*)
{
}

void MetaballView::setClearColor(QVector4D color)
{
    clearColor = color;
}

void MetaballView::setEffects(ScreenSpaceEffects* screenSpaceEffects)
{
    effects = screenSpaceEffects;
}

void MetaballView::setSceneGraph(SceneGraph* graph)
{
    sceneGraph = graph;
}

void MetaballView::setSSAOparameters(float radius, float threshold, float falloff, float blurAmount,
                                     float transparencyValue)
{
    ssaoRadius = radius;
    ssaoThreshold = threshold;
    ssaoFalloff = falloff;
    ssaoBlurAmount = blurAmount;
    transparency = transparencyValue;
}

void MetaballView::setParameters(int normalBlur, int colorBlur, int positionBlur, float threshold, float depth)
{
    normalBlurAmount = normalBlur;
    colorBlurAmount = colorBlur;
    positionBlurAmount = positionBlur;
    blurThreshold = threshold;
    depthAmount = depth;
}

// ---------------------------------------------------------------------------------------------
// Data sets and model instances
// ---------------------------------------------------------------------------------------------

MetaballView::SphereBuffer MetaballView::buildSphereBuffer(const FiberData* data, bool withColors)
{
    SphereBuffer built;
    built.floatsPerVertex = withColors ? colouredFloatsPerVertex : plainFloatsPerVertex;
    // The count at build time is kept so that drawableSphereCount can cap a sphere list that grew
    // later.
    built.sphereCount = data->spheres.size();
    std::vector<float> vertices;
    // Example: 10 spheres without colours take 10 × 6 × 6 = 360 floats, or 1440 bytes.
    vertices.reserve(size_t(built.sphereCount) * verticesPerSphere * size_t(built.floatsPerVertex));
    for (const Sphere& sphere : data->spheres) {
        const QVector3D& p = sphere.position;
        for (float code : cornerCodes) {
            // All six vertices of a sphere carry the same centre, radius and z; only the corner
            // code differs.
            vertices.insert(vertices.end(), {p.x(), p.y(), p.z(), float(sphere.radius), code, p.z()});
            if (withColors)
                vertices.insert(vertices.end(), {sphere.color.x(), sphere.color.y(), sphere.color.z()});
        }
    }
    // Creating and filling the buffer needs the OpenGL context current.
    built.buffer = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    built.buffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
    built.buffer->create();
    built.buffer->bind();
    built.buffer->allocate(vertices.data(), int(vertices.size() * sizeof(float)));
    built.buffer->release();
    return built;
}

void MetaballView::addData(FiberData* data)
{
    if (!data) {
        qWarning() << "MetaballView::addData: no data set; nothing added";
        return;
    }
    // dataSets and vertexBuffers grow together, so one index addresses a data set and its buffer.
    dataSets.append(data);
    vertexBuffers.push_back(buildSphereBuffer(data, false));
}

void MetaballView::addDataWithColors(FiberData* data)
{
    if (!data) {
        qWarning() << "MetaballView::addDataWithColors: no data set; nothing added";
        return;
    }
    dataSets.append(data);
    vertexBuffers.push_back(buildSphereBuffer(data, true));
}

void MetaballView::setData(FiberData* data)
{
    currentData = data;
    // A null pointer leaves an empty SphereBuffer with no GL buffer.
    currentDataBuffer = data ? buildSphereBuffer(data, false) : SphereBuffer();
}

void MetaballView::addModelInstance(int id, QMatrix4x4 matrix)
{
    const int index = int(modelIds.size());
    modelIds.push_back(id);
    modelIndexById[id] = index;
    // The matrix is stored as passed; the scene scale is applied only when updateObjectTransforms
    // rebuilds it. Each addition uploads the full array.
    modelMatrices.push_back(matrix);
    uploadModelMatrices();
}

void MetaballView::uploadModelMatrices()
{
    core->copyMat4ArrayToBuffer(modelMatrices, instanceBuffer);
}

void MetaballView::updateObjectTransforms()
{
    if (!sceneGraph) {
        qWarning() << "MetaballView::updateObjectTransforms: no scene graph set; matrices kept";
        return;
    }
    for (int id : modelIds) {
        SceneElement* element = sceneGraph->fetch(id);
        if (!element) {
            qWarning() << "MetaballView::updateObjectTransforms: scene element" << id << "not found; matrix kept";
            continue;
        }
        // A scene element that is missing keeps its previous matrix, and all matrices are uploaded
        // again afterwards.
        modelMatrices[size_t(modelIndexById[id])] = element->getTransformationMatrix() * sceneGraph->getSceneScale();
    }
    uploadModelMatrices();
}

// A data set whose sphere list grew after its buffer was built draws only what the buffer holds.
int MetaballView::drawableSphereCount(int dataSet) const
{
    // Example: a buffer built for 10 spheres whose set now has 12 draws 10.
    return std::min(dataSets[dataSet]->spheres.size(), vertexBuffers[size_t(dataSet)].sphereCount);
}

// ---------------------------------------------------------------------------------------------
// Frame buffers
// ---------------------------------------------------------------------------------------------

void MetaballView::ensureFrameBuffers()
{
    // Returns early while fboKey is unchanged; a new key builds the names again and requests every
    // frame buffer again.
    if (shadingFboKey == fboKey + "-shading")
        return;
    shadingFboKey = fboKey + "-shading";
    blurredNormalsFboKey = fboKey + "-blurred-normals";
    composedFboKey = fboKey + "-composed";
    seedsFboKey = fboKey + "-seeds";
    distanceFboKey = fboKey + "-distance";
    for (const QString& name : {shadingFboKey, blurredNormalsFboKey, composedFboKey, QStringLiteral("fbo1c"),
                                QStringLiteral("fbo0c"), QStringLiteral("metaballs-ssao"),
                                QStringLiteral("metaballs-ssao-blurred"), QStringLiteral("ssaoBlurInterstep")})
        core->addFbo(name);
    // These buffers get an extra RGBA32F colour attachment, for values that must keep full float
    // precision.
    for (const QString& name : {seedsFboKey, distanceFboKey, QStringLiteral("fboXBlurredViewPos"),
                                QStringLiteral("fboXYBlurredViewPos")})
        createFloatBuffer(name);
}

void MetaballView::createFloatBuffer(const QString& name)
{
    // A name already registered is left alone, so repeated calls never add a second extra
    // attachment.
    if (core->getFBOsList().contains(name))
        return;
    core->addFbo(name);
    core->addColorAttachment(name, GL_RGBA32F);
}

int MetaballView::valueAttachment(QOpenGLFramebufferObject* target) const
{
    // A buffer from createFloatBuffer has two attachments and uses 1; a plain one uses 0.
    return target->textures().size() > 1 ? 1 : 0;
}

unsigned int MetaballView::valueTexture(QOpenGLFramebufferObject* target) const
{
    return target->textures().at(valueAttachment(target));
}

unsigned int MetaballView::colorOf(const QString& name)
{
    QOpenGLFramebufferObject* target = core->fbo(name);
    // A missing frame buffer yields 0, and binding 0 leaves the texture unit empty.
    return target ? valueTexture(target) : 0;
}

QOpenGLFramebufferObject* MetaballView::viewBuffer()
{
    QOpenGLFramebufferObject* view = core->fbo(fboKey);
    // The warning repeats on every frame while the attachments are too few, and a missing frame
    // buffer also returns null.
    if (view && view->textures().size() < viewAttachmentCount) {
        qWarning().noquote() << QStringLiteral("MetaballView: frame buffer \"%1\" has %2 colour attachments, needs %3; "
                                               "nothing drawn")
                                    .arg(fboKey)
                                    .arg(view->textures().size())
                                    .arg(viewAttachmentCount);
        return nullptr;
    }
    return view;
}

// ---------------------------------------------------------------------------------------------
// Sphere pass
// ---------------------------------------------------------------------------------------------

bool MetaballView::beginSpherePass(QOpenGLFramebufferObject* target, const QVector4D& clear)
{
    QOpenGLFunctions_4_3_Core* functions = gl43();
    target->bind();
    const GLenum drawBuffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                  GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4};
    // All five layers are written by the sphere program at once.
    functions->glDrawBuffers(viewAttachmentCount, drawBuffers);
    functions->glClearColor(clear.x(), clear.y(), clear.z(), clear.w());
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    functions->glClear(GL_DEPTH_BUFFER_BIT);
    const float noId[] = {-1, -1, -1, 1};
    // The id layer is cleared again to -1, so empty pixels do not read as region 0.
    functions->glClearBufferfv(GL_COLOR, 4, noId);
    // Blending is off so that each layer holds exact values from the nearest sphere.
    functions->glDisable(GL_BLEND);
    functions->glEnable(GL_DEPTH_TEST);
    functions->glDepthMask(GL_TRUE);

    QOpenGLShaderProgram* program = core->shader(QStringLiteral("metaballs-newer"));
    if (!program || !program->bind())
        return false;
    program->setUniformValue("screensize", QVector2D(float(core->internalWidth()), float(core->internalHeight())));
    program->setUniformValue("pm", projectionMatrix);
    program->setUniformValue("mvm", modelViewMatrix);
    program->setUniformValue("brownian", 0.1f);
    program->setUniformValue("largeBrownian", 0.0f);
    program->setUniformValue("smallBrownian", 1.0f);
    program->setUniformValue("brownianSpeed", 0.7f);
    const float scaleFactor = sceneGraph ? sceneGraph->getScaleFactor() : 0.0f;
    // The scale is 10 raised to the scene's scale factor: a factor of 2 gives 100, and no scene
    // graph gives 1.
    program->setUniformValue("scale", float(std::pow(10.0, double(scaleFactor))));
    // The model-matrix storage buffer is bound at binding 0 for every data set drawn in this pass.
    functions->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, instanceBuffer);
    return true;
}

void MetaballView::bindSphereAttributes(QOpenGLShaderProgram* program, const SphereBuffer& sphereBuffer)
{
    // The stride is 24 bytes for plain vertices and 36 for coloured ones.
    const int stride = sphereBuffer.floatsPerVertex * int(sizeof(float));
    sphereBuffer.buffer->bind();
    program->enableAttributeArray("position");
    program->setAttributeBuffer("position", GL_FLOAT, 0, 3, stride);
    program->enableAttributeArray("parameters");
    // parameters are radius, corner code and z, starting at byte 12.
    program->setAttributeBuffer("parameters", GL_FLOAT, 3 * sizeof(float), 3, stride);
    if (sphereBuffer.floatsPerVertex == colouredFloatsPerVertex) {
        program->enableAttributeArray("color");
        program->setAttributeBuffer("color", GL_FLOAT, 6 * sizeof(float), 3, stride);
    } else {
        // Spheres added without colours are blue in the coloured frame too.
        program->disableAttributeArray("color");
        // A constant attribute value replaces the disabled array.
        program->setAttributeValue("color", 0.0f, 0.0f, 1.0f);
    }
}

void MetaballView::endSpherePass(QOpenGLFramebufferObject* target)
{
    // The attributes are disabled on whatever program the core last bound, and skipped when there
    // is none.
    if (QOpenGLShaderProgram* program = core->latestShader()) {
        for (const char* attribute : {"position", "parameters", "color"})
            program->disableAttributeArray(attribute);
    }
    // Releases by target type, since any data set's buffer may be the one still bound.
    QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
    core->releaseShader();
    target->release();
    gl43()->glDisable(GL_DEPTH_TEST);
}

// ---------------------------------------------------------------------------------------------
// Plain frame
// ---------------------------------------------------------------------------------------------

void MetaballView::render()
{
    // Nothing is drawn if the registered programs fail the base class check.
    if (!checkShaders())
        return;
    QOpenGLFramebufferObject* view = viewBuffer();
    if (!view)
        return;
    ensureFrameBuffers();

    // endSpherePass runs even when this returns false, so the view bound inside it is always
    // released.
    if (beginSpherePass(view, clearColor)) {
        QOpenGLShaderProgram* program = core->latestShader();
        program->setUniformValue("useSphereColors", 0);
        for (int dataSet = 0; dataSet < dataSets.size(); ++dataSet) {
            // The data set's model matrix and id are those registered at its position.
            if (dataSet >= int(modelIds.size())) {
                if (!missingModelLogged)
                    qWarning() << "MetaballView::render: data sets from" << dataSet
                               << "on have no model instance and are not drawn";
                missingModelLogged = true;
                break;
            }
            bindSphereAttributes(program, vertexBuffers[size_t(dataSet)]);
            // modelID is the data set's index, and globalID is the id registered at that same
            // position.
            program->setUniformValue("modelID", dataSet);
            program->setUniformValue("globalID", modelIds[size_t(dataSet)]);
            // Six vertices per sphere, counted only over the spheres the buffer holds.
            gl43()->glDrawArrays(GL_TRIANGLES, 0, verticesPerSphere * drawableSphereCount(dataSet));
            // Reads and discards any pending GL error after each draw.
            gl43()->glGetError();
        }
    }
    endSpherePass(view);

    const QVector<GLuint> layers = view->textures();
    // Each pair blurs along x into a first buffer, then along y from it into a second, with layer
    // 2 as depth. shade later writes over the shading buffer, so it must come after the normals' y
    // pass.
    depthAwareBlur(shadingFboKey, "bfx", normalBlurAmount, layers[0], layers[2]);
    depthAwareBlur(blurredNormalsFboKey, "bfy", normalBlurAmount, colorOf(shadingFboKey), layers[2]);
    depthAwareBlur(QStringLiteral("fbo1c"), "bfx", colorBlurAmount, layers[1], layers[2]);
    depthAwareBlur(QStringLiteral("fbo0c"), "bfy", colorBlurAmount, colorOf(QStringLiteral("fbo1c")), layers[2]);
    shade(view);
}

void MetaballView::depthAwareBlur(const QString& targetName, const char* programName, int amount,
                                  unsigned int input, unsigned int depth)
{
    QOpenGLFramebufferObject* target = core->fbo(targetName);
    QOpenGLShaderProgram* program = core->shader(programName);
    if (!target || !program)
        return;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    target->bind();
    functions->glDrawBuffer(GL_COLOR_ATTACHMENT0);
    functions->glClearColor(clearColor.x(), clearColor.y(), clearColor.z(), clearColor.w());
    // The target is cleared to clearColor before the fullscreen pass writes into it.
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program->bind();
    program->setUniformValue("tex0", 0);
    program->setUniformValue("tex1", 1);
    program->setUniformValue("amount", amount);
    program->setUniformValue("threshold", blurThreshold);
    program->setUniformValue("depthAmount", depthAmount);
    program->setUniformValue("size", QVector2D(float(core->internalWidth()), float(core->internalHeight())));
    // Input goes on unit 0 and depth on unit 1; only unit 0 is reset afterwards.
    core->bindTexture(GL_TEXTURE_2D, input, 0);
    core->bindTexture(GL_TEXTURE_2D, depth, 1);
    core->drawFullscreenRectNew();
    core->releaseShader();
    target->release();
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
}

void MetaballView::shade(QOpenGLFramebufferObject* view)
{
    // Both inputs are looked up before the shading buffer is bound as the target.
    const unsigned int normals = colorOf(blurredNormalsFboKey);
    const unsigned int colors = colorOf(QStringLiteral("fbo0c"));
    QOpenGLFramebufferObject* target = core->fbo(shadingFboKey);
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("shading"));
    if (!target || !program)
        return;
    target->bind();
    gl43()->glDrawBuffer(GL_COLOR_ATTACHMENT0);
    program->bind();
    const QVector<GLuint> layers = view->textures();
    core->bindTexture(GL_TEXTURE_2D, normals, 0);
    core->bindTexture(GL_TEXTURE_2D, colors, 1);
    // The depth layer goes on unit 2 and the positions layer on unit 3.
    core->bindTexture(GL_TEXTURE_2D, layers[2], 2);
    core->bindTexture(GL_TEXTURE_2D, layers[3], 3);
    program->setUniformValue("modelview", modelViewMatrix);
    program->setUniformValue("projection", projectionMatrix);
    program->setUniformValue("tex0", 0);
    program->setUniformValue("tex1", 1);
    program->setUniformValue("tex2", 2);
    program->setUniformValue("texPos", 3);
    core->drawFullscreenRectNew();
    core->releaseShader();
    target->release();
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Coloured frame
// ---------------------------------------------------------------------------------------------

void MetaballView::renderWithColors()
{
    if (!checkShaders())
        return;
    // Every blur and the ambient-occlusion passes go through the effects object, so without it
    // nothing is drawn.
    if (!effects) {
        qWarning() << "MetaballView::renderWithColors: no screen-space effects set; nothing drawn";
        return;
    }
    QOpenGLFramebufferObject* view = viewBuffer();
    if (!view)
        return;
    ensureFrameBuffers();

    // The coloured frame always clears to opaque white, whatever clearColor holds.
    if (beginSpherePass(view, opaqueWhite)) {
        QOpenGLShaderProgram* program = core->latestShader();
        program->setUniformValue("transparency", transparency);
        program->setUniformValue("useSphereColors", 1);
        // The program places every data set by the model matrix it was last given: there must be one.
        const int drawn = modelMatrices.empty() ? 0 : dataSets.size();
        if (drawn == 0 && !dataSets.isEmpty() && !missingModelLogged) {
            qWarning() << "MetaballView::renderWithColors: no model instance registered; nothing drawn";
            missingModelLogged = true;
        }
        for (int dataSet = 0; dataSet < drawn; ++dataSet) {
            const FiberData* data = dataSets[dataSet];
            qDebug() << "closest: " << data->closestPoint;
            qDebug() << "farthest: " << data->farthestPoint;
            // Empty sets are skipped because globalID is read from the first sphere.
            if (data->spheres.isEmpty())
                continue;
            bindSphereAttributes(program, vertexBuffers[size_t(dataSet)]);
            program->setUniformValue("globalID", data->spheres.first().fiberId);
            gl43()->glDrawArrays(GL_TRIANGLES, 0, verticesPerSphere * drawableSphereCount(dataSet));
            gl43()->glGetError();
        }
    }
    endSpherePass(view);

    const QVector<GLuint> layers = view->textures();
    const QString xPositions = QStringLiteral("fboXBlurredViewPos");
    const QString xyPositions = QStringLiteral("fboXYBlurredViewPos");
    // Six blurs in x and y pairs, for normals, colours and positions; each y pass reads its x
    // pass's output through colorOf.
    edgePreservingBlur(shadingFboKey, true, layers[0], layers[2], float(normalBlurAmount), opaqueWhite);
    edgePreservingBlur(blurredNormalsFboKey, false, colorOf(shadingFboKey), layers[2], float(normalBlurAmount),
                       opaqueWhite);
    edgePreservingBlur(QStringLiteral("fbo1c"), true, layers[1], layers[2], float(colorBlurAmount), opaqueWhite);
    edgePreservingBlur(QStringLiteral("fbo0c"), false, colorOf(QStringLiteral("fbo1c")), layers[2],
                       float(colorBlurAmount), opaqueWhite);
    edgePreservingBlur(xPositions, true, layers[3], layers[2], float(positionBlurAmount), opaqueWhite);
    edgePreservingBlur(xyPositions, false, colorOf(xPositions), layers[2], float(positionBlurAmount), opaqueWhite);
    shade(view);

    // Ambient occlusion from the blurred positions and normals, then blurred by positions, then
    // combined with the blurred colours into the composed buffer.
    effects->ssao2(colorOf(xyPositions), colorOf(blurredNormalsFboKey), projectionMatrix,
                   QStringLiteral("metaballs-ssao"), ssaoRadius, ssaoThreshold, ssaoFalloff);
    effects->ssaoBlur(colorOf(QStringLiteral("metaballs-ssao")), colorOf(xyPositions), ssaoBlurAmount,
                      QStringLiteral("metaballs-ssao-blurred"));
    effects->ssaoCombine(colorOf(QStringLiteral("fbo0c")), colorOf(QStringLiteral("metaballs-ssao-blurred")),
                         composedFboKey);
    // The result overwrites the view's colour layer.
    copyComposedIntoView(view);

    // The region ids from layer 4 become silhouette seeds, and the seeds become a distance field.
    computeSilhouetteSeeds(layers[4], seedsFboKey);
    computeDistanceTransform(colorOf(seedsFboKey), distanceFboKey);
}

void MetaballView::edgePreservingBlur(const QString& targetName, bool alongX, unsigned int input,
                                      unsigned int depth, float amount, const QVector4D& clear)
{
    QOpenGLFramebufferObject* target = core->fbo(targetName);
    if (!target)
        return;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    target->bind();
    // Writes to the value attachment, so float buffers receive the blur at full precision.
    functions->glDrawBuffer(GLenum(GL_COLOR_ATTACHMENT0 + valueAttachment(target)));
    functions->glClearColor(clear.x(), clear.y(), clear.z(), clear.w());
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (alongX)
        effects->blurXEdgePreserve(input, depth, amount);
    else
        effects->blurYEdgePreserve(input, depth, amount);
    target->release();
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
}

void MetaballView::copyComposedIntoView(QOpenGLFramebufferObject* view)
{
    const unsigned int composed = colorOf(composedFboKey);
    QOpenGLFunctions_4_3_Core* functions = gl43();
    view->bind();
    functions->glDrawBuffer(GL_COLOR_ATTACHMENT1);
    functions->glClearColor(1, 1, 1, 1);
    // Attachment 1 is cleared to white before the composed picture is copied over it.
    functions->glClear(GL_COLOR_BUFFER_BIT);
    functions->glDisable(GL_DEPTH_TEST);
    core->bindTexture(GL_TEXTURE_2D, composed, 0);
    core->drawFullscreenRectPassthrough();
    view->release();
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Silhouette distance field
// ---------------------------------------------------------------------------------------------

void MetaballView::computeSilhouetteSeeds(unsigned int idTexture, QString targetName)
{
    QOpenGLFramebufferObject* target = core->fbo(targetName);
    if (!target)
        return;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    target->bind();
    functions->glDrawBuffer(GLenum(GL_COLOR_ATTACHMENT0 + valueAttachment(target)));
    // Pixels the silhouette pass does not write stay opaque black; if its program is missing, the
    // whole target stays black.
    functions->glClearColor(0, 0, 0, 1);
    functions->glClear(GL_COLOR_BUFFER_BIT);
    if (QOpenGLShaderProgram* program = core->shader(QStringLiteral("silhouette"))) {
        program->bind();
        core->bindTexture(GL_TEXTURE_2D, idTexture, 0);
        program->setUniformValue("regionsTex", 0);
        core->drawFullscreenRectNew();
        core->bindTexture(GL_TEXTURE_2D, 0, 0);
        core->releaseShader();
    }
    target->release();
}

// Jump flooding at 512 x 512 whatever the internal size: nine halving steps reach 511 pixels.
void MetaballView::computeDistanceTransform(unsigned int seedTexture, QString targetName)
{
    QOpenGLFramebufferObject* target = core->fbo(targetName);
    if (!target)
        return;
    if (!floodA) {
        // Created once at a fixed 512 × 512 size. Nearest filtering keeps each texel's stored
        // value from being interpolated with its neighbours'.
        for (std::unique_ptr<QOpenGLFramebufferObject>* flood : {&floodA, &floodB}) {
            *flood = std::make_unique<QOpenGLFramebufferObject>(
                floodSize, floodSize, QOpenGLFramebufferObject::CombinedDepthStencil, GL_TEXTURE_2D, GL_RGBA32F);
            core->bindTexture(GL_TEXTURE_2D, (*flood)->texture(), 0);
            gl43()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl43()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        core->bindTexture(GL_TEXTURE_2D, 0, 0);
    }
    // The seeds are copied into flood buffer A at the flood size, whatever the internal size is.
    core->blit(seedTexture, floodA.get(), 0);
    // The viewport matches the flood buffers for the steps and is set back to the internal size at
    // the end.
    gl43()->glViewport(0, 0, floodSize, floodSize);
    QOpenGLFramebufferObject* source = floodA.get();
    QOpenGLFramebufferObject* destination = floodB.get();
    // The step halves from 256 down to 1; after each pass, the buffer just written becomes the
    // next source.
    for (int step = floodSize / 2; step >= 1; step /= 2) {
        computeDTStep(source->texture(), destination, float(step));
        std::swap(source, destination);
    }
    // Nine steps end in B.
    core->blit(source->texture(), target, valueAttachment(target));
    gl43()->glViewport(0, 0, core->internalWidth(), core->internalHeight());
}

void MetaballView::computeDTStep(unsigned int sourceTexture, QOpenGLFramebufferObject* target, float step)
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("distance-transform"));
    if (!program)
        return;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    target->bind();
    functions->glDrawBuffer(GL_COLOR_ATTACHMENT0);
    functions->glClearColor(0, 0, 0, 1);
    // Each step clears its destination and then writes it completely from the source.
    functions->glClear(GL_COLOR_BUFFER_BIT);
    program->bind();
    core->bindTexture(GL_TEXTURE_2D, sourceTexture, 0);
    program->setUniformValue("seedTex", 0);
    program->setUniformValue("stepSize", step);
    // Maps flood-buffer texels to the internal size; for example, 1024 × 768 gives 2 and 1.5.
    program->setUniformValue("widthScale", float(core->internalWidth()) / floodSize);
    program->setUniformValue("heightScale", float(core->internalHeight()) / floodSize);
    core->drawFullscreenRectNew();
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
    core->releaseShader();
    target->release();
}
