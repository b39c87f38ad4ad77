// A model put into the scene with "addModel" comes into view whole: its skeleton and every
// instance placed on it lie inside the camera's view afterwards.

#include "KestrowSceneGLFixture.h"

#include "core/SmoothCamera.h"
#include "library/ElementsLibrary.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesManager.h"

#include <QMatrix4x4>
#include <QVector4D>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// An icosahedral shell of radius 0.04 around (0.15, 0.08, -0.1) with a rule for "first" proteins
// on it: off the start camera's line of sight and partly outside its view.
const char* const offCentreModel = R"json({
  "Name": "ring.model.json",
  "Skeleton": {"Name": "IcosaSkeleton", "Translation": {"X": 0.15, "Y": 0.08, "Z": -0.1},
               "Rotation": {"X": 0, "Y": 0, "Z": 0, "S": 1}, "Params": {"X": 0.04, "Y": 0, "Z": 0, "W": 0}},
  "BoundingSphere": {"X": 0, "Y": 0, "Z": 0, "W": 0},
  "Rules": [{"Id": 1, "Name": "ring()+(first)", "ParentName": "", "ChildName": "first", "Probability": 1,
             "Relations": [{"Distance": 0.004, "StandardDeviation": 0.0005, "Probability": 1, "ClosestIndex": -1,
                            "PivotsDistance": 0}],
             "Positions": [], "ElementRotationType": 2, "MaxCount": 40, "MaxErrors": 200,
             "ApplyToPercentOfInstances": 1, "CollisionDetection": true, "NormalSide": 0, "YawStd": 0,
             "PitchStd": 0, "RollStd": 0, "GroupName": "ring", "Type": 0, "ElementsSequence": "",
             "CollisionCompensation": 1, "ComputeWithSkeletonWeights": false, "RelationNumber": 1,
             "RelationChooseRandom": false, "RelationExecuteAll": false, "DistanceDistribution": 1}]
})json";

class KestrowFramingGLTest : public KestrowSceneGLTest
{
protected:
    // The library finds its models when the scene starts: the document is there before.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath("data/modeling/models"));
        writeFile("data/modeling/models/ring.model.json", offCentreModel);
        KestrowSceneGLTest::SetUp();
    }

    // The skeleton's sphere and the spheres of the instances placed on it.
    QList<QVector4D> modelSpheres() const
    {
        QList<QVector4D> spheres;
        for (SkeletalModel* model : scene->getRulesManager()->getModels()) {
            for (SceneRuleElement* element : model->getChildren(SceneRuleElement::proteinInstanceType
                                                                | SceneRuleElement::skeletalModelType)) {
                const QVector4D sphere = element->getBoundingSphere();
                if (!SceneRuleElement::isParkedPosition(sphere.toVector3D()))
                    spheres.append(sphere);
            }
        }
        return spheres;
    }

    // The largest |x| or |y| in normalised device coordinates of the spheres' extreme points.
    float farthestFromCentre(const QMatrix4x4& view, const QList<QVector4D>& spheres) const
    {
        const QMatrix4x4 projection = scene->getProjectionMatrix();
        float farthest = 0.0f;
        for (const QVector4D& sphere : spheres) {
            const QVector3D centre = view.map(sphere.toVector3D());
            for (const QVector3D& offset : {QVector3D(1, 0, 0), QVector3D(-1, 0, 0), QVector3D(0, 1, 0),
                                            QVector3D(0, -1, 0)}) {
                const QVector3D device = projection.map(centre + offset * sphere.w());
                farthest = std::max({farthest, std::abs(device.x()), std::abs(device.y())});
            }
        }
        return farthest;
    }
};

TEST_F(KestrowFramingGLTest, AddedModelIsWhollyInView)
{
    renderFrames({0, 16});
    const QMatrix4x4 startView = scene->getCamera()->getModelViewMatrix();

    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "ring.model"));
    const QList<QVector4D> spheres = modelSpheres();
    ASSERT_FALSE(spheres.isEmpty()) << "the model did not come into the scene";
    ASSERT_GT(farthestFromCentre(startView, spheres), 1.0f) << "the start view already shows the whole model";

    renderFrames({32, 1100});
    const float framed = farthestFromCentre(scene->getCamera()->getModelViewMatrix(), spheres);
    EXPECT_LE(framed, 1.0f);
    EXPECT_GT(framed, 0.5f) << "the model fills a good part of the view";
    EXPECT_LT((scene->getCamera()->getPivot() - QVector3D(0.15f, 0.08f, -0.1f)).length(), 0.02f)
        << "the camera turns about the model";
}

TEST_F(KestrowFramingGLTest, UnknownModelNameLeavesTheCamera)
{
    renderFrames({0});
    const QVector3D before = scene->getCamera()->getPosition();
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "missing.model"));
    EXPECT_EQ(before, scene->getCamera()->getPosition());
}

} // namespace
