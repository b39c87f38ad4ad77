// A model put into an empty scene with "addModel" or "loadModel" comes into view whole: its
// skeleton and every instance placed on it lie inside the camera's view afterwards. Once the scene
// shows something, the camera is the user's and later models leave it where it is.

#include "KestrowSceneGLFixture.h"

#include "core/SmoothCamera.h"
#include "library/ElementsLibrary.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesManager.h"

#include <QtMath>

#include <QMatrix4x4>
#include <QVector4D>
#include <algorithm>
#include <cmath>
#include <functional>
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

const QVector3D offCentre(0.15f, 0.08f, -0.1f);

// A text model of twelve instances of "first" (named AAAA after its structure file) on a circle
// of radius 0.04 around the same off-centre point as the shell.
QByteArray offCentreTextModel()
{
    QByteArray text = "#scale: 0.0003\n";
    for (int i = 0; i < 12; ++i) {
        const double angle = qDegreesToRadians(30.0 * i);
        const QVector3D at = offCentre + 0.04f * QVector3D(float(std::cos(angle)), float(std::sin(angle)), 0.0f);
        text += QString("AAAA %1 %2 %3 1 0 0 0 -1\n").arg(at.x()).arg(at.y()).arg(at.z()).toUtf8();
    }
    return text;
}

class KestrowFramingGLTest : public KestrowSceneGLTest
{
protected:
    // The library finds its models when the scene starts: the document is there before.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath("data/modeling/models"));
        writeFile("data/modeling/models/ring.model.json", offCentreModel);
        writeFile("circle.txt", offCentreTextModel());
        KestrowSceneGLTest::SetUp();
    }

public:
    // The ways a model or an instance comes into the scene, as rows of a table name them.
    void addRing()
    {
        scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "ring.model"));
    }
    void loadCircle()
    {
        scene->getRulesManager()->processCommand(Command(nullptr, "action", "modeling", "loadModel", "circle.txt"));
    }
    void placeInstance()
    {
        scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addIngredient", "first"));
    }
    void clearScene() { scene->getRulesManager()->clearScene(); }

protected:

    // The skeleton's sphere and the spheres of the instances placed on it or read with it.
    QList<QVector4D> modelSpheres() const
    {
        QList<QVector4D> spheres;
        for (SkeletalModel* model : scene->getRulesManager()->getModels()) {
            for (SceneRuleElement* element : model->getChildren(SceneRuleElement::proteinInstanceType
                                                                | SceneRuleElement::skeletalModelType)) {
                const QVector4D sphere = element->getBoundingSphere();
                // A model without a skeleton has no sphere of its own.
                if (sphere.w() > 0.0f && !element->isParked())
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

TEST_F(KestrowFramingGLTest, LoadedModelIsWhollyInView)
{
    renderFrames({0, 16});
    const QMatrix4x4 startView = scene->getCamera()->getModelViewMatrix();

    loadCircle();
    const QList<QVector4D> spheres = modelSpheres();
    ASSERT_EQ(12, spheres.size()) << "the model file did not come into the scene";
    ASSERT_GT(farthestFromCentre(startView, spheres), 1.0f) << "the start view already shows the whole model";

    renderFrames({32, 1100});
    const float framed = farthestFromCentre(scene->getCamera()->getModelViewMatrix(), spheres);
    EXPECT_LE(framed, 1.0f);
    EXPECT_GT(framed, 0.5f) << "the model fills a good part of the view";
    EXPECT_LT((scene->getCamera()->getPivot() - offCentre).length(), 0.02f) << "the camera turns about the model";
}

// What the scene held before a model came decides whether the camera moves to it.
TEST_F(KestrowFramingGLTest, OnlyAModelComingIntoAnEmptySceneIsFramed)
{
    struct Row
    {
        const char* name;
        std::function<void(KestrowFramingGLTest&)> before;
        std::function<void(KestrowFramingGLTest&)> arrival;
        bool framed;
    };
    const Row rows[] = {
        {"model into an empty scene", [](KestrowFramingGLTest&) {}, &KestrowFramingGLTest::addRing, true},
        {"loaded model into an empty scene", [](KestrowFramingGLTest&) {}, &KestrowFramingGLTest::loadCircle, true},
        {"second model", &KestrowFramingGLTest::addRing, &KestrowFramingGLTest::addRing, false},
        {"model loaded after a model", &KestrowFramingGLTest::addRing, &KestrowFramingGLTest::loadCircle, false},
        {"model after a single instance", &KestrowFramingGLTest::placeInstance, &KestrowFramingGLTest::addRing, false},
        {"loaded model after a single instance", &KestrowFramingGLTest::placeInstance,
         &KestrowFramingGLTest::loadCircle, false},
        {"model after the scene was cleared",
         [](KestrowFramingGLTest& test) {
             test.addRing();
             test.clearScene();
         },
         &KestrowFramingGLTest::addRing, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearScene();
        row.before(*this);
        renderFrames({0, 1100});
        // Where the user left the camera.
        SmoothCamera* camera = scene->getCamera();
        const QVector3D placed(0.5f, -0.3f, 2.0f);
        const QVector3D placedPivot(0.4f, -0.3f, 0.0f);
        camera->setPosition(placed);
        camera->setPivot(placedPivot);

        row.arrival(*this);
        if (row.framed) {
            EXPECT_NE(placed, camera->getPosition());
            EXPECT_LT((camera->getPivot() - offCentre).length(), 0.02f);
        } else {
            EXPECT_EQ(placed, camera->getPosition());
            EXPECT_EQ(placedPivot, camera->getPivot());
        }
    }
}

TEST_F(KestrowFramingGLTest, UnknownModelNameLeavesTheCamera)
{
    renderFrames({0});
    const QVector3D before = scene->getCamera()->getPosition();
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "missing.model"));
    EXPECT_EQ(before, scene->getCamera()->getPosition());
}

} // namespace
