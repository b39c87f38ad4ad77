// What the rules manager announces to its panels, with no panel made: the rules form's rule list,
// role labels and skeleton, and the element tree's rows, selection, labels and placeholders. Each
// announcement is recorded as text in the order the signals come.
#include "RulesCommandsGLFixture.h"

#include "modeling/ModelingRule.h"
#include "modeling/skeletons/Skeleton.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

class RulesManagerPanelSignalsGLTest : public RulesLibraryGLTest
{
protected:
    void SetUp() override
    {
        RulesLibraryGLTest::SetUp();
        // The connections are made after the base setup, so its own announcements are not
        // recorded.
        recordAnnouncements();
    }

    void TearDown() override
    {
        selection.clear();
        RulesLibraryGLTest::TearDown();
    }

    // A protein instance of a library ingredient, registered under parent (null: at the top).
    SceneRuleElement* placeProtein(const QString& name, SceneRuleElement* parent)
    {
        // The instance is a clone of the ingredient's reference element, moved to x = 0.01 before
        // it is registered.
        SceneRuleElement* element = manager->getReferenceElement(name)->clone();
        element->setPosition(QVector3D(0.01f, 0.0f, 0.0f), false);
        manager->registerElement(element, false, parent);
        return element;
    }

    // Takes what was announced so far.
    QStringList takeAnnounced()
    {
        // Returns what was recorded so far and empties the record, so each assertion sees only
        // what followed the previous take.
        const QStringList taken = announced;
        announced.clear();
        return taken;
    }

    // This rule announces itself as "(1ABC)+(2DEF)" in the expected texts.
    std::unique_ptr<ModelingRule> rule = std::make_unique<ModelingRule>("1ABC", "2DEF", ModelingRule::parentChildDistance);
    QStringList announced;

private:
    // Models by name, proteins by name and instance index, "none" for null.
    static QString describe(SceneRuleElement* element)
    {
        if (!element)
            return QStringLiteral("none");
        // A protein instance is described as its name plus its id, as in "1ABC#2".
        if (element->getType() == SceneRuleElement::proteinInstanceType)
            return element->getName() + QLatin1Char('#') + QString::number(element->getId());
        return element->getName();
    }

    static QString describe(const QList<SceneRuleElement*>& elements)
    {
        QStringList texts;
        for (SceneRuleElement* element : elements)
            texts.append(describe(element));
        // Sorting makes the text independent of set or selection order; a model and a protein
        // selected together read "{1ABC#2,host.json}".
        std::sort(texts.begin(), texts.end());
        return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
    }

    QString describeSkeleton(Skeleton* skeleton) const
    {
        if (!skeleton)
            return QStringLiteral("none");
        // A skeleton is described through the model that owns it.
        return QStringLiteral("skeleton of ") + describe(manager->getModelForSkeleton(skeleton));
    }

    void recordAnnouncements()
    {
        RulesManager* source = manager.get();
        const auto note = [this](const QString& text) { announced.append(text); };
        // The connections have no context object, so they stay live as long as the manager.
        QObject::connect(source, &RulesManager::ruleAdded, [note](ModelingRule* added) {
            note(QStringLiteral("ruleAdded ") + added->getName());
        });
        QObject::connect(source, &RulesManager::ruleUnregistered, [note](ModelingRule* removed) {
            note(QStringLiteral("ruleUnregistered ") + removed->getName());
        });
        QObject::connect(source, &RulesManager::rulesCleared, [note] { note(QStringLiteral("rulesCleared")); });
        QObject::connect(source, &RulesManager::ruleElementsChanged,
                         [note] { note(QStringLiteral("ruleElementsChanged")); });
        QObject::connect(source, &RulesManager::shownSkeletonChanged, [this, note](Skeleton* skeleton) {
            note(QStringLiteral("shownSkeletonChanged ") + describeSkeleton(skeleton));
        });
        QObject::connect(source, &RulesManager::hierarchyElementInserted,
                         [note](SceneRuleElement* element, SceneRuleElement* parent) {
                             note(QStringLiteral("hierarchyElementInserted %1 under %2")
                                      .arg(describe(element), describe(parent)));
                         });
        QObject::connect(source, &RulesManager::hierarchyElementsRemoved, [note](QSet<SceneRuleElement*> elements) {
            note(QStringLiteral("hierarchyElementsRemoved ") + describe(elements.values()));
        });
        QObject::connect(source, &RulesManager::hierarchySelectionChanged, [note](QList<SceneRuleElement*> elements) {
            note(QStringLiteral("hierarchySelectionChanged ") + describe(elements));
        });
        QObject::connect(source, &RulesManager::hierarchyTextsChanged,
                         [note] { note(QStringLiteral("hierarchyTextsChanged")); });
        QObject::connect(source, &RulesManager::hierarchyCleared, [note] { note(QStringLiteral("hierarchyCleared")); });
        QObject::connect(source, &RulesManager::hierarchyPlaceholderRequested, [note](SceneRuleElement* element) {
            note(QStringLiteral("hierarchyPlaceholderRequested ") + describe(element));
        });
    }
};

} // namespace

TEST_F(RulesManagerPanelSignalsGLTest, RulesAnnounceTheirRegistrationAndRemoval)
{
    // A null rule is neither announced when added nor when removed, so only the real rule's two
    // announcements are expected.
    manager->addRule(nullptr);
    manager->addRule(rule.get());
    manager->unregisterRule(nullptr);
    manager->unregisterRule(rule.get());

    EXPECT_EQ(takeAnnounced(), QStringList({"ruleAdded (1ABC)+(2DEF)", "ruleUnregistered (1ABC)+(2DEF)"}));
}

// A model's row comes before its rules; an instance's row names its parent; a reference element
// never enters the tree.
TEST_F(RulesManagerPanelSignalsGLTest, RegisteredElementsAnnounceTheirTreeRows)
{
    SkeletalModel* model = new SkeletalModel(new LineSkeleton(), QStringLiteral("host.json"));
    model->addRule(rule.get());
    manager->registerElement(model, false, nullptr);
    // Registering the same model a second time announces nothing more.
    manager->registerElement(model, false, nullptr);
    // The model's row is announced before its rule. The instances get ids 2 and 3, and each names
    // its parent.
    placeProtein("1ABC", model);
    placeProtein("2DEF", nullptr);

    EXPECT_EQ(takeAnnounced(), QStringList({"hierarchyElementInserted host.json under none",
                                            "ruleAdded (1ABC)+(2DEF)",
                                            "hierarchyElementInserted 1ABC#2 under host.json",
                                            "hierarchyElementInserted 2DEF#3 under none"}));
}

struct SelectionCase
{
    const char* name;
    bool selectModel;
    bool selectProtein;
    const char* selected;
    const char* skeleton;
};

void PrintTo(const SelectionCase& row, std::ostream* out)
{
    *out << row.name;
}

// Runs the selection test once per SelectionCase row.
class RulesManagerSelectionSignalsGLTest : public RulesManagerPanelSignalsGLTest,
                                           public ::testing::WithParamInterface<SelectionCase>
{
};

// The role labels, then the tree's selection, then the skeleton the form shows: only a selection of
// exactly one model shows one.
TEST_P(RulesManagerSelectionSignalsGLTest, SelectionAnnouncesRolesRowsAndTheSkeletonShown)
{
    const SelectionCase& row = GetParam();
    SkeletalModel* model = registerModel(new LineSkeleton(), QStringLiteral("host.json"));
    SceneRuleElement* protein = placeProtein("1ABC", nullptr);
    if (row.selectModel)
        selection.append(model);
    if (row.selectProtein)
        selection.append(protein);
    // Drops the announcements from registration, so only those of updateSelection are checked.
    takeAnnounced();

    // The role labels are announced first, then the tree's selection, then the skeleton the form
    // shows.
    manager->updateSelection();

    EXPECT_EQ(takeAnnounced(), QStringList({"ruleElementsChanged",
                                            QStringLiteral("hierarchySelectionChanged ") + row.selected,
                                            QStringLiteral("shownSkeletonChanged ") + row.skeleton}));
}

// Only a selection of exactly one model shows a skeleton; adding a protein to it shows none.
INSTANTIATE_TEST_SUITE_P(
    Selections, RulesManagerSelectionSignalsGLTest,
    ::testing::Values(SelectionCase{"nothing", false, false, "{}", "none"},
                      SelectionCase{"one_model", true, false, "{host.json}", "skeleton of host.json"},
                      SelectionCase{"one_protein", false, true, "{1ABC#2}", "none"},
                      SelectionCase{"model_and_protein", true, true, "{1ABC#2,host.json}", "none"}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// The rows go first; the labels, which show instance indices, follow the renumbering.
TEST_F(RulesManagerPanelSignalsGLTest, RemovalAnnouncesTheRowsToDropThenNewLabels)
{
    SceneRuleElement* first = placeProtein("1ABC", nullptr);
    placeProtein("2DEF", nullptr);
    takeAnnounced();

    // Removing an empty list announces nothing.
    manager->removeElements({});
    manager->removeElements({first});

    // The removed row comes first, then the texts change, because the remaining instance's label
    // follows the renumbering.
    EXPECT_EQ(takeAnnounced(), QStringList({"hierarchyElementsRemoved {1ABC#2}", "hierarchyTextsChanged"}));
}

TEST_F(RulesManagerPanelSignalsGLTest, ClearingAnnouncesAnEmptyTreeThenAnEmptyRulesForm)
{
    manager->addRule(rule.get());
    placeProtein("1ABC", nullptr);
    takeAnnounced();

    // Clearing announces the tree first, then the rules, the role labels and the shown skeleton.
    manager->clearScene();

    EXPECT_EQ(takeAnnounced(), QStringList({"hierarchyCleared", "rulesCleared", "ruleElementsChanged",
                                            "shownSkeletonChanged none"}));
}

// The model of a text model file gets its expandable row before its instances are placed under it.
TEST_F(RulesManagerPanelSignalsGLTest, TextModelLoadAnnouncesThePlaceholderOfItsModel)
{
    files->write("run.txt", "1ABC 10 0 0 0 0 0 1 -1\n");

    manager->processCommand(
        Command(nullptr, QStringLiteral("action"), QStringLiteral("modeling"), QStringLiteral("loadModel"),
                files->path("run.txt")));

    // The model row is named "run", after the file's base name. Its placeholder is requested
    // before the instance read from the file is placed under it.
    EXPECT_EQ(takeAnnounced(), QStringList({"hierarchyElementInserted run under none",
                                            "hierarchyPlaceholderRequested run",
                                            "hierarchyElementInserted 1ABC#2 under run"}));
}
