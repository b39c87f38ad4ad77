// The selections panel's element tree with a real selection manager (which needs a core object,
// hence a context): a selection made in the tree leaves as "select" with the whole current
// selection, placeholder rows are skipped, a selection mirrored from the scene is not sent back,
// and expanding or collapsing a row fills or empties it.
#include "SceneTreeFixture.h"

#include "panels/SelectionsWidget.h"
#include "selection/SelectionBackend.h"
#include "selection/SelectionsManager.h"
#include "support/CoreGLTest.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The panel asks the selection manager only for selection texts.
class NoRulesEngine : public SelectionBackend
{
public:
    // Each override does nothing or returns null, false or an empty container, so nothing the
    // manager passes to this backend touches a scene or the GPU.
    RulesManager* rulesManager() const override { return nullptr; }
    void setSelectedElements(QList<SceneRuleElement*>*) override {}
    void updateSelection() override {}
    void clearScene() override {}
    SceneRuleElement* getElement(int, int) const override { return nullptr; }
    SceneRuleElement* getModelBySkeletonId(int) const override { return nullptr; }
    SceneRuleElement* getReferenceByType(int) const override { return nullptr; }
    QSet<SceneRuleElement*> getProteins() const override { return {}; }
    void registerElement(SceneRuleElement*, bool, SceneRuleElement*) override {}
    void removeElements(QSet<SceneRuleElement*>) override {}
    void copyDataToGPU(bool) override {}
    void elementMoved(SceneRuleElement*) override {}
    void requestLayerUpdate() override {}
    void processMousePress(QMouseEvent*) override {}
    void processMouseMove(QMouseEvent*) override {}
    void processMouseRelease(QMouseEvent*) override {}
    void setMousePosition(QVector3D) override {}
    bool getShowInstanceBs() const override { return false; }
    QMap<int, QString> getTypeNames() const override { return {}; }
    QList<int> getIngredientTypeIds() const override { return {}; }
};

// The tree is a member of this class while the elements belong to the SceneTreeFixture base; bases
// are destroyed after members, so the elements outlive the tree built on them.
class SelectionsWidgetTreeGLTest : public CoreGLTest, public SceneTreeFixture
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        // The manager needs the core object that CoreGLTest::SetUp makes, so it can only be built
        // after that call.
        manager = std::make_unique<SelectionsManager>(core.get(), nullptr, std::make_unique<NoRulesEngine>(), nullptr,
                                                      nullptr);
        panel = std::make_unique<SelectionsWidget>();
        panel->setSelectionsManager(manager.get());
        panel->setModel(&tree);
        // Every command the panel emits is recorded in sent, in order; the handler answers each
        // with an invalid QVariant.
        QObject::connect(panel.get(), &SelectionsWidget::sendCommand, [this](const Command& command) {
            sent.append(command);
            return QVariant();
        });
        view = panel->findChild<QTreeView*>(QStringLiteral("hierarchy"));
        // The panel is shown and made the active window so that setFocus and the simulated clicks
        // below actually reach the tree view.
        panel->show();
        QApplication::setActiveWindow(panel.get());
    }

    void TearDown() override
    {
        // The panel is destroyed before the manager it was handed, so it never outlives the object
        // it points to.
        panel.reset();
        manager.reset();
        GLTestContext::makeCurrent();
    }

    // The text of every "select" sent, in order.
    QStringList selectTexts() const
    {
        QStringList texts;
        for (const Command& command : sent) {
            // Every command recorded in these tests must be a selections action; a command without
            // a "select" key would read as an empty text, the same as an emptied selection.
            EXPECT_EQ(command.command, QStringLiteral("action"));
            EXPECT_EQ(command.receiver, QStringLiteral("selections"));
            texts << command.args.value(QStringLiteral("select")).toString();
        }
        return texts;
    }

    void click(SceneRuleElement* element, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // visualRect is invalid for a row that is not laid out, such as a child of a collapsed
        // row; the ASSERT then ends only this helper, not the test.
        const QRect rect = view->visualRect(tree.getItem(element)->index());
        ASSERT_TRUE(rect.isValid());
        // With the view in extended selection, a Control click toggles one row and a plain click
        // replaces the selection.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    SceneRuleElementsModel tree;
    std::unique_ptr<SelectionsManager> manager;
    std::unique_ptr<SelectionsWidget> panel;
    QTreeView* view = nullptr;
    QList<Command> sent;
};

TEST_F(SelectionsWidgetTreeGLTest, TreeSelectionSendsTheWholeCurrentSelection)
{
    TreeModel* first = addModel();
    TreeModel* second = addModel();
    for (TreeModel* model : {first, second})
        tree.insertElement(model, nullptr);
    // The view gets focus as it would from a user's click; the mirrored-selection test below
    // clears it instead.
    view->setFocus();

    // Trace, with model ids 1 and 2 from the reset counter: click 1 gives "models:1", Control+2
    // gives "models:1,2", Control+1 drops 1 giving "models:2", Control+2 empties the selection and
    // sends "".
    click(first);
    click(second, Qt::ControlModifier);
    click(first, Qt::ControlModifier);
    click(second, Qt::ControlModifier);

    EXPECT_EQ(selectTexts(), (QStringList{"models:1", "models:1,2", "models:2", ""}));
}

TEST_F(SelectionsWidgetTreeGLTest, ProteinsAndModelsMakeOneTextAndPlaceholdersAreSkipped)
{
    TreeModel* model = addModel();
    TreeProtein* protein = addProtein(model, 4);
    TreeModel* collapsed = addModel();
    addProtein(collapsed, 5);
    for (TreeModel* shown : {model, collapsed})
        tree.insertElement(shown, nullptr);
    // Only the expanded model gets real child rows; the other keeps a single placeholder row,
    // which is what child(0) picks below.
    tree.expandItem(tree.getItem(model));
    view->setFocus();
    QItemSelectionModel* selection = view->selectionModel();

    selection->select(tree.getItem(protein)->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(tree.getItem(model)->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Replacing the selection with just the placeholder leaves no element selected, so the text
    // sent is empty rather than naming the placeholder.
    selection->select(tree.getItem(collapsed)->child(0)->index(),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // Proteins come before models in one text, with ";" between the groups: protein 4 alone, then
    // protein 4 with model 1, then nothing.
    EXPECT_EQ(selectTexts(), (QStringList{"proteins:4", "proteins:4;models:1", ""}));
}

TEST_F(SelectionsWidgetTreeGLTest, SelectionMirroredFromTheSceneIsNotSentBack)
{
    TreeModel* model = addModel();
    tree.insertElement(model, nullptr);
    view->clearFocus();

    // The selection comes from the scene side and must still show in the view, yet no "select"
    // command goes back out.
    tree.selectElements({model});

    EXPECT_TRUE(view->selectionModel()->isRowSelected(0, QModelIndex()));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(SelectionsWidgetTreeGLTest, ExpandingAndCollapsingARowFillsAndEmptiesIt)
{
    TreeModel* model = addModel();
    // Ids are added out of order to show how the child rows are sorted once expanded.
    for (int id : {3, 12, 2})
        addProtein(model, id);
    tree.insertElement(model, nullptr);
    const QModelIndex row = tree.getItem(model)->index();

    view->expand(row);

    EXPECT_TRUE(view->isExpanded(row));
    // The rows are ordered by their text, not by id, so "#12" sorts before "#2" and "#3".
    EXPECT_EQ(childTexts(tree.getItem(model)), (QStringList{"#12 protein", "#2 protein", "#3 protein"}));

    view->collapse(row);

    // Collapsing removes the element rows and puts the single placeholder row back.
    EXPECT_EQ(childTexts(tree.getItem(model)), QStringList{QStringLiteral("...")});
    // The first protein (id 3) no longer has an item in the tree after the collapse.
    EXPECT_FALSE(tree.contains(proteins.front().get()));
    EXPECT_TRUE(sent.isEmpty());
}

} // namespace
