/*
 * Holds a list of triangle meshes and a list of scene-graph instances, packs every mesh into one
 * shared vertex buffer and one index buffer, and draws them with four shader storage buffers:
 * per-instance transforms, transform offsets, instance ids and infos. Loading runs through addData
 * and addModelInstance, then createBuffers and finishedLoading. The ranges and upload counts
 * recorded there limit what a frame may read. updateObjectTransforms pulls the matrices from the
 * scene graph again, and the info setters change flags in the infos and upload them once more.
 */
#include "plugins/views/MeshView.h"

#include "core/Tavrin.h"
#include "data/MeshData.h"
#include "scene/SceneElement.h"
#include "scene/SceneGraph.h"

#include <QDebug>
#include <QOpenGLBuffer>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <cstdint>

namespace {

// Byte stride of one mesh vertex in the shared buffer; bindMeshAttributes reads position, normal
// and colour inside it.
const int bytesPerVertex = MeshData::floatsPerVertex * int(sizeof(float));

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and set-up
// ---------------------------------------------------------------------------------------------

MeshView::MeshView(Tavrin* core)
    : MViewPlugin(core)
    , transformOffsets{0, 1}
{
    // Only the GL names are made here; the storage buffers get their contents from the core's copy
    // calls further down.
    for (GLName* buffer : {&transformsBuffer, &offsetsBuffer, &idsBuffer, &infosBuffer})
        *buffer = GLName(GLName::Kind::Buffer);
}

MeshView::~MeshView() = default;

void MeshView::dumpData(std::ofstream*)
{
}

void MeshView::addData(MeshData* mesh)
{
    // A null mesh returns before any list grows, so meshes, fboNames and the offsets stay in step.
    if (!mesh) {
        qDebug() << "Mesh not loaded correctly";
        return;
    }
    meshes.append(mesh);
    // Mesh i always gets the frame buffer MeshViewFBO followed by i, because fboNames grows
    // together with meshes.
    const QString name = QStringLiteral("MeshViewFBO") + QString::number(fboNames.size());
    core->addFbo(name);
    fboNames.push_back(name);
    // A mesh beyond the first two is placed by the instance of its own index.
    const int meshIndex = meshes.size() - 1;
    // Example: for the third mesh, meshIndex is 2 and the list {0, 1} has size 2, so 2 is
    // appended; the first two meshes add nothing.
    if (meshIndex >= int(transformOffsets.size()))
        transformOffsets.push_back(meshIndex);
}

QMatrix4x4 MeshView::sceneScale() const
{
    // Without a scene graph, the identity matrix is used, so transforms stay unscaled.
    return sceneGraph ? sceneGraph->getSceneScale() : QMatrix4x4();
}

void MeshView::addModelInstance(int id, QMatrix4x4 matrix)
{
    if (!sceneGraph)
        qWarning() << "MeshView::addModelInstance: no scene graph set; instance" << id << "gets no scene scale";
    // An instance's position is its index into instanceIds, instanceTransforms and instanceInfos
    // alike.
    const int position = int(instanceIds.size());
    instanceIds.push_back(id);
    // A repeated id maps to its latest position, and updateObjectTransforms writes only there.
    instanceIndexById[id] = position;
    // The scene scale is multiplied on the right, so it acts on model coordinates before the
    // instance matrix does.
    instanceTransforms.push_back(matrix * sceneScale());
    // Infos start as (0, 0, 0, 1). x is the key that setVisibilityForMeshes matches, y the key
    // that resetCut matches, and w the value both of them change.
    instanceInfos.emplace_back(0, 0, 0, 1);
}

void MeshView::createBuffers()
{
    std::vector<float> vertices;
    std::vector<unsigned int> indices;
    std::vector<IndexRange> ranges;
    for (MeshData* mesh : qAsConst(meshes)) {
        // base is the number of vertices already stored. Example: after a first mesh of 100
        // vertices, the second mesh's index 0 becomes 100.
        const unsigned int base = unsigned(vertices.size() / MeshData::floatsPerVertex);
        const QList<float> meshVertices = mesh->getVertices();
        const QList<unsigned int> meshIndices = mesh->getIndices();
        vertices.insert(vertices.end(), meshVertices.begin(), meshVertices.end());
        IndexRange range;
        // firstIndex counts indices, not bytes; the draws multiply it by the size of an unsigned
        // int.
        range.firstIndex = int(indices.size());
        // An element count beyond the mesh's own indices would draw another mesh's triangles.
        range.count = std::min(mesh->getElementCount(), int(meshIndices.size()));
        ranges.push_back(range);
        for (unsigned int index : meshIndices)
            indices.push_back(index + base);
    }

    // Each call replaces both buffers and the unique_ptrs free the previous ones, so meshes added
    // later are drawn only after another call.
    vertexBuffer = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    indexBuffer = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::IndexBuffer);
    for (QOpenGLBuffer* buffer : {vertexBuffer.get(), indexBuffer.get()}) {
        buffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
        buffer->create();
    }
    vertexBuffer->bind();
    vertexBuffer->allocate(vertices.data(), int(vertices.size() * sizeof(float)));
    vertexBuffer->release();
    indexBuffer->bind();
    indexBuffer->allocate(indices.data(), int(indices.size() * sizeof(unsigned int)));
    indexBuffer->release();
    // The ranges are stored only after the upload, so drawableMeshCount counts only the meshes the
    // buffers really hold.
    bufferedRanges = ranges;
}

void MeshView::finishedLoading()
{
    // Offsets and ids are uploaded only here. Meshes or instances added later stay outside the
    // recorded counts until finishedLoading runs again.
    core->copyArrayToBuffer(transformOffsets, offsetsBuffer, GL_SHADER_STORAGE_BUFFER, GL_DYNAMIC_DRAW);
    core->copyArrayToBuffer(instanceIds, idsBuffer, GL_SHADER_STORAGE_BUFFER, GL_DYNAMIC_DRAW);
    uploadedOffsetCount = int(transformOffsets.size());
    uploadedIdCount = int(instanceIds.size());
    uploadTransforms();
}

void MeshView::uploadTransforms()
{
    core->copyMat4ArrayToBuffer(instanceTransforms, transformsBuffer);
    // This count also changes on every updateObjectTransforms upload.
    uploadedTransformCount = int(instanceTransforms.size());
}

void MeshView::updateObjectTransforms()
{
    if (!sceneGraph) {
        qWarning() << "MeshView::updateObjectTransforms: no scene graph set; transforms kept";
        return;
    }
    // Ids are taken in registration order. An element the graph cannot find keeps its previous
    // transform.
    for (int id : instanceIds) {
        SceneElement* element = sceneGraph->fetch(id);
        if (!element) {
            qWarning() << "MeshView::updateObjectTransforms: scene element" << id << "not found; transform kept";
            continue;
        }
        // Applies the same scene scale as addModelInstance, so a refreshed transform matches one
        // set at registration.
        instanceTransforms[size_t(instanceIndexById[id])] = element->getTransformationMatrix() * sceneScale();
    }
    // The whole array is uploaded, including the transforms that were kept.
    uploadTransforms();
}

// ---------------------------------------------------------------------------------------------
// Instance infos
// ---------------------------------------------------------------------------------------------

void MeshView::copyMeshInfoBufferToGPU()
{
    // The whole vector is uploaded. Edits to instanceInfos reach the GPU only through this call.
    core->copyArrayToBuffer(instanceInfos, infosBuffer, GL_SHADER_STORAGE_BUFFER, GL_DYNAMIC_DRAW);
}

std::vector<QVector4D> MeshView::getMeshInstanceInfos() const
{
    // Returns a copy; changing it does not touch the stored infos.
    return instanceInfos;
}

void MeshView::setVisibilityForMeshes(std::vector<int> keys, float value)
{
    // Each info's x is truncated to int and searched linearly in keys; for example, x = 3.0
    // matches the key 3.
    for (QVector4D& info : instanceInfos) {
        if (std::find(keys.begin(), keys.end(), int(info.x())) != keys.end())
            info.setW(value);
    }
    copyMeshInfoBufferToGPU();
}

void MeshView::resetCut(std::vector<int> keys, bool skipUpload)
{
    for (QVector4D& info : instanceInfos) {
        if (std::find(keys.begin(), keys.end(), int(info.y())) != keys.end())
            info.setW(0.0f);
    }
    // skipUpload lets a caller run several resets and upload once at the end with
    // copyMeshInfoBufferToGPU.
    if (!skipUpload)
        copyMeshInfoBufferToGPU();
}

void MeshView::setClearColor(QVector4D color)
{
    clearColor = color;
}

void MeshView::setData(MeshData* mesh)
{
    data = mesh;
}

void MeshView::setSceneGraph(SceneGraph* graph)
{
    sceneGraph = graph;
}

// ---------------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------------

void MeshView::render()
{
    // Mode 0 draws each mesh separately and then composes; mode 1 uses one multi-draw; any other
    // value draws nothing.
    if (renderMode == 0) {
        renderSeparate();
        composeFinal();
    } else if (renderMode == 1) {
        renderInOneCall();
    }
}

// The meshes from the first on that the shared buffers hold and whose instance is uploaded.
int MeshView::drawableMeshCount() const
{
    // Example: offsets {0, 1, 2}, three buffered ranges, three uploaded offsets and 2 uploaded
    // instances give 2, because mesh 2's offset 2 is not below 2.
    const int instances = std::min(uploadedTransformCount, uploadedIdCount);
    int count = 0;
    // Counting stops at the first mesh that fails, so later meshes are not drawn even if their own
    // data is complete.
    while (count < int(bufferedRanges.size()) && count < uploadedOffsetCount
           && transformOffsets[size_t(count)] < instances)
        ++count;
    return count;
}

bool MeshView::bindMeshProgram()
{
    // Returns false without setting anything if the program is missing or cannot be bound; callers
    // then skip the draw.
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("mesh-new"));
    if (!program || !program->bind())
        return false;
    program->setUniformValue("modelview", modelViewMatrix);
    program->setUniformValue("projection", projectionMatrix);
    // The normal matrix is derived from the same modelview so that normals follow the view.
    program->setUniformValue("normalMat", modelViewMatrix.normalMatrix());
    return true;
}

void MeshView::bindMeshAttributes(QOpenGLShaderProgram* program)
{
    // The index buffer is bound here so that the byte offsets passed to the element draws point
    // into it.
    vertexBuffer->bind();
    indexBuffer->bind();
    program->enableAttributeArray("position");
    // Byte offsets inside a vertex: position at 0, normal at 12 and colour at 24, all with the
    // shared stride.
    program->setAttributeBuffer("position", GL_FLOAT, 0, 3, bytesPerVertex);
    program->enableAttributeArray("normal");
    program->setAttributeBuffer("normal", GL_FLOAT, 3 * sizeof(float), 3, bytesPerVertex);
    program->enableAttributeArray("color");
    program->setAttributeBuffer("color", GL_FLOAT, 6 * sizeof(float), 4, bytesPerVertex);
}

void MeshView::releaseMeshAttributes(QOpenGLShaderProgram* program)
{
    program->disableAttributeArray("position");
    program->disableAttributeArray("normal");
    program->disableAttributeArray("color");
    vertexBuffer->release();
    indexBuffer->release();
}

void MeshView::bindStorageBuffers()
{
    // The binding index follows this array order: transforms at 0, offsets at 1, ids at 2 and
    // infos at 3.
    const unsigned int buffers[4] = {transformsBuffer, offsetsBuffer, idsBuffer, infosBuffer};
    for (unsigned int binding = 0; binding < 4; ++binding)
        gl43()->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffers[binding]);
}

void MeshView::renderInOneCall()
{
    // With nothing drawable, the frame buffer is left uncleared and keeps its previous picture.
    const int drawCount = drawableMeshCount();
    if (drawCount == 0)
        return;
    QOpenGLFramebufferObject* target = core->fbo(fboKey);
    if (!target)
        return;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    target->bind();
    const GLenum drawBuffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    functions->glDrawBuffers(2, drawBuffers);

    clearColor = QVector4D(1, 1, 1, 1);
    functions->glClearDepth(1.0);
    functions->glClearColor(clearColor.x(), clearColor.y(), clearColor.z(), clearColor.w());
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float noElement[] = {-1, -1, 0, 1};
    // The second attachment is cleared on its own to (-1, -1, 0, 1), so pixels with no mesh read
    // -1 there.
    functions->glClearBufferfv(GL_COLOR, 1, noElement);

    functions->glEnable(GL_BLEND);
    // Colour is alpha-blended, while destination alpha gains the source alpha.
    functions->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE);
    functions->glEnable(GL_DEPTH_TEST);
    // LEQUAL lets a fragment at the same depth as the stored one pass.
    functions->glDepthFunc(GL_LEQUAL);
    functions->glDepthMask(GL_TRUE);
    functions->glPointSize(10.0f);
    functions->glLineWidth(10.0f);

    if (bindMeshProgram()) {
        QOpenGLShaderProgram* program = core->latestShader();
        bindMeshAttributes(program);
        bindStorageBuffers();
        std::vector<GLsizei> counts;
        std::vector<const void*> offsets;
        for (int mesh = 0; mesh < drawCount; ++mesh) {
            const IndexRange& range = bufferedRanges[size_t(mesh)];
            counts.push_back(range.count);
            // Byte offset of the mesh's first index; for example, firstIndex 120 becomes 480.
            offsets.push_back(reinterpret_cast<const void*>(uintptr_t(range.firstIndex) * sizeof(unsigned int)));
        }
        // One sub-draw per drawable mesh, each with its own count and offset in the shared index
        // buffer.
        functions->glMultiDrawElements(GL_TRIANGLES, counts.data(), GL_UNSIGNED_INT, offsets.data(), drawCount);
        releaseMeshAttributes(program);
        core->releaseShader();
    }
    functions->glDisable(GL_DEPTH_TEST);
    target->release();
    // Point size and line width go back to 1 after the 10 set for this pass.
    functions->glPointSize(1.0f);
    functions->glLineWidth(1.0f);
}

void MeshView::renderSeparate()
{
    // Only meshes that have both a buffered range and a frame buffer name are visited.
    const int meshCount = std::min(int(bufferedRanges.size()), int(fboNames.size()));
    const int instances = std::min(uploadedTransformCount, uploadedIdCount);
    QOpenGLFunctions_4_3_Core* functions = gl43();
    // A mesh whose frame buffer is missing is skipped. The others are always cleared to white,
    // even when nothing can be drawn.
    for (int mesh = 0; mesh < meshCount; ++mesh) {
        QOpenGLFramebufferObject* target = core->fbo(fboNames[size_t(mesh)]);
        if (!target)
            continue;
        target->bind();
        functions->glDrawBuffer(GL_COLOR_ATTACHMENT0);
        functions->glClearColor(1, 1, 1, 1);
        functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Each draw is a single draw: it reads the first offset, so it needs one uploaded.
        if (instances > 0 && uploadedOffsetCount > 0 && bindMeshProgram()) {
            QOpenGLShaderProgram* program = core->latestShader();
            functions->glEnable(GL_DEPTH_TEST);
            functions->glDepthFunc(GL_LEQUAL);
            functions->glDepthMask(GL_TRUE);
            functions->glEnable(GL_BLEND);
            bindMeshAttributes(program);
            bindStorageBuffers();
            const IndexRange& range = bufferedRanges[size_t(mesh)];
            // Every uploaded instance draws this one mesh.
            functions->glDrawElementsInstanced(
                GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(uintptr_t(range.firstIndex) * sizeof(unsigned int)), instances);
            releaseMeshAttributes(program);
            functions->glDisable(GL_DEPTH_TEST);
            core->releaseShader();
        }
        target->release();
    }
}

// Mixes the pictures of the first two meshes; with fewer meshes there is nothing to mix.
void MeshView::composeFinal()
{
    if (fboNames.size() < 2)
        return;
    QOpenGLFramebufferObject* first = core->fbo(fboNames[0]);
    QOpenGLFramebufferObject* second = core->fbo(fboNames[1]);
    // The mix of the two pictures is written into the frame buffer registered as "proteins".
    QOpenGLFramebufferObject* target = core->fbo(QStringLiteral("proteins"));
    if (!first || !second || !target)
        return;
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("mesh-compose"));
    if (!program)
        return;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    target->bind();
    functions->glDrawBuffer(GL_COLOR_ATTACHMENT0);
    program->bind();
    functions->glDisable(GL_DEPTH_TEST);
    // The first mesh's picture goes on unit 0 and the second's on unit 1; afterwards both units
    // are unbound, highest first.
    core->bindTexture(GL_TEXTURE_2D, first->texture(), 0);
    program->setUniformValue("texture0", 0);
    core->bindTexture(GL_TEXTURE_2D, second->texture(), 1);
    program->setUniformValue("texture1", 1);
    core->drawFullscreenRectNew();
    core->bindTexture(GL_TEXTURE_2D, 0, 1);
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
    core->releaseShader();
    target->release();
}
