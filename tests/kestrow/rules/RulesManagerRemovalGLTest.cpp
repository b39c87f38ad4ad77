// Reverting rules and removing elements, models and rules: ids stay equal to renderer indices,
// nothing removed stays registered anywhere, listeners hear of removals before the elements go,
// and clearing the scene keeps exactly the reference elements.
#include "RulesManagerFixture.h"

#include "panels/SceneRuleElementsModel.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Records every elementsRemoved announcement and whether its elements were still registered.
struct RemovalListener
{
    // The lambda captures this, so a listener must stay where it was built; the tests only build
    // it in place on the stack, and the context member ends the connection when the listener is
    // destroyed.
    explicit RemovalListener(RulesManager* manager)
    {
        // The context ends the connection with the listener.
        QObject::connect(manager, &RulesManager::elementsRemoved, &context, [this, manager](QSet<SceneRuleElement*> elements) {
            // Each emission becomes its own entry, so a test can tell one announcement of two
            // elements from two announcements of one each by checking that announced holds exactly
            // one set.
            announced.append(elements);
            // stillRegistered starts true and is ANDed over every announced element, so a single
            // element that collision detection no longer holds at emission time turns it false for
            // the rest of the listener's life.
            for (SceneRuleElement* element : elements)
                stillRegistered = stillRegistered && manager->getCollisionDetection()->containsElement(element);
        });
    }

    QObject context;
    // One set per elementsRemoved emission, in the order the signal fired.
    QList<QSet<SceneRuleElement*>> announced;
    // Stays true only while every element announced so far was still in collision detection when
    // its announcement arrived.
    bool stillRegistered = true;
};

// Eight instances are made at x = 0, 0.01, ..., 0.07 and elements 3 and 5 are removed. In the
// dense case the survivors 0, 1, 2, 4, 6, 7 get ids 0 to 5. In the second case index 6 has a
// renderer instance but no registered element: 0, 1, 2 keep their ids, 4 moves to 3, the bare
// instance moves to 4 and 7 moves to 5, giving {0, 1, 2, 3, 5}.
TEST_F(RulesManagerGLTest, RemovedInstancesRenumberTheRestToTheRendererIndices)
{
    const struct {
        const char* name;
        // Renderer index of an instance that belongs to no element, or -1.
        int unregisteredIndex;
        // Ids of the surviving registered elements, listed in their original index order.
        QList<int> expectedIds;
    } cases[] = {
        {"dense instances", -1, {0, 1, 2, 3, 4, 5}},
        {"an instance no element stands for", 6, {0, 1, 2, 3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // restart() runs before each case, so the first instance made in a case is expected to get
        // renderer index 0.
        restart();
        QList<ProteinInstanceSceneElement*> elements;
        for (int index = 0; index < 8; ++index) {
            // The x offsets differ for every instance, so after renumbering the renderer position
            // at an element's new id shows whether that id still points to the element's own
            // instance.
            const QVector3D position(0.01f * float(index), 0.0f, 0.0f);
            elements.append(index == c.unregisteredIndex ? addProtein("A", position)
                                                         : registerProtein("A", position));
        }
        // Positions are read before the removal, because afterwards the ids change and these are
        // the values that the positions at the new ids must match.
        QList<QVector3D> positions;
        for (ProteinInstanceSceneElement* element : elements)
            positions.append(element->getPosition());
        // Built just before the removal, so announced holds only what removeElements emits.
        RemovalListener listener(manager.get());

        manager->removeElements({elements[3], elements[5]});

        ASSERT_EQ(listener.announced.size(), 1);
        EXPECT_EQ(listener.announced.first(), (QSet<SceneRuleElement*>{elements[3], elements[5]}));
        EXPECT_TRUE(listener.stillRegistered) << "announced before the elements leave";
        // 8 instances minus the 2 removed; in the second case the bare instance at index 6 stays
        // and is counted.
        EXPECT_EQ(int(renderer->getProteinInstancePositions().size()), 6);
        QList<int> ids;
        for (int index = 0; index < 8; ++index) {
            // The element from addProtein is skipped: the manager does not know it, so its id is
            // not expected to follow the renumbering.
            if (index == 3 || index == 5 || index == c.unregisteredIndex)
                continue;
            ids.append(elements[index]->getId());
            EXPECT_EQ(renderer->getProteinInstancePosition(elements[index]->getId()).toVector3D(), positions[index])
                << "element " << index << " names its own instance";
            // The lookup by the new id must return the same object, so the manager's id lookup has
            // to be renumbered along with the renderer.
            EXPECT_EQ(manager->getElement(elements[index]->getId(), 1), elements[index])
                << "element " << index << " is found under its new id";
        }
        // The collected ids must equal the case's list exactly, order included.
        EXPECT_EQ(ids, c.expectedIds);
        EXPECT_FALSE(isRegistered(elements[3]));
        EXPECT_FALSE(isRegistered(elements[5]));
    }
}

// p1 and p2 are placed under the first model by rule, p3 under the first model by sameGroup, and
// p4 under the second model by rule. Reverting rule in the first model only removes {p1, p2}. In
// every model it also removes p4. Adding the group brings in p3. In the second model only, the
// group adds nothing, because that model has no sameGroup placements.
TEST_F(RulesManagerGLTest, RevertRemovesWhatTheRulePlacedInTheChosenModelsAndGroup)
{
    // The enumerators are 0 to 3, so they serve both as indices into placed and as the ints held
    // in removed.
    enum Placed { p1, p2, p3, p4 };
    const struct {
        const char* name;
        bool inFirstModelOnly;
        bool inSecondModelOnly;
        bool withGroup;
        QSet<int> removed;
    } cases[] = {
        {"one model", true, false, false, {p1, p2}},
        {"every model", false, false, false, {p1, p2, p4}},
        {"every model with the group", false, false, true, {p1, p2, p3, p4}},
        {"a model without the group's other rule", false, true, true, {p4}},
    };
    // Both rules share group "g", and that shared group is what withGroup reaches. They live
    // outside the loop and are added to the manager again after each restart.
    ModelingRule rule("", "A", ModelingRule::parentChildRelative);
    ModelingRule sameGroup("", "B", ModelingRule::parentChildRelative);
    rule.setGroupName("g");
    sameGroup.setGroupName("g");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        manager->addRule(&rule);
        manager->addRule(&sameGroup);
        SkeletalModel* first = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
        SkeletalModel* second = registerLineModel(QVector3D(-0.1f, 0.1f, 0), QVector3D(0.1f, 0.1f, 0));
        first->addRule(&rule);
        first->addRule(&sameGroup);
        // The second model gets only rule, so in the last case the group reaches nothing under it.
        second->addRule(&rule);
        // The y offsets put p1 to p3 near the first line, at y = 0, and p4 near the second, at y =
        // 0.1.
        const QList<SceneRuleElement*> placed{
            registerPlacedProtein("A", QVector3D(0, 0.01f, 0)), registerPlacedProtein("A", QVector3D(0, 0.02f, 0)),
            registerPlacedProtein("B", QVector3D(0, 0.03f, 0)), registerPlacedProtein("A", QVector3D(0, 0.11f, 0))};
        placeUnder(first, &rule, placed[p1]);
        placeUnder(first, &rule, placed[p2]);
        placeUnder(first, &sameGroup, placed[p3]);
        placeUnder(second, &rule, placed[p4]);

        // nullptr stands for every model, as in the "every model" cases.
        SkeletalModel* only = c.inFirstModelOnly ? first : (c.inSecondModelOnly ? second : nullptr);
        MessageCapture capture;
        manager->revertRule(&rule, only, c.withGroup);

        // The logged count must equal the number of removed placements, for example 3 in "every
        // model".
        EXPECT_TRUE(capture.contains(QString("Destroying  %1  elements").arg(c.removed.size())));
        for (int index = 0; index < placed.size(); ++index) {
            SCOPED_TRACE(index);
            // An element must leave both collision detection and its model exactly when it is in
            // the case's removed set.
            EXPECT_EQ(isRegistered(placed[index]), !c.removed.contains(index));
            EXPECT_EQ(first->containsChild(placed[index]) || second->containsChild(placed[index]),
                      !c.removed.contains(index));
        }
        // Reverting removes only placed elements; both models stay registered in every case.
        EXPECT_TRUE(isRegistered(first));
        EXPECT_TRUE(isRegistered(second));
    }
    MessageCapture capture;
    // Runs after the loop on the last case's scene: reverting no rule destroys nothing and still
    // logs a count of 0.
    manager->revertRule(nullptr, nullptr, true);
    EXPECT_TRUE(capture.contains("Destroying  0  elements"));
}

TEST_F(RulesManagerGLTest, RemovingAModelElementLeavesWhatWasPlacedUnderIt)
{
    ModelingRule rule("", "A", ModelingRule::parentChildRelative);
    SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    ProteinInstanceSceneElement* child = registerPlacedProtein("A", QVector3D(0, 0.01f, 0));
    placeUnder(model, &rule, child);

    // The model leaves the manager, but what was placed under it stays registered and attached to
    // it.
    manager->removeElements({model});

    EXPECT_FALSE(manager->getRegisteredModels().contains(model));
    EXPECT_FALSE(isRegistered(model));
    EXPECT_TRUE(isRegistered(child));
    EXPECT_TRUE(model->containsChild(child));
    // The test deletes the skeleton and then the model itself. The skeleton is read through the
    // model, so it has to go first.
    delete model->getSkeleton();
    delete model;
}

TEST_F(RulesManagerGLTest, DeletedModelLeavesNoEntryAnywhere)
{
    SceneRuleElementsModel* tree = manager->getHierarchyModel();
    ModelingRule rule("", "A", ModelingRule::parentChildRelative);
    SkeletalModel* parent = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    // doomed is registered with no parent and only then placed under parent. nested is registered
    // with doomed as its third argument and placed under it too.
    auto* doomed = new SkeletalModel(new LineSkeleton(QVector3D(-0.1f, 0.05f, 0), QVector3D(0.1f, 0.05f, 0)), "");
    manager->registerElement(doomed, false, nullptr);
    placeUnder(parent, &rule, doomed);
    auto* nested = new SkeletalModel(new LineSkeleton(QVector3D(-0.1f, 0.07f, 0), QVector3D(0.1f, 0.07f, 0)), "");
    manager->registerElement(nested, false, doomed);
    placeUnder(doomed, &rule, nested);
    ProteinInstanceSceneElement* placed = registerPlacedProtein("A", QVector3D(0, 0.06f, 0));
    placeUnder(doomed, &rule, placed);
    // loaded is only added as a subelement, with no rule, yet it must go along with doomed.
    ProteinInstanceSceneElement* loaded = registerPlacedProtein("A", QVector3D(0, 0.065f, 0));
    doomed->addSubelement(loaded);
    ProteinInstanceSceneElement* bystander = registerPlacedProtein("A", QVector3D(0, -0.05f, 0));
    // Removing placed and loaded can renumber the renderer, so the bystander is checked by its
    // position at its current id, not by an id saved earlier.
    const QVector3D bystanderPosition = bystander->getPosition();
    ASSERT_NE(tree->getItem(doomed), nullptr);
    RemovalListener listener(manager.get());

    manager->deleteSkeletalModel(doomed);

    ASSERT_EQ(listener.announced.size(), 1);
    // The whole subtree, with the model, the nested model, the rule-placed instance and the plain
    // subelement, is announced in one set.
    EXPECT_EQ(listener.announced.first(), (QSet<SceneRuleElement*>{doomed, nested, placed, loaded}));
    EXPECT_TRUE(listener.stillRegistered);
    EXPECT_EQ(manager->getRegisteredModels(), QSet<SkeletalModel*>{parent});
    EXPECT_EQ(manager->getModels(), QList<SkeletalModel*>{parent});
    for (SceneRuleElement* gone : {static_cast<SceneRuleElement*>(placed), static_cast<SceneRuleElement*>(loaded)})
        EXPECT_FALSE(isRegistered(gone));
    EXPECT_TRUE(parent->getChildren(3) == QSet<SceneRuleElement*>{parent}) << "the parent lets go of the subtree";
    EXPECT_TRUE(parent->getSubelements().isEmpty());
    EXPECT_NE(tree->getItem(parent), nullptr);
    EXPECT_EQ(renderer->getProteinInstancePosition(bystander->getId()).toVector3D(), bystanderPosition);
    // 2 is what is left: the fixture's reference plus the bystander.
    EXPECT_EQ(manager->getProteins().size(), 2) << "the reference and the bystander";

    // Deleting nullptr leaves the registered models unchanged.
    manager->deleteSkeletalModel(nullptr);
    EXPECT_EQ(manager->getRegisteredModels().size(), 1);
}

TEST_F(RulesManagerGLTest, ClearSceneKeepsExactlyTheReferenceElements)
{
    manager->setTypeNames({{0, "A"}, {1, "B"}});
    // Builds the hierarchy model before the clear, so the clear runs with a live tree.
    manager->getHierarchyModel();
    ProteinInstanceSceneElement* referenceA = registerProtein("A", QVector3D(), 0);
    registerProtein("A", QVector3D(0.01f, 0, 0), 0);
    // Two ingredients on one structure: B's reference is not among the first instances.
    ProteinInstanceSceneElement* referenceB = registerProtein("B", QVector3D(), 1);
    registerProtein("B", QVector3D(0.02f, 0, 0), 1);
    ModelingRule rule("", "A", ModelingRule::parentChildRelative);
    manager->addRule(&rule);
    manager->setSelectedRule(&rule);
    SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    selection = {model};
    manager->setLabel(referenceA, "(A)");
    // Counts sceneCleared emissions; a single clear must emit the signal exactly once.
    int cleared = 0;
    QObject context;
    QObject::connect(manager.get(), &RulesManager::sceneCleared, &context, [&cleared] { ++cleared; });

    manager->clearScene();

    EXPECT_EQ(cleared, 1);
    // Both non-reference instances are gone and only the two references remain.
    EXPECT_EQ(int(renderer->getProteinInstanceInfos().size()), 2);
    EXPECT_EQ(referenceA->getId(), 0);
    EXPECT_EQ(referenceB->getId(), 1);
    EXPECT_EQ(renderer->getProteinInstanceInfo(1).x(), 1.0f) << "B's reference names B's instance";
    EXPECT_EQ(renderer->getProteinInstancePosition(1).toVector3D(), QVector3D(100, 100, 100));
    EXPECT_EQ(manager->getCollisionDetection()->getElements(3, nullptr),
              (QSet<SceneRuleElement*>{referenceA, referenceB}));
    EXPECT_EQ(manager->getReferenceByType(1), referenceB);
    EXPECT_TRUE(manager->getRegisteredModels().isEmpty());
    EXPECT_TRUE(manager->getRules().isEmpty());
    EXPECT_EQ(manager->getSelectedRule(), nullptr);
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_TRUE(manager->getLabels().isEmpty());
    // Id counters start again after a clear: the next rule gets 0 and the next model gets 1.
    EXPECT_EQ(ModelingRule("", "A", 0).getId(), 0);
    SkeletalModel next(nullptr, "");
    EXPECT_EQ(next.getId(), 1);
    EXPECT_TRUE(manager->bufferUpdateRequested());

    // Clearing a scene that holds only references must leave both references in place.
    manager->clearScene();
    EXPECT_EQ(int(renderer->getProteinInstanceInfos().size()), 2) << "an empty scene keeps its references";
}

TEST_F(RulesManagerGLTest, RemoveRuleTakesItOutWhileRevertKeepsIt)
{
    ModelingRule rule("", "A", ModelingRule::parentChildRelative);
    // One pass runs removeRule and the other runs revertSelectedRule, on the same setup.
    for (bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "removeRule" : "revertSelectedRule");
        restart();
        SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
        model->addRule(&rule);
        manager->addRule(&rule);
        ProteinInstanceSceneElement* placed = registerPlacedProtein("A", QVector3D(0, 0.01f, 0));
        placeUnder(model, &rule, placed);
        manager->setSelectedRule(&rule);

        // Both calls remove what the rule placed. Only removeRule also takes the rule out of the
        // model and the manager.
        remove ? manager->removeRule() : manager->revertSelectedRule();

        EXPECT_FALSE(isRegistered(placed));
        EXPECT_EQ(model->containsRule(&rule), !remove);
        EXPECT_EQ(manager->getRules().contains(&rule), !remove);
        EXPECT_EQ(manager->getSelectedRule(), &rule);
        // GPU updates must be on when either call returns.
        EXPECT_TRUE(manager->areGPUUpdatesEnabled());
    }
}

TEST_F(RulesManagerGLTest, ReplacedSkeletonTakesBackTheModelsElements)
{
    ModelingRule rule("", "A", ModelingRule::parentChildRelative);
    SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    model->addRule(&rule);
    manager->addRule(&rule);
    ProteinInstanceSceneElement* placed = registerPlacedProtein("A", QVector3D(0, 0.01f, 0));
    placeUnder(model, &rule, placed);
    auto* replacement = new LineSkeleton(QVector3D(0.2f, 0, 0), QVector3D(0.3f, 0, 0));

    // With an empty selection the call leaves the model's skeleton unchanged.
    manager->replaceSelectedSkeleton(replacement);
    EXPECT_NE(model->getSkeleton(), replacement) << "no model selected: nothing changes";

    selection = {model};
    // With the model selected, the model takes the replacement, the replacement is marked
    // selected, and the skeleton-to-model lookup finds the model.
    manager->replaceSelectedSkeleton(replacement);
    EXPECT_EQ(model->getSkeleton(), replacement);
    EXPECT_TRUE(replacement->isSelected());
    EXPECT_EQ(manager->getModelForSkeleton(replacement), model);
    EXPECT_FALSE(isRegistered(placed));
    // After the swap, collision detection queried this way holds only the model, and the instance
    // placed under the old skeleton is gone.
    EXPECT_EQ(manager->getCollisionDetection()->getElements(2, nullptr), QSet<SceneRuleElement*>{model});
}

} // namespace
