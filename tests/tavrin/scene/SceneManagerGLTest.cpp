// Scene recipes read into compartments, ingredient groups and ingredients, with hostile recipes
// that must be logged and leave the manager consistent. GL only because the manager is built on
// a core object.
#include "scene/Compartment.h"
#include "scene/Ingredient.h"
#include "scene/IngredientGroup.h"
#include "scene/SceneManager.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Root "cell" with compartments A (group G1) and B (groups G2, G3); three ingredients numbered
// 2, 0, 1 in walk order, one of them without a "source".
const char* const partRecipe = R"({
  "name": "cell",
  "Compartments": [
    {"name": "A", "IngredientGroups": [
      {"name": "G1", "Ingredients": [{"name": "x", "ingredient_id": 2, "source": {"pdb": "1abc"}}]}]},
    {"name": "B", "IngredientGroups": [
      {"name": "G2", "Ingredients": [{"name": "y", "ingredient_id": 0}]},
      {"name": "G3", "Ingredients": [{"name": "z", "ingredient_id": 1, "source": {"pdb": "2xyz"}}]}]}
  ]
})";

class SceneManagerTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        // Everything below depends on the temporary directory, so a directory that could not be
        // created stops the test here rather than writing recipes into the caller's directory.
        ASSERT_TRUE(workingDirectory.isValid());
        // The old current directory is saved before switching, so TearDown can put it back for
        // later tests.
        previousDirectory = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(workingDirectory.path()));
        // The manager is built only after CoreGLTest::SetUp has provided core, and after the
        // switch, so relative recipe names given to it resolve inside the temporary directory.
        manager = std::make_unique<SceneManager>(core.get());
    }

    void TearDown() override
    {
        // The manager is released first; then the saved directory is made current again.
        manager.reset();
        QDir::setCurrent(previousDirectory);
    }

    // Writes the recipe under a relative name in the current (temporary) directory. A failed write
    // is only an EXPECT, so the test goes on and the load sees whatever is or is not on disk.
    // Returns the same name as a std::string for loadSceneFromJSON.
    std::string write(const char* name, const QByteArray& content)
    {
        EXPECT_TRUE(TestFiles::write(QString::fromLatin1(name), content)) << name;
        return name;
    }

    // Flattens getAllIngredients into names in list order, so tests can compare both the contents
    // and the order of the manager's list.
    std::vector<std::string> ingredientNames() const
    {
        std::vector<std::string> names;
        for (const Ingredient* ingredient : manager->getAllIngredients())
            names.push_back(ingredient->name);
        return names;
    }

    QTemporaryDir workingDirectory;
    QString previousDirectory;
    std::unique_ptr<SceneManager> manager;
};

// The expected ids trace the walk: root cell 0, its compartments A 1 and B 2, then B's groups G2 3
// and G3 4 before A's group G1 5. So compartments get numbers before groups, and B is handled
// before A.
TEST_F(SceneManagerTest, RecipeGivesIdsPathsAndDiscoveryOrder)
{
    MessageCapture log;
    manager->loadSceneFromJSON(write("recipe.json", partRecipe));

    const Compartment* root = manager->getRootCompartment();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "cell");
    EXPECT_EQ(root->id, 0);
    ASSERT_EQ(root->compartments.size(), 2u);
    const Compartment* a = root->compartments[0];
    const Compartment* b = root->compartments[1];
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    ASSERT_EQ(b->ingredientGroups.size(), 2u);
    EXPECT_EQ(b->ingredientGroups[0]->id, 3);
    EXPECT_EQ(b->ingredientGroups[1]->id, 4);
    ASSERT_EQ(a->ingredientGroups.size(), 1u);
    const IngredientGroup* g1 = a->ingredientGroups[0];
    EXPECT_EQ(g1->id, 5);
    EXPECT_EQ(g1->getElementTypeName(), "IngredientGroup");
    EXPECT_EQ(g1->getElementType(), 1);
    EXPECT_EQ(a->getElementType(), 0);

    ASSERT_EQ(g1->ingredients.size(), 1u);
    const Ingredient* x = g1->ingredients[0];
    // path and idPath run innermost first and match entry for entry: G1 is 5, A is 1, cell is 0.
    EXPECT_EQ(x->path, (std::vector<std::string>{"G1", "A", "cell"}));
    EXPECT_EQ(x->idPath, (std::vector<int>{5, 1, 0}));
    EXPECT_EQ(x->pdb, "1abc");
    // pdbPath stays empty even though the source gives a pdb.
    EXPECT_EQ(x->pdbPath, "");
    EXPECT_EQ(x->getElementTypeName(), "Ingredient");
    EXPECT_EQ(x->getElementType(), 2);

    // The list follows ingredient_id and not walk order: the walk meets x, y, z, but y 0, z 1 and
    // x 2 give y, z, x.
    EXPECT_EQ(ingredientNames(), (std::vector<std::string>{"y", "z", "x"}));
    // y has no source, so its pdb is empty.
    EXPECT_EQ(manager->getAllIngredients()[0]->pdb, "") << "no source";

    // Discoveries are logged in walk order, G2, G3, G1. The count and "sorted" come only after
    // "finished", so sorting runs once the whole walk is done.
    const QStringList expected = {"discovered:  \"G2\"", "discovered:  \"G3\"", "discovered:  \"G1\"",
                                  "finished",           "Loaded  3  ingredients", "sorted"};
    EXPECT_EQ(log.texts(), expected);
}

TEST_F(SceneManagerTest, MissingFileLeavesTheSceneAsItWas)
{
    // Before the first load there is no root.
    EXPECT_EQ(manager->getRootCompartment(), nullptr);
    manager->loadSceneFromJSON(write("recipe.json", partRecipe));
    const Compartment* root = manager->getRootCompartment();

    MessageCapture log;
    manager->loadSceneFromJSON("missing.json");
    // The same pointer is compared, not just equal content, so a failed open must not rebuild or
    // replace the scene.
    EXPECT_EQ(manager->getRootCompartment(), root);
    EXPECT_EQ(ingredientNames(), (std::vector<std::string>{"y", "z", "x"}));
    // Exactly one message is logged, and nothing about the scene is logged.
    ASSERT_EQ(log.texts().size(), 1);
    EXPECT_TRUE(log.texts()[0].contains("could not be opened")) << log.texts()[0].toStdString();
}

TEST_F(SceneManagerTest, SecondLoadReplacesTheListAndKeepsEarlierRecordsAlive)
{
    manager->loadSceneFromJSON(write("first.json", partRecipe));
    const Compartment* firstRoot = manager->getRootCompartment();
    manager->loadSceneFromJSON(write("second.json", R"({"name": "virus", "IngredientGroups": [
        {"name": "capsid", "Ingredients": [{"name": "q", "ingredient_id": 1}, {"name": "p", "ingredient_id": 0}]}]})"));

    EXPECT_EQ(manager->getRootCompartment()->name, "virus");
    // In the second recipe q has ingredient_id 1 and p has 0, so the new list is p, q, and none of
    // the first load's ingredients remain.
    EXPECT_EQ(ingredientNames(), (std::vector<std::string>{"p", "q"}));
    // firstRoot is dereferenced after the second load, so the records of the first load must not
    // have been freed by it.
    EXPECT_EQ(firstRoot->name, "cell") << "pointers of the first load stay valid";
}

// Recipes the format does not allow: every one is logged, and every ingredient read ends up in
// the list exactly once, in ascending number (file order among equal numbers).
struct HostileRecipe
{
    // Used both as the test-name suffix and by PrintTo.
    const char* name;
    const char* json;
    // A substring that at least one warning-level message must contain.
    const char* expectedWarning;
    // The full list of ingredient names after the load, in order.
    std::vector<std::string> expectedList;
};

// Lets gtest show a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const HostileRecipe& row, std::ostream* out)
{
    *out << row.name;
}

class SceneManagerHostileTest : public SceneManagerTest, public ::testing::WithParamInterface<HostileRecipe>
{
};

TEST_P(SceneManagerHostileTest, IsLoggedAndLeavesEveryIngredientOnce)
{
    const HostileRecipe& recipe = GetParam();
    MessageCapture log;
    manager->loadSceneFromJSON(write("hostile.json", recipe.json));

    // A hostile recipe still yields a root; only the faulty parts are dropped or reordered.
    ASSERT_NE(manager->getRootCompartment(), nullptr);
    EXPECT_EQ(ingredientNames(), recipe.expectedList);
    bool warned = false;
    for (const MessageCapture::Message& message : log.messages())
        warned |= message.type == QtWarningMsg && message.text.contains(recipe.expectedWarning);
    EXPECT_TRUE(warned) << log.texts().join("\n").toStdString();
}

// Builds a root "r" with one group "g" by string-literal concatenation, so the argument must
// itself be a string literal.
#define GROUP_OF(ingredients) R"({"name": "r", "IngredientGroups": [{"name": "g", "Ingredients": [)" ingredients "]}]}"

// With two ingredients the valid range is 0 to 1. An out-of-range id is still listed, placed by
// its value: 99 after b's 0, and -1 before a's 0. Among duplicates, file order holds, giving c 0,
// a 1, b 1. Non-object items are dropped, so 7 and "b" leave only a. Keys in the wrong kind of
// element are ignored and produce empty lists. The last argument names each test after the row.
INSTANTIATE_TEST_SUITE_P(
    Recipes, SceneManagerHostileTest,
    ::testing::Values(
        HostileRecipe{"IdBeyondTheList",
                      GROUP_OF(R"({"name": "a", "ingredient_id": 99}, {"name": "b", "ingredient_id": 0})"),
                      "has ingredient_id 99 outside 0 to 1", {"b", "a"}},
        HostileRecipe{"NegativeId",
                      GROUP_OF(R"({"name": "a", "ingredient_id": 0}, {"name": "b", "ingredient_id": -1})"),
                      "has ingredient_id -1 outside 0 to 1", {"b", "a"}},
        HostileRecipe{"DuplicateIds",
                      GROUP_OF(R"({"name": "a", "ingredient_id": 1}, {"name": "b", "ingredient_id": 1},
                                  {"name": "c", "ingredient_id": 0})"),
                      "\"b\" repeats ingredient_id 1 of \"a\"", {"c", "a", "b"}},
        HostileRecipe{"IdNotAnInteger",
                      GROUP_OF(R"({"name": "a", "ingredient_id": "zero"}, {"name": "b", "ingredient_id": 0.5})"),
                      "has an ingredient_id that is not an integer", {"a", "b"}},
        HostileRecipe{"NonObjectIngredient", GROUP_OF(R"(7, {"name": "a", "ingredient_id": 0}, "b")"),
                      "item 0 of Ingredients in \"g\" is not an object", {"a"}},
        HostileRecipe{"NonObjectCompartment", R"({"name": "r", "Compartments": [null, {"name": "c"}]})",
                      "item 0 of Compartments in \"r\" is not an object", {}},
        HostileRecipe{"ArrayOfTheWrongKind", R"({"name": "r", "IngredientGroups": {"name": "g"}})",
                      "IngredientGroups of \"r\" is not an array", {}},
        HostileRecipe{"IngredientsInACompartment", R"({"name": "r", "Ingredients": [{"name": "a"}]})",
                      "Ingredients is ignored in the Compartment \"r\"", {}},
        HostileRecipe{"CompartmentInAGroup",
                      R"({"name": "r", "IngredientGroups": [{"name": "g", "Compartments": [{"name": "c"}]}]})",
                      "Compartments is ignored in the IngredientGroup \"g\"", {}}),
    [](const ::testing::TestParamInfo<HostileRecipe>& info) { return std::string(info.param.name); });

TEST_F(SceneManagerTest, UnparsableRecipeIsReportedWithItsOffsetAndChangesNothing)
{
    manager->loadSceneFromJSON(write("recipe.json", partRecipe));
    const Compartment* root = manager->getRootCompartment();

    // Two thousand unclosed levels, which the case below labels as deeper than the parser allows.
    QByteArray deeplyNested;
    for (int i = 0; i < 2000; ++i)
        deeplyNested += R"({"name": "c", "Compartments": [)";
    // Each case pairs file content with a substring expected in the single warning it causes.
    const struct
    {
        const char* name;
        QByteArray json;
        const char* expected;
    } cases[] = {
        {"truncated", R"({"name": "cell", "Compartments": [)", "is not valid JSON"},
        {"garbage", "not json at all", "at offset"},
        {"deeper than the parser allows", deeplyNested, "is not valid JSON"},
        {"an array at the top", "[1, 2]", "does not hold a JSON object"},
    };
    for (const auto& hostile : cases) {
        // Tags any failure inside the loop with the case name.
        SCOPED_TRACE(hostile.name);
        MessageCapture log;
        // Each case overwrites the same file. The scene from the valid recipe must survive every
        // case in turn, so failed loads have no cumulative effect.
        manager->loadSceneFromJSON(write("hostile.json", hostile.json));
        EXPECT_EQ(manager->getRootCompartment(), root);
        EXPECT_EQ(ingredientNames(), (std::vector<std::string>{"y", "z", "x"}));
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages()[0].type, QtWarningMsg);
        EXPECT_TRUE(log.texts()[0].contains(hostile.expected)) << log.texts()[0].toStdString();
    }
}

// Two hundred "c" compartments wrap "inner", whose group "g" holds one ingredient. That gives
// idPath 200 + 1 + 1 = 202 entries, with "g" innermost at the front and the root's id 0 at the
// back.
TEST_F(SceneManagerTest, DeepButParsableNestingIsWalkedWithoutRecursion)
{
    const int depth = 200;
    QByteArray json;
    for (int i = 0; i < depth; ++i)
        json += R"({"name": "c", "Compartments": [)";
    json += R"({"name": "inner", "IngredientGroups": [{"name": "g", "Ingredients": [{"name": "a"}]}]})";
    for (int i = 0; i < depth; ++i)
        json += "]}";
    manager->loadSceneFromJSON(write("deep.json", json));

    const std::vector<Ingredient*> ingredients = manager->getAllIngredients();
    ASSERT_EQ(ingredients.size(), 1u);
    EXPECT_EQ(ingredients[0]->idPath.size(), size_t(depth + 2));
    EXPECT_EQ(ingredients[0]->path.front(), "g");
    EXPECT_EQ(ingredients[0]->idPath.back(), 0);
}

} // namespace
