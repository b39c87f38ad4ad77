// The compute-shader collision test on a real protein renderer: its GPU buffers, the reference
// instances that are never reported, instance 0 as a valid answer, and agreement with a CPU
// computation of the same sphere test on a scene larger than one row of work groups covers.
#include "collisions/ShaderCollisionDetection.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "plugins/views/ProteinRenderer.h"
#include "support/CoreGLTest.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

// The test compares instance positions with type radii times the scaling: type radius 100 at
// scaling 0.01 gives a reach of 1.4 between two instances of type 0 for k = 1.
constexpr float scaling = 0.01f;
const float typeRadii[] = {100.0f, 150.0f, 60.0f};
constexpr int referencesCount = 15;

class ShaderCollisionDetectionGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->setMolecularScaling(scaling);
        for (float radius : typeRadii)
            renderer->proteinBoundingSpheresRadii.push_back(radius);
    }

    void TearDown() override
    {
        detection.reset();
        elements.clear();
        renderer.reset();
        CoreGLTest::TearDown();
    }

    void addInstance(QVector3D position, int type = 0)
    {
        const int index = renderer->addProteinInstance(QVector4D(position, 1.0f), QQuaternion(),
                                                       QVector4D(float(type), 0, 1, 0));
        elements.push_back(std::make_unique<ProteinInstanceSceneElement>(index, QStringLiteral("1ABC"),
                                                                         renderer.get()));
    }

    void createDetection()
    {
        renderer->copyDataToGPU();
        detection = std::make_unique<ShaderCollisionDetection>(core.get(), renderer.get());
        for (const auto& element : elements)
            detection->addElement(element.get());
        EXPECT_NO_GL_ERROR("create detection");
    }

    // Instances 0 to 19 ten units apart on the x axis; instance 17 sits one unit from 16 only.
    void createTwentyInstances()
    {
        for (int i = 0; i < 20; ++i)
            addInstance(QVector3D(i == 17 ? 161.0f : float(i) * 10.0f, 0.0f, 0.0f));
        createDetection();
    }

    // The sphere test the shader computes, on the CPU: reach by type radii, a pair at exactly the
    // reach overlaps.
    int expectedFirstOverlap(int instance, int references, float compensation) const
    {
        const QVector3D centre = renderer->getProteinInstancePosition(instance).toVector3D();
        const float radius = renderer->proteinBoundingSpheresRadii[size_t(renderer->getProteinInstanceIngredientType(instance))];
        for (int other = references; other < renderer->getInstancesCount(); ++other) {
            if (other == instance)
                continue;
            const float otherRadius =
                    renderer->proteinBoundingSpheresRadii[size_t(renderer->getProteinInstanceIngredientType(other))];
            const float reach = (radius + otherRadius) * renderer->getSizeScaled(1.0f) * (0.7f * compensation);
            const float distance = (renderer->getProteinInstancePosition(other).toVector3D() - centre).length();
            if (!(distance > reach))
                return other;
        }
        return ShaderCollisionDetection::noCollision;
    }

    std::unique_ptr<ProteinRenderer> renderer;
    std::vector<std::unique_ptr<ProteinInstanceSceneElement>> elements;
    std::unique_ptr<ShaderCollisionDetection> detection;
};

TEST_F(ShaderCollisionDetectionGLTest, FindsTheOverlappingInstanceOfTwenty)
{
    createTwentyInstances();
    EXPECT_EQ(detection->getName(), QStringLiteral("Shader"));
    EXPECT_EQ(detection->testInstance(17, referencesCount, 1.0f), 16);
    EXPECT_EQ(detection->testInstance(16, referencesCount, 1.0f), 17);
    EXPECT_EQ(detection->isInCollision(elements[17].get(), 1.0f), elements[16].get());
    EXPECT_NO_GL_ERROR("test instance");
}

TEST_F(ShaderCollisionDetectionGLTest, IsolatedInstanceCollidesWithNothing)
{
    createTwentyInstances();
    EXPECT_EQ(detection->testInstance(19, referencesCount, 1.0f), ShaderCollisionDetection::noCollision);
    EXPECT_EQ(detection->isInCollision(elements[19].get(), 1.0f), nullptr);
    // A smaller compensation shrinks the reach below the distance of 1 between 16 and 17.
    EXPECT_EQ(detection->testInstance(17, referencesCount, 0.7f), ShaderCollisionDetection::noCollision);
}

TEST_F(ShaderCollisionDetectionGLTest, ReferenceInstancesAreNeverReportedButInstanceZeroIs)
{
    createTwentyInstances();
    renderer->setProteinInstancePosition(18, QVector3D(1.0f, 0.0f, 0.0f), true);
    renderer->setProteinInstancePosition(19, QVector3D(31.0f, 0.0f, 0.0f), true);
    EXPECT_EQ(detection->testInstance(19, referencesCount, 1.0f), ShaderCollisionDetection::noCollision);
    EXPECT_EQ(detection->testInstance(19, 0, 1.0f), 3);
    EXPECT_EQ(detection->testInstance(18, 0, 1.0f), 0);
    EXPECT_EQ(detection->testInstance(18, 1, 1.0f), ShaderCollisionDetection::noCollision);
}

TEST_F(ShaderCollisionDetectionGLTest, InvalidInstanceOrEmptyRendererReportsNothing)
{
    createDetection();
    EXPECT_EQ(detection->testInstance(0, 0, 1.0f), ShaderCollisionDetection::noCollision);
    addInstance(QVector3D());
    addInstance(QVector3D(0.5f, 0.0f, 0.0f));
    renderer->copyDataToGPU();
    EXPECT_EQ(detection->testInstance(1, 0, 1.0f), 0);
    EXPECT_EQ(detection->testInstance(2, 0, 1.0f), ShaderCollisionDetection::noCollision);
    EXPECT_EQ(detection->testInstance(-1, 0, 1.0f), ShaderCollisionDetection::noCollision);
}

// 20,000 instances need about two million invocations, past one row of 1024 work groups; the
// last pair lies far out of the cloud so a hit beyond instance 10,485 is always among the cases.
TEST_F(ShaderCollisionDetectionGLTest, AgreesWithTheCpuTestOnTwentyThousandInstances)
{
    constexpr int instanceCount = 20000;
    std::mt19937 generator(31);
    std::uniform_real_distribution<float> coordinate(0.0f, 80.0f);
    std::uniform_int_distribution<int> type(0, 2);
    for (int i = 0; i < instanceCount - 2; ++i)
        addInstance(QVector3D(coordinate(generator), coordinate(generator), coordinate(generator)), type(generator));
    addInstance(QVector3D(500.0f, 500.0f, 500.0f));
    addInstance(QVector3D(500.5f, 500.0f, 500.0f));
    createDetection();

    std::vector<int> tested;
    for (int i = 0; i < instanceCount; i += 397)
        tested.push_back(i);
    tested.push_back(instanceCount - 1);
    int hits = 0;
    int hitsBeyondOneRow = 0;
    for (float compensation : {1.0f, 0.6f}) {
        for (int instance : tested) {
            SCOPED_TRACE(testing::Message() << "instance " << instance << " compensation " << compensation);
            const int expected = expectedFirstOverlap(instance, referencesCount, compensation);
            EXPECT_EQ(detection->testInstance(instance, referencesCount, compensation), expected);
            hits += expected != ShaderCollisionDetection::noCollision;
            hitsBeyondOneRow += expected > 10485;
        }
    }
    // The sample must hold both answers to tell a working test from a silent one.
    EXPECT_GT(hits, 4);
    EXPECT_LT(hits, int(tested.size()) * 2);
    EXPECT_GE(hitsBeyondOneRow, 2);
    EXPECT_NO_GL_ERROR("large test");
}

} // namespace
