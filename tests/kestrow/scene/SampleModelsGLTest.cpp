// The sample model documents of data/modeling/models/, each added to a modeling scene set up with
// the sample library as the program finds it: every rule of the document is registered and the
// rules place instances. The box is filled by two fill rules, which had fallen into no rule batch.
// A start that reads the ingredient cache places what the first start placed.
#include "core/Tavrin.h"
#include "library/ElementsLibrary.h"
#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesManager.h"
#include "scene/Kestrow.h"
#include "support/CoreGLTest.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryWorkingDirectory.h"
#include "ModelingDataFixture.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <memory>
#include <iostream>
#include <ostream>
#include <string>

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

// Placed instances of every rule of the model named name.json.
int placedByModel(RulesManager* rules, const QString& name)
{
    int placed = 0;
    for (SkeletalModel* registered : rules->getModels()) {
        if (registered->getName() != name + ".json")
            continue;
        for (ModelingRule* rule : registered->getRules())
            placed += registered->getElements(rule).size();
    }
    return placed;
}

// One start of the program, run in a process of its own by the test below: the scene starts in
// the working directory it is given and adds the model the environment names; the count of placed
// instances goes to the standard output. Process-wide random engines (never reseeded) make only a
// fresh process a fresh start.
const char* const startModelVariable = "KESTROW_TEST_START_MODEL";

class SampleModelStartGLTest : public CoreGLTest
{
};

TEST_F(SampleModelStartGLTest, DISABLED_AddsTheModelAndPrintsTheCount)
{
    const QByteArray key = qgetenv(startModelVariable);
    ASSERT_FALSE(key.isEmpty());
    core->resizeGL(320, 180);
    auto scene = std::make_unique<Kestrow>();
    scene->setStart(0);
    scene->setEnd(0);
    scene->init(core.get());
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", key.constData()));
    std::cout << "placed " << placedByModel(scene->getRulesManager(), QString::fromLatin1(key)) << std::endl;
    GLTestContext::makeCurrent();
    scene.reset();
}

int placedInAStartOfItsOwn(const QString& workDirectory, const char* key)
{
    QProcess start;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(startModelVariable, key);
    start.setProcessEnvironment(environment);
    start.setWorkingDirectory(workDirectory);
    start.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=SampleModelStartGLTest.DISABLED_*"});
    if (!start.waitForFinished(180000))
        return -1;
    const QString output = QString::fromLocal8Bit(start.readAllStandardOutput());
    const QRegularExpressionMatch count = QRegularExpression("^placed (\\d+)$", QRegularExpression::MultilineOption)
                                              .match(output);
    return count.hasMatch() ? count.captured(1).toInt() : -1;
}

class SampleModelStartsGLTest : public ::testing::TestWithParam<SampleModel>
{
};

// The first start builds the ingredient cache from the structures, the next one reads it: both
// must place the same scene. Rules were drawn in the order of hash sets of pointers, which differs
// from start to start, and the shell placed 260 proteins on some starts and 221 on others.
TEST_P(SampleModelStartsGLTest, StartWithTheCachePlacesAsTheFirstStart)
{
    const SampleModel row = GetParam();
    TemporaryFolder workDirectory;
    ASSERT_TRUE(ModelingDataFixture::copySampleData(SAMPLE_MODELING_DATA, workDirectory.path()));
    const QString cacheFile = workDirectory.path("data/modeling/cache-files/ingredients-cache.bin");

    const int firstStart = placedInAStartOfItsOwn(workDirectory.path(), row.key);
    ASSERT_TRUE(QFile::exists(cacheFile)) << "the first start writes the ingredient cache";
    const int startWithCache = placedInAStartOfItsOwn(workDirectory.path(), row.key);
    EXPECT_GT(firstStart, row.minimumInstances);
    EXPECT_EQ(firstStart, startWithCache);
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

std::string rowName(const ::testing::TestParamInfo<SampleModel>& info)
{
    QString name = QString::fromLatin1(info.param.key);
    return name.remove('.').toStdString();
}

INSTANTIATE_TEST_SUITE_P(DataModelingModels, SampleModelsGLTest, ::testing::ValuesIn(sampleModels), rowName);
INSTANTIATE_TEST_SUITE_P(DataModelingModels, SampleModelStartsGLTest, ::testing::ValuesIn(sampleModels), rowName);

} // namespace
