// Model and scene documents, written and read back in a temporary directory.
#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"
#include "modeling/rules/ModelExportPlan.h"
#include "modeling/rules/ModelJsonReader.h"
#include "modeling/rules/ModelJsonWriter.h"
#include "modeling/skeletons/LineSkeleton.h"

#include "../NamedElementFixture.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Equal rotations up to rounding (qFuzzyCompare fails on components that should be 0).
bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    // q and -q describe one rotation, so the absolute value of the dot product of the normalized
    // quaternions is compared against 1 - 1e-6.
    return std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 1.0f - 1e-6f;
}

// The documents live in the fixture's temporary folder.
class ModelJsonTest : public ::testing::Test, protected TemporaryFolder
{
protected:
    // Resetting the id counter makes generated names predictable. The first unnamed model saves as
    // "0001.model.json", and the third model built in a test as "0003.model.json".
    void SetUp() override { SkeletalModel::resetIdCounter(); }

    // Frees only models read from files: first their rules, then their skeleton, then the model
    // itself. Models built on the stack inside a test are never added to the list.
    void TearDown() override
    {
        for (SkeletalModel* model : models) {
            const QSet<ModelingRule*> rules = model->getRules();
            qDeleteAll(rules);
            delete model->getSkeleton();
            delete model;
        }
    }

    // Expects the file to exist and parses it. A document that is not an object gives an empty
    // object.
    QJsonObject readObject(const QString& name) const
    {
        EXPECT_TRUE(QFileInfo(path(name)).isFile()) << name.toStdString();
        return QJsonDocument::fromJson(read(name)).object();
    }

    // Read models are owned by the fixture.
    SkeletalModel* load(const QString& name)
    {
        // loadModelFile may return null, and only models that were read are recorded for TearDown.
        SkeletalModel* model = loadModelFile(path(name));
        if (model)
            models.append(model);
        return model;
    }

    QList<SkeletalModel*> loadScene(const QString& name)
    {
        const QList<SkeletalModel*> loaded = loadSceneFile(path(name));
        // Every model read from the scene is recorded, so TearDown frees them all.
        models.append(loaded);
        return loaded;
    }

    QList<SkeletalModel*> models;
};

// The model is saved under its name "cell", but the read model is named after its file. The read
// rule gets a fresh id.
TEST_F(ModelJsonTest, ModelRoundTrip)
{
    LineSkeleton skeleton;
    skeleton.setParams(QVector4D(0.3f, 0.5f, 0.25f, 0.0f));
    skeleton.setPosition(QVector3D(1, 2, 3));
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(0, 0, 1, 30);
    skeleton.setRotation(turn);
    SkeletalModel model(&skeleton, QStringLiteral("cell"));
    model.setCustomBoundingSphere(QVector4D(0, 0, 1, 0.5f));
    ModelingRule rule(QString(), QStringLiteral("A"), 0);
    rule.setMaxCount(12);
    model.addRule(&rule);
    // Three instances of one ingredient: only the pose of the first met is written.
    NamedElement a1(1, QStringLiteral("A"), QVector3D(1, 0, 0), QQuaternion::fromAxisAndAngle(1, 0, 0, 10));
    NamedElement a2(2, QStringLiteral("A"), QVector3D(2, 0, 0));
    NamedElement a3(3, QStringLiteral("A"), QVector3D(3, 0, 0));
    NamedElement b(4, QStringLiteral("B"), QVector3D(0, 4, 0), QQuaternion::fromAxisAndAngle(0, 1, 0, 40));
    for (NamedElement* element : {&a1, &a2, &a3, &b})
        model.addChild(&rule, element);

    saveModelFile(path(QStringLiteral("cell.model.json")), &model);
    const QJsonObject document = readObject(QStringLiteral("cell.model.json"));
    EXPECT_EQ(document.value(QStringLiteral("Name")).toString(), QStringLiteral("cell"));
    // Positions are keyed by ingredient name, one key for each name no matter how many instances
    // it has.
    EXPECT_EQ(document.value(QStringLiteral("Positions")).toObject().keys(), QStringList({"A", "B"}));
    EXPECT_EQ(document.value(QStringLiteral("Skeleton")).toObject().value(QStringLiteral("Translation")).toObject().keys(),
              QStringList({"X", "Y", "Z"}));

    SkeletalModel* read = load(QStringLiteral("cell.model.json"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getName(), QStringLiteral("cell.model.json"));
    ASSERT_NE(read->getSkeleton(), nullptr);
    EXPECT_EQ(read->getSkeleton()->getName(), QStringLiteral("LineSkeleton"));
    EXPECT_EQ(read->getSkeleton()->getPosition(), QVector3D(1, 2, 3));
    EXPECT_TRUE(sameRotation(read->getSkeleton()->getRotation(), turn));
    EXPECT_EQ(read->getSkeleton()->getParams(), skeleton.getParams());
    EXPECT_EQ(read->getCustomBoundingSphere(), QVector4D(0, 0, 1, 0.5f));
    ASSERT_EQ(read->getRules().size(), 1);
    EXPECT_EQ((*read->getRules().begin())->getMaxCount(), 12);
    EXPECT_EQ((*read->getRules().begin())->getChildName(), QStringLiteral("A"));
    EXPECT_NE((*read->getRules().begin())->getId(), rule.getId());

    const QMap<QString, QVector3D> positions = read->getStoredPositions();
    EXPECT_EQ(positions.keys(), QStringList({"A", "B"}));
    // The test accepts any of the three locations of A.
    EXPECT_TRUE(QList<QVector3D>({QVector3D(1, 0, 0), QVector3D(2, 0, 0), QVector3D(3, 0, 0)})
                    .contains(positions.value(QStringLiteral("A"))));
    EXPECT_EQ(positions.value(QStringLiteral("B")), QVector3D(0, 4, 0));
    EXPECT_TRUE(sameRotation(read->getStoredRotations().value(QStringLiteral("B")), b.turn));
}

// An unnamed model with no skeleton writes no Skeleton member and takes the generated name
// "0001.model.json". Reading it back gives the default bounding sphere (0,0,0,0.001) and no
// messages.
TEST_F(ModelJsonTest, ModelWithoutSkeleton)
{
    SkeletalModel model(nullptr, QString());
    saveModelFile(path(QStringLiteral("bare.json")), &model);
    const QJsonObject document = readObject(QStringLiteral("bare.json"));
    EXPECT_FALSE(document.contains(QStringLiteral("Skeleton")));
    EXPECT_EQ(document.value(QStringLiteral("Name")).toString(), QStringLiteral("0001.model.json"));
    MessageCapture capture;
    SkeletalModel* read = load(QStringLiteral("bare.json"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getSkeleton(), nullptr);
    EXPECT_EQ(read->getCustomBoundingSphere(), QVector4D(0, 0, 0, 0.001f));
    EXPECT_TRUE(capture.texts().isEmpty());
}

// The "Spine" member is read in preference to "Skeleton". Its type "PointSpine" reads as a
// PointSkeleton, and its translation becomes the model's position.
TEST_F(ModelJsonTest, SpineWinsOverSkeleton)
{
    write(QStringLiteral("both.json"),
          R"({"Spine": {"Name": "PointSpine", "Translation": {"X": 1, "Y": 2, "Z": 3}},
              "Skeleton": {"Name": "LineSkeleton"}})");
    SkeletalModel* read = load(QStringLiteral("both.json"));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getSkeleton(), nullptr);
    EXPECT_EQ(read->getSkeleton()->getName(), QStringLiteral("PointSkeleton"));
    EXPECT_EQ(read->getPosition(), QVector3D(1, 2, 3));
}

// An unknown skeleton type still yields a model, with its rules and no skeleton, and exactly one
// message naming the type.
TEST_F(ModelJsonTest, UnknownSkeletonTypeGivesAModelWithoutSkeleton)
{
    write(QStringLiteral("cube.json"),
          R"({"Skeleton": {"Name": "CubeSkeleton", "Params": {"X": 1, "Y": 2, "Z": 3, "W": 4},
                           "Translation": {"X": 1, "Y": 2, "Z": 3}, "Rotation": {"S": 1}},
              "Rules": [{"ParentName": "", "ChildName": "A", "Type": 0}]})");
    MessageCapture capture;
    SkeletalModel* read = load(QStringLiteral("cube.json"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getSkeleton(), nullptr);
    EXPECT_EQ(read->getRules().size(), 1);
    ASSERT_EQ(capture.texts().size(), 1);
    EXPECT_TRUE(capture.texts()[0].contains(QStringLiteral("CubeSkeleton")));
}

// A skeleton radius below 0 refuses the document with the member it was read from; a box's sizes
// are no radius.
TEST_F(ModelJsonTest, NegativeSkeletonRadiusRefusesTheDocument)
{
    const struct
    {
        const char* name;
        QByteArray content;
        QString problem;
    } cases[] = {
        {"icosahedron", R"({"Skeleton": {"Name": "IcosaSkeleton", "Params": {"X": -99.99}}})",
         R"(key "Skeleton.Params.X": -99.99 is not a radius from 0 to 1000000; the document is not read)"},
        {"polygon under the older name",
         R"({"Spine": {"Name": "PolygonSkeleton", "Params": {"X": -0.5, "W": 6}}, "Skeleton": {"Name": "Box"}})",
         R"(key "Spine.Params.X": -0.5 is not a radius from 0 to 1000000; the document is not read)"},
        {"box", R"({"Skeleton": {"Name": "BoxSkeleton", "Params": {"X": -0.5, "Y": 0.2, "Z": 0.2}}})", QString()},
    };
    // Each row writes its own file, so one row's document never changes another row's result.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name) + QStringLiteral(".model.json");
        write(name, row.content);
        MessageCapture capture;
        SkeletalModel* read = load(name);
        if (row.problem.isEmpty()) {
            EXPECT_NE(read, nullptr);
            EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(read, nullptr);
        // The single message is the file's path, ": ", the problem, and "; the document is not
        // read".
        EXPECT_EQ(capture.texts(), QStringList{path(name) + QStringLiteral(": ") + row.problem});
    }
}

// A damaged document gives no model at all (it used to give an empty one that the library then
// put into the scene), with one warning naming the file.
TEST_F(ModelJsonTest, BrokenAndMissingDocuments)
{
    // Each broken content is written both as a model file and as a scene file. Each load gives
    // exactly one message, so every row expects two, and the first one starts with the model
    // file's path.
    struct Case
    {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"truncated", R"({"Skeleton": {"Name": "LineSkeleton"}, "Rules": [)"},
        {"empty", ""},
        {"array", R"([{"Name": "LineSkeleton"}])"},
        {"binary", QByteArray("\x00\xff\x13garbage", 10)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name) + QStringLiteral(".json");
        write(name, row.content);
        write(QStringLiteral("broken-scene.json"), row.content);
        MessageCapture capture;
        EXPECT_EQ(load(name), nullptr);
        EXPECT_TRUE(loadScene(QStringLiteral("broken-scene.json")).isEmpty());
        ASSERT_EQ(capture.texts().size(), 2);
        EXPECT_TRUE(capture.texts().first().startsWith(path(name))) << capture.texts().first().toStdString();
    }

    // Missing files give no model and no scene models, and the messages for them are not checked.
    EXPECT_EQ(load(QStringLiteral("missing.json")), nullptr);
    EXPECT_TRUE(loadScene(QStringLiteral("missing-scene.json")).isEmpty());
}

// Exporting to a directory written without a trailing separator still writes into it, and two
// models of one name get two files, both named by the scene.
TEST_F(ModelJsonTest, ExportedSceneReadsBack)
{
    // The three models get ids 1 to 3 in construction order, so the unnamed one is written as
    // "0003.model.json". Two models named "cell" become "cell.json" and "cell-2.json", and the
    // test does not fix which one gets which file.
    LineSkeleton first;
    LineSkeleton second;
    LineSkeleton third;
    SkeletalModel cellA(&first, QStringLiteral("cell"));
    SkeletalModel cellB(&second, QStringLiteral("cell"));
    SkeletalModel numbered(&third, QString());
    cellA.setPosition(QVector3D(1, 0, 0), false);
    cellB.setPosition(QVector3D(2, 0, 0), false);
    numbered.setPosition(QVector3D(3, 0, 0), false);

    exportModels(path(QStringLiteral("out")), {&cellA, &cellB, &numbered});
    QDir out(path(QStringLiteral("out")));
    EXPECT_EQ(out.entryList(QDir::Files, QDir::Name),
              QStringList({"0003.model.json", "cell-2.json", "cell.json", "scene.json"}));
    // Without the separator handled, the scene document would land beside the folder as
    // "outscene.json".
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("outscene.json"))));

    const QList<SkeletalModel*> read = loadScene(QStringLiteral("out/scene.json"));
    ASSERT_EQ(read.size(), 3);
    // Models are matched by x position, because the order of the scene's models is not asserted.
    QMap<float, QString> namesByX;
    for (SkeletalModel* model : read) {
        ASSERT_NE(model->getSkeleton(), nullptr);
        namesByX.insert(model->getPosition().x(), model->getName());
    }
    EXPECT_EQ(namesByX.value(3.0f), QStringLiteral("0003.model.json"));
    EXPECT_EQ(QSet<QString>({namesByX.value(1.0f), namesByX.value(2.0f)}), QSet<QString>({"cell.json", "cell-2.json"}));
}

// A name already ending in ".json" is kept, while "outer" gets ".json" appended. The listed
// self-reference must not make the export recurse.
TEST_F(ModelJsonTest, ModelTreeWritesSubModelsFirst)
{
    SkeletalModel outer(nullptr, QStringLiteral("outer"));
    SkeletalModel inner(nullptr, QStringLiteral("inner.model.json"));
    ModelingRule rule(QString(), QStringLiteral("inner.model.json"), 0);
    outer.addChild(&rule, &inner);
    // A model listed below itself must not loop.
    outer.addSubelement(&outer);
    exportModelTree(path(QStringLiteral("tree")), &outer);
    EXPECT_EQ(QDir(path(QStringLiteral("tree"))).entryList(QDir::Files, QDir::Name),
              QStringList({"inner.model.json", "outer.json"}));
    // A null root is accepted; the test only requires that the call returns.
    exportModelTree(path(QStringLiteral("tree")), nullptr);
}

// The plan names, without writing, exactly the files the export writes (two models of one name,
// a sub-model, a model refused for its name), and among them the ones the folder already holds.
TEST_F(ModelJsonTest, PlanNamesTheFilesTheExportWritesAndThoseItReplaces)
{
    SkeletalModel cellA(nullptr, QStringLiteral("cell"));
    SkeletalModel cellB(nullptr, QStringLiteral("cell"));
    SkeletalModel outer(nullptr, QStringLiteral("outer.model.json"));
    SkeletalModel inner(nullptr, QStringLiteral("inner.model.json"));
    SkeletalModel escaping(nullptr, QStringLiteral("../escape"));
    ModelingRule rule(QString(), QStringLiteral("inner.model.json"), 0);
    outer.addRule(&rule);
    outer.addChild(&rule, &inner);
    const QSet<SkeletalModel*> exported{&cellA, &cellB, &outer, &escaping};
    write(QStringLiteral("out/cell.json"), "the user's cell");
    write(QStringLiteral("out/scene.json"), "the user's scene");
    write(QStringLiteral("out/notes.txt"), "not the export's");

    // Files of the export that are already in the folder are listed, but "notes.txt" is not. The
    // rules gathered are those of the exported models, here the rule of outer.
    const ModelExportPlan plan(exported);
    EXPECT_EQ(QStringList({"cell.json", "scene.json"}), plan.existingIn(path(QStringLiteral("out"))));
    EXPECT_EQ(QStringList{"../escape"}, plan.refusedNames());
    EXPECT_EQ(QSet<ModelingRule*>{&rule}, plan.rules());
    // The planned files plus the unrelated "notes.txt" must equal the folder after the export.
    // Four model files are written: cell, cell-2, outer and inner, with "../escape" refused.
    QStringList planned{ModelExportPlan::sceneFileName(), QStringLiteral("notes.txt")};
    for (const ModelExportPlan::ModelFile& document : plan.modelFiles())
        planned.append(document.fileName);
    planned.sort();

    const ModelExport written = exportModels(path(QStringLiteral("out")), exported);
    EXPECT_EQ(planned, QDir(path(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name));
    EXPECT_EQ(QStringList({"cell.json", "scene.json"}), written.replaced);
    EXPECT_EQ(4, written.modelFiles);
    EXPECT_TRUE(written.complete);
    // After the export, all five written files already exist, so a second plan lists every one of
    // them.
    EXPECT_EQ(QStringList({"cell-2.json", "cell.json", "inner.model.json", "outer.model.json", "scene.json"}),
              ModelExportPlan(exported).existingIn(path(QStringLiteral("out"))));
}

// The scene document is written after the models: a model named "scene" used to get its file and
// lose it to the scene document in the same export.
TEST_F(ModelJsonTest, AModelNamedLikeTheSceneDocumentGetsAFileOfItsOwn)
{
    // The model named "scene" moves to "scene-2.json" and keeps "scene" as its Name. "scene.json"
    // holds the scene document with SubModels.
    SkeletalModel named(nullptr, QStringLiteral("scene"));
    const ModelExport written = exportModels(path(QStringLiteral("out")), {&named});
    EXPECT_EQ(1, written.modelFiles);
    EXPECT_EQ(QStringList({"scene-2.json", "scene.json"}),
              QDir(path(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name));
    EXPECT_EQ(QStringLiteral("scene"), readObject(QStringLiteral("out/scene-2.json")).value("Name").toString());
    EXPECT_TRUE(readObject(QStringLiteral("out/scene.json")).contains("SubModels"));
}

TEST_F(ModelJsonTest, SceneEntriesWithoutPositionOrLeavingTheFolder)
{
    write(QStringLiteral("scene/a.model.json"),
          R"({"Skeleton": {"Name": "LineSkeleton", "Translation": {"X": 5, "Y": 5, "Z": 5}}})");
    write(QStringLiteral("outside.model.json"), R"({"Skeleton": {"Name": "LineSkeleton"}})");
    // Only the first entry names a file inside the scene folder that exists. The others leave the
    // folder, go into a subfolder, name an absent file or are not an object, and are all dropped.
    write(QStringLiteral("scene/scene.json"),
          R"({"SubModels": [{"Name": "a.model.json"},
                            {"Name": "../outside.model.json", "Position": {"X": 1, "Y": 1, "Z": 1}},
                            {"Name": "sub/a.model.json"}, {"Name": "..\\outside.model.json"},
                            {"Name": "absent.json"}, 3]})");
    MessageCapture capture;
    const QList<SkeletalModel*> read = loadScene(QStringLiteral("scene/scene.json"));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0]->getName(), QStringLiteral("a.model.json"));
    // An entry without Position places the model at the origin, even though the model's own
    // document has a translation of (5,5,5).
    EXPECT_EQ(read[0]->getPosition(), QVector3D(0, 0, 0));
    EXPECT_GE(capture.texts().size(), 4);
}

// Names that leave the folder ("../escape") or contain a backslash are refused with one message
// each. Nothing is written above the folder, and the scene lists only "fine.json".
TEST_F(ModelJsonTest, ModelNamesLeavingTheFolderAreNotExported)
{
    SkeletalModel escaping(nullptr, QStringLiteral("../escape"));
    SkeletalModel slashed(nullptr, QStringLiteral("a\\b"));
    SkeletalModel fine(nullptr, QStringLiteral("fine"));
    MessageCapture capture;
    exportModels(path(QStringLiteral("out")), {&escaping, &slashed, &fine});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("escape.json"))));
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name),
              QStringList({"fine.json", "scene.json"}));
    const QJsonArray entries = readObject(QStringLiteral("out/scene.json")).value(QStringLiteral("SubModels")).toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).toObject().value(QStringLiteral("Name")).toString(), QStringLiteral("fine.json"));
    EXPECT_EQ(capture.texts().size(), 2);
}

} // namespace
