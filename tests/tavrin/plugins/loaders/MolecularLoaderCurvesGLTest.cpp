// Curve ingredients chosen by the words of their names, and curve instances sharing one id
// counter, with every per-ingredient and per-point array kept parallel.
#include "tavrin/plugins/loaders/MolecularLoaderGLFixture.h"

namespace {

// Adds the two unit structures that curve ingredients draw their spheres from.
class MolecularLoaderCurvesGLTest : public MolecularLoaderGLFixture
{
protected:
    void SetUp() override
    {
        MolecularLoaderGLFixture::SetUp();
        // A three-atom DNA unit and a two-atom RNA unit. These atom counts are the sphere counts
        // expected below.
        write("data/velquor/pdbs-all/dna_single_base.pdb",
              atomLine("P", "DA", 'A', {1, 0, 0}, " P") + atomLine("C1'", "DA", 'A', {2, 0, 0}, " C")
                  + atomLine("N9", "DA", 'A', {3, 0, 0}, " N"));
        write("data/velquor/pdbs-all/RNA_G_Base.pdb",
              atomLine("P", "G", 'A', {4, 5, 6}, " P") + atomLine("O6", "G", 'A', {7, 8, 9}, " O"));
    }

    // The arrays fall into three groups whose sizes must match: per ingredient (against the loaded
    // names), per control point, and per instance.
    static void expectParallel(const MolecularLoader& loader)
    {
        const size_t ingredients = loader.loadedFiberIngredients.size();
        EXPECT_EQ(ingredients, loader.curveIngredientAtomStarts.size());
        EXPECT_EQ(ingredients, loader.curveIngredientAtomCounts.size());
        EXPECT_EQ(ingredients, loader.curveIngredientColors.size());
        EXPECT_EQ(ingredients, loader.curveIngredientInfos.size());
        EXPECT_EQ(loader.curveControlPoints.size(), loader.curveControlPointInfos.size());
        EXPECT_EQ(loader.curveControlPoints.size(), loader.curveControlPointNormals.size());
        EXPECT_EQ(size_t(loader.curveInstanceCount), loader.curveInstanceTypes.size());
        EXPECT_EQ(size_t(loader.curveInstanceCount), loader.curveInstanceHighlights.size());
    }

    // Five points with x = length·i/4 and y = 0.1·i². For 300 this gives x = 0, 75, 150, 225, 300
    // and y = 0, 0.1, 0.4, 0.9, 1.6.
    static std::vector<QVector4D> straightPath(float length)
    {
        std::vector<QVector4D> points;
        for (int index = 0; index <= 4; ++index)
            points.emplace_back(length * float(index) / 4.0f, 0.1f * float(index * index), 0.0f, 0.0f);
        return points;
    }
};

TEST_F(MolecularLoaderCurvesGLTest, FirstWordOfTheNameChoosesTheSettings)
{
    const struct
    {
        QString name;
        QVector4D info;
        QVector4D colour;
        int unitSpheres;
        float firstRadius;
    } cases[] = {
        {"RNA", {12, 34.3f, 34, 0}, {1, 0, 0, 1}, 2, 1.88f},
        {"DNA", {12, 34.3f, 34, 0}, {1, 1, 0, 1}, 3, 1.88f},
        {"viral RNA and DNA", {12, 34.3f, 34, 0}, {1, 1, 0, 1}, 3, 1.88f},
        {"big lypoglycane chain", {10, 0, 20, 0}, {0, 1, 0, 1}, 1, 8.0f},
        {"RNA lypoglycane", {10, 0, 20, 0}, {0, 1, 0, 1}, 1, 8.0f},
        {"signal peptide", {10, 0, 20, 0}, {1, 0, 1, 1}, 1, 3.0f},
        {"dna in lower case", {12, 34.3f, 34, 0}, {1, 0, 0, 1}, 0, 0.0f},
    };
    MolecularLoader loader(core.get());
    // The ranges follow one another: counts 2, 3, 3, 1, 1, 1, 0 start at 0, 2, 5, 8, 9, 10, 11.
    int expectedStart = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name.toStdString());
        loader.loadCurveIngredient(testCase.name);
        const size_t index = loader.loadedFiberIngredients.size() - 1;
        EXPECT_EQ(testCase.name, loader.loadedFiberIngredients[index]);
        EXPECT_EQ(testCase.info, loader.curveIngredientInfos[index]);
        EXPECT_EQ(testCase.colour, loader.curveIngredientColors[index]);
        EXPECT_EQ(expectedStart, loader.curveIngredientAtomStarts[index]);
        EXPECT_EQ(testCase.unitSpheres, loader.curveIngredientAtomCounts[index]);
        // A range of zero spheres has no first sphere to check, and its start may already be past
        // the last position.
        if (testCase.unitSpheres > 0) {
            EXPECT_FLOAT_EQ(testCase.firstRadius, loader.curveIngredientAtomPositions[size_t(expectedStart)].w());
        }
        expectedStart += testCase.unitSpheres;
    }
    expectParallel(loader);
    // The unit keeps its file coordinates, with x mirrored at reading time.
    EXPECT_EQ(QVector4D(-4.0f, 5.0f, 6.0f, 1.88f), loader.curveIngredientAtomPositions.at(0));
}

TEST_F(MolecularLoaderCurvesGLTest, MissingUnitFileGivesAnEmptyRange)
{
    QFile::remove(workingDirectory->path("data/velquor/pdbs-all/RNA_G_Base.pdb"));
    MolecularLoader loader(core.get());
    loader.loadCurveIngredient("DNA");
    loader.loadCurveIngredient("RNA");
    // RNA still gets an entry, starting after DNA's three spheres with a count of zero, so the
    // arrays stay parallel.
    EXPECT_EQ((std::vector<int>{0, 3}), loader.curveIngredientAtomStarts);
    EXPECT_EQ((std::vector<int>{3, 0}), loader.curveIngredientAtomCounts);
    expectParallel(loader);
}

TEST_F(MolecularLoaderCurvesGLTest, InstancesShareOneIdCounterAcrossIngredients)
{
    MolecularLoader loader(core.get());
    loader.loadCurveIngredient("RNA");
    loader.loadCurveIngredient("peptide");
    loader.addCurveInstance("RNA", straightPath(300.0f));
    const size_t firstPoints = loader.curveControlPoints.size();
    loader.addCurveInstance("peptide", straightPath(200.0f));
    loader.addCurveInstance("RNA", straightPath(150.0f));

    EXPECT_EQ(3, loader.curveInstanceCount);
    // Types are positions in loadedFiberIngredients: RNA is 0 and peptide is 1.
    EXPECT_EQ((std::vector<int>{0, 1, 0}), loader.curveInstanceTypes);
    expectParallel(loader);
    ASSERT_EQ(3u, loader.curveInstanceControlPointIds.size());
    const std::vector<int>& second = loader.curveInstanceControlPointIds.at(1);
    ASSERT_FALSE(second.empty());
    // The second instance's ids start right after the first instance's points, because both draw
    // on one shared list.
    EXPECT_EQ(int(firstPoints), second.front());
    const std::vector<QVector3D>& secondPositions = loader.curveInstanceControlPointPositions.at(1);
    ASSERT_EQ(second.size(), secondPositions.size());
    for (size_t point = 0; point < second.size(); ++point) {
        const size_t pointIndex = size_t(second[point]);
        EXPECT_EQ(QVector4D(1.0f, 1.0f, 0.0f, 0.0f), loader.curveControlPointInfos[pointIndex]);
        EXPECT_EQ(loader.curveControlPoints[pointIndex].toVector3D(), secondPositions[point]);
    }
    size_t total = 0;
    // The map is keyed by instance id, which is why at(1) above gives the second instance.
    for (const auto& [id, ids] : loader.curveInstanceControlPointIds)
        total += ids.size();
    // Together the id lists cover as many entries as there are control points.
    EXPECT_EQ(loader.curveControlPoints.size(), total);
}

TEST_F(MolecularLoaderCurvesGLTest, UnknownIngredientAndTooShortPathAddNoInstance)
{
    MolecularLoader loader(core.get());
    loader.loadCurveIngredient("RNA");
    MessageCapture messages;
    loader.addCurveInstance("DNA", straightPath(300.0f));
    // Two points and one point are both refused as too short a path, so these two calls make the
    // two messages counted below.
    loader.addCurveInstance("RNA", {QVector4D(0, 0, 0, 0), QVector4D(1, 0, 0, 0)});
    loader.addCurveInstance("RNA", {QVector4D(0, 0, 0, 0)});

    EXPECT_EQ(0, loader.curveInstanceCount);
    EXPECT_TRUE(loader.curveControlPoints.empty());
    expectParallel(loader);
    EXPECT_TRUE(messages.contains("No curve ingredient \"DNA\" is loaded: the curve instance is not added"));
    EXPECT_EQ(2, messages.texts().filter("gives too short a path: it is not added").size());
}

} // namespace
