/*
 * Renders protein instances as spheres of atoms on the GPU, and keeps the CPU arrays that feed it.
 * The per-instance vectors (positions, rotations, infos whose x is the type, z the visibility and
 * w the highlight flag, colours and occlusion flags) stay index-aligned through add and remove.
 * copyDataToGPU mirrors them, with the per-type atom, cluster and radius tables, into storage
 * buffers and sizes the batch and command buffers from their counts. computeSphereBatches runs a
 * compute pass that culls instances and writes sphere batches and indirect arguments, which
 * renderProteins then draws into a named frame buffer. A multi-draw path builds one indirect
 * command per type and level, an occlusion pass flags instances whose square passes the previous
 * frame's depth, and picking reads instance ids back from a colour attachment.
 */
#include "plugins/views/ProteinRenderer.h"

// Sections:
//   - construction, GPU buffers, upload and level-of-detail settings
//   - index checks and scaling helpers
//   - instances
//   - visibility and highlighting
//   - colours
//   - per-type data and scaling
//   - other settings, overlay panel and atom dump
//   - culling pass
//   - drawing pass
//   - occlusion culling
//   - picking
//   - instance queries and cuts
//   - multi-draw path
//   - colour pass and debugging operations

#include "core/MathHelper.h"
#include "core/ScopedGLState.h"
#include "core/Tavrin.h"
#include "data/MoleculeInstance.h"
#include "scene/SceneElement.h"
#include "scene/SceneGraph.h"

#include <QDebug>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <string>
#include <unordered_set>

namespace {

// A culling invocation handles one instance; a drawn instance one batch of at most this many
// spheres.
constexpr int workGroupSize = 128;
constexpr int maxSpheresPerBatch = 200;
// The drawing pass's command: three vertices per sphere slot of a batch, one instance per batch
// (the culling pass counts the instances).
constexpr GLuint emptyBatchDrawCommand[4] = {3 * maxSpheresPerBatch, 0, 0, 0};
// Each sphere batch takes 16 bytes in sphereBatchesBuffer; the batch reservation and
// instancesDrawnInFull both divide the storage block limit by this size.
constexpr int batchRecordBytes = 16;
// The culling pass binds slots 0 to 13; slot 6 goes to the atomic counter target, not to a storage
// buffer.
constexpr unsigned int storageBindingCount = 14;
// renderProteins writes seven colour attachments at once, so its target needs at least that many.
constexpr int drawingAttachmentCount = 7;
// The multi-draw path's compute programs run 64 invocations per work group; its target has six
// draw buffers, of which 3 to 5 hold integer ids.
constexpr int multiDrawGroupSize = 64;
constexpr int multiDrawAttachmentCount = 6;
// A command is four unsigned ints (vertex count, instance count, first vertex, base instance),
// which is the tightly packed layout glMultiDrawArraysIndirect reads with a stride of 0.
constexpr int drawCommandBytes = 16;
// Picking reads instance ids from this colour attachment of the frame buffer named by fboKey.
constexpr int pickingAttachment = 3;

// All-zero colour stored for instances without their own colour, and answered for type or instance
// indices out of range.
const QVector4D noColour(0.0f, 0.0f, 0.0f, 0.0f);

// Rounds up: 450 spheres make (450 + 199) / 200 = 3 batches, 200 make 1, and a count of zero or
// below makes none.
unsigned int batchesFor(int sphereCount)
{
    return sphereCount > 0 ? unsigned((sphereCount + maxSpheresPerBatch - 1) / maxSpheresPerBatch) : 0u;
}

// Closes the gaps of the sorted, distinct indices in one pass; indices past the end are ignored.
template <typename T>
void eraseSortedIndices(std::vector<T>& array, const std::vector<int>& sortedIndices)
{
    // The indices must be ascending, distinct and non-negative, as removeProteinInstances prepares
    // them; an empty list leaves the array untouched.
    if (sortedIndices.empty())
        return;
    auto next = sortedIndices.cbegin();
    // Nothing before the first removed index moves, so reading and writing both start there.
    size_t kept = size_t(*next);
    // Example: with a b c d e and indices 1 and 3, read 1 is skipped, c moves to slot 1, read 3 is
    // skipped, e moves to slot 2, and the resize leaves a c e.
    for (size_t read = kept; read < array.size(); ++read) {
        if (next != sortedIndices.cend() && size_t(*next) == read) {
            ++next;
            continue;
        }
        array[kept++] = std::move(array[read]);
    }
    // When every index lies past the end, kept starts beyond the size and the loop never runs; the
    // min then keeps the array at its own size instead of growing it.
    array.resize(std::min(kept, array.size()));
}

// What follows draws into the frame buffer's first colour attachment, over its whole size.
void bindFirstColorAttachment(QOpenGLFramebufferObject* target, QOpenGLFunctions_4_3_Core* f)
{
    target->bind();
    f->glViewport(0, 0, target->width(), target->height());
    f->glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, GPU buffers, upload and level-of-detail settings
// ---------------------------------------------------------------------------------------------

ProteinRenderer::ProteinRenderer(Tavrin* core)
    : RendererModule(core)
    , atomVertexBuffer(QOpenGLBuffer::VertexBuffer)
    , quadVertexBuffer(QOpenGLBuffer::VertexBuffer)
{
    // The cut plane starts through the origin, facing down the negative z axis, until
    // setCuttingPlane replaces it.
    cutPlane.position = QVector3D(0.0f, 0.0f, 0.0f);
    cutPlane.normal = QVector3D(0.0f, 0.0f, -1.0f);
    // Both limits are read once here: the work group count of a dispatch's x dimension bounds
    // every culling and multi-draw dispatch, and the block size feeds instancesDrawnInFull.
    GLint groups = 0;
    gl43()->glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &groups);
    maxComputeWorkGroups = groups;
    GLint64 blockBytes = 0;
    gl43()->glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &blockBytes);
    maxStorageBlockBytes = blockBytes;
    // The buffers must exist before setDefaultLodParams, whose setLodSettings uploads the table
    // into lodLevelsBuffer.
    createGPUBuffers();
    setDefaultLodParams();
    registerOwnPrograms();
}

ProteinRenderer::~ProteinRenderer()
{
    // The renderer may outlive its context (it goes with the core's signal object). Its GL names
    // look after themselves; the fence is no name and goes only while the buffers' context is current.
    if (batchCountFence && batchCounterBuffer.isContextCurrent())
        gl43()->glDeleteSync(GLsync(batchCountFence));
}

void ProteinRenderer::registerOwnPrograms()
{
    // Registers one frame buffer and the programs that the multi-draw, occlusion, colour and point
    // paths later look up by these same names through core->shader.
    core->addFbo(QStringLiteral("occlusion-culling-test"));
    core->addShader(QStringLiteral("renderproteins-new"),
                    QStringLiteral("rendering/quenzel-new/proteins/renderproteins.vs"),
                    QStringLiteral("rendering/quenzel-new/proteins/renderproteins.fs"),
                    QStringLiteral("rendering/quenzel-new/proteins/renderproteins.gs"));
    core->addShader(QStringLiteral("preparedrawcommands"),
                    QStringLiteral("rendering/quenzel-new/proteins/preparedrawcommands.compute"));
    core->addShader(QStringLiteral("proteintypecount"),
                    QStringLiteral("rendering/quenzel-new/proteins/proteintypecount.compute"));
    core->addShader(QStringLiteral("packinstances"),
                    QStringLiteral("rendering/quenzel-new/proteins/packinstances.compute"));
    core->addShader(QStringLiteral("renderColors"), QStringLiteral("rendering/quenzel-new/renderColors.vs"),
                    QStringLiteral("rendering/quenzel-new/renderColors.fs"));
    core->addShader(QStringLiteral("bounding-spheres-scene-rendering"),
                    QStringLiteral("rendering/occlusion-culling/bounding-spheres-scene-rendering.vs"),
                    QStringLiteral("rendering/occlusion-culling/bounding-spheres-scene-rendering.fs"));
    core->addShader(QStringLiteral("visualize-occl-buffer"), QStringLiteral("effects/fullscreenrect.vs"),
                    QStringLiteral("rendering/occlusion-culling/visualize-occl-buffer.fs"));
    core->addShader(QStringLiteral("renderProteins-no-gs"),
                    QStringLiteral("rendering/quenzel-new/proteins/renderproteins-no-gs.vs"),
                    QStringLiteral("rendering/quenzel-new/proteins/renderproteins-no-gs.fs"));
}

void ProteinRenderer::createGPUBuffers()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Every buffer member gets a fresh GL buffer name; assigning replaces whatever name the member
    // held before.
    GLName* buffers[] = {&instancePositionsBuffer, &instanceRotationsBuffer, &instanceInfosBuffer,
                         &occlusionBuffer,         &atomPositionsBuffer,     &atomInfosBuffer,
                         &atomCountBuffer,         &atomStartBuffer,         &clusterPositionsBuffer,
                         &clusterCountBuffer,      &clusterStartBuffer,      &radiiBuffer,
                         &ingredientInfosBuffer,   &typesColorsBuffer,       &instanceColorsBuffer,
                         &lodLevelsBuffer,         &ownInstanceScalesBuffer, &sphereBatchesBuffer,
                         &drawArgsBuffer,          &batchCounterBuffer,      &batchCountCopyBuffer,
                         &drawCommandsBuffer,      &computedInstancesBuffer, &packedInstancesBuffer,
                         &commandCounterBuffer,    &simpleDrawArgsBuffer,    &transparentSphereCountsBuffer};
    for (GLName* buffer : buffers)
        *buffer = GLName(GLName::Kind::Buffer);
    // Instance scales come from the renderer's own buffer until setInstanceScalesGPUBuffer points
    // the culling, drawing, occlusion and multi-draw passes at another one.
    instanceScalesBuffer = ownInstanceScalesBuffer;

    // The argument buffer starts as the empty command (600 vertices, no instances), so a draw
    // before the first culling pass draws nothing.
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawArgsBuffer);
    f->glBufferData(GL_DRAW_INDIRECT_BUFFER, sizeof(emptyBatchDrawCommand), emptyBatchDrawCommand, GL_DYNAMIC_DRAW);
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);

    // The counter holds one unsigned int, the number of batches the culling pass writes.
    f->glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, batchCounterBuffer);
    f->glBufferData(GL_ATOMIC_COUNTER_BUFFER, sizeof(GLuint), nullptr, GL_DYNAMIC_DRAW);
    f->glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, 0);
    // A separate copy target with a read usage: the counter is copied into it on the GPU, and the
    // CPU reads only this copy.
    f->glBindBuffer(GL_COPY_WRITE_BUFFER, batchCountCopyBuffer);
    f->glBufferData(GL_COPY_WRITE_BUFFER, sizeof(GLuint), nullptr, GL_STREAM_READ);
    f->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);

    // Created empty; fillAtomVertexBuffer fills it on each upload.
    atomVertexBuffer.create();
    // Four vertices of four floats each, position x y then u v, covering the unit square; drawn as
    // a triangle strip they make one square per instance in the occlusion pass.
    const float unitQuad[16] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1};
    quadVertexBuffer.create();
    quadVertexBuffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    quadVertexBuffer.bind();
    quadVertexBuffer.allocate(unitQuad, sizeof(unitQuad));
    quadVertexBuffer.release();
}

void ProteinRenderer::clearBuffers()
{
    // Names and per-instance colours and flags go too: a following load appends them afresh, and
    // stale entries would shift onto the new types and instances.
    loadedProteinIngredients.clear();
    // Only CPU arrays are cleared; the GPU buffers keep their contents until copyDataToGPU runs
    // again.
    proteinInstancePositions.clear();
    proteinInstanceRotations.clear();
    proteinInstanceInfos.clear();
    proteinInstanceColors.clear();
    proteinInstanceOcclusionFlags.clear();
    proteinAtomPositions.clear();
    proteinAtomInfos.clear();
    proteinAtomCount.clear();
    proteinAtomStart.clear();
    proteinClusterCount.clear();
    proteinClusterStart.clear();
    proteinClusterPositions.clear();
    proteinIngredientInfos.clear();
    lodLevelsInfos.clear();
    proteinBoundingSpheresRadii.clear();
    proteinTypesColors.clear();
}

void ProteinRenderer::copyDataToGPU()
{
    // Each array replaces its whole storage buffer with GL_STATIC_READ usage through the core's
    // helper.
    const auto upload = [this](const auto& array, unsigned int buffer) {
        core->copyArrayToBuffer(array, buffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    };
    upload(proteinAtomPositions, atomPositionsBuffer);
    upload(proteinAtomInfos, atomInfosBuffer);
    upload(proteinAtomCount, atomCountBuffer);
    upload(proteinAtomStart, atomStartBuffer);
    upload(proteinClusterCount, clusterCountBuffer);
    upload(proteinClusterStart, clusterStartBuffer);
    upload(proteinClusterPositions, clusterPositionsBuffer);
    upload(proteinBoundingSpheresRadii, radiiBuffer);
    upload(lodLevelsInfos, lodLevelsBuffer);
    upload(proteinInstancePositions, instancePositionsBuffer);
    upload(proteinInstanceInfos, instanceInfosBuffer);
    upload(proteinTypesColors, typesColorsBuffer);
    upload(proteinInstanceColors, instanceColorsBuffer);
    upload(proteinIngredientInfos, ingredientInfosBuffer);

    // With no protein types there are no batches to size, and the earlier reservation and capacity
    // stay as they were.
    if (!proteinAtomCount.empty())
        reserveSphereBatches();
    // Rotations go up packed into four floats in the layout useImGuizmoRotations chooses, not as
    // stored.
    uploadInstanceRotations();
    // The command buffers take their sizes from the type and instance counts just uploaded.
    reserveMultiDrawBuffers();
    fillAtomVertexBuffer();

    // Every instance starts unflagged; the flag list also sets how many bytes clearOcclusionBuffer
    // zeroes, so it has to be resized first.
    proteinInstanceOcclusionFlags.assign(proteinInstancePositions.size(), 0);
    clearOcclusionBuffer();
}

// Estimates how many instances the culling pass can give full batches: bounded by the dispatch
// limit (groups times 128) and by how many instances of the largest type fit their batches into
// one storage block. Example: a 2^27-byte block and three batches per instance give 134217728 / 16
// / 3 = 2796202. No types gives 0.
qint64 ProteinRenderer::instancesDrawnInFull() const
{
    const unsigned int batchesPerInstance = largestBatchCountPerInstance();
    if (batchesPerInstance == 0)
        return 0;
    const qint64 culled = qint64(maxComputeWorkGroups) * workGroupSize;
    return std::min(culled, maxStorageBlockBytes / batchRecordBytes / batchesPerInstance);
}

// The most batches any type needs, over its atom count and its cluster count: a type of 450 atoms
// (3 batches) with 90 clusters (1 batch) gives 3.
unsigned int ProteinRenderer::largestBatchCountPerInstance() const
{
    unsigned int largest = 0;
    for (int count : proteinAtomCount)
        largest = std::max(largest, batchesFor(count));
    for (int count : proteinClusterCount)
        largest = std::max(largest, batchesFor(count));
    return largest;
}

// One record per batch that any instance may need at any level. The culling program stops at
// the capacity, so instances added after this upload cannot write past the end.
void ProteinRenderer::reserveSphereBatches()
{
    // The block limit is queried again here as a 32-bit value.
    GLint maxBlockBytes = 0;
    gl43()->glGetIntegerv(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &maxBlockBytes);
    // Computed in double so the product of instances and batches cannot overflow: 10000 instances
    // at 3 batches want 30000 records, 480000 bytes.
    const double wanted = double(proteinInstancePositions.size()) * largestBatchCountPerInstance();
    const double storable = double(maxBlockBytes) / batchRecordBytes;
    if (wanted > storable)
        qWarning() << "ProteinRenderer: room for" << qint64(storable) << "sphere batches of" << qint64(wanted)
                   << "wanted; farther instances are dropped when all are drawn in full";
    // takeBatchCount clamps the read-back count to this capacity.
    sphereBatchesCapacity = unsigned(std::min(wanted, storable));
    gl43()->glBindBuffer(GL_SHADER_STORAGE_BUFFER, sphereBatchesBuffer);
    gl43()->glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(sphereBatchesCapacity) * batchRecordBytes, nullptr,
                         GL_DYNAMIC_DRAW);
    gl43()->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

// Sizes the multi-draw buffers on each upload: one 16-byte command per command slot, a 4-byte
// command counter, 12 bytes per instance for computed instances and 4 per instance for packed
// ones.
void ProteinRenderer::reserveMultiDrawBuffers()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Example: five types with five cluster entries give ten commands, 160 bytes.
    const GLsizeiptr commands = drawCommandCount();
    const GLsizeiptr infos = GLsizeiptr(proteinInstanceInfos.size());
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawCommandsBuffer);
    f->glBufferData(GL_DRAW_INDIRECT_BUFFER, commands * drawCommandBytes, nullptr, GL_DYNAMIC_DRAW);
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    const std::pair<unsigned int, GLsizeiptr> reservations[] = {
        {commandCounterBuffer, 4}, {computedInstancesBuffer, infos * 12}, {packedInstancesBuffer, infos * 4}};
    for (const auto& [buffer, bytes] : reservations) {
        f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        f->glBufferData(GL_SHADER_STORAGE_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    }
    // The transparent counts start each upload as zeros, read by prepareDrawCommands through
    // binding 14.
    const std::vector<GLint> noTransparentSpheres(size_t(commands), 0);
    f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, transparentSphereCountsBuffer);
    f->glBufferData(GL_SHADER_STORAGE_BUFFER, commands * GLsizeiptr(sizeof(GLint)), noTransparentSpheres.data(),
                    GL_DYNAMIC_DRAW);
    f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

// Holds every atom of every type back to back, four floats each; the point path draws it.
void ProteinRenderer::fillAtomVertexBuffer()
{
    atomVertexBuffer.bind();
    atomVertexBuffer.allocate(proteinAtomPositions.data(), int(proteinAtomPositions.size() * sizeof(QVector4D)));
    qDebug() << "sz: " << atomVertexBuffer.size();
    atomVertexBuffer.release();
}

void ProteinRenderer::setDefaultLodParams()
{
    // Four rows of the level table that the culling and drawing programs read from
    // lodLevelsBuffer; setLodSettings uploads them.
    setLodSettings({QVector4D(0.2f, 0.0f, 0.0f, 1.0f), QVector4D(0.5f, 5.0f, 5.0f, 1.0f),
                    QVector4D(10.0f, 10.0f, 10.0f, 1.0f), QVector4D(20.0f, 20.0f, 20.0f, 1.0f)});
}

// The scene hands the table over every frame; the buffer already holds an unchanged one.
void ProteinRenderer::setLodSettings(std::vector<QVector4D> rows)
{
    if (rows == lodLevelsInfos)
        return;
    lodLevelsInfos = rows;
    core->copyArrayToBuffer(lodLevelsInfos, lodLevelsBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

void ProteinRenderer::setDebugColorsOnOff(bool on)
{
    debugColorsOn = on;
}

void ProteinRenderer::setNumLodLevels(int levels)
{
    // The level count and manual level reach the culling and counting programs as uniforms on
    // their next pass.
    numLodLevels = levels;
}

void ProteinRenderer::setManualLODLevel(int level)
{
    manualLodLevel = level;
}

int ProteinRenderer::getManualLODLevel() const
{
    return manualLodLevel;
}

void ProteinRenderer::enableLod()
{
    // The flag goes to the culling, drawing and counting programs as EnableLod.
    lodEnabled = true;
}

void ProteinRenderer::disableLod()
{
    lodEnabled = false;
}

void ProteinRenderer::resizeGL(int, int)
{
    // A new size takes a new depth copy texture and turns the depth overlay off.
    showDepth = false;
    createDepthCopyTexture();
}

void ProteinRenderer::createDepthCopyTexture()
{
    qDebug() << "creating depth texture #";
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Assigning a new name replaces the previous texture; only sampling parameters are set here:
    // nearest filtering, so depth values are not blended between pixels, and clamped edges.
    depthCopyTexture = GLName(GLName::Kind::Texture);
    f->glBindTexture(GL_TEXTURE_2D, depthCopyTexture);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A GL error from this setup is only logged.
    if (const GLenum error = f->glGetError())
        qWarning() << "error code:" << error;
}

// ---------------------------------------------------------------------------------------------
// Index checks and scaling helpers
// ---------------------------------------------------------------------------------------------

// Indices reach the renderer from picking, selections and the console; a bad one is logged and
// the operation does nothing.
bool ProteinRenderer::isInstanceIndex(int i, const char* operation) const
{
    // Both arrays are checked because callers index either of them; add and remove keep them the
    // same length.
    if (i >= 0 && size_t(i) < proteinInstancePositions.size() && size_t(i) < proteinInstanceInfos.size())
        return true;
    qWarning() << "ProteinRenderer:" << operation << "ignores instance" << i << "of"
               << int(proteinInstancePositions.size());
    return false;
}

bool ProteinRenderer::isTypeIndex(int type, const char* operation) const
{
    // Types likewise need both an atom count and an atom start.
    if (type >= 0 && size_t(type) < proteinAtomCount.size() && size_t(type) < proteinAtomStart.size())
        return true;
    qWarning() << "ProteinRenderer:" << operation << "ignores protein type" << type << "of"
               << int(proteinAtomCount.size());
    return false;
}

int ProteinRenderer::typeOfInstance(int i) const
{
    // The type is the info's x component, stored as a float and truncated: 3.0 gives type 3. There
    // is no bounds check, so callers test the index first.
    return int(proteinInstanceInfos[size_t(i)].x());
}

float ProteinRenderer::sceneScaling() const
{
    // Without a scene graph every scaled value uses a scene scale of 1.
    return sceneGraph ? float(sceneGraph->getSceneScaling()) : 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Instances
// ---------------------------------------------------------------------------------------------

int ProteinRenderer::addProteinInstance(QVector4D position, QQuaternion rotation, QVector4D info)
{
    // Appends to every per-instance array so they stay aligned; nothing is uploaded, so the GPU
    // sees the instance only after copyDataToGPU. The returned index is the new last one, 0 for
    // the first instance.
    proteinInstancePositions.push_back(position);
    proteinInstanceRotations.push_back(rotation);
    proteinInstanceInfos.push_back(info);
    proteinInstanceColors.push_back(noColour);
    proteinInstanceOcclusionFlags.push_back(0);
    return int(proteinInstancePositions.size()) - 1;
}

void ProteinRenderer::removeProteinInstance(int i)
{
    removeProteinInstances(QList<int>{i}, true);
}

void ProteinRenderer::removeProteinInstances(QList<int> indices, bool upload)
{
    // Example: indices 4, -1, 2, 4 sort to -1 2 4 4, unique leaves -1 2 4, and dropping everything
    // below 0 leaves 2 4.
    std::vector<int> sorted(indices.cbegin(), indices.cend());
    std::sort(sorted.begin(), sorted.end());
    // An index given twice removes one instance; negative indices name none.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    sorted.erase(sorted.begin(), std::lower_bound(sorted.begin(), sorted.end(), 0));
    // Scene elements go first, named by the indices as they are before the arrays shift down.
    removeSceneElementsOfInstances(sorted);
    // Afterwards each instance past a removed one has a smaller index: removing 2 and 4 of six
    // moves 3 to 2 and 5 to 3.
    eraseInstances(sorted);
    if (upload)
        copyDataToGPU();
}

void ProteinRenderer::removeSceneElementsOfInstances(const std::vector<int>& sortedIndices)
{
    if (!sceneGraph || sortedIndices.empty())
        return;
    std::unordered_set<std::string> names;
    names.reserve(sortedIndices.size());
    // Names follow the "Instance " plus index pattern; the set drops repeats before it is handed
    // to the scene graph.
    for (int i : sortedIndices)
        names.insert("Instance " + std::to_string(i));
    sceneGraph->removeFirstOfEachName(std::move(names));
}

void ProteinRenderer::eraseInstances(const std::vector<int>& sortedIndices)
{
    // The same sorted list goes to each aligned array, so they keep equal lengths.
    eraseSortedIndices(proteinInstancePositions, sortedIndices);
    eraseSortedIndices(proteinInstanceRotations, sortedIndices);
    eraseSortedIndices(proteinInstanceInfos, sortedIndices);
    eraseSortedIndices(proteinInstanceColors, sortedIndices);
    eraseSortedIndices(proteinInstanceOcclusionFlags, sortedIndices);
}

void ProteinRenderer::removeProteinInstances(int first, bool upload)
{
    // Negative firsts are logged and ignored; a first at or past the count removes nothing.
    if (first < 0) {
        qWarning() << "ProteinRenderer: removeProteinInstances ignores first instance" << first;
        return;
    }
    const size_t from = size_t(first);
    const auto truncate = [from](auto& array) {
        if (from < array.size())
            array.erase(array.begin() + std::ptrdiff_t(from), array.end());
    };
    truncate(proteinInstancePositions);
    truncate(proteinInstanceRotations);
    truncate(proteinInstanceInfos);
    truncate(proteinInstanceColors);
    truncate(proteinInstanceOcclusionFlags);
    if (upload)
        copyDataToGPU();
}

int ProteinRenderer::getInstancesCount() const
{
    return int(proteinInstancePositions.size());
}

bool ProteinRenderer::dataEmpty() const
{
    return proteinInstancePositions.empty();
}

// Translucent means a visibility other than 0 that is below 1: 0.5 counts, 0 and 1 do not. Only
// instances present in both positions and infos are checked.
bool ProteinRenderer::hasTranslucentInstances() const
{
    const size_t count = std::min(proteinInstancePositions.size(), proteinInstanceInfos.size());
    for (size_t i = 0; i < count; ++i) {
        const float visibility = proteinInstanceInfos[i].z();
        if (visibility != 0.0f && visibility < 1.0f)
            return true;
    }
    return false;
}

// Unlike getInstancePosition, an out-of-range index returns the zero vector without a warning.
QVector4D ProteinRenderer::getProteinInstancePosition(int i) const
{
    if (i < 0 || size_t(i) >= proteinInstancePositions.size())
        return QVector4D();
    return proteinInstancePositions[size_t(i)];
}

std::vector<QVector4D> ProteinRenderer::getProteinInstancePositions() const
{
    return proteinInstancePositions;
}

void ProteinRenderer::setProteinInstancePosition(int i, QVector3D position, bool upload)
{
    if (!isInstanceIndex(i, "setProteinInstancePosition"))
        return;
    QVector4D& stored = proteinInstancePositions[size_t(i)];
    // The 3D overload keeps the stored w and replaces x, y and z.
    stored = QVector4D(position, stored.w());
    if (upload)
        uploadInstancePositions();
}

void ProteinRenderer::setProteinInstancePosition(int i, QVector4D position, bool upload)
{
    if (!isInstanceIndex(i, "setProteinInstancePosition"))
        return;
    // The 4D overload replaces w as well.
    proteinInstancePositions[size_t(i)] = position;
    if (upload)
        uploadInstancePositions();
}

QVector3D ProteinRenderer::getInstancePosition(int i) const
{
    if (!isInstanceIndex(i, "getInstancePosition"))
        return QVector3D();
    return proteinInstancePositions[size_t(i)].toVector3D();
}

// Scaled by the molecular and scene scales, as the query methods use; an invalid index gives the
// zero vector.
QVector3D ProteinRenderer::getInstancePositionScaled(int i) const
{
    if (!isInstanceIndex(i, "getInstancePositionScaled"))
        return QVector3D();
    return getPositionScaled(proteinInstancePositions[size_t(i)].toVector3D());
}

QVector3D ProteinRenderer::getProteinInstancePositionScaled(int i) const
{
    // Goes through the silent getter, so a bad index scales the zero vector and stays zero.
    return getPositionScaled(getProteinInstancePosition(i).toVector3D());
}

// Example: a coordinate of 10 with molecular scaling 0.1 and scene scaling 2 becomes 2.
QVector3D ProteinRenderer::getPositionScaled(QVector3D v) const
{
    return v * molecularScaling * sceneScaling();
}

float ProteinRenderer::getSizeScaled(float size) const
{
    return size * molecularScaling * sceneScaling();
}

QQuaternion ProteinRenderer::getProteinInstanceRotation(int i) const
{
    // An out-of-range index gives the identity quaternion.
    if (i < 0 || size_t(i) >= proteinInstanceRotations.size())
        return QQuaternion();
    return proteinInstanceRotations[size_t(i)];
}

std::vector<QQuaternion> ProteinRenderer::getProteinInstanceRotations() const
{
    return proteinInstanceRotations;
}

void ProteinRenderer::setProteinInstanceRotation(int i, QQuaternion rotation, bool upload)
{
    // Positions are checked as well as rotations, so only an existing instance takes a rotation.
    if (i < 0 || size_t(i) >= proteinInstancePositions.size() || size_t(i) >= proteinInstanceRotations.size()) {
        qWarning() << "ProteinRenderer: setProteinInstanceRotation ignores instance" << i;
        return;
    }
    proteinInstanceRotations[size_t(i)] = rotation;
    // The upload packs every rotation in the current layout.
    if (upload)
        uploadInstanceRotations();
}

QVector4D ProteinRenderer::getProteinInstanceInfo(int i) const
{
    // Silent variant: out of range gives the zero vector; getInstanceInfo logs instead.
    if (i < 0 || size_t(i) >= proteinInstanceInfos.size())
        return QVector4D();
    return proteinInstanceInfos[size_t(i)];
}

QVector4D ProteinRenderer::getInstanceInfo(int i) const
{
    if (!isInstanceIndex(i, "getInstanceInfo"))
        return QVector4D();
    return proteinInstanceInfos[size_t(i)];
}

std::vector<QVector4D> ProteinRenderer::getProteinInstanceInfos() const
{
    return proteinInstanceInfos;
}

void ProteinRenderer::setProteinInstanceInfos(int i, QVector4D info, bool upload)
{
    if (!isInstanceIndex(i, "setProteinInstanceInfos"))
        return;
    // Replaces the whole info at once: type, visibility and highlight flag.
    proteinInstanceInfos[size_t(i)] = info;
    if (upload)
        uploadInstanceInfos();
}

int ProteinRenderer::getProteinInstanceIngredientType(int i) const
{
    // -1 marks an invalid index.
    if (!isInstanceIndex(i, "getProteinInstanceIngredientType"))
        return -1;
    return typeOfInstance(i);
}

void ProteinRenderer::copyProteinInfoBufferToGPU()
{
    // Same upload as uploadInstanceInfos, offered to callers outside.
    uploadInstanceInfos();
}

unsigned int ProteinRenderer::getProteinInstanceInfosGPUBuffer() const
{
    // The GPU buffer getters return raw GL names of the renderer's buffers for other passes to
    // bind; the names stay members of the renderer.
    return instanceInfosBuffer;
}

unsigned int ProteinRenderer::getProteinInstancePositionsGPUBuffer() const
{
    return instancePositionsBuffer;
}

unsigned int ProteinRenderer::getProteinBoundingSphereRadiiGPUBuffer() const
{
    return radiiBuffer;
}

unsigned int ProteinRenderer::getProteinInstanceRotationsGPUBuffer() const
{
    return instanceRotationsBuffer;
}

unsigned int ProteinRenderer::getProteinAtomPositionsGPUBuffer() const
{
    return atomPositionsBuffer;
}

unsigned int ProteinRenderer::getProteinAtomCountGPUBuffer() const
{
    return atomCountBuffer;
}

unsigned int ProteinRenderer::getProteinAtomStartGPUBuffer() const
{
    return atomStartBuffer;
}

unsigned int ProteinRenderer::getProteinAtomInfosGPUBuffer() const
{
    return atomInfosBuffer;
}

unsigned int ProteinRenderer::getProteinIngredientInfosGPUBuffer() const
{
    return ingredientInfosBuffer;
}

unsigned int ProteinRenderer::getProteinTypesColorsGPUBuffer() const
{
    return typesColorsBuffer;
}

unsigned int ProteinRenderer::getProteinInstanceColorsGPUBuffer() const
{
    return instanceColorsBuffer;
}

// The type's atoms in its own frame, neither rotated nor moved: its slice from start for count
// atoms, clamped to the atom array, with negative start or count taken as 0. Example: start 100,
// count 50 and 120 atoms give atoms 100 to 119.
QList<QVector4D> ProteinRenderer::getProteinInstanceAtoms(int i) const
{
    QList<QVector4D> atoms;
    if (!isInstanceIndex(i, "getProteinInstanceAtoms"))
        return atoms;
    const int type = typeOfInstance(i);
    if (!isTypeIndex(type, "getProteinInstanceAtoms"))
        return atoms;
    const size_t first = size_t(std::max(proteinAtomStart[size_t(type)], 0));
    const size_t count = size_t(std::max(proteinAtomCount[size_t(type)], 0));
    const size_t end = std::min(proteinAtomPositions.size(), first + count);
    for (size_t atom = first; atom < end; ++atom)
        atoms.append(proteinAtomPositions[atom]);
    return atoms;
}

QVector4D ProteinRenderer::getProteinInstanceBoundingSphere(int i) const
{
    // The position stays unscaled while the type's radius is multiplied by molecularScaling and
    // 0.7; a bad index or type gives the zero vector.
    if (i < 0 || size_t(i) >= proteinInstanceInfos.size() || size_t(i) >= proteinInstancePositions.size())
        return QVector4D();
    const int type = typeOfInstance(i);
    if (type < 0 || size_t(type) >= proteinBoundingSpheresRadii.size())
        return QVector4D();
    return QVector4D(proteinInstancePositions[size_t(i)].toVector3D(),
                     proteinBoundingSpheresRadii[size_t(type)] * molecularScaling * 0.7f);
}

void ProteinRenderer::getBoundingBox(QVector3D& min, QVector3D& max) const
{
    // The box covers the instance positions, unscaled.
    MathHelper::computeBoundingBox(proteinInstancePositions, min, max, -1, -1);
}

float ProteinRenderer::getBoundingBoxSize() const
{
    return 0.0f;
}

void ProteinRenderer::uploadInstancePositions()
{
    // Each upload helper replaces the whole buffer from its CPU array.
    core->copyArrayToBuffer(proteinInstancePositions, instancePositionsBuffer, GL_SHADER_STORAGE_BUFFER,
                            GL_STATIC_READ);
}

void ProteinRenderer::uploadInstanceInfos()
{
    core->copyArrayToBuffer(proteinInstanceInfos, instanceInfosBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

void ProteinRenderer::uploadInstanceColors()
{
    core->copyArrayToBuffer(proteinInstanceColors, instanceColorsBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

void ProteinRenderer::uploadTypeColors()
{
    core->copyArrayToBuffer(proteinTypesColors, typesColorsBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

// The overlay's gizmo works in a frame whose y and z axes are flipped, and its rotations come
// scalar first; the drawing program reads whichever layout the owner asked for.
void ProteinRenderer::uploadInstanceRotations()
{
    std::vector<QVector4D> packed;
    packed.reserve(proteinInstanceRotations.size());
    for (const QQuaternion& rotation : proteinInstanceRotations) {
        if (useImGuizmoRotations)
            packed.emplace_back(rotation.scalar(), rotation.x(), -rotation.y(), -rotation.z());
        else
            packed.emplace_back(rotation.x(), rotation.y(), rotation.z(), rotation.scalar());
    }
    core->copyArrayToBuffer(packed, instanceRotationsBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

// ---------------------------------------------------------------------------------------------
// Visibility and highlighting
// ---------------------------------------------------------------------------------------------

void ProteinRenderer::setVisibilityForAllProteins(float visibility)
{
    // Visibility is the info's z: 0 shows an instance, 1 hides it, values between count as
    // translucent. None of the visibility setters upload, so callers upload the infos afterwards.
    for (QVector4D& info : proteinInstanceInfos)
        info.setZ(visibility);
}

void ProteinRenderer::setVisibilityForProteinInstances(QSet<MoleculeInstance*> instances, float visibility)
{
    // Null pointers and invalid ids are skipped.
    for (const MoleculeInstance* instance : qAsConst(instances)) {
        if (instance && isInstanceIndex(instance->instanceId, "setVisibilityForProteinInstances"))
            proteinInstanceInfos[size_t(instance->instanceId)].setZ(visibility);
    }
}

void ProteinRenderer::setVisibilityForProteinInstances(std::vector<int> indices, float visibility)
{
    for (int i : indices) {
        if (isInstanceIndex(i, "setVisibilityForProteinInstances"))
            proteinInstanceInfos[size_t(i)].setZ(visibility);
    }
}

void ProteinRenderer::setVisibilityForProteinTypes(std::vector<int> types, float visibility)
{
    for (QVector4D& info : proteinInstanceInfos) {
        // Type matching truncates x as typeOfInstance does.
        if (std::find(types.begin(), types.end(), int(info.x())) != types.end())
            info.setZ(visibility);
    }
}

float ProteinRenderer::getVisibilityOfProteinInstance(int i) const
{
    // An invalid index reads as hidden, 1.
    if (!isInstanceIndex(i, "getVisibilityOfProteinInstance"))
        return 1.0f;
    return proteinInstanceInfos[size_t(i)].z();
}

bool ProteinRenderer::isProteinInstanceVisible(int i) const
{
    if (!isInstanceIndex(i, "isProteinInstanceVisible"))
        return false;
    // Only a visibility of exactly 1 counts as not visible; 0.5 counts as visible.
    return proteinInstanceInfos[size_t(i)].z() != 1.0f;
}

void ProteinRenderer::highlightInstance(int i)
{
    // Sets the highlight flag, the info's w, and uploads, leaving somethingIsHighlighted as it
    // was.
    if (i < 0 || !isInstanceIndex(i, "highlightInstance"))
        return;
    proteinInstanceInfos[size_t(i)].setW(1.0f);
    uploadInstanceInfos();
}

void ProteinRenderer::highlightInstances(int i)
{
    // Adds one highlight to those already set.
    if (!isInstanceIndex(i, "highlightInstances"))
        return;
    proteinInstanceInfos[size_t(i)].setW(1.0f);
    uploadInstanceInfos();
    somethingIsHighlighted = true;
}

void ProteinRenderer::highlightInstances(std::vector<int> indices)
{
    // Replaces the highlight set: all flags are cleared and uploaded first, so an empty list
    // leaves nothing highlighted.
    unhighlightAll(true);
    if (indices.empty())
        return;
    for (int i : indices) {
        if (isInstanceIndex(i, "highlightInstances"))
            proteinInstanceInfos[size_t(i)].setW(1.0f);
    }
    uploadInstanceInfos();
    somethingIsHighlighted = true;
}

void ProteinRenderer::highlightInstances(std::vector<MoleculeInstance> instances)
{
    // Only an empty list clears; otherwise the listed instances are added to the existing
    // highlights.
    if (instances.empty()) {
        unhighlightAll(true);
        return;
    }
    for (const MoleculeInstance& instance : instances) {
        if (isInstanceIndex(instance.instanceId, "highlightInstances"))
            proteinInstanceInfos[size_t(instance.instanceId)].setW(1.0f);
    }
    uploadInstanceInfos();
    somethingIsHighlighted = true;
}

void ProteinRenderer::highlightInstancesOfType(int type)
{
    // Adds every instance of the type and uploads; somethingIsHighlighted is not changed.
    for (QVector4D& info : proteinInstanceInfos) {
        if (int(info.x()) == type)
            info.setW(1.0f);
    }
    uploadInstanceInfos();
}

void ProteinRenderer::highlightInstancesOfTypes(std::vector<int> types)
{
    // An empty list clears all highlights; otherwise instances of the listed types are added.
    if (types.empty()) {
        unhighlightAll(true);
        return;
    }
    for (QVector4D& info : proteinInstanceInfos) {
        if (std::find(types.begin(), types.end(), int(info.x())) != types.end())
            info.setW(1.0f);
    }
    uploadInstanceInfos();
    somethingIsHighlighted = true;
}

void ProteinRenderer::unhighlightAll(bool upload)
{
    // With upload false the GPU keeps the old flags until the next info upload, while
    // somethingIsHighlighted is already false.
    for (QVector4D& info : proteinInstanceInfos)
        info.setW(0.0f);
    if (upload)
        uploadInstanceInfos();
    somethingIsHighlighted = false;
}

bool ProteinRenderer::getSomethingIsHighlighted() const
{
    return somethingIsHighlighted;
}

void ProteinRenderer::setSomethingIsSelected(int selected)
{
    // Stored as an int; any nonzero value reads as selected.
    somethingIsSelected = selected;
}

bool ProteinRenderer::getSomethingIsSelected() const
{
    return somethingIsSelected != 0;
}

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------

void ProteinRenderer::setProteinTypeColor(int type, QVector4D colour, bool upload)
{
    // Negative types are logged and ignored.
    if (type < 0) {
        qWarning() << "ProteinRenderer: setProteinTypeColor ignores protein type" << type;
        return;
    }
    // A type at or past the end appends one colour, which lands at the next free index: with three
    // colours stored, type 7 is written at index 3.
    if (size_t(type) < proteinTypesColors.size())
        proteinTypesColors[size_t(type)] = colour;
    else
        proteinTypesColors.push_back(colour);
    if (upload)
        uploadTypeColors();
}

void ProteinRenderer::setProteinTypeColors(QVector<QVector4D> colours)
{
    // Walking up from 0, each append lands at its own type's index, so a longer list extends the
    // table in order; a shorter list leaves the colours beyond it unchanged.
    for (int type = 0; type < colours.size(); ++type) {
        if (size_t(type) < proteinTypesColors.size())
            proteinTypesColors[size_t(type)] = colours.at(type);
        else
            proteinTypesColors.push_back(colours.at(type));
    }
    // Uploads everything, not only the colours, so the batch and command buffers are resized and
    // the occlusion flags cleared too.
    copyDataToGPU();
}

QVector4D ProteinRenderer::getProteinTypeColor(int type) const
{
    // An unknown type answers noColour.
    if (type < 0 || size_t(type) >= proteinTypesColors.size())
        return noColour;
    return proteinTypesColors[size_t(type)];
}

std::vector<QVector4D> ProteinRenderer::getProteinTypeColors() const
{
    return proteinTypesColors;
}

std::vector<QVector4D> ProteinRenderer::getCpuProteinTypesColors() const
{
    // Same copy as getProteinTypeColors.
    return proteinTypesColors;
}

void ProteinRenderer::setProteinInstanceColor(int i, QVector4D colour, bool upload)
{
    setProteinInstanceColor(QList<int>{i}, colour, upload);
}

void ProteinRenderer::setProteinInstanceColor(QList<int> indices, QVector4D colour, bool upload)
{
    // Bad indices are logged and skipped; the others still take the colour, and the upload runs
    // either way.
    for (int i : qAsConst(indices)) {
        if (i >= 0 && size_t(i) < proteinInstanceColors.size())
            proteinInstanceColors[size_t(i)] = colour;
        else
            qWarning() << "ProteinRenderer: setProteinInstanceColor ignores instance" << i << "of"
                       << int(proteinInstanceColors.size());
    }
    if (upload)
        uploadInstanceColors();
}

void ProteinRenderer::resetProteinInstanceColor(int i, bool upload)
{
    // Resetting writes noColour.
    setProteinInstanceColor(QList<int>{i}, noColour, upload);
}

void ProteinRenderer::resetProteinInstanceColor(QList<int> indices, bool upload)
{
    setProteinInstanceColor(indices, noColour, upload);
}

QVector4D ProteinRenderer::getProteinInstanceColor(int i) const
{
    if (i < 0 || size_t(i) >= proteinInstanceColors.size())
        return noColour;
    return proteinInstanceColors[size_t(i)];
}

std::vector<QVector4D> ProteinRenderer::getProteinInstanceColors() const
{
    return proteinInstanceColors;
}

void ProteinRenderer::copyInstanceColorsArrayToGPUBuffer()
{
    uploadInstanceColors();
}

void ProteinRenderer::setInstanceColoring(bool on)
{
    // The flag is only stored; isInstanceColoringEnabled reports it.
    instanceColoring = on;
}

bool ProteinRenderer::isInstanceColoringEnabled() const
{
    return instanceColoring;
}

// ---------------------------------------------------------------------------------------------
// Per-type data and scaling
// ---------------------------------------------------------------------------------------------

std::vector<int> ProteinRenderer::getProteinAtomCount() const
{
    // The per-type getters return copies; each Cpu variant returns the same array as its plain
    // twin.
    return proteinAtomCount;
}

std::vector<int> ProteinRenderer::getCpuProteinAtomCount() const
{
    return proteinAtomCount;
}

std::vector<int> ProteinRenderer::getProteinAtomStart() const
{
    return proteinAtomStart;
}

std::vector<int> ProteinRenderer::getCpuProteinAtomStart() const
{
    return proteinAtomStart;
}

std::vector<QVector4D> ProteinRenderer::getProteinAtomPositions() const
{
    return proteinAtomPositions;
}

std::vector<QVector4D> ProteinRenderer::getCpuProteinAtomPositions() const
{
    return proteinAtomPositions;
}

std::vector<QVector4D> ProteinRenderer::getCpuProteinAtomInfo() const
{
    return proteinAtomInfos;
}

std::vector<float> ProteinRenderer::getProteinBoundingSphere() const
{
    return proteinBoundingSpheresRadii;
}

float ProteinRenderer::getBoundingRadiusForIngredient(int type) const
{
    // 0 for an unknown type, so records of such a type get a scaled radius of 0.
    if (type < 0 || size_t(type) >= proteinBoundingSpheresRadii.size())
        return 0.0f;
    return proteinBoundingSpheresRadii[size_t(type)];
}

std::vector<QString> ProteinRenderer::getLoadedProteinIngredients() const
{
    return loadedProteinIngredients;
}

float ProteinRenderer::getMolecularScaling() const
{
    return molecularScaling;
}

void ProteinRenderer::setMolecularScaling(float scaling)
{
    // Read by the culling, drawing, occlusion and multi-draw passes and by every scaled query at
    // call time; no upload is needed.
    molecularScaling = scaling;
}

// ---------------------------------------------------------------------------------------------
// Other settings, overlay panel and atom dump
// ---------------------------------------------------------------------------------------------

void ProteinRenderer::setSceneGraph(SceneGraph* graph)
{
    sceneGraph = graph;
}

void ProteinRenderer::setCuttingPlane(CutPlane plane)
{
    // Turned into a plane equation for the culling program on each pass.
    cutPlane = plane;
}

void ProteinRenderer::setMainCamModelViewMatrix(QMatrix4x4 matrix)
{
    // The main camera's matrix feeds culling, counting and the occlusion squares, while
    // modelViewMatrix feeds the drawing programs.
    mainCamModelViewMatrix = matrix;
}

void ProteinRenderer::setNearPlane(float distance)
{
    nearPlane = distance;
}

void ProteinRenderer::setFarPlane(float distance)
{
    farPlane = distance;
}

void ProteinRenderer::setMousePosition(QPoint position)
{
    // Stored only; getHoveredInstanceId picks at this point.
    mousePosition = position;
}

QPoint ProteinRenderer::getMousePosition() const
{
    return mousePosition;
}

void ProteinRenderer::useImGuizmoCoordinateRotations(bool on)
{
    // Takes effect at the next rotation upload, because rotations are packed when uploaded.
    useImGuizmoRotations = on;
}

void ProteinRenderer::setInstanceScalesGPUBuffer(unsigned int buffer)
{
    // The buffer is not created here; the passes bind it in place of the renderer's own scales.
    instanceScalesBuffer = buffer;
}

void ProteinRenderer::setGhosting(bool on)
{
    ghosting = on;
}

void ProteinRenderer::toggleGhosting()
{
    ghosting = !ghosting;
}

void ProteinRenderer::setShowDepth(bool on)
{
    showDepth = on;
}

void ProteinRenderer::setShowOcclusionBuffer(bool on)
{
    showOcclusionBuffer = on;
}

void ProteinRenderer::setCutPlaneTest(float value)
{
    cutPlaneTest = value;
}

bool ProteinRenderer::getShowOcclusionBuffer() const
{
    return showOcclusionBuffer;
}

float ProteinRenderer::getCutPlaneTest() const
{
    return cutPlaneTest;
}

void ProteinRenderer::setVisibilityFlagToCull(float flag)
{
    // Truncated to int: 2.7 becomes 2.
    visibilityFlagToCull = int(flag);
}

void ProteinRenderer::createImGui()
{
    // The widgets write straight into the members; the batch count shown is read without waiting,
    // so it can be the previous one.
    ImGui::Text("Protein Instances Count: %d", getInstancesCount());
    ImGui::Text("Sphere Batches Num: %d", int(getLatestDrawingBatchesNum()));
    ImGui::InputInt("Visibility Flag to Cull", &visibilityFlagToCull, 1, 100);
    ImGui::Checkbox("Ghosting?", &ghosting);
    ImGui::Checkbox("Show Depth", &showDepth);
    ImGui::Checkbox("Show Occlusion Buffer", &showOcclusionBuffer);
    ImGui::DragFloat("cut plane", &cutPlaneTest, 0.01f, 0.0f, 16.0f, "%.3f");
}

// Binary atom dump: the atom count, then per atom of every instance the moved and rotated
// position (three floats), the radius (float) and the type id (int), in native byte order.
void ProteinRenderer::dumpData(std::ofstream* stream)
{
    if (!stream)
        return;
    // Only instances present in both positions and infos and of a valid type are written.
    const size_t instances = std::min(proteinInstancePositions.size(), proteinInstanceInfos.size());
    std::vector<size_t> dumpedInstances;
    qint64 atomSum = 0;
    for (size_t i = 0; i < instances; ++i) {
        const int type = typeOfInstance(int(i));
        if (!isTypeIndex(type, "dumpData"))
            continue;
        // The same list drives the count and the writing, so the header matches the atoms that
        // follow.
        dumpedInstances.push_back(i);
        atomSum += getProteinInstanceAtoms(int(i)).size();
    }
    qDebug() << "Total instances: " << int(proteinInstanceInfos.size()) << ", instances: "
             << int(proteinInstancePositions.size()) << ", atoms: " << atomSum;
    // The header is a 32-bit count.
    const qint32 count = qint32(atomSum);
    stream->write(reinterpret_cast<const char*>(&count), sizeof(count));
    for (size_t i : dumpedInstances) {
        // Identity rotation where no rotation is stored.
        const QQuaternion rotation = getProteinInstanceRotation(int(i));
        const QVector3D position = proteinInstancePositions[i].toVector3D();
        const qint32 type = qint32(typeOfInstance(int(i)));
        for (const QVector4D& atom : getProteinInstanceAtoms(int(i))) {
            // Atoms turn about the instance origin and are then moved; nothing is scaled.
            const QVector3D moved = rotation.rotatedVector(atom.toVector3D()) + position;
            const float values[4] = {moved.x(), moved.y(), moved.z(), atom.w()};
            stream->write(reinterpret_cast<const char*>(values), sizeof(values));
            stream->write(reinterpret_cast<const char*>(&type), sizeof(type));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Culling pass
// ---------------------------------------------------------------------------------------------

void ProteinRenderer::computeSphereBatches(int flagToRender)
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("computespherebatches"));
    // Without the program nothing is reset or dispatched, so the draw arguments and count stay as
    // the last pass left them.
    if (!program || !program->bind())
        return;
    // The resets come first: the program counts instances into the draw arguments and batches into
    // the counter, both from zero.
    resetIndirectCommandBuffer();
    resetAtomicCounter();
    bindCullingBuffers();
    setCullingUniforms(flagToRender);

    const qint64 maxGroups = maxComputeWorkGroups;
    // One invocation per instance: 1000 instances need (1000 + 127) / 128 = 8 groups.
    const qint64 wantedGroups = (qint64(proteinInstancePositions.size()) + workGroupSize - 1) / workGroupSize;
    if (wantedGroups > maxGroups)
        qWarning() << "ProteinRenderer: culling covers" << maxGroups * workGroupSize << "of"
                   << int(proteinInstancePositions.size()) << "instances";
    const GLuint groups = GLuint(std::min<qint64>(wantedGroups, maxGroups));
    if (groups > 0)
        gl43()->glDispatchCompute(groups, 1, 1);
    // Makes the batches, counter and instance count visible to the drawing pass's storage reads,
    // to its indirect draw and to the counter copy that follows.
    gl43()->glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_ATOMIC_COUNTER_BARRIER_BIT | GL_COMMAND_BARRIER_BIT
                            | GL_BUFFER_UPDATE_BARRIER_BIT);
    queueBatchCountRead();
    core->releaseShader();
}

void ProteinRenderer::resetIndirectCommandBuffer()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawArgsBuffer);
    // Rewrites the empty command: 600 vertices, zero instances.
    auto* args = static_cast<GLuint*>(f->glMapBufferRange(GL_DRAW_INDIRECT_BUFFER, 0, 4 * sizeof(GLuint),
                                                          GL_MAP_WRITE_BIT));
    if (args) {
        std::copy(std::begin(emptyBatchDrawCommand), std::end(emptyBatchDrawCommand), args);
        f->glUnmapBuffer(GL_DRAW_INDIRECT_BUFFER);
    }
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void ProteinRenderer::resetAtomicCounter()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    f->glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, batchCounterBuffer);
    // The invalidating, unsynchronised map lets the write go without waiting on earlier GPU use of
    // the counter.
    auto* counter = static_cast<GLuint*>(f->glMapBufferRange(
        GL_ATOMIC_COUNTER_BUFFER, 0, sizeof(GLuint),
        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_UNSYNCHRONIZED_BIT));
    if (counter) {
        *counter = 0;
        f->glUnmapBuffer(GL_ATOMIC_COUNTER_BUFFER);
    }
    f->glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, 0);
}

void ProteinRenderer::bindCullingBuffers()
{
    // Entry 6 only holds the slot; the counter takes that binding point on the atomic counter
    // target.
    const unsigned int storage[storageBindingCount] = {
        atomPositionsBuffer, atomCountBuffer,    atomStartBuffer,         instanceInfosBuffer, drawArgsBuffer,
        sphereBatchesBuffer, 0,                  clusterCountBuffer,      clusterStartBuffer,  instancePositionsBuffer,
        lodLevelsBuffer,     radiiBuffer,        instanceScalesBuffer,    occlusionBuffer};
    for (unsigned int binding = 0; binding < storageBindingCount; ++binding) {
        if (binding == 6)
            gl43()->glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, 6, batchCounterBuffer);
        else
            gl43()->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, storage[binding]);
    }
}

void ProteinRenderer::setCullingUniforms(int flagToRender)
{
    // Uses the program computeSphereBatches just bound, so this has to follow the bind.
    QOpenGLShaderProgram* program = core->latestShader();
    QVector4D frustumPlanes[6];
    // Planes come from the main camera, not from modelViewMatrix.
    MathHelper::frustumPlanesAsFloat(frustumPlanes, projectionMatrix * mainCamModelViewMatrix);
    program->setUniformValue("NumInstances", GLint(proteinInstancePositions.size()));
    program->setUniformValue("NumLevels", GLint(numLodLevels));
    program->setUniformValue("EnableLod", GLint(lodEnabled ? 1 : 0));
    program->setUniformValue("ManualLodLevel", GLint(manualLodLevel));
    program->setUniformValue("modelViewMatrix", mainCamModelViewMatrix);
    program->setUniformValue("SceneScale", sceneScaling());
    program->setUniformValue("MolecularScaling", molecularScaling);
    program->setUniformValue("EnableFrustumCulling", GLint(enableFrustumCulling ? 1 : 0));
    program->setUniformValue("ScalePositions", GLint(scalePositions ? 1 : 0));
    program->setUniformValue("OcclusionCulling", GLint(occlusionCulling ? 1 : 0));
    // The flag reaches the program as a float.
    program->setUniformValue("VisibilityFlagToRender", GLfloat(flagToRender));
    program->setUniformValue("CutPlaneTest", cutPlaneTest);
    program->setUniformValueArray("FrustumPlanes", frustumPlanes, 6);
    program->setUniformValue("CutPlane", MathHelper::makePlaneEquation(cutPlane.normal, cutPlane.position));
}

// The count stays on the GPU until someone asks for it: reading the counter right after the
// dispatch would make every frame wait for the culling pass.
void ProteinRenderer::queueBatchCountRead()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    f->glBindBuffer(GL_COPY_READ_BUFFER, batchCounterBuffer);
    f->glBindBuffer(GL_COPY_WRITE_BUFFER, batchCountCopyBuffer);
    f->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, sizeof(GLuint));
    f->glBindBuffer(GL_COPY_READ_BUFFER, 0);
    f->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // Only the latest count is wanted, so an earlier fence still pending is dropped.
    if (batchCountFence)
        f->glDeleteSync(GLsync(batchCountFence));
    // The fence follows the copy, so once it signals the copy buffer holds this pass's count.
    batchCountFence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// Batches past the reserved room were not written, so the count stops at the capacity.
void ProteinRenderer::takeBatchCount(bool wait) const
{
    // Without a pending fence the cached count stands.
    if (!batchCountFence)
        return;
    QOpenGLFunctions_4_3_Core* f = core->gl43();
    GLuint count = 0;
    if (wait) {
        // The waiting read goes through the core's transfer helper and returns once the copy is
        // done.
        core->transfers().readBuffer(GL_COPY_READ_BUFFER, batchCountCopyBuffer, sizeof(GLuint), &count);
    } else {
        // A zero timeout only polls: when the fence has not signalled, the previous count stays
        // and the fence is kept for a later call.
        const GLenum state = f->glClientWaitSync(GLsync(batchCountFence), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
        if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED)
            return;
        // The copy has finished: this read does not wait.
        f->glBindBuffer(GL_COPY_READ_BUFFER, batchCountCopyBuffer);
        f->glGetBufferSubData(GL_COPY_READ_BUFFER, 0, sizeof(GLuint), &count);
        f->glBindBuffer(GL_COPY_READ_BUFFER, 0);
    }
    // After one read the fence is gone, so later calls return the same value until the next
    // culling pass.
    f->glDeleteSync(GLsync(batchCountFence));
    batchCountFence = nullptr;
    // Example: a counter of 9000 with a capacity of 8000 gives 8000.
    drawingBatchesNum = std::min(count, sphereBatchesCapacity);
}

unsigned int ProteinRenderer::getDrawingBatchesNum() const
{
    takeBatchCount(true);
    return drawingBatchesNum;
}

unsigned int ProteinRenderer::getLatestDrawingBatchesNum() const
{
    takeBatchCount(false);
    return drawingBatchesNum;
}

// ---------------------------------------------------------------------------------------------
// Drawing pass
// ---------------------------------------------------------------------------------------------

void ProteinRenderer::renderProteins(QString fboName, bool transparent, HighlightFilter filter)
{
    QOpenGLFramebufferObject* target = core->fbo(fboName);
    // Without the frame buffer nothing is cleared or drawn.
    if (!target)
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    target->bind();
    f->glViewport(0, 0, target->width(), target->height());
    GLenum attachments[drawingAttachmentCount];
    for (int index = 0; index < drawingAttachmentCount; ++index)
        attachments[index] = GLenum(GL_COLOR_ATTACHMENT0 + index);
    f->glDrawBuffers(drawingAttachmentCount, attachments);
    // Every attachment starts at -1 with alpha 0; picking skips negative ids.
    f->glClearColor(-1.0f, -1.0f, -1.0f, 0.0f);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The depth test is left enabled afterwards.
    f->glEnable(GL_DEPTH_TEST);

    // The target is cleared even without a program: the molecule frame relies on this pass for
    // its clear.
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("renderproteins"));
    if (program && program->bind()) {
        program->setUniformValue("modelViewMatrix", modelViewMatrix);
        program->setUniformValue("projectionMatrix", projectionMatrix);
        program->setUniformValue("SceneScale", sceneScaling());
        program->setUniformValue("MolecularScaling", molecularScaling);
        // Scale and MolecularScaling both take molecularScaling.
        program->setUniformValue("Scale", molecularScaling);
        program->setUniformValue("EnableLod", GLint(lodEnabled ? 1 : 0));
        program->setUniformValue("FirstLevelBeginRange", 0.5f);
        program->setUniformValue("DebugColorsOn", GLint(debugColorsOn ? 1 : 0));
        program->setUniformValue("ScalePositions", GLint(scalePositions ? 1 : 0));
        program->setUniformValue("transparent", GLint(transparent ? 1 : 0));
        program->setUniformValue("HighlightFilter", GLint(filter));
        bindDrawingBuffers();
        f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawArgsBuffer);
        // The arguments come from the culling pass: 600 vertices per instance, one instance per
        // written batch.
        f->glDrawArraysIndirect(GL_TRIANGLES, nullptr);
        f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    }
    // The program is released even when binding it failed.
    core->releaseShader();
    target->release();
}

void ProteinRenderer::bindDrawingBuffers()
{
    // The order is the drawing program's slots 0 to 9.
    const unsigned int storage[] = {atomPositionsBuffer,     instanceInfosBuffer,    sphereBatchesBuffer,
                                    instancePositionsBuffer, instanceRotationsBuffer, clusterPositionsBuffer,
                                    lodLevelsBuffer,         typesColorsBuffer,      instanceScalesBuffer,
                                    atomInfosBuffer};
    for (unsigned int binding = 0; binding < sizeof(storage) / sizeof(storage[0]); ++binding)
        gl43()->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, storage[binding]);
}

void ProteinRenderer::render()
{
}

// ---------------------------------------------------------------------------------------------
// Occlusion culling
// ---------------------------------------------------------------------------------------------

// Runs before the frame buffers are cleared, so the target still holds the previous frame's
// depth: every instance whose square passes the depth test there is flagged visible.
void ProteinRenderer::renderProteinsOcclCull_Invisible(QString fboName)
{
    QOpenGLFramebufferObject* target = core->fbo(fboName);
    if (!target)
        return;
    // The copy comes before anything is drawn here, while the target still holds the previous
    // frame's depth.
    copyDepthOf(target);

    QOpenGLFunctions_4_3_Core* f = gl43();
    // The caller's depth function is saved and put back at the end.
    GLint depthFunction = GL_LESS;
    f->glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    target->bind();
    f->glViewport(0, 0, target->width(), target->height());
    // No colour writes and no depth writes: only the program's storage writes of flags count.
    f->glDrawBuffer(GL_NONE);
    f->glEnable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    // LEQUAL lets a square at exactly the stored depth pass.
    f->glDepthFunc(GL_LEQUAL);
    f->glDisable(GL_BLEND);
    renderSceneBoundingObjects();
    // The first colour attachment is restored for later passes.
    f->glDrawBuffer(GL_COLOR_ATTACHMENT0);
    target->release();
    f->glDepthMask(GL_TRUE);
    f->glDepthFunc(GLenum(depthFunction));
}

void ProteinRenderer::copyDepthOf(QOpenGLFramebufferObject* target)
{
    // Created on first use when resizeGL has not run yet.
    if (!depthCopyTexture)
        createDepthCopyTexture();
    core->transfers().copyDepthToTexture(target, depthCopyTexture);
}

// Debug view: the same squares, drawn with colour and depth writes into attachment 0 after a
// clear.
void ProteinRenderer::renderProteinsOcclCull_Debug(QString fboName)
{
    QOpenGLFramebufferObject* target = core->fbo(fboName);
    if (!target)
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    GLint depthFunction = GL_LESS;
    f->glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    bindFirstColorAttachment(target, f);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    f->glEnable(GL_DEPTH_TEST);
    f->glDepthFunc(GL_LEQUAL);
    f->glDisable(GL_BLEND);
    renderSceneBoundingObjects();
    target->release();
    f->glDepthFunc(GLenum(depthFunction));
}

// The squares take the positions and radii of the culling and drawing passes (model scale and
// scene scaling), so that the flags belong to what was drawn.
void ProteinRenderer::renderSceneBoundingObjects()
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("bounding-spheres-scene-rendering"));
    if (!program || !program->bind())
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    quadVertexBuffer.bind();
    // The quad's four floats go to positionAndUV; a program without that input draws without it.
    const int location = program->attributeLocation("positionAndUV");
    if (location >= 0) {
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, 4, 0);
    }
    // Flags are cleared just before the draw so they hold only this pass's results.
    clearOcclusionBuffer();
    const unsigned int storage[] = {instancePositionsBuffer, instanceInfosBuffer, radiiBuffer, occlusionBuffer,
                                    instanceScalesBuffer};
    for (unsigned int binding = 0; binding < sizeof(storage) / sizeof(storage[0]); ++binding)
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, storage[binding]);
    program->setUniformValue("modelview", mainCamModelViewMatrix);
    program->setUniformValue("projection", projectionMatrix);
    program->setUniformValue("Scale", molecularScaling);
    program->setUniformValue("SceneScale", sceneScaling());
    program->setUniformValue("ScalePositions", GLint(scalePositions ? 1 : 0));
    // Four strip vertices per instance; with no instances nothing is drawn, but the barrier and
    // releases still run.
    if (!proteinInstancePositions.empty())
        f->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(proteinInstancePositions.size()));
    // Later storage reads of the flags, by culling, counting or the overlay, see this pass's
    // writes.
    f->glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    if (location >= 0)
        program->disableAttributeArray(location);
    quadVertexBuffer.release();
    core->releaseShader();
}

// All flags 0, written by the GPU rather than copied from the list of zeros.
void ProteinRenderer::clearOcclusionBuffer()
{
    // Size is 4 bytes per flag, so the flag list has to match the instance count, as copyDataToGPU
    // sets it.
    core->transfers().clearBufferToZero(occlusionBuffer, GL_SHADER_STORAGE_BUFFER,
                            qsizetype(proteinInstanceOcclusionFlags.size() * sizeof(int)), GL_STATIC_READ);
}

void ProteinRenderer::renderOcclusionBufferOverlay(QString fboName)
{
    // Drawn only when showOcclusionBuffer is set.
    if (!showOcclusionBuffer)
        return;
    QOpenGLFramebufferObject* target = core->fbo(fboName);
    if (!target)
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    bindFirstColorAttachment(target, f);
    visualizeOcclusionBuffer();
    target->release();
}

// The copy is taken here, of the finished frame, because the occlusion pass that otherwise
// takes it is off unless asked for; the depth it would copy at the start of the next frame is
// this same depth. Drawn without a depth test, the view leaves the depth the layers are merged
// by as the frame left it.
void ProteinRenderer::renderDepthCopyOverlay(QString fboName)
{
    if (!showDepth)
        return;
    QOpenGLFramebufferObject* target = core->fbo(fboName);
    if (!target)
        return;
    const ScopedGLState savedState;
    copyDepthOf(target);
    gl43()->glDisable(GL_BLEND);
    core->blitWithoutClear(depthCopyTexture, target);
}

void ProteinRenderer::visualizeOcclusionBuffer()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    // The depth test is off for the full-screen draw and back on afterwards, whether or not the
    // program bound.
    f->glDisable(GL_DEPTH_TEST);
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("visualize-occl-buffer"));
    if (program && program->bind()) {
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, occlusionBuffer);
        // The program gets the core's internal size and the flag count.
        program->setUniformValue("windowWidth", GLint(core->internalWidth()));
        program->setUniformValue("windowHeight", GLint(core->internalHeight()));
        program->setUniformValue("bufferSize", GLint(proteinInstanceOcclusionFlags.size()));
        core->drawFullscreenRectNew();
        core->releaseShader();
    }
    f->glEnable(GL_DEPTH_TEST);
}

// ---------------------------------------------------------------------------------------------
// Picking
// ---------------------------------------------------------------------------------------------

// Points count rows from the top, the frame buffer from the bottom: row 0 is the frame buffer's
// last row. Points outside the frame buffer pick nothing.
int ProteinRenderer::fetchInstanceId(QPoint p)
{
    // A one-pixel rectangle; -1 when that pixel holds no id.
    const std::vector<int> ids = fetchHoveredInstanceIds(p, p + QPoint(1, 1));
    return ids.empty() ? -1 : ids.front();
}

int ProteinRenderer::getHoveredInstanceId()
{
    return fetchInstanceId(mousePosition);
}

// The rectangle from a (inclusive) to b (exclusive), clipped to the frame buffer and read with
// one read-back; ids in row-major order from the top, once per covered pixel.
std::vector<int> ProteinRenderer::fetchHoveredInstanceIds(QPoint a, QPoint b)
{
    std::vector<int> ids;
    QOpenGLFramebufferObject* target = core->fbo(fboKey);
    if (!target)
        return ids;
    // A rectangle partly outside keeps its inside part; one wholly outside or empty returns no
    // ids.
    const int left = std::max(a.x(), 0);
    const int right = std::min(b.x(), target->width());
    const int top = std::max(a.y(), 0);
    const int bottom = std::min(b.y(), target->height());
    if (left >= right || top >= bottom)
        return ids;
    const int columns = right - left;
    const int rows = bottom - top;
    const int lowestRow = target->height() - bottom;
    // Filled with -1 so pixels the read leaves unwritten count as none.
    std::vector<float> values(size_t(columns) * size_t(rows), -1.0f);
    // Reads only the red channel of the picking attachment, as floats, starting from the bottom
    // row.
    core->transfers().readPixels(target, pickingAttachment, QRect(left, lowestRow, columns, rows), GL_RED, values.data());

    for (int y = top; y < bottom; ++y) {
        // Example: target 100 high, a (10, 20), b (12, 22): two columns and rows, lowestRow 100 -
        // 22 = 78, so rows 78 and 79 are read; for y 20 the index is 100 - 1 - 20 - 78 = 1, the
        // upper read row.
        const size_t row = size_t(target->height() - 1 - y - lowestRow);
        for (int x = left; x < right; ++x) {
            // Ids are stored as floats and truncated; negative values, as the drawing pass's clear
            // leaves, are skipped.
            const int id = int(values[row * size_t(columns) + size_t(x - left)]);
            if (id >= 0)
                ids.push_back(id);
        }
    }
    return ids;
}

// ---------------------------------------------------------------------------------------------
// Instance queries and cuts
// ---------------------------------------------------------------------------------------------

// Instances present in both infos and positions.
int ProteinRenderer::instanceInfoCount() const
{
    return int(std::min(proteinInstanceInfos.size(), proteinInstancePositions.size()));
}

float ProteinRenderer::distanceToScaled(int i, QVector3D point) const
{
    // No bounds check; callers loop below instanceInfoCount or test the index first.
    return (getPositionScaled(proteinInstancePositions[size_t(i)].toVector3D()) - point).length();
}

bool ProteinRenderer::isTypeListed(int i, const std::vector<int>& types) const
{
    return std::find(types.begin(), types.end(), typeOfInstance(i)) != types.end();
}

bool ProteinRenderer::liesBeyondCut(int i, QVector3D cutPoint, QVector3D eye) const
{
    // Compares the instance's scaled distance from the eye with the cut point's: eye at the
    // origin, cut point 10 away, an instance 12 away lies beyond.
    return distanceToScaled(i, eye) > (cutPoint - eye).length();
}

std::vector<int> ProteinRenderer::filterInstances(int type) const
{
    return filterInstances(std::vector<int>{type});
}

std::vector<int> ProteinRenderer::filterInstances(std::vector<int> types) const
{
    std::vector<int> indices;
    // Indices come out ascending.
    for (int i = 0; i < instanceInfoCount(); ++i) {
        if (isTypeListed(i, types))
            indices.push_back(i);
    }
    return indices;
}

std::vector<MoleculeInstance> ProteinRenderer::getInstancesForType(int type) const
{
    // An empty list means all instances of the type.
    return getInstancesForType(std::vector<int>{}, type);
}

// The listed ids of that type in list order; all instances of the type when none is.
std::vector<MoleculeInstance> ProteinRenderer::getInstancesForType(std::vector<int> ids, int type) const
{
    // Each record takes the instance position and the type's radius, both scaled.
    const auto recordOf = [this, type](int i) {
        MoleculeInstance record;
        record.instanceId = i;
        record.position = getInstancePositionScaled(i);
        record.radius = getSizeScaled(getBoundingRadiusForIngredient(type));
        return record;
    };
    std::vector<MoleculeInstance> records;
    for (int i : ids) {
        if (i >= 0 && i < instanceInfoCount() && typeOfInstance(i) == type)
            records.push_back(recordOf(i));
    }
    if (!records.empty())
        return records;
    for (int i : filterInstances(type))
        records.push_back(recordOf(i));
    return records;
}

MoleculeInstance ProteinRenderer::getClosestInstanceForType(int type, QVector3D point) const
{
    return getClosestInstanceForType(std::vector<int>{}, type, point);
}

// The record nearest to point; among equal distances the earlier record stays. With no instance of
// the type, a default record is returned.
MoleculeInstance ProteinRenderer::getClosestInstanceForType(std::vector<int> ids, int type, QVector3D point) const
{
    MoleculeInstance closest;
    float closestDistance = 0.0f;
    for (const MoleculeInstance& record : getInstancesForType(ids, type)) {
        const float distance = (record.position - point).length();
        if (closest.instanceId < 0 || distance < closestDistance) {
            closest = record;
            closestDistance = distance;
        }
    }
    return closest;
}

// One id per type: the nearest of the given ids to point, the first seen on equal distance;
// invalid ids are skipped and the map orders the types.
std::map<int, int> ProteinRenderer::getIngredientRepresentativesMap(std::vector<int> ids, QVector3D point) const
{
    std::map<int, int> representatives;
    std::map<int, float> distances;
    for (int i : ids) {
        if (i < 0 || i >= instanceInfoCount())
            continue;
        const int type = typeOfInstance(i);
        const float distance = distanceToScaled(i, point);
        const auto known = distances.find(type);
        if (known == distances.end() || distance < known->second) {
            representatives[type] = i;
            distances[type] = distance;
        }
    }
    return representatives;
}

// Groups the valid ids by type in the given order; the point is not used.
std::map<int, std::vector<int>> ProteinRenderer::getIngredientRepresentativesMapTakeAll(std::vector<int> ids,
                                                                                        QVector3D) const
{
    std::map<int, std::vector<int>> representatives;
    for (int i : ids) {
        if (i >= 0 && i < instanceInfoCount())
            representatives[typeOfInstance(i)].push_back(i);
    }
    return representatives;
}

// The zero vector when no id is valid; equal distances keep the first.
QVector3D ProteinRenderer::getClosestRepresentativeInstancePosition(std::vector<int> ids, QVector3D point) const
{
    QVector3D closest;
    float closestDistance = 0.0f;
    bool found = false;
    for (int i : ids) {
        if (i < 0 || i >= instanceInfoCount())
            continue;
        const float distance = distanceToScaled(i, point);
        if (!found || distance < closestDistance) {
            closest = getInstancePositionScaled(i);
            closestDistance = distance;
            found = true;
        }
    }
    return closest;
}

// Takes only the instance ids, in the map's type order.
QVector3D ProteinRenderer::getFarthestRepresentativeInstancePosition(std::map<int, int> representatives,
                                                                     QVector3D point) const
{
    std::vector<int> ids;
    for (const auto& entry : representatives)
        ids.push_back(entry.second);
    return getFarthestRepresentativeInstancePosition(ids, point);
}

QVector3D ProteinRenderer::getFarthestRepresentativeInstancePosition(std::vector<int> ids, QVector3D point) const
{
    // Starts at point itself with distance 0, so with no valid id, or all at distance 0, the point
    // is returned.
    QVector3D farthest = point;
    float farthestDistance = 0.0f;
    for (int i : ids) {
        if (i < 0 || i >= instanceInfoCount())
            continue;
        const float distance = distanceToScaled(i, point);
        if (distance > farthestDistance) {
            farthest = getInstancePositionScaled(i);
            farthestDistance = distance;
        }
    }
    return farthest;
}

// The cut lists append an instance once when it lies beyond the cut and once more when it is
// kept anyway, so an index may appear twice; cullAwayAllButThese shows exactly the listed ones.
std::vector<int> ProteinRenderer::computeCutAtPosition(int type, QVector3D cutPoint, QVector3D eye) const
{
    return computeCutAtPosition(std::vector<int>{type}, cutPoint, eye);
}

// Per instance, ascending: once if it lies beyond the cut, once more if its type is listed.
std::vector<int> ProteinRenderer::computeCutAtPosition(std::vector<int> types, QVector3D cutPoint, QVector3D eye) const
{
    std::vector<int> kept;
    for (int i = 0; i < instanceInfoCount(); ++i) {
        if (liesBeyondCut(i, cutPoint, eye))
            kept.push_back(i);
        if (isTypeListed(i, types))
            kept.push_back(i);
    }
    return kept;
}

std::vector<int> ProteinRenderer::computeCutAtLastRepresentative(std::vector<int> ids, QVector3D cutPoint,
                                                                 QVector3D eye) const
{
    // The same as above, with an explicit id list instead of types.
    std::vector<int> kept;
    for (int i = 0; i < instanceInfoCount(); ++i) {
        if (liesBeyondCut(i, cutPoint, eye))
            kept.push_back(i);
        if (std::find(ids.begin(), ids.end(), i) != ids.end())
            kept.push_back(i);
    }
    return kept;
}

std::vector<int> ProteinRenderer::computeCutAtLastRepresentative(std::map<int, int> representatives,
                                                                 QVector3D cutPoint, QVector3D eye, bool takeAll) const
{
    // Instances beyond the cut whose type is a key, or all beyond with takeAll; every
    // representative is appended afterwards in type order, so one may appear twice.
    std::vector<int> kept;
    for (int i = 0; i < instanceInfoCount(); ++i) {
        const bool typeIsKey = representatives.count(typeOfInstance(i)) > 0;
        if (liesBeyondCut(i, cutPoint, eye) && (takeAll || typeIsKey))
            kept.push_back(i);
    }
    for (const auto& entry : representatives)
        kept.push_back(entry.second);
    return kept;
}

// Every instance whose type is a key, ascending.
std::vector<int> ProteinRenderer::computeTakeAllInstances(std::map<int, int> representatives) const
{
    std::vector<int> indices;
    for (int i = 0; i < instanceInfoCount(); ++i) {
        if (representatives.count(typeOfInstance(i)) > 0)
            indices.push_back(i);
    }
    return indices;
}

void ProteinRenderer::cullAwayAllButThese(std::vector<int> ids)
{
    // Everything hidden first, then the listed ones shown, then one upload; duplicates in the list
    // change nothing.
    setVisibilityForAllProteins(1.0f);
    setVisibilityForProteinInstances(ids, 0.0f);
    uploadInstanceInfos();
}

// Every listed type keeps its instance nearest to the eye; its other instances no farther from
// the eye than the farthest of those representatives are hidden.
void ProteinRenderer::cutAtLastRepresentative(std::vector<int> types, QVector3D eye)
{
    // Nearest listed-type instance per type; equal distances keep the lower index.
    std::map<int, int> representatives;
    for (int i = 0; i < instanceInfoCount(); ++i) {
        if (!isTypeListed(i, types))
            continue;
        const auto known = representatives.find(typeOfInstance(i));
        if (known == representatives.end() || distanceToScaled(i, eye) < distanceToScaled(known->second, eye))
            representatives[typeOfInstance(i)] = i;
    }
    QVector3D farPoint;
    for (const auto& entry : representatives) {
        if (distanceToScaled(entry.second, eye) > (farPoint - eye).length())
            farPoint = getInstancePositionScaled(entry.second);
    }
    const float farDistance = (farPoint - eye).length();
    // Representatives, unlisted types and instances beyond the far distance keep their visibility.
    for (int i = 0; i < instanceInfoCount(); ++i) {
        const bool isRepresentative = representatives.count(typeOfInstance(i)) > 0 &&
                                      representatives.at(typeOfInstance(i)) == i;
        if (isTypeListed(i, types) && !isRepresentative && distanceToScaled(i, eye) <= farDistance)
            proteinInstanceInfos[size_t(i)].setZ(1.0f);
    }
    uploadInstanceInfos();
}

// Shows every instance of the listed types; with skipUpload true the GPU copy stays as it was.
void ProteinRenderer::resetCut(std::vector<int> types, bool skipUpload)
{
    for (int i = 0; i < instanceInfoCount(); ++i) {
        if (isTypeListed(i, types))
            proteinInstanceInfos[size_t(i)].setZ(0.0f);
    }
    if (!skipUpload)
        uploadInstanceInfos();
}

// ---------------------------------------------------------------------------------------------
// Multi-draw path
// ---------------------------------------------------------------------------------------------

// One command per type at level 0, then one per type and proxy level.
int ProteinRenderer::drawCommandCount() const
{
    // Example: 5 types with 5 cluster entries give 10 commands.
    return int(proteinAtomCount.size() + proteinClusterCount.size());
}

// Work groups of localSize invocations for every one of `invocations`; past the driver's group
// limit the rest is left out, with a warning.
void ProteinRenderer::dispatchCovering(qint64 invocations, int localSize, const char* pass)
{
    const qint64 maxGroups = maxComputeWorkGroups;
    // Example: 1000 invocations at 64 per group need 16 groups.
    const qint64 wantedGroups = (invocations + localSize - 1) / localSize;
    if (wantedGroups > maxGroups)
        qWarning() << "ProteinRenderer:" << pass << "covers" << maxGroups * localSize << "of" << invocations;
    const GLuint groups = GLuint(std::min(wantedGroups, maxGroups));
    if (groups > 0)
        gl43()->glDispatchCompute(groups, 1, 1);
    // The storage writes of this pass are visible to the next pass's storage reads.
    gl43()->glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
}

void ProteinRenderer::prepareProteinDrawCall(bool drawTransparent)
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Commands, command counter and computed instances are cleared to zero, as null data fills
    // zeros.
    for (unsigned int buffer : {drawCommandsBuffer.id(), commandCounterBuffer.id(), computedInstancesBuffer.id()}) {
        f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        f->glClearBufferData(GL_SHADER_STORAGE_BUFFER, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
    }
    f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    // All three compute passes share these bindings, except binding 14, which prepareDrawCommands
    // rebinds.
    bindMultiDrawComputeBuffers();
    // Each pass reads what the one before wrote through the shared buffers, and dispatchCovering's
    // barrier orders them.
    countInstancesPerCommand();
    prepareDrawCommands(drawTransparent);
    packInstances();
    // The indirect draw reads the commands only after this barrier.
    f->glMemoryBarrier(GL_COMMAND_BARRIER_BIT);
    // One release after all three passes.
    core->releaseShader();
}

void ProteinRenderer::bindMultiDrawComputeBuffers()
{
    const std::pair<unsigned int, unsigned int> storage[] = {
        {0, atomPositionsBuffer},     {1, atomCountBuffer},          {2, atomStartBuffer},
        {3, instanceInfosBuffer},     {4, drawCommandsBuffer},       {5, instanceScalesBuffer},
        {6, commandCounterBuffer},
        {7, clusterCountBuffer},      {8, clusterStartBuffer},       {9, instancePositionsBuffer},
        {10, lodLevelsBuffer},        {11, radiiBuffer},             {12, computedInstancesBuffer},
        {13, packedInstancesBuffer},  {14, occlusionBuffer}};
    for (const auto& [binding, buffer] : storage)
        gl43()->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffer);
}

void ProteinRenderer::countInstancesPerCommand()
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("proteintypecount"));
    // A missing program skips only this pass; the following passes still run.
    if (!program || !program->bind())
        return;
    QVector4D frustumPlanes[6];
    MathHelper::frustumPlanesAsFloat(frustumPlanes, projectionMatrix * mainCamModelViewMatrix);
    program->setUniformValue("NumLevels", GLint(numLodLevels));
    program->setUniformValue("NumInstances", GLint(proteinInstancePositions.size()));
    program->setUniformValue("EnableLod", GLint(lodEnabled ? 1 : 0));
    program->setUniformValue("ManualLodLevel", GLint(manualLodLevel));
    program->setUniformValue("modelViewMatrix", mainCamModelViewMatrix);
    setMultiDrawPlacementUniforms(program);
    program->setUniformValue("EnableFrustumCulling", GLint(enableFrustumCulling ? 1 : 0));
    program->setUniformValue("OcclusionCulling", GLint(occlusionCulling ? 1 : 0));
    // Cluster commands follow the per-type commands: with 5 types the first cluster command is
    // index 5.
    program->setUniformValue("ClusterOffset", GLint(proteinAtomCount.size()));
    program->setUniformValueArray("FrustumPlanes", frustumPlanes, 6);
    dispatchCovering(qint64(proteinInstancePositions.size()), multiDrawGroupSize, "proteintypecount");
}

// Binding 14 holds the occlusion flags for the counting pass; here it holds the transparent
// sphere counts per command, all zero.
void ProteinRenderer::prepareDrawCommands(bool drawTransparent)
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("preparedrawcommands"));
    if (!program || !program->bind())
        return;
    gl43()->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 14, transparentSphereCountsBuffer);
    program->setUniformValue("drawTransparent", GLint(drawTransparent ? 1 : 0));
    program->setUniformValue("ClusterOffset", GLint(proteinAtomCount.size()));
    program->setUniformValue("NumCommands", GLint(drawCommandCount()));
    dispatchCovering(drawCommandCount(), multiDrawGroupSize, "preparedrawcommands");
}

// Instances stand and molecules take the size they have on the default path: positions
// times their model's scale and the scene scale when positions are scaled, spheres times the
// molecular and the scene scale. Positions are in scene units, so the molecular scale alone
// would pull every instance towards the origin.
void ProteinRenderer::setMultiDrawPlacementUniforms(QOpenGLShaderProgram* program)
{
    program->setUniformValue("Scale", molecularScaling * sceneScaling());
    program->setUniformValue("SceneScale", sceneScaling());
    program->setUniformValue("ScalePositions", GLint(scalePositions ? 1 : 0));
}

void ProteinRenderer::packInstances()
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("packinstances"));
    if (!program || !program->bind())
        return;
    program->setUniformValue("NumInstances", GLint(proteinInstancePositions.size()));
    dispatchCovering(qint64(proteinInstancePositions.size()), multiDrawGroupSize, "packinstances");
}

void ProteinRenderer::renderProteinsNew(unsigned int framebuffer)
{
    // Always prepares the opaque variant.
    prepareProteinDrawCall(false);
    QOpenGLFunctions_4_3_Core* f = gl43();
    // A raw frame buffer name; the viewport takes the core's internal size.
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f->glViewport(0, 0, core->internalWidth(), core->internalHeight());
    GLenum attachments[multiDrawAttachmentCount];
    for (int index = 0; index < multiDrawAttachmentCount; ++index)
        attachments[index] = GLenum(GL_COLOR_ATTACHMENT0 + index);
    f->glDrawBuffers(multiDrawAttachmentCount, attachments);
    const GLint noId[4] = {-1, -1, -1, -1};
    // Only draw buffers 3 to 5, the integer id targets, are cleared, to -1; the other colour
    // buffers keep their content.
    for (GLint drawBuffer : {3, 4, 5})
        f->glClearBufferiv(GL_COLOR, drawBuffer, noId);
    f->glEnable(GL_DEPTH_TEST);
    // Depth is cleared, colour is not.
    f->glClear(GL_DEPTH_BUFFER_BIT);
    drawMultiDrawCommands();
    // Leaves the default frame buffer bound.
    QOpenGLFramebufferObject::bindDefault();
}

void ProteinRenderer::drawMultiDrawCommands()
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("renderproteins-new"));
    if (!program || !program->bind())
        return;
    program->setUniformValue("modelViewMatrix", modelViewMatrix);
    program->setUniformValue("projectionMatrix", projectionMatrix);
    setMultiDrawPlacementUniforms(program);
    program->setUniformValue("ssaoEnabled", GLint(1));
    program->setUniformValue("FirstLevelBeginRange", 0.5f);
    // Slots 9 to 11 are not bound here, so whatever earlier passes left there remains.
    const std::pair<unsigned int, unsigned int> storage[] = {
        {0, atomPositionsBuffer},      {1, instanceInfosBuffer},     {2, atomInfosBuffer},
        {3, instancePositionsBuffer},  {4, instanceRotationsBuffer}, {5, clusterPositionsBuffer},
        {6, lodLevelsBuffer},          {7, typesColorsBuffer},       {8, instanceScalesBuffer},
        {12, computedInstancesBuffer}, {13, packedInstancesBuffer}};
    QOpenGLFunctions_4_3_Core* f = gl43();
    for (const auto& [binding, buffer] : storage)
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffer);
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawCommandsBuffer);
    // One draw per command slot, drawn as points, read from offset 0 with tightly packed commands.
    if (drawCommandCount() > 0)
        f->glMultiDrawArraysIndirect(GL_POINTS, nullptr, drawCommandCount(), 0);
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    core->releaseShader();
}

// ---------------------------------------------------------------------------------------------
// Colour pass and debugging operations
// ---------------------------------------------------------------------------------------------

void ProteinRenderer::renderColors(QString fboName, QVector3D background, unsigned int atomIdTexture,
                                   unsigned int instanceIdTexture, unsigned int depthTexture,
                                   unsigned int colorTexture)
{
    QOpenGLFramebufferObject* target = core->fbo(fboName);
    if (!target)
        return;
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("renderColors"));
    // Without the program nothing is cleared or drawn.
    if (!program)
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    bindFirstColorAttachment(target, f);
    // An opaque background, so pixels the program leaves untouched stay background.
    f->glClearColor(background.x(), background.y(), background.z(), 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Full-screen pass without a depth test; the test stays off afterwards.
    f->glDisable(GL_DEPTH_TEST);
    if (program->bind()) {
        bindColorPassInputs(atomIdTexture, instanceIdTexture, depthTexture, colorTexture);
        // Units match bindColorPassInputs: 0 atom ids, 1 instance ids, 2 depth, 4 colour; unit 3
        // is not used.
        program->setUniformValue("atomIdTex", 0);
        program->setUniformValue("instanceIdTex", 1);
        program->setUniformValue("depthBufferTex", 2);
        program->setUniformValue("colorBufferTex", 4);
        program->setUniformValue("zNear", nearPlane);
        program->setUniformValue("zFar", farPlane);
        program->setUniformValue("DebugColorsOn", GLint(debugColorsOn ? 1 : 0));
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, atomInfosBuffer);
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, instanceInfosBuffer);
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, ingredientInfosBuffer);
        core->drawFullscreenRectNew();
    }
    target->release();
    core->releaseShader();
    // Unbinds the four units after the draw.
    for (unsigned int unit : {4u, 2u, 1u, 0u})
        core->bindTexture(GL_TEXTURE_2D, 0, unit);
}

// Integer textures are incomplete, and read as zero, unless sampled with nearest filtering.
void ProteinRenderer::bindColorPassInputs(unsigned int atomIdTexture, unsigned int instanceIdTexture,
                                          unsigned int depthTexture, unsigned int colorTexture)
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    // The filters are set on the textures themselves, so they persist for later users.
    for (const auto& [unit, texture] : {std::pair{0u, atomIdTexture}, std::pair{1u, instanceIdTexture}}) {
        core->bindTexture(GL_TEXTURE_2D, texture, unit);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    core->bindTexture(GL_TEXTURE_2D, depthTexture, 2);
    core->bindTexture(GL_TEXTURE_2D, colorTexture, 4);
}

void ProteinRenderer::debugCopyToFinal(QString fboName, unsigned int texture)
{
    // Copies a texture over attachment 0 with no depth test or depth writes, turning both back on
    // afterwards.
    QOpenGLFramebufferObject* target = core->fbo(fboName);
    if (!target)
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    bindFirstColorAttachment(target, f);
    f->glDisable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    core->bindTexture(GL_TEXTURE_2D, texture, 0);
    core->drawFullscreenRectPassthrough();
    f->glDepthMask(GL_TRUE);
    f->glEnable(GL_DEPTH_TEST);
    target->release();
}

void ProteinRenderer::debugInspectDrawCommand()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Logs the first field of the first command, its vertex count.
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawCommandsBuffer);
    const auto* value =
        static_cast<const GLuint*>(f->glMapBufferRange(GL_DRAW_INDIRECT_BUFFER, 0, sizeof(GLuint), GL_MAP_READ_BIT));
    const GLenum error = f->glGetError();
    if (error != GL_NO_ERROR)
        qDebug() << "debugInspectDrawCommand: GL error" << error;
    if (value) {
        qDebug() << "first draw command count:" << *value;
        f->glUnmapBuffer(GL_DRAW_INDIRECT_BUFFER);
    }
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

// One command (all atoms, one instance) rather than a command of no vertices: the point path
// draws something, and the multi-draw never reads past the commands that exist.
void ProteinRenderer::prepareDrawcallStupid()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Four fields: the vertex count of all atoms, one instance, first vertex 0, base instance 0.
    const GLuint command[4] = {GLuint(proteinAtomPositions.size()), 1, 0, 0};
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, simpleDrawArgsBuffer);
    // The buffer stays bound to the indirect target for renderProteinsStupid's draw.
    f->glBufferData(GL_DRAW_INDIRECT_BUFFER, sizeof(command), command, GL_DYNAMIC_DRAW);
}

// Draws into whatever frame buffer, draw buffers and viewport the caller has bound: the name is
// not used.
void ProteinRenderer::renderProteinsStupid(QString)
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("renderProteins-no-gs"));
    // Nothing is drawn without a linked program or without atoms.
    if (!program || !program->isLinked() || proteinAtomPositions.empty())
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Has to run before the draw, which reads its command from the buffer this leaves bound.
    prepareDrawcallStupid();
    // Lets the program set each point's size.
    f->glEnable(GL_PROGRAM_POINT_SIZE);
    program->bind();
    program->setUniformValue("modelViewMatrix", modelViewMatrix);
    program->setUniformValue("projectionMatrix", projectionMatrix);
    program->setUniformValue("Scale", molecularScaling);
    atomVertexBuffer.bind();
    const int location = program->attributeLocation("position");
    program->enableAttributeArray(location);
    program->setAttributeBuffer(location, GL_FLOAT, 0, 4, 0);
    // One command, read from offset 0 of the bound indirect buffer.
    f->glMultiDrawArraysIndirect(GL_POINTS, nullptr, 1, 0);
    program->disableAttributeArray(location);
    atomVertexBuffer.release();
    core->releaseShader();
    f->glDisable(GL_PROGRAM_POINT_SIZE);
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}
