// The scene element tree: labels and placeholders, insertion under collapsed and expanded
// parents, expansion sorted as text, entries dropped at every depth on collapse and removal,
// removal guards, selection mirroring and the view's focus, clearing, model renames and rows
// whose element or item has gone.
#include "SceneTreeFixture.h"

#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QImage>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Text of the plain row that stands in for the children of a collapsed row whose element has
// sub-elements; several tests compare child texts against it.
const QString placeholder = QStringLiteral("...");

// Combines gtest with SceneTreeFixture, whose helpers build the models and proteins; item() looks
// a row up by element and gives null for an element without one.
class SceneRuleElementsModelTest : public ::testing::Test, public SceneTreeFixture
{
protected:
    SceneRuleElementItem* item(SceneRuleElement* element) { return tree.getItem(element); }

    SceneRuleElementsModel tree;
};

TEST_F(SceneRuleElementsModelTest, TopLevelModelShowsLabelCountAndPlaceholder)
{
    TreeModel* empty = addModel();
    TreeModel* filled = addModel(QStringLiteral("capsid.json"));
    addProtein(filled, 4);
    addProtein(filled, 5);

    tree.insertElement(empty, nullptr);
    tree.insertElement(filled, nullptr);

    ASSERT_EQ(tree.rowCount(), 2);
    EXPECT_EQ(tree.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Object"));
    EXPECT_EQ(item(empty)->text(), QStringLiteral("#1 0001.model.json"));
    EXPECT_FALSE(item(empty)->hasChildren());
    // Labels read as "#id name [count]": this model is the second one made, hence #2, and its two
    // proteins give [2]; the empty model above shows no bracket and has no children.
    EXPECT_EQ(item(filled)->text(), QStringLiteral("#2 capsid.json [2]"));
    EXPECT_EQ(childTexts(item(filled)), QStringList{placeholder});
    // The placeholder is a plain row, not an element row.
    EXPECT_EQ(dynamic_cast<SceneRuleElementItem*>(item(filled)->child(0)), nullptr);
    EXPECT_EQ(item(filled)->getElement(), filled);
}

TEST_F(SceneRuleElementsModelTest, RowsShowTheIconOfTheirKind)
{
    TreeModel* model = addModel();
    TreeProtein* protein = addProtein(model, 4);
    tree.insertElement(model, nullptr);
    tree.expandItem(item(model));

    // Icons are compared as 16-pixel images, and the resource image is converted to the rendered
    // image's format before the comparison.
    const QImage modelIcon = item(model)->icon().pixmap(16).toImage();
    const QImage proteinIcon = item(protein)->icon().pixmap(16).toImage();
    ASSERT_FALSE(modelIcon.isNull());
    ASSERT_FALSE(proteinIcon.isNull());
    EXPECT_NE(modelIcon, proteinIcon);
    EXPECT_EQ(modelIcon, QImage(QStringLiteral(":/images/icon_model")).convertToFormat(modelIcon.format()));
}

TEST_F(SceneRuleElementsModelTest, InsertionUnderCollapsedParentWaitsForExpansion)
{
    TreeModel* parent = addModel();
    tree.insertElement(parent, nullptr);
    TreeModel* child = addModel();
    parent->addSubelement(child);
    // The row reacted to the new sub-element only through its label: a model without
    // sub-elements of its own brings no placeholder.
    ASSERT_TRUE(tree.isCollapsed(item(parent)));

    // The parent's row is collapsed, so this insertion builds no row for the child; that is left
    // for expansion.
    tree.insertElement(child, parent);

    EXPECT_FALSE(tree.contains(child));
    EXPECT_EQ(childTexts(item(parent)), QStringList{placeholder});

    // The placeholder alone makes the parent count as expanded: the next child gets a row.
    TreeModel* second = addModel();
    parent->addSubelement(second);
    tree.insertElement(second, parent);
    // The new row is labeled #3 because model numbering counts every model made, including the
    // child above that got no row.
    EXPECT_EQ(childTexts(item(parent)), (QStringList{placeholder, QStringLiteral("#3 0003.model.json")}));
    EXPECT_EQ(parentRow(tree.getItem(second)), item(parent));

    // An element that has a row already is not inserted twice; an unknown parent means top level.
    tree.insertElement(second, parent);
    // Still two: the placeholder and the row of second.
    EXPECT_EQ(item(parent)->rowCount(), 2);
    TreeModel* orphan = addModel();
    // The given parent is a fresh model with no row, so orphan goes to the top level next to
    // parent, which gives two top-level rows.
    tree.insertElement(orphan, addModel());
    EXPECT_EQ(parentRow(tree.getItem(orphan)), nullptr);
    EXPECT_EQ(tree.rowCount(), 2);
}

TEST_F(SceneRuleElementsModelTest, ExpansionBuildsSortedRowsWithoutTheModelItself)
{
    TreeModel* model = addModel();
    for (int id : {2, 10, 1, 33})
        addProtein(model, id);
    // The model is made a sub-element of itself; expansion leaves it out, so the four protein rows
    // are its only children.
    model->addSubelement(model);
    tree.insertElement(model, nullptr);

    tree.expandItem(item(model));

    // Rows are sorted by text, not by id: "#10" sorts before "#2" because the characters are
    // compared one by one.
    EXPECT_EQ(childTexts(item(model)), (QStringList{"#1 protein", "#10 protein", "#2 protein", "#33 protein"}));
    for (const auto& protein : proteins) {
        SCOPED_TRACE(protein->getId());
        ASSERT_TRUE(tree.contains(protein.get()));
        EXPECT_EQ(parentRow(item(protein.get())), item(model));
        EXPECT_EQ(item(protein.get())->getElement(), protein.get());
    }
}

TEST_F(SceneRuleElementsModelTest, CollapseDropsEntriesAtEveryDepthAndReexpansionRebuilds)
{
    TreeModel* top = addModel();
    TreeModel* middle = addModel();
    top->addSubelement(middle);
    TreeProtein* deep = addProtein(middle, 7);
    TreeProtein* shallow = addProtein(top, 8);
    tree.insertElement(top, nullptr);
    tree.expandItem(item(top));
    // Expanding both levels creates entries two levels deep, the ones the collapse of top must
    // drop.
    tree.expandItem(item(middle));
    ASSERT_TRUE(tree.contains(deep));

    tree.collapseItem(item(top));

    EXPECT_EQ(childTexts(item(top)), QStringList{placeholder});
    for (SceneRuleElement* gone : std::initializer_list<SceneRuleElement*>{middle, deep, shallow}) {
        EXPECT_FALSE(tree.contains(gone));
        EXPECT_EQ(tree.getItem(gone), nullptr);
    }
    // A label refresh right after the collapse runs with the dropped entries already gone.
    tree.updateTexts();

    tree.expandItem(item(top));
    ASSERT_NE(tree.getItem(middle), nullptr);
    EXPECT_EQ(parentRow(tree.getItem(middle)), item(top));
    // Re-expansion builds middle afresh as a collapsed row holding only the placeholder, not the
    // expanded row it was before.
    EXPECT_EQ(childTexts(tree.getItem(middle)), QStringList{placeholder});

    TreeModel* empty = addModel();
    tree.insertElement(empty, nullptr);
    // Collapsing a row that never had children adds no placeholder.
    tree.collapseItem(item(empty));
    EXPECT_FALSE(item(empty)->hasChildren());
}

TEST_F(SceneRuleElementsModelTest, RemovalTakesRowsAndEntriesBelowThem)
{
    TreeModel* top = addModel();
    TreeModel* middle = addModel();
    top->addSubelement(middle);
    TreeProtein* deep = addProtein(middle, 7);
    TreeProtein* kept = addProtein(top, 8);
    TreeProtein* removed = addProtein(top, 9);
    // A protein in no model that was never inserted, so removing it has nothing to find.
    TreeProtein* withoutRow = addProtein(nullptr, 10);
    tree.insertElement(top, nullptr);
    tree.expandItem(item(top));
    tree.expandItem(item(middle));

    // Removing middle also drops deep, whose row sat under middle's row.
    tree.removeElements({removed, middle, withoutRow});

    // Of top's three children (middle, #8 and #9), only #8 remains.
    EXPECT_EQ(childTexts(item(top)), QStringList{"#8 protein"});
    EXPECT_FALSE(tree.contains(removed));
    EXPECT_FALSE(tree.contains(middle));
    EXPECT_FALSE(tree.contains(deep));
    EXPECT_TRUE(tree.contains(kept));

    // Removing the top row drops the entries of all rows below it, so kept goes too.
    tree.removeElements({top});
    EXPECT_EQ(tree.rowCount(), 0);
    EXPECT_FALSE(tree.contains(kept));
}

// Every other row of a model goes in one call, too many runs to remove one by one: the rows that
// stay keep their order, their entries, their children (with theirs) and, in the view, their
// expansion and selection.
TEST_F(SceneRuleElementsModelTest, RemovingScatteredRowsKeepsTheOthersInOrderWithTheirState)
{
    TreeModel* top = addModel();
    TreeModel* inner = addModel();
    top->addSubelement(inner);
    TreeProtein* innerProtein = addProtein(inner, 99);
    std::vector<TreeProtein*> placed;
    // With inner included, top holds 81 rows once expanded, all sorted by text.
    for (int id = 1; id <= 80; ++id)
        placed.push_back(addProtein(top, id));
    tree.insertElement(top, nullptr);
    tree.expandItem(item(top));
    tree.expandItem(item(inner));
    QTreeView view;
    view.setModel(&tree);
    tree.setView(&view);
    view.expand(item(top)->index());
    view.expand(item(inner)->index());

    QSet<SceneRuleElement*> removed;
    QStringList expectedTexts;
    std::vector<SceneRuleElement*> kept;
    for (int row = 0; row < item(top)->rowCount(); ++row) {
        auto* rowItem = static_cast<SceneRuleElementItem*>(item(top)->child(row));
        // Odd rows go, except inner wherever it sorts, since its child and expansion are checked
        // below; that gives 39 or 40 removed rows, each a one-row gap.
        if (row % 2 == 1 && rowItem->getElement() != inner) {
            removed.insert(rowItem->getElement());
            continue;
        }
        expectedTexts << rowItem->text();
        kept.push_back(rowItem->getElement());
    }
    // More than 30 scattered rows make sure the removal crosses many separate runs.
    ASSERT_GT(removed.size(), 30);
    TreeProtein* withoutRow = addProtein(nullptr, 500);
    removed.insert(withoutRow);
    // The selection spans two parents: two rows under top and one under inner.
    tree.selectElements({kept[1], kept[4], innerProtein});

    tree.removeElements(removed);

    EXPECT_EQ(childTexts(item(top)), expectedTexts);
    for (SceneRuleElement* element : removed)
        EXPECT_FALSE(tree.contains(element));
    for (SceneRuleElement* element : kept) {
        ASSERT_TRUE(tree.contains(element));
        const QModelIndex index = item(element)->index();
        ASSERT_TRUE(index.isValid());
        // Mapping each row's index back to its item shows the indices stay valid after the rows
        // around them moved.
        EXPECT_EQ(tree.itemFromIndex(index), item(element));
        EXPECT_EQ(parentRow(item(element)), item(top));
    }
    ASSERT_TRUE(tree.contains(innerProtein));
    EXPECT_EQ(childTexts(item(inner)), QStringList{"#99 protein"});
    EXPECT_EQ(tree.itemFromIndex(item(innerProtein)->index()), item(innerProtein));
    EXPECT_TRUE(view.isExpanded(item(top)->index()));
    EXPECT_TRUE(view.isExpanded(item(inner)->index()));
    QSet<QStandardItem*> selected;
    for (const QModelIndex& index : view.selectionModel()->selectedRows())
        selected.insert(tree.itemFromIndex(index));
    EXPECT_EQ(selected, (QSet<QStandardItem*>{item(kept[1]), item(kept[4]), item(innerProtein)}));

    // A parent and its child in one call: the child's row goes with its parent's.
    QSet<SceneRuleElement*> withChild{inner, innerProtein};
    // Every second kept element from index 2 on joins inner and its protein; if inner itself is
    // among them, the set holds it once.
    for (size_t index = 2; index < kept.size(); index += 2)
        withChild.insert(kept[index]);
    tree.removeElements(withChild);
    EXPECT_FALSE(tree.contains(inner));
    EXPECT_FALSE(tree.contains(innerProtein));
    // All members except innerProtein were rows of top, and innerProtein's row sat under inner,
    // hence the +1 when the set's size is subtracted from top's former rows.
    EXPECT_EQ(item(top)->rowCount(), int(kept.size() - withChild.size() + 1));
}

// Rows removed past the tree's own operations take their entries with them, so a later removal
// never reaches for an item that is gone.
TEST_F(SceneRuleElementsModelTest, RowsRemovedFromOutsideTakeTheirEntries)
{
    TreeModel* first = addModel();
    TreeModel* second = addModel();
    tree.insertElement(first, nullptr);
    tree.insertElement(second, nullptr);
    // A second row for the same element replaces its entry; the first row stays unlisted.
    tree.insertItem(tree.invisibleRootItem(), first);
    ASSERT_EQ(tree.rowCount(), 3);
    // Removing that row directly on the root item goes around the tree's own removal.
    tree.invisibleRootItem()->removeRow(2);

    // The entry for first pointed at the removed row and went with it, so this call removes
    // nothing and the unlisted row 0 stays, leaving two rows.
    tree.removeElements({first});

    EXPECT_EQ(tree.rowCount(), 2);
    EXPECT_FALSE(tree.contains(first));
    EXPECT_TRUE(tree.contains(second));
}

TEST_F(SceneRuleElementsModelTest, SelectionIsMirroredOnlyWhileTheViewHasNoFocus)
{
    TreeModel* first = addModel();
    TreeModel* second = addModel();
    TreeModel* third = addModel();
    for (TreeModel* model : {first, second, third})
        tree.insertElement(model, nullptr);
    tree.selectElements({first});

    QTreeView view;
    view.setModel(&tree);
    tree.setView(&view);
    view.show();
    // The view is made the active window so that setting and clearing its focus show in hasFocus.
    QApplication::setActiveWindow(&view);
    view.clearFocus();
    ASSERT_FALSE(view.hasFocus());

    TreeProtein* unlisted = addProtein(nullptr, 3);
    // The unlisted protein has no row and is skipped, so two rows are selected, not three.
    tree.selectElements({first, unlisted, third});
    QModelIndexList rows = view.selectionModel()->selectedRows();
    // Sorted because selectedRows gives no fixed order.
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], item(first)->index());
    EXPECT_EQ(rows[1], item(third)->index());

    view.setFocus();
    ASSERT_TRUE(view.hasFocus());
    tree.selectElements({second});
    // While the view has focus the call is not mirrored, so first and third stay selected.
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 2);

    view.clearFocus();
    // Once focus is gone, an empty list clears the view's selection.
    tree.selectElements({});
    EXPECT_FALSE(view.selectionModel()->hasSelection());

    tree.setView(nullptr);
    // With the view detached, nothing reaches its selection model.
    tree.selectElements({second});
    EXPECT_FALSE(view.selectionModel()->hasSelection());
}

// Rows are selected in runs per parent; runs must not swallow rows between them or across parents.
TEST_F(SceneRuleElementsModelTest, MirroredSelectionCoversExactlyTheListedRows)
{
    TreeModel* model = addModel();
    std::vector<TreeProtein*> placed;
    for (int id = 1; id <= 5; ++id)
        placed.push_back(addProtein(model, id));
    TreeModel* other = addModel();
    tree.insertElement(model, nullptr);
    tree.insertElement(other, nullptr);
    tree.expandItem(item(model));
    QTreeView view;
    view.setModel(&tree);
    tree.setView(&view);

    // Listed out of order, with placed[0] twice and other under a different parent; under model,
    // rows 0, 1 and 3 are selected, and row 2 between them must stay unselected.
    tree.selectElements({placed[3], placed[0], other, placed[1], placed[0]});

    QSet<QStandardItem*> selected;
    for (const QModelIndex& index : view.selectionModel()->selectedRows())
        selected.insert(tree.itemFromIndex(index));
    EXPECT_EQ(selected, (QSet<QStandardItem*>{item(placed[0]), item(placed[1]), item(placed[3]), item(other)}));
}

TEST_F(SceneRuleElementsModelTest, ClearEmptiesRowsHeaderSelectionAndEntries)
{
    TreeModel* model = addModel();
    tree.insertElement(model, nullptr);
    QTreeView view;
    view.setModel(&tree);
    tree.setView(&view);
    tree.selectElements({model});
    ASSERT_TRUE(view.selectionModel()->hasSelection());

    tree.clear();

    EXPECT_FALSE(view.selectionModel()->hasSelection());
    EXPECT_EQ(tree.rowCount(), 0);
    EXPECT_EQ(tree.columnCount(), 0);
    // The header no longer reads Object, because clearing drops the columns and their header too.
    EXPECT_NE(tree.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Object"));
    EXPECT_FALSE(tree.contains(model));

    // An element dropped by the clear can be inserted again and gets a fresh row.
    tree.insertElement(model, nullptr);
    EXPECT_EQ(tree.rowCount(), 1);
}

// One rename case: its test name, the text typed into the row and the model name expected after
// it.
struct RenameCase
{
    const char* name;
    const char* editText;
    const char* expectedName;
};

// Prints only the case name, so gtest output names a failing case instead of dumping the struct's
// bytes.
void PrintTo(const RenameCase& row, std::ostream* out)
{
    *out << row.name;
}

class ModelRenameTest : public ::testing::TestWithParam<RenameCase>, public SceneTreeFixture
{
protected:
    SceneRuleElementsModel tree;
};

// The view offers the whole label as edit text; the id prefix and the count are not the name.
TEST_P(ModelRenameTest, EditTextBecomesJsonFileName)
{
    TreeModel* model = addModel();
    addProtein(model, 3);
    tree.insertElement(model, nullptr);
    SceneRuleElementItem* row = tree.getItem(model);

    ASSERT_TRUE(tree.setData(row->index(), QString::fromUtf8(GetParam().editText), Qt::EditRole));

    EXPECT_EQ(model->getName(), QString::fromUtf8(GetParam().expectedName));
    // The new label keeps the id and the count: model #1 with one protein reads "#1 <name> [1]".
    EXPECT_EQ(row->text(), QStringLiteral("#1 %1 [1]").arg(GetParam().expectedName));
}

// ".json" is appended unless the text already ends in it with that case; "#1 shell [1]" loses both
// its prefix and its count, while "#12 shell" keeps its prefix in the name.
INSTANTIATE_TEST_SUITE_P(Names, ModelRenameTest,
                         ::testing::Values(RenameCase{"plain", "capsid", "capsid.json"},
                                           RenameCase{"withEnding", "capsid.json", "capsid.json"},
                                           RenameCase{"upperCaseEnding", "capsid.JSON", "capsid.JSON.json"},
                                           RenameCase{"fullLabelEdited", "#1 shell [1]", "shell.json"},
                                           RenameCase{"labelLeftAsIs", "#1 0001.model.json [1]", "0001.model.json"},
                                           RenameCase{"otherIdKept", "#12 shell", "#12 shell.json"},
                                           RenameCase{"blanksTrimmed", "  core  ", "core.json"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused case: its test name and the text typed into the row.
struct RefusedCase
{
    const char* name;
    const char* editText;
};

void PrintTo(const RefusedCase& row, std::ostream* out)
{
    *out << row.name;
}

class RefusedRenameTest : public ::testing::TestWithParam<RefusedCase>, public SceneTreeFixture
{
protected:
    SceneRuleElementsModel tree;
};

// A model's name becomes a file name at export: names that could leave the folder are refused.
TEST_P(RefusedRenameTest, NameAndLabelStayAndTheRefusalIsLogged)
{
    TreeModel* model = addModel(QStringLiteral("kept.json"));
    tree.insertElement(model, nullptr);
    SceneRuleElementItem* row = tree.getItem(model);
    MessageCapture log;

    // The return value is not checked; what counts is that the name and label stay as they were.
    tree.setData(row->index(), QString::fromUtf8(GetParam().editText), Qt::EditRole);

    EXPECT_EQ(model->getName(), QStringLiteral("kept.json"));
    EXPECT_EQ(row->text(), QStringLiteral("#1 kept.json"));
    // Exactly one warning is logged for each refused edit.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().type, QtWarningMsg);
    EXPECT_TRUE(log.texts().first().contains(QStringLiteral("refused")));
}

// "#1 [0]" leaves no name once its label parts are stripped, like the empty and blank cases;
// "a..json" is refused for its two dots even with no separator.
INSTANTIATE_TEST_SUITE_P(Names, RefusedRenameTest,
                         ::testing::Values(RefusedCase{"parentFolder", "../../escape"},
                                           RefusedCase{"slash", "models/inner"},
                                           RefusedCase{"backslash", "models\\inner"},
                                           RefusedCase{"dotsInside", "a..json"},
                                           RefusedCase{"empty", ""},
                                           RefusedCase{"blanks", "   "},
                                           RefusedCase{"labelOnly", "#1 [0]"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneRuleElementsModelTest, ProteinRowEditChangesOnlyTheTextUntilTheNextRefresh)
{
    TreeModel* model = addModel();
    TreeProtein* protein = addProtein(model, 4, QStringLiteral("gag"));
    tree.insertElement(model, nullptr);
    tree.expandItem(item(model));

    tree.setData(item(protein)->index(), QStringLiteral("renamed"), Qt::EditRole);
    EXPECT_EQ(item(protein)->text(), QStringLiteral("renamed"));
    EXPECT_EQ(protein->getName(), QStringLiteral("gag"));

    tree.updateTexts();
    // Refreshing rebuilds the label from the protein's id and name, which undoes the edit.
    EXPECT_EQ(item(protein)->text(), QStringLiteral("#4 gag"));
}

TEST_F(SceneRuleElementsModelTest, RowFollowsItsModelsNewSubelements)
{
    TreeModel* model = addModel();
    tree.insertElement(model, nullptr);

    addProtein(model, 1);
    EXPECT_EQ(item(model)->text(), QStringLiteral("#1 0001.model.json [1]"));
    // A protein alone raises the count but brings no placeholder.
    EXPECT_FALSE(item(model)->hasChildren());

    TreeModel* filledSubmodel = addModel();
    addProtein(filledSubmodel, 2);
    model->addSubelement(filledSubmodel);
    EXPECT_EQ(item(model)->text(), QStringLiteral("#1 0001.model.json [2]"));
    // A sub-model with a protein of its own brings the placeholder.
    EXPECT_EQ(childTexts(item(model)), QStringList{placeholder});
    model->addSubelement(addModel());
    // A second sub-model, this one empty, still leaves a single placeholder.
    EXPECT_EQ(childTexts(item(model)), QStringList{placeholder});
}

TEST_F(SceneRuleElementsModelTest, DestroyedRowStopsListeningToItsModel)
{
    TreeModel* model = addModel();
    tree.insertElement(model, nullptr);
    // The row listens to its model for new sub-elements, and removing the row must undo this.
    ASSERT_EQ(model->subelementAddedListeners(), 1);

    tree.removeElements({model});

    EXPECT_EQ(model->subelementAddedListeners(), 0);
    // A new sub-element now reaches no row, and no row comes back.
    addProtein(model, 1);
    EXPECT_EQ(tree.rowCount(), 0);
}

// The rules engine deletes elements it removes; a row still showing one must not read it.
TEST_F(SceneRuleElementsModelTest, RowOfADestroyedElementIsLeftAlone)
{
    TreeModel* model = addModel();
    TreeProtein* protein = addProtein(model, 4);
    tree.insertElement(model, nullptr);
    tree.expandItem(item(model));
    SceneRuleElementItem* row = item(protein);
    // Taken out of the model and then freed with the fixture's storage, which leaves row pointing
    // at a destroyed protein.
    model->removeChild(protein);
    proteins.clear();

    // The row reports no element once its element is destroyed.
    EXPECT_EQ(row->getElement(), nullptr);
    tree.updateTexts();
    // The refresh leaves this row's last text in place.
    EXPECT_EQ(row->text(), QStringLiteral("#4 protein"));
    tree.collapseItem(item(model));
    EXPECT_FALSE(item(model)->hasChildren());
    // The dangling pointer serves only as a lookup key here and finds no entry.
    EXPECT_EQ(tree.getItem(protein), nullptr);
}

} // namespace
