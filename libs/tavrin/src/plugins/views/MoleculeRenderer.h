/*
 * Declares the view plugin that sits between the molecular loader, the command system and the
 * three molecule renderers. The loader hands it model instances with their matrices, and writes
 * the bounding-box fields and upload count that are left public for it. Commands arrive through
 * the two inherited command interfaces, and the "set" and "get" verbs go through one static table
 * whose entries pair a value kind with plain apply and read functions. render() drives each frame,
 * with protected and private helpers for the individual passes, while fading and the cutting plane
 * advance by frame number from start and target state kept in members.
 */
#pragma once

// Composes everything a user sees of molecules: the protein, lipid and fibre renderers draw into
// the molecule frame buffer, then two-scale ambient occlusion, an edge-preserving blur, shading,
// per-instance contours, a style for unselected molecules, transparency and a fade from a saved
// frame run as full-screen passes.
//   - construction, resources and model instances
//   - the frame and its passes
//   - commands, status display, fading and the cutting plane
//   - settings and forwarders to the three renderers

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"
#include "core/GLName.h"
#include "plugins/views/CutPlane.h"
#include "plugins/views/UnselectedInstancesRenderingStyle.h"
#include "core/MViewPlugin.h"

#include <QHash>
#include <QImage>
#include <qopengl.h>
#include <QMatrix4x4>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector3D>
#include <QVector4D>
#include <map>
#include <vector>

// Forward declarations suffice because the class only holds pointers to these types; any file that
// calls into them must include their own headers.
class FiberRenderer;
class LipidRenderer;
class MoleculeRendererWidget;
class ProteinRenderer;
class QOpenGLFramebufferObject;
class SceneGraph;
class ScreenSpaceEffects;
struct MoleculeInstance;

class MoleculeRenderer : public MViewPlugin, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    explicit MoleculeRenderer(Tavrin* core);
    ~MoleculeRenderer() override;
    // Copying and assignment are deleted, so the GL names and renderer pointers held below are
    // never duplicated through a copy of this object.
    MoleculeRenderer(const MoleculeRenderer&) = delete;
    MoleculeRenderer& operator=(const MoleculeRenderer&) = delete;

    // Construction, resources and model instances
    void resizeGL(int width, int height);
    // The key names the frame buffers this plugin uses; the transparent layer's name is derived
    // from it, so a key "main" gives the layer "main-alpha".
    void setFboKey(QString key) override;
    void setModelViewMatrix(QMatrix4x4 matrix) override;
    void setProjectionMatrix(QMatrix4x4 matrix) override;
    void dumpData(std::ofstream* stream) override;
    void setEffects(ScreenSpaceEffects* effects);
    void setSceneGraph(SceneGraph* graph);
    ProteinRenderer* getProteinRenderer() const;
    LipidRenderer* getLipidRenderer() const;
    FiberRenderer* getFiberRenderer() const;
    unsigned int getDepthTexture() const;
    unsigned int getManualFramebuffer() const;
    QVector3D getOrbitingAnchor() const;
    float getBoundingBoxSize() const;
    void createGPUBuffers();
    int addModelInstance(int elementId, QMatrix4x4 matrix);
    void finishedLoading();
    // The returned references alias the member vectors, so pointers or iterators taken from them
    // become invalid if a later append reallocates the storage.
    const std::vector<QMatrix4x4>& getModelMatrices() const;
    const std::vector<float>& getModelScales() const;
    unsigned int getModelMatricesGPUBuffer() const;
    unsigned int getModelScalesGPUBuffer() const;

    // The frame
    void render() override;

    // Commands and status display
    QVariant processCommand(const Command& command) override;
    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;
    void createImGui();
    void createWidget();
    MoleculeRendererWidget* getWidget() const;
    void exportData(QString path);
    // Returned as a set, so an instance whose id is seen many times in the id buffer still appears
    // only once.
    QSet<int> getAllInstancesAppearInIDFrameBuffer();

    // Fading
    void initFading(int frame);
    // Takes the current frame number and, with fadeStartFrame and fadeDuration, works out
    // mFadeCurrentAlpha.
    void computeFadingAlpha(int frame);
    bool fadingIsFinished() const;
    bool isFadingInProgress() const;
    void setCanDoFadeTransition(bool on);
    // The duration is counted in frames, as the parameter name says, and fills fadeDuration.
    void setFadeAnimationDuration(int frames);
    void saveFrameAfterClick();

    // Cutting plane
    void setTargetCutPlane(QVector3D position, QVector3D normal);
    void setTargetCutPlane(CutPlane plane);
    void resetCuttingPlane(QVector3D position, QVector3D normal);
    void initiateCutAnim();
    // Takes the current frame number and compares it with cutAnimationStartFrame and
    // cutAnimationDuration.
    void animateCuttingPlane(int frame);
    CutPlane getCutPlane() const;
    float getCutProgress() const;

    // Settings
    void setMousePosition(QPoint position);
    void setNearPlane(float distance);
    void setFarPlane(float distance);
    void setMainCamModelViewMatrix(QMatrix4x4& matrix);
    void setDebugColorsOnOff(bool on);
    void setManualLODLevel(int level);
    void setNumLodLevels(int levels);
    void enableDynamicLOD();
    void disableDynamicLOD();
    void setLodSettings(std::vector<QVector4D> rows);
    // The eight values come as two groups of radius, threshold, falloff and blur, one group per
    // occlusion scale, in the order of the ssao fields below.
    void setSSAOparameters(float radius, float threshold, float falloff, float blur, float radius2,
                           float threshold2, float falloff2, float blur2);
    void setBackgroundColor(QVector4D colour);
    void setHighlightingGrayscaleAmount(float amount);
    void setCurrentHyperLabelId(int id);
    void setLabelingInfoGPUBuffer(unsigned int buffer);
    // The style travels as an int through setStyle and getStyle, and as a QVariant through
    // applyStyle, even though it is stored as the enum below.
    void setStyle(int style);
    int getStyle() const;
    void setUseCustomColors(bool on);
    void setMolecularScaling(float scaling);
    int getFrameCounter() const;

    // Mode and pass switches, as the "set" command writes them
    bool getNewDrawcall() const;
    bool getComputeOcclusionCulling() const;
    bool getUseOcclusionCulling() const;
    bool getCopyAllMoleculesToFbo() const;
    bool getEnableSSAO() const;
    bool getEnableContours() const;
    bool getEnableSecondaryParts() const;
    bool getEnableTransparency() const;
    // Whether the molecules take the colours of their types (set through the visibility panel).
    bool getUseCustomColors() const;

    // Forwarders to the three renderers
    void setVisibilityForAllProteins(float visibility);
    void setVisibilityForProteinInstances(QSet<MoleculeInstance*> instances, float visibility);
    void setVisibilityForProteinInstances(std::vector<int> indices, float visibility);
    void setVisibilityForProteinTypes(std::vector<int> types, float visibility);
    bool isProteinInstanceVisible(int i);
    void setVisibilityForAllLipids(float visibility);
    void setVisibilityForLipidInstances(std::vector<int> indices, float visibility);
    void setVisibilityForLipidTypes(std::vector<int> types, float visibility);
    void setVisibilityForAllFibers(float visibility);
    void setVisibilityForFiberInstances(std::vector<int> indices, float visibility);
    void setVisibilityForFiberTypes(std::vector<int> types, float visibility);
    void setVisibilityForFiberControlPoints(std::vector<int> controlPoints, float visibility);
    void highlightInstancesOfType(int type);
    void hightlightInstances(std::vector<int> indices);
    void hightlightInstancesOfTypes(std::vector<int> types);
    void unhighlightAll();
    std::vector<int> filterInstances(int type);
    std::vector<int> filterInstances(std::vector<int> types);
    std::vector<int> filterLipidInstances(std::vector<int> types);
    std::vector<int> filterCurveInstances(std::vector<int> types);
    QVector4D getInstanceInfo(int i);
    QVector3D getInstancePosition(int i);
    QVector3D getInstancePositionScaled(int i);
    QVector3D getPositionScaled(QVector3D position);
    float getSizeScaled(float size);
    float getBoundingRadiusForIngredient(int type);
    std::vector<QVector4D> getProteinInstanceInfos();
    std::vector<QVector4D> getProteinInstancePositions();
    std::vector<QVector4D> getCpuProteinTypesColors();
    std::vector<QString> getLoadedProteinIngredients();
    std::map<int, int> getIngredientRepresentativesMap(std::vector<int> ids, QVector3D point);
    std::vector<QVector4D> getLipidInstanceInfos();
    QVector3D getLipidInstancePositionScaled(int i);
    std::vector<QString> getLoadedLipidIngredients();
    std::map<int, int> getLipidRepresentativesMap(std::vector<int> ids, QVector3D point);
    std::vector<QVector4D> getCurveInstanceInfos();
    std::vector<int> getControlPointsForFiberInstance(int fiber);
    std::vector<QVector3D> getControlPointsPositionsForFiberInstance(int fiber);
    std::vector<QString> getLoadedFiberIngredients();
    std::map<int, int> getFiberRepresentativesMap(std::vector<int> fibers);
    unsigned int getProteinInstanceInfosGPUBuffer();
    unsigned int getProteinInstancePositionsGPUBuffer();
    unsigned int getProteinBoundingSphereRadiiGPUBuffer();
    void copyProteinInfoBufferToGPU();
    void copyLipidInfoBufferToGPU();
    void copyFiberInfoBufferToGPU();
    void copyAllInfoBuffersToGPU();
    // The short overload resets only the given proteins; the long one also covers lipids and
    // fibres.
    void resetCut(std::vector<int> proteins, std::vector<int> lipids, std::vector<int> fibers, bool flag);
    void resetCut(std::vector<int> proteins, bool flag);
    // delayBuffersCopy sets delayedBufferCopy, performDelayedBufferCopy carries out the postponed
    // copy, and getDelayedBufferCopy reports whether a copy is still pending.
    void delayBuffersCopy();
    void performDelayedBufferCopy();
    bool getDelayedBufferCopy() const;

    // Bounding box of the loaded molecules, written by the molecular loader on every upload
    QVector3D bbMin;
    QVector3D bbMax;
    QVector3D bbCenter;
    QVector3D bbSize;
    // Number of uploads so far; the loader stamps it into every protein instance it appends
    int loadedModelCount = 0;

    // Public so other code can read the fade state directly; the alpha starts at 1.0 and the cut
    // progress starts at 0.
    float mFadeCurrentAlpha = 1.0f;
    float mCutPlaneCurrentPerc = 0.0f;

signals:
    void cutFadingFinished();
    // Declared as a signal, so moc supplies its body; a call returns the value of the last
    // connected slot, or a default QVariant when nothing is connected.
    QVariant sendCommand(const Command& command) override;

public slots:
    // A slot, so a signal can trigger it directly as well as a plain call.
    void updateObjectTransforms();

protected:
    // Passes of the frame
    void clearFrame();
    void clearFrameUnlessProteinsClearIt();
    void copyManualFBOtoMain(QString target);
    void performSSAOPasses(QOpenGLFramebufferObject* source, QString target);
    // Unlike performSSAOPasses, this variant takes no source frame buffer, only the target.
    void performSSAOPassesNew(QString target);
    void performContoursPass(unsigned int colourTexture, unsigned int instanceTexture, QString target);
    void performContoursPassNew(unsigned int colourTexture, unsigned int instanceTexture, QString target);
    void addSecondaryParts(QOpenGLFramebufferObject* main, QOpenGLFramebufferObject* secondary,
                           UnselectedInstancesRenderingStyle style, QString target);
    void addGhostedParts(unsigned int mainTexture, unsigned int idTexture, QOpenGLFramebufferObject* secondary,
                         QString target);
    void addSecondaryPartsContoured(QOpenGLFramebufferObject* main, QOpenGLFramebufferObject* styled,
                                    QString target);
    void drawCurrentLevelMultiInstanceContours(QOpenGLFramebufferObject* secondary, QString target);
    void prepareContourRegions(unsigned int instanceTexture, int levelId, QString target);
    void performFadingInfoFinalFrame(QString source, QString target);
    void copyPostProcessedImageToResultFBO2();
    bool getSomethingIsSelected();

private:
    void createDepthCopyTexture();
    void registerFramebuffers();
    void registerPrograms();
    void deleteManualFramebuffer();
    void uploadModelInstances();
    void renderNewDrawcallFrame();
    void renderTransparencyFrame();
    void renderDefaultFrame();
    // The flag is passed on to drawSecondaryParts and postProcess, which take the same name.
    void drawMolecules(bool withTransparentTwin);
    bool secondaryPartsStyled();
    void drawSecondaryParts(bool styled, bool withTransparentTwin);
    // With only a name given, it clears six attachments under the label "secondary parts"; a
    // layout with another attachment count must pass it explicitly.
    void clearMoleculeLayout(const QString& name, const char* pass = "secondary parts", int attachments = 6);
    void clearTransparentLayer();
    void clearOcclusionTerms();
    void shade(unsigned int colour, unsigned int atomIds, unsigned int instanceIds, unsigned int depth,
               bool somethingSelected, QVector4D clearColour, const QString& target);
    void shadeSecondaryParts(QOpenGLFramebufferObject* secondary);
    void postProcess(const QString& key, bool withTransparentTwin);
    void overlayDebugViews();
    using Apply = void (*)(MoleculeRenderer&, const QVariant&);
    using Read = QVariant (*)(const MoleculeRenderer&);
    // A "set" key: the kind of its value, what "set" does with it and what "get" answers.
    struct Setting
    {
        CommandValueKind kind;
        // These are plain function pointers rather than member pointers, so a capture-less lambda
        // that receives the renderer explicitly can fill them; both default to null, so an entry
        // may leave either one unset.
        Apply apply = nullptr;
        // Takes the renderer as const, so reading a setting cannot change it through this
        // reference.
        Read read = nullptr;
    };
    QVariant answerGet(const QMap<QString, QVariant>& keys) const;
    // Static, so one table keyed by setting name is shared by every instance; its function
    // pointers receive the object they act on.
    static const QHash<QString, Setting>& settings();
    void applyStyle(const QVariant& value);
    QVariant renderImage();
    // Takes the pass label alongside the resource name; bindProgram follows the same pattern for
    // shader programs.
    QOpenGLFramebufferObject* requireFbo(const QString& name, const char* pass);
    bool bindProgram(const QString& name, const char* pass);
    void copyDepthOf(QOpenGLFramebufferObject* source);
    void copyIdsIntoMoleculeFramebuffer(unsigned int idTexture);
    unsigned int colourOf(const QString& fboName);
    // Returns the GL texture name of the given colour attachment of the frame buffer.
    unsigned int attachmentOf(QOpenGLFramebufferObject* framebuffer, int attachment) const;
    void ensureEmptyLabelingInfoBuffer();

    // Default clip distances, used until setNearPlane and setFarPlane replace them.
    float nearPlane = 0.1f;
    float farPlane = 100.0f;
    MoleculeRendererWidget* widget = nullptr;
    ProteinRenderer* proteinRenderer = nullptr;
    LipidRenderer* lipidRenderer = nullptr;
    FiberRenderer* fiberRenderer = nullptr;

    // Manual frame buffer of the new draw call, outside the core registry, at the widget size
    GLName manualFramebuffer;
    // The transparent layer ("<fboKey>-alpha") holds nothing since its last clear.
    bool transparentLayerClear = false;
    // Textures attached to the manual frame buffer, one per output the new draw call writes.
    GLName manualDepthTexture;
    GLName manualColourTexture;
    GLName manualNormalTexture;
    GLName manualViewPositionTexture;
    GLName manualInstanceIdTexture;
    GLName manualAtomIdTexture;
    GLName manualGlobalIdTexture;
    GLName manualColourInputTexture;

    // Null until setEffects and setSceneGraph provide these objects.
    ScreenSpaceEffects* effects = nullptr;
    int frameCounter = 0;
    bool fadingInProgress = false;
    QVector4D backgroundColor;
    // LOD starts with no levels, manual level 0 and dynamic LOD off; enableDynamicLOD and
    // disableDynamicLOD toggle the flag.
    int numLodLevels = 0;
    QPoint mousePosition;
    float grayscaleAmount = 0.0f;
    bool debugColors = false;
    int manualLodLevel = 0;
    bool dynamicLod = false;
    QVector3D orbitingAnchor;
    int currentHyperLabelId = 0;
    // Unselected instances use the DontRender style until setStyle changes it.
    UnselectedInstancesRenderingStyle style = DontRender;
    // One row per LOD level, replaced as a whole by setLodSettings.
    std::vector<QVector4D> lodSettings;
    GLName depthCopyTexture;
    // GL buffer names paired with the CPU vectors below, returned by getModelMatricesGPUBuffer and
    // getModelScalesGPUBuffer.
    GLName modelMatricesBuffer;
    GLName modelScalesBuffer;
    std::vector<QMatrix4x4> modelMatrices;
    std::vector<float> modelScales;
    // All zero until setSSAOparameters runs; the fields with suffix 2 belong to the second
    // occlusion scale.
    float ssaoRadius = 0.0f;
    float ssaoThreshold = 0.0f;
    float ssaoFalloff = 0.0f;
    float ssaoBlurAmount = 0.0f;
    float ssaoRadius2 = 0.0f;
    float ssaoThreshold2 = 0.0f;
    float ssaoFalloff2 = 0.0f;
    float ssaoBlurAmount2 = 0.0f;
    // Zero is never handed out by GL as a buffer name, so it marks that no labelling buffer has
    // been set.
    unsigned int labelingInfoBuffer = 0;
    // Bound in place of a labelling buffer that nobody set; the region pass then outlines each instance
    GLName emptyLabelingInfoBuffer;
    // Fading is allowed by default, and setCanDoFadeTransition turns it off; fadeDuration is
    // counted in frames, so the default fade lasts 100 frames.
    bool canFade = true;
    bool fadeStarted = false;
    int fadeStartFrame = 0;
    int fadeDuration = 100;
    bool delayedBufferCopy = false;
    // The cut animation also lasts 100 frames by default. startCutPlane and targetCutPlane are the
    // two ends of the animation, and currentCutPlane is the plane it has reached so far.
    int cutAnimationStartFrame = 0;
    int cutAnimationDuration = 100;
    CutPlane startCutPlane;
    CutPlane targetCutPlane;
    CutPlane currentCutPlane;
    // The new draw call and both occlusion-culling switches start off.
    bool newDrawcall = false;
    bool computeOcclusionCulling = false;
    bool useOcclusionCulling = false;
    bool copyAllMoleculesToFbo = false;
    SceneGraph* sceneGraph = nullptr;
    // Bookkeeping for the model instances; std::map keeps its keys ordered and looks them up in
    // logarithmic time.
    std::vector<int> modelInstanceIds;
    std::map<int, int> modelInstanceIndices;
    // All four passes start enabled until a "set" command turns one off.
    bool enableSSAO = true;
    bool enableContours = true;
    bool enableSecondaryParts = true;
    bool enableTransparency = true;
};
