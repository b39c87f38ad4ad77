/*
 * Keeps per-lipid and per-atom arrays on the CPU, mirrors them into shader storage buffers, and
 * draws the lipids in two GPU passes each frame. copyDataToGPU uploads the arrays and sizes the
 * batch buffer. computeLipidSphereBatches resets the indirect command and the batch counter, culls
 * on the GPU and fences its writes, and renderLipids then issues the indirect draw that reads
 * those batches, so the culling call must come first. The cut flag in each info's w and the
 * highlight z are edited on the CPU and take effect only when copyLipidInfoBufferToGPU or
 * uploadHighlights uploads them again. Queries work on the CPU arrays in scaled scene units, and
 * dumpData writes the atoms to a binary stream.
 */
#include "plugins/views/LipidRenderer.h"

// Sections:
//   - construction, GPU buffers and upload
//   - id checks and scaling helpers
//   - culling pass
//   - drawing pass
//   - queries
//   - cut flags, visibility and highlighting
//   - settings, overlay panel and atom dump

#include "core/MathHelper.h"
#include "core/Tavrin.h"
#include "data/MoleculeInstance.h"
#include "plugins/views/BinaryDump.h"
#include "plugins/views/TruncatedInt.h"
#include "scene/SceneGraph.h"

#include <QDebug>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <imgui.h>
#include <limits>

namespace {

// Lipids per compute work group; dispatchCulling divides the lipid count by it, rounding up.
constexpr int workGroupSize = 128;
// Bytes in one sphere-batch record; reserveSphereBatches sizes the batch buffer from it and caps
// the record count with it.
constexpr int batchRecordBytes = 16;
// Number of colour attachments that selectDrawBuffers routes fragment outputs to, 0 through 5.
constexpr int drawBufferCount = 6;
// Radius of the records that queries return, in scene units.
constexpr float instanceRadius = 0.001f;
// The dump writes lipid type ids shifted by this offset.
constexpr qint32 dumpTypeOffset = 45;

// Atom count from an info's z, clamped so that a negative value counts as zero atoms.
int atomCountOf(const QVector4D& info)
{
    return std::max(truncatedInt(info.z()), 0);
}

// A lipid takes one batch per started maxAtomsPerBatch atoms, and one even when it has none,
// so every lipid has its batch record.
qint64 batchesFor(int atomCount)
{
    // For 130 atoms: (130 + 63) / 64 = 3 batches; 64 atoms give 1, 65 give 2, and 0 gives the
    // floor of 1. The qint64 cast keeps the addition from overflowing for counts near the int
    // limit.
    return std::max<qint64>(1, (qint64(atomCount) + LipidRenderer::maxAtomsPerBatch - 1) /
                                   LipidRenderer::maxAtomsPerBatch);
}

// The drawing pass's command before culling: three vertices per atom slot, no batch yet.
constexpr GLuint emptyBatchDrawCommand[4] = {3 * LipidRenderer::maxAtomsPerBatch, 0, 0, 0};

// Linear search, so the type filters below cost the list length times the lipid count.
bool listContains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// An empty list returns a default-constructed instance; on equal distances the earlier instance
// wins, since only a strictly smaller distance replaces it.
MoleculeInstance closestTo(const std::vector<MoleculeInstance>& instances, QVector3D point)
{
    MoleculeInstance closest;
    // Starting at infinity lets the first finite distance win.
    float closestDistance = std::numeric_limits<float>::infinity();
    for (const MoleculeInstance& instance : instances) {
        const float distance = (instance.position - point).length();
        if (distance < closestDistance) {
            closestDistance = distance;
            closest = instance;
        }
    }
    return closest;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, GPU buffers and upload
// ---------------------------------------------------------------------------------------------

LipidRenderer::LipidRenderer(Tavrin* core)
    : RendererModule(core)
{
    // Reads the x-dimension work-group limit. Like the buffer creation below, it needs a current
    // OpenGL 4.3 context. If the query leaves 0, dispatchCulling still divides by at least 1.
    GLint groups = 0;
    gl43()->glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &groups);
    maxComputeWorkGroups = groups;
    createGPUBuffers();
    setDefaultLodParams();
}

LipidRenderer::~LipidRenderer() = default;

void LipidRenderer::createGPUBuffers()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Replaces each of the seven handles with a newly created buffer name before any data is given
    // to them.
    for (GLName* buffer : {&instanceInfosBuffer, &instanceHighlightsBuffer, &sphereBatchesBuffer,
                           &instancePositionsBuffer, &atomPositionsBuffer, &drawArgsBuffer, &batchCounterBuffer})
        *buffer = GLName(GLName::Kind::Buffer);

    // The indirect buffer starts as the empty command, so a draw before the first culling pass
    // draws zero instances.
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawArgsBuffer);
    f->glBufferData(GL_DRAW_INDIRECT_BUFFER, sizeof(emptyBatchDrawCommand), emptyBatchDrawCommand, GL_DYNAMIC_DRAW);
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);

    f->glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, batchCounterBuffer);
    // Room for the single batch counter, left undefined here; resetBatchCounter zeroes it before
    // every culling dispatch.
    f->glBufferData(GL_ATOMIC_COUNTER_BUFFER, sizeof(GLuint), nullptr, GL_DYNAMIC_DRAW);
    f->glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, 0);
}

// Everything a load fills goes, highlights and names included: a following load appends them
// afresh, and stale entries would shift onto the new lipids.
void LipidRenderer::clearBuffers()
{
    loadedLipidIngredients.clear();
    lipidInstancePositions.clear();
    lipidInstanceInfos.clear();
    lipidInstanceHighlights.clear();
    lipidAtomPositions.clear();
}

void LipidRenderer::copyDataToGPU()
{
    // The composite reads one highlight per lipid; keep the mirror exactly that long.
    lipidInstanceHighlights.resize(lipidInstancePositions.size(), QVector4D());
    // Each array goes into its own storage buffer in one copy; GL_STATIC_READ is only a usage
    // hint. The resize above pads with zero vectors or truncates: five lipids with three
    // highlights gain two zero highlights.
    const auto upload = [this](const std::vector<QVector4D>& array, unsigned int buffer) {
        core->copyArrayToBuffer(array, buffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    };
    upload(lipidInstanceInfos, instanceInfosBuffer);
    upload(lipidInstanceHighlights, instanceHighlightsBuffer);
    upload(lipidInstancePositions, instancePositionsBuffer);
    upload(lipidAtomPositions, atomPositionsBuffer);
    // Runs after the uploads and reads the same infos, so the reserved room matches the atom
    // counts that the culling program reads.
    reserveSphereBatches();
}

// One batch record per lipid, more for lipids split over several batches; the culling program
// stops at the reserved room, so lipids added after this upload cannot write past the end.
void LipidRenderer::reserveSphereBatches()
{
    // qint64 so that the batch total cannot overflow for large membranes.
    qint64 wanted = 0;
    int splitLipids = 0;
    for (const QVector4D& info : lipidInstanceInfos) {
        const qint64 batches = batchesFor(atomCountOf(info));
        wanted += batches;
        splitLipids += batches > 1 ? 1 : 0;
    }
    if (splitLipids > 0)
        qDebug() << "LipidRenderer:" << splitLipids << "lipids of more than" << maxAtomsPerBatch
                 << "atoms are drawn in several batches";
    GLint maxBlockBytes = 0;
    gl43()->glGetIntegerv(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &maxBlockBytes);
    // How many 16-byte records fit in one storage block; a 134,217,728-byte limit gives 8,388,608
    // records.
    const qint64 storable = qint64(maxBlockBytes) / batchRecordBytes;
    if (wanted > storable)
        qWarning() << "LipidRenderer: room for" << storable << "lipid batches of" << wanted
                   << "wanted; the rest are not drawn";
    // With no lipids this is 0, and the buffer is given zero bytes.
    const qint64 records = std::min(wanted, storable);
    gl43()->glBindBuffer(GL_SHADER_STORAGE_BUFFER, sphereBatchesBuffer);
    gl43()->glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(records * batchRecordBytes), nullptr, GL_DYNAMIC_DRAW);
    gl43()->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

void LipidRenderer::copyLipidInfoBufferToGPU()
{
    // Uploads only the infos again, after their cut flags change; the batch buffer keeps its size,
    // since the flag setters leave the atom counts alone.
    core->copyArrayToBuffer(lipidInstanceInfos, instanceInfosBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

void LipidRenderer::uploadHighlights()
{
    // Sends the whole highlight array, so its length must stay at one per lipid, as copyDataToGPU
    // left it.
    core->copyArrayToBuffer(lipidInstanceHighlights, instanceHighlightsBuffer, GL_SHADER_STORAGE_BUFFER,
                            GL_STATIC_READ);
}

unsigned int LipidRenderer::getLipidInstanceHighlightsGPUBuffer() const
{
    return instanceHighlightsBuffer;
}

// ---------------------------------------------------------------------------------------------
// Id checks and scaling helpers
// ---------------------------------------------------------------------------------------------

// Ids reach the renderer from selections and the console; a bad one is logged and skipped.
bool LipidRenderer::isLipidId(int id, const char* operation) const
{
    // An id is valid only where both the position array and the info array hold an entry; with 10
    // positions and 9 infos, id 9 is rejected.
    if (id >= 0 && size_t(id) < lipidInstancePositions.size() && size_t(id) < lipidInstanceInfos.size())
        return true;
    qWarning() << "LipidRenderer:" << operation << "ignores lipid" << id << "of"
               << int(std::min(lipidInstancePositions.size(), lipidInstanceInfos.size()));
    return false;
}

int LipidRenderer::typeOfLipid(size_t id) const
{
    // There is no bounds check: callers must pass an id below lipidInstanceInfos.size().
    return truncatedInt(lipidInstanceInfos[id].x());
}

bool LipidRenderer::atomsOfLipidExist(size_t id) const
{
    const QVector4D& info = lipidInstanceInfos[id];
    // qint64 so that first + count cannot overflow. With first 100, 20 atoms and 120 atom
    // positions: 120 <= 120, so the atoms exist.
    const qint64 first = truncatedInt(info.y());
    return first >= 0 && first + atomCountOf(info) <= qint64(lipidAtomPositions.size());
}

float LipidRenderer::sceneScaling() const
{
    // Without a scene graph, positions are scaled by molecularScaling alone.
    return sceneGraph ? float(sceneGraph->getSceneScaling()) : 1.0f;
}

float LipidRenderer::distanceToViewpoint(size_t id, QVector3D viewpoint) const
{
    // Goes through the scaled position, so viewpoint must be in scaled scene units too; an invalid
    // id yields the origin after a warning.
    return (getLipidInstancePositionScaled(int(id)) - viewpoint).length();
}

bool LipidRenderer::isFarther(size_t id, QVector3D position, QVector3D viewpoint) const
{
    // Strictly greater: a lipid exactly as far away as position is not farther.
    return distanceToViewpoint(id, viewpoint) > (position - viewpoint).length();
}

// ---------------------------------------------------------------------------------------------
// Culling pass
// ---------------------------------------------------------------------------------------------

void LipidRenderer::computeLipidSphereBatches(int visibilityFlagToRender)
{
    // Reset first: without the program the draw that follows draws nothing rather than the
    // batches of an earlier frame.
    resetDrawCommand();
    resetBatchCounter();
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("computelipidspherebatches"));
    // A missing or unbindable program returns here and leaves the freshly reset empty command in
    // place.
    if (!program || !program->bind())
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Binding points 0 to 4 form the culling program's interface; drawLipids binds some of the
    // same buffers at other points.
    f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, instancePositionsBuffer);
    f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, instanceInfosBuffer);
    f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, drawArgsBuffer);
    f->glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, 3, batchCounterBuffer);
    f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, sphereBatchesBuffer);
    setCullingUniforms(visibilityFlagToRender);
    dispatchCulling();
    // Makes the storage, counter and command writes visible to the later draw, which reads the
    // batches as storage and its command through GL_DRAW_INDIRECT_BUFFER.
    f->glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_ATOMIC_COUNTER_BARRIER_BIT | GL_COMMAND_BARRIER_BIT);
}

void LipidRenderer::resetDrawCommand()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawArgsBuffer);
    // Invalidating the buffer drops its old contents, which is harmless because all four words are
    // rewritten below; if the mapping fails, the command is left as it was.
    auto* args = static_cast<GLuint*>(f->glMapBufferRange(GL_DRAW_INDIRECT_BUFFER, 0, 4 * sizeof(GLuint),
                                                          GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (args) {
        std::copy(std::begin(emptyBatchDrawCommand), std::end(emptyBatchDrawCommand), args);
        f->glUnmapBuffer(GL_DRAW_INDIRECT_BUFFER);
    }
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void LipidRenderer::resetBatchCounter()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    f->glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, batchCounterBuffer);
    // Maps only the one counter word; if the mapping fails, the previous count stays.
    auto* counter = static_cast<GLuint*>(f->glMapBufferRange(GL_ATOMIC_COUNTER_BUFFER, 0, sizeof(GLuint),
                                                             GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (counter) {
        *counter = 0;
        f->glUnmapBuffer(GL_ATOMIC_COUNTER_BUFFER);
    }
    f->glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, 0);
}

void LipidRenderer::setCullingUniforms(int visibilityFlagToRender)
{
    // Sets uniforms on core->latestShader(), and it is called only from computeLipidSphereBatches,
    // after the culling program has been fetched and bound.
    QOpenGLShaderProgram* program = core->latestShader();
    QVector4D frustumPlanes[6];
    // The planes come from the main camera's view rather than from modelViewMatrix, so culling
    // follows the main camera even when a pass draws with another view.
    MathHelper::frustumPlanesAsFloat(frustumPlanes, projectionMatrix * mainCamModelViewMatrix);
    program->setUniformValue("NumInstances", GLint(lipidInstancePositions.size()));
    program->setUniformValue("Scale", molecularScaling);
    // Passed as a float, matching the float cut flag that each info keeps in w.
    program->setUniformValue("VisibilityFlagToRender", GLfloat(visibilityFlagToRender));
    program->setUniformValueArray("FrustumPlanes", frustumPlanes, 6);
    // The cut plane is read at every culling pass, so setCuttingPlane takes effect at the next
    // one.
    program->setUniformValue("CutPlane", MathHelper::makePlaneEquation(cutPlane.normal, cutPlane.position));
}

// Work groups beyond the per-dimension limit go into further rows of a two-dimensional
// dispatch; the program flattens them back into one lipid index.
void LipidRenderer::dispatchCulling()
{
    // 300,000 lipids need (300000 + 127) / 128 = 2344 groups.
    const qint64 groups = (qint64(lipidInstancePositions.size()) + workGroupSize - 1) / workGroupSize;
    // With no lipids nothing is dispatched, and the command keeps zero instances.
    if (groups == 0)
        return;
    // With a limit of 65,535 and 78,125 groups this gives 65,535 columns and 2 rows, a grid of
    // 131,070 groups and so more invocations than lipids; the lipid count goes to the program as
    // NumInstances.
    const qint64 columns = std::min<qint64>(groups, std::max(maxComputeWorkGroups, 1));
    const qint64 rows = (groups + columns - 1) / columns;
    gl43()->glDispatchCompute(GLuint(columns), GLuint(rows), 1);
}

// ---------------------------------------------------------------------------------------------
// Drawing pass
// ---------------------------------------------------------------------------------------------

void LipidRenderer::renderLipids(unsigned int framebuffer)
{
    // Leaves the default framebuffer bound afterwards and depth testing enabled.
    gl43()->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    selectDrawBuffers();
    gl43()->glEnable(GL_DEPTH_TEST);
    drawLipids();
    gl43()->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void LipidRenderer::renderLipids(QString fboName)
{
    // An unknown framebuffer name draws nothing.
    QOpenGLFramebufferObject* target = core->fbo(fboName);
    if (!target)
        return;
    target->bind();
    selectDrawBuffers();
    gl43()->glEnable(GL_DEPTH_TEST);
    drawLipids();
    target->release();
}

void LipidRenderer::selectDrawBuffers()
{
    GLenum attachments[drawBufferCount];
    for (int index = 0; index < drawBufferCount; ++index)
        attachments[index] = GLenum(GL_COLOR_ATTACHMENT0 + index);
    gl43()->glDrawBuffers(drawBufferCount, attachments);
}

void LipidRenderer::drawLipids()
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("renderlipids"));
    if (!program)
        return;
    // releaseShader below runs whether or not bind succeeded.
    if (program->bind()) {
        QOpenGLFunctions_4_3_Core* f = gl43();
        program->setUniformValue("modelViewMatrix", modelViewMatrix);
        program->setUniformValue("projectionMatrix", projectionMatrix);
        program->setUniformValue("Scale", molecularScaling);
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, instanceInfosBuffer);
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, sphereBatchesBuffer);
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, instancePositionsBuffer);
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, atomPositionsBuffer);
        f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawArgsBuffer);
        // Draws with the command that the culling pass wrote at offset 0 of drawArgsBuffer; if no
        // culling pass has run, the initial empty command draws zero instances.
        f->glDrawArraysIndirect(GL_TRIANGLES, nullptr);
        f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    }
    core->releaseShader();
}

void LipidRenderer::render()
{
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

bool LipidRenderer::dataEmpty() const
{
    // True when no lipid positions are loaded, whatever the other arrays hold.
    return lipidInstancePositions.empty();
}

std::vector<QString> LipidRenderer::getLoadedLipidIngredients() const
{
    // Returns a copy, so edits to it do not reach the renderer.
    return loadedLipidIngredients;
}

std::vector<QVector4D> LipidRenderer::getLipidInstanceInfos() const
{
    return lipidInstanceInfos;
}

QVector3D LipidRenderer::getLipidInstancePositionScaled(int id) const
{
    if (!isLipidId(id, "getLipidInstancePositionScaled"))
        return QVector3D();
    // With x = 1000 Angstrom, the default scaling of 5e-5 and no scene graph, x becomes 0.05.
    return lipidInstancePositions[size_t(id)].toVector3D() * (molecularScaling * sceneScaling());
}

std::vector<MoleculeInstance> LipidRenderer::getInstancesForType(int type) const
{
    // The ids cover the lipids present in both arrays, then go through the same checks as ids that
    // callers pass in.
    std::vector<int> ids(std::min(lipidInstancePositions.size(), lipidInstanceInfos.size()));
    for (size_t id = 0; id < ids.size(); ++id)
        ids[id] = int(id);
    return getInstancesForType(ids, type);
}

std::vector<MoleculeInstance> LipidRenderer::getInstancesForType(std::vector<int> ids, int type) const
{
    std::vector<MoleculeInstance> instances;
    for (int id : ids) {
        // Invalid ids are logged and skipped; valid ids of another type are skipped without a
        // message.
        if (!isLipidId(id, "getInstancesForType") || typeOfLipid(size_t(id)) != type)
            continue;
        MoleculeInstance instance;
        instance.instanceId = id;
        instance.position = getLipidInstancePositionScaled(id);
        // Every record gets the same fixed radius, not the lipid's bounding radius from position
        // w.
        instance.radius = instanceRadius;
        instances.push_back(instance);
    }
    return instances;
}

MoleculeInstance LipidRenderer::getClosestInstanceForType(int type, QVector3D point) const
{
    return closestTo(getInstancesForType(type), point);
}

MoleculeInstance LipidRenderer::getClosestInstanceForType(std::vector<int> ids, int type, QVector3D point) const
{
    return closestTo(getInstancesForType(ids, type), point);
}

std::map<int, int> LipidRenderer::getLipidRepresentativesMap(std::vector<int> ids, QVector3D point) const
{
    // Per type, the nearest id found so far and its distance, both keyed by type.
    std::map<int, int> representatives;
    std::map<int, float> distances;
    for (int id : ids) {
        if (!isLipidId(id, "getLipidRepresentativesMap"))
            continue;
        const int type = typeOfLipid(size_t(id));
        const float distance = (getLipidInstancePositionScaled(id) - point).length();
        const auto known = distances.find(type);
        // Strict less-than: on equal distances the id that comes earlier in ids stays, and
        // repeated ids change nothing.
        if (known == distances.end() || distance < known->second) {
            distances[type] = distance;
            representatives[type] = id;
        }
    }
    return representatives;
}

std::vector<int> LipidRenderer::computeCutAtPosition(int type, QVector3D position, QVector3D viewpoint) const
{
    return computeCutAtPosition(std::vector<int>{type}, position, viewpoint);
}

std::vector<int> LipidRenderer::computeCutAtPosition(std::vector<int> types, QVector3D position,
                                                     QVector3D viewpoint) const
{
    std::vector<int> kept;
    const size_t lipids = std::min(lipidInstancePositions.size(), lipidInstanceInfos.size());
    for (size_t id = 0; id < lipids; ++id) {
        // A lipid is kept when its type is listed or when it lies farther from viewpoint than
        // position. With viewpoint at the origin and position 10 away, an unlisted lipid 12 away
        // is kept and one 8 away is not.
        if (listContains(types, typeOfLipid(id)) || isFarther(id, position, viewpoint))
            kept.push_back(int(id));
    }
    return kept;
}

std::vector<int> LipidRenderer::computeCutAtLastRepresentative(std::map<int, int> representatives,
                                                               QVector3D position, QVector3D viewpoint) const
{
    std::vector<int> kept;
    const size_t lipids = std::min(lipidInstancePositions.size(), lipidInstanceInfos.size());
    for (size_t id = 0; id < lipids; ++id) {
        // Here both conditions must hold: the lipid's type has a representative and the lipid lies
        // farther away than position.
        if (representatives.count(typeOfLipid(id)) > 0 && isFarther(id, position, viewpoint))
            kept.push_back(int(id));
    }
    // Representatives are appended after the scan, so one that also lies farther away appears
    // twice in the result.
    for (const auto& entry : representatives) {
        if (isLipidId(entry.second, "computeCutAtLastRepresentative"))
            kept.push_back(entry.second);
    }
    return kept;
}

std::vector<int> LipidRenderer::computeTakeAllInstances(std::map<int, int>) const
{
    return {};
}

std::vector<int> LipidRenderer::filterLipidInstances(std::vector<int> types) const
{
    std::vector<int> ids;
    // No types give no ids.
    if (types.empty())
        return ids;
    // Loops over the infos only, since the type is all it reads.
    for (size_t id = 0; id < lipidInstanceInfos.size(); ++id) {
        if (listContains(types, typeOfLipid(id)))
            ids.push_back(int(id));
    }
    return ids;
}

// ---------------------------------------------------------------------------------------------
// Cut flags, visibility and highlighting
// ---------------------------------------------------------------------------------------------

void LipidRenderer::cullAwayAllLipidsButThese(std::vector<int> ids)
{
    // Every flag is set to 1 first and only then the listed ids to 0, so just those ids end at 0;
    // invalid ids are logged and skipped.
    setVisibilityForAllLipids(1.0f);
    setVisibilityForLipidInstances(ids, 0.0f);
    copyLipidInfoBufferToGPU();
}

void LipidRenderer::resetCut(std::vector<int> types, bool keepOnCpu)
{
    setVisibilityForLipidTypes(types, 0.0f);
    // keepOnCpu leaves the upload to the caller, so several changes can share one
    // copyLipidInfoBufferToGPU.
    if (!keepOnCpu)
        copyLipidInfoBufferToGPU();
}

void LipidRenderer::resetCuttingLipids()
{
    setVisibilityForAllLipids(0.0f);
    copyLipidInfoBufferToGPU();
}

void LipidRenderer::setVisibilityForAllLipids(float value)
{
    // Changes only the CPU copy; callers upload afterwards.
    for (QVector4D& info : lipidInstanceInfos)
        info.setW(value);
}

void LipidRenderer::setVisibilityForLipidInstances(std::vector<int> ids, float value)
{
    for (int id : ids) {
        if (isLipidId(id, "setVisibilityForLipidInstances"))
            lipidInstanceInfos[size_t(id)].setW(value);
    }
}

void LipidRenderer::setVisibilityForLipidTypes(std::vector<int> types, float value)
{
    for (QVector4D& info : lipidInstanceInfos) {
        // Same conversion as typeOfLipid, without its index lookup.
        if (listContains(types, truncatedInt(info.x())))
            info.setW(value);
    }
}

void LipidRenderer::hightlightInstances(std::vector<MoleculeInstance> instances)
{
    // An empty list clears all highlights and the flag instead.
    if (instances.empty()) {
        unhighlightAll();
        return;
    }
    // Only the CPU array is marked here; the upload below then sends the whole array.
    markInstanceEntries(lipidInstanceHighlights, instances, 2, "LipidRenderer: hightlightInstances ignores lipid");
    uploadHighlights();
    somethingIsHighlighted = true;
}

void LipidRenderer::unhighlightAll()
{
    // Clears only z, the component that holds the highlight; x, y and w stay as they are.
    for (QVector4D& highlight : lipidInstanceHighlights)
        highlight.setZ(0.0f);
    uploadHighlights();
    somethingIsHighlighted = false;
}

bool LipidRenderer::getSomethingIsHighlighted() const
{
    return somethingIsHighlighted;
}

// ---------------------------------------------------------------------------------------------
// Settings, overlay panel and atom dump
// ---------------------------------------------------------------------------------------------

void LipidRenderer::setCuttingPlane(CutPlane plane)
{
    cutPlane = plane;
}

void LipidRenderer::setMainCamModelViewMatrix(const QMatrix4x4& matrix)
{
    mainCamModelViewMatrix = matrix;
}

void LipidRenderer::setMolecularScaling(float scaling)
{
    molecularScaling = scaling;
}

void LipidRenderer::setNumLodLevels(int levels)
{
    numLodLevels = levels;
}

void LipidRenderer::setManualLODLevel(int level)
{
    manualLodLevel = level;
}

int LipidRenderer::getManualLODLevel() const
{
    return manualLodLevel;
}

void LipidRenderer::setSceneGraph(SceneGraph* graph)
{
    sceneGraph = graph;
}

void LipidRenderer::createImGui()
{
    ImGui::Text("LipidRenderer property");
}

// Binary atom dump: the atom count, then per atom of every lipid the atom moved to the lipid's
// centre (four floats, w the sum of both w) and the type id + 45, little-endian.
void LipidRenderer::dumpData(std::ofstream* stream)
{
    // A null stream writes nothing.
    if (!stream)
        return;
    const size_t lipids = std::min(lipidInstancePositions.size(), lipidInstanceInfos.size());
    std::vector<size_t> dumped;
    qint64 atomSum = 0;
    // The first pass keeps only lipids whose atom range lies inside lipidAtomPositions, so the
    // count written first matches the records written after it. For lipids of 10 and 5 atoms where
    // the second's range runs past the end: count 10, then ten records.
    for (size_t id = 0; id < lipids; ++id) {
        if (!atomsOfLipidExist(id)) {
            qWarning() << "LipidRenderer: dumpData skips lipid" << int(id) << "whose atoms lie outside the"
                       << int(lipidAtomPositions.size()) << "atoms";
            continue;
        }
        dumped.push_back(id);
        atomSum += atomCountOf(lipidInstanceInfos[id]);
    }
    BinaryDump::writeInt(*stream, qint32(atomSum));
    for (size_t id : dumped) {
        const QVector4D& info = lipidInstanceInfos[id];
        const qint32 type = qint32(typeOfLipid(id)) + dumpTypeOffset;
        const size_t first = size_t(info.y());
        for (size_t atom = first; atom < first + size_t(atomCountOf(info)); ++atom) {
            // Atom positions are stored relative to the lipid's centre, so adding the lipid's
            // position places each atom in the same units as the lipid positions.
            BinaryDump::writeVector(*stream, lipidAtomPositions[atom] + lipidInstancePositions[id]);
            BinaryDump::writeInt(*stream, type);
        }
    }
}
