// Registration of elements and skeletons, the GPU upload switch, elements moved by the handles
// and the mouse hooks' gating by button and gizmo.
#include "RulesManagerFixture.h"

#include "modeling/gui/RulesWindow.h"
#include "panels/KestrowWidget.h"
#include "panels/ModelingWidget.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QMouseEvent>
#include <QOpenGLFunctions_4_3_Core>
#include <gtest/gtest.h>

namespace {

// The position of an instance as the renderer's storage buffer holds it.
QVector4D uploadedPosition(ProteinRenderer* renderer, QOpenGLFunctions_4_3_Core* gl, int index)
{
    // Reads one vec4 at byte offset index × 16 from the positions storage buffer, then unbinds so
    // later GL calls in the test start from no bound buffer.
    QVector4D position;
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, renderer->getProteinInstancePositionsGPUBuffer());
    gl->glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, GLintptr(index) * GLintptr(sizeof(QVector4D)),
                           sizeof(QVector4D), &position);
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    return position;
}

// The spot where the first instance of each protein name is placed as that name's reference.
const QVector3D parked(100.0f, 100.0f, 100.0f);

// The same button is passed as both the event's button and its held buttons. The default position
// is fractional.
QMouseEvent mouseEvent(QEvent::Type type, Qt::MouseButton button, QPointF position = QPointF(10.4, 20.6))
{
    return QMouseEvent(type, position, button, button, Qt::NoModifier);
}

// The first ACTIN and the first MYOSIN are each parked, both on the element and in the renderer.
// The second ACTIN keeps its place. The reference stays out of getElements, yet all three count as
// registered proteins.
TEST_F(RulesManagerGLTest, FirstInstanceOfANameIsParkedAsItsReference)
{
    ProteinInstanceSceneElement* first = registerProtein("ACTIN", QVector3D(0.01f, 0.0f, 0.0f));
    ProteinInstanceSceneElement* second = registerProtein("ACTIN", QVector3D(0.02f, 0.0f, 0.0f));
    ProteinInstanceSceneElement* other = registerProtein("MYOSIN", QVector3D(0.03f, 0.0f, 0.0f), 1);

    EXPECT_EQ(first->getPosition(), parked);
    EXPECT_EQ(renderer->getProteinInstancePosition(first->getId()).toVector3D(), parked) << "the renderer holds the pose";
    EXPECT_EQ(second->getPosition(), QVector3D(0.02f, 0.0f, 0.0f));
    EXPECT_EQ(other->getPosition(), parked);
    EXPECT_EQ(manager->getReferenceElement("ACTIN"), first);
    EXPECT_EQ(manager->getElements("ACTIN"), QSet<SceneRuleElement*>{second}) << "the reference is left out";
    EXPECT_TRUE(isRegistered(first));
    EXPECT_TRUE(isRegistered(second));
    EXPECT_EQ(manager->getProteins().size(), 3);
}

// Registering the same model twice leaves one stored model and lists its rule once.
TEST_F(RulesManagerGLTest, ModelRegisteredTwiceIsStoredOnceAndBringsItsRules)
{
    // A rule with a parent name forms a batch of its own.
    auto rule = std::make_unique<ModelingRule>("MYOSIN", "ACTIN", ModelingRule::parentChildDistance);
    auto* model = new SkeletalModel(new LineSkeleton(), QString());
    model->addRule(rule.get());
    manager->registerElement(model, false, nullptr);
    manager->registerElement(model, false, nullptr);

    EXPECT_EQ(manager->getRegisteredModels(), QSet<SkeletalModel*>{model});
    EXPECT_EQ(manager->getModels(), QList<SkeletalModel*>{model});
    EXPECT_EQ(manager->getRules(), QSet<ModelingRule*>{rule.get()});
}

// The skeleton takes the renderer's molecular scaling when added. A repeated skeleton and nullptr
// add no further model.
TEST_F(RulesManagerGLTest, AddSkeletonWrapsEachSkeletonInOneModel)
{
    renderer->setMolecularScaling(0.0003f);
    auto* skeleton = new LineSkeleton();
    // Cleared first, so the true read at the end can only come from addSkeleton.
    manager->setBufferUpdateRequested(false);
    manager->addSkeleton(skeleton);
    manager->addSkeleton(skeleton);
    manager->addSkeleton(nullptr);

    ASSERT_EQ(manager->getRegisteredModels().size(), 1);
    SkeletalModel* model = manager->getModelForSkeleton(skeleton);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getSkeleton(), skeleton);
    EXPECT_FLOAT_EQ(skeleton->getScaling(), 0.0003f);
    EXPECT_TRUE(manager->bufferUpdateRequested());
}

// Each case moves the instance 0.01 further along x and then uploads under that case's switch and
// force. Case one moves it to 0.02 with updates off and no force, so the buffer still holds 0.01.
// The forced copy afterwards resyncs it, so the next case's stale value is again x - 0.01.
TEST_F(RulesManagerGLTest, UploadsOnlyWhenSwitchedOnOrForced)
{
    ProteinInstanceSceneElement* placed = registerPlacedProtein("A", QVector3D(0.01f, 0, 0));
    // An initial forced upload makes the buffer start at 0.01.
    manager->copyDataToGPU(true);
    const struct {
        bool updatesOn;
        bool force;
        bool uploads;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    float x = 0.01f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "updates " << c.updatesOn << " force " << c.force);
        x += 0.01f;
        placed->setPosition(QVector3D(x, 0, 0), false);
        c.updatesOn ? manager->enableGPUUpdates() : manager->disableGPUUpdates();
        manager->setBufferUpdateRequested(false);
        manager->copyDataToGPU(c.force);
        EXPECT_NO_GL_ERROR("copyDataToGPU");
        EXPECT_FLOAT_EQ(uploadedPosition(renderer.get(), core->gl43(), placed->getId()).x(), c.uploads ? x : x - 0.01f);
        // An upload also marks the layer for redrawing.
        EXPECT_EQ(manager->bufferUpdateRequested(), c.uploads);
        if (!c.uploads)
            manager->copyDataToGPU(true);
    }
}

// The probe starts 0.2 away from the placed element and does not collide. After the move,
// elementMoved refiles the element, and the probe finds it at its new place.
TEST_F(RulesManagerGLTest, MovedElementCollidesAtItsNewPlace)
{
    ProteinInstanceSceneElement* placed = registerPlacedProtein("ACTIN", QVector3D(0.1f, 0.0f, 0.0f));
    ProteinInstanceSceneElement* probe = addProtein("PROBE", QVector3D(-0.1f, 0.0f, 0.0f));
    auto* collisions = manager->getCollisionDetection();
    EXPECT_EQ(collisions->isInCollision(probe, 1.0f), nullptr);

    placed->setPosition(QVector3D(-0.1f, 0.0f, 0.001f), false);
    manager->elementMoved(placed);
    EXPECT_EQ(collisions->isInCollision(probe, 1.0f), placed);
}

// With the gizmo's handle in use and the left button pressed, a mouse move refiles the selected
// elements without any elementMoved call.
TEST_F(RulesManagerGLTest, DragWithTheHandlesRefilesTheSelectedElements)
{
    ProteinInstanceSceneElement* placed = registerPlacedProtein("ACTIN", QVector3D(0.1f, 0.0f, 0.0f));
    ProteinInstanceSceneElement* probe = addProtein("PROBE", QVector3D(-0.1f, 0.0f, 0.0f));
    selection = {placed};
    gizmo.usingHandle = true;
    auto press = mouseEvent(QEvent::MouseButtonPress, Qt::LeftButton);
    manager->processMousePress(&press);
    placed->setPosition(QVector3D(-0.1f, 0.0f, 0.001f), false);
    auto move = mouseEvent(QEvent::MouseMove, Qt::NoButton);
    manager->processMouseMove(&move);
    EXPECT_EQ(manager->getCollisionDetection()->isInCollision(probe, 1.0f), placed);
}

// A right press, or a left press with no handle under the cursor, leaves the move without effect.
// A left press over a handle with re-application off only requests a buffer update. In every case
// the child stays registered and attached.
TEST_F(RulesManagerGLTest, MouseMoveActsOnlyWhileTheLeftButtonDragsAHandle)
{
    SkeletalModel* model = registerLineModel(QVector3D(-0.05f, 0, 0), QVector3D(0.05f, 0, 0));
    auto rule = std::make_unique<ModelingRule>("", "ACTIN", ModelingRule::parentChildRelative);
    model->addRule(rule.get());
    manager->addRule(rule.get());
    ProteinInstanceSceneElement* child = registerPlacedProtein("ACTIN", QVector3D(0.0f, 0.01f, 0.0f));
    placeUnder(model, rule.get(), child);
    selection = {model};

    const struct {
        const char* name;
        Qt::MouseButton pressed;
        bool over;
        bool reapply;
        bool updateRequested;
    } cases[] = {
        {"right button", Qt::RightButton, true, true, false},
        {"no handle under the cursor", Qt::LeftButton, false, true, false},
        {"handle hovered, no re-application", Qt::LeftButton, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gizmo.over = c.over;
        manager->setReapplyOnMouse(c.reapply);
        auto press = mouseEvent(QEvent::MouseButtonPress, c.pressed);
        manager->processMousePress(&press);
        EXPECT_EQ(manager->isLeftButtonDown(), c.pressed == Qt::LeftButton);
        // Cleared before the move, so the check reads only what processMouseMove did.
        manager->setBufferUpdateRequested(false);
        auto move = mouseEvent(QEvent::MouseMove, Qt::NoButton);
        manager->processMouseMove(&move);
        EXPECT_EQ(manager->bufferUpdateRequested(), c.updateRequested);
        EXPECT_TRUE(isRegistered(child)) << "nothing was reverted";
        EXPECT_TRUE(model->containsChild(child));
    }
}

// Only the left button's release clears the left-button flag; a right release leaves it set.
TEST_F(RulesManagerGLTest, ReleaseOfTheLeftButtonEndsTheDrag)
{
    auto press = mouseEvent(QEvent::MouseButtonPress, Qt::LeftButton);
    manager->processMousePress(&press);
    EXPECT_TRUE(manager->isLeftButtonDown());
    auto otherRelease = mouseEvent(QEvent::MouseButtonRelease, Qt::RightButton);
    manager->processMouseRelease(&otherRelease);
    EXPECT_TRUE(manager->isLeftButtonDown());
    auto release = mouseEvent(QEvent::MouseButtonRelease, Qt::LeftButton);
    manager->processMouseRelease(&release);
    EXPECT_FALSE(manager->isLeftButtonDown());
}

} // namespace

namespace {

// Collects the visible top-level rules windows, so hidden ones are not counted.
QList<RulesWindow*> openRulesWindows()
{
    QList<RulesWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<RulesWindow*>(widget);
        if (window && window->isVisible())
            windows.append(window);
    }
    return windows;
}

// createWidget and createSceneWidget each build their form only once and return it on later calls.
// After the forms are deleted, the getters return nullptr, and calls that would refresh them still
// run.
TEST_F(RulesManagerGLTest, FormsAreMadeOnceAndMayBeDestroyedBeforeTheManager)
{
    manager->createWidget(false);
    ModelingWidget* form = manager->getModelingWidget();
    ASSERT_NE(form, nullptr);
    manager->createWidget(true);
    EXPECT_EQ(manager->getModelingWidget(), form);
    manager->createSceneWidget({{"Modeling", "modeling"}});
    KestrowWidget* settings = manager->getSceneWidget();
    ASSERT_NE(settings, nullptr);
    manager->createSceneWidget({});
    EXPECT_EQ(manager->getSceneWidget(), settings);

    // The host's docks own the forms once docked and may delete them first.
    delete form;
    delete settings;
    EXPECT_EQ(manager->getModelingWidget(), nullptr);
    EXPECT_EQ(manager->getSceneWidget(), nullptr);
    ModelingRule rule("A", "B", ModelingRule::parentChildDistance);
    manager->addRule(&rule);
    manager->updateSelection();
    EXPECT_TRUE(manager->getRules().contains(&rule));
}

// editRule with nullptr opens nothing, while editRule and editSelectedRule each open a separate
// window. Closing one leaves the other. The remaining window's rename signal renames the model
// holding the rule, and the model is then found under its new name.
TEST_F(RulesManagerGLTest, EveryEditOpensAnotherRulesWindowWiredToTheManager)
{
    ModelingRule rule("", "A", ModelingRule::parentChildRelative);
    SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0), "before.json");
    model->addRule(&rule);
    manager->addRule(&rule);
    manager->editRule(nullptr);
    EXPECT_TRUE(openRulesWindows().isEmpty());

    manager->editRule(&rule);
    manager->setSelectedRule(&rule);
    manager->editSelectedRule();
    const QList<RulesWindow*> windows = openRulesWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(manager->areGPUUpdatesEnabled());

    windows[0]->close();
    // Runs pending deferred deletions, so a window removed on close is gone before the windows are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openRulesWindows().size(), 1) << "closing one leaves the other";
    emit openRulesWindows().first()->updateModelNameSignal(&rule, "after.json");
    EXPECT_EQ(model->getName(), "after.json");
    EXPECT_EQ(manager->getModelByName("after.json"), model);
    for (RulesWindow* window : openRulesWindows())
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
