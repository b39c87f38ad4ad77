// The ingredient type hierarchy read against the ingredients loaded in a molecule renderer:
// numbering, derived maps, queries, names from structure files and bad files. GL because the
// renderer and the loader live on a core object.
#include "hierarchy/HierarchyManager.h"
#include "hierarchy/HierarchyWindow.h"
#include "plugins/loaders/MolecularLoader.h"
#include "plugins/views/FiberRenderer.h"
#include "plugins/views/LipidRenderer.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "scene/Type.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Ids = std::vector<int>;

// Proteins a and b, fibre f, lipid l (P = 2, F = 1, L = 1); the root cell holds a, f, l and the
// group g, which holds b.
const char* const partHierarchy = R"({"name": "cell", "idStr": "cell", "children": [
    {"name": "a", "idStr": "a"}, {"name": "f", "idStr": "f"}, {"name": "l", "idStr": "l"},
    {"name": "g", "idStr": "g", "children": [{"name": "b", "idStr": "b"}]}]})";

class HierarchyManagerTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        // The renderer and the loader are built on the core that CoreGLTest::SetUp creates, so
        // that call has to come first.
        renderer = std::make_unique<MoleculeRenderer>(core.get());
        loader = std::make_unique<MolecularLoader>(core.get());
        // These loaded lists decide leaf numbering in the tests below: proteins a and b become 0
        // and 1, fibre f 2 and lipid l 3, and regions are numbered after them.
        renderer->getProteinRenderer()->loadedProteinIngredients = {"a", "b"};
        renderer->getFiberRenderer()->loadedFiberIngredients = {"f"};
        renderer->getLipidRenderer()->loadedLipidIngredients = {"l"};
    }

    void TearDown() override
    {
        // Releases the loader and then the renderer, the reverse of the order SetUp built them in.
        loader.reset();
        renderer.reset();
    }

    // Returns the relative name unchanged, so the same string can be passed straight to the
    // manager.
    QString write(const QString& name, const QByteArray& content)
    {
        files.write(name, content);
        return name;
    }

    void load(const QByteArray& json)
    {
        // Each call overwrites hierarchy.json, so a later load replaces the file an earlier one
        // wrote.
        manager.loadSimpleHierarchyJSONFile(write("hierarchy.json", json), renderer.get(), loader.get());
    }

    QString nameOf(int id) const
    {
        const Type* type = manager.lookupType(id);
        // A missing id shows up as "<missing>" in the failure message instead of dereferencing
        // null.
        return type ? type->name : QString("<missing>");
    }

    TemporaryWorkingDirectory files;
    std::unique_ptr<MoleculeRenderer> renderer;
    std::unique_ptr<MolecularLoader> loader;
    HierarchyManager manager;
};

TEST_F(HierarchyManagerTest, LeavesTakeTheRendererTypeIdsAndTheRestFollowInWalkOrder)
{
    load(partHierarchy);

    EXPECT_EQ(nameOf(0), "a");
    EXPECT_EQ(nameOf(1), "b");
    EXPECT_EQ(nameOf(2), "f");
    EXPECT_EQ(nameOf(3), "l");
    // Regions follow the four leaves in walk order: the root cell is 4 and group g is 5.
    EXPECT_EQ(nameOf(4), "cell");
    EXPECT_EQ(nameOf(5), "g");
    EXPECT_EQ(manager.getRootType(), manager.lookupType(4));
    EXPECT_EQ(manager.getNumOfNodes(), 6);
    EXPECT_EQ(manager.offsets().fiberTypeOffset, 2);
    EXPECT_EQ(manager.offsets().lipidTypeOffset, 3);

    // The walk visits children last to first, so the root collects g's b (1), then l (3), f (2)
    // and a (0); getDirectChildrenIngredients below keeps file order instead.
    EXPECT_EQ(manager.getRegionChildrenIngredients(4), (Ids{1, 3, 2, 0}));
    EXPECT_EQ(manager.getRegionChildrenIngredients(5), (Ids{1}));
    EXPECT_EQ(manager.getRegionChildrenIngredients(0), Ids{}) << "leaves have no entry";
    EXPECT_EQ(manager.getDirectChildrenIngredients(4), (Ids{0, 2, 3, 5}));
    EXPECT_EQ(manager.getDirectChildrenIds(4), (Ids{0, 2, 3, 5}));
    EXPECT_EQ(manager.getDirectChildrenIngredients(1), Ids{});
    const std::map<int, QString> labels = {{0, "a"}, {1, "b"}, {2, "f"}, {3, "l"}, {4, "cell"}, {5, "g"}};
    EXPECT_EQ(manager.getRegionsLabelStrings(), labels);
    EXPECT_EQ(manager.getStringForId(5), "g");
    EXPECT_EQ(manager.getStringForId(99), "<none>");

    EXPECT_EQ(manager.getParent(1), 5);
    EXPECT_EQ(manager.getParent(5), 4);
    EXPECT_EQ(manager.getParent(4), -1);
    EXPECT_EQ(manager.getSiblings(0), (Ids{1, 3, 2, 0})) << "every leaf below the parent";

    EXPECT_TRUE(manager.isProteinType(1));
    EXPECT_TRUE(manager.isFiberType(2));
    EXPECT_TRUE(manager.isLipidType(3));
    EXPECT_FALSE(manager.isLipidType(4));
    EXPECT_TRUE(manager.isHigherLevelType(5));
    EXPECT_FALSE(manager.isHigherLevelType(3));
    // Absolute ids add the type's offset: fibre 0 is 2 + 0 = 2 and lipid 0 is 3 + 0 = 3.
    EXPECT_EQ(manager.getAbsoluteFiberTypeId(0), 2);
    EXPECT_EQ(manager.getAbsoluteLipidTypeId(0), 3);

    HierarchyWindow* window = manager.getHierarchyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getNodeParent(manager.lookupType(1)), manager.lookupType(5)) << "the window draws the tree";
}

// Before any load every query answers null, -1, false or empty; the same holds afterwards for ids
// and names the tree lacks.
TEST_F(HierarchyManagerTest, UnknownIdentifiersAnswerEmpty)
{
    EXPECT_EQ(manager.getRootType(), nullptr);
    EXPECT_EQ(manager.getParent(0), -1);
    EXPECT_FALSE(manager.isHigherLevelType(0));
    EXPECT_EQ(manager.getDirectChildrenIds(0), Ids{});

    load(partHierarchy);
    EXPECT_EQ(manager.lookupType(77), nullptr);
    EXPECT_FALSE(manager.isHigherLevelType(77));
    EXPECT_EQ(manager.getDirectChildrenIds(77), Ids{});
    EXPECT_EQ(manager.getDirectChildrenIngredients(77), Ids{});
    EXPECT_EQ(manager.getRegionChildrenIngredients(-3), Ids{});
    EXPECT_EQ(manager.getSiblings(77), Ids{});
    EXPECT_EQ(manager.lookupType(QString("nothing of the kind")), nullptr);
}

// The lipid range ends at the leaf count: region 5 (and the root, 4) name no lipid, unlike a
// lipid range without upper bound, which would make 5 into lipid 2 of a one-lipid array.
TEST_F(HierarchyManagerTest, SortingChildrenKeepsOnlyIngredientTypes)
{
    load(partHierarchy);
    Ids proteins{9};
    Ids fibers;
    Ids lipids;
    // Proteins 0 and 1 keep their ids, fibre 2 and lipid 3 come out relative to their offsets (2 −
    // 2 = 0, 3 − 3 = 0), and -1 and the regions 5 and 4 go to no list.
    manager.sortChildrenIngredientIds({0, 2, 3, 5, 4, -1, 1}, proteins, fibers, lipids);
    EXPECT_EQ(proteins, (Ids{9, 0, 1})) << "appended, not cleared";
    EXPECT_EQ(fibers, (Ids{0}));
    EXPECT_EQ(lipids, (Ids{0}));
}

TEST_F(HierarchyManagerTest, EmptyNameComesFromTheStructureHeaderAndLookupIgnoresCase)
{
    // Columns 11 to 50 hold the classification; the date and the id code follow.
    const QString header =
        QString("HEADER    %1%2   1CAP\n").arg("VIRAL PROTEIN (CAPSID PROTEIN P24)", -40).arg("01-JAN-00");
    const QByteArray atom = "ATOM      1  N   MET A   1      0.000   0.000   0.000  1.00  0.00           N\n";
    // The structure file is looked up under data/pdbs-all by the node's idStr, here cap.
    write("data/pdbs-all/cap.pdb", header.toLatin1() + atom);
    // The cap child has no name, so its name comes from the header's classification, title-cased
    // from the text in parentheses: "Capsid Protein P24".
    load(R"({"name": "virus", "children": [{"idStr": "cap"}, {"name": "b", "idStr": "b"}]})");

    Type* capsid = manager.lookupType(QString("capsid PROTEIN p24"));
    ASSERT_NE(capsid, nullptr);
    EXPECT_EQ(capsid->name, "Capsid Protein P24");
    EXPECT_EQ(capsid->pdb, "cap");
    // Name lookup ignores case, so "B" finds protein b, id 1.
    EXPECT_EQ(manager.lookupType(QString("B")), manager.lookupType(1));
}

TEST_F(HierarchyManagerTest, SameIdentifierTextSharesTheIdAndTheLastProcessedWins)
{
    // Both children carry idStr a, so both take protein id 0; the lookup keeps whichever node was
    // registered last.
    load(R"({"name": "cell", "children": [{"name": "first", "idStr": "a"}, {"name": "second", "idStr": "a"}]})");
    const Type* root = manager.getRootType();
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->id, 0);
    EXPECT_EQ(root->children[1]->id, 0);
    EXPECT_EQ(nameOf(0), "first") << "the walk visits the last child first";
    // The region list keeps duplicates: id 0 appears once per child.
    EXPECT_EQ(manager.getRegionChildrenIngredients(root->id), (Ids{0, 0}));
}

TEST_F(HierarchyManagerTest, InstancesOfARegionAreThoseOfItsLeaves)
{
    load(partHierarchy);
    ProteinRenderer* proteins = renderer->getProteinRenderer();
    // The x component of each info is the instance's type: instances 0 and 2 are protein a,
    // instance 1 is protein b; the positions vector is sized to match the three infos.
    proteins->proteinInstanceInfos = {QVector4D(0, 0, 1, 0), QVector4D(1, 0, 1, 0), QVector4D(0, 0, 1, 0)};
    proteins->proteinInstancePositions = std::vector<QVector4D>(3);

    EXPECT_EQ(manager.getAllInstancesOfType(renderer.get(), 0), (Ids{0, 2}));
    // A region's instances are those of the leaves below it: g holds only b, so instance 1; the
    // root holds a and b, so all three.
    EXPECT_EQ(manager.getAllInstancesOfType(renderer.get(), 5), (Ids{1}));
    EXPECT_EQ(manager.getAllInstancesOfType(renderer.get(), 4), (Ids{0, 1, 2}));
    EXPECT_EQ(manager.getAllInstancesOfType(renderer.get(), 3), Ids{}) << "a lipid has no protein instance";
}

TEST_F(HierarchyManagerTest, BadFilesAreLoggedAndChangeNothing)
{
    // A good tree is loaded first so that each bad load below can be shown to leave it in place.
    load(partHierarchy);
    const Type* root = manager.getRootType();

    {
        MessageCapture log;
        manager.loadSimpleHierarchyJSONFile("missing.json", renderer.get(), loader.get());
        EXPECT_EQ(log.texts(), QStringList{"file  \"missing.json\" could not be opened"});
    }
    // Each bad JSON text is paired with a fragment its single warning must contain.
    const struct
    {
        const char* name;
        QByteArray json;
        const char* expected;
    } cases[] = {
        {"truncated", R"({"name": "cell", "children": [)", "at offset"},
        {"an array at the top", "[]", "does not hold a JSON object"},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        MessageCapture log;
        load(hostile.json);
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages()[0].type, QtWarningMsg);
        EXPECT_TRUE(log.texts()[0].contains(hostile.expected)) << log.texts()[0].toStdString();
    }
    {
        MessageCapture log;
        // A valid file with a null renderer is refused with one message and replaces nothing.
        manager.loadSimpleHierarchyJSONFile(write("other.json", partHierarchy), nullptr, loader.get());
        EXPECT_EQ(log.messages().size(), 1);
    }
    // After every failed load the first tree's root, node count and region map are unchanged.
    EXPECT_EQ(manager.getRootType(), root);
    EXPECT_EQ(manager.getNumOfNodes(), 6);
    EXPECT_EQ(manager.getRegionChildrenIngredients(4), (Ids{1, 3, 2, 0}));
}

TEST_F(HierarchyManagerTest, ChildrenThatAreNotObjectsAreSkipped)
{
    MessageCapture log;
    // The number 3 and the string "text" are not objects; only child 0 is checked in the log.
    load(R"({"name": "cell", "children": [3, {"name": "a", "idStr": "a"}, "text"]})");
    const Type* root = manager.getRootType();
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->name, "a");
    // The one surviving child is a leaf and the root is not, as with a child list that held no
    // skipped entries.
    EXPECT_TRUE(root->children[0]->isLeaf);
    EXPECT_FALSE(root->isLeaf);
    EXPECT_EQ(log.count("Hierarchy: child 0 of \"cell\" is not an object; skipped"), 1);
}

TEST_F(HierarchyManagerTest, ReloadBuildsANewTreeAndKeepsTheOldNodesAlive)
{
    load(partHierarchy);
    const Type* first = manager.getRootType();
    load(R"({"name": "virus", "idStr": "virus", "children": [{"name": "b", "idStr": "b"}]})");
    EXPECT_NE(manager.getRootType(), first);
    // The old root can still be read after the reload, so the first tree's nodes outlive the new
    // load.
    EXPECT_EQ(first->name, "cell");
    EXPECT_EQ(manager.getNumOfNodes(), 2);
    // The root still gets id 4: leaf numbering comes from the renderer's four loaded ingredients,
    // not from the single leaf in this file.
    EXPECT_EQ(manager.getRootType()->id, 4);
    EXPECT_EQ(manager.getRegionChildrenIngredients(5), Ids{}) << "maps of the old tree are gone";
    // The window now draws the new tree: protein b's parent is the new root.
    EXPECT_EQ(manager.getHierarchyWindow()->getNodeParent(manager.lookupType(1)), manager.getRootType());
}

} // namespace
