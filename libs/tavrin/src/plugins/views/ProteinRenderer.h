#pragma once

// Draws every protein instance of a scene as sphere impostors: atoms near the camera, coarser
// proxy spheres farther away. Culling, level choice and batching run in a compute pass; each
// batch of at most 200 spheres is drawn as one instance of 200 camera-facing triangles (vertex
// and fragment stages only). A second path sorts the instances into one indirect draw command
// per type and level and draws them all with one multi-draw call, followed by a colour pass over
// the ids it wrote.
//   - construction, GPU buffers, upload and level-of-detail settings
//   - instances: add, remove, positions, rotations, infos, bounding data
//   - visibility and highlighting
//   - colours
//   - per-type data and scaling
//   - other settings, overlay panel and atom dump
//   - culling and drawing passes
//   - occlusion culling and picking
//   - instance queries and cuts
//   - multi-draw path and colour pass
//   - CPU arrays that the molecular loader appends to

#include "core/GLName.h"
#include "plugins/views/CutPlane.h"
#include "plugins/views/RendererModule.h"

#include <QList>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QPoint>
#include <QQuaternion>
#include <QSet>
#include <QString>
#include <QVector>
#include <QVector3D>
#include <QVector4D>
#include <fstream>
#include <map>
#include <vector>

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class SceneGraph;
struct MoleculeInstance;

class ProteinRenderer : public RendererModule
{
    Q_OBJECT
public:
    explicit ProteinRenderer(Tavrin* core);
    ~ProteinRenderer() override;

    // Construction, GPU buffers, upload and level-of-detail settings
    void createGPUBuffers() override;
    void clearBuffers() override;
    void copyDataToGPU() override;
    void setDefaultLodParams() override;
    void setLodSettings(std::vector<QVector4D> rows) override;
    void setDebugColorsOnOff(bool on) override;
    void setNumLodLevels(int levels);
    void setManualLODLevel(int level);
    int getManualLODLevel() const;
    void enableLod();
    void disableLod();
    void resizeGL(int width, int height);

    // Instances
    int addProteinInstance(QVector4D position, QQuaternion rotation, QVector4D info);
    void removeProteinInstance(int i);
    void removeProteinInstances(QList<int> indices, bool upload);
    void removeProteinInstances(int first, bool upload);
    int getInstancesCount() const;
    // The most instances drawn when all of them are near enough to be drawn with all their atoms:
    // the culling pass covers as many as the driver's work groups hold, and every instance takes
    // the sphere batches of the largest type from one storage block. Farther instances, drawn by
    // their proxies, take fewer batches. 0 until the renderer knows a type.
    qint64 instancesDrawnInFull() const;
    bool dataEmpty() const;
    // True when the transparent drawing pass would draw an instance: one with a visibility value
    // below 1 other than 0.
    bool hasTranslucentInstances() const;
    QVector4D getProteinInstancePosition(int i) const;
    std::vector<QVector4D> getProteinInstancePositions() const;
    void setProteinInstancePosition(int i, QVector3D position, bool upload);
    void setProteinInstancePosition(int i, QVector4D position, bool upload);
    QVector3D getInstancePosition(int i) const;
    QVector3D getInstancePositionScaled(int i) const;
    QVector3D getProteinInstancePositionScaled(int i) const;
    QVector3D getPositionScaled(QVector3D v) const;
    float getSizeScaled(float size) const;
    QQuaternion getProteinInstanceRotation(int i) const;
    std::vector<QQuaternion> getProteinInstanceRotations() const;
    void setProteinInstanceRotation(int i, QQuaternion rotation, bool upload);
    QVector4D getProteinInstanceInfo(int i) const;
    QVector4D getInstanceInfo(int i) const;
    std::vector<QVector4D> getProteinInstanceInfos() const;
    void setProteinInstanceInfos(int i, QVector4D info, bool upload);
    int getProteinInstanceIngredientType(int i) const;
    void copyProteinInfoBufferToGPU();
    unsigned int getProteinInstanceInfosGPUBuffer() const;
    // Buffer names that the molecule renderer's shading composite binds
    unsigned int getProteinInstancePositionsGPUBuffer() const;
    unsigned int getProteinBoundingSphereRadiiGPUBuffer() const;
    // Buffer names that the compute collision test binds
    unsigned int getProteinInstanceRotationsGPUBuffer() const;
    unsigned int getProteinAtomPositionsGPUBuffer() const;
    unsigned int getProteinAtomCountGPUBuffer() const;
    unsigned int getProteinAtomStartGPUBuffer() const;
    unsigned int getProteinAtomInfosGPUBuffer() const;
    unsigned int getProteinIngredientInfosGPUBuffer() const;
    unsigned int getProteinTypesColorsGPUBuffer() const;
    unsigned int getProteinInstanceColorsGPUBuffer() const;
    QList<QVector4D> getProteinInstanceAtoms(int i) const;
    QVector4D getProteinInstanceBoundingSphere(int i) const;
    void getBoundingBox(QVector3D& min, QVector3D& max) const;
    float getBoundingBoxSize() const;

    // Visibility and highlighting; the visibility setters upload nothing
    void setVisibilityForAllProteins(float visibility);
    void setVisibilityForProteinInstances(QSet<MoleculeInstance*> instances, float visibility);
    void setVisibilityForProteinInstances(std::vector<int> indices, float visibility);
    void setVisibilityForProteinTypes(std::vector<int> types, float visibility);
    float getVisibilityOfProteinInstance(int i) const;
    bool isProteinInstanceVisible(int i) const;
    void highlightInstance(int i);
    void highlightInstances(int i);
    void highlightInstances(std::vector<int> indices);
    void highlightInstances(std::vector<MoleculeInstance> instances);
    void highlightInstancesOfType(int type);
    void highlightInstancesOfTypes(std::vector<int> types);
    void unhighlightAll(bool upload);
    bool getSomethingIsHighlighted() const;
    void setSomethingIsSelected(int selected);
    bool getSomethingIsSelected() const;

    // Colours
    void setProteinTypeColor(int type, QVector4D colour, bool upload);
    void setProteinTypeColors(QVector<QVector4D> colours);
    QVector4D getProteinTypeColor(int type) const;
    std::vector<QVector4D> getProteinTypeColors() const;
    std::vector<QVector4D> getCpuProteinTypesColors() const;
    void setProteinInstanceColor(int i, QVector4D colour, bool upload);
    void setProteinInstanceColor(QList<int> indices, QVector4D colour, bool upload);
    void resetProteinInstanceColor(int i, bool upload);
    void resetProteinInstanceColor(QList<int> indices, bool upload);
    QVector4D getProteinInstanceColor(int i) const;
    std::vector<QVector4D> getProteinInstanceColors() const;
    void copyInstanceColorsArrayToGPUBuffer();
    void setInstanceColoring(bool on);
    bool isInstanceColoringEnabled() const;

    // Per-type data and scaling
    std::vector<int> getProteinAtomCount() const;
    std::vector<int> getCpuProteinAtomCount() const;
    std::vector<int> getProteinAtomStart() const;
    std::vector<int> getCpuProteinAtomStart() const;
    std::vector<QVector4D> getProteinAtomPositions() const;
    std::vector<QVector4D> getCpuProteinAtomPositions() const;
    std::vector<QVector4D> getCpuProteinAtomInfo() const;
    std::vector<float> getProteinBoundingSphere() const;
    float getBoundingRadiusForIngredient(int type) const;
    std::vector<QString> getLoadedProteinIngredients() const;
    float getMolecularScaling() const;
    void setMolecularScaling(float scaling);

    // Other settings, overlay panel and atom dump
    void setSceneGraph(SceneGraph* graph);
    void setCuttingPlane(CutPlane plane);
    void setMainCamModelViewMatrix(QMatrix4x4 matrix);
    void setNearPlane(float distance);
    void setFarPlane(float distance);
    void setMousePosition(QPoint position);
    QPoint getMousePosition() const;
    void useImGuizmoCoordinateRotations(bool on);
    void setInstanceScalesGPUBuffer(unsigned int buffer);
    void setGhosting(bool on);
    void toggleGhosting();
    bool getGhosting() const { return ghosting; }
    void setShowDepth(bool on);
    bool getShowDepth() const { return showDepth; }
    void setShowOcclusionBuffer(bool on);
    void setCutPlaneTest(float value);
    bool getShowOcclusionBuffer() const;
    float getCutPlaneTest() const;
    void setVisibilityFlagToCull(float flag);
    int getVisibilityFlagToCull() const { return visibilityFlagToCull; }
    void createImGui();
    void dumpData(std::ofstream* stream) override;

    // Culling and drawing passes
    void computeSphereBatches(int flagToRender);
    // Batches of the latest culling pass; waits for the pass when it has not finished yet.
    unsigned int getDrawingBatchesNum() const;
    // The count of the latest culling pass that has finished, without waiting: for displays.
    unsigned int getLatestDrawingBatchesNum() const;
    // Which instances a drawing pass takes by their highlight flag (info w); the molecule
    // renderer draws the unselected ones apart when it styles them.
    enum class HighlightFilter { All = 0, Highlighted = 1, NotHighlighted = 2 };
    void renderProteins(QString fboName, bool transparent, HighlightFilter filter = HighlightFilter::All);
    void render() override;

    // Occlusion culling and picking. Picking points count from the top left of the frame.
    void renderProteinsOcclCull_Invisible(QString fboName);
    void renderProteinsOcclCull_Debug(QString fboName);
    void renderSceneBoundingObjects();
    void clearOcclusionBuffer();
    void visualizeOcclusionBuffer();
    // The flag view over colour attachment 0 of the named frame buffer when it is switched on.
    // The molecule frame runs it after its last pass into that attachment; drawn any earlier, the
    // post-processing chain would paint over it.
    void renderOcclusionBufferOverlay(QString fboName);
    // The depth view over colour attachment 0 of the named frame buffer when `showDepth` is on:
    // a fresh copy of that frame buffer's depth. Run, like the flag view, after the last pass
    // into that attachment; the frame buffer's depth is left as it is.
    void renderDepthCopyOverlay(QString fboName);
    int fetchInstanceId(QPoint p);
    int getHoveredInstanceId();
    std::vector<int> fetchHoveredInstanceIds(QPoint a, QPoint b);

    // Instance queries and cuts; distances are between scaled positions
    std::vector<int> filterInstances(int type) const;
    std::vector<int> filterInstances(std::vector<int> types) const;
    std::vector<MoleculeInstance> getInstancesForType(int type) const;
    std::vector<MoleculeInstance> getInstancesForType(std::vector<int> ids, int type) const;
    MoleculeInstance getClosestInstanceForType(int type, QVector3D point) const;
    MoleculeInstance getClosestInstanceForType(std::vector<int> ids, int type, QVector3D point) const;
    std::map<int, int> getIngredientRepresentativesMap(std::vector<int> ids, QVector3D point) const;
    std::map<int, std::vector<int>> getIngredientRepresentativesMapTakeAll(std::vector<int> ids,
                                                                           QVector3D point) const;
    QVector3D getClosestRepresentativeInstancePosition(std::vector<int> ids, QVector3D point) const;
    QVector3D getFarthestRepresentativeInstancePosition(std::map<int, int> representatives, QVector3D point) const;
    QVector3D getFarthestRepresentativeInstancePosition(std::vector<int> ids, QVector3D point) const;
    std::vector<int> computeCutAtPosition(int type, QVector3D cutPoint, QVector3D eye) const;
    std::vector<int> computeCutAtPosition(std::vector<int> types, QVector3D cutPoint, QVector3D eye) const;
    std::vector<int> computeCutAtLastRepresentative(std::vector<int> ids, QVector3D cutPoint, QVector3D eye) const;
    std::vector<int> computeCutAtLastRepresentative(std::map<int, int> representatives, QVector3D cutPoint,
                                                    QVector3D eye, bool takeAll) const;
    std::vector<int> computeTakeAllInstances(std::map<int, int> representatives) const;
    void cullAwayAllButThese(std::vector<int> ids);
    void cutAtLastRepresentative(std::vector<int> types, QVector3D eye);
    void resetCut(std::vector<int> types, bool skipUpload);

    // Multi-draw path and colour pass. The colour pass's debugging colours (instance 8181 and
    // instances 1000 to 1004) follow setDebugColorsOnOff, off by default.
    void prepareProteinDrawCall(bool drawTransparent);
    void renderProteinsNew(unsigned int framebuffer);
    void renderColors(QString fboName, QVector3D background, unsigned int atomIdTexture,
                      unsigned int instanceIdTexture, unsigned int depthTexture, unsigned int colorTexture);
    void debugCopyToFinal(QString fboName, unsigned int texture);
    void debugInspectDrawCommand();
    // Experimental path without a geometry stage: every atom as one point, into the bound frame
    // buffer (the name is not used), from one indirect command that covers all atoms.
    void prepareDrawcallStupid();
    void renderProteinsStupid(QString fboName);

    // Skip instances whose occlusion flag is 0; the molecule renderer writes this directly.
    bool occlusionCulling = false;

    // CPU arrays that the molecular loader appends to. Per type, index-aligned:
    std::vector<QString> loadedProteinIngredients;
    std::vector<int> proteinAtomCount;
    std::vector<int> proteinAtomStart;
    std::vector<QVector4D> proteinAtomPositions;
    std::vector<QVector4D> proteinAtomInfos;
    // Per type and proxy level L (1 ... numLodLevels), at t * numLodLevels + L - 1.
    std::vector<int> proteinClusterCount;
    std::vector<int> proteinClusterStart;
    std::vector<QVector4D> proteinClusterPositions;
    std::vector<float> proteinBoundingSpheresRadii;
    std::vector<QVector4D> proteinTypesColors;
    std::vector<QVector4D> proteinIngredientInfos;
    std::vector<QVector4D> lodLevelsInfos;
    // Per instance, index-aligned: info x type, y model id, z visibility value, w highlight.
    std::vector<QVector4D> proteinInstancePositions;
    std::vector<QQuaternion> proteinInstanceRotations;
    std::vector<QVector4D> proteinInstanceInfos;
    std::vector<QVector4D> proteinInstanceColors;
    std::vector<int> proteinInstanceOcclusionFlags;

private:
    bool isInstanceIndex(int i, const char* operation) const;
    bool isTypeIndex(int type, const char* operation) const;
    int typeOfInstance(int i) const;
    float sceneScaling() const;
    // Both take sorted, distinct, non-negative indices.
    void eraseInstances(const std::vector<int>& sortedIndices);
    void removeSceneElementsOfInstances(const std::vector<int>& sortedIndices);
    void uploadInstancePositions();
    void uploadInstanceInfos();
    void uploadInstanceColors();
    void uploadInstanceRotations();
    void uploadTypeColors();
    void reserveSphereBatches();
    void reserveMultiDrawBuffers();
    void fillAtomVertexBuffer();
    unsigned int largestBatchCountPerInstance() const;
    void registerOwnPrograms();
    void resetIndirectCommandBuffer();
    void resetAtomicCounter();
    void bindCullingBuffers();
    void setCullingUniforms(int flagToRender);
    void queueBatchCountRead();
    void takeBatchCount(bool wait) const;
    void bindDrawingBuffers();
    void createDepthCopyTexture();
    void copyDepthOf(QOpenGLFramebufferObject* target);
    float distanceToScaled(int i, QVector3D point) const;
    bool isTypeListed(int i, const std::vector<int>& types) const;
    int instanceInfoCount() const;
    bool liesBeyondCut(int i, QVector3D cutPoint, QVector3D eye) const;
    int drawCommandCount() const;
    void dispatchCovering(qint64 invocations, int localSize, const char* pass);
    void bindMultiDrawComputeBuffers();
    void countInstancesPerCommand();
    void setMultiDrawPlacementUniforms(QOpenGLShaderProgram* program);
    void prepareDrawCommands(bool drawTransparent);
    void packInstances();
    void drawMultiDrawCommands();
    void bindColorPassInputs(unsigned int atomIdTexture, unsigned int instanceIdTexture, unsigned int depthTexture,
                             unsigned int colorTexture);

    GLName depthCopyTexture;
    bool showDepth = false;
    bool showOcclusionBuffer = false;
    float cutPlaneTest = 0.0f;
    bool instanceColoring = false;
    float molecularScaling = 5e-5f;
    int numLodLevels = 0;
    bool lodEnabled = true;
    bool enableFrustumCulling = true;
    int visibilityFlagToCull = 1;
    bool ghosting = true;
    bool scalePositions = true;
    int manualLodLevel = 0;
    bool debugColorsOn = false;
    float nearPlane = 0.1f;
    float farPlane = 100.0f;
    QMatrix4x4 mainCamModelViewMatrix;
    CutPlane cutPlane;
    // The count read back last; the culling pass copies its counter into `batchCountCopyBuffer`
    // behind `batchCountFence`, and the count is read from there when asked for.
    mutable unsigned int drawingBatchesNum = 0;
    mutable void* batchCountFence = nullptr;
    int maxComputeWorkGroups = 0;
    qint64 maxStorageBlockBytes = 0;
    SceneGraph* sceneGraph = nullptr;
    bool somethingIsHighlighted = false;
    unsigned int instanceScalesBuffer = 0;
    QPoint mousePosition;
    int somethingIsSelected = 0;
    bool useImGuizmoRotations = false;

    // Mirrors of the arrays above
    GLName instancePositionsBuffer;
    GLName instanceRotationsBuffer;
    GLName instanceInfosBuffer;
    GLName occlusionBuffer;
    GLName atomPositionsBuffer;
    GLName atomInfosBuffer;
    GLName atomCountBuffer;
    GLName atomStartBuffer;
    GLName clusterPositionsBuffer;
    GLName clusterCountBuffer;
    GLName clusterStartBuffer;
    GLName radiiBuffer;
    GLName ingredientInfosBuffer;
    GLName typesColorsBuffer;
    GLName instanceColorsBuffer;
    GLName lodLevelsBuffer;
    // Work buffers of the passes
    GLName ownInstanceScalesBuffer;
    GLName sphereBatchesBuffer;
    unsigned int sphereBatchesCapacity = 0;
    GLName drawArgsBuffer;
    GLName batchCounterBuffer;
    GLName batchCountCopyBuffer;
    GLName drawCommandsBuffer;
    GLName computedInstancesBuffer;
    GLName packedInstancesBuffer;
    GLName commandCounterBuffer;
    GLName simpleDrawArgsBuffer;
    // Zero-filled, one per draw command: the multi-draw path builds no transparent spheres.
    GLName transparentSphereCountsBuffer;
    QOpenGLBuffer atomVertexBuffer;
    QOpenGLBuffer quadVertexBuffer;
};
