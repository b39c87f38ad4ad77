// The library's rule registry across a cleared scene: a model loaded after the clear keeps its own
// rules instead of being merged with a rule of the same display name from the cleared scene.
#include "kestrow/library/LibraryGLFixture.h"
#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"

#include <gtest/gtest.h>

namespace {

class ElementsLibraryClearedSceneGLTest : public LibraryGLFixture
{
protected:
    void SetUp() override
    {
        LibraryGLFixture::SetUp();
        rules->setElementsLibrary(library.get());
    }

    // A model document on a point skeleton with one rule cell.json -> 1ABC of the given count.
    void writeCellModel(const QString& fileName, int maxCount)
    {
        const QJsonObject rule{{"ParentName", "cell.json"}, {"ChildName", "1ABC"}, {"Type", 0}, {"MaxCount", maxCount}};
        const QJsonObject document{{"Skeleton", QJsonObject{{"Name", "PointSkeleton"}}}, {"Rules", QJsonArray{rule}}};
        write("data/modeling/models/" + fileName, QJsonDocument(document).toJson());
    }

    ModelingRule* onlyRuleOf(SkeletalModel* model)
    {
        EXPECT_EQ(1, model->getRules().size());
        return model->getRules().isEmpty() ? nullptr : *model->getRules().begin();
    }
};

TEST_F(ElementsLibraryClearedSceneGLTest, ModelLoadedAfterAClearKeepsItsOwnRules)
{
    writeCellModel("before.json", 3);
    writeCellModel("after.json", 7);
    library->loadModels("models/");

    SkeletalModel* before = library->addSkeletonModelToScene("before", false);
    ASSERT_NE(nullptr, before);
    ModelingRule* clearedRule = onlyRuleOf(before);
    ASSERT_NE(nullptr, clearedRule);
    ASSERT_EQ(3, clearedRule->getMaxCount());

    rules->clearScene();
    SkeletalModel* after = library->addSkeletonModelToScene("after", false);

    ASSERT_NE(nullptr, after);
    ModelingRule* ownRule = onlyRuleOf(after);
    ASSERT_NE(nullptr, ownRule);
    EXPECT_NE(clearedRule, ownRule);
    EXPECT_EQ(7, ownRule->getMaxCount());
    EXPECT_EQ(QSet<ModelingRule*>{ownRule}, rules->getRules());
}

} // namespace
