// The Mycoplasma recipe from a synthetic JSON document: the type tree and its numbering, protein
// instances mapped to the types really built, curve ingredients, refused entries, the cache
// written and read back, and structure names looked up by identifier text.
#include "plugins/loaders/MycoplasmaLoader.h"
#include "scene/Type.h"
#include "tavrin/plugins/loaders/DataSetGLFixture.h"

#include <functional>

namespace {

class MycoplasmaLoaderGLTest : public DataSetGLFixture
{
protected:
    void TearDown() override
    {
        for (Type* root : roots)
            release(root);
        DataSetGLFixture::TearDown();
    }

    void keep(MycoplasmaLoader& loader) { roots.push_back(loader.hierarchyRoot); }

    static void release(Type* type)
    {
        if (!type)
            return;
        for (Type* child : type->children)
            release(child);
        delete type;
    }

    static Type* child(Type* type, const QString& name)
    {
        for (Type* node : type->children)
            if (node->name == name)
                return node;
        return nullptr;
    }

    std::vector<Type*> roots;
};

// Root R with A (a protein ingredient) and B (a group holding the curve ingredient C).
const char* const treeRecipe = R"({"compartments": {
    "A": {"source": {"pdb": "alpha"}, "results": [[[1, 2, 3], [1, 0, 0, 0]], [[4, 5, 6], [0, 1, 0, 0]],
                                                  [[7, 8], [1, 0, 0, 0]]]},
    "B": {"C": {"source": {"pdb": ""}, "results": [], "curve0": [[0, 0, 0], [100, 0, 0], [200, 0, 0], [9]]}}
}})";

TEST_F(MycoplasmaLoaderGLTest, TreeIdsInstancesAndCurves)
{
    write("data/velquor/pdbs-all/alpha.pdb", smallStructure(20, QVector3D()));
    write("recipe.json", treeRecipe);
    MessageCapture messages;
    MycoplasmaLoader loader(core.get());
    loader.loadMycoplasma("/recipe.json");
    keep(loader);

    Type* root = loader.hierarchyRoot;
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(QString("Mycoplasma"), root->name);
    Type* a = child(root, "A");
    Type* b = child(root, "B");
    ASSERT_TRUE(a && b);
    Type* c = child(b, "C");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(1, root->id);
    EXPECT_EQ(2, b->id);
    EXPECT_EQ(3, c->id);
    EXPECT_EQ(0, a->id);

    ASSERT_EQ(1u, loader.proteinAtomCount.size());
    EXPECT_EQ((std::vector<QString>{"A"}), loader.loadedProteinIngredients);
    // The instance with two position numbers is skipped.
    ASSERT_EQ(2u, loader.proteinInstancePositions.size());
    EXPECT_EQ(QVector4D(4, 5, 6, 1), loader.proteinInstancePositions[1]);
    EXPECT_EQ(QQuaternion(0, 1, 0, 0), loader.proteinInstanceRotations[1]);
    EXPECT_EQ(QVector4D(0, 0, 0, 0), loader.proteinInstanceInfos[1]);
    EXPECT_EQ(QVector3D(1, 2, 3), loader.bbMin);
    // The curve keeps its three whole points.
    ASSERT_EQ(1u, loader.getCurves().count("C"));
    EXPECT_EQ(3u, loader.getCurves().at("C").at("curve0").size());
    EXPECT_EQ((std::vector<QString>{"C"}), loader.loadedFiberIngredients);
    EXPECT_EQ(1u, loader.curveInstanceTypes.size());
    EXPECT_TRUE(QFile::exists("data/cache-files/myco-ingredients-cache.bin"));
    EXPECT_TRUE(messages.contains("MycoplasmaLoader:: Finished reading Mycoplasma recipe file"));
}

// Two ingredients of one structure, a missing structure between others, and a name that would
// leave the data folder.
const char* const mixedRecipe = R"({"compartments": {"cell": {"ingredients": {
    "first": {"source": {"pdb": "beta"}, "results": [[[1, 0, 0], [1, 0, 0, 0]]]},
    "ghost": {"source": {"pdb": "nothing"}, "results": [[[2, 0, 0], [1, 0, 0, 0]]]},
    "second": {"source": {"pdb": "beta"}, "results": [[[3, 0, 0], [1, 0, 0, 0]]]},
    "third": {"source": {"pdb": "gamma"}, "results": [[[4, 0, 0], [1, 0, 0, 0]]]},
    "thief": {"source": {"pdb": "../../secret"}, "results": [[[5, 0, 0], [1, 0, 0, 0]]]}
}}}})";

TEST_F(MycoplasmaLoaderGLTest, InstancesFollowTheTypesReallyBuiltAndTheCacheGivesThemBack)
{
    write("data/velquor/pdbs-all/beta.pdb", smallStructure(15, QVector3D()));
    write("data/velquor/pdbs-all/gamma.pdb", smallStructure(18, QVector3D(2.0f, 0.0f, 0.0f)));
    write("recipe.json", mixedRecipe);
    MessageCapture messages;
    MycoplasmaLoader first(core.get());
    first.loadMycoplasma("/recipe.json");
    keep(first);

    EXPECT_EQ((std::vector<QString>{"beta", "nothing", "beta", "gamma"}), first.getStructureList());
    // Both beta types carry the later ingredient's name; the ghost gives no type.
    EXPECT_EQ((std::vector<QString>{"second", "second", "third"}), first.loadedProteinIngredients);
    ASSERT_EQ(3u, first.proteinInstanceInfos.size());
    EXPECT_EQ(QVector4D(0, 0, 0, 0), first.proteinInstanceInfos[0]);
    EXPECT_EQ(QVector4D(1, 0, 0, 0), first.proteinInstanceInfos[1]);
    EXPECT_EQ(QVector4D(2, 0, 0, 0), first.proteinInstanceInfos[2]);
    EXPECT_EQ(QVector4D(4, 0, 0, 1), first.proteinInstancePositions[2]);
    // Ingredient nodes carry their real type; the ghost's is numbered after the structure list.
    Type* cell = child(first.hierarchyRoot, "cell");
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ(0, child(cell, "first")->id);
    EXPECT_EQ(1, child(cell, "second")->id);
    EXPECT_EQ(2, child(cell, "third")->id);
    EXPECT_GE(child(cell, "ghost")->id, 4);
    EXPECT_GE(child(cell, "thief")->id, 4);
    EXPECT_FALSE(messages.texts().filter("would leave the data folder").isEmpty());
    EXPECT_EQ(QString("beta"), first.getPdbFileNameFromIdStr("second"));
    EXPECT_EQ(QString("gamma"), first.getPdbFileNameFromIdStr("third"));
    EXPECT_EQ(QString("nobody"), first.getPdbFileNameFromIdStr("nobody"));

    messages.clear();
    MycoplasmaLoader second(core.get());
    second.loadMycoplasma("/recipe.json");
    keep(second);
    EXPECT_TRUE(messages.contains("MycoplasmaLoader:: ingredients loaded from cache file"));
    expectSameData(first, second);
}

TEST_F(MycoplasmaLoaderGLTest, BrokenOrMissingRecipes)
{
    write("broken.json", "{\"compartments\": ");
    MycoplasmaLoader broken(core.get());
    broken.loadMycoplasma("/broken.json");
    keep(broken);
    ASSERT_NE(nullptr, broken.hierarchyRoot);
    EXPECT_TRUE(broken.hierarchyRoot->children.empty());
    EXPECT_TRUE(broken.proteinInstancePositions.empty());

    MycoplasmaLoader missing(core.get());
    missing.loadMycoplasma("/missing.json");
    EXPECT_EQ(nullptr, missing.hierarchyRoot);
}

TEST_F(MycoplasmaLoaderGLTest, GroupsNamedByTheirKeys)
{
    write("recipe.json", R"({"compartments": {"outer": {"ingredients": {}}, "inner": {"ingredients": {}},
        "odd": {"source": {"pdb": "x"}, "other": 3}, "plain": 7}})");
    MycoplasmaLoader loader(core.get());
    loader.loadMycoplasma("/recipe.json");
    keep(loader);
    Type* root = loader.hierarchyRoot;
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(4u, root->children.size());
    EXPECT_EQ(QString("inner"), root->children[0]->name);
    Type* odd = child(root, "odd");
    ASSERT_NE(nullptr, odd);
    // "source" without "results" is a group: "source" becomes a child type.
    ASSERT_EQ(2u, odd->children.size());
    EXPECT_NE(nullptr, child(odd, "source"));
    EXPECT_TRUE(child(root, "plain")->children.empty());
}

} // namespace
