#pragma once

// The modeling scene: the plug-in's root object that the host drives through SceneInterface.
//   - lifecycle and interface answers (Kestrow.cpp)
//   - set-up of frame buffers, programs, camera, components and preset values (KestrowSetup.cpp)
//   - the frame: camera, preset blend, layers, depth copies, combine, output (KestrowFrame.cpp)
//   - input routing to overlay, camera and selection manager (KestrowInput.cpp)
//   - docks, menus, command registration and status bar (KestrowDocks.cpp)

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"
#include "core/GLName.h"
#include "core/MenuAction.h"
#include "core/UnsavedWorkDescriptionInterface.h"
#include "core/UnsavedWorkInterface.h"
#include "editor/Editor.h"
#include "scene/MenuDialogs.h"
#include "scene/Scene.h"

#include <QMap>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector4D>
#include <array>

class CurveGenerator;
class ElementsLibrary;
class GuiHelper;
class ImGuiWrapper;
class MoleculeRenderer;
class DeferredPixelRead;
class QImage;
class QLabel;
class QOpenGLFramebufferObject;
class QStatusBar;
class RulesManager;
class SceneGraph;
class SceneManager;
class ScreenSpaceEffects;
class SelectionsManager;
class SkeletalModel;
class SmoothCamera;
class TextRenderer;

class Kestrow : public Scene,
                public ICommand,
                public UnsavedWorkInterface,
                public UnsavedWorkDescriptionInterface,
                public ICommandVocabulary
{
    Q_OBJECT
    // The text of the scale bar drawn in the last frame, for the host's tests.
    Q_PROPERTY(QString scaleBarText READ getScaleBarText)
public:
    Kestrow();
    ~Kestrow() override;
    Kestrow(const Kestrow&) = delete;
    Kestrow& operator=(const Kestrow&) = delete;

    using Scene::init;

    // SceneInterface
    void render(int timeMs) override;
    void setParameters(QVariantList list) override;
    void setCommandLine(CommandLine* commandLine) override;
    void setStatusBar(QStatusBar* bar) override;
    QList<DockWidgetInfo> widgets() override;
    QList<MenuAction*> getMenuActions() override;
    QString getName() override;
    QIcon* getIcon() override;
    QString getVersion() override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool showHandCursor() override;
    void resizeGL(int width, int height) override;

    // UnsavedWorkInterface: every change the text model holds since the last save, and every rule
    // change since the rules were read or last exported. Saving keeps each of them the way its
    // entry does: the instances through "Save Model", the rules through "Export Rules", each asking
    // where.
    bool hasUnsavedChanges() override;
    bool saveChanges() override;
    int placedInstanceCount() override;
    // UnsavedWorkDescriptionInterface: which of the two is unsaved, with the rules by name.
    QString unsavedWorkDescription() override;

    // ICommand ("modeling"): accepts every command and answers nothing.
    QVariant processCommand(const Command& command) override;
    // The scene acts on no key, so it vouches for none: the panel and the rules manager do.
    bool acceptsKey(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;

    // The optional max-depth pass (off by default): nothing reads its result.
    void setMaxDepthPassEnabled(bool enabled) { maxDepthPassEnabled = enabled; }
    // File and directory choosers of the menu entries; tests replace them.
    void setMenuDialogs(const MenuDialogs& dialogs) { menuDialogs = dialogs; }

    // Read access for the host's tests and the scene's own.
    Tavrin* getCore() const { return core; }
    Editor* getEditor() const { return editor.data(); }
    SmoothCamera* getCamera() const { return camera; }
    MoleculeRenderer* getMoleculeRenderer() const { return moleculeRenderer; }
    RulesManager* getRulesManager() const { return rulesManager; }
    SelectionsManager* getSelectionsManager() const { return selectionsManager; }
    ElementsLibrary* getElementsLibrary() const { return elementsLibrary; }
    SceneGraph* getSceneGraph() const { return sceneGraph; }
    ImGuiWrapper* getImGui() const { return imgui; }
    const QVariantList& getParameters() const { return parameters; }
    QVector4D getBackgroundColor() const { return backgroundColor; }
    QVector4D getPixelValue() const { return pixelValue; }
    QString getDisplayedFboName() const { return displayedFboName; }
    int getDisplayedAttachment() const { return displayedAttachment; }
    QPoint getMousePosition() const { return mousePosition; }
    bool getMouseButtonHeld() const { return mouseButtonHeld; }
    bool getRightButtonHeld() const { return rightButtonHeld; }
    bool getHandleDragHeld() const { return handleDragHeld; }
    int getPresetBlendStart() const { return presetBlendStart; }
    QString getScaleBarText() const { return scaleBarText; }
    QMatrix4x4 getProjectionMatrix() const { return projectionMatrix; }
    // The orthographic projection of the axes and scale bar for a W x H frame: left W/H, right -W/H.
    static QMatrix4x4 axesProjection(int width, int height);
    const unsigned int* getDepthTextures() const { return depthTextures; }
    unsigned int getCombinedDepthTexture() const { return combinedDepthTexture; }
    QOpenGLBuffer& getGridBuffer() { return gridBuffer; }
    QOpenGLBuffer* getAxesVertexBuffer() const { return axesVertexBuffer; }
    QOpenGLBuffer* getAxesIndexBuffer() const { return axesIndexBuffer; }
    QOpenGLBuffer* getScaleBarVertexBuffer() const { return scaleBarVertexBuffer; }
    QOpenGLBuffer* getScaleBarIndexBuffer() const { return scaleBarIndexBuffer; }
    QOpenGLFramebufferObject* getMaxDepthFbo() const { return maxDepthFbo; }
    QLabel* getMousePositionLabel() const { return mousePositionLabel; }
    QLabel* getPixelValueLabel() const { return pixelValueLabel; }
    QLabel* getFpsLabel() const { return fpsLabel; }

    // The receivers setCommandLine registers, in registration order.
    QList<ICommand*> commandReceivers();

    // The frame buffer viewer's entries: display name to frame buffer name.
    static QMap<QString, QString> fboViewerMap();

signals:
    QVariant sendCommand(const Command& commnad) override;

public slots:
    void changePreset();

protected:
    void init() override;

private slots:
    void showFbo(QString fbo, int attachment);
    // Brings models that came into an empty scene into view whole.
    void frameModels(QList<SkeletalModel*> models);
    void setBackgroundColor(QVector4D color);

private:
    bool sceneHoldsOnly(const QList<SkeletalModel*>& models) const;

    // Set-up
    void logOpenGLState();
    void createFrameBuffers();
    void registerShaders();
    void createDepthTextures();
    void createCamera();
    void createRendererEditorAndGraph();
    void addPresetValues();
    void createGridBuffer();
    void createMaxDepthFbo();
    void createManagers();
    void createLibrary();
    void loadModel(SceneGraph* graph);
    void createSelectionsOverlayAndHelper();
    void createAxesAndScaleBarBuffers();

    // The frame
    void stepCamera(int timeMs);
    void blendPreset(int timeMs);
    void configureMoleculeRenderer();
    void copyLayerDepths();
    void runMaxDepthPass();
    void hoverUnderMouse();
    void queueHoveredIds();
    void takeHoveredIds();
    void drawOutput();
    void updateStatusBar();
    void readPixelUnderMouse();
    void takePixelUnderMouse();
    void createReadbacks();
    void renderAxes(QMatrix4x4 modelView, SmoothCamera* cam);
    void renderScaleBar(float barLength, QString text, QMatrix4x4 modelView, SmoothCamera* cam);
    void drawScaleBarLabel(const QString& text, float barLength, const QVector4D& colour);
    void drawOnScreenLines(QOpenGLBuffer* vertices, QOpenGLBuffer* indices, QMatrix4x4 modelView, SmoothCamera* cam,
                           QVector3D shift, int stable);

    // Input
    bool overlayCapturesMouse() const;
    bool pressTakesHandle(QMouseEvent* e) const;
    void makeCanvasContextCurrent();

    // Tear-down
    template <typename Component> Component* own(Component* component);
    void deleteGLObjects();
    void deleteComponents();
    void deleteHandedOutObjects();

    // Menu handlers
    void toggleOverlay(bool checked);
    void showOverlayStateInMenu();
    void saveModel();
    // Both return whether what they keep is saved now.
    bool saveInstances();
    bool exportRulesToChosenFolder();
    void loadModelFile();
    void importProteinColors();
    void exportRules();
    void exportImage();
    QImage onBackground(const QImage& picture) const;
    void exportProteinColors();

    ScreenSpaceEffects* effects = nullptr;
    MoleculeRenderer* moleculeRenderer = nullptr;
    SceneGraph* sceneGraph = nullptr;
    SmoothCamera* camera = nullptr;
    SceneManager* sceneManager = nullptr;
    SelectionsManager* selectionsManager = nullptr;
    ElementsLibrary* elementsLibrary = nullptr;
    RulesManager* rulesManager = nullptr;
    TextRenderer* textRenderer = nullptr;
    CurveGenerator* curveGenerator = nullptr;
    QOpenGLFramebufferObject* displayedFbo = nullptr;
    QString displayedFboName;
    int displayedAttachment = 0;
    QVector4D pixelValue;
    QLabel* mousePositionLabel = nullptr;
    QLabel* pixelValueLabel = nullptr;
    QLabel* fpsLabel = nullptr;
    // Docked by the host, whose dock may delete it before the scene goes.
    QPointer<Editor> editor;
    // The "ImGui" entry handed to the host, which owns and may delete it.
    QPointer<MenuAction> overlayAction;
    // The layers' depth textures; `depthTextures` lists their names for the passes that take an array.
    std::array<GLName, 4> depthTextureOwners;
    unsigned int depthTextures[4] = {0, 0, 0, 0};
    GLName combinedDepthTexture;
    QMatrix4x4 modelViewMatrix;
    QPoint mousePosition;
    bool mouseButtonHeld = false;
    bool rightButtonHeld = false;
    // The left button went down on a transform handle: until its release the drag belongs to the
    // handle and the camera does not turn.
    bool handleDragHeld = false;
    float lastFrameTime = 0.0f;
    QOpenGLBuffer gridBuffer;
    QOpenGLFramebufferObject* maxDepthFbo = nullptr;
    // Pixels read for the status bar and for hovering while a button is held: queued on one
    // frame, taken on the next.
    DeferredPixelRead* pixelUnderMouse = nullptr;
    DeferredPixelRead* hoveredSkeletonRead = nullptr;
    DeferredPixelRead* hoveredInstanceRead = nullptr;
    ImGuiWrapper* imgui = nullptr;
    QVector4D backgroundColor;
    QOpenGLBuffer* axesVertexBuffer = nullptr;
    QOpenGLBuffer* axesIndexBuffer = nullptr;
    QOpenGLBuffer* scaleBarVertexBuffer = nullptr;
    QOpenGLBuffer* scaleBarIndexBuffer = nullptr;
    QString scaleBarText;
    int frameTime = 0;
    int presetBlendStart = -1;
    GuiHelper* guiHelper = nullptr;

    // Beyond the members above: the projection of the latest frame, the size the depth textures
    // were last given storage for, the logged planes, the max-depth switch and the menu's dialogs.
    QMatrix4x4 projectionMatrix;
    // The planes last handed to the molecule renderer (negative before the first frame).
    float loggedNearPlane = -1.0f;
    float loggedFarPlane = -1.0f;
    bool maxDepthPassEnabled = false;
    MenuDialogs menuDialogs;
    QStatusBar* statusBar = nullptr;
    // The forms and menu actions handed to the host; those the host has not deleted go with the scene.
    QList<QPointer<QObject>> handedOut;
};

// The scene is the Qt parent of every component it makes, so nothing it made can outlive it.
template <typename Component> Component* Kestrow::own(Component* component)
{
    component->setParent(this);
    return component;
}
