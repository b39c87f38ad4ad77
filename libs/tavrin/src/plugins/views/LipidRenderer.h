#pragma once

// Draws the lipids of membranes atom by atom. A compute pass culls the lipids against the view
// frustum and the cutting plane and writes one batch per surviving lipid with an indirect draw
// command; each batch is one instance of camera-facing triangles, one sphere impostor per atom.
//   - construction, GPU buffers and upload
//   - culling and drawing passes
//   - queries: instances, closest instance, representatives, cut-away lists
//   - cut flags, visibility and highlighting
//   - settings, overlay panel and atom dump
//   - CPU arrays that the molecular loader appends to

#include "core/GLName.h"
#include "plugins/views/CutPlane.h"
#include "plugins/views/RendererModule.h"

#include <QMatrix4x4>
#include <QString>
#include <QVector3D>
#include <QVector4D>
#include <fstream>
#include <map>
#include <vector>

class SceneGraph;
struct MoleculeInstance;

class LipidRenderer : public RendererModule
{
    Q_OBJECT
public:
    // A batch is one instance of three vertices per atom slot: larger lipids are drawn in
    // several batches, so that small ones leave few slots empty.
    static constexpr int maxAtomsPerBatch = 64;

    explicit LipidRenderer(Tavrin* core);
    ~LipidRenderer() override;

    // Construction, GPU buffers and upload
    void createGPUBuffers() override;
    void clearBuffers() override;
    void copyDataToGPU() override;
    void copyLipidInfoBufferToGPU();
    unsigned int getLipidInstanceHighlightsGPUBuffer() const;

    // Culling and drawing passes
    void computeLipidSphereBatches(int visibilityFlagToRender);
    void renderLipids(unsigned int framebuffer);
    void renderLipids(QString fboName);
    void render() override;

    // Queries
    bool dataEmpty() const;
    std::vector<QString> getLoadedLipidIngredients() const;
    std::vector<QVector4D> getLipidInstanceInfos() const;
    QVector3D getLipidInstancePositionScaled(int id) const;
    std::vector<MoleculeInstance> getInstancesForType(int type) const;
    std::vector<MoleculeInstance> getInstancesForType(std::vector<int> ids, int type) const;
    MoleculeInstance getClosestInstanceForType(int type, QVector3D point) const;
    MoleculeInstance getClosestInstanceForType(std::vector<int> ids, int type, QVector3D point) const;
    std::map<int, int> getLipidRepresentativesMap(std::vector<int> ids, QVector3D point) const;
    std::vector<int> computeCutAtPosition(int type, QVector3D position, QVector3D viewpoint) const;
    std::vector<int> computeCutAtPosition(std::vector<int> types, QVector3D position, QVector3D viewpoint) const;
    std::vector<int> computeCutAtLastRepresentative(std::map<int, int> representatives, QVector3D position,
                                                    QVector3D viewpoint) const;
    std::vector<int> computeTakeAllInstances(std::map<int, int> representatives) const;
    std::vector<int> filterLipidInstances(std::vector<int> types) const;

    // Cut flags, visibility and highlighting
    void cullAwayAllLipidsButThese(std::vector<int> ids);
    void resetCut(std::vector<int> types, bool keepOnCpu);
    void resetCuttingLipids();
    void setVisibilityForAllLipids(float value);
    void setVisibilityForLipidInstances(std::vector<int> ids, float value);
    void setVisibilityForLipidTypes(std::vector<int> types, float value);
    void hightlightInstances(std::vector<MoleculeInstance> instances);
    void unhighlightAll();
    bool getSomethingIsHighlighted() const;

    // Settings, overlay panel and atom dump
    void setCuttingPlane(CutPlane plane);
    void setMainCamModelViewMatrix(const QMatrix4x4& matrix);
    void setMolecularScaling(float scaling);
    void setNumLodLevels(int levels);
    void setManualLODLevel(int level);
    int getManualLODLevel() const;
    void setSceneGraph(SceneGraph* graph);
    void createImGui();
    void dumpData(std::ofstream* stream) override;

    // CPU arrays that the molecular loader appends to. Per lipid, index-aligned: position xyz
    // centre and w bounding radius (Angstrom); info x type, y first atom, z atom count, w cut
    // flag; highlight z. Per atom: position relative to the lipid's centre.
    std::vector<QString> loadedLipidIngredients;
    std::vector<QVector4D> lipidInstancePositions;
    std::vector<QVector4D> lipidInstanceInfos;
    std::vector<QVector4D> lipidInstanceHighlights;
    std::vector<QVector4D> lipidAtomPositions;

private:
    bool isLipidId(int id, const char* operation) const;
    int typeOfLipid(size_t id) const;
    bool atomsOfLipidExist(size_t id) const;
    float sceneScaling() const;
    float distanceToViewpoint(size_t id, QVector3D viewpoint) const;
    bool isFarther(size_t id, QVector3D position, QVector3D viewpoint) const;
    void uploadHighlights();
    void reserveSphereBatches();
    void resetDrawCommand();
    void resetBatchCounter();
    void setCullingUniforms(int visibilityFlagToRender);
    void dispatchCulling();
    void selectDrawBuffers();
    void drawLipids();

    GLName instanceInfosBuffer;
    GLName instanceHighlightsBuffer;
    GLName sphereBatchesBuffer;
    GLName instancePositionsBuffer;
    GLName atomPositionsBuffer;
    float molecularScaling = 5e-5f;
    int numLodLevels = 0;
    int manualLodLevel = 0;
    bool somethingIsHighlighted = false;
    QMatrix4x4 mainCamModelViewMatrix;
    CutPlane cutPlane;
    GLName drawArgsBuffer;
    GLName batchCounterBuffer;
    SceneGraph* sceneGraph = nullptr;
    int maxComputeWorkGroups = 0;
};
