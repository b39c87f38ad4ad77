/*
 * Keeps the CPU arrays that the molecular loader appends to, mirrors them into shader storage
 * buffers, and draws the fibres from them one run of segments at a time. copyDataToGPU uploads
 * every array, then works out per type the vertex count of one draw instance and splits the
 * segments into runs with per-type record ranges, growing the single shared record buffer to fit
 * the largest run. Each frame drawSegments takes the runs in order: a compute dispatch fills the
 * records and the instance counts of the indirect draw commands, then one indirect draw per type
 * renders them. Queries read the CPU arrays and return scaled positions. Cut and visibility calls
 * only rewrite the z flag of the control point infos on the CPU, so copyFiberInfoBufferToGPU has
 * to run before the shaders see the change.
 */
#include "plugins/views/FiberRenderer.h"

// Sections:
//   - construction, GPU buffers and upload
//   - id checks and scaling
//   - drawing pass
//   - queries
//   - cut flags, visibility and highlighting
//   - settings, overlay panel and sphere dump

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

// selectDrawBuffers sends fragment outputs 0 to 5 to colour attachments 0 to 5 of whichever
// framebuffer is bound at the time.
constexpr int drawBufferCount = 6;
// A segment's record: segment, fibre and type ids, then its 16 step parameters.
constexpr qint64 segmentRecordBytes = 5 * 16;
// findSegmentsOfRun divides a run's segment count by this and rounds up, so 100 segments give 2
// work groups and 65,536 give 1,024.
constexpr int segmentsPerWorkGroup = 64;
// A draw command: vertex count, instance count, first vertex, base instance.
constexpr int drawCommandWords = 4;
// Radius of the records that queries return, in scene units.
constexpr float instanceRadius = 0.01f;

// A linear search, so callers that test every control point against a type list cost points times
// list length.
bool listContains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Returns a default-constructed MoleculeInstance when the list is empty; the strict comparison
// keeps the first of two equally close instances.
MoleculeInstance closestTo(const std::vector<MoleculeInstance>& instances, QVector3D point)
{
    MoleculeInstance closest;
    // Starting at infinity lets the first instance with any finite distance win.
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

FiberRenderer::FiberRenderer(Tavrin* core)
    : RendererModule(core)
{
    createGPUBuffers();
    setDefaultLodParams();
    // Registers the compute program under the name that drawSegments and findSegmentsOfRun look
    // up.
    core->addShader(QStringLiteral("computecurvesegments"),
                    QStringLiteral("rendering/quenzel/strands/computecurvesegments.compute"));
}

FiberRenderer::~FiberRenderer() = default;

void FiberRenderer::createGPUBuffers()
{
    // Replaces every GLName member with a fresh buffer name: the twelve buffers used for upload,
    // storage binding and per-frame records.
    for (GLName* buffer : {&controlPointsBuffer, &controlPointNormalsBuffer, &controlPointInfosBuffer,
                           &curveIngredientInfosBuffer, &curveIngredientColorsBuffer, &curveIngredientAtomsBuffer,
                           &curveIngredientAtomCountBuffer, &curveIngredientAtomStartBuffer,
                           &fiberInstanceInfosBuffer, &segmentRecordsBuffer, &drawCommandsBuffer, &typeRecordsBuffer})
        *buffer = GLName(GLName::Kind::Buffer);
}

// Everything a load fills goes, names, maps, fibre types and highlights included: a following
// load appends them afresh, and stale entries would make cut lists and highlights name control
// points and fibres of the earlier load.
void FiberRenderer::clearBuffers()
{
    // Only CPU-side data is cleared here. The buffers on the GPU, the runs and the vertex counts
    // keep their contents until copyDataToGPU rebuilds them.
    loadedFiberIngredients.clear();
    curveControlPoints.clear();
    curveControlPointNormals.clear();
    curveControlPointInfos.clear();
    curveIngredientInfos.clear();
    curveIngredientColors.clear();
    curveIngredientAtoms.clear();
    curveIngredientAtomStart.clear();
    curveIngredientAtomCount.clear();
    fiberInstanceControlPoints.clear();
    fiberInstanceControlPointPositions.clear();
    fiberInstanceTypes.clear();
    fiberInstanceInfos.clear();
}

void FiberRenderer::copyDataToGPU()
{
    // Each array is copied whole into its shader storage buffer with the static-read usage hint.
    const auto upload = [this](const auto& array, unsigned int buffer) {
        core->copyArrayToBuffer(array, buffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    };
    upload(curveControlPoints, controlPointsBuffer);
    upload(curveControlPointNormals, controlPointNormalsBuffer);
    upload(curveControlPointInfos, controlPointInfosBuffer);
    upload(curveIngredientInfos, curveIngredientInfosBuffer);
    upload(curveIngredientColors, curveIngredientColorsBuffer);
    upload(curveIngredientAtoms, curveIngredientAtomsBuffer);
    upload(curveIngredientAtomStart, curveIngredientAtomStartBuffer);
    upload(curveIngredientAtomCount, curveIngredientAtomCountBuffer);
    upload(fiberInstanceInfos, fiberInstanceInfosBuffer);
    // This has to come before updateSegmentRuns, because each run sizes its typeRecords by the
    // number of vertex counts.
    updateSphereVertexCounts();
    updateSegmentRuns();
}

void FiberRenderer::updateSphereVertexCounts()
{
    // A type is counted only if both the info and the sphere count arrays have an entry for it.
    // Types beyond the shorter array get no draw.
    const size_t types = std::min(curveIngredientInfos.size(), curveIngredientAtomCount.size());
    sphereVertexCounts.assign(types, 0);
    // The largest multiple of three that fits a GLint (2,147,483,646), so a capped count still
    // makes whole triangles.
    const qint64 mostVertices = qint64(std::numeric_limits<GLint>::max()) / 3 * 3;
    for (size_t type = 0; type < types; ++type) {
        // The step count comes from info.x, clamped to 0..maxStepsPerSegment. A negative value
        // gives 0 steps, and 0 steps means the type is never drawn.
        const qint64 steps = std::clamp(truncatedInt(curveIngredientInfos[type].x()), 0, maxStepsPerSegment);
        const qint64 spheres = std::max(curveIngredientAtomCount[type], 0);
        // Computed in 64 bits so the product cannot overflow before the cap is applied. For
        // example, 16 steps and 10 spheres give 3·16·10 = 480 vertices per instance.
        sphereVertexCounts[type] = GLuint(std::min(3 * steps * spheres, mostVertices));
    }
}

// Splits the segments into runs and gives each type room for a record per segment of the run
// that names it (the type of the segment's second control point). The compute pass keeps only
// the segments that draw, so the room is never short, and it never writes past it.
void FiberRenderer::updateSegmentRuns()
{
    segmentRuns.clear();
    const int types = int(sphereVertexCounts.size());
    // A segment needs control points s to s+3, so n points give n−3 segments: 10 points give 7,
    // and fewer than 4 give none.
    const int segments = int(std::max<qint64>(qint64(std::min(curveControlPoints.size(),
                                                              curveControlPointInfos.size())) - 3, 0));
    qint64 mostRecords = 0;
    // Runs cover at most maxSegmentsPerRun segments each. For example, 150,000 segments give the
    // runs [0,65536), [65536,131072) and [131072,150000).
    for (int first = 0; first < segments; first += maxSegmentsPerRun) {
        // Holds two ints per type, starting at zero: the odd slots take the counts, and the even
        // slots then take the starts.
        SegmentRun run{first, std::min(segments, first + maxSegmentsPerRun), std::vector<int>(size_t(2 * types), 0)};
        for (int segment = run.firstSegment; segment < run.endSegment; ++segment) {
            const int type = truncatedInt(curveControlPointInfos[size_t(segment + 1)].y());
            // A segment whose type lies outside 0..types−1 gets no room, so it is never drawn.
            if (type >= 0 && type < types)
                ++run.typeRecords[size_t(2 * type + 1)];
        }
        // An exclusive prefix sum over the counts. For example, counts 3, 0, 5 give starts 0, 3, 3
        // and 8 records in total.
        int records = 0;
        for (int type = 0; type < types; ++type) {
            run.typeRecords[size_t(2 * type)] = records;
            records += run.typeRecords[size_t(2 * type + 1)];
        }
        // All runs reuse the one record buffer in turn, so it only has to hold the largest run.
        mostRecords = std::max<qint64>(mostRecords, records);
        segmentRuns.push_back(std::move(run));
    }
    resizeSegmentRecords(mostRecords);
}

void FiberRenderer::resizeSegmentRecords(qint64 records)
{
    // The buffer only ever grows. Zero records leave the capacity at 0, which makes drawSegments
    // draw nothing.
    if (records <= segmentRecordCapacity)
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, segmentRecordsBuffer);
    // Passing no data only allocates storage; the compute pass writes every record before it is
    // read.
    f->glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(records * segmentRecordBytes), nullptr, GL_DYNAMIC_COPY);
    f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    if (const GLenum error = f->glGetError()) {
        qWarning() << "FiberRenderer: no room for the step parameters of" << records << "segments, GL error"
                   << error;
        // A capacity of 0 stops all drawing until a later, larger request succeeds.
        segmentRecordCapacity = 0;
        return;
    }
    segmentRecordCapacity = records;
}

void FiberRenderer::copyFiberInfoBufferToGPU()
{
    core->copyArrayToBuffer(curveControlPointInfos, controlPointInfosBuffer, GL_SHADER_STORAGE_BUFFER,
                            GL_STATIC_READ);
    // The runs are rebuilt because each segment's type is read from the info array that has just
    // been replaced. The sphere vertex counts are left as they are.
    updateSegmentRuns();
}

void FiberRenderer::uploadFiberInstanceInfos()
{
    core->copyArrayToBuffer(fiberInstanceInfos, fiberInstanceInfosBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

// Returns the raw name so other passes can bind the highlight flags themselves.
unsigned int FiberRenderer::getFiberInstanceInfosGPUBuffer() const
{
    return fiberInstanceInfosBuffer;
}

// ---------------------------------------------------------------------------------------------
// Id checks and scaling
// ---------------------------------------------------------------------------------------------

// Ids reach the renderer from selections and the console; a bad one is logged and skipped.
bool FiberRenderer::isControlPointId(int controlPoint, const char* operation) const
{
    // The id has to index both arrays, since callers read the position from one and the flags from
    // the other.
    if (controlPoint >= 0 && size_t(controlPoint) < curveControlPoints.size() &&
        size_t(controlPoint) < curveControlPointInfos.size())
        return true;
    // The logged bound is the smaller of the two sizes, which is the number of usable ids.
    qWarning() << "FiberRenderer:" << operation << "ignores control point" << controlPoint << "of"
               << int(std::min(curveControlPoints.size(), curveControlPointInfos.size()));
    return false;
}

bool FiberRenderer::isFiberId(int fiber, const char* operation) const
{
    // An id counts as valid if it has a type entry; the maps may still have no entry for it.
    if (fiber >= 0 && size_t(fiber) < fiberInstanceTypes.size())
        return true;
    qWarning() << "FiberRenderer:" << operation << "ignores fibre" << fiber << "of" << int(fiberInstanceTypes.size());
    return false;
}

float FiberRenderer::scaling() const
{
    // For example, the default 5e-5 with a scene scaling of 2 gives 1e-4. Without a scene graph
    // the factor is 1.
    return molecularScaling * (sceneGraph ? float(sceneGraph->getSceneScaling()) : 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Drawing pass
// ---------------------------------------------------------------------------------------------

void FiberRenderer::renderCurveIngredients(unsigned int framebuffer)
{
    // Unlike the overload that takes a name, this one turns depth testing on and leaves it on.
    // Afterwards it binds the default framebuffer 0.
    gl43()->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    selectDrawBuffers();
    gl43()->glEnable(GL_DEPTH_TEST);
    drawSegments();
    gl43()->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FiberRenderer::renderCurveIngredients(QString fboName)
{
    QOpenGLFramebufferObject* target = core->fbo(fboName);
    // An unknown name draws nothing.
    if (!target)
        return;
    target->bind();
    selectDrawBuffers();
    drawSegments();
    target->release();
}

void FiberRenderer::selectDrawBuffers()
{
    GLenum attachments[drawBufferCount];
    for (int index = 0; index < drawBufferCount; ++index)
        attachments[index] = GLenum(GL_COLOR_ATTACHMENT0 + index);
    gl43()->glDrawBuffers(drawBufferCount, attachments);
}

// Run by run: the compute pass appends a record for each segment that draws to the records of
// its type and counts it as one more instance of that type's draw command; then one draw per
// type makes three vertices for each of its spheres per instance. A run of patches of one draw
// through a tessellation stage drew only its first 65,536 points on a software renderer.
void FiberRenderer::drawSegments()
{
    QOpenGLShaderProgram* segmentsProgram = core->shader(QStringLiteral("computecurvesegments"));
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("rendercurveingredients"));
    // Nothing is drawn until copyDataToGPU has found at least one record to allocate room for.
    if (!segmentsProgram || !program || segmentRecordCapacity <= 0) {
        core->releaseShader();
        return;
    }
    // Each run's dispatch overwrites the shared record and command buffers, so the run's draws
    // must be issued before the next run's dispatch.
    for (const SegmentRun& run : segmentRuns) {
        findSegmentsOfRun(run);
        drawSpheresOfRun(program, run);
    }
    core->releaseShader();
}

bool FiberRenderer::bindStorageFor(QOpenGLShaderProgram* program)
{
    if (!program->bind())
        return false;
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Binding points 0 to 10 follow the order of this array, and both programs receive the same
    // layout.
    const unsigned int storage[] = {controlPointsBuffer,         controlPointNormalsBuffer,
                                    controlPointInfosBuffer,     curveIngredientInfosBuffer,
                                    curveIngredientColorsBuffer, curveIngredientAtomsBuffer,
                                    curveIngredientAtomCountBuffer, curveIngredientAtomStartBuffer,
                                    segmentRecordsBuffer,        drawCommandsBuffer,
                                    typeRecordsBuffer};
    for (unsigned int binding = 0; binding < sizeof(storage) / sizeof(storage[0]); ++binding)
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, storage[binding]);
    // Only molecularScaling is passed here, without the scene-graph factor that scaling() applies
    // to query results.
    program->setUniformValue("Scale", molecularScaling);
    return true;
}

void FiberRenderer::findSegmentsOfRun(const SegmentRun& run)
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Each command starts as {vertices per instance, 0 instances, 0, 0}. The compute pass raises
    // the instance count, so the counts have to be reset for every run.
    std::vector<GLuint> commands(sphereVertexCounts.size() * drawCommandWords, 0);
    for (size_t type = 0; type < sphereVertexCounts.size(); ++type)
        commands[type * drawCommandWords] = sphereVertexCounts[type];
    core->copyArrayToBuffer(commands, drawCommandsBuffer, GL_SHADER_STORAGE_BUFFER, GL_DYNAMIC_COPY);
    // Gives the compute pass each type's first record and its room for this run.
    core->copyArrayToBuffer(run.typeRecords, typeRecordsBuffer, GL_SHADER_STORAGE_BUFFER, GL_DYNAMIC_COPY);
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("computecurvesegments"));
    if (!bindStorageFor(program))
        return;
    // RunStart and RunEnd form a half-open segment range.
    program->setUniformValue("RunStart", run.firstSegment);
    program->setUniformValue("RunEnd", run.endSegment);
    // Turns the normal and the point into a plane equation; the cut plane changes take effect from
    // the next frame without any upload.
    program->setUniformValue("CutPlane", MathHelper::makePlaneEquation(cutPlane.normal, cutPlane.position));
    // The previous run's draws read the records that this pass overwrites.
    f->glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    const int segments = run.endSegment - run.firstSegment;
    // Rounds up so that the last, partial group still covers the tail of the run.
    f->glDispatchCompute(GLuint((segments + segmentsPerWorkGroup - 1) / segmentsPerWorkGroup), 1, 1);
    // Makes the records visible to the vertex stage and the instance counts visible to the
    // indirect draws that follow.
    f->glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT);
}

void FiberRenderer::drawSpheresOfRun(QOpenGLShaderProgram* program, const SegmentRun& run)
{
    if (!bindStorageFor(program))
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    program->setUniformValue("modelViewMatrix", modelViewMatrix);
    program->setUniformValue("projectionMatrix", projectionMatrix);
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, drawCommandsBuffer);
    for (size_t type = 0; type < sphereVertexCounts.size(); ++type) {
        // The check uses the room for the type, not the number of records kept. The real instance
        // count lives only on the GPU, and it can be 0.
        if (sphereVertexCounts[type] == 0 || run.typeRecords[2 * type + 1] == 0)
            continue;
        // Lets the vertex stage find this type's slice of the record buffer.
        program->setUniformValue("RecordStart", run.typeRecords[2 * type]);
        // The byte offset of this type's command: type 2 starts at 2·4·4 = 32 bytes.
        const auto offset = static_cast<uintptr_t>(type * drawCommandWords * sizeof(GLuint));
        f->glDrawArraysIndirect(GL_TRIANGLES, reinterpret_cast<const void*>(offset));
    }
    f->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void FiberRenderer::render()
{
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

bool FiberRenderer::dataEmpty() const
{
    // Three control points make the data non-empty, yet they still form no segment to draw.
    return curveControlPoints.size() < 2;
}

std::vector<QString> FiberRenderer::getLoadedFiberIngredients() const
{
    return loadedFiberIngredients;
}

std::vector<QVector4D> FiberRenderer::getCurveInstanceInfos() const
{
    return curveControlPointInfos;
}

QVector3D FiberRenderer::getFiberControlPointPositionScaled(int controlPoint) const
{
    // An invalid id is logged and yields the zero vector.
    if (!isControlPointId(controlPoint, "getFiberControlPointPositionScaled"))
        return QVector3D();
    // The w component is dropped before scaling.
    return curveControlPoints[size_t(controlPoint)].toVector3D() * scaling();
}

QVector3D FiberRenderer::getPositionScaled(QVector3D position) const
{
    return position * scaling();
}

std::vector<int> FiberRenderer::getControlPointsForFiberInstance(int fiber) const
{
    const auto found = fiberInstanceControlPoints.find(fiber);
    // An unknown fibre yields an empty list.
    return found == fiberInstanceControlPoints.end() ? std::vector<int>() : found->second;
}

std::vector<QVector3D> FiberRenderer::getControlPointsPositionsForFiberInstance(int fiber) const
{
    std::vector<QVector3D> positions;
    const auto found = fiberInstanceControlPointPositions.find(fiber);
    if (found == fiberInstanceControlPointPositions.end())
        return positions;
    for (const QVector3D& position : found->second)
        positions.push_back(getPositionScaled(position));
    return positions;
}

std::vector<MoleculeInstance> FiberRenderer::getInstancesForType(int type) const
{
    std::vector<int> fibers;
    // Collects the fibres that have positions and a type, in ascending id order.
    for (const auto& entry : fiberInstanceControlPointPositions) {
        if (entry.first >= 0 && size_t(entry.first) < fiberInstanceTypes.size())
            fibers.push_back(entry.first);
    }
    return getInstancesForType(fibers, type);
}

std::vector<MoleculeInstance> FiberRenderer::getInstancesForType(std::vector<int> fibers, int type) const
{
    std::vector<MoleculeInstance> instances;
    for (int fiber : fibers) {
        // isFiberId logs each id it rejects; fibres of other types are skipped silently.
        if (!isFiberId(fiber, "getInstancesForType") || fiberInstanceTypes[size_t(fiber)] != type)
            continue;
        const auto positions = fiberInstanceControlPointPositions.find(fiber);
        if (positions == fiberInstanceControlPointPositions.end() || positions->second.empty())
            continue;
        MoleculeInstance instance;
        instance.instanceId = fiber;
        // The middle stored position stands for the fibre: 5 positions give index 2, and 4
        // positions also give index 2.
        instance.position = getPositionScaled(positions->second[positions->second.size() / 2]);
        // The radius is fixed and is not multiplied by scaling().
        instance.radius = instanceRadius;
        instances.push_back(instance);
    }
    return instances;
}

MoleculeInstance FiberRenderer::getClosestInstanceForType(int type, QVector3D point) const
{
    // Gives a default MoleculeInstance when no fibre of the type has positions.
    return closestTo(getInstancesForType(type), point);
}

MoleculeInstance FiberRenderer::getClosestInstanceForType(std::vector<int> fibers, int type, QVector3D point) const
{
    return closestTo(getInstancesForType(fibers, type), point);
}

QVector3D FiberRenderer::getClosestRepresentativeInstancePosition(int, QVector3D) const
{
    return QVector3D();
}

std::map<int, int> FiberRenderer::getFiberRepresentativesMap(std::vector<int> fibers) const
{
    std::map<int, int> representatives;
    for (int fiber : fibers) {
        if (isFiberId(fiber, "getFiberRepresentativesMap"))
            representatives.emplace(fiberInstanceTypes[size_t(fiber)], fiber);
    }
    return representatives;
}

std::vector<int> FiberRenderer::filterCurveInstances(std::vector<int> types) const
{
    std::vector<int> fibers;
    // An empty type list gives an empty result without scanning anything.
    if (types.empty())
        return fibers;
    for (const QVector4D& info : curveControlPointInfos) {
        const int fiber = truncatedInt(info.x());
        // Only back-to-back repeats are dropped. Points of fibres 0, 0, 1, 1 of a listed type give
        // [0, 1], but a fibre whose points are not contiguous appears more than once.
        if (listContains(types, truncatedInt(info.y())) && (fibers.empty() || fibers.back() != fiber))
            fibers.push_back(fiber);
    }
    return fibers;
}

std::vector<int> FiberRenderer::computeCutAtPosition_ControPoints(int type, QVector3D position,
                                                                  QVector3D viewpoint) const
{
    return computeCutAtPosition_ControPoints(std::vector<int>{type}, position, viewpoint);
}

std::vector<int> FiberRenderer::computeCutAtPosition_ControPoints(std::vector<int> types, QVector3D position,
                                                                  QVector3D viewpoint) const
{
    std::vector<int> kept;
    // The cut is a sphere around the viewpoint that passes through the position. If the position
    // is 3 units away, a point 2 units away is dropped and a point 4 units away is kept.
    const float cutDistance = (position - viewpoint).length();
    // Only fibre ids with a type entry are visited, and a fibre without listed control points adds
    // nothing.
    for (size_t fiber = 0; fiber < fiberInstanceTypes.size(); ++fiber) {
        const auto found = fiberInstanceControlPoints.find(int(fiber));
        if (found == fiberInstanceControlPoints.end())
            continue;
        // Fibres of a listed type are kept whole, whatever their distance.
        const bool keepWhole = listContains(types, fiberInstanceTypes[fiber]);
        for (int controlPoint : found->second) {
            if (!isControlPointId(controlPoint, "computeCutAtPosition_ControPoints"))
                continue;
            // Positions are scaled, so the position and the viewpoint have to be given in scaled
            // scene units.
            if (keepWhole || (getFiberControlPointPositionScaled(controlPoint) - viewpoint).length() > cutDistance)
                kept.push_back(controlPoint);
        }
    }
    return kept;
}

std::vector<int> FiberRenderer::computeCutAtPosition(int, QVector3D, QVector3D) const
{
    return {};
}

std::vector<int> FiberRenderer::computeCutAtLastRepresentative(std::map<int, int>, QVector3D, QVector3D) const
{
    return {};
}

std::vector<int> FiberRenderer::computeTakeAllInstances(std::map<int, int>) const
{
    return {};
}

// ---------------------------------------------------------------------------------------------
// Cut flags, visibility and highlighting
// ---------------------------------------------------------------------------------------------

void FiberRenderer::cullAwayAllFiberControlPointsButThese(std::vector<int> controlPoints)
{
    // The order matters: every flag is set to 1 first, then the listed points get 0, then
    // everything is uploaded. Setting them the other way round would overwrite the listed points.
    setVisibilityForAllFibers(1.0f);
    setVisibilityForFiberControlPoints(controlPoints, 0.0f);
    copyFiberInfoBufferToGPU();
}

void FiberRenderer::cullAwayAllFibersButThese(std::vector<int> fibers)
{
    for (QVector4D& info : curveControlPointInfos)
        info.setZ(listContains(fibers, truncatedInt(info.x())) ? 0.0f : 1.0f);
    copyFiberInfoBufferToGPU();
}

void FiberRenderer::hideAllFibers()
{
    // Changes only the CPU copy; copyFiberInfoBufferToGPU must follow before it shows.
    setVisibilityForAllFibers(2.0f);
}

void FiberRenderer::resetCut(std::vector<int> types, bool keepOnCpu)
{
    // Flag 0 is the same value that the cull calls give the points they keep. keepOnCpu lets a
    // caller batch several changes and upload once.
    setVisibilityForFiberTypes(types, 0.0f);
    if (!keepOnCpu)
        copyFiberInfoBufferToGPU();
}

void FiberRenderer::setVisibilityForAllFibers(float value)
{
    // Like the other setVisibility calls, this changes only the CPU copy and uploads nothing.
    for (QVector4D& info : curveControlPointInfos)
        info.setZ(value);
}

void FiberRenderer::setVisibilityForFiberControlPoints(std::vector<int> controlPoints, float value)
{
    for (int controlPoint : controlPoints) {
        if (isControlPointId(controlPoint, "setVisibilityForFiberControlPoints"))
            curveControlPointInfos[size_t(controlPoint)].setZ(value);
    }
}

void FiberRenderer::setVisibilityForFiberInstances(std::vector<int> fibers, float value)
{
    for (int fiber : fibers) {
        const auto found = fiberInstanceControlPoints.find(fiber);
        if (found == fiberInstanceControlPoints.end()) {
            // A fibre without a control point list is logged and skipped, while the remaining
            // fibres are still processed.
            qWarning() << "FiberRenderer: setVisibilityForFiberInstances ignores fibre" << fiber
                       << "without control points";
            continue;
        }
        setVisibilityForFiberControlPoints(found->second, value);
    }
}

void FiberRenderer::setVisibilityForFiberTypes(std::vector<int> types, float value)
{
    for (QVector4D& info : curveControlPointInfos) {
        // Matches on the type in info.y, across every fibre.
        if (listContains(types, truncatedInt(info.y())))
            info.setZ(value);
    }
}

void FiberRenderer::hightlightInstances(std::vector<MoleculeInstance> instances)
{
    // An empty list clears all highlights instead of marking any.
    if (instances.empty()) {
        unhighlightAll();
        return;
    }
    markInstanceEntries(fiberInstanceInfos, instances, 0, "FiberRenderer: hightlightInstances ignores fibre");
    // The whole array is re-uploaded after marking, not only the entries that changed.
    uploadFiberInstanceInfos();
    somethingIsHighlighted = true;
}

void FiberRenderer::unhighlightAll()
{
    // Resets the x component of every fibre entry before the single upload.
    for (QVector4D& info : fiberInstanceInfos)
        info.setX(0.0f);
    uploadFiberInstanceInfos();
    somethingIsHighlighted = false;
}

bool FiberRenderer::getSomethingIsHighlighted() const
{
    return somethingIsHighlighted;
}

// ---------------------------------------------------------------------------------------------
// Settings, overlay panel and sphere dump
// ---------------------------------------------------------------------------------------------

void FiberRenderer::setCuttingPlane(CutPlane plane)
{
    cutPlane = plane;
}

void FiberRenderer::setMolecularScaling(float scaling)
{
    // Affects both the Scale uniform and every scaled query result.
    molecularScaling = scaling;
}

void FiberRenderer::setNumLodLevels(int levels)
{
    numLodLevels = levels;
}

void FiberRenderer::setManualLODLevel(int level)
{
    manualLodLevel = level;
}

int FiberRenderer::getManualLODLevel() const
{
    return manualLodLevel;
}

void FiberRenderer::setSceneGraph(SceneGraph* graph)
{
    // The graph is only pointed to, not owned. Null is allowed and means a factor of 1.
    sceneGraph = graph;
}

void FiberRenderer::createImGui()
{
    ImGui::Text("FiberRenderer property");
}

// Binary sphere dump: the count, then per control point and per sphere of all types the sum of
// both vectors (four floats) and 0, little-endian.
void FiberRenderer::dumpData(std::ofstream* stream)
{
    // A null stream writes nothing.
    if (!stream)
        return;
    // Counted in 64 bits so the check itself cannot overflow. For example, 100,000 points times
    // 30,000 spheres is 3e9, which is over the limit, so nothing is written.
    const qint64 count = qint64(curveControlPoints.size()) * qint64(curveIngredientAtoms.size());
    if (count > std::numeric_limits<qint32>::max()) {
        qWarning() << "FiberRenderer: dumpData cannot count" << count << "spheres in 32 bits; nothing written";
        return;
    }
    BinaryDump::writeInt(*stream, qint32(count));
    // Every sphere of every type is paired with every control point, not only the spheres of that
    // point's type. All four components are summed, w included.
    for (const QVector4D& controlPoint : curveControlPoints) {
        for (const QVector4D& sphere : curveIngredientAtoms) {
            BinaryDump::writeVector(*stream, sphere + controlPoint);
            BinaryDump::writeInt(*stream, 0);
        }
    }
}
