// Renaming a skeletal model in the element tree, with the real rules engine behind the tree: the
// engine's by-name index follows, so rules and collision tests find the model by its new name.
#include "../rules/RulesManagerFixture.h"

#include "panels/SceneRuleElementItem.h"
#include "panels/SceneRuleElementsModel.h"

#include <gtest/gtest.h>

namespace {

TEST_F(RulesManagerGLTest, ModelRenamedInTheTreeIsFoundByItsNewNameOnly)
{
    SceneRuleElementsModel* tree = manager->getHierarchyModel();
    SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0), "cell.json");
    SceneRuleElementItem* item = tree->getItem(model);
    ASSERT_NE(nullptr, item);
    CollisionDetection* collisions = manager->getCollisionDetection();
    ASSERT_TRUE(collisions->getElementsWithName("cell.json").contains(model));

    item->setData(QStringLiteral("membrane"), Qt::EditRole);

    EXPECT_EQ(QStringLiteral("membrane.json"), model->getName());
    EXPECT_EQ(QSet<SceneRuleElement*>{model}, collisions->getElementsWithName("membrane.json"));
    EXPECT_TRUE(collisions->getElementsWithName("cell.json").isEmpty());
}

} // namespace
