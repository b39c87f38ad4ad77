// Hand-over to the renderers: protein types and instances stacked with shifted indices and a
// model stamp per upload, names going with their types, refusal of inconsistent data, and
// renderers that upload independently of each other.
#include "tavrin/plugins/loaders/MolecularLoaderGLFixture.h"
#include "plugins/views/FiberRenderer.h"
#include "plugins/views/LipidRenderer.h"
#include "plugins/views/ProteinRenderer.h"

#include <QOpenGLFunctions_4_3_Core>

namespace {

// Three renderers share one target, and two loaders with synthetic types are uploaded through it
// in different orders to check how uploads stack.
class MolecularLoaderUploadGLTest : public MolecularLoaderGLFixture
{
protected:
    void SetUp() override
    {
        MolecularLoaderGLFixture::SetUp();
        proteins = new ProteinRenderer(core.get());
        lipids = new LipidRenderer(core.get());
        fibers = new FiberRenderer(core.get());
        target.proteinRenderer = proteins;
        target.lipidRenderer = lipids;
        target.fiberRenderer = fibers;
        // The first loader has types of 4 and 6 atoms with proxy levels of 3, 2 and 1, and five
        // instances of types 0, 1, 0, 1, 1.
        first = std::make_unique<CheckedMolecularLoader>(core.get());
        addSyntheticType(*first, "A0", 4);
        addSyntheticType(*first, "A1", 6);
        for (int type : {0, 1, 0, 1, 1})
            addInstance(*first, type, QVector3D(float(type), 0.0f, 0.0f));
        second = std::make_unique<CheckedMolecularLoader>(core.get());
        // Atom counts grow with the types already added: 5 + 2 × 0, 5 + 2 × 1 and 5 + 2 × 2 give
        // 5, 7 and 9, each type with three levels of 2 proxies.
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

    // Component 0 of each renderer instance info is its type index, and component 1 its model
    // stamp.
    std::vector<float> instanceComponent(int component) const
    {
        std::vector<float> values;
        for (const QVector4D& info : proteins->proteinInstanceInfos)
            values.push_back(info[component]);
        return values;
    }

    // Two lipids of 2 and 3 atoms of the given type.
    static void addLipids(MolecularLoader& loader, float type)
    {
        // Counting from the atoms already present lets repeated calls chain, so a second call puts
        // its lipids at atoms 5 and 7.
        const float firstAtom = float(loader.lipidAtomPositions.size());
        loader.lipidInstancePositions.emplace_back(0.0f, 0.0f, 0.0f, 5.0f);
        loader.lipidInstanceInfos.emplace_back(type, firstAtom, 2.0f, 0.0f);
        loader.lipidInstancePositions.emplace_back(9.0f, 0.0f, 0.0f, 5.0f);
        loader.lipidInstanceInfos.emplace_back(type, firstAtom + 2.0f, 3.0f, 0.0f);
        // One highlight per lipid instance keeps the three lipid instance arrays the same length.
        loader.lipidInstanceHighlights.resize(loader.lipidInstancePositions.size());
        for (int atom = 0; atom < 5; ++atom)
            loader.lipidAtomPositions.emplace_back(float(atom), 0.0f, 0.0f, 1.5f);
        loader.loadedLipidIngredients.push_back(QString("lipid %1").arg(double(type)));
    }

    static void addCurve(MolecularLoader& loader, const QString& name)
    {
        loader.loadCurveIngredient(name);
        loader.addCurveInstance(name, {QVector4D(0, 0, 0, 0), QVector4D(100, 0, 0, 0), QVector4D(200, 50, 0, 0)});
    }

    // Reads a buffer's size by binding it as a shader storage buffer, which needs the 4.3 core
    // functions, and then unbinds it.
    static GLint bufferBytes(unsigned int buffer)
    {
        QOpenGLFunctions_4_3_Core* gl = GLTestContext::context()->versionFunctions<QOpenGLFunctions_4_3_Core>();
        GLint bytes = 0;
        gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        gl->glGetBufferParameteriv(GL_SHADER_STORAGE_BUFFER, GL_BUFFER_SIZE, &bytes);
        gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return bytes;
    }

    ProteinRenderer* proteins = nullptr;
    LipidRenderer* lipids = nullptr;
    FiberRenderer* fibers = nullptr;
    MoleculeRendererTarget target;
    std::unique_ptr<CheckedMolecularLoader> first;
    std::unique_ptr<CheckedMolecularLoader> second;
};

TEST_F(MolecularLoaderUploadGLTest, LoadersStackWithShiftedIndicesAndOneModelStampPerUpload)
{
    first->uploadData(target, false);
    second->uploadData(target, false);
    first->uploadData(target, false);

    // Types are shifted by the number of types already in the renderer. The second loader's 2 and
    // 0 become 4 and 2 after two types, and the first loader's third upload adds 5. Each upload
    // stamps its own model index: 0, 1 and 2.
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 1, 4, 2, 5, 6, 5, 6, 6}), instanceComponent(0));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2}), instanceComponent(1));
    // Atom starts run over the counts 4, 6, 5, 7, 9, 4, 6 of the seven types in upload order.
    EXPECT_EQ((std::vector<int>{0, 4, 10, 15, 22, 31, 35}), proteins->proteinAtomStart);
    EXPECT_EQ((std::vector<int>{4, 6, 5, 7, 9, 4, 6}), proteins->proteinAtomCount);
    // Cluster starts step over every level of every type: 3, 2, 1 proxies for the first loader's
    // types and 2, 2, 2 for the second's. So A0 gives 0, 3, 5, A1 gives 6, 9, 11, and B0 starts at
    // 12.
    EXPECT_EQ((std::vector<int>{0, 3, 5, 6, 9, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 33, 35, 36, 39, 41}),
              proteins->proteinClusterStart);
    EXPECT_EQ((std::vector<QString>{"A0", "A1", "B0", "B1", "B2", "A0", "A1"}),
              proteins->getLoadedProteinIngredients());
    EXPECT_EQ(7u, proteins->proteinIngredientInfos.size());
    EXPECT_EQ(7u, proteins->proteinBoundingSpheresRadii.size());
    EXPECT_EQ(12u, proteins->proteinInstanceColors.size());
    EXPECT_EQ(3, target.loadedModelCount);
    EXPECT_TRUE(first->checkBufferConsistency());
}

// Clearing first throws away both uploads of the first loader. The second loader's types keep
// indices 2 and 0, its stamp is 0, its atoms start at 0, 5 and 12, and its nine levels of 2
// proxies start two apart.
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

// The first loader's instances lie at x = 0 and x = 1, giving a box from 0 to 1 with centre 0.5,
// and the renderer takes the three levels of the synthetic types.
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
    // Each row breaks one rule on a fresh loader of three 3-atom types and two instances, after
    // checking that the loader starts consistent.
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
             // This instance asks for 3 lipid atoms from atom 0 while the loader holds none.
             l.lipidInstancePositions.emplace_back(0, 0, 0, 1);
             l.lipidInstanceInfos.emplace_back(0, 0, 3, 0);
             l.lipidInstanceHighlights.emplace_back();
         }},
        {"curve colour missing", [](MolecularLoader& l) {
             // Name, info, atom start and count of a curve type are added, but no colour for it.
             l.loadedFiberIngredients.push_back("RNA");
             l.curveIngredientInfos.emplace_back(12, 34.3f, 34, 0);
             l.curveIngredientAtomStarts.push_back(0);
             l.curveIngredientAtomCounts.push_back(0);
         }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        CheckedMolecularLoader broken(core.get());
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
        // The refused upload leaves the renderer with the first loader's five instances, two types
        // and one model, and reports the refusal in exactly one message.
        EXPECT_EQ(5u, proteins->proteinInstanceInfos.size());
        EXPECT_EQ(2u, proteins->proteinAtomCount.size());
        EXPECT_EQ(1, target.loadedModelCount);
    }
}

// An upload replaces lipids and curves instead of appending them. After the second loader's
// upload, the renderers hold exactly its four lipid instances, its ten lipid atoms and its one
// curve.
TEST_F(MolecularLoaderUploadGLTest, LipidsCurvesAndTheirNamesAreReplaced)
{
    addLipids(*first, 0.0f);
    addCurve(*first, "RNA");
    addCurve(*first, "DNA");
    first->uploadData(target, false);
    EXPECT_EQ(2u, lipids->lipidInstancePositions.size());
    EXPECT_EQ(2, int(fibers->fiberInstanceTypes.size()));

    addLipids(*second, 1.0f);
    addLipids(*second, 1.0f);
    addCurve(*second, "peptide");
    second->uploadData(target, false);

    EXPECT_EQ(second->lipidInstanceInfos, lipids->getLipidInstanceInfos());
    EXPECT_EQ(second->lipidAtomPositions, lipids->lipidAtomPositions);
    EXPECT_EQ(second->loadedLipidIngredients, lipids->getLoadedLipidIngredients());
    EXPECT_EQ(std::vector<QString>{"peptide"}, fibers->getLoadedFiberIngredients());
    EXPECT_EQ(second->curveControlPoints.size(), fibers->curveControlPoints.size());
    EXPECT_EQ(second->curveControlPointInfos, fibers->getCurveInstanceInfos());
    // The single curve type is expected to start at 0 with a count of 1, and its one instance to
    // be of type 0.
    EXPECT_EQ(std::vector<int>{0}, fibers->curveIngredientAtomStart);
    EXPECT_EQ(std::vector<int>{1}, fibers->curveIngredientAtomCount);
    EXPECT_EQ(second->curveInstanceControlPointIds.at(0), fibers->getControlPointsForFiberInstance(0));
    EXPECT_EQ(std::vector<int>{0}, fibers->fiberInstanceTypes);
    EXPECT_EQ(1u, fibers->fiberInstanceInfos.size());
}

// Each renderer uploads on its own: lipids and curves of a scene without proteins are drawn.
TEST_F(MolecularLoaderUploadGLTest, LipidsAndCurvesReachTheCardWithoutProteinInstances)
{
    CheckedMolecularLoader noProteins(core.get());
    addSyntheticType(noProteins, "lonely", 3);
    addLipids(noProteins, 0.0f);
    addCurve(noProteins, "RNA");
    MessageCapture messages;
    noProteins.uploadData(target, false);

    // The type reaches the protein renderer, but with no instances its instance data stays empty.
    // Meanwhile the lipid renderer's highlight buffer holds two QVector4D values, 32 bytes, and
    // the fiber renderer's instance infos hold one, 16 bytes.
    EXPECT_TRUE(messages.contains("No molecule instances have been loaded!"));
    EXPECT_EQ(1u, proteins->proteinAtomCount.size());
    EXPECT_TRUE(proteins->dataEmpty());
    EXPECT_EQ(GLint(2 * sizeof(QVector4D)), bufferBytes(lipids->getLipidInstanceHighlightsGPUBuffer()));
    EXPECT_EQ(GLint(sizeof(QVector4D)), bufferBytes(fibers->getFiberInstanceInfosGPUBuffer()));
}

// Clearing first with a loader that has no lipids or curves still empties both renderers, so the
// first loader's lipids and curve do not carry over.
TEST_F(MolecularLoaderUploadGLTest, ClearFirstEmptiesLipidsAndCurvesToo)
{
    addLipids(*first, 0.0f);
    addCurve(*first, "RNA");
    first->uploadData(target, false);
    second->uploadData(target, true);
    EXPECT_TRUE(lipids->dataEmpty());
    EXPECT_TRUE(fibers->getLoadedFiberIngredients().empty());
    EXPECT_TRUE(fibers->curveControlPoints.empty());
}

} // namespace
