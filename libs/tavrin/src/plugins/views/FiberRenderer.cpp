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

constexpr int drawBufferCount = 6;
// Radius of the records that queries return, in scene units.
constexpr float instanceRadius = 0.01f;

bool listContains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

MoleculeInstance closestTo(const std::vector<MoleculeInstance>& instances, QVector3D point)
{
    MoleculeInstance closest;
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
}

FiberRenderer::~FiberRenderer() = default;

void FiberRenderer::createGPUBuffers()
{
    for (GLName* buffer : {&controlPointsBuffer, &controlPointNormalsBuffer, &controlPointInfosBuffer,
                           &curveIngredientInfosBuffer, &curveIngredientColorsBuffer, &curveIngredientAtomsBuffer,
                           &curveIngredientAtomCountBuffer, &curveIngredientAtomStartBuffer,
                           &fiberInstanceInfosBuffer})
        *buffer = GLName(GLName::Kind::Buffer);
}

// Everything a load fills goes, names, maps, fibre types and highlights included: a following
// load appends them afresh, and stale entries would make cut lists and highlights name control
// points and fibres of the earlier load.
void FiberRenderer::clearBuffers()
{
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
    updatePatchesPerSegment();
}

int FiberRenderer::patchesPerSegmentFor(int type) const
{
    const qint64 steps = std::clamp(truncatedInt(curveIngredientInfos[size_t(type)].x()), 0, maxStepsPerSegment);
    const qint64 points = steps * std::max(curveIngredientAtomCount[size_t(type)], 0);
    return int(std::max<qint64>(1, (points + maxPointsPerPatch - 1) / maxPointsPerPatch));
}

void FiberRenderer::updatePatchesPerSegment()
{
    patchesPerSegment = 1;
    const size_t types = std::min(curveIngredientInfos.size(), curveIngredientAtomCount.size());
    for (size_t type = 0; type < types; ++type) {
        const int patches = patchesPerSegmentFor(int(type));
        if (patches > 1)
            qDebug() << "FiberRenderer: type" << int(type) << "has more than" << maxPointsPerPatch
                     << "spheres per segment and is drawn in" << patches << "patches per segment";
        patchesPerSegment = std::max(patchesPerSegment, patches);
    }
}

void FiberRenderer::copyFiberInfoBufferToGPU()
{
    core->copyArrayToBuffer(curveControlPointInfos, controlPointInfosBuffer, GL_SHADER_STORAGE_BUFFER,
                            GL_STATIC_READ);
}

void FiberRenderer::uploadFiberInstanceInfos()
{
    core->copyArrayToBuffer(fiberInstanceInfos, fiberInstanceInfosBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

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
    if (controlPoint >= 0 && size_t(controlPoint) < curveControlPoints.size() &&
        size_t(controlPoint) < curveControlPointInfos.size())
        return true;
    qWarning() << "FiberRenderer:" << operation << "ignores control point" << controlPoint << "of"
               << int(std::min(curveControlPoints.size(), curveControlPointInfos.size()));
    return false;
}

bool FiberRenderer::isFiberId(int fiber, const char* operation) const
{
    if (fiber >= 0 && size_t(fiber) < fiberInstanceTypes.size())
        return true;
    qWarning() << "FiberRenderer:" << operation << "ignores fibre" << fiber << "of" << int(fiberInstanceTypes.size());
    return false;
}

float FiberRenderer::scaling() const
{
    return molecularScaling * (sceneGraph ? float(sceneGraph->getSceneScaling()) : 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Drawing pass
// ---------------------------------------------------------------------------------------------

void FiberRenderer::renderCurveIngredients(unsigned int framebuffer)
{
    gl43()->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    selectDrawBuffers();
    gl43()->glEnable(GL_DEPTH_TEST);
    drawSegments();
    gl43()->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FiberRenderer::renderCurveIngredients(QString fboName)
{
    QOpenGLFramebufferObject* target = core->fbo(fboName);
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

// Segment s is the patch of vertex s; every instance of the draw is one more patch of each
// segment, for types with more spheres per segment than one patch tessellates.
void FiberRenderer::drawSegments()
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("rendercurveingredients"));
    if (!program)
        return;
    if (program->bind()) {
        QOpenGLFunctions_4_3_Core* f = gl43();
        program->setUniformValue("modelViewMatrix", modelViewMatrix);
        program->setUniformValue("projectionMatrix", projectionMatrix);
        program->setUniformValue("Scale", molecularScaling);
        program->setUniformValue("CutPlane", MathHelper::makePlaneEquation(cutPlane.normal, cutPlane.position));
        const unsigned int storage[] = {controlPointsBuffer,         controlPointNormalsBuffer,
                                        controlPointInfosBuffer,     curveIngredientInfosBuffer,
                                        curveIngredientColorsBuffer, curveIngredientAtomsBuffer,
                                        curveIngredientAtomCountBuffer, curveIngredientAtomStartBuffer};
        for (unsigned int binding = 0; binding < sizeof(storage) / sizeof(storage[0]); ++binding)
            f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, storage[binding]);
        const GLsizei segments = GLsizei(std::max<qint64>(qint64(curveControlPoints.size()) - 1, 0));
        if (segments > 0) {
            f->glPatchParameteri(GL_PATCH_VERTICES, 1);
            f->glDrawArraysInstanced(GL_PATCHES, 0, segments, patchesPerSegment);
        }
    }
    core->releaseShader();
}

void FiberRenderer::render()
{
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

bool FiberRenderer::dataEmpty() const
{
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
    if (!isControlPointId(controlPoint, "getFiberControlPointPositionScaled"))
        return QVector3D();
    return curveControlPoints[size_t(controlPoint)].toVector3D() * scaling();
}

QVector3D FiberRenderer::getPositionScaled(QVector3D position) const
{
    return position * scaling();
}

std::vector<int> FiberRenderer::getControlPointsForFiberInstance(int fiber) const
{
    const auto found = fiberInstanceControlPoints.find(fiber);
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
        if (!isFiberId(fiber, "getInstancesForType") || fiberInstanceTypes[size_t(fiber)] != type)
            continue;
        const auto positions = fiberInstanceControlPointPositions.find(fiber);
        if (positions == fiberInstanceControlPointPositions.end() || positions->second.empty())
            continue;
        MoleculeInstance instance;
        instance.instanceId = fiber;
        instance.position = getPositionScaled(positions->second[positions->second.size() / 2]);
        instance.radius = instanceRadius;
        instances.push_back(instance);
    }
    return instances;
}

MoleculeInstance FiberRenderer::getClosestInstanceForType(int type, QVector3D point) const
{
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
    if (types.empty())
        return fibers;
    for (const QVector4D& info : curveControlPointInfos) {
        const int fiber = truncatedInt(info.x());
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
    const float cutDistance = (position - viewpoint).length();
    for (size_t fiber = 0; fiber < fiberInstanceTypes.size(); ++fiber) {
        const auto found = fiberInstanceControlPoints.find(int(fiber));
        if (found == fiberInstanceControlPoints.end())
            continue;
        const bool keepWhole = listContains(types, fiberInstanceTypes[fiber]);
        for (int controlPoint : found->second) {
            if (!isControlPointId(controlPoint, "computeCutAtPosition_ControPoints"))
                continue;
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
    setVisibilityForAllFibers(2.0f);
}

void FiberRenderer::resetCut(std::vector<int> types, bool keepOnCpu)
{
    setVisibilityForFiberTypes(types, 0.0f);
    if (!keepOnCpu)
        copyFiberInfoBufferToGPU();
}

void FiberRenderer::setVisibilityForAllFibers(float value)
{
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
        if (listContains(types, truncatedInt(info.y())))
            info.setZ(value);
    }
}

void FiberRenderer::hightlightInstances(std::vector<MoleculeInstance> instances)
{
    if (instances.empty()) {
        unhighlightAll();
        return;
    }
    markInstanceEntries(fiberInstanceInfos, instances, 0, "FiberRenderer: hightlightInstances ignores fibre");
    uploadFiberInstanceInfos();
    somethingIsHighlighted = true;
}

void FiberRenderer::unhighlightAll()
{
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
    if (!stream)
        return;
    const qint64 count = qint64(curveControlPoints.size()) * qint64(curveIngredientAtoms.size());
    if (count > std::numeric_limits<qint32>::max()) {
        qWarning() << "FiberRenderer: dumpData cannot count" << count << "spheres in 32 bits; nothing written";
        return;
    }
    BinaryDump::writeInt(*stream, qint32(count));
    for (const QVector4D& controlPoint : curveControlPoints) {
        for (const QVector4D& sphere : curveIngredientAtoms) {
            BinaryDump::writeVector(*stream, sphere + controlPoint);
            BinaryDump::writeInt(*stream, 0);
        }
    }
}
