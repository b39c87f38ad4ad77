// Queries of the rules manager: closest element and skeletons, the cursor-near-skeleton flag, rule
// look-ups and choice, display names, look-ups by type and instance, and rules documents.
#include "RulesManagerFixture.h"

#include "support/QtPrinters.h"
#include "support/TemporaryFolder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using RuleHolder = std::vector<std::unique_ptr<ModelingRule>>;

// Builds a distance rule between the two names and keeps ownership in the holder, so the rule
// lives until the test ends. It returns a raw pointer because the manager calls take plain
// pointers. The group name defaults to an empty string.
ModelingRule* makeRule(RuleHolder& holder, QString parent, QString child, QString group = QString())
{
    holder.push_back(std::make_unique<ModelingRule>(parent, child, ModelingRule::parentChildDistance));
    holder.back()->setGroupName(group);
    return holder.back().get();
}

// Each case places two proteins named A, one at the origin and one on x at the given distance. The
// neighbour must be found only when it lies strictly inside the search limit, and that limit never
// drops below a floor. A bound of 0.01 still finds a neighbour at 0.02 but not one at 0.04. A
// bound of 0.25 finds 0.125 but misses a neighbour at exactly 0.25.
TEST_F(RulesManagerGLTest, ClosestElementSearchesAtLeastThreeHundredthsAndStrictlyInside)
{
    const struct {
        const char* name;
        float bound;
        float distance;
        bool found;
    } cases[] = {
        {"small bound still reaches 0.02", 0.01f, 0.02f, true},
        {"beyond the minimum limit", 0.01f, 0.04f, false},
        {"exactly at the limit", 0.25f, 0.25f, false},
        {"inside a wide bound", 0.25f, 0.125f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // restart gives each case a fresh manager, so a protein from the previous case cannot be
        // returned.
        restart();
        ProteinInstanceSceneElement* centre = registerPlacedProtein("A", QVector3D(0.0f, 0.0f, 0.0f));
        ProteinInstanceSceneElement* neighbour = registerPlacedProtein("A", QVector3D(c.distance, 0.0f, 0.0f));
        EXPECT_EQ(manager->getClosestElement(centre, c.bound), c.found ? neighbour : nullptr);
    }
}

// The model's line runs from -0.01 to 0.01 on x, so it stands at the origin. Its own child sits
// 0.001 above it, and a stranger sits 0.01 above. From the model, the nearer child is skipped and
// the stranger is returned. From the child, the model is nearest. A bound of zero still reaches
// 0.01 because of the minimum search distance.
TEST_F(RulesManagerGLTest, ClosestElementOfAModelSkipsItsOwnDescendants)
{
    auto rule = std::make_unique<ModelingRule>("", "A", ModelingRule::parentChildRelative);
    SkeletalModel* model = registerLineModel(QVector3D(-0.01f, 0, 0), QVector3D(0.01f, 0, 0));
    ProteinInstanceSceneElement* own = registerPlacedProtein("A", QVector3D(0.0f, 0.001f, 0.0f));
    // The parent link through the relative rule is what makes own a descendant of the model.
    placeUnder(model, rule.get(), own);
    ProteinInstanceSceneElement* stranger = registerPlacedProtein("A", QVector3D(0.0f, 0.01f, 0.0f));
    EXPECT_EQ(manager->getClosestElement(model, 0.0f), stranger);
    EXPECT_EQ(manager->getClosestElement(own, 0.0f), model) << "the model stands at its skeleton's centre";
}

TEST_F(RulesManagerGLTest, ClosestSkeletonSkipsTheOneThroughThePointExceptAtTheOrigin)
{
    SkeletalModel* near = registerLineModel(QVector3D(0.1f, 0, 0), QVector3D(0.2f, 0, 0));
    const QVector3D onNear(0.15f, 0.0f, 0.0f);
    EXPECT_EQ(manager->getClosestSkeleton(onNear), nullptr) << "the only skeleton passes through the point";
    SkeletalModel* far = registerLineModel(QVector3D(0.1f, 0.05f, 0), QVector3D(0.2f, 0.05f, 0));
    EXPECT_EQ(manager->getClosestSkeleton(onNear), far->getSkeleton());
    EXPECT_EQ(manager->getClosestSkeleton(QVector3D(0.15f, 0.01f, 0.0f)), near->getSkeleton());

    SkeletalModel* throughOrigin = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    // QVector3D() is the origin, the one point where a skeleton through it counts.
    EXPECT_EQ(manager->getClosestSkeleton(QVector3D()), throughOrigin->getSkeleton());
}

// The four parallel lines lie at y = 0, 0.001, 0.02 and 0.05, and inner is a child of host. The
// element at y = 0.002 is 0.001 from inner and 0.002 from host, so inner is nearest when nothing
// is excluded. Excluding host also drops its child inner, which leaves other at 0.018. Asked from
// other with host excluded, other itself is left out too, so last, at 0.03, is returned.
TEST_F(RulesManagerGLTest, ClosestSkeletonExceptLeavesOutBothElementsAndTheirChildren)
{
    auto rule = std::make_unique<ModelingRule>("", "A", ModelingRule::parentChildRelative);
    SkeletalModel* host = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    SkeletalModel* inner = registerLineModel(QVector3D(-0.1f, 0.001f, 0), QVector3D(0.1f, 0.001f, 0));
    SkeletalModel* other = registerLineModel(QVector3D(-0.1f, 0.02f, 0), QVector3D(0.1f, 0.02f, 0));
    SkeletalModel* last = registerLineModel(QVector3D(-0.1f, 0.05f, 0), QVector3D(0.1f, 0.05f, 0));
    placeUnder(host, rule.get(), inner);
    ProteinInstanceSceneElement* element = registerPlacedProtein("A", QVector3D(0.0f, 0.002f, 0.0f));

    EXPECT_EQ(manager->getClosestSkeletonExcept(element, nullptr), inner->getSkeleton());
    EXPECT_EQ(manager->getClosestSkeletonExcept(element, host), other->getSkeleton())
        << "the host and its direct child are excluded";
    EXPECT_EQ(manager->getClosestSkeletonExcept(other, host), last->getSkeleton());
}

// With no skeleton, the flag stays false after the mouse moves. Once a line along x at y = 0
// exists, heights 0.004 and 0.0049 set the flag, while 0.0051 and 0.006 clear it. This places the
// cut at 0.005. The cases alternate, so every check sees the flag change.
TEST_F(RulesManagerGLTest, MouseFlagFollowsTheFiveThousandthsThreshold)
{
    manager->setMousePosition(QVector3D(0, 0.004f, 0));
    EXPECT_FALSE(manager->isMouseNearSkeleton()) << "no skeleton: unchanged";
    registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    const struct {
        float height;
        bool near;
    } cases[] = {{0.004f, true}, {0.006f, false}, {0.0049f, true}, {0.0051f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        manager->setMousePosition(QVector3D(0.02f, c.height, 0));
        EXPECT_EQ(manager->isMouseNearSkeleton(), c.near);
    }
}

// For A, byParent matches as parent and byChild matches as child. counted drops out because it has
// reached its maximum count. exhausted comes in only because it shares byParent's group. A model
// file name such as m.model.json picks the rule with an empty parent. Asking for X alone gives
// nothing, because no matching rule pulls the exhausted one in. An empty rule list gives an empty
// set.
TEST_F(RulesManagerGLTest, RulesForElementHonourLimitsAndPullInWholeGroups)
{
    RuleHolder holder;
    ModelingRule* byParent = makeRule(holder, "A", "B", "grp");
    ModelingRule* exhausted = makeRule(holder, "X", "Y", "grp");
    // Two errors against a maximum of two leaves this rule at its error limit.
    exhausted->setMaxErrors(2);
    exhausted->addError();
    exhausted->addError();
    ModelingRule* byChild = makeRule(holder, "C", "A");
    ModelingRule* counted = makeRule(holder, "A", "D");
    // One created element against a maximum of one leaves no room for another.
    counted->setMaxCount(1);
    counted->addCreatedElement();
    ModelingRule* skeletonRule = makeRule(holder, "", "E");
    ModelingRule* unrelated = makeRule(holder, "F", "G", "other");
    const QList<ModelingRule*> all{byParent, exhausted, byChild, counted, skeletonRule, unrelated};

    EXPECT_EQ(manager->getRulesForElement(all, "A"), (QSet<ModelingRule*>{byParent, exhausted, byChild}))
        << "the exhausted rule comes in with its group; the counted one stays out";
    EXPECT_EQ(manager->getRulesForElement(all, "m.model.json"), QSet<ModelingRule*>{skeletonRule});
    EXPECT_EQ(manager->getRulesForElement(all, "X"), QSet<ModelingRule*>{}) << "exhausted and alone";
    EXPECT_EQ(manager->getRulesForElement({}, "A"), QSet<ModelingRule*>{});
}

// A rule with zero probability is never chosen, and an empty list gives nullptr. A single rule
// with any positive probability is always returned. With one at its default and three at 3, the
// test expects three about three quarters of the time, which means weights of 1 to 3.
TEST_F(RulesManagerGLTest, ChooseRuleFollowsTheProbabilities)
{
    RuleHolder holder;
    ModelingRule* impossible = makeRule(holder, "A", "B");
    impossible->setProbability(0.0f);
    EXPECT_EQ(manager->chooseRule({impossible}), nullptr);
    EXPECT_EQ(manager->chooseRule({}), nullptr);
    ModelingRule* rare = makeRule(holder, "A", "C");
    rare->setProbability(0.25f);
    EXPECT_EQ(manager->chooseRule({rare}), rare) << "a single rule needs only a positive probability";

    ModelingRule* one = makeRule(holder, "A", "D");
    ModelingRule* three = makeRule(holder, "A", "E");
    three->setProbability(3.0f);
    int threes = 0;
    constexpr int draws = 8000;
    for (int i = 0; i < draws; ++i) {
        ModelingRule* chosen = manager->chooseRule({one, three});
        // ASSERT stops the loop at the first draw that returns null or a rule outside the pair.
        ASSERT_TRUE(chosen == one || chosen == three);
        threes += chosen == three;
    }
    // Over 8000 draws at p = 0.75 the standard deviation is about sqrt(0.75 × 0.25 / 8000) ≈
    // 0.0048, so the 0.02 tolerance is roughly four of them.
    EXPECT_NEAR(double(threes) / draws, 0.75, 0.02);
}

// A set of rule pointers iterates in an order that depends on the addresses and the set's history,
// which differ from one start to the next. The same engine state must pick the same rules anyway.
TEST_F(RulesManagerGLTest, ChooseRuleDrawsTheSameWhateverTheOrderOfTheSet)
{
    // Twelve rules get weights 1 to 12, so every member can be drawn and each weight differs.
    RuleHolder holder;
    QList<ModelingRule*> made;
    for (int k = 0; k < 12; ++k) {
        made.append(makeRule(holder, "A", QString::number(k)));
        made.last()->setProbability(float(k + 1));
    }
    QSet<ModelingRule*> inOrder;
    for (ModelingRule* rule : made)
        inOrder.insert(rule);
    QSet<ModelingRule*> reversed;
    // Reserving 4096 buckets changes the hash layout, which together with the reversed insertion
    // makes this set iterate in a different order.
    reversed.reserve(4096);
    for (int k = made.size() - 1; k >= 0; --k)
        reversed.insert(made[k]);
    ASSERT_EQ(inOrder, reversed);
    // If both sets happened to iterate alike, the comparison below would prove nothing, so the
    // test stops here.
    ASSERT_NE(inOrder.values(), reversed.values()) << "the two sets must iterate differently for this test";

    QList<ModelingRule*> picksFromInOrder;
    for (int draw = 0; draw < 200; ++draw)
        picksFromInOrder.append(manager->chooseRule(inOrder));
    // restart gives a fresh fixture, so the second series of draws begins from the same state as
    // the first.
    restart();
    QList<ModelingRule*> picksFromReversed;
    for (int draw = 0; draw < 200; ++draw)
        picksFromReversed.append(manager->chooseRule(reversed));
    EXPECT_EQ(picksFromInOrder, picksFromReversed);
}

// findRule matches parent and child names case-sensitively, so "c" misses. getRule takes the
// display form group(parent)+(child), so the grouped rule is found only with its g prefix.
// Selecting by an unknown name keeps the current choice, and selecting by id works as well. Once
// unregistered, a rule is no longer found by name.
TEST_F(RulesManagerGLTest, RuleLookUpsBySelectionNameAndId)
{
    RuleHolder holder;
    ModelingRule* first = makeRule(holder, "A", "B", "g");
    ModelingRule* second = makeRule(holder, "A", "C");
    manager->addRule(first);
    manager->addRule(second);
    EXPECT_EQ(manager->findRule("A", "C"), second);
    EXPECT_EQ(manager->findRule("A", "c"), nullptr);
    EXPECT_EQ(manager->getRule("g(A)+(B)"), first);
    EXPECT_EQ(manager->getRule("(A)+(B)"), nullptr);

    manager->setSelectedRule(first);
    manager->setSelectedRule(QString("no such rule"));
    EXPECT_EQ(manager->getSelectedRule(), first) << "an unknown name keeps the choice";
    manager->setSelectedRule(QString("(A)+(C)"));
    EXPECT_EQ(manager->getSelectedRule(), second);
    manager->setSelectedRuleById(first->getId());
    EXPECT_EQ(manager->getSelectedRule(), first);

    manager->unregisterRule(first);
    EXPECT_EQ(manager->getRule("g(A)+(B)"), nullptr);
}

// Type ids 0, 1 and 2 are named b, A and c, and type 5 has no name. The ids passed to
// getTypesDisplayName are instance ids, and each one is followed to its type's name. The names are
// joined with + in sorted order and upper-cased. Ids past the instances and -1 are skipped. An
// unnamed type shows as UNKNOWN, and an empty list gives an empty string.
TEST_F(RulesManagerGLTest, TypesDisplayNameSortsBeforeUpperCasing)
{
    manager->setTypeNames({{0, "b"}, {1, "A"}, {2, "c"}});
    const int typeB = addProtein("b", QVector3D(), 0)->getId();
    const int typeA = addProtein("A", QVector3D(), 1)->getId();
    const int unnamed = addProtein("z", QVector3D(), 5)->getId();
    const struct {
        const char* name;
        QList<int> ids;
        QString expected;
    } cases[] = {
        {"two types", {typeB, typeA}, "A+B"},
        {"beyond the instances and -1 ignored", {typeB, 99, -1}, "B"},
        {"type without a name", {unnamed, typeA}, "A+UNKNOWN"},
        {"empty", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager->getTypesDisplayName(c.ids), c.expected);
    }
    EXPECT_EQ(manager->getTypeDisplayName(typeB), "B");
}

// Types 0 and 3 are both named BP. The first BP instance registered becomes type 0's reference,
// and no reference exists for type 7. Looking up by the name BP resolves to type 0 and returns its
// instances without the reference. That includes the far one at 89.9 but not the type 3 instance.
TEST_F(RulesManagerGLTest, LookUpsByTypeAndInstancePositions)
{
    manager->setTypeNames({{0, "BP"}, {1, "OTHER"}, {3, "BP"}});
    ProteinInstanceSceneElement* reference = registerProtein("BP", QVector3D(), 0);
    registerProtein("BP", QVector3D(0.01f, 0, 0), 0);
    registerProtein("BP", QVector3D(89.9f, 0, 0), 0);
    registerProtein("BP", QVector3D(0.02f, 0, 0), 3);
    registerProtein("OTHER", QVector3D(0.03f, 0, 0), 1);
    registerProtein("OTHER", QVector3D(0.04f, 0, 0), 1);

    EXPECT_EQ(manager->getReferenceByType(0), reference);
    EXPECT_EQ(manager->getReferenceByType(7), nullptr);
    // Starting at -2, a value neither call returns, shows that each call writes the out-parameter.
    int typeId = -2;
    EXPECT_EQ(manager->getInstancePositions("BP", typeId), (QList<QVector3D>{{0.01f, 0, 0}, {89.9f, 0, 0}}))
        << "type 0 only, the parked reference left out";
    EXPECT_EQ(typeId, 0);
    // The name match is case-sensitive: a lower-case name finds nothing and reports type -1.
    EXPECT_TRUE(manager->getInstancePositions("bp", typeId).isEmpty());
    EXPECT_EQ(typeId, -1);
    EXPECT_EQ(manager->getProteinsOfType(1).size(), 2) << "the reference counts as an element of its type";
}

// root holds inner and inner holds leaf, so the root look-up walks up two levels from leaf. loose
// has no parent and gives nullptr. getModels lists root before inner because root was registered
// first and so has the lower id.
TEST_F(RulesManagerGLTest, ModelsHoldingAnInstanceUpToTheRoot)
{
    auto rule = std::make_unique<ModelingRule>("", "A", ModelingRule::parentChildRelative);
    SkeletalModel* root = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0), "root.json");
    SkeletalModel* inner = registerLineModel(QVector3D(-0.1f, 0.01f, 0), QVector3D(0.1f, 0.01f, 0));
    placeUnder(root, rule.get(), inner);
    ProteinInstanceSceneElement* leaf = registerPlacedProtein("A", QVector3D(0, 0.02f, 0));
    placeUnder(inner, rule.get(), leaf);
    ProteinInstanceSceneElement* loose = registerPlacedProtein("A", QVector3D(0, 0.03f, 0));

    EXPECT_EQ(manager->getRootModelWithInstance(leaf->getId()), root);
    EXPECT_EQ(manager->getRootModelWithInstance(loose->getId()), nullptr);
    EXPECT_EQ(manager->getModelByName("root.json"), root);
    EXPECT_EQ(manager->getModelBySkeletonId(inner->getSkeleton()->getId()), inner);
    EXPECT_EQ(manager->getModelForSkeleton(nullptr), nullptr);
    EXPECT_EQ(manager->getElement(leaf->getId(), 1), leaf);
    EXPECT_EQ(manager->getElement(inner->getId(), 2), inner);
    EXPECT_EQ(manager->getElement(inner->getId() + 100, 3), nullptr);
    EXPECT_EQ(manager->getModels(), (QList<SkeletalModel*>{root, inner})) << "in id order";
}

// selection is the fixture's list, which the manager reads in place, so assigning to it changes
// what the getters answer. Each getter picks the selected element of its own kind. The selected
// skeleton is the selected model's skeleton.
TEST_F(RulesManagerGLTest, SelectionQueriesReadTheSharedList)
{
    SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    ProteinInstanceSceneElement* protein = registerPlacedProtein("A", QVector3D(0, 0.02f, 0));
    EXPECT_EQ(manager->getSelectedModel(), nullptr);
    selection = {protein, model};
    EXPECT_EQ(manager->getSelectedModel(), model);
    EXPECT_EQ(manager->getSelectedProtein(), protein);
    EXPECT_EQ(manager->getSelectedSkeleton(), model->getSkeleton());

    manager->selectSkeleton(model->getSkeleton());
    EXPECT_TRUE(model->getSkeleton()->isSelected());
    // Handing over a non-empty list clears the highlight set by selectSkeleton.
    manager->setSelectedElements(&selection);
    EXPECT_FALSE(model->getSkeleton()->isSelected()) << "a non-empty list clears the highlight";

    // A manager built without a selection list answers nullptr to the selection getters.
    ExposedRulesManager fresh(core.get(), renderer.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(fresh.getSelectedModel(), nullptr) << "no list handed over yet";
    EXPECT_EQ(fresh.getSelectedProtein(), nullptr);
}

// Broken JSON, an object at the top level and an empty file each give no rules, and so does a
// missing file. A top-level array of two rule objects gives two. The caller owns the rules that
// are returned, hence qDeleteAll.
TEST_F(RulesManagerGLTest, RulesDocumentsThatCannotBeReadGiveNoRules)
{
    const TemporaryFolder folder;
    const struct {
        const char* name;
        QByteArray content;
        int rules;
    } cases[] = {
        {"broken JSON", "[{\"ParentName\": ", 0},
        {"object at the top", "{\"ParentName\": \"A\"}", 0},
        {"empty file", "", 0},
        {"two rules", "[{\"ParentName\": \"A\", \"ChildName\": \"B\"}, {\"ParentName\": \"A\", \"ChildName\": \"C\"}]", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same file name, so each read sees only that case's content.
        const QString path = folder.write(QStringLiteral("rules.json"), c.content);
        const QSet<ModelingRule*> rules = manager->readRulesFile(path);
        EXPECT_EQ(rules.size(), c.rules);
        qDeleteAll(rules);
    }
    EXPECT_TRUE(manager->readRulesFile(folder.path(QStringLiteral("missing.json"))).isEmpty());
}

// Every registered rule, a fill rule without relations too, is written and reads back.
TEST_F(RulesManagerGLTest, SavedRulesReadBackWithEveryRegisteredRule)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    RuleHolder holder;
    // The group name and maximum count let the test check that these fields survive the round
    // trip. The fill rule has an empty parent name.
    makeRule(holder, "A", "B", "group")->setMaxCount(7);
    holder.push_back(std::make_unique<ModelingRule>("", "C", ModelingRule::fill));
    for (const auto& rule : holder)
        manager->addRule(rule.get());

    const QString path = directory.filePath("rules.json");
    manager->saveRules(path);
    const QSet<ModelingRule*> read = manager->readRulesFile(path);
    // Read-back rules come as a set, so they are keyed by child name; QMap keeps the keys sorted
    // for the comparison.
    QMap<QString, ModelingRule*> byName;
    for (ModelingRule* rule : read)
        byName.insert(rule->getChildName(), rule);
    ASSERT_EQ(byName.keys(), QStringList({"B", "C"}));
    EXPECT_EQ(byName["B"]->getParentName(), QStringLiteral("A"));
    EXPECT_EQ(byName["B"]->getGroupName(), QStringLiteral("group"));
    EXPECT_EQ(byName["B"]->getMaxCount(), 7);
    EXPECT_EQ(byName["C"]->getType(), int(ModelingRule::fill));
    qDeleteAll(read);
}

// Neighbours lie at 0.03 on x, 0.05 on y and 0.03 on -z. With a bound of 1, the x and -z ones tie
// at 0.03, and the lower index wins. A bound of 0.03 leaves both outside because the test is
// strict. From the y one, the centre at 0.05 beats the others at about 0.058. Out-of-range and
// negative indices give -1.
TEST_F(RulesManagerGLTest, ClosestInstanceIsTheNearestOtherOneStrictlyWithinTheDistance)
{
    // Instances 0 and 1 are the parked reference and the centre; 2 and 4 are equally near.
    ProteinInstanceSceneElement* centre = registerPlacedProtein("A", QVector3D(0.0f, 0.0f, 0.0f));
    registerPlacedProtein("A", QVector3D(0.03f, 0.0f, 0.0f));
    registerPlacedProtein("A", QVector3D(0.0f, 0.05f, 0.0f));
    registerPlacedProtein("A", QVector3D(0.0f, 0.0f, -0.03f));
    const int index = centre->getId();
    const struct {
        const char* name;
        int index;
        float maxDistance;
        int expected;
    } cases[] = {
        {"ties keep the lower index", index, 1.0f, index + 1},
        {"exactly at the bound is outside", index, 0.03f, -1},
        {"nothing in reach", index, 0.01f, -1},
        {"from the far one", index + 2, 0.06f, index},
        {"no such instance", 99, 1.0f, -1},
        {"negative index", -1, 1.0f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager->findClosestInstance(c.index, c.maxDistance), c.expected);
    }
}

} // namespace
