// The selections layer on a small scene: selection text both ways, the command set, the operations
// on the selection, pruning of removed elements, the click rule and keys, the handles through a
// scripted kit, measurements, protein colour files and per-type side masks.
#include "SelectionSceneGLFixture.h"

#include "gizmo/TransformGizmo.h"
#include "modeling/DisplayUnits.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryFolder.h"
#include "tavrin/gui/ImGuiContextFixture.h"

#include <QOpenGLShaderProgram>
#include <QKeyEvent>
#include <QtMath>
#include <cmath>
#include "imgui.h"
#include <gtest/gtest.h>

namespace {

using SelectionsManagerGLTest = SelectionSceneGLFixture;

// q and -q are the same rotation.
bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    // Uses the absolute dot product of the unit quaternions with a 1e-5 tolerance, so small float
    // drift still counts as the same rotation.
    return std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 1.0f - 1e-5f;
}

// Models come out as negative ids, so one list of ints shows both kinds: protein 3 and a model
// with id 9 give {3, -9}.
QList<int> idsOf(const QList<SceneRuleElement*>& elements)
{
    QList<int> ids;
    for (SceneRuleElement* element : elements)
        ids << element->getId() * (element->getType() == 2 ? -1 : 1);
    return ids;
}

// ---------------------------------------------------------------------------------------------
// selection text

TEST_F(SelectionsManagerGLTest, SelectionTextIsWrittenProteinsFirstThenModels)
{
    // Model ids are read at run time, since the scene does not fix them.
    const int modelId = model->getId();
    // Proteins are listed before models whatever the input order, duplicates are kept, and an
    // empty list gives an empty string.
    const struct
    {
        QList<SceneRuleElement*> elements;
        QString expected;
    } cases[] = {
        {{protein(3), model.get(), protein(7)}, QStringLiteral("proteins:3,7;models:%1").arg(modelId)},
        {{model.get()}, QStringLiteral("models:%1").arg(modelId)},
        {{protein(7), protein(7)}, QStringLiteral("proteins:7,7")},
        {{}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(c.expected, manager->getSelectionString(c.elements));
    }
    // The single-element overload writes the same form.
    EXPECT_EQ(QStringLiteral("proteins:6"), manager->getSelectionString(protein(6)));
}

TEST_F(SelectionsManagerGLTest, SelectionTextIsParsedLeniently)
{
    const QString models = QStringLiteral("models:%1").arg(model->getId());
    // The cases cover several rules: duplicates collapse (3,3,6 gives 3,6), the key is
    // case-insensitive, unknown ids such as 42 and negative ids are dropped, an unknown section is
    // skipped, and a leading blank hides the key.
    const struct
    {
        QString text;
        QList<int> expected; // protein ids, models as negative ids
    } cases[] = {
        {QStringLiteral("proteins:3,7"), {3, 7}},
        {QStringLiteral("PROTEINS:5"), {5}},
        {QStringLiteral("proteins:3,3,6"), {3, 6}},
        // Ids that are not numbers are skipped, not read as instance 0.
        {QStringLiteral("proteins:x,3,,99999999999999"), {3}},
        // An empty id reads as 0, which is a reference instance: never selected by text.
        {QStringLiteral("proteins:"), {}},
        {QStringLiteral("proteins:0,1,2"), {2}},
        {QStringLiteral("proteins:42,-1"), {}},
        {QStringLiteral("colours:3;proteins:2"), {2}},
        {QStringLiteral(" proteins:3"), {}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each case gets its own capture for the warnings that skipped pieces log.
        MessageCapture messages;
        EXPECT_EQ(c.expected, idsOf(manager->parseSelectionString(c.text)));
    }
}

TEST_F(SelectionsManagerGLTest, SkippedPiecesAreLoggedOncePerText)
{
    MessageCapture messages;
    // x, y and z are skipped and 3 is kept; the one warning counts 3 pieces and names only the
    // first.
    EXPECT_EQ((QList<int>{3}), idsOf(manager->parseSelectionString(QStringLiteral("proteins:x,3,y,z"))));
    EXPECT_EQ((QStringList{"Selection text: skipped 3 piece(s) that are not element ids, first 'x'"}), messages.texts());
}

TEST_F(SelectionsManagerGLTest, ModelTextPullsInTheModelAndItsElements)
{
    // Protein 2 comes first; the model and its subelements 4 and 5 follow in no fixed order, so
    // the rest is compared as a set.
    const QList<SceneRuleElement*> parsed =
        manager->parseSelectionString(QStringLiteral("proteins:2;models:%1").arg(model->getId()));
    ASSERT_EQ(4, parsed.size());
    EXPECT_EQ(protein(2), parsed[0]);
    const QSet<SceneRuleElement*> rest(parsed.begin() + 1, parsed.end());
    EXPECT_EQ((QSet<SceneRuleElement*>{model.get(), protein(4), protein(5)}), rest);
}

TEST_F(SelectionsManagerGLTest, CoordinatesTextReadsNamedComponentsOnly)
{
    // Lenient reading: unnamed components stay 0, a junk value such as "abc" reads as 0, and a
    // leading blank hides x, unlike the strict readTypedCoordinates.
    const struct
    {
        QString text;
        QVector3D expected;
    } cases[] = {
        {QStringLiteral("x=1;y=2.5;z=-3"), {1, 2.5f, -3}},
        {QStringLiteral("Z=4;X=1"), {1, 0, 4}},
        {QStringLiteral("x=abc;y=2"), {0, 2, 0}},
        {QStringLiteral(" x=1;y"), {0, 0, 0}},
        {QString(), {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.expected, SelectionsManager::parseCoordinates(c.text));
    }
}

// ---------------------------------------------------------------------------------------------
// commands

TEST_F(SelectionsManagerGLTest, SelectAddAndDeselectFollowTheTable)
{
    // select replaces the selection, gives the engine the manager's own list and tells it once.
    send("action", "select", "proteins:3,6");
    EXPECT_EQ((QList<int>{3, 6}), idsOf(manager->getSelectedElements()));
    EXPECT_EQ(engine->selection, &manager->getSelectedElements());
    EXPECT_EQ(1, engine->selectionUpdates);

    // add appends without removing duplicates, so 6 appears twice.
    send("action", "add", "proteins:6");
    EXPECT_EQ(QStringLiteral("proteins:3,6,6"), manager->getSelectionString(manager->getSelectedElements()));

    // A single deselect removes both copies of 6.
    send("action", "deselect", "proteins:6");
    EXPECT_EQ((QList<int>{3}), idsOf(manager->getSelectedElements()));

    // Naming nothing that exists removes nothing.
    send("action", "deselect", "proteins:99");
    EXPECT_EQ((QList<int>{3}), idsOf(manager->getSelectedElements()));

    // "*" deselects everything.
    send("action", "deselect", "*");
    EXPECT_TRUE(manager->getSelectedElements().isEmpty());
}

// The highlight lives in the info's w component; after render it is 1, and a bare select must zero
// it in both the CPU and GPU copies.
TEST_F(SelectionsManagerGLTest, BareSelectEmptiesTheSelectionAndClearsEveryHighlight)
{
    send("action", "select", "proteins:3");
    manager->render();
    EXPECT_EQ(1.0f, renderer->getProteinInstanceInfo(3).w());
    send("action", "select");
    EXPECT_TRUE(manager->getSelectedElements().isEmpty());
    EXPECT_EQ(0.0f, renderer->getProteinInstanceInfo(3).w());
    EXPECT_EQ(0.0f, gpuInstanceInfo(3).w());
}

// Only an action on "selections" changes anything, and even that returns an invalid QVariant. list
// and get have no answer for select, and a select sent to "modeling" leaves the selection at {3}.
TEST_F(SelectionsManagerGLTest, ListGetAndOtherReceiversGetNothing)
{
    send("action", "select", "proteins:3");
    EXPECT_FALSE(send("list", "select").isValid());
    EXPECT_FALSE(send("get", "select").isValid());
    EXPECT_FALSE(send("action", "select", "proteins:3").isValid());
    manager->processCommand(Command(nullptr, "action", "modeling", "select", "proteins:6"));
    EXPECT_EQ((QList<int>{3}), idsOf(manager->getSelectedElements()));
}

// Only the exact lower-case words are recognised. Any other transform word gives operation 2, the
// same as scale (so "Rotation" after translation gives 2), and any coordinates word other than
// "local" gives mode 1, as global does.
TEST_F(SelectionsManagerGLTest, TransformAndCoordinatesNeedTheExactWord)
{
    const struct
    {
        const char* key;
        const char* value;
        int operation;
        int mode;
    } cases[] = {
        {"transform", "rotation", 1, 1},    {"transform", "translation", 0, 1}, {"transform", "Rotation", 2, 1},
        {"transform", "scale", 2, 1},       {"coordinates", "local", 2, 0},     {"coordinates", "Local", 2, 1},
        {"coordinates", "global", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        send("set", c.key, c.value);
        EXPECT_EQ(c.operation, manager->getGizmoOperation());
        EXPECT_EQ(c.mode, manager->getGizmoMode());
    }
}

// Both keys travel in one command map. A 90 degree turn about y takes (1, 0, 0) to (0, 0, -1), and
// the typed position is in display units, so the stored position is fromDisplayUnits of it.
TEST_F(SelectionsManagerGLTest, PositionIsAppliedBeforeRotationAndInDisplayUnits)
{
    send("action", "select", "proteins:3,6");
    QMap<QString, QVariant> args;
    args.insert("rotation", "x=0;y=90;z=0");
    args.insert("position", "x=3;y=6;z=-9");
    manager->processCommand(Command(nullptr, "set", "selections", args));
    for (int index : {3, 6}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(qFuzzyCompare(fromDisplayUnits(QVector3D(3, 6, -9)), protein(index)->getPosition()));
        const QVector3D turned = protein(index)->getRotation().rotatedVector(QVector3D(1, 0, 0));
        EXPECT_NEAR(0.0f, (turned - QVector3D(0, 0, -1)).length(), 1e-5f);
    }
    // One upload with the last write: the GPU copy holds every new position.
    EXPECT_TRUE(qFuzzyCompare(fromDisplayUnits(QVector3D(3, 6, -9)), gpuInstancePosition(3).toVector3D()));
}

// The manager answers each of its "set" keys itself, in the form "set" takes, so that an answer
// typed back changes nothing; a position or a transparency reads back as the same float.
TEST_F(SelectionsManagerGLTest, GetAnswersEachSetKeyInTheFormSetTakes)
{
    // A fresh layer answers enabled, global, translation, the origin, no rotation and 0
    // transparency.
    const std::vector<std::pair<const char*, const char*>> atStart = {
        {"enable", "true"},          {"coordinates", "global"},  {"transform", "translation"},
        {"position", "x=0;y=0;z=0"}, {"rotation", "x=0;y=0;z=0"}, {"transparency", "0"}};
    for (const auto& [key, answer] : atStart) {
        SCOPED_TRACE(key);
        EXPECT_EQ(QString(answer), send("get", key).toString());
    }

    send("action", "select", "proteins:3");
    const std::vector<std::pair<const char*, const char*>> typed = {
        {"coordinates", "local"},
        {"transform", "scale"},
        {"position", "x=0.33;y=-2;z=1e-05"},
        {"rotation", "x=10;y=20;z=30"},
        {"transparency", "0.79"}};
    // Each typed value must come back as the very same text; for example transparency 0.79 is
    // stored as 0.0079 yet answered as "0.79".
    for (const auto& [key, value] : typed) {
        SCOPED_TRACE(key);
        send("set", key, value);
        EXPECT_EQ(QString(value), send("get", key).toString());
    }
    const QVector3D position = protein(3)->getPosition();
    const QQuaternion rotation = protein(3)->getRotation();
    const QVector4D info = renderer->getProteinInstanceInfo(3);
    // Feeding every answer straight back into set must leave position, rotation and info bitwise
    // unchanged.
    for (const auto& [key, value] : typed)
        send("set", key, send("get", key));
    EXPECT_EQ(position, protein(3)->getPosition());
    EXPECT_EQ(rotation, protein(3)->getRotation());
    EXPECT_EQ(info, renderer->getProteinInstanceInfo(3));

    send("set", "enable", "false");
    EXPECT_EQ("false", send("get", "enable").toString());
}

// Several elements are put at one place by "set": "get" answers the centre of the selection.
TEST_F(SelectionsManagerGLTest, GetPositionOfSeveralElementsIsTheirCentre)
{
    // The centre is the mean of the two: x (1 + 3) / 2 = 2, y (2 - 2) / 2 = 0, z (3 + 5) / 2 = 4.
    send("action", "select", "proteins:3");
    send("set", "position", "x=1;y=2;z=3");
    send("action", "select", "proteins:6");
    send("set", "position", "x=3;y=-2;z=5");
    send("action", "select", "proteins:3,6");
    EXPECT_EQ("x=2;y=0;z=4", send("get", "position").toString());
}

// Typed junk is refused with a warning and moves or turns nothing: read leniently, "x=abc" was the
// origin and "y=1e30" a place beyond anything the scene can draw or save.
TEST_F(SelectionsManagerGLTest, TypedPoseWithJunkIsRefusedAndLeavesTheSelectionAlone)
{
    // The expected texts give the exact problem wording. The beyond-the-scene figure is
    // fromDisplayUnits(1e30) in scene units, checked against a reach of 1000000.
    const struct
    {
        const char* name;
        const char* key;
        QString text;
        QString problem;
    } cases[] = {
        {"letters", "position", "x=abc;y=1;z=1", "\"abc\" is not a finite number for x"},
        {"beyondTheScene", "position", "x=1;y=1e30;z=1",
         QStringLiteral("y lies %1 scene units out, beyond the scene's reach of 1000000")
             .arg(double(fromDisplayUnits(1e30f)))},
        {"loneSign", "position", "x=1;y=1;z=-", "\"-\" is not a finite number for z"},
        {"empty", "position", "", "no coordinate is named"},
        {"noAxis", "position", "x=1;w=2", "\"w=2\" names no coordinate x, y or z"},
        {"rotationNotANumber", "rotation", "x=nan;y=0;z=0", "\"nan\" is not a finite number for x"},
    };
    send("action", "select", "proteins:3,6");
    // A 30 degree turn is applied first, so any change of rotation by a refused command would
    // show.
    const QQuaternion turned = QQuaternion::fromAxisAndAngle(0, 1, 0, 30);
    for (int index : {3, 6})
        protein(index)->setRotation(turned, false);
    const QVector3D positions[] = {protein(3)->getPosition(), protein(6)->getPosition()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture messages;

        send("set", c.key, c.text);

        EXPECT_EQ(positions[0], protein(3)->getPosition());
        EXPECT_EQ(positions[1], protein(6)->getPosition());
        EXPECT_TRUE(sameRotation(turned, protein(3)->getRotation()));
        const QString warning = QStringLiteral("Selection: set %1 \"%2\": %3; the selection stays as it is")
                                    .arg(QLatin1String(c.key), c.text, c.problem);
        // Exactly one warning per refused command, naming the key, the text and the problem.
        EXPECT_EQ(QStringList{warning}, messages.texts())
            << warning.toStdString() << "\nlog:\n" << messages.texts().join('\n').toStdString();
    }
}

// Each percent becomes z = percent / 100 clamped to [0, 0.99]: 30 gives 0.3, 150 gives 0.99 and
// -20 gives 0. It is applied to 3 and 6 and to the model's 4 and 5, while 7 stays 0.
TEST_F(SelectionsManagerGLTest, TransparencyGoesIntoProteinInfosClampedBelowHidden)
{
    send("action", "select", QStringLiteral("proteins:3,6;models:%1").arg(model->getId()));
    const struct
    {
        double percent;
        float expected;
    } cases[] = {{30, 0.3f}, {150, 0.99f}, {-20, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        send("set", "transparency", c.percent);
        for (int index : {3, 4, 5, 6}) {
            EXPECT_FLOAT_EQ(c.expected, renderer->getProteinInstanceInfo(index).z());
            EXPECT_FLOAT_EQ(c.expected, gpuInstanceInfo(index).z());
        }
        EXPECT_FLOAT_EQ(0.0f, renderer->getProteinInstanceInfo(7).z());
    }
}

// ---------------------------------------------------------------------------------------------
// operations

TEST_F(SelectionsManagerGLTest, AlignNeedsTwoElementsAndMovesOnlyProteins)
{
    // With one selected element alignY moves nothing, so protein 3 keeps (-0.5, 0, 0.5).
    skeleton->setPosition(QVector3D(0, 7, 0));
    send("action", "select", "proteins:3");
    send("action", "alignY");
    EXPECT_EQ(QVector3D(-0.5f, 0, 0.5f), protein(3)->getPosition());

    // With the model at y = 7 in the selection, proteins 3 and 7 take y = 7 while the model itself
    // is not moved.
    manager->selectElements({model.get(), protein(3), protein(7)});
    send("action", "alignY");
    EXPECT_EQ(QVector3D(-0.5f, 7, 0.5f), protein(3)->getPosition());
    EXPECT_EQ(QVector3D(1, 7, 3), protein(7)->getPosition());
    EXPECT_EQ(QVector3D(0, 7, 0), model->getPosition());
    EXPECT_EQ(QVector3D(1, 7, 3), gpuInstancePosition(7).toVector3D());
}

// Both proteins end with their up axis on each direction, including protein 6 after its arbitrary
// Euler turn. Each of the 4 commands forces one upload and one layer update.
TEST_F(SelectionsManagerGLTest, NormalCommandsTurnTheUpAxisOntoTheDirection)
{
    const struct
    {
        const char* key;
        QVector3D direction;
    } cases[] = {{"normPosX", {1, 0, 0}}, {"normNegX", {-1, 0, 0}}, {"normNegY", {0, -1, 0}}, {"normPosZ", {0, 0, 1}}};
    send("action", "select", "proteins:3,6");
    protein(6)->setRotation(QQuaternion::fromEulerAngles(20, 30, 40), false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        send("action", c.key);
        for (int index : {3, 6}) {
            const QVector3D up = protein(index)->getRotation().rotatedVector(QVector3D(0, 1, 0));
            EXPECT_NEAR(0.0f, (up - c.direction).length(), 1e-4f);
        }
    }
    EXPECT_EQ(4, engine->forcedUploads);
    EXPECT_EQ(4, engine->layerUpdates);
}

// Selection order is 4 then 3. The clone of 4 is registered under the model and the clone of 3
// with no parent, neither with apply. The selection stays on the originals, and the scripted
// engine only records, so the test deletes the clones.
TEST_F(SelectionsManagerGLTest, CopyRegistersClonesUnderTheSameParentWithoutApplying)
{
    send("action", "select", "proteins:4,3");
    const int before = renderer->getInstancesCount();
    send("action", "copySelected");
    ASSERT_EQ(2, engine->registered.size());
    EXPECT_EQ(model.get(), engine->registered[0].second);
    EXPECT_EQ(nullptr, engine->registered[1].second);
    EXPECT_FALSE(engine->registeredWithApply);
    EXPECT_EQ(before + 2, renderer->getInstancesCount());
    EXPECT_EQ((QList<int>{4, 3}), idsOf(manager->getSelectedElements()));
    for (const auto& entry : engine->registered)
        delete entry.first;
}

// The duplicate 3 collapses in the set handed to the engine.
TEST_F(SelectionsManagerGLTest, RemoveSelectedHandsTheSetToTheEngineAndEmptiesTheSelection)
{
    send("action", "select", "proteins:3,6,3");
    send("action", "removeSelected");
    ASSERT_EQ(1, engine->removedSets.size());
    EXPECT_EQ((QSet<SceneRuleElement*>{protein(3), protein(6)}), engine->removedSets[0]);
    EXPECT_TRUE(manager->getSelectedElements().isEmpty());
}

// Type 1 yields the placed 5, 6 and 7 but not reference instance 1.
TEST_F(SelectionsManagerGLTest, SelectTypeIdTakesPlacedInstancesOfThatTypeOnly)
{
    send("action", "selectTypeId", 1);
    const QList<int> ids = idsOf(manager->getSelectedElements());
    EXPECT_EQ((QSet<int>{5, 6, 7}), QSet<int>(ids.begin(), ids.end()));
    EXPECT_EQ(1, engine->selectionUpdates) << "the engine hears of it like any other selection";
}

// The engine clears once, and the layer drops its selection, hover and measurements.
TEST_F(SelectionsManagerGLTest, ClearSceneEmptiesSelectionHoverAndMeasurements)
{
    send("action", "select", "proteins:3,6");
    manager->setHoveredElement(6, -1);
    send("action", "measureDistance");
    send("action", "clearScene");
    EXPECT_EQ(1, engine->sceneClears);
    EXPECT_TRUE(manager->getSelectedElements().isEmpty());
    EXPECT_EQ(nullptr, manager->getHoveredElement());
    EXPECT_EQ(0, manager->getMeasurementCount());
}

// Forgetting 6 drops it from the selection and the hover, and drops the 3-6 measurement while the
// 7-2 one stays. A later set moves only 3 and 7, and renderer instance 4, never selected, keeps
// (0.5, 0, -0.5).
TEST_F(SelectionsManagerGLTest, RemovedElementsLeaveSelectionHoverAndMeasurements)
{
    send("action", "select", "proteins:3,6,7");
    manager->setHoveredElement(6, -1);
    send("action", "measureDistance");       // 3 and 6
    manager->selectElements({protein(7), protein(2)});
    send("action", "measureDistance");       // 7 and 2, untouched
    manager->selectElements({protein(3), protein(6), protein(7)});

    // What the rules engine announces before it deletes the elements a reverted rule placed.
    manager->forgetElements({protein(6)});
    EXPECT_EQ((QList<int>{3, 7}), idsOf(manager->getSelectedElements()));
    EXPECT_EQ(nullptr, manager->getHoveredElement());
    EXPECT_EQ(1, manager->getMeasurementCount());

    send("set", "position", "x=0;y=0;z=0");
    EXPECT_EQ(QVector3D(0.5f, 0, -0.5f), renderer->getProteinInstancePosition(4).toVector3D());
}

// ---------------------------------------------------------------------------------------------
// picking, click rule and keys

TEST_F(SelectionsManagerGLTest, HoveredProteinWinsOverSkeleton)
{
    // A protein id beats a skeleton id; -1 falls back to the model found by skeleton id; both -1,
    // or an unknown protein id such as 99, give null.
    manager->setHoveredElement(6, skeleton->getId());
    EXPECT_EQ(protein(6), manager->getHoveredElement());
    manager->setHoveredElement(-1, skeleton->getId());
    EXPECT_EQ(model.get(), manager->getHoveredElement());
    manager->setHoveredElement(-1, -1);
    EXPECT_EQ(nullptr, manager->getHoveredElement());
    manager->setHoveredElement(99, -1);
    EXPECT_EQ(nullptr, manager->getHoveredElement());
}

// Runs with a fake clock and loops sendCommand back into processCommand, logging each command as
// "verb key=value", so the click rule is checked by the commands it emits.
class ClickRuleGLTest : public SelectionSceneGLFixture
{
protected:
    void SetUp() override
    {
        SelectionSceneGLFixture::SetUp();
        // The clock returns now, so the press and release times are set by click().
        manager->setClock([this] { return now; });
        QObject::connect(manager.get(), &SelectionsManager::sendCommand, [this](const Command& command) {
            // Command arguments are a map; only the first key and value are logged.
            sent << QStringLiteral("%1 %2=%3").arg(command.command, command.args.firstKey(),
                                                   command.args.first().toString());
            return manager->processCommand(command);
        });
    }

    // Press at t = 1000 with `hovered` under the cursor, release `heldMs` later.
    void click(int hoveredProtein, qint64 heldMs, bool control = false, QPointF pressAt = QPointF(5, 5),
               QPointF releaseAt = QPointF(5, 5))
    {
        QMouseEvent press(QEvent::MouseButtonPress, pressAt, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        // Control goes down before the press and up after the release, so the modifier is held
        // across the whole click.
        if (control)
            manager->keyPressEvent(&ctrlDown);
        now = 1000;
        manager->mousePressEvent(&press);
        // The hover is set between press and release, as a frame between the two events would set
        // it.
        manager->setHoveredElement(hoveredProtein, -1);
        now = 1000 + heldMs;
        manager->mouseReleaseEvent(&release);
        if (control)
            manager->keyReleaseEvent(&ctrlUp);
    }

    qint64 now = 0;
    QStringList sent;
};

TEST_F(ClickRuleGLTest, ClicksSendTheCommandOfTheTable)
{
    // The table shows the rule: up to 500 ms held counts as a click and 501 does not. Control
    // toggles the hovered protein, a plain click on an already selected one sends nothing, and
    // empty space deselects only when something is selected.
    const struct
    {
        const char* name;
        QString selectionBefore;
        int hovered;
        qint64 heldMs;
        bool control;
        QStringList expectedSent;
        QList<int> selectionAfter;
    } cases[] = {
        {"plain click selects", "", 3, 500, false, {"action select=proteins:3"}, {3}},
        {"held too long", "", 3, 501, false, {}, {}},
        {"control adds", "proteins:6", 3, 10, true, {"action add=proteins:3"}, {6, 3}},
        {"control deselects", "proteins:6,3", 3, 10, true, {"action deselect=proteins:3"}, {6}},
        {"plain click on a selected one", "proteins:6,3", 3, 10, false, {}, {6, 3}},
        {"empty space clears", "proteins:6", -1, 10, false, {"action deselect=*"}, {}},
        {"empty space, nothing selected", "", -1, 10, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the starting selection directly, outside the logged path; sent is emptied
        // afterwards.
        manager->processCommand(Command(nullptr, "action", "selections", "select", c.selectionBefore));
        sent.clear();
        click(c.hovered, c.heldMs, c.control);
        EXPECT_EQ(c.expectedSent, sent);
        EXPECT_EQ(c.selectionAfter, idsOf(manager->getSelectedElements()));
    }
    // Every press forwarded to the engine had its matching release.
    EXPECT_EQ(engine->presses, engine->releases);
}

// The area covers the click at (5, 5), so nothing is sent; then the disabled layer sends nothing
// either, yet both releases still reach the engine.
TEST_F(ClickRuleGLTest, ReleaseOverAHandleOrWhileDisabledSelectsNothing)
{
    gizmo.handleArea = QRect(0, 0, 10, 10);
    click(3, 10);
    EXPECT_TRUE(sent.isEmpty());
    gizmo.handleArea = QRect();
    send("set", "enable", false);
    click(3, 10);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(2, engine->releases);
}

// Mouse events arrive between frames: whether a press or release takes a handle is decided at the
// event's own position, not where the last frame saw the cursor.
TEST_F(ClickRuleGLTest, HandlesAreTestedAtTheEventsOwnPosition)
{
    // The handle area is 100..110 on both axes. The first case is flagged over from the last frame
    // but clicks at (5, 5) and still selects; in the others the press or the release falls inside
    // the area and suppresses selection.
    const struct
    {
        const char* name;
        bool hoveredInLastFrame;
        QPointF pressAt;
        QPointF releaseAt;
        QStringList expectedSent;
    } cases[] = {
        {"cursor left the handle and clicked quickly elsewhere", true, {5, 5}, {5, 5}, {"action select=proteins:3"}},
        {"pressed on the handle, released beside it", false, {105, 105}, {5, 5}, {}},
        {"pressed beside the handle, released on it", false, {5, 5}, {105, 105}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager->processCommand(Command(nullptr, "action", "selections", "select", "proteins:6"));
        gizmo.over = c.hoveredInLastFrame;
        gizmo.handleArea = QRect(100, 100, 10, 10);
        sent.clear();
        click(3, 10, false, c.pressAt, c.releaseAt);
        EXPECT_EQ(c.expectedSent, sent);
    }
}

// R, S and T each send a set transform command, which the fixture's connection routes back into
// the manager, so the operation changes through the dispatcher.
TEST_F(ClickRuleGLTest, KeysSwitchTheHandleThroughTheDispatcher)
{
    const struct
    {
        Qt::Key key;
        int operation;
    } cases[] = {{Qt::Key_R, 1}, {Qt::Key_S, 2}, {Qt::Key_T, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        manager->keyPressEvent(&press);
        EXPECT_EQ(c.operation, manager->getGizmoOperation());
    }
    EXPECT_EQ((QStringList{"set transform=rotation", "set transform=scale", "set transform=translation"}), sent);
}

TEST_F(SelectionsManagerGLTest, PlusAndMinusStepTheCustomRadiusWithinItsRange)
{
    const auto press = [this](Qt::Key key, int times) {
        for (int i = 0; i < times; ++i) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            manager->keyPressEvent(&event);
        }
        return protein(3)->getCustomBoundingSphere().w();
    };
    send("action", "select", "proteins:3");
    EXPECT_NEAR(0.0005f, press(Qt::Key_Plus, 5), 1e-7f);
    EXPECT_NEAR(0.0001f, press(Qt::Key_Minus, 9), 1e-7f);
    protein(3)->setCustomBoundingSphere(QVector4D(0.1f, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(0.5f, press(Qt::Key_Plus, 1));
    EXPECT_EQ(0.1f, protein(3)->getCustomBoundingSphere().x());

    manager->selectElements({model.get(), protein(3)});
    EXPECT_FLOAT_EQ(0.5f, press(Qt::Key_Minus, 1));
}

// ---------------------------------------------------------------------------------------------
// per-frame work and handles

TEST_F(SelectionsManagerGLTest, HighlightIsUploadedOnlyWhenTheSelectionChanges)
{
    // Selecting protein 3 and the model highlights 3, 4 and 5 on the GPU but not 6.
    send("action", "select", QStringLiteral("proteins:3;models:%1").arg(model->getId()));
    manager->render();
    for (int index : {3, 4, 5})
        EXPECT_EQ(1.0f, gpuInstanceInfo(index).w());
    EXPECT_EQ(0.0f, gpuInstanceInfo(6).w());

    // An unchanged selection must not upload again: a mark cleared behind the layer's back stays cleared.
    renderer->proteinInstanceInfos[3].setW(0.0f);
    manager->render();
    EXPECT_EQ(0.0f, renderer->getProteinInstanceInfo(3).w());

    // A new selection uploads again: 6 is lit and 4 is cleared.
    send("action", "select", "proteins:6");
    manager->render();
    EXPECT_EQ(1.0f, gpuInstanceInfo(6).w());
    EXPECT_EQ(0.0f, gpuInstanceInfo(4).w());
}

// Disabling drops selection and hover, and render then skips the handles (0 frames). The
// selectTypeId(0) made while disabled only shows, as instance 2 highlighted, once the layer is
// enabled and renders again.
TEST_F(SelectionsManagerGLTest, DisabledLayerForgetsItsSelectionAndShowsNoHandles)
{
    send("action", "select", "proteins:3");
    manager->setHoveredElement(6, -1);
    send("set", "enable", false);
    EXPECT_TRUE(manager->getSelectedElements().isEmpty());
    EXPECT_EQ(nullptr, manager->getHoveredElement());
    manager->selectTypeId(0);
    manager->render();
    EXPECT_EQ(0, gizmo.frames);
    EXPECT_EQ(0.0f, renderer->getProteinInstanceInfo(2).w());
    send("set", "enable", true);
    manager->render();
    EXPECT_EQ(1, gizmo.frames);
    EXPECT_EQ(1.0f, renderer->getProteinInstanceInfo(2).w());
}

// Disabling clears the GPU highlight at once, without a render, and tells the engine one more
// time.
TEST_F(SelectionsManagerGLTest, SwitchingSelectionOffClearsTheHighlightAndTellsTheEngine)
{
    send("action", "select", "proteins:3,6");
    manager->render();
    ASSERT_EQ(1.0f, gpuInstanceInfo(3).w());
    const int updatesBefore = engine->selectionUpdates;
    send("set", "enable", false);
    EXPECT_EQ(0.0f, gpuInstanceInfo(3).w());
    EXPECT_EQ(0.0f, gpuInstanceInfo(6).w());
    EXPECT_EQ(updatesBefore + 1, engine->selectionUpdates);
    // Switched on again, the old selection does not come back.
    send("set", "enable", true);
    manager->render();
    EXPECT_EQ(0.0f, gpuInstanceInfo(3).w());
}

// The drag is +0.25 in x. Protein 3 goes from (-0.5, 0, 0.5) to (-0.25, 0, 0.5) and protein 6 from
// the origin to (0.25, 0, 0); the centre (-0.25, 0, 0.25) shifts to (0, 0, 0.25).
TEST_F(SelectionsManagerGLTest, TwoDraggedProteinsMoveByTheSameDeltaAndKeepTheirRotations)
{
    const QQuaternion turned = QQuaternion::fromEulerAngles(0, 45, 0);
    protein(6)->setRotation(turned, false);
    send("action", "select", "proteins:3,6");
    gizmo.dragging = true;
    gizmo.drag.translate(0.25f, 0, 0);
    manager->render();

    EXPECT_EQ(QVector3D(-0.25f, 0, 0.5f), protein(3)->getPosition());
    EXPECT_EQ(QVector3D(0.25f, 0, 0), protein(6)->getPosition());
    EXPECT_TRUE(sameRotation(turned, protein(6)->getRotation()));
    EXPECT_TRUE(sameRotation(QQuaternion(), protein(3)->getRotation()));
    EXPECT_EQ(QVector3D(0.25f, 0, 0), gpuInstancePosition(6).toVector3D());
    // The handle sat at the centre of the two, turned by their combined rotation.
    ASSERT_EQ(1, gizmo.handed.size());
    EXPECT_EQ(QVector3D(-0.25f, 0, 0.25f), gizmo.handed[0].column(3).toVector3D());
    EXPECT_EQ(QVector3D(0, 0, 0.25f), engine->mousePositions.last());
}

// The CPU position is changed behind the layer's back; a render without a drag must upload
// nothing. The kit still receives rotation (1) and local mode (0).
TEST_F(SelectionsManagerGLTest, UntouchedHandleWritesNothing)
{
    send("action", "select", "proteins:6");
    send("set", "transform", "rotation");
    send("set", "coordinates", "local");
    renderer->proteinInstancePositions[6] = QVector4D(0.5f, 0, 0, 1);
    manager->render();
    EXPECT_EQ(1, gizmo.frames);
    EXPECT_EQ(1, gizmo.lastOperation);
    EXPECT_EQ(0, gizmo.lastMode);
    // Had the layer written the unchanged pose, the GPU copy would hold the CPU position.
    EXPECT_NE(QVector4D(0.5f, 0, 0, 1), gpuInstancePosition(6));
}

// The 90 degree turn about z takes the model's x axis onto y.
TEST_F(SelectionsManagerGLTest, OneDraggedElementTakesTheHandleRotationAndScale)
{
    send("action", "select", QStringLiteral("models:%1").arg(model->getId()));
    manager->selectElements({model.get()});
    gizmo.dragging = true;
    gizmo.drag.rotate(90, 0, 0, 1);
    manager->render();
    EXPECT_NEAR(0.0f, (model->getRotation().rotatedVector(QVector3D(1, 0, 0)) - QVector3D(0, 1, 0)).length(), 1e-5f);

    send("set", "transform", "scale");
    model->setRotation(QQuaternion(), false);
    gizmo.drag = QMatrix4x4();
    // The scripted kit returns drag times whatever matrix it is handed in each frame; after two
    // frames the model's scale must still be (2, 1, 1), not (4, 1, 1).
    gizmo.drag.scale(2, 1, 1);
    manager->render();
    manager->render(); // a second frame of the same drag must not compound the factor
    EXPECT_EQ(QVector3D(2, 1, 1), model->getScale());
}

// With instance spheres shown, the drag edits only the sphere of protein 6, listed first, and
// leaves protein 3's sphere empty. The offset is stored in 6's own turned frame, and one layer
// update follows.
TEST_F(SelectionsManagerGLTest, BoundingSphereHandleStoresTheOffsetInTheElementFrame)
{
    engine->showInstanceBs = true;
    protein(6)->setRotation(QQuaternion::fromAxisAndAngle(0, 1, 0, 90), false);
    send("action", "select", "proteins:6,3");
    gizmo.dragging = true;
    gizmo.drag.translate(0, 0, -0.5f);
    manager->render();
    const QVector4D sphere = protein(6)->getCustomBoundingSphere();
    // A world offset of -0.5 along z is +0.5 along x in a frame turned by 90 degrees about y.
    EXPECT_NEAR(0.0f, (sphere.toVector3D() - QVector3D(0.5f, 0, 0)).length(), 1e-5f);
    EXPECT_GT(sphere.w(), 0.0f);
    EXPECT_EQ(QVector4D(), protein(3)->getCustomBoundingSphere());
    EXPECT_EQ(1, engine->layerUpdates);
}

// The engine re-files on mouse moves, before the frame's handle update: the layer itself must
// re-file what a handle frame moved or re-shaped, and nothing when the handle stayed still.
TEST_F(SelectionsManagerGLTest, HandleFramesReFileWhatTheyChanged)
{
    // A frame without a drag reports no moved elements.
    send("action", "select", "proteins:3,6");
    manager->render();
    EXPECT_TRUE(engine->movedElements.isEmpty());

    gizmo.dragging = true;
    gizmo.drag.translate(0.25f, 0, 0);
    manager->render();
    EXPECT_EQ((QSet<SceneRuleElement*>{protein(3), protein(6)}),
              QSet<SceneRuleElement*>(engine->movedElements.begin(), engine->movedElements.end()));

    engine->movedElements.clear();
    // With spheres shown and the drag still on, only protein 3, listed first, is reported moved.
    engine->showInstanceBs = true;
    manager->render();
    EXPECT_EQ(QList<SceneRuleElement*>{protein(3)}, engine->movedElements);
}

// The layer with its own transform handles, driven by a simulated mouse in Dear ImGui frames.
class RealHandlesGLTest : public SelectionSceneGLFixture
{
protected:
    // The view is from z = 2 with a 60 degree vertical field of view, onto a 320 by 180 display.
    static constexpr float displayWidth = 320.0f;
    static constexpr float displayHeight = 180.0f;
    static constexpr float eyeDistance = 2.0f;

    void SetUp() override
    {
        SelectionSceneGLFixture::SetUp();
        imgui = std::make_unique<ImGuiTestContext>(displayWidth, displayHeight);
        // No kit is passed, so the layer builds its own handles; it gets a copy of the scripted
        // engine because the fixture's manager owns the original.
        layer = std::make_unique<SelectionsManager>(core.get(), renderer.get(),
                                                    std::make_unique<ScriptedRulesEngine>(*engine), nullptr, nullptr);
        QMatrix4x4 view;
        view.lookAt(QVector3D(0, 0, eyeDistance), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
        QMatrix4x4 projection;
        projection.perspective(60.0f, displayWidth / displayHeight, 0.1f, 100.0f);
        layer->setModelViewMatrix(view);
        layer->setProjectionMatrix(projection);
    }

    void TearDown() override
    {
        layer.reset();
        imgui.reset();
        SelectionSceneGLFixture::TearDown();
    }

    // Sets the mouse state, then runs one ImGui frame around the layer's render.
    void frame(QVector2D mouse, bool down)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(mouse.x(), mouse.y());
        io.MouseDown[ImGuiMouseButton_Left] = down;
        ImGui::NewFrame();
        layer->render();
        ImGui::Render();
    }

    std::unique_ptr<ImGuiTestContext> imgui;
    std::unique_ptr<SelectionsManager> layer;
};

TEST_F(RealHandlesGLTest, DraggingTheXArrowMovesEverySelectedElementOnceByTheDragDistance)
{
    // Instances 6 (origin) and 2 (0.5, 0, 0.5): the handle stands at their centre.
    layer->selectElements({protein(6), protein(2)});
    const QVector3D centre(0.25f, 0, 0.25f);
    QMatrix4x4 view;
    view.lookAt(QVector3D(0, 0, eyeDistance), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    QMatrix4x4 projection;
    projection.perspective(60.0f, displayWidth / displayHeight, 0.1f, 100.0f);
    // The centre goes to NDC and then to pixels, with y flipped because screen y grows downwards.
    const QVector3D ndc = (projection * view).map(centre);
    const QVector2D screenCentre((ndc.x() + 1) / 2 * displayWidth, (1 - ndc.y()) / 2 * displayHeight);
    const float length = static_cast<TransformGizmo*>(layer->getGizmoKit())->handleLengthPixels();
    // A point at 0.6 of the handle length to the right of the centre lies on the x arrow.
    const QVector2D onArrow = screenCentre + QVector2D(0.6f * length, 0);
    const float pixels = 40.0f;

    MessageCapture messages;
    frame(onArrow, false);
    EXPECT_TRUE(layer->getGizmoKit()->isOver());
    // Press, four 10-pixel moves up to 40 pixels, then release.
    frame(onArrow, true);
    for (int step = 1; step <= 4; ++step)
        frame(onArrow + QVector2D(pixels * float(step) / 4, 0), true);
    frame(onArrow + QVector2D(pixels, 0), false);

    // One pixel at the handle's depth spans the visible height over the display height.
    const float depth = eyeDistance - centre.z();
    // The depth is 2 - 0.25 = 1.75, so the visible height is 2 * 1.75 * tan 30 ≈ 2.02; 40 of 180
    // pixels gives about 0.449 in x, checked within 5%.
    const float expected = pixels * 2 * depth * std::tan(qDegreesToRadians(30.0f)) / displayHeight;
    const QVector3D moved = protein(6)->getPosition();
    EXPECT_NEAR(expected, moved.x(), expected * 0.05f);
    EXPECT_NEAR(0.0f, moved.y(), 1e-5f);
    EXPECT_NEAR(0.0f, moved.z(), 1e-5f);
    // Protein 2 moved by exactly the same delta as protein 6.
    EXPECT_NEAR(0.0f, (protein(2)->getPosition() - QVector3D(0.5f, 0, 0.5f) - moved).length(), 1e-5f);
    EXPECT_TRUE(messages.texts().filter("Transform handles").isEmpty()) << messages.texts().join("|").toStdString();

    // Frames without a drag leave everything where it is.
    frame(QVector2D(5, 5), false);
    frame(QVector2D(5, 5), false);
    EXPECT_EQ(moved, protein(6)->getPosition());
}

// ---------------------------------------------------------------------------------------------
// measurements

TEST_F(SelectionsManagerGLTest, MeasurementsNeedEnoughSelectedElements)
{
    // With two elements selected, measureAngle is refused with a message while measureDistance
    // succeeds; after adding 7 and 2, the angle is measured.
    send("action", "select", "proteins:3,6");
    MessageCapture messages;
    send("action", "measureAngle");
    EXPECT_EQ(0, manager->getMeasurementCount());
    EXPECT_TRUE(messages.texts().contains("measureAngle needs three selected elements; 2 selected"))
        << messages.texts().join("|").toStdString();
    send("action", "measureDistance");
    EXPECT_EQ(1, manager->getMeasurementCount());
    send("action", "add", "proteins:7,2");
    send("action", "measureAngle");
    EXPECT_EQ(2, manager->getMeasurementCount());

    QVector<QVector3D> positions;
    QVector<QString> texts;
    manager->renderText(positions, texts);
    ASSERT_EQ(2, texts.size());
    // The distance text is lengthToString at scaling 0.001 of |(-0.5, 0, 0.5)| ≈ 0.707.
    EXPECT_TRUE(texts.contains(lengthToString(0.001f, QVector3D(-0.5f, 0, 0.5f).length(), nullptr)));
    // Angle at instance 6 (the origin) between instance 3 and instance 7.
    const float expected = qRadiansToDegrees(std::acos(QVector3D::dotProduct(QVector3D(-0.5f, 0, 0.5f).normalized(),
                                                                             QVector3D(1, 2, 3).normalized())));
    // The dot of the unit vectors is about 0.378, so the label reads about 67.8 degrees, written
    // with two decimals and a degree sign.
    EXPECT_TRUE(texts.contains(QStringLiteral("%1%2").arg(double(expected), 0, 'f', 2).arg(QChar(0x00B0))))
        << QStringList(texts.toList()).join("|").toStdString();

    send("action", "clearMeasurements");
    EXPECT_EQ(0, manager->getMeasurementCount());
}

// A distance label stands at the middle of its segment whatever the handles do: shown over the
// measured pair, over a larger selection, with any reach, seen from any side.
TEST_F(SelectionsManagerGLTest, DistanceLabelStaysAtTheMiddleOfItsSegment)
{
    // The label must sit at the segment's middle (0, 0, 0.5) raised by 0.0001 in y, for every
    // selection, handle reach and eye position.
    const struct
    {
        const char* name;
        QList<int> selectedWhileDrawn;
        float handleReach;
        QVector3D eye;
    } cases[] = {
        {"no handles", {}, 40.0f, {0, 3, 0.5f}},
        {"handles over the measured pair, seen from above", {3, 2}, 40.0f, {0, 3, 0.5f}},
        {"handles with a wide reach", {3, 2}, 400.0f, {0, 3, 0.5f}},
        {"handles over three elements", {3, 2, 6}, 40.0f, {0, 3, 0.5f}},
        {"handles seen at a slant", {3, 2}, 40.0f, {1.5f, 2, 3}},
    };
    static constexpr int displayWidth = 320;
    static constexpr int displayHeight = 180;
    // The viewport is resized to match the projection's 320 by 180 aspect.
    core->resizeGL(displayWidth, displayHeight);
    QMatrix4x4 projection;
    projection.perspective(60.0f, float(displayWidth) / displayHeight, 0.1f, 100.0f);
    manager->setProjectionMatrix(projection);
    // Instances 3 and 2, at (-0.5, 0, 0.5) and (0.5, 0, 0.5).
    manager->selectElements({protein(3), protein(2)});
    manager->measureDistance();
    const QVector3D middle = (protein(3)->getPosition() + protein(2)->getPosition()) / 2 + QVector3D(0, 0.0001f, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMatrix4x4 view;
        view.lookAt(c.eye, QVector3D(0, 0, 0.5f), QVector3D(0, 0, -1));
        manager->setModelViewMatrix(view);
        gizmo.reach = c.handleReach;
        QList<SceneRuleElement*> selection;
        for (int id : c.selectedWhileDrawn)
            selection << protein(id);
        manager->selectElements(selection);

        QVector<QVector3D> positions;
        QVector<QString> texts;
        manager->renderText(positions, texts);
        ASSERT_EQ(1, positions.size());
        EXPECT_NEAR(0.0f, (positions[0] - middle).length(), 1e-6f)
            << "label at " << positions[0].x() << ", " << positions[0].y() << ", " << positions[0].z();
    }
}

// The same protein twice gives a zero-length distance, and its text starts with "0.00".
TEST_F(SelectionsManagerGLTest, ZeroLengthMeasurementShowsZero)
{
    manager->selectElements({protein(6), protein(6)});
    manager->measureDistance();
    QVector<QVector3D> positions;
    QVector<QString> texts;
    manager->renderText(positions, texts);
    ASSERT_EQ(1, texts.size());
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("0.00"))) << texts[0].toStdString();
}

// An empty layer writes no lines. Two points along x give the centre (0, 0, 0.5) and a direction
// along plus or minus x, and a single point keeps that old fit. The buffer then holds 32 floats.
TEST_F(SelectionsManagerGLTest, LeastSquaresKeepsTheOldLineWithFewerThanTwoPoints)
{
    QVector<float> lines;
    manager->renderLayerLinesBuffer(lines);
    EXPECT_TRUE(lines.isEmpty());

    manager->selectElements({protein(3), protein(2)}); // (-0.5,0,0.5) and (0.5,0,0.5)
    manager->testLeastSquares();
    EXPECT_EQ(QVector3D(0, 0, 0.5f), manager->getLeastSquaresCentre());
    EXPECT_NEAR(1.0f, std::abs(manager->getLeastSquaresDirection().x()), 1e-5f);

    manager->selectElements({protein(7)});
    manager->testLeastSquares();
    EXPECT_EQ(QVector3D(0, 0, 0.5f), manager->getLeastSquaresCentre());
    manager->renderLayerLinesBuffer(lines);
    ASSERT_EQ(32, lines.size());
    EXPECT_EQ(1.0f, lines[4]); // red
    EXPECT_EQ(0.0f, lines[5]);
}

// ---------------------------------------------------------------------------------------------
// colours and type visibility

class ColourFileGLTest : public SelectionSceneGLFixture
{
protected:
    TemporaryFolder folder;
};

// Only named types that have a colour are written, in type order: 0, 1 and 3. Type 2 has a colour
// but no name, and type 9 has a name but no colour.
TEST_F(ColourFileGLTest, SavedFileHoldsOneLinePerNamedTypeWithItsAlpha)
{
    renderer->setProteinTypeColor(2, QVector4D(0.2f, 0.5f, 1.0f, 0.25f), false);
    renderer->setProteinTypeColor(3, QVector4D(1, 1, 1, 1), false);
    engine->typeNames = {{0, "a"}, {1, "b"}, {3, "d"}, {9, "unused"}};
    send("action", "saveColors", folder.path("colours.txt"));
    EXPECT_EQ(QByteArray("a:(0.1, 0.5, 1, 1)\nb:(0.2, 0.5, 1, 1)\nd:(1, 1, 1, 1)\n"), folder.read("colours.txt"));
}

// Type 0 is zeroed before loading, so its (0.1, 0.5, 1, 1) must come back from the file, and type
// 1's alpha 0.5 must come back too.
TEST_F(ColourFileGLTest, SavedColoursReadBackWithAlpha)
{
    renderer->setProteinTypeColor(1, QVector4D(0.25f, 0.75f, 0.125f, 0.5f), false);
    manager->saveColors(folder.path("colours.txt"));
    renderer->setProteinTypeColor(0, QVector4D(), false);
    renderer->setProteinTypeColor(1, QVector4D(), false);
    manager->loadColors(folder.path("colours.txt"));
    EXPECT_EQ(QVector4D(0.1f, 0.5f, 1, 1), renderer->getProteinTypeColor(0));
    EXPECT_EQ(QVector4D(0.25f, 0.75f, 0.125f, 0.5f), renderer->getProteinTypeColor(1));
}

// Names match case-insensitively, but a leading blank prevents a match. Three numbers imply alpha
// 1, two numbers change nothing, and a non-number reads as 0. Type 1 must never change.
TEST_F(ColourFileGLTest, ReadingVariants)
{
    const struct
    {
        const char* name;
        QByteArray line;
        QVector4D insulin; // type 0, starting from (0.1, 0.5, 1, 1)
    } cases[] = {
        {"no blanks", "insulin:(1,0,0,1)\n", {1, 0, 0, 1}},
        {"capitals and blanks", "INSULIN:( 1, 0, 0, 1)\r\n", {1, 0, 0, 1}},
        {"no colon", "insulin 1 0 0\n", {0.1f, 0.5f, 1, 1}},
        {"leading blank in the name", " insulin:(1,0,0,1)\n", {0.1f, 0.5f, 1, 1}},
        {"three numbers", "insulin:(0, 1, 0)\n", {0, 1, 0, 1}},
        {"two numbers", "insulin:(0, 1)\n", {0.1f, 0.5f, 1, 1}},
        {"not a number", "insulin:(x, 1, 0, 1)\n", {0, 1, 0, 1}},
        {"colon in another name", "a:b:(1,1,1,1)\ninsulin:(0,0,1,1)\n", {0, 0, 1, 1}},
        {"empty file", "", {0.1f, 0.5f, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->setProteinTypeColor(0, QVector4D(0.1f, 0.5f, 1, 1), false);
        folder.write("in.txt", c.line);
        MessageCapture messages;
        manager->loadColors(folder.path("in.txt"));
        EXPECT_EQ(c.insulin, renderer->getProteinTypeColor(0));
        EXPECT_EQ(QVector4D(0.2f, 0.5f, 1, 1), renderer->getProteinTypeColor(1));
    }
}

// Load and save of a path in a missing folder log one message each and leave the colours alone.
TEST_F(ColourFileGLTest, MissingFilesChangeNothing)
{
    MessageCapture messages;
    manager->loadColors(folder.path("absent/none.txt"));
    manager->saveColors(folder.path("absent/none.txt"));
    EXPECT_EQ(QVector4D(0.1f, 0.5f, 1, 1), renderer->getProteinTypeColor(0));
    EXPECT_EQ(2, messages.texts().size());
}

// z becomes 0 for an instance whose quadrant bit is in the mask and 1 otherwise, and invert flips
// it. Mask 1 zeroes instance 2 (x+, z+) and inverted mask 2 leaves only instance 4 (x+, z-) at 1.
// Other types stay 0.
TEST_F(SelectionsManagerGLTest, SideMaskFlagsInstancesByQuadrant)
{
    // Type 0 stands at 2 (x+, z+), 3 (x-, z+) and 4 (x+, z-).
    const struct
    {
        int mask;
        bool invert;
        float expected[3];
    } cases[] = {
        {0, false, {1, 1, 1}},  {15, false, {0, 0, 0}}, {15, true, {1, 1, 1}},
        {1, false, {0, 1, 1}},  {8, false, {1, 0, 1}},  {2, true, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        manager->setTypeVisibility(0, c.mask, c.invert);
        EXPECT_EQ(c.mask, manager->getTypeVisibility(0));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.expected[i], renderer->getProteinInstanceInfo(2 + i).z());
            EXPECT_EQ(c.expected[i], gpuInstanceInfo(2 + i).z());
        }
        for (int untouched : {0, 1, 5, 6, 7})
            EXPECT_EQ(0.0f, renderer->getProteinInstanceInfo(untouched).z());
    }
}

TEST_F(SelectionsManagerGLTest, OriginCountsAsThePositiveQuadrant)
{
    // The origin takes quadrant bit 1, so instance 6 gets 0 like 7; instance 5 (x-, z-) gets 1.
    manager->setTypeVisibility(1, 1, false); // type 1 at 5 (x-, z-), 6 (origin), 7 (x+, z+)
    EXPECT_EQ(1.0f, renderer->getProteinInstanceInfo(5).z());
    EXPECT_EQ(0.0f, renderer->getProteinInstanceInfo(6).z());
    EXPECT_EQ(0.0f, renderer->getProteinInstanceInfo(7).z());
}

TEST_F(SelectionsManagerGLTest, SeveralTypesAtOnceMatchOneTypeAtATime)
{
    // Mask 0 sets 1 on instances 2 to 4; mask 63 holds all four quadrant bits, so 5 to 7 get 0;
    // the references stay 0. The mask is kept as given.
    manager->setTypesVisibility({{0, 0}, {1, 63}}, {{0, false}, {1, false}});
    const float expected[] = {0, 0, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], gpuInstanceInfo(i).z());
    }
    EXPECT_EQ(63, manager->getTypeVisibility(1));
}

// A new layer starts with mask 0 for both ingredient types, enabled, translation (0), global mode
// (1) and the kit it was given.
TEST_F(SelectionsManagerGLTest, NewLayerStartsWithMaskZeroPerIngredientAndItsLayerSettings)
{
    EXPECT_EQ(0, manager->getTypeVisibility(0));
    EXPECT_EQ(0, manager->getTypeVisibility(1));
    EXPECT_EQ(QStringLiteral("selections"), manager->getName());
    EXPECT_EQ(QStringLiteral("selections"), manager->getFboKey());
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_EQ(0, manager->getGizmoOperation());
    EXPECT_EQ(1, manager->getGizmoMode());
    EXPECT_EQ(&gizmo, manager->getGizmoKit());
}

// The layer registers the program it draws with (no scene and no rules engine here to do it).
TEST_F(SelectionsManagerGLTest, ConstructorRegistersTheSelectionsProgram)
{
    // The core holds a linked program under "selections" after construction.
    QOpenGLShaderProgram* program = core->shader("selections");
    ASSERT_NE(nullptr, program);
    EXPECT_TRUE(program->isLinked());
}

} // namespace
