// Sections:
//   - construction
//   - commands
//   - selection text
//   - selection operations
//   - picking and input
//   - per-frame work and handles
//   - measurements and layer hooks
//   - colours and type visibility
//   - panels
//   - pruning of removed elements

#include "selection/SelectionsManager.h"

#include "core/FileSaver.h"
#include "core/InputFile.h"
#include "core/MathHelper.h"
#include "core/Tavrin.h"
#include "gizmo/GizmoKit.h"
#include "gizmo/TransformGizmo.h"
#include "modeling/DisplayUnits.h"
#include "modeling/LayerGeometry.h"
#include "modeling/SceneReach.h"
#include "modeling/SceneRuleElement.h"
#include "modeling/measurements/AngleMeasurement.h"
#include "modeling/measurements/LengthMeasurement.h"
#include "modeling/measurements/Measurement.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "selection/RulesManagerBackend.h"
#include "selection/SelectionBackend.h"
#include "selection/SelectionHelpers.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QTextStream>
#include <algorithm>
#include <cstring>

#include "imgui.h"

namespace {

// The one name the layer goes by: commands addressed to another non-empty receiver are ignored,
// the shader program is registered under it, getName returns it and every command this layer sends
// names it as receiver.
const QString receiverName = QStringLiteral("selections");
const QString proteinsPrefix = QStringLiteral("proteins:");
const QString modelsPrefix = QStringLiteral("models:");
// Type masks for element lookups; parseSelectionString combines them with | so that a model brings
// in both its protein and its model descendants.
constexpr int proteinMask = SceneRuleElement::proteinInstanceType;
constexpr int modelMask = SceneRuleElement::skeletalModelType;
// Side of the square block of pixels read around the cursor for skeleton picking, 5 by 5 pixels,
// whose most frequent id names the hovered skeleton.
constexpr int pickBlockSize = 5;
// The block's lower-left corner lies this many pixels left of and below the cursor.
constexpr int pickBlockOffset = 3;

// Count with the plural made by hand: 1 gives "1 protein type", 0 or 3 give "0 protein types" and
// "3 protein types".
QString proteinTypesText(int count)
{
    return QStringLiteral("%1 protein type%2").arg(count).arg(count == 1 ? "" : "s");
}

bool isProtein(const SceneRuleElement* element)
{
    return element->getType() == SceneRuleElement::proteinInstanceType;
}

bool isModel(const SceneRuleElement* element)
{
    return element->getType() == SceneRuleElement::skeletalModelType;
}

// QMatrix4x4 keeps its 16 floats in column-major order, which is the order the gizmo kit reads and
// writes, so a plain copy is enough; values must point to at least 16 floats.
QMatrix4x4 matrixFromColumnMajor(const float* values)
{
    QMatrix4x4 matrix;
    std::memcpy(matrix.data(), values, 16 * sizeof(float));
    return matrix;
}

// The rotation of the upper-left 3x3 block with any scale taken off its columns.
QQuaternion rotationOf(const QMatrix4x4& matrix)
{
    QMatrix3x3 block;
    for (int column = 0; column < 3; ++column) {
        // Normalising each column removes the scale a handle drag put on it, e.g. a column (2, 0,
        // 0) becomes (1, 0, 0), so fromRotationMatrix is given a rotation block.
        const QVector3D axis = matrix.column(column).toVector3D().normalized();
        for (int row = 0; row < 3; ++row)
            block(row, column) = axis[row];
    }
    return QQuaternion::fromRotationMatrix(block).normalized();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// construction

SelectionsManager::SelectionsManager(Tavrin* core, ProteinRenderer* proteinRenderer, RulesManager* rulesManager,
                                     ElementsLibrary* elementsLibrary, SmoothCamera* camera, TextRenderer* textRenderer,
                                     GizmoKit* gizmoKit)
    : SelectionsManager(core, proteinRenderer, std::make_unique<RulesManagerBackend>(rulesManager, elementsLibrary),
                        camera, textRenderer, gizmoKit)
{
    // The engine announces removals before it deletes, so no pointer held here outlives its element.
    connect(rulesManager, &RulesManager::elementsRemoved, this, &SelectionsManager::forgetElements);
    // A cleared scene drops every held pointer at once instead of element by element.
    connect(rulesManager, &RulesManager::sceneCleared, this, &SelectionsManager::forgetAllElements);
}

// Takes any SelectionBackend; only the public constructor above wraps the rules engine in one and
// connects the removal signals, this one connects none.
SelectionsManager::SelectionsManager(Tavrin* core, ProteinRenderer* proteinRenderer,
                                     std::unique_ptr<SelectionBackend> backend, SmoothCamera* camera,
                                     TextRenderer* textRenderer, GizmoKit* gizmoKit)
    : MViewLayer(core, receiverName, textRenderer)
    , proteinRenderer(proteinRenderer)
    , backend(std::move(backend))
    , camera(camera)
    , gizmoKit(gizmoKit)
    , clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    initialise();
}

SelectionsManager::~SelectionsManager()
{
    // The layer owns every Measurement made by measureDistance and measureAngle; forgetElements
    // and clearMeasurements delete them earlier.
    qDeleteAll(measurements);
}

void SelectionsManager::initialise()
{
    lineWidth = 4.0f;
    drawTriangles = true;
    // Without a kit passed in, the layer makes and owns a TransformGizmo; gizmoKit then points
    // into ownGizmoKit, so every later use goes through the same pointer either way.
    if (!gizmoKit) {
        ownGizmoKit = std::make_unique<TransformGizmo>();
        gizmoKit = ownGizmoKit.get();
    }
    // The backend is handed the address of the selection list itself, not its current contents.
    backend->setSelectedElements(&selectedElements);
    // The layer draws its lines and triangles like the rules engine's layer, with a program of its
    // own name (a no-op once it exists).
    core->addShader(receiverName, QStringLiteral("modeling/modeling.vs"), QStringLiteral("modeling/modeling.fs"));
    // Each ingredient type starts with side mask 0; this only records the mask, nothing is applied
    // to the instances until a visibility call.
    for (int typeId : backend->getIngredientTypeIds())
        typeVisibility.insert(typeId, 0);
}

QString SelectionsManager::getName()
{
    return receiverName;
}

RulesManager* SelectionsManager::getRulesManager() const
{
    return backend->rulesManager();
}

void SelectionsManager::setClock(Clock value)
{
    clock = std::move(value);
}

// ---------------------------------------------------------------------------------------------
// commands

QVariant SelectionsManager::processCommand(const Command& command)
{
    // A "list" command is never answered here, whatever its receiver.
    if (command.command == QLatin1String("list"))
        return QVariant();
    // An empty receiver reaches every layer, so it is handled here too.
    if (!command.receiver.isEmpty() && command.receiver != receiverName)
        return QVariant();
    if (command.command == QLatin1String("get"))
        return answerGet(command.args);
    // Only "get", "set" and "action" do anything; any other verb returns an empty QVariant.
    const bool isSet = command.command == QLatin1String("set");
    if (!isSet && command.command != QLatin1String("action"))
        return QVariant();
    // The argument map is ordered by key, so "position" is applied before "rotation".
    const QHash<QString, Key>& keys = isSet ? setKeys() : actionKeys();
    // Every key of the command is looked up; unknown keys are skipped, so one command can carry
    // several settings or operations, each run in key order.
    for (auto it = command.args.cbegin(); it != command.args.cend(); ++it) {
        const auto key = keys.constFind(it.key());
        if (key != keys.constEnd())
            key->handle(*this, it.value());
    }
    return QVariant();
}

// The keys of "set", the kind of value each takes, what it changes and what "get" answers; any
// other key is ignored.
const QHash<QString, SelectionsManager::Key>& SelectionsManager::setKeys()
{
    using M = SelectionsManager;
    // The list positions are the stored numbers: gizmoMode 0 is "local" and 1 "global";
    // gizmoOperation 0, 1 and 2 are translation, rotation and scale. A stored number outside a
    // list is answered with its last word.
    static const QStringList modes = {"local", "global"};
    static const QStringList operations = {"translation", "rotation", "scale"};
    // Read leniently, an unknown word would put the handles in scale or global mode.
    static const CommandValueKind coordinates = CommandValueKind::choice(modes);
    static const CommandValueKind transforms = CommandValueKind::choice(operations);
    // Positions and rotations are checked, with their own message, where they are read.
    static const CommandValueKind pose = CommandValueKind::text();
    // Built once and shared by every manager; each handler receives the manager it works on.
    static const QHash<QString, Key> table = {
        {"enable",
         {CommandValueKind::toggle(), [](M& m, const QVariant& v) { m.setEnabled(v.toBool()); },
          [](const M& m) { return QVariant(m.enabled); }}},
        {"position",
         {pose, [](M& m, const QVariant& v) { m.applyTypedPose(QStringLiteral("position"), v.toString()); },
          [](const M& m) { return m.selectionPositionText(); }}},
        {"rotation",
         {pose, [](M& m, const QVariant& v) { m.applyTypedPose(QStringLiteral("rotation"), v.toString()); },
          [](const M& m) { return m.selectionRotationText(); }}},
        {"coordinates",
         {coordinates, [](M& m, const QVariant& v) { m.gizmoMode = v.toString() == QLatin1String("local") ? 0 : 1; },
          [](const M& m) { return QVariant(modes.value(m.gizmoMode, modes.last())); }}},
        {"transform",
         {transforms,
          [](M& m, const QVariant& v) {
              const QString text = v.toString();
              // Any text other than the first two words gives 2, the scale operation.
              m.gizmoOperation = text == QLatin1String("translation") ? 0 : text == QLatin1String("rotation") ? 1 : 2;
          },
          [](const M& m) { return QVariant(operations.value(m.gizmoOperation, operations.last())); }}},
        {"transparency",
         {CommandValueKind::number(), [](M& m, const QVariant& v) { m.setTransparency(v.toFloat() / 100.0f); },
          [](const M& m) { return m.selectionTransparencyText(); }}},
    };
    return table;
}

// Only the first key, in the map's key order, that "set" knows is answered; a "get" naming
// "enable" and "position" answers "enable" alone.
QVariant SelectionsManager::answerGet(const QMap<QString, QVariant>& keys) const
{
    for (auto key = keys.constBegin(); key != keys.constEnd(); ++key) {
        const auto found = setKeys().constFind(key.key());
        if (found != setKeys().constEnd())
            return found->read(*this);
    }
    return QVariant();
}

// The centre of the selection in display units, as the selections panel shows it; the origin for
// an empty selection, whose "set" moves nothing. "set" puts every selected element there, so for
// elements at different places no answer can stand for all of them.
QVariant SelectionsManager::selectionPositionText() const
{
    QVector3D positionSum;
    for (const SceneRuleElement* element : selectedElements)
        positionSum += element->getPosition();
    // The mean of the positions: elements at (0, 0, 0) and (2, 4, 6) give (1, 2, 3).
    const QVector3D centre = selectedElements.isEmpty() ? QVector3D() : positionSum / float(selectedElements.size());
    // The shown text is in display units while the check that picks the digits compares against
    // the scene-unit centre, turning the typed number back with fromDisplayUnits.
    return coordinatesText(toDisplayUnits(centre), centre, [](float shown) { return fromDisplayUnits(shown); });
}

// Euler angles in degrees of the selection's mean rotation, as the selections panel shows them.
// "set" rebuilds the rotation from the angles, which no digits do exactly: an answer typed back
// turns the selection by less than its sixth digit.
QVariant SelectionsManager::selectionRotationText() const
{
    QVector4D rotationSum;
    for (const SceneRuleElement* element : selectedElements)
        rotationSum += element->getRotation().toVector4D();
    return coordinatesText(selectedElements.isEmpty() ? QVector3D()
                                                      : QQuaternion(rotationSum).normalized().toEulerAngles());
}

// In percent, as "set" takes it, of the first selected protein; 0 when none is selected.
QVariant SelectionsManager::selectionTransparencyText() const
{
    const std::vector<int> ids = selectedProteinIds();
    // Transparency lives in z of the instance info, between 0 and maxTransparency.
    const float transparency = ids.empty() ? 0.0f : proteinRenderer->getProteinInstanceInfo(ids.front()).z();
    // Shown in percent: a stored 0.25 is answered "25", and the digits are chosen so that "25"
    // divided by 100 gives the stored float again.
    return numberText(transparency * 100.0f, transparency, [](float shown) { return shown / 100.0f; });
}

// A typed position or rotation that is not three finite numbers, or a position beyond the scene's
// reach, leaves the selection where it is: read leniently it would move to the origin or to where
// nothing can be placed, drawn or saved.
void SelectionsManager::applyTypedPose(const QString& key, const QString& text)
{
    QVector3D typed;
    QString problem = readTypedCoordinates(text, &typed);
    const bool isPosition = key == QLatin1String("position");
    // Converted before the check so that the reach is tested in scene units, not in the units the
    // user typed.
    const QVector3D scenePosition = fromDisplayUnits(typed);
    for (int axis = 0; isPosition && problem.isEmpty() && axis < 3; ++axis) {
        // Each axis is tested in turn and only the first one out of reach is reported; "xyz"[axis]
        // gives the letter of that axis.
        if (!SceneReach::holds(double(scenePosition[axis])))
            problem = QStringLiteral("%1 lies %2 scene units out, beyond the scene's reach of %3")
                          .arg(QLatin1Char("xyz"[axis]))
                          .arg(double(scenePosition[axis]))
                          .arg(SceneReach::largest, 0, 'f', 0);
    }
    // Both a text that cannot be read and a position out of reach end here, with the command and
    // the text quoted in the warning.
    if (!problem.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Selection: set %1 \"%2\": %3; the selection stays as it is")
                                    .arg(key, text, problem);
        return;
    }
    // Positions are set in scene units; rotations keep the typed Euler angles in degrees.
    if (isPosition)
        setPosition(scenePosition);
    else
        setRotation(typed);
}

// The keys of "action", the kind of value each takes and the operation each runs; any other key
// is ignored. Most take no value: any text does.
const QHash<QString, SelectionsManager::Key>& SelectionsManager::actionKeys()
{
    using M = SelectionsManager;
    // Every action takes text except selectTypeId, which takes a number.
    static const CommandValueKind text = CommandValueKind::text();
    static const QHash<QString, Key> table = {
        {"select", {text, [](M& m, const QVariant& v) { m.selectElements(m.parseSelectionString(v.toString())); }}},
        {"add",
         {text,
          [](M& m, const QVariant& v) {
              // The newly named elements are appended after the current ones; parseSelectionString
              // drops repeats only within the new text.
              m.selectElements(m.selectedElements + m.parseSelectionString(v.toString()));
          }}},
        {"deselect", {text, [](M& m, const QVariant& v) { m.deselect(v); }}},
        {"clearScene",
         {text,
          [](M& m, const QVariant&) {
              // The held pointers are dropped right after the scene is cleared; when sceneCleared
              // also arrives, forgetAllElements only clears lists that are already empty.
              m.backend->clearScene();
              m.forgetAllElements();
          }}},
        {"removeSelected", {text, [](M& m, const QVariant&) { m.deleteSelected(); }}},
        {"copySelected", {text, [](M& m, const QVariant&) { m.copySelected(); }}},
        {"resetPosition", {text, [](M& m, const QVariant&) { m.resetPosition(); }}},
        {"resetRotation", {text, [](M& m, const QVariant&) { m.resetRotation(); }}},
        {"alignX", {text, [](M& m, const QVariant&) { m.alignSelected(0); }}},
        {"alignY", {text, [](M& m, const QVariant&) { m.alignSelected(1); }}},
        {"alignZ", {text, [](M& m, const QVariant&) { m.alignSelected(2); }}},
        {"normPosX", {text, [](M& m, const QVariant&) { m.rotateNormalTo(0, 1); }}},
        {"normNegX", {text, [](M& m, const QVariant&) { m.rotateNormalTo(0, -1); }}},
        {"normPosY", {text, [](M& m, const QVariant&) { m.rotateNormalTo(1, 1); }}},
        {"normNegY", {text, [](M& m, const QVariant&) { m.rotateNormalTo(1, -1); }}},
        {"normPosZ", {text, [](M& m, const QVariant&) { m.rotateNormalTo(2, 1); }}},
        {"normNegZ", {text, [](M& m, const QVariant&) { m.rotateNormalTo(2, -1); }}},
        {"measureDistance", {text, [](M& m, const QVariant&) { m.measureDistance(); }}},
        {"measureAngle", {text, [](M& m, const QVariant&) { m.measureAngle(); }}},
        {"clearMeasurements", {text, [](M& m, const QVariant&) { m.clearMeasurements(); }}},
        {"testLeastSquares", {text, [](M& m, const QVariant&) { m.testLeastSquares(); }}},
        {"selectTypeId", {CommandValueKind::number(), [](M& m, const QVariant& v) { m.selectTypeId(v.toInt()); }}},
        {"saveColors", {text, [](M& m, const QVariant& v) { m.saveColors(v.toString()); }}},
        {"loadColors", {text, [](M& m, const QVariant& v) { m.loadColors(v.toString()); }}},
    };
    return table;
}

bool SelectionsManager::acceptsKey(const QString& verb, const QString& key)
{
    // "get" answers exactly the keys "set" takes, so both share one table.
    if (verb == QLatin1String("set") || verb == QLatin1String("get"))
        return setKeys().contains(key);
    return verb == QLatin1String("action") && actionKeys().contains(key);
}

QStringList SelectionsManager::settingKeys()
{
    return setKeys().keys();
}

CommandValueKind SelectionsManager::valueKind(const QString& verb, const QString& key)
{
    // Any verb other than "set" is looked up among the actions; an unknown key gives the kind of a
    // default Key.
    if (verb == QLatin1String("set"))
        return setKeys().value(key).kind;
    return actionKeys().value(key).kind;
}

void SelectionsManager::deselect(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    // Only "*" (what a click on empty space sends) or no value clears everything; a text naming
    // elements that do not exist removes nothing.
    if (text.isEmpty() || text == QLatin1String("*")) {
        selectElements({});
        return;
    }
    // Only elements named by the text are dropped; the order of the rest is kept.
    const QList<SceneRuleElement*> named = parseSelectionString(text);
    const QSet<SceneRuleElement*> removed(named.cbegin(), named.cend());
    QList<SceneRuleElement*> remaining;
    for (SceneRuleElement* element : selectedElements)
        if (!removed.contains(element))
            remaining.append(element);
    selectElements(remaining);
}

void SelectionsManager::sendSelectionCommand(const QString& verb, const QString& key, const QVariant& value)
{
    // Input never changes the selection directly: it sends a command naming this layer as both
    // sender and receiver.
    emit sendCommand(Command(static_cast<ICommand*>(this), verb, receiverName, key, value));
}

// ---------------------------------------------------------------------------------------------
// selection text

QString SelectionsManager::getSelectionString(const QList<SceneRuleElement*>& elements) const
{
    QStringList proteinIds;
    QStringList modelIds;
    for (SceneRuleElement* element : elements) {
        // Only proteins and skeletal models are written; elements of any other type are left out
        // of the text.
        if (isProtein(element))
            proteinIds << QString::number(element->getId());
        else if (isModel(element))
            modelIds << QString::number(element->getId());
    }
    // For proteins 3 and 7 and model 2 the text is "proteins:3,7;models:2"; an empty list, or one
    // with neither kind, gives an empty text.
    QString text;
    if (!proteinIds.isEmpty())
        text = proteinsPrefix + proteinIds.join(QLatin1Char(','));
    if (!modelIds.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char(';');
        text += modelsPrefix + modelIds.join(QLatin1Char(','));
    }
    return text;
}

QString SelectionsManager::getSelectionString(SceneRuleElement* element) const
{
    return getSelectionString(QList<SceneRuleElement*>{element});
}

QList<SceneRuleElement*> SelectionsManager::parseSelectionString(const QString& text) const
{
    QList<SceneRuleElement*> result;
    // Membership is kept in a set: a selection text may name tens of thousands of instances.
    QSet<SceneRuleElement*> found;
    QStringList skippedPieces;
    // Lowered first, so "Proteins:" matches the prefix as well.
    const QStringList parts = text.toLower().split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (QString part : parts) {
        const bool proteins = part.startsWith(proteinsPrefix);
        // Parts without one of the two prefixes are ignored without a warning.
        if (!proteins && !part.startsWith(modelsPrefix))
            continue;
        part.remove(proteins ? proteinsPrefix : modelsPrefix);
        for (const QString& piece : part.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
            bool isNumber = false;
            // An empty piece, as in "proteins:" or "proteins:1,,2", is looked up as id 0 and is
            // not reported as skipped.
            const int id = piece.isEmpty() ? 0 : piece.toInt(&isNumber);
            if (!piece.isEmpty() && !isNumber) {
                skippedPieces << piece;
                continue;
            }
            // Ids that name no element of the prefix's kind yield nothing.
            SceneRuleElement* element = backend->getElement(id, proteins ? proteinMask : modelMask);
            // A reference instance stands for its ingredient; selecting it by text would let a
            // following remove delete the ingredient's template.
            if (!element || found.contains(element) || isReferenceElement(element))
                continue;
            found.insert(element);
            // Proteins are added themselves; a model is marked found but only its protein and
            // model descendants go into the result.
            if (proteins) {
                result.append(element);
                continue;
            }
            const QSet<SceneRuleElement*> descendants = element->getChildren(proteinMask | modelMask);
            result.append(descendants.values());
            // Marking the descendants found keeps them from being added twice when another model
            // or a protein id names them again.
            found.unite(descendants);
        }
    }
    // One warning for the whole text, quoting at most 40 characters of the first bad piece;
    // "proteins:4,x,4" selects protein 4 once and reports "x".
    if (!skippedPieces.isEmpty())
        qWarning().noquote() << QStringLiteral("Selection text: skipped %1 piece(s) that are not element ids, first '%2'")
                                    .arg(skippedPieces.size())
                                    .arg(skippedPieces.first().left(40));
    return result;
}

QVector3D SelectionsManager::parseCoordinates(const QString& text)
{
    QVector3D result;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::KeepEmptyParts)) {
        const QStringList pieces = part.split(QLatin1Char('='), Qt::KeepEmptyParts);
        // Parts without "=" are skipped; in "x=1=2" only the "1" is read.
        if (pieces.size() < 2)
            continue;
        const QString axis = pieces[0].toLower();
        // A number that does not parse reads as 0, and a component no part names stays 0.
        const float value = pieces[1].toFloat();
        if (axis == QLatin1String("x"))
            result.setX(value);
        else if (axis == QLatin1String("y"))
            result.setY(value);
        else if (axis == QLatin1String("z"))
            result.setZ(value);
    }
    return result;
}

bool SelectionsManager::isReferenceElement(SceneRuleElement* element) const
{
    // An element is the reference when the backend returns it as the reference of its protein
    // type; models never are.
    return isProtein(element) && backend->getReferenceByType(element->getProteinTypeId()) == element;
}

// ---------------------------------------------------------------------------------------------
// selection operations

void SelectionsManager::selectElements(QList<SceneRuleElement*> elements)
{
    selectedElements = elements;
    // An empty selection clears the highlight here, since render stops before highlightSelection
    // when nothing is selected; clearing highlightedIds makes the next selection upload its
    // highlight again.
    if (selectedElements.isEmpty()) {
        proteinRenderer->unhighlightAll(true);
        highlightedIds.clear();
    }
    // The backend is told after the list is replaced, so it reads the new selection.
    backend->updateSelection();
}

// Switching selection off clears everything that shows it: the highlight on the GPU, and, through
// the engine, the element tree, the rules panel and its role marks.
void SelectionsManager::setEnabled(bool on)
{
    enabled = on;
    if (on)
        return;
    // The hovered element is dropped too, so no click after re-enabling acts on a stale hover.
    hoveredElement = nullptr;
    selectElements({});
}

void SelectionsManager::setPosition(QVector3D position)
{
    for (int i = 0; i < selectedElements.size(); ++i)
        selectedElements[i]->setPosition(position, i == selectedElements.size() - 1);
    // Moved elements are handed to the backend so it files them at their new place.
    refileElements(selectedElements);
}

void SelectionsManager::setRotation(QVector3D eulerAnglesDegrees)
{
    // fromEulerAngles takes degrees, the unit the selections panel and "get rotation" show.
    const QQuaternion rotation = QQuaternion::fromEulerAngles(eulerAnglesDegrees).normalized();
    for (int i = 0; i < selectedElements.size(); ++i)
        selectedElements[i]->setRotation(rotation, i == selectedElements.size() - 1);
    refileElements(selectedElements);
}

void SelectionsManager::resetPosition()
{
    setPosition(QVector3D());
}

void SelectionsManager::resetRotation()
{
    for (int i = 0; i < selectedElements.size(); ++i)
        selectedElements[i]->setRotation(QQuaternion(), i == selectedElements.size() - 1);
    refileElements(selectedElements);
}

std::vector<int> SelectionsManager::selectedProteinIds() const
{
    std::vector<int> ids;
    for (SceneRuleElement* element : selectedElements)
        if (isProtein(element))
            ids.push_back(element->getId());
    return ids;
}

void SelectionsManager::setTransparency(float transparency)
{
    // 1 and above is the culling's "hidden" value; transparency stops just short of it.
    const float value = std::clamp(transparency, 0.0f, maxTransparency);
    const std::vector<int> ids = selectedProteinIds();
    for (size_t i = 0; i < ids.size(); ++i) {
        QVector4D info = proteinRenderer->getProteinInstanceInfo(ids[i]);
        info.setZ(value);
        // The renderer is told to finish only after the last selected protein.
        proteinRenderer->setProteinInstanceInfos(ids[i], info, i + 1 == ids.size());
    }
}

void SelectionsManager::alignSelected(int axis)
{
    // The first selected element is the reference and stays; fewer than two elements or an axis
    // outside 0 to 2 do nothing.
    if (selectedElements.size() < 2 || axis < 0 || axis > 2)
        return;
    const QVector3D reference = selectedElements.first()->getPosition();
    QList<SceneRuleElement*> proteins;
    // Only proteins after the first are moved, through the renderer; models keep their place.
    for (int i = 1; i < selectedElements.size(); ++i)
        if (isProtein(selectedElements[i]))
            proteins << selectedElements[i];
    for (int i = 0; i < proteins.size(); ++i) {
        QVector3D position = proteins[i]->getPosition();
        // Along axis 1 with the reference at y = 5, a protein at (1, 2, 3) goes to (1, 5, 3).
        position[axis] = reference[axis];
        proteinRenderer->setProteinInstancePosition(proteins[i]->getId(), position, i == proteins.size() - 1);
    }
    refileElements(proteins);
}

void SelectionsManager::rotateNormalTo(int axis, int sign)
{
    if (axis < 0 || axis > 2)
        return;
    QVector3D direction;
    // Any negative sign points down the axis, anything else up it.
    direction[axis] = sign < 0 ? -1.0f : 1.0f;
    for (SceneRuleElement* element : selectedElements) {
        const QQuaternion rotation = element->getRotation();
        // The element's local up axis (0, 1, 0) as it now points in the scene.
        const QVector3D upAxis = rotation.rotatedVector(QVector3D(0.0f, 1.0f, 0.0f));
        // rotationTo gives the turn from the current up axis to the target; applied on the left,
        // it turns the element as it stands, keeping its spin about the new axis.
        element->setRotation(QQuaternion::rotationTo(upAxis, direction) * rotation, true);
    }
    refileElements(selectedElements);
    // Each element already passed true, and the engine's data and layer are then refreshed once
    // for the whole batch.
    backend->copyDataToGPU(true);
    backend->requestLayerUpdate();
}

// Announced like every other selection, so the tree, the rules panel and its marks follow.
void SelectionsManager::selectTypeId(int typeId)
{
    QList<SceneRuleElement*> ofType;
    // Reference instances stand for their ingredient and are left out, as in parseSelectionString.
    for (SceneRuleElement* element : backend->getProteins())
        if (isProtein(element) && element->getProteinTypeId() == typeId && !isReferenceElement(element))
            ofType.append(element);
    selectElements(ofType);
}

void SelectionsManager::copySelected()
{
    for (SceneRuleElement* element : selectedElements) {
        // An element that cannot be cloned is reported and skipped; the others are still copied.
        SceneRuleElement* copy = element->clone();
        if (!copy) {
            qWarning() << "Selections: element" << element->getId() << "cannot be copied";
            continue;
        }
        // The copy is registered under the original's parent; the selection itself does not
        // change.
        backend->registerElement(copy, false, element->getParent());
    }
}

void SelectionsManager::deleteSelected()
{
    if (selectedElements.isEmpty())
        return;
    // A set of the selection is taken before the list is cleared, since it is what the backend
    // removes.
    const QSet<SceneRuleElement*> removed(selectedElements.cbegin(), selectedElements.cend());
    selectedElements.clear();
    // Pointers to the elements (hover and measurements) are dropped before the backend deletes
    // them.
    forgetElements(removed);
    backend->removeElements(removed);
    // The highlight is cleared on the GPU and highlightedIds reset so the next selection uploads
    // its own.
    proteinRenderer->unhighlightAll(true);
    highlightedIds.clear();
}

// ---------------------------------------------------------------------------------------------
// picking and input

void SelectionsManager::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Control:
        // Ctrl held while a click ends turns the click into add or deselect.
        ctrlPressed = true;
        break;
    case Qt::Key_T:
        // T, R and S choose the handle operation through a "set transform" command.
        sendSelectionCommand(QStringLiteral("set"), QStringLiteral("transform"), QStringLiteral("translation"));
        break;
    case Qt::Key_R:
        sendSelectionCommand(QStringLiteral("set"), QStringLiteral("transform"), QStringLiteral("rotation"));
        break;
    case Qt::Key_S:
        sendSelectionCommand(QStringLiteral("set"), QStringLiteral("transform"), QStringLiteral("scale"));
        break;
    case Qt::Key_Plus:
        // Plus and minus grow or shrink the first selected protein's custom bounding sphere by one
        // step.
        updateBoundingSphereRadius(boundingSphereRadiusStep);
        break;
    case Qt::Key_Minus:
        updateBoundingSphereRadius(-boundingSphereRadiusStep);
        break;
    default:
        break;
    }
}

void SelectionsManager::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control)
        ctrlPressed = false;
}

// Picking and the handle test use the press's own position: the cursor may have moved since the
// last frame handed its position over.
void SelectionsManager::mousePressEvent(QMouseEvent* event)
{
    // Set before the skeleton pick, which reads mousePosition.
    setMousePosition(event->pos());
    proteinRenderer->setMousePosition(event->pos());
    pressOnHandle = isHandleAt(event->pos());
    // Skeleton ids are read from the frame buffer; the protein renderer answers its own hovered
    // instance, which takes precedence in setHoveredElement.
    const int skeletonId = getHoveredSkeletonId();
    setHoveredElement(proteinRenderer->getHoveredInstanceId(), skeletonId);
    // Time of the press, compared with the release to tell a click from a hold.
    pressTime = clock();
    backend->processMousePress(event);
}

bool SelectionsManager::isHandleAt(QPoint position) const
{
    // Handles exist only while the layer is on and something is selected, so a press elsewhere
    // never counts as a handle press.
    return enabled && !selectedElements.isEmpty() && gizmoKit->isOverAt(float(position.x()), float(position.y()));
}

void SelectionsManager::mouseMoveEvent(QMouseEvent* event)
{
    backend->processMouseMove(event);
    // The layer's buffers are asked to be rebuilt on every move.
    updateBuffersRequest();
}

void SelectionsManager::mouseReleaseEvent(QMouseEvent* event)
{
    backend->processMouseRelease(event);
    // A press on a handle starts a drag, never a click.
    const bool endsHandleDrag = pressOnHandle || gizmoKit->isUsing();
    pressOnHandle = false;
    // A release over a handle is not a click either, even without a drag.
    if (endsHandleDrag || gizmoKit->isOverAt(float(event->pos().x()), float(event->pos().y())))
        return;
    // With nothing selected and nothing hovered a click changes nothing; a disabled layer ignores
    // clicks.
    if ((selectedElements.isEmpty() && !hoveredElement) || !enabled)
        return;
    // A press held longer than clickTimeLimitMs is a hold, not a click: pressed at 1000 ms, a
    // release after 1000 + clickTimeLimitMs is ignored.
    if (clock() - pressTime > clickTimeLimitMs)
        return;
    // A click on empty space clears the selection.
    if (!hoveredElement) {
        sendSelectionCommand(QStringLiteral("action"), QStringLiteral("deselect"), QStringLiteral("*"));
        return;
    }
    const QString text = getSelectionString(hoveredElement);
    // Clicking a selected element removes it with Ctrl held and does nothing without.
    if (selectedElements.contains(hoveredElement)) {
        if (ctrlPressed)
            sendSelectionCommand(QStringLiteral("action"), QStringLiteral("deselect"), text);
        return;
    }
    // An element outside the selection is added with Ctrl held, otherwise it replaces the
    // selection.
    sendSelectionCommand(QStringLiteral("action"), ctrlPressed ? QStringLiteral("add") : QStringLiteral("select"),
                         text);
}

void SelectionsManager::setMousePosition(QPoint position)
{
    mousePosition = position;
}

int SelectionsManager::getHoveredSkeletonId()
{
    // No "modeling" frame buffer means no skeleton can be hovered.
    QOpenGLFramebufferObject* frameBuffer = core->fbo(QStringLiteral("modeling"));
    if (!frameBuffer)
        return -1;
    const QRect area = skeletonPickArea(frameBuffer);
    // Cleared first, so pixels outside a block cut at an edge hold 0, which is no id.
    pickBuffer.fill(QVector4D());
    if (area.isEmpty())
        return -1;
    // Reads the block from colour attachment 1 of the frame buffer as four floats per pixel.
    core->transfers().readPixels(frameBuffer, 1, area, GL_RGBA, reinterpret_cast<float*>(pickBuffer.data()));
    return mostFrequentPickId(pickBuffer.data(), int(pickBuffer.size()));
}

// The block is cut to the frame buffer: near an edge, or with the cursor outside the canvas
// during a drag, only the part inside is read and the rest holds no id.
QRect SelectionsManager::skeletonPickArea(const QOpenGLFramebufferObject* frameBuffer) const
{
    const int left = mousePosition.x() - pickBlockOffset;
    // Frame buffer rows count from the bottom: with the cursor at (100, 50) and an internal height
    // of 600 the block spans x 97 to 101 and y 547 to 551.
    const int bottom = core->internalHeight() - mousePosition.y() - pickBlockOffset;
    const QRect block(left, bottom, pickBlockSize, pickBlockSize);
    return block.intersected(QRect(QPoint(0, 0), frameBuffer->size()));
}

void SelectionsManager::setHoveredElement(int proteinInstanceId, int skeletonId)
{
    // A hovered protein instance takes precedence over a skeleton; -1 from both means nothing is
    // hovered.
    if (proteinInstanceId != -1)
        hoveredElement = backend->getElement(proteinInstanceId, proteinMask);
    else if (skeletonId == -1)
        hoveredElement = nullptr;
    else
        hoveredElement = backend->getModelBySkeletonId(skeletonId);
}

// ---------------------------------------------------------------------------------------------
// per-frame work and handles

void SelectionsManager::render()
{
    // The base layer draws first, even while selection is off.
    MViewLayer::render();
    if (!enabled)
        return;
    // The panel is fed each frame, before the empty-selection check.
    feedSelectionsPanel();
    if (selectedElements.isEmpty())
        return;
    highlightSelection();
    showHandles();
}

void SelectionsManager::highlightSelection()
{
    const std::vector<int> ids = selectedProteinIds();
    // The highlight lives in the renderer's info buffer; an unchanged selection needs no upload.
    if (ids == highlightedIds)
        return;
    // Passing false holds back the upload until the new highlight is written.
    proteinRenderer->unhighlightAll(false);
    proteinRenderer->highlightInstances(ids);
    highlightedIds = ids;
}

void SelectionsManager::showHandles()
{
    const float* view = modelViewMatrix.constData();
    const float* projection = projectionMatrix.constData();
    // In bounding-sphere mode only the first selected element's sphere gets a handle.
    if (backend->getShowInstanceBs())
        manipulateBoundingSphere(selectedElements.first(), view, projection);
    else
        manipulateElements(QSet<SceneRuleElement*>(selectedElements.cbegin(), selectedElements.cend()), view,
                           projection);
}

void SelectionsManager::manipulateMatrix(const float* view, const float* projection, float* matrix)
{
    float width = float(core->internalWidth());
    float height = float(core->internalHeight());
    // With an ImGui context the handle area follows its display size rather than the layer's
    // internal size.
    if (ImGui::GetCurrentContext()) {
        width = ImGui::GetIO().DisplaySize.x;
        height = ImGui::GetIO().DisplaySize.y;
    }
    gizmoKit->setRect(0.0f, 0.0f, width, height);
    // The kit reads the matrix and, while a handle is dragged, writes the changed matrix back into
    // it.
    gizmoKit->manipulate(view, projection, gizmoOperation, gizmoMode, matrix);
}

void SelectionsManager::manipulateElements(QSet<SceneRuleElement*> elements, const float* view,
                                           const float* projection)
{
    if (elements.isEmpty())
        return;
    gizmoKit->beginFrame();
    QQuaternion rotation;
    QVector3D centre;
    for (SceneRuleElement* element : elements) {
        // The handle's rotation is the product of the elements' rotations and its place their mean
        // position.
        rotation = rotation * element->getRotation();
        centre += element->getPosition();
    }
    rotation.normalize();
    centre /= float(elements.size());

    QMatrix4x4 handle;
    handle.translate(centre);
    handle.rotate(rotation);
    float values[16];
    // A copy is handed to the kit, so comparing it with handle afterwards shows whether anything
    // was dragged.
    std::memcpy(values, handle.constData(), sizeof(values));
    manipulateMatrix(view, projection, values);
    if (!gizmoKit->isUsing())
        scaleDragActive = false;

    const QMatrix4x4 manipulated = matrixFromColumnMajor(values);
    const QVector3D newCentre = manipulated.column(3).toVector3D();
    // The kit hands the matrix back untouched when nothing is dragged: then nothing is written
    // and nothing uploaded.
    if (std::memcmp(values, handle.constData(), sizeof(values)) != 0) {
        // Rotation and scale are applied only to a single element; a group only moves.
        if (elements.size() == 1) {
            SceneRuleElement* element = *elements.cbegin();
            element->setRotation(rotationOf(manipulated), true);
            if (gizmoOperation == GizmoKit::Scale)
                applyHandleScale(element, manipulated);
        }
        // Every element moves by the same step: a handle moved from (1, 2, 3) to (2, 2, 3) shifts
        // each selected element by (1, 0, 0).
        const QVector3D displacement = newCentre - centre;
        if (displacement.length() > 0.0f) {
            int remaining = elements.size();
            for (SceneRuleElement* element : elements)
                element->setPosition(element->getPosition() + displacement, --remaining == 0);
        }
        // The engine re-files the selection on mouse moves, which come before this frame's
        // handle update: the last step of a drag would otherwise stay filed at the old place.
        refileElements(QList<SceneRuleElement*>(elements.cbegin(), elements.cend()));
    }
    // The backend is given the handle's place, the new centre, as its mouse position.
    backend->setMousePosition(newCentre);
}

void SelectionsManager::applyHandleScale(SceneRuleElement* element, const QMatrix4x4& manipulated)
{
    // The handle starts every frame without scale, and the kit scales from the matrix at the press,
    // so the column lengths are the factor of the whole drag so far.
    if (!scaleDragActive) {
        dragStartScale = element->getScale();
        scaleDragActive = true;
    }
    const QVector3D factor(manipulated.column(0).toVector3D().length(), manipulated.column(1).toVector3D().length(),
                           manipulated.column(2).toVector3D().length());
    // Starting from scale (1, 1, 1), column lengths (2, 2, 2) set (2, 2, 2) every frame of the
    // drag rather than doubling again each frame.
    element->setScale(dragStartScale * factor);
}

void SelectionsManager::manipulateBoundingSphere(SceneRuleElement* element, const float* view,
                                                 const float* projection)
{
    gizmoKit->beginFrame();
    const QQuaternion rotation = element->getRotation();
    const QVector3D position = element->getPosition();
    const QVector4D sphere = element->getCustomBoundingSphere();
    // The sphere's centre is stored as an offset in the element's own frame; here it is placed in
    // the scene.
    const QVector3D sphereCentre = position + rotation.rotatedVector(sphere.toVector3D());

    QMatrix4x4 handle;
    handle.translate(sphereCentre);
    handle.rotate(rotation);
    float values[16];
    std::memcpy(values, handle.constData(), sizeof(values));
    manipulateMatrix(view, projection, values);
    if (std::memcmp(values, handle.constData(), sizeof(values)) == 0)
        return;

    // The new sphere centre relative to the element's position, still in scene axes.
    const QVector3D offset = matrixFromColumnMajor(values).column(3).toVector3D() - position;
    // A sphere dragged exactly onto the element's position is left as it was.
    if (offset.length() == 0.0f)
        return;
    // Turned back into the element's frame, the form the custom sphere keeps; the radius is kept
    // from the current sphere.
    const QVector3D localOffset = rotation.inverted().rotatedVector(offset);
    element->setCustomBoundingSphere(QVector4D(localOffset, element->getBoundingSphere().w()));
    // The element is re-filed under its changed sphere and the layer asked to update.
    refileElements({element});
    backend->requestLayerUpdate();
}

void SelectionsManager::refileElements(const QList<SceneRuleElement*>& elements)
{
    for (SceneRuleElement* element : elements)
        backend->elementMoved(element);
}

void SelectionsManager::updateBoundingSphereRadius(float step)
{
    // Only the first selected element counts, and only when it is a protein.
    if (selectedElements.isEmpty() || !isProtein(selectedElements.first()))
        return;
    SceneRuleElement* element = selectedElements.first();
    QVector4D sphere = element->getCustomBoundingSphere();
    // The radius stays between minBoundingSphereRadius and maxBoundingSphereRadius however often
    // the key is pressed.
    sphere.setW(std::clamp(sphere.w() + step, minBoundingSphereRadius, maxBoundingSphereRadius));
    element->setCustomBoundingSphere(sphere);
    refileElements({element});
    backend->requestLayerUpdate();
}

// ---------------------------------------------------------------------------------------------
// measurements and layer hooks

void SelectionsManager::addMeasurement(Measurement* measurement, const QList<SceneRuleElement*>& elements)
{
    measurements.insert(measurement);
    // The elements are kept with the measurement so forgetElements can drop it when any of them is
    // removed.
    measuredElements.insert(measurement, elements);
    updateBuffersRequest();
}

void SelectionsManager::measureDistance()
{
    if (selectedElements.size() < 2) {
        qWarning().noquote() << QStringLiteral("measureDistance needs two selected elements; %1 selected")
                                    .arg(selectedElements.size());
        return;
    }
    // Only the first two selected elements are measured; further ones are ignored.
    const QList<SceneRuleElement*> elements = selectedElements.mid(0, 2);
    addMeasurement(new LengthMeasurement(elements[0], elements[1]), elements);
}

void SelectionsManager::measureAngle()
{
    if (selectedElements.size() < 3) {
        qWarning().noquote() << QStringLiteral("measureAngle needs three selected elements; %1 selected")
                                    .arg(selectedElements.size());
        return;
    }
    // The first three selected elements; their order decides which angle is measured.
    const QList<SceneRuleElement*> elements = selectedElements.mid(0, 3);
    addMeasurement(new AngleMeasurement(elements[0], elements[1], elements[2]), elements);
}

void SelectionsManager::clearMeasurements()
{
    qDeleteAll(measurements);
    // Deleted above and then cleared, so the lists never hold deleted measurements.
    measurements.clear();
    measuredElements.clear();
    updateBuffersRequest();
}

void SelectionsManager::testLeastSquares()
{
    QVector<QVector3D> positions;
    for (SceneRuleElement* element : selectedElements)
        positions << element->getPosition();
    // Fits a line through the selected positions; the centre and direction are kept and drawn with
    // the layer's lines.
    MathHelper::leastSquares(positions, &leastSquaresCentre, &leastSquaresDirection);
    updateBuffersRequest();
}

void SelectionsManager::renderLayerLinesBuffer(QVector<float>& data)
{
    for (Measurement* measurement : measurements)
        measurement->renderLines(data);
    // A centre at the origin draws nothing; otherwise a red line from centre - direction to centre
    // + direction.
    if (leastSquaresCentre.length() > 0.0f)
        addLine(data, leastSquaresCentre - leastSquaresDirection, leastSquaresCentre + leastSquaresDirection,
                QVector4D(1.0f, 0.0f, 0.0f, 1.0f));
}

void SelectionsManager::renderLayerTrianglesBuffer(QVector<float>& data)
{
    for (Measurement* measurement : measurements)
        measurement->renderTriangles(data);
}

void SelectionsManager::renderText(QVector<QVector3D>& positions, QVector<QString>& texts)
{
    for (Measurement* measurement : measurements) {
        positions << measurement->getTextPosition();
        // Lengths are written through lengthToString with the renderer's molecular scaling and the
        // camera; other measurements give their own text.
        if (auto* length = dynamic_cast<LengthMeasurement*>(measurement))
            texts << lengthToString(proteinRenderer->getMolecularScaling(), length->getLength(), camera);
        else
            texts << measurement->getText();
    }
}

// ---------------------------------------------------------------------------------------------
// colours and type visibility

void SelectionsManager::saveColors(const QString& path)
{
    const std::vector<QVector4D> colors = proteinRenderer->getProteinTypeColors();
    const QMap<int, QString> names = backend->getTypeNames();
    QByteArray text;
    int typeCount = 0;
    // Type ids run from 0 up to the number of colours; ids without a name are left out.
    for (int typeId = 0; typeId < int(colors.size()); ++typeId) {
        if (!names.contains(typeId))
            continue;
        text += formatColorLine(names.value(typeId), colors[size_t(typeId)]).toUtf8();
        ++typeCount;
    }
    if (!FileSaver::save(path, QStringLiteral("the protein colours"), text))
        return;
    // With names for types 0 and 2 among three colours, the file gets two lines and the message
    // says "2 protein types".
    tellDone(QStringLiteral("Protein colours saved to %1: %2").arg(path, proteinTypesText(typeCount)));
}

void SelectionsManager::loadColors(const QString& path)
{
    QFile file(path);
    QString problem;
    if (!InputFile::open(file, problem)) {
        qWarning() << "Protein colours: cannot read" << path << ":" << problem;
        return;
    }
    const QMap<int, QString> names = backend->getTypeNames();
    QMap<int, QVector4D> loaded;
    int lineNumber = 0;
    int colourLines = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QString line = QString::fromUtf8(file.readLine());
        // Both "\n" and "\r\n" endings are stripped before the line is read.
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Lines without ":" are skipped without a warning, unlike lines that have it but too few
        // numbers.
        if (line.isEmpty() || !line.contains(QLatin1Char(':')))
            continue;
        QString name;
        QVector4D color;
        if (!parseColorLine(line, &name, &color)) {
            qWarning() << "Protein colours:" << path << "line" << lineNumber << "has fewer than three colour numbers";
            continue;
        }
        // A line counts as read even when its name matches no type.
        ++colourLines;
        // Every type whose name matches, ignoring case, takes the colour; a later line for the
        // same name overrides an earlier one in loaded.
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (it.value().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            proteinRenderer->setProteinTypeColor(it.key(), color, true);
            loaded.insert(it.key(), color);
        }
    }
    // A file without a single readable colour line changes nothing and sends no signal.
    if (colourLines == 0) {
        tellUser(QStringLiteral("Protein colours: %1: no colour lines; nothing changed").arg(path));
        return;
    }
    // Only the types that actually received a colour are announced.
    emit customColorsLoaded(loaded);
    tellDone(QStringLiteral("Protein colours loaded from %1: %2").arg(path, proteinTypesText(loaded.size())));
}

void SelectionsManager::tellDone(const QString& message)
{
    // Success goes to the debug log, tellUser's messages to the warnings; both reach the user
    // through the same signal.
    qDebug().noquote() << message;
    emit userMessage(message);
}

void SelectionsManager::tellUser(const QString& message)
{
    qWarning().noquote() << message;
    emit userMessage(message);
}

void SelectionsManager::setCustomColor(int typeId, QVector4D color)
{
    proteinRenderer->setProteinTypeColor(typeId, color, true);
}

void SelectionsManager::setTypeVisibility(int typeId, int mask, bool invert)
{
    // The mask is stored first, since applyTypeVisibility reads it from typeVisibility.
    typeVisibility.insert(typeId, mask);
    updateTypeVisibility(typeId, invert);
}

void SelectionsManager::updateTypeVisibility(int typeId, bool invert)
{
    applyTypeVisibility({{typeId, invert}});
}

void SelectionsManager::setTypesVisibility(const QMap<int, int>& masks, const QMap<int, bool>& inverts)
{
    QMap<int, bool> types;
    for (auto it = masks.cbegin(); it != masks.cend(); ++it) {
        typeVisibility.insert(it.key(), it.value());
        // A type without an entry in inverts is applied uninverted.
        types.insert(it.key(), inverts.value(it.key(), false));
    }
    applyTypeVisibility(types);
}

int SelectionsManager::ingredientCount() const
{
    return backend->getIngredientTypeIds().size();
}

void SelectionsManager::applyTypeVisibility(const QMap<int, bool>& inverts)
{
    const std::vector<QVector4D> infos = proteinRenderer->getProteinInstanceInfos();
    const std::vector<QVector4D> positions = proteinRenderer->getProteinInstancePositions();
    // Only instances present in both vectors are looked at.
    const size_t count = std::min(infos.size(), positions.size());
    // The reference instances come first, one per ingredient, and are never touched.
    for (size_t i = size_t(ingredientCount()); i < count; ++i) {
        // The type id is stored as a float in x of the instance info.
        const int typeId = int(infos[i].x());
        const auto invert = inverts.constFind(typeId);
        if (invert == inverts.cend())
            continue;
        // With mask quadrantPosXPosZ (1), an instance at (2, 0, -3) lies in quadrantPosXNegZ,
        // whose bit 2 is clear, so it is flagged and its z becomes 1; an instance at (2, 0, 3)
        // keeps 0.
        bool flagged = isFlaggedBySideMask(typeVisibility.value(typeId, 0), positions[i].toVector3D());
        if (invert.value())
            flagged = !flagged;
        QVector4D info = infos[i];
        // z is the component setTransparency writes, so this replaces any transparency of these
        // instances with 0 or 1.
        info.setZ(flagged ? 1.0f : 0.0f);
        // Written without upload; the single upload follows after the loop.
        proteinRenderer->setProteinInstanceInfos(int(i), info, false);
    }
    // Writing instance 0 back unchanged uploads the whole info buffer once.
    if (!infos.empty())
        proteinRenderer->setProteinInstanceInfos(0, infos[0], true);
}

// ---------------------------------------------------------------------------------------------
// panels (the panels themselves are made on the panel side, panels/SelectionsManagerPanels.cpp)

void SelectionsManager::feedSelectionsPanel()
{
    // Nothing is sent without a selections panel or with an empty selection.
    if (!selectionsWidget || selectedElements.isEmpty())
        return;
    QVector3D positionSum;
    QVector4D rotationSum;
    for (SceneRuleElement* element : selectedElements) {
        positionSum += element->getPosition();
        rotationSum += element->getRotation().toVector4D();
    }
    // The mean position and the normalised sum of rotations as Euler angles, the same values "get
    // position" and "get rotation" answer.
    emit selectionPoseChanged(positionSum / float(selectedElements.size()),
                              QQuaternion(rotationSum).normalized().toEulerAngles());
}

// ---------------------------------------------------------------------------------------------
// pruning of removed elements

void SelectionsManager::forgetElements(const QSet<SceneRuleElement*>& removed)
{
    const int before = selectedElements.size();
    const auto isRemoved = [&removed](SceneRuleElement* element) { return removed.contains(element); };
    // Removed elements are taken out in place, keeping the order of the rest.
    selectedElements.erase(std::remove_if(selectedElements.begin(), selectedElements.end(), isRemoved),
                           selectedElements.end());
    if (selectedElements.size() != before)
        highlightedIds.clear();
    if (removed.contains(hoveredElement))
        hoveredElement = nullptr;
    bool measurementDropped = false;
    // Any measurement that refers to a removed element is deleted and dropped from both lists.
    for (auto it = measuredElements.begin(); it != measuredElements.end();) {
        const bool refersToRemoved = std::any_of(it.value().cbegin(), it.value().cend(), isRemoved);
        if (!refersToRemoved) {
            ++it;
            continue;
        }
        measurements.remove(it.key());
        delete it.key();
        it = measuredElements.erase(it);
        measurementDropped = true;
    }
    // The lines are rebuilt only when a measurement went away.
    if (measurementDropped)
        updateBuffersRequest();
}

void SelectionsManager::forgetAllElements()
{
    selectedElements.clear();
    hoveredElement = nullptr;
    highlightedIds.clear();
    // clearMeasurements also asks for rebuilt buffers, which is needed only when there was
    // something to clear.
    if (!measurements.isEmpty())
        clearMeasurements();
}
