// The "modeling" command set over a real rules manager and protein renderer: which commands the
// manager takes, the order of an action's keys, the stored surface settings and the surface they
// build, the actions on the selection (with the library file they rewrite), and the rules window's
// Apply and rename reaching the manager.
#include "RulesCommandsGLFixture.h"

#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/PointSkeleton.h"
#include "modeling/gui/RulesWindow.h"
#include "modeling/gui/RulesWindowForm.h"

#include "modeling/surface/MolecularGrid.h"
#include "modeling/surface/MolecularSurface.h"
#include "modeling/surface/SurfaceMesh.h"
#include "modeling/surface/SurfaceVertex.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The dot product of two unit quaternions is ±1 only for the same rotation; the 1e-5 margin
// absorbs float error from normalising and composing.
bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    // q and -q are the same rotation.
    return std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 1.0f - 1e-5f;
}

// Builds an "action" command with no sender, addressed to the "modeling" receiver; each key of the
// map is one action or setting for the manager to handle.
Command action(QMap<QString, QVariant> args)
{
    return Command(nullptr, QStringLiteral("action"), QStringLiteral("modeling"), args);
}

// What the commands may change.
struct Settings
{
    int ruleType;
    int subdivision;
    float probeSize;
    // Whether the manager holds a surface mesh, not what it looks like.
    bool hasSurface;
};

// Compared field by field so a failure names the setting that changed; probeSize is compared
// exactly because an unchanged value must be bit for bit the same.
void expectSameSettings(const Settings& before, const Settings& after)
{
    EXPECT_EQ(after.ruleType, before.ruleType);
    EXPECT_EQ(after.subdivision, before.subdivision);
    EXPECT_EQ(after.probeSize, before.probeSize);
    EXPECT_EQ(after.hasSurface, before.hasSurface);
}

class RulesManagerCommandsGLTest : public RulesCommandsGLTest
{
protected:
    void SetUp() override
    {
        RulesCommandsGLTest::SetUp();
        // Type 0: three atoms whose bounding box is centred on (1, 2, 0); type 1 has no atoms.
        renderer->proteinAtomStart = {0, 3};
        renderer->proteinAtomCount = {3, 0};
        renderer->proteinAtomPositions = {QVector4D(0, 0, 0, 1.5f), QVector4D(2, 0, 0, 1.5f), QVector4D(0, 4, 0, 1.0f)};
    }

    // A snapshot of the settings, taken before and after a command to prove it changed nothing.
    Settings settings() const
    {
        return {manager->getRuleType(), manager->getSubdivision(), manager->getProbeSize(),
                manager->getSurfaceMesh() != nullptr};
    }
};

// The surface of the given spheres as the grid and marching cubes build it.
std::unique_ptr<SurfaceMesh> referenceSurface(int subdivision, float probeSize, QList<QVector4D> spheres)
{
    // The grid is built from the spheres, the iso-surface extracted at level 0, and the mesh
    // placed by the grid's voxel size and minimum corner; the unique_ptr takes the extracted mesh
    // so the test frees it.
    MolecularGrid grid(subdivision, probeSize, spheres);
    MolecularSurface surface(grid.getVolume(), 0);
    return std::unique_ptr<SurfaceMesh>(surface.extract(grid.getVoxelSize(), grid.getMinimum()));
}

// Vertices are matched by index, so the manager must build the same mesh in the same order; the
// positive-size check keeps two empty meshes from passing as equal.
void expectSameMesh(const SurfaceMesh* actual, const SurfaceMesh* expected)
{
    ASSERT_NE(actual, nullptr);
    ASSERT_EQ(actual->getVertices().size(), expected->getVertices().size());
    ASSERT_GT(actual->getVertices().size(), 0);
    for (int i = 0; i < actual->getVertices().size(); ++i) {
        const QVector3D difference = actual->getVertices()[i]->getPosition() - expected->getVertices()[i]->getPosition();
        ASSERT_LT(difference.length(), 1e-4f) << "vertex " << i;
    }
}

// The rules window the manager opened last on the rule.
RulesWindow* windowOf(ModelingRule* rule)
{
    // Stays null when no rules window shows the rule, which the tests assert before clicking.
    RulesWindow* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<RulesWindow*>(widget);
        if (window && window->getRule() == rule)
            found = window;
    }
    return found;
}

// A registered line model holding a registered rule, with one protein the rule placed on it.
class RulesWindowLinkGLTest : public RulesManagerCommandsGLTest
{
protected:
    // The placed protein is added as the rule's child under the model, so the window's Apply has
    // an element it may take back.
    void SetUp() override
    {
        RulesManagerCommandsGLTest::SetUp();
        rule = std::make_unique<ModelingRule>("", "1ABC", 0);
        model = registerLineModel(QVector3D(), QVector3D(0.1f, 0, 0), "cell");
        model->addRule(rule.get());
        manager->addRule(rule.get());
        placed = registerPlacedProtein("1ABC", QVector3D(0.05f, 0.01f, 0));
        model->addChild(rule.get(), placed);
    }

    void TearDown() override
    {
        // Every rules window left open by editRule is deleted, so a later test cannot find a stale
        // window on a freed rule; then the models are deleted before the base fixture tears down.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<RulesWindow*>(widget))
                delete widget;
        }
        manager->deleteSkeletalModels(manager->getRegisteredModels());
        RulesManagerCommandsGLTest::TearDown();
    }

    std::unique_ptr<ModelingRule> rule;
    SkeletalModel* model = nullptr;
    ProteinInstanceSceneElement* placed = nullptr;
};

} // namespace

TEST_F(RulesWindowLinkGLTest, ApplyOfAnUnregisteredRuleChangesNothing)
{
    manager->editRule(rule.get());
    RulesWindow* window = windowOf(rule.get());
    ASSERT_NE(window, nullptr);
    // The window stays open on a rule the manager no longer knows, so its Apply must leave the
    // placed protein and the renderer untouched.
    manager->unregisterRule(rule.get());
    const int instances = renderer->getInstancesCount();

    window->getForm()->applyButton->click();

    EXPECT_TRUE(isRegistered(placed));
    EXPECT_TRUE(model->getElements(rule.get()).contains(placed));
    EXPECT_EQ(renderer->getInstancesCount(), instances);
}

TEST_F(RulesWindowLinkGLTest, ApplyTakesBackWhatTheRulePlaced)
{
    manager->editRule(rule.get());
    RulesWindow* window = windowOf(rule.get());
    ASSERT_NE(window, nullptr);
    // GPU updates are turned off first so the test can see Apply turn them back on.
    manager->disableGPUUpdates();

    window->getForm()->applyButton->click();

    EXPECT_FALSE(isRegistered(placed));
    EXPECT_TRUE(manager->areGPUUpdatesEnabled());
}

TEST_F(RulesManagerCommandsGLTest, ApplyPlacesTheRulesElementsAgain)
{
    // The reference protein of type 1ABC, type 0, at the origin.
    registerProtein("1ABC", QVector3D(), 0);
    ModelingRule rule("", "1ABC", 0);
    // Closest index -1 places the children at random, 0.03 from the point; the rule is not told to
    // skip collisions, and six are asked for and must fit.
    rule.addRelation(new ModelingRuleRelation(QQuaternion(), 0.03f, -1));
    rule.setMaxCount(6);
    auto* model = new SkeletalModel(new PointSkeleton(), "cell");
    model->getSkeleton()->setScaling(scaling);
    model->addRule(&rule);
    manager->registerElement(model, true, nullptr);
    const QSet<SceneRuleElement*> first = model->getElements(&rule);
    ASSERT_EQ(first.size(), 6);
    manager->editRule(&rule);
    RulesWindow* window = windowOf(&rule);
    ASSERT_NE(window, nullptr);

    window->getForm()->applyButton->click();

    const QSet<SceneRuleElement*> second = model->getElements(&rule);
    EXPECT_EQ(second.size(), first.size());
    // Apply takes back all six first elements and places six new ones, rather than topping up the
    // old set.
    EXPECT_FALSE(second.intersects(first)) << "the first elements were taken back";
    for (SceneRuleElement* element : first)
        EXPECT_FALSE(isRegistered(element));
    for (SceneRuleElement* element : second)
        EXPECT_TRUE(isRegistered(element));
    // The window and the model made here are deleted by the test itself.
    delete window;
    manager->deleteSkeletalModel(model);
}

TEST_F(RulesWindowLinkGLTest, RenamingInTheWindowRenamesTheModelsHoldingTheRule)
{
    SkeletalModel* other = registerLineModel(QVector3D(0, 0.2f, 0), QVector3D(0.1f, 0.2f, 0), "other");
    manager->editRule(rule.get());
    RulesWindow* window = windowOf(rule.get());
    ASSERT_NE(window, nullptr);

    // The handler is called directly; only models holding the rule take the new name, so the other
    // line model keeps its own.
    window->updateModelNameHandler("membrane");

    EXPECT_EQ(model->getName(), QString("membrane"));
    EXPECT_EQ(other->getName(), QString("other"));
}

TEST_F(RulesManagerCommandsGLTest, CommandsNotMeantForTheManagerAnswerNothingAndChangeNothing)
{
    selection.append(registerPlacedProtein("1ABC", QVector3D(0.01f, 0, 0)));
    // The arguments carry real setting keys with values that differ from the current ones, so any
    // case handled wrongly would show in the settings.
    const QMap<QString, QVariant> args = {{"ruleType", "fill"},
                                          {"subdivision", 50},
                                          {"probeSize", 3.0},
                                          {"surface", QVariant()},
                                          {"selectedToUp", QVariant()}};
    QMap<QString, QVariant> notSettings = args;
    // Without ruleType no key remains that "get" answers.
    notSettings.remove("ruleType");
    const struct {
        const char* name;
        Command command;
    } cases[] = {
        {"list", Command(nullptr, "list", "modeling", args)},
        {"list to all", Command(nullptr, "list", "", args)},
        {"get of no setting", Command(nullptr, "get", "modeling", notSettings)},
        {"set to another receiver", Command(nullptr, "set", "selections", args)},
        {"action to another receiver", Command(nullptr, "action", "selections", args)},
        {"unknown verb", Command(nullptr, "render", "modeling", args)},
        {"reloadRule", action({{"reloadRule", QVariant()}})},
        {"unknown action", action({{"Surface", QVariant()}, {"rebuild", 3}})},
    };
    // An invalid return means the manager gave no answer; the settings snapshot shows it changed
    // nothing either.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Settings before = settings();
        EXPECT_FALSE(manager->processCommand(testCase.command).isValid());
        expectSameSettings(before, settings());
    }
    // The manager answers to the receiver "modeling", which the cases aimed elsewhere do not name.
    EXPECT_EQ(manager->getName(), QString("modeling"));
}

TEST_F(RulesManagerCommandsGLTest, RuleTypeTakesTheSixNamesExactly)
{
    const struct {
        QVariant value;
        int expected;
        bool logged;
    } cases[] = {
        {"fill", 5, false},
        {"Fill", 1, true},
        {"parentChildDistance", 0, false},
        {"siblings", 1, false},
        {"siblingsParent", 2, false},
        {"connection", 3, false},
        {"parentChildRelative", 4, false},
        {" fill", 1, true},
        {QVariant(), 1, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.value.toString().toStdString());
        // Type 1 is set first so that a refused value is seen to leave it alone.
        manager->setRuleType(1);
        MessageCapture capture;
        // Each value is sent both with no receiver and with "modeling"; a "set" never answers
        // either way.
        for (const QString& receiver : {QString(), QString("modeling")})
            EXPECT_FALSE(manager->processCommand(Command(nullptr, "set", receiver, "ruleType", testCase.value)).isValid());
        EXPECT_EQ(manager->getRuleType(), testCase.expected);
        EXPECT_EQ(!capture.texts().isEmpty(), testCase.logged);
        // "get" answers the rule type by the name "set" takes.
        if (!testCase.logged) {
            // Only accepted names round-trip, since a refused value has no name to give back.
            EXPECT_EQ(testCase.value.toString(),
                      manager->processCommand(Command(nullptr, "get", "modeling", "ruleType", QVariant())).toString());
        }
    }
    // "ruleType" as an action key, and other set keys, do nothing.
    manager->setRuleType(2);
    manager->processCommand(action({{"ruleType", "fill"}}));
    manager->processCommand(Command(nullptr, "set", "modeling", "rules", "fill"));
    EXPECT_EQ(manager->getRuleType(), 2);
}

TEST_F(RulesManagerCommandsGLTest, SurfaceSettingsAreKeptInRangesTheGridCanBuild)
{
    const struct {
        const char* key;
        QVariant value;
        int expectedSubdivision;
        float expectedProbeSize;
        bool logged;
    } cases[] = {
        {"subdivision", 64, 64, 100.0f, false},
        {"subdivision", "120", 120, 100.0f, false},
        {"subdivision", QVariant(), MolecularGrid::minimumSubdivision, 100.0f, true},
        {"subdivision", 2, MolecularGrid::minimumSubdivision, 100.0f, true},
        {"subdivision", -7, MolecularGrid::minimumSubdivision, 100.0f, true},
        {"subdivision", 1000000, MolecularGrid::maximumSubdivision, 100.0f, true},
        {"probeSize", 1.5, 200, 1.5f, false},
        {"probeSize", "2.25", 200, 2.25f, false},
        {"probeSize", QVariant(), 200, 0.0f, false},
        {"probeSize", "abc", 200, 0.0f, false},
        {"probeSize", -2.0, 200, 0.0f, true},
        {"probeSize", "nan", 200, 0.0f, true},
        {"probeSize", "inf", 200, 0.0f, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.key + (" = " + testCase.value.toString()).toStdString());
        // The baseline 200 and 100 is restored before the capture starts, so only the case's own
        // action can log.
        manager->processCommand(action({{"subdivision", 200}, {"probeSize", 100.0}}));
        MessageCapture capture;
        manager->processCommand(action({{testCase.key, testCase.value}}));
        EXPECT_EQ(manager->getSubdivision(), testCase.expectedSubdivision);
        EXPECT_FLOAT_EQ(manager->getProbeSize(), testCase.expectedProbeSize);
        EXPECT_EQ(!capture.texts().isEmpty(), testCase.logged) << capture.texts().join("|").toStdString();
    }
}

TEST_F(RulesManagerCommandsGLTest, OneActionStoresTheSettingsBeforeItBuildsTheSurface)
{
    selection.append(registerPlacedProtein("1ABC", QVector3D(0.01f, 0.02f, 0)));
    // Cleared first so the check below shows that building the surface asks for a buffer update.
    manager->setBufferUpdateRequested(false);

    // The surface key is written first; the surface built must still use subdivision 100 and probe
    // size 50.
    manager->processCommand(action({{"surface", QVariant()}, {"probeSize", 50.0}, {"subdivision", 100}}));

    EXPECT_EQ(manager->getSubdivision(), 100);
    EXPECT_FLOAT_EQ(manager->getProbeSize(), 50.0f);
    EXPECT_TRUE(manager->bufferUpdateRequested());
    // The atoms centred on their box (1, 2, 0) and turned half about x, in the protein's own frame.
    const auto expected = referenceSurface(
        100, 50.0f, {QVector4D(-1, 2, 0, 1.5f), QVector4D(1, 2, 0, 1.5f), QVector4D(-1, -2, 0, 1.0f)});
    // For example the atom (2, 0, 0) minus the centre gives (1, -2, 0), and the half turn gives
    // (1, 2, 0).
    expectSameMesh(manager->getSurfaceMesh(), expected.get());
}

TEST_F(RulesManagerCommandsGLTest, SurfaceFollowsTheInstanceRotationAndReplacesTheLastOne)
{
    ProteinInstanceSceneElement* protein = registerPlacedProtein("1ABC", QVector3D(0.01f, 0.02f, 0));
    // A quarter turn about z, which the surface must follow.
    protein->setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 90), false);
    selection.append(protein);

    manager->processCommand(action({{"subdivision", 40}, {"probeSize", 0.0}, {"surface", QVariant()}}));
    const SurfaceMesh* first = manager->getSurfaceMesh();
    // A second surface action with the same settings builds a new mesh in place of the first.
    manager->processCommand(action({{"surface", QVariant()}}));

    EXPECT_NE(manager->getSurfaceMesh(), first);
    // Centred atoms (-1, -2, 0), (1, -2, 0), (-1, 2, 0); a quarter turn about z, (x, y, z) -> (-y, x, z);
    // then the half turn about x, (x, y, z) -> (x, -y, -z).
    const auto expected = referenceSurface(
        40, 0.0f, {QVector4D(2, 1, 0, 1.5f), QVector4D(2, -1, 0, 1.5f), QVector4D(-2, 1, 0, 1.0f)});
    // For example (-1, -2, 0) becomes (2, -1, 0) after the quarter turn and (2, 1, 0) after the
    // half turn.
    expectSameMesh(manager->getSurfaceMesh(), expected.get());
}

TEST_F(RulesManagerCommandsGLTest, SurfaceIsRefusedWithoutAProteinWithAtoms)
{
    const struct {
        const char* name;
        std::function<void()> select;
        bool logged;
    } cases[] = {
        {"empty selection", [] {}, false},
        {"model first", [this] { selection.append(registerLineModel(QVector3D(), QVector3D(0.1f, 0, 0))); }, true},
        {"type without atoms", [this] { selection.append(registerPlacedProtein("2DEF", QVector3D(), 1)); }, true},
        {"type beyond the atom tables", [this] { selection.append(registerPlacedProtein("3GHI", QVector3D(), 5)); },
         true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        selection.clear();
        testCase.select();
        MessageCapture capture;
        manager->processCommand(action({{"surface", QVariant()}}));
        EXPECT_EQ(manager->getSurfaceMesh(), nullptr);
        EXPECT_EQ(!capture.texts().isEmpty(), testCase.logged);
    }
    // Without the selection list the action does nothing either.
    manager->setSelectedElements(nullptr);
    manager->processCommand(action({{"surface", QVariant()}}));
    // With no selection list at all, no mesh is built and nothing fails.
    EXPECT_EQ(manager->getSurfaceMesh(), nullptr);
}

TEST_F(RulesManagerCommandsGLTest, SelectedToUpGivesEverySelectedElementTheIdentity)
{
    ProteinInstanceSceneElement* first = registerPlacedProtein("1ABC", QVector3D(0.01f, 0, 0));
    ProteinInstanceSceneElement* second = registerPlacedProtein("1ABC", QVector3D(0.02f, 0, 0));
    ProteinInstanceSceneElement* notSelected = registerPlacedProtein("1ABC", QVector3D(0.03f, 0, 0));
    const QQuaternion tilt = QQuaternion::fromAxisAndAngle(1, 1, 0, 30);
    // The unselected protein is tilted too, so the check below shows the action touched the
    // selection only.
    for (ProteinInstanceSceneElement* protein : {first, second, notSelected})
        protein->setRotation(tilt, false);
    selection = {first, second};
    // Cleared so the check below shows the action asks for a buffer update.
    manager->setBufferUpdateRequested(false);

    manager->processCommand(action({{"selectedToUp", QVariant()}}));

    EXPECT_TRUE(sameRotation(renderer->getProteinInstanceRotation(first->getId()), QQuaternion()));
    EXPECT_TRUE(sameRotation(renderer->getProteinInstanceRotation(second->getId()), QQuaternion()));
    EXPECT_TRUE(sameRotation(renderer->getProteinInstanceRotation(notSelected->getId()), tilt));
    EXPECT_TRUE(manager->bufferUpdateRequested());
}

TEST_F(RulesManagerCommandsGLTest, SetNormalGivesTheWholeTypeOfTheFirstSelectedProteinItsRotation)
{
    ProteinInstanceSceneElement* chosen = registerPlacedProtein("1ABC", QVector3D(0.01f, 0, 0), 0);
    ProteinInstanceSceneElement* sameType = registerPlacedProtein("1ABC", QVector3D(0.02f, 0, 0), 0);
    ProteinInstanceSceneElement* otherType = registerPlacedProtein("2DEF", QVector3D(0.03f, 0, 0), 1);
    // The names map type ids to names, so the action can find the instances and the reference
    // element of the chosen protein's type.
    manager->setTypeNames({{0, "1ABC"}, {1, "2DEF"}});
    SceneRuleElement* reference = manager->getReferenceElement("1ABC");
    const QQuaternion chosenRotation = QQuaternion::fromAxisAndAngle(0, 1, 0, 40);
    const QQuaternion otherRotation = QQuaternion::fromAxisAndAngle(1, 0, 0, 70);
    chosen->setRotation(chosenRotation, false);
    sameType->setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 10), false);
    otherType->setRotation(otherRotation, false);
    // The chosen protein is first in the selection; the other type is selected second.
    selection = {chosen, otherType};

    manager->processCommand(action({{"setNormal", QVariant()}}));

    // The chosen rotation reaches every element of type 1ABC and its reference element, both in
    // the element and in the renderer, even the one turned differently before.
    for (SceneRuleElement* element : QList<SceneRuleElement*>{chosen, sameType, reference}) {
        SCOPED_TRACE(element->getId());
        EXPECT_TRUE(sameRotation(element->getOrientation(), chosenRotation));
        EXPECT_TRUE(sameRotation(renderer->getProteinInstanceRotation(element->getId()), chosenRotation));
    }
    // The second selected protein, though turned by otherRotation, ends with the identity in both
    // the element and the renderer, and the 2DEF reference stays upright too.
    EXPECT_TRUE(sameRotation(otherType->getOrientation(), QQuaternion()));
    EXPECT_TRUE(sameRotation(renderer->getProteinInstanceRotation(otherType->getId()), QQuaternion()))
        << "the other selected protein is still turned upright";
    EXPECT_TRUE(sameRotation(manager->getReferenceElement("2DEF")->getOrientation(), QQuaternion()));
}

TEST_F(RulesManagerCommandsGLTest, SetNormalAndBoundingSphereNeedASelectedProtein)
{
    ProteinInstanceSceneElement* protein = registerPlacedProtein("1ABC", QVector3D(0.01f, 0, 0));
    const QQuaternion tilt = QQuaternion::fromAxisAndAngle(0, 1, 0, 40);
    protein->setRotation(tilt, false);
    protein->setCustomBoundingSphere(QVector4D(1, 2, 3, 4));
    // The selection holds only a line model, no protein.
    selection = {registerLineModel(QVector3D(), QVector3D(0.1f, 0, 0))};

    manager->processCommand(action({{"setNormal", QVariant()}, {"setBoundingSphere", QVariant()}}));

    // Nothing changes: the protein's orientation stays the identity, the renderer keeps its tilt
    // and the reference has no custom sphere.
    EXPECT_TRUE(sameRotation(protein->getOrientation(), QQuaternion()));
    EXPECT_TRUE(sameRotation(renderer->getProteinInstanceRotation(protein->getId()), tilt));
    EXPECT_EQ(manager->getReferenceElement("1ABC")->getCustomBoundingSphere(), QVector4D());
}

TEST_F(RulesManagerCommandsGLTest, SetBoundingSphereGivesTheWholeTypeTheSelectedSphere)
{
    ProteinInstanceSceneElement* chosen = registerPlacedProtein("1ABC", QVector3D(0.01f, 0, 0), 0);
    ProteinInstanceSceneElement* sameType = registerPlacedProtein("1ABC", QVector3D(0.02f, 0, 0), 0);
    ProteinInstanceSceneElement* otherType = registerPlacedProtein("2DEF", QVector3D(0.03f, 0, 0), 1);
    manager->setTypeNames({{0, "1ABC"}, {1, "2DEF"}});
    // The sphere is set on the chosen protein only; the action spreads it.
    const QVector4D sphere(0.001f, 0, 0, 0.004f);
    chosen->setCustomBoundingSphere(sphere);
    selection = {chosen, otherType};

    manager->processCommand(action({{"setBoundingSphere", QVariant()}}));

    EXPECT_EQ(sameType->getCustomBoundingSphere(), sphere);
    EXPECT_EQ(manager->getReferenceElement("1ABC")->getCustomBoundingSphere(), sphere);
    // Only the type of the first selected protein takes the sphere; the second selected type keeps
    // none.
    EXPECT_EQ(otherType->getCustomBoundingSphere(), QVector4D());
    EXPECT_EQ(manager->getReferenceElement("2DEF")->getCustomBoundingSphere(), QVector4D());
}

namespace {

// The library file's entries, by position.
QJsonArray libraryEntries(const QByteArray& file)
{
    // A file that is not a JSON array gives an empty array, so the size check below fails and
    // prints the file.
    return QJsonDocument::fromJson(file).array();
}

} // namespace

TEST_F(RulesLibraryGLTest, SetNormalStoresTheRotationInTheLibraryFile)
{
    ProteinInstanceSceneElement* chosen = registerPlacedProtein("1ABC", QVector3D(0.01f, 0, 0), 0);
    const QQuaternion rotation = QQuaternion::fromAxisAndAngle(0, 0, 1, 60);
    chosen->setRotation(rotation, false);
    selection = {chosen};

    manager->processCommand(action({{"setNormal", QVariant()}}));

    const QJsonArray entries = libraryEntries(read(libraryPath));
    // The library file holds two entries; the first receives the rotation and the second must keep
    // its stored value.
    ASSERT_EQ(entries.size(), 2) << read(libraryPath).toStdString();
    const QJsonObject stored = entries[0].toObject()["rotation"].toObject();
    // The stored quaternion has its scalar under "S", which QQuaternion takes as its first
    // argument.
    EXPECT_TRUE(sameRotation(QQuaternion(float(stored["S"].toDouble()), float(stored["X"].toDouble()),
                                         float(stored["Y"].toDouble()), float(stored["Z"].toDouble())),
                             rotation));
    const QJsonObject untouched = entries[1].toObject()["rotation"].toObject();
    EXPECT_NEAR(untouched["Y"].toDouble(), 0.7071068, 1e-6);
    EXPECT_TRUE(sameRotation(manager->getReferenceElement("1ABC")->getOrientation(), rotation));
}

TEST_F(RulesLibraryGLTest, SetBoundingSphereStoresTheSphereInTheLibraryFileOnlyForAnIngredient)
{
    ProteinInstanceSceneElement* listed = registerPlacedProtein("2DEF", QVector3D(0.01f, 0, 0), 1);
    ProteinInstanceSceneElement* unlisted = registerPlacedProtein("7XYZ", QVector3D(0.02f, 0, 0), 7);
    ProteinInstanceSceneElement* unlistedSibling = registerPlacedProtein("7XYZ", QVector3D(0.03f, 0, 0), 7);
    const QVector4D sphere(0.5f, 0, 0, 4);
    unlisted->setCustomBoundingSphere(sphere);
    // The file's bytes before the action, to prove an unlisted type leaves it exactly as it was.
    const QByteArray before = read(libraryPath);

    selection = {unlisted};
    manager->processCommand(action({{"setBoundingSphere", QVariant()}}));
    EXPECT_EQ(unlistedSibling->getCustomBoundingSphere(), sphere);
    // Type 7 has no library entry, so the file stays as it was while its sibling instance still
    // gets the sphere.
    EXPECT_EQ(read(libraryPath), before) << "no ingredient of type 7: the file stays as it was";

    listed->setCustomBoundingSphere(sphere);
    selection = {listed};
    manager->processCommand(action({{"setBoundingSphere", QVariant()}}));
    // The second entry is read here, the one the test expects for type 2DEF.
    const QJsonObject stored = libraryEntries(read(libraryPath))[1].toObject()["boundingSphere"].toObject();
    EXPECT_EQ(QVector4D(float(stored["X"].toDouble()), float(stored["Y"].toDouble()), float(stored["Z"].toDouble()),
                        float(stored["W"].toDouble())),
              sphere);
    EXPECT_EQ(manager->getReferenceElement("2DEF")->getCustomBoundingSphere(), sphere);
}
