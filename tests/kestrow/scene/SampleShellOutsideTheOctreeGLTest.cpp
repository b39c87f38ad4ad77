// The sample shell grown past the collision octree's cube: the document of
// data/modeling/models/shell.model.json with the skeleton's radius parameter 1 and every rule's
// MaxCount 0 (no limit), added as the console's "action library addModel=shell.model" adds it.
// Every placement is tested against the tens of thousands placed before it, all of them outside
// the cube; the add must finish, place the shell full, and leave no two instances colliding.
#include "KestrowSceneGLFixture.h"

#include "collisions/CollisionDetection.h"
#include "collisions/OctTreeCollisionDetection.h"
#include "library/ElementsLibrary.h"
#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <memory>

namespace {

constexpr float octreeHalfEdge = 0.3f;

bool writeUnlimitedShell(const QString& path, double radius)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject model = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray rules = model["Rules"].toArray();
    for (int index = 0; index < rules.size(); ++index) {
        QJsonObject rule = rules[index].toObject();
        rule["MaxCount"] = 0;
        rules[index] = rule;
    }
    model["Rules"] = rules;
    QJsonObject skeleton = model["Skeleton"].toObject();
    QJsonObject params = skeleton["Params"].toObject();
    params["X"] = radius;
    skeleton["Params"] = params;
    model["Skeleton"] = skeleton;
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(model).toJson()) > 0;
}

bool liesWhollyOutsideTheCube(const QVector4D& sphere)
{
    const float reach = octreeHalfEdge + sphere.w();
    return std::abs(sphere.x()) > reach || std::abs(sphere.y()) > reach || std::abs(sphere.z()) > reach;
}

class SampleShellOutsideTheOctreeGLTest : public KestrowSceneGLTest
{
protected:
    void writeDataSet() override
    {
        ASSERT_TRUE(ModelingDataFixture::copySampleData(SAMPLE_MODELING_DATA, QDir::currentPath()));
        ASSERT_TRUE(writeUnlimitedShell(QDir::current().filePath("data/modeling/models/shell.model.json"), 1.0));
    }
};

TEST_F(SampleShellOutsideTheOctreeGLTest, AddCompletesAndPlacesNoCollidingPair)
{
    RulesManager* rules = scene->getRulesManager();
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "shell.model"));

    SkeletalModel* model = nullptr;
    for (SkeletalModel* registered : rules->getModels()) {
        if (registered->getName() == QStringLiteral("shell.model.json"))
            model = registered;
    }
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->getRules().size(), 2);
    QList<SceneRuleElement*> placed;
    for (ModelingRule* rule : model->getRules()) {
        SCOPED_TRACE(rule->getName().toStdString());
        const QSet<SceneRuleElement*> byRule = model->getElements(rule);
        EXPECT_EQ(byRule.size(), rule->getCreatedCount());
        EXPECT_GT(byRule.size(), 1000);
        placed.append(byRule.values());
    }
    RecordProperty("placedInstances", placed.size());
    // Without a limit the rules cover the shell until they fail 200 times in a row: tens of
    // thousands of instances, every one of them outside the octree's cube.
    EXPECT_GT(placed.size(), 30000);
    EXPECT_EQ(rules->placedInstanceCount(), placed.size());
    for (SceneRuleElement* element : placed)
        ASSERT_TRUE(liesWhollyOutsideTheCube(element->getBoundingSphere()));

    // Each placement was refused while it collided with one placed before; checked by the plain
    // scan for every 500th instance against all of them, and by the octree for all.
    CollisionDetection naive(nullptr);
    for (SceneRuleElement* element : placed)
        naive.addElement(element);
    OctTreeCollisionDetection* octree = rules->getCollisionDetection();
    for (int index = 0; index < placed.size(); ++index) {
        SceneRuleElement* element = placed[index];
        if (index % 500 == 0) {
            ASSERT_EQ(naive.isInCollision(element, 1.0f), nullptr) << "instance " << index;
        }
        const QSet<SceneRuleElement*> colliding = octree->getElementsInCollision(element, 1.0f);
        // The shell's model sphere holds them all; only instances count here.
        for (SceneRuleElement* other : colliding)
            ASSERT_EQ(other, model) << "instance " << index;
    }
}

} // namespace
