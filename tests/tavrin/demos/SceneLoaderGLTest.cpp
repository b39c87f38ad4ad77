// Demonstration scenes over a small data directory written by the fixture: the body meshes, TADs
// and territories, the data-set table, and scenes asked for without their views.
#include "tavrin/demos/DemoSceneGLFixture.h"

#include "scene/Group.h"
#include "scene/SceneElement.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

namespace {

class SceneLoaderGLTest : public DemoSceneGLFixture
{
protected:
    // This is a shorthand for looking an element up by name in the fixture's graph.
    SceneElement* element(const char* name) const { return graph->getByName(name); }
};

// A tolerance of 1e-5 absorbs the float rounding of rotated vectors and matrix products, and each
// failure names its axis.
void expectNear(QVector3D expected, QVector3D actual)
{
    EXPECT_NEAR(expected.x(), actual.x(), 1e-5) << "x";
    EXPECT_NEAR(expected.y(), actual.y(), 1e-5) << "y";
    EXPECT_NEAR(expected.z(), actual.z(), 1e-5) << "z";
}

TEST_F(SceneLoaderGLTest, MeshSceneHangsTheHeartUnderTheBody)
{
    // The mesh scene builds the body and the heart from the fixture's two cube meshes.
    loader->loadMeshScene();
    SceneElement* body = element("body");
    SceneElement* heart = element("heart");
    ASSERT_NE(nullptr, body);
    ASSERT_NE(nullptr, heart);
    EXPECT_EQ(static_cast<SceneElement*>(graph->getRoot()), body->getParent());
    EXPECT_EQ(body, heart->getParent());
    // The heart's global ID follows the body's directly.
    EXPECT_EQ(body->getGlobalID() + 1, heart->getGlobalID());
    EXPECT_EQ(QVector3D(0.05f, 0, 0), body->getPosition());
    EXPECT_EQ(QVector3D(0.1f, 0.1f, 0.1f), body->getScale());
    EXPECT_EQ(QVector3D(0.002f, 0.002f, 0.002f), heart->getScale());
    // 180 degrees about y turns +x into -x; 90 degrees turns +x into -z.
    expectNear(QVector3D(-1, 0, 0), body->getRotation().rotatedVector(QVector3D(1, 0, 0)));
    expectNear(QVector3D(0, 0, -1), heart->getRotation().rotatedVector(QVector3D(1, 0, 0)));
    // Loading the mesh scene selects data-set number 3.
    EXPECT_EQ(3, loader->getCurrentMolecularModelId());

    // The heart sits at its position in the body's frame, wherever the body goes.
    expectNear(QVector3D(0.05f, 0.064f, 0), heart->getTransformationMatrix().map(QVector3D()));
    // In world space the heart starts at (0.05, 0.064, 0): it is 0.064 above the body on y, and a
    // rotation about y leaves y alone. After the body moves to (1,2,3), the same 0.064 offset
    // gives (1, 2.064, 3).
    body->setPosition(QVector3D(1, 2, 3));
    // The change is announced through sceneGraphChanged before the heart's matrix is read again.
    emit graph->sceneGraphChanged();
    expectNear(QVector3D(1, 2.064f, 3), heart->getTransformationMatrix().map(QVector3D()));
}

TEST_F(SceneLoaderGLTest, MeshSceneWithoutItsMeshesStillBuildsItsElements)
{
    // Missing mesh files give one "Mesh not loaded correctly" message each, yet both elements are
    // still created and the data-set number is still 3.
    QFile::remove("data/objs/body.obj");
    QFile::remove("data/objs/heart.obj");
    MessageCapture messages;
    loader->loadMeshScene();
    EXPECT_EQ(2, messages.count("Mesh not loaded correctly"));
    EXPECT_NE(nullptr, element("body"));
    EXPECT_NE(nullptr, element("heart"));
    EXPECT_EQ(3, loader->getCurrentMolecularModelId());
}

TEST_F(SceneLoaderGLTest, TerritoriesAreFortyFiveConsecutiveElementsEvenWithoutTheirFiles)
{
    MessageCapture messages;
    // The fixture writes a territory file only for chromosome 1.
    loader->loadTerritories();
    SceneElement* first = element("Territory1");
    ASSERT_NE(nullptr, first);
    for (int i = 1; i <= 45; ++i) {
        SCOPED_TRACE(i);
        // The 45 territories have consecutive global IDs, named Territory1 to Territory45, all at
        // the origin with unit scale.
        SceneElement* territory = graph->fetch(int(first->getGlobalID()) + i - 1);
        ASSERT_NE(nullptr, territory);
        EXPECT_EQ("Territory" + std::to_string(i), territory->getName());
        EXPECT_EQ(static_cast<SceneElement*>(graph->getRoot()), territory->getParent());
        EXPECT_EQ(QVector3D(), territory->getPosition());
        EXPECT_EQ(QVector3D(1, 1, 1), territory->getScale());
    }
    // No element follows the 45th territory.
    EXPECT_EQ(nullptr, graph->fetch(int(first->getGlobalID()) + 45));
    int missing = 0;
    for (const QString& text : messages.texts())
        missing += text.startsWith("SceneLoader: no data for") ? 1 : 0;
    // 45 territories minus the one with a file gives 44 "no data" messages; Territory1 itself gets
    // none.
    EXPECT_EQ(44, missing);
    EXPECT_FALSE(messages.contains("SceneLoader: no data for \"Territory1\" ; it is not drawn"));
}

TEST_F(SceneLoaderGLTest, TadsAreOneElementAtTheOrigin)
{
    MessageCapture messages;
    // With the fixture's TAD file present, the first load gives no warning.
    loader->loadTads();
    SceneElement* tadsElement = element("Tads");
    ASSERT_NE(nullptr, tadsElement);
    EXPECT_EQ(QVector3D(), tadsElement->getPosition());
    EXPECT_EQ(QVector3D(1, 1, 1), tadsElement->getScale());
    EXPECT_FALSE(messages.contains("SceneLoader: no TAD data; \"Tads\" is not drawn"));

    // The capture spans both loads, so the warning can only come from the second load, after the
    // file is removed.
    QFile::remove("data/tad/human_tads.txt");
    loader->loadTads();
    EXPECT_TRUE(messages.contains("SceneLoader: no TAD data; \"Tads\" is not drawn"));
}

// Each row holds the expected getter results for one data-set number.
struct DataSetRow
{
    int id;
    bool hasLoader;
    float scaling;
    const char* hierarchy;
    const char* sparsification;
};

TEST_F(SceneLoaderGLTest, DataSetGettersFollowTheCurrentNumber)
{
    // Giving the two scalings distinct values shows which one each number reads: 0 reads
    // hivScaling, 3 reads testScaling, and the rest give 1.
    loader->hivScaling = 0.5;
    loader->testScaling = 0.25;
    const DataSetRow rows[] = {
        {-1, false, 1.0f, "", ""},
        {3, false, 0.25f, "data/velquor/testdata/testdata-hierarchy.json",
         "data/velquor/testdata/testdata-sparsification-hierarchy.json"},
        {4, false, 1.0f, "data/velquor/objs/meshes-hierarchy.json", ""},
        {5, false, 1.0f, "", ""},
        {0, false, 0.5f, "data/velquor/hiv-hierarchy.json", "data/velquor/hiv-sparsification-hierarchy.json"},
        {1, false, 1.0f, "data/velquor/mycoplasma-hierarchy-better-names.json", ""},
        {2, false, 1.0f, "data/velquor/Covid/covid-hierarchy.json",
         "data/velquor/Covid/covid-sparsification-hierarchy.json"},
    };
    // No scene is loaded in this test, so getCurrentLoader() is null for every number, including
    // -1.
    for (const DataSetRow& row : rows) {
        SCOPED_TRACE(row.id);
        loader->currentMolecularModelId = row.id;
        EXPECT_EQ(row.id, loader->getCurrentMolecularModelId());
        EXPECT_EQ(row.hasLoader, loader->getCurrentLoader() != nullptr);
        EXPECT_FLOAT_EQ(row.scaling, loader->getCurrentScaling());
        EXPECT_EQ(QString(row.hierarchy), loader->getCurrentHierarchyFile());
        EXPECT_EQ(QString(row.sparsification), loader->getCurrentSparsificationHierarchyFile());
    }
}

TEST_F(SceneLoaderGLTest, SceneFromFileIsAlwaysTrue)
{
    // The result is true even for a missing file and for an empty path, and nothing is added under
    // the root.
    EXPECT_TRUE(loader->loadSceneFromFile("no/such/scene.json"));
    EXPECT_TRUE(loader->loadSceneFromFile(QString()));
    EXPECT_EQ(0u, graph->getRoot()->getChildren().size());
}

TEST_F(SceneLoaderGLTest, ScenesWithoutTheirViewsLoadNothing)
{
    // This loader has a scene graph but none of its view pointers set.
    OpenSceneLoader bare(core.get());
    bare.setSceneGraphPtr(graph.get());
    MessageCapture messages;
    bare.loadMeshScene();
    bare.loadTads();
    bare.loadTerritories();
    bare.switchToBodyDataset();
    EXPECT_EQ(0u, graph->getRoot()->getChildren().size());
    EXPECT_EQ(-1, bare.getCurrentMolecularModelId());
    // The four calls give four messages in total; the root gets no children and the data-set
    // number stays -1.
    EXPECT_EQ(4, messages.messages().size()) << messages.texts().join("\n").toStdString();
}

} // namespace
