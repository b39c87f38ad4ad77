// Hand-over to the renderers: protein types and instances stacked with shifted indices and a
// model stamp per upload, names going with their types, refusal of inconsistent data, and
// renderers that upload independently of each other.
#include "tavrin/plugins/loaders/MolecularLoaderGLFixture.h"
#include "plugins/views/ProteinRenderer.h"

namespace {

class MolecularLoaderUploadGLTest : public MolecularLoaderGLFixture
{
protected:
    void SetUp() override
    {
        MolecularLoaderGLFixture::SetUp();
        proteins = new ProteinRenderer(core.get());
        target.proteinRenderer = proteins;
        first = std::make_unique<TestLoader>(core.get());
        addSyntheticType(*first, "A0", 4);
        addSyntheticType(*first, "A1", 6);
        for (int type : {0, 1, 0, 1, 1})
            addInstance(*first, type, QVector3D(float(type), 0.0f, 0.0f));
        second = std::make_unique<TestLoader>(core.get());
        for (const char* name : {"B0", "B1", "B2"})
            addSyntheticType(*second, name, 5 + 2 * int(second->proteinAtomCount.size()), {2, 2, 2});
        for (int type : {2, 0})
            addInstance(*second, type, QVector3D(0.0f, float(type), 0.0f));
    }

    void TearDown() override
    {
        first.reset();
        second.reset();
        MolecularLoaderGLFixture::TearDown();
    }

    std::vector<float> instanceComponent(int component) const
    {
        std::vector<float> values;
        for (const QVector4D& info : proteins->proteinInstanceInfos)
            values.push_back(info[component]);
        return values;
    }

    ProteinRenderer* proteins = nullptr;
    MoleculeRendererTarget target;
    std::unique_ptr<TestLoader> first;
    std::unique_ptr<TestLoader> second;
};

TEST_F(MolecularLoaderUploadGLTest, LoadersStackWithShiftedIndicesAndOneModelStampPerUpload)
{
    first->uploadData(target, false);
    second->uploadData(target, false);
    first->uploadData(target, false);

    EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 1, 4, 2, 5, 6, 5, 6, 6}), instanceComponent(0));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2}), instanceComponent(1));
    EXPECT_EQ((std::vector<int>{0, 4, 10, 15, 22, 31, 35}), proteins->proteinAtomStart);
    EXPECT_EQ((std::vector<int>{4, 6, 5, 7, 9, 4, 6}), proteins->proteinAtomCount);
    EXPECT_EQ((std::vector<int>{0, 3, 5, 6, 9, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 33, 35, 36, 39, 41}),
              proteins->proteinClusterStart);
    EXPECT_EQ((std::vector<QString>{"A0", "A1", "B0", "B1", "B2", "A0", "A1"}), proteins->getLoadedProteinIngredients());
    EXPECT_EQ(7u, proteins->proteinIngredientInfos.size());
    EXPECT_EQ(7u, proteins->proteinBoundingSpheresRadii.size());
    EXPECT_EQ(12u, proteins->proteinInstanceColors.size());
    EXPECT_EQ(3, target.loadedModelCount);
    EXPECT_TRUE(first->checkBufferConsistency());
}

TEST_F(MolecularLoaderUploadGLTest, ClearFirstStartsAfreshWithModelZero)
{
    first->uploadData(target, false);
    first->uploadData(target, false);
    second->uploadData(target, true);

    EXPECT_EQ((std::vector<float>{2, 0}), instanceComponent(0));
    EXPECT_EQ((std::vector<float>{0, 0}), instanceComponent(1));
    EXPECT_EQ((std::vector<int>{0, 5, 12}), proteins->proteinAtomStart);
    EXPECT_EQ((std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 16}), proteins->proteinClusterStart);
    EXPECT_EQ((std::vector<QString>{"B0", "B1", "B2"}), proteins->getLoadedProteinIngredients());
    EXPECT_EQ(1, target.loadedModelCount);
}

TEST_F(MolecularLoaderUploadGLTest, BoundingBoxAndLevelCountReachTheRenderer)
{
    first->computeBoundingBox();
    first->uploadData(target, false);
    EXPECT_EQ(QVector3D(0.0f, 0.0f, 0.0f), target.bbMin);
    EXPECT_EQ(QVector3D(1.0f, 0.0f, 0.0f), target.bbMax);
    EXPECT_EQ(QVector3D(0.5f, 0.0f, 0.0f), target.bbCenter);
    EXPECT_EQ(QVector3D(1.0f, 0.0f, 0.0f), target.bbSize);
    EXPECT_EQ(3, target.numLodLevels);
}

TEST_F(MolecularLoaderUploadGLTest, InconsistentDataIsNotUploaded)
{
    first->uploadData(target, false);
    const struct
    {
        const char* name;
        void (*breakLoader)(MolecularLoader&);
    } faults[] = {
        {"atom range past the atoms", [](MolecularLoader& l) { l.proteinAtomStart[2] = 100; }},
        {"negative proxy start", [](MolecularLoader& l) { l.lodProxyStart[0] = -1; }},
        {"instance of a missing type", [](MolecularLoader& l) { l.proteinInstanceInfos[1].setX(3.0f); }},
        {"rotation missing", [](MolecularLoader& l) { l.proteinInstanceRotations.pop_back(); }},
        {"name missing", [](MolecularLoader& l) { l.loadedProteinIngredients.pop_back(); }},
        {"lipid atoms past the end", [](MolecularLoader& l) {
             l.lipidInstancePositions.emplace_back(0, 0, 0, 1);
             l.lipidInstanceInfos.emplace_back(0, 0, 3, 0);
             l.lipidInstanceHighlights.emplace_back();
         }},
        {"curve colour missing", [](MolecularLoader& l) {
             l.loadedFiberIngredients.push_back("RNA");
             l.curveIngredientInfos.emplace_back(12, 34.3f, 34, 0);
             l.curveIngredientAtomStarts.push_back(0);
             l.curveIngredientAtomCounts.push_back(0);
         }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        TestLoader broken(core.get());
        addSyntheticType(broken, "X0", 3);
        addSyntheticType(broken, "X1", 3);
        addSyntheticType(broken, "X2", 3);
        addInstance(broken, 0, QVector3D());
        addInstance(broken, 1, QVector3D());
        ASSERT_TRUE(broken.checkBufferConsistency());
        fault.breakLoader(broken);
        EXPECT_FALSE(broken.checkBufferConsistency());
        MessageCapture messages;
        broken.uploadData(target, false);
        EXPECT_TRUE(messages.contains("Buffers are not consistent!"));
        EXPECT_EQ(1, messages.texts().filter("Molecular data are not uploaded: ").size());
        EXPECT_EQ(5u, proteins->proteinInstanceInfos.size());
        EXPECT_EQ(2u, proteins->proteinAtomCount.size());
        EXPECT_EQ(1, target.loadedModelCount);
    }
}

TEST_F(MolecularLoaderUploadGLTest, TypesWithoutInstancesStayOnTheCpuSide)
{
    TestLoader typesOnly(core.get());
    addSyntheticType(typesOnly, "lonely", 3);
    MessageCapture messages;
    typesOnly.uploadData(target, false);
    EXPECT_TRUE(messages.contains("No molecule instances have been loaded!"));
    EXPECT_EQ(1u, proteins->proteinAtomCount.size());
    EXPECT_TRUE(proteins->dataEmpty());
}

} // namespace
