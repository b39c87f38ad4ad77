#pragma once

// Draws curve ingredients (fibres such as RNA strands) as repeat units along a cubic curve
// through their control points. Each frame a compute pass finds, for every segment between two
// control points, the curve parameters of its steps of equal arc length; the drawing pass then
// places the type's spheres at those steps, oriented by the interpolated normal and twisted step
// by step, each sphere a camera-facing impostor made in the vertex stage.
//   - construction, GPU buffers and upload
//   - drawing pass
//   - queries: positions, instances, representatives, filters and cut-away lists
//   - cut flags, visibility and highlighting
//   - settings, overlay panel and sphere dump
//   - CPU arrays and maps that the molecular loader appends to

#include "core/GLName.h"
#include "plugins/views/CutPlane.h"
#include "plugins/views/RendererModule.h"

#include <QString>
#include <QVector3D>
#include <QVector4D>
#include <fstream>
#include <map>
#include <vector>

class QOpenGLShaderProgram;
class SceneGraph;
struct MoleculeInstance;

class FiberRenderer : public RendererModule
{
    Q_OBJECT
public:
    static constexpr int maxStepsPerSegment = 16;
    // Segments whose step parameters one compute pass finds and whose spheres the draws after it
    // place; longer fibres take several such runs, so the record buffer stays a few megabytes.
    static constexpr int maxSegmentsPerRun = 1 << 16;

    explicit FiberRenderer(Tavrin* core);
    ~FiberRenderer() override;

    // Construction, GPU buffers and upload
    void createGPUBuffers() override;
    void clearBuffers() override;
    void copyDataToGPU() override;
    void copyFiberInfoBufferToGPU();
    unsigned int getFiberInstanceInfosGPUBuffer() const;

    // Drawing pass
    void renderCurveIngredients(unsigned int framebuffer);
    void renderCurveIngredients(QString fboName);
    void render() override;

    // Queries
    bool dataEmpty() const;
    std::vector<QString> getLoadedFiberIngredients() const;
    std::vector<QVector4D> getCurveInstanceInfos() const;
    QVector3D getFiberControlPointPositionScaled(int controlPoint) const;
    QVector3D getPositionScaled(QVector3D position) const;
    std::vector<int> getControlPointsForFiberInstance(int fiber) const;
    std::vector<QVector3D> getControlPointsPositionsForFiberInstance(int fiber) const;
    std::vector<MoleculeInstance> getInstancesForType(int type) const;
    std::vector<MoleculeInstance> getInstancesForType(std::vector<int> fibers, int type) const;
    MoleculeInstance getClosestInstanceForType(int type, QVector3D point) const;
    MoleculeInstance getClosestInstanceForType(std::vector<int> fibers, int type, QVector3D point) const;
    QVector3D getClosestRepresentativeInstancePosition(int type, QVector3D point) const;
    std::map<int, int> getFiberRepresentativesMap(std::vector<int> fibers) const;
    std::vector<int> filterCurveInstances(std::vector<int> types) const;
    std::vector<int> computeCutAtPosition_ControPoints(int type, QVector3D position, QVector3D viewpoint) const;
    std::vector<int> computeCutAtPosition_ControPoints(std::vector<int> types, QVector3D position,
                                                       QVector3D viewpoint) const;
    std::vector<int> computeCutAtPosition(int type, QVector3D position, QVector3D viewpoint) const;
    std::vector<int> computeCutAtLastRepresentative(std::map<int, int> representatives, QVector3D position,
                                                    QVector3D viewpoint) const;
    std::vector<int> computeTakeAllInstances(std::map<int, int> representatives) const;

    // Cut flags, visibility and highlighting
    void cullAwayAllFiberControlPointsButThese(std::vector<int> controlPoints);
    void cullAwayAllFibersButThese(std::vector<int> fibers);
    void hideAllFibers();
    void resetCut(std::vector<int> types, bool keepOnCpu);
    void setVisibilityForAllFibers(float value);
    void setVisibilityForFiberControlPoints(std::vector<int> controlPoints, float value);
    void setVisibilityForFiberInstances(std::vector<int> fibers, float value);
    void setVisibilityForFiberTypes(std::vector<int> types, float value);
    void hightlightInstances(std::vector<MoleculeInstance> instances);
    void unhighlightAll();
    bool getSomethingIsHighlighted() const;

    // Settings, overlay panel and sphere dump
    void setCuttingPlane(CutPlane plane);
    void setMolecularScaling(float scaling);
    void setNumLodLevels(int levels);
    void setManualLODLevel(int level);
    int getManualLODLevel() const;
    void setSceneGraph(SceneGraph* graph);
    void createImGui();
    void dumpData(std::ofstream* stream) override;

    // CPU arrays that the molecular loader appends to. Per type, index-aligned: name, info
    // (x steps per segment, y twist per step in degrees), colour, first sphere and sphere count;
    // the spheres of all types (offset xyz, radius w). Per control point: position, normal and
    // info (x fibre id, y type, z cut flag). Per fibre id: type and highlight (x).
    std::vector<QString> loadedFiberIngredients;
    std::vector<QVector4D> curveControlPoints;
    std::vector<QVector4D> curveControlPointNormals;
    std::vector<QVector4D> curveControlPointInfos;
    std::vector<QVector4D> curveIngredientInfos;
    std::vector<QVector4D> curveIngredientColors;
    std::vector<QVector4D> curveIngredientAtoms;
    std::vector<int> curveIngredientAtomStart;
    std::vector<int> curveIngredientAtomCount;
    std::map<int, std::vector<int>> fiberInstanceControlPoints;
    std::map<int, std::vector<QVector3D>> fiberInstanceControlPointPositions;
    std::vector<int> fiberInstanceTypes;
    std::vector<QVector4D> fiberInstanceInfos;

private:
    bool isControlPointId(int controlPoint, const char* operation) const;
    bool isFiberId(int fiber, const char* operation) const;
    float scaling() const;
    struct SegmentRun
    {
        int firstSegment;
        int endSegment;
        // Per type: first record and room for records; the segments of the run that name the type.
        std::vector<int> typeRecords;
    };
    void updateSegmentRuns();
    void updateSphereVertexCounts();
    void resizeSegmentRecords(qint64 records);
    bool bindStorageFor(QOpenGLShaderProgram* program);
    void findSegmentsOfRun(const SegmentRun& run);
    void drawSpheresOfRun(QOpenGLShaderProgram* program, const SegmentRun& run);
    void uploadFiberInstanceInfos();
    void selectDrawBuffers();
    void drawSegments();

    GLName controlPointsBuffer;
    GLName controlPointNormalsBuffer;
    GLName controlPointInfosBuffer;
    GLName curveIngredientInfosBuffer;
    GLName curveIngredientColorsBuffer;
    GLName curveIngredientAtomsBuffer;
    GLName curveIngredientAtomCountBuffer;
    GLName curveIngredientAtomStartBuffer;
    GLName fiberInstanceInfosBuffer;
    // Found each frame: the step parameters of each drawn segment, grouped by type, and per type
    // the draw command whose instances they are.
    GLName segmentRecordsBuffer;
    GLName drawCommandsBuffer;
    GLName typeRecordsBuffer;
    float molecularScaling = 5e-5f;
    int numLodLevels = 0;
    int manualLodLevel = 0;
    bool somethingIsHighlighted = false;
    SceneGraph* sceneGraph = nullptr;
    CutPlane cutPlane;
    std::vector<SegmentRun> segmentRuns;
    // Per type: three vertices for each sphere and step of a segment.
    std::vector<GLuint> sphereVertexCounts;
    qint64 segmentRecordCapacity = 0;
};
