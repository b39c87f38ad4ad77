#pragma once

// The selection of the modeling scene: the ordered list of picked elements (protein instances and
// skeletal models) and every operation on it, the picking and click rule, the transform handles,
// the measurements, the protein type colours and the per-type side masks. It is the overlay layer
// "selections" and the command receiver "selections".
//   - construction
//   - commands and selection text
//   - selection operations
//   - picking, input and handles
//   - measurements and layer hooks
//   - colours and type visibility
//   - panels
//   - pruning of removed elements

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"
#include "plugins/views/MViewLayer.h"

#include <QHash>
#include <QList>
#include <QMatrix4x4>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector3D>
#include <QVector4D>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class ElementsLibrary;
class GizmoKit;
class Measurement;
class ProteinRenderer;
class QKeyEvent;
class QOpenGLFramebufferObject;
class QMouseEvent;
class RulesManager;
class SceneRuleElement;
class SelectionBackend;
class SelectionsWidget;
class SmoothCamera;
class Tavrin;
class TextRenderer;
class VisibilityWidget;

class SelectionsManager : public MViewLayer, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    // Milliseconds since the epoch; the click rule reads the time through it.
    using Clock = std::function<qint64()>;

    static constexpr qint64 clickTimeLimitMs = 500;
    static constexpr float boundingSphereRadiusStep = 0.0001f;
    static constexpr float minBoundingSphereRadius = 0.0001f;
    static constexpr float maxBoundingSphereRadius = 0.5f;
    static constexpr float maxTransparency = 0.99f;

    // construction. A null gizmo kit makes the manager use a TransformGizmo of its own; a kit
    // passed in stays the caller's.
    SelectionsManager(Tavrin* core, ProteinRenderer* proteinRenderer, RulesManager* rulesManager,
                      ElementsLibrary* elementsLibrary, SmoothCamera* camera, TextRenderer* textRenderer,
                      GizmoKit* gizmoKit = nullptr);
    SelectionsManager(Tavrin* core, ProteinRenderer* proteinRenderer, std::unique_ptr<SelectionBackend> backend,
                      SmoothCamera* camera, TextRenderer* textRenderer, GizmoKit* gizmoKit = nullptr);
    ~SelectionsManager() override;

    // commands and selection text
    QVariant processCommand(const Command& command) override;
    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;
    QString getSelectionString(const QList<SceneRuleElement*>& elements) const;
    QString getSelectionString(SceneRuleElement* element) const;
    QList<SceneRuleElement*> parseSelectionString(const QString& text) const;
    static QVector3D parseCoordinates(const QString& text);

    // selection operations
    void selectElements(QList<SceneRuleElement*> elements);
    const QList<SceneRuleElement*>& getSelectedElements() const { return selectedElements; }
    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }
    RulesManager* getRulesManager() const;
    GizmoKit* getGizmoKit() const { return gizmoKit; }
    int getGizmoOperation() const { return gizmoOperation; }
    int getGizmoMode() const { return gizmoMode; }
    void setPosition(QVector3D position);
    void setRotation(QVector3D eulerAnglesDegrees);
    void setTransparency(float transparency);
    void resetPosition();
    void resetRotation();
    void alignSelected(int axis);
    void rotateNormalTo(int axis, int sign);
    void selectTypeId(int typeId);
    void copySelected();
    void deleteSelected();

    // picking, input and handles
    void keyPressEvent(QKeyEvent* event);
    void keyReleaseEvent(QKeyEvent* event);
    void mousePressEvent(QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event);
    void mouseReleaseEvent(QMouseEvent* event);
    void setMousePosition(QPoint position);
    // True when a press at this point (pixels, origin top left) would take a transform handle.
    bool isHandleAt(QPoint position) const;
    int getHoveredSkeletonId();
    // The block of the modeling layer's id attachment that picking reads around the cursor.
    QRect skeletonPickArea(const QOpenGLFramebufferObject* frameBuffer) const;
    void setHoveredElement(int proteinInstanceId, int skeletonId);
    SceneRuleElement* getHoveredElement() const { return hoveredElement; }
    void setClock(Clock clock);
    void render() override;
    void manipulateMatrix(const float* view, const float* projection, float* matrix);
    void manipulateElements(QSet<SceneRuleElement*> elements, const float* view, const float* projection);
    void manipulateBoundingSphere(SceneRuleElement* element, const float* view, const float* projection);
    void updateBoundingSphereRadius(float step);

    // measurements and layer hooks
    void measureDistance();
    void measureAngle();
    void clearMeasurements();
    void testLeastSquares();
    int getMeasurementCount() const { return measurements.size(); }
    QVector3D getLeastSquaresCentre() const { return leastSquaresCentre; }
    QVector3D getLeastSquaresDirection() const { return leastSquaresDirection; }
    void renderLayerLinesBuffer(QVector<float>& data) override;
    void renderLayerTrianglesBuffer(QVector<float>& data) override;
    void renderText(QVector<QVector3D>& positions, QVector<QString>& texts) override;

    // colours and type visibility
    void saveColors(const QString& path);
    void loadColors(const QString& path);
    void setCustomColor(int typeId, QVector4D color);
    void setTypeVisibility(int typeId, int mask, bool invert);
    void updateTypeVisibility(int typeId, bool invert);
    // Several types at once: one pass over the instances and one upload.
    void setTypesVisibility(const QMap<int, int>& masks, const QMap<int, bool>& inverts);
    int getTypeVisibility(int typeId) const { return typeVisibility.value(typeId, 0); }

    // panels, made on the panel side (panels/SelectionsManagerPanels.cpp) and fed through the
    // signals below
    void createWidget();
    void createVisibilityWidget();
    SelectionsWidget* getSelectionsWidget() const { return selectionsWidget; }
    VisibilityWidget* getVisibilityWidget() const { return visibilityWidget; }

public slots:
    // pruning of removed elements: the rules engine announces removals before deleting.
    void forgetElements(const QSet<SceneRuleElement*>& removed);
    void forgetAllElements();

signals:
    QVariant sendCommand(const Command& command) override;
    // The mean position and orientation (Euler angles in degrees) of the selection, each frame
    // while something is selected and the selections panel exists.
    void selectionPoseChanged(QVector3D position, QVector3D eulerAngles);
    // The colours a colour file gave, by protein type id.
    void customColorsLoaded(QMap<int, QVector4D> colors);
    // What a save wrote or a colour file gave, or why a colour file changed nothing; the scene
    // shows it in the status bar (the log has it too).
    void userMessage(QString message);

private:
    void initialise();
    using KeyHandler = void (*)(SelectionsManager&, const QVariant&);
    using KeyReader = QVariant (*)(const SelectionsManager&);
    struct Key
    {
        CommandValueKind kind;
        KeyHandler handle = nullptr;
        // What "get" answers for a key of "set".
        KeyReader read = nullptr;
    };
    static const QHash<QString, Key>& setKeys();
    QVariant answerGet(const QMap<QString, QVariant>& keys) const;
    QVariant selectionPositionText() const;
    QVariant selectionRotationText() const;
    QVariant selectionTransparencyText() const;
    static const QHash<QString, Key>& actionKeys();
    void applyTypedPose(const QString& key, const QString& text);
    void deselect(const QVariant& value);
    void sendSelectionCommand(const QString& verb, const QString& key, const QVariant& value);
    void highlightSelection();
    void feedSelectionsPanel();
    void showHandles();
    void addMeasurement(Measurement* measurement, const QList<SceneRuleElement*>& elements);
    void applyHandleScale(SceneRuleElement* element, const QMatrix4x4& manipulated);
    // The collision structure files elements by their bounding spheres: every move, turn or
    // sphere change made here must re-file the elements it touched.
    void refileElements(const QList<SceneRuleElement*>& elements);
    std::vector<int> selectedProteinIds() const;
    int ingredientCount() const;
    bool isReferenceElement(SceneRuleElement* element) const;
    void applyTypeVisibility(const QMap<int, bool>& inverts);
    // What a file operation did: a debug line in the log and userMessage.
    void tellDone(const QString& message);
    // Why a file operation changed nothing: a warning in the log and userMessage.
    void tellUser(const QString& message);

    ProteinRenderer* proteinRenderer;
    std::unique_ptr<SelectionBackend> backend;
    SmoothCamera* camera;
    bool enabled = true;
    qint64 pressTime = 0;
    // The last press landed on a transform handle: its release ends a drag and selects nothing.
    bool pressOnHandle = false;
    QPoint mousePosition;
    SceneRuleElement* hoveredElement = nullptr;
    QList<SceneRuleElement*> selectedElements;
    bool ctrlPressed = false;
    QMap<int, int> typeVisibility;
    std::array<QVector4D, 25> pickBuffer{};
    int gizmoOperation = 0;
    int gizmoMode = 1;
    SelectionsWidget* selectionsWidget = nullptr;
    VisibilityWidget* visibilityWidget = nullptr;
    QSet<Measurement*> measurements;
    QVector3D leastSquaresCentre;
    QVector3D leastSquaresDirection;

    GizmoKit* gizmoKit = nullptr;
    std::unique_ptr<GizmoKit> ownGizmoKit;
    Clock clock;
    // The elements each measurement refers to, so that it goes before any of them is deleted.
    QMap<Measurement*, QList<SceneRuleElement*>> measuredElements;
    // Scale drag of a single element: the scale at the drag's start, which the handle's factor multiplies.
    bool scaleDragActive = false;
    QVector3D dragStartScale{1.0f, 1.0f, 1.0f};
    // Instance ids last sent to the renderer's highlight, so that an unchanged selection uploads nothing.
    std::vector<int> highlightedIds;
};
