// The sample model documents of data/modeling/models/, each added to a modeling scene set up with
// the sample library as the program finds it: every rule of the document is registered and the
// rules place instances. The box is filled by two fill rules, which had fallen into no rule batch.
#include "core/Tavrin.h"
#include "library/ElementsLibrary.h"
#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesManager.h"
#include "scene/Kestrow.h"
#include "support/CoreGLTest.h"
#include "support/TemporaryWorkingDirectory.h"
#include "ModelingDataFixture.h"

#include <QDir>
#include <memory>
#include <ostream>

namespace {

struct SampleModel
{
    const char* key;
    int rules;
    int minimumInstances;
};

void PrintTo(const SampleModel& row, std::ostream* out)
{
    *out << row.key;
}

class SampleModelsGLTest : public CoreGLTest, public ::testing::WithParamInterface<SampleModel>
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        ASSERT_TRUE(ModelingDataFixture::copySampleData(SAMPLE_MODELING_DATA, QDir::currentPath()));
        core->resizeGL(320, 180);
        scene = std::make_unique<Kestrow>();
        scene->setStart(0);
        scene->setEnd(0);
        scene->init(core.get());
    }

    void TearDown() override
    {
        GLTestContext::makeCurrent();
        scene.reset();
        CoreGLTest::TearDown();
    }

    TemporaryWorkingDirectory workDirectory;
    std::unique_ptr<Kestrow> scene;
};

TEST_P(SampleModelsGLTest, LoadsWithItsRulesAndPlacesInstances)
{
    const SampleModel row = GetParam();
    RulesManager* rules = scene->getRulesManager();
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", row.key));

    SkeletalModel* model = nullptr;
    for (SkeletalModel* registered : rules->getModels()) {
        if (registered->getName() == QString::fromLatin1(row.key) + ".json")
            model = registered;
    }
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->getRules().size(), row.rules);
    int placed = 0;
    for (ModelingRule* rule : model->getRules()) {
        SCOPED_TRACE(rule->getName().toStdString());
        EXPECT_TRUE(rules->getRules().contains(rule)) << "the rule is not registered";
        const int placedByRule = model->getElements(rule).size();
        EXPECT_GT(placedByRule, 0);
        EXPECT_EQ(placedByRule, rule->getCreatedCount());
        placed += placedByRule;
    }
    RecordProperty("placedInstances", placed);
    EXPECT_GT(placed, row.minimumInstances);
}

const SampleModel sampleModels[] = {
    {"box.model", 2, 100},
    {"shell.model", 2, 10},
};

// Every sample document has its row.
TEST(SampleModels, TheTableCoversEveryDocument)
{
    QStringList keys;
    for (const SampleModel& row : sampleModels)
        keys << QString::fromLatin1(row.key) + ".json";
    QStringList documents = QDir(QStringLiteral(SAMPLE_MODELING_DATA) + "/models").entryList({"*.json"}, QDir::Files);
    documents.sort();
    keys.sort();
    EXPECT_EQ(documents, keys);
}

INSTANTIATE_TEST_SUITE_P(DataModelingModels, SampleModelsGLTest, ::testing::ValuesIn(sampleModels),
                         [](const ::testing::TestParamInfo<SampleModel>& info) {
                             QString name = QString::fromLatin1(info.param.key);
                             return name.remove('.').toStdString();
                         });

} // namespace
