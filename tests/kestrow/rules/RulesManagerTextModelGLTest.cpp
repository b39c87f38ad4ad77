// The text model, the point exports and the model exports of the rules manager, over a real
// protein renderer and an element library.
#include "RulesCommandsGLFixture.h"

#include "modeling/skeletons/spatial/IcosaSkeleton.h"
#include "panels/SceneRuleElementItem.h"
#include "panels/SceneRuleElementsModel.h"
#include "rules/TextModelReader.h"
#include "support/AllocationCeiling.h"
#include "support/FailingSaveTarget.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/UnwrittenFifo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// Normalising first makes the dot product the cosine of half the angle between the two rotations.
// q and -q give -1, which abs turns into 1, and identical rotations give 1.
bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    // q and -q are the same rotation; six printed digits leave about 1e-6 of error.
    return std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 1.0f - 1e-5f;
}

Command action(const QString& key, const QVariant& value)
{
    // Builds the command that processCommand dispatches: an "action" in "modeling", with the given
    // key and value. A null QVariant value is used below as a bare key with no path.
    return Command(nullptr, QStringLiteral("action"), QStringLiteral("modeling"), key, value);
}

class RulesManagerTextModelGLTest : public RulesLibraryGLTest
{
protected:
    // A placed instance: its name, position and rotation in the renderer.
    struct Placed
    {
        QString name;
        QVector3D position;
        QQuaternion rotation;
    };

    // The instances under the model, ordered by x.
    QList<Placed> placedUnder(SkeletalModel* model) const
    {
        // The rotation is read from the renderer by the element's id, because the element holds
        // only the position. Sorting by x gives an order the tests can compare with expected lists
        // sorted the same way, which needs distinct x values.
        QList<Placed> placed;
        for (SceneRuleElement* element : model->getSubelements())
            placed.append({element->getName(), element->getPosition(),
                           renderer->getProteinInstanceRotation(element->getId())});
        std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.position.x() < b.position.x();
        });
        return placed;
    }

    // Looks the model up by name; loaded models are named after their file.
    SkeletalModel* modelNamed(const QString& name) const { return manager->getModelByName(name); }
};

} // namespace

TEST_F(RulesManagerTextModelGLTest, SavedModelLoadsBackAsANewModelNamedAfterTheFile)
{
    ASSERT_NE(manager->getReferenceElement("1ABC"), nullptr);
    ASSERT_NE(manager->getReferenceElement("2DEF"), nullptr);
    const QList<Placed> written = {
        {"2DEF", QVector3D(-0.02f, 0.001f, 0.5f), QQuaternion::fromAxisAndAngle(1, 0, 0, 33)},
        {"1ABC", QVector3D(0.01f, 0.02f, 0.03f), QQuaternion::fromAxisAndAngle(0, 1, 1, 120)},
        {"1ABC", QVector3D(0.04f, -1e-5f, 0.0f), QQuaternion()},
    };
    QList<SceneRuleElement*> originals;
    for (const Placed& placed : written) {
        // Each instance is a clone of the library reference, registered as a new instance. The
        // rotation is set on the renderer afterwards, because it is addressed by the id that
        // registration gives.
        SceneRuleElement* element = manager->getReferenceElement(placed.name)->clone();
        element->setPosition(placed.position, false);
        manager->registerElement(element, false, nullptr);
        renderer->setProteinInstanceRotation(element->getId(), placed.rotation, false);
        originals.append(element);
    }

    manager->processCommand(action("saveModel", files->path("run.1.txt")));
    const QList<QByteArray> lines = read("run.1.txt").split('\n');
    // Five entries: the header, three instance lines, and the empty piece after the final newline.
    ASSERT_EQ(lines.size(), 5) << read("run.1.txt").toStdString();
    EXPECT_EQ(lines[0], QByteArray("#scale: 0.001"));
    // 1ABC sorts before 2DEF, so both 1ABC lines come first even though a 2DEF instance was made
    // first.
    EXPECT_TRUE(lines[1].startsWith("1ABC ") && lines[2].startsWith("1ABC ") && lines[3].startsWith("2DEF "))
        << "sorted by protein type";
    EXPECT_EQ(lines[4], QByteArray());

    SceneRuleElementsModel* tree = manager->getHierarchyModel();
    MessageCapture capture;
    manager->processCommand(action("loadModel", files->path("run.1.txt")));

    // "run.1.txt" gives the model "run", the file name up to its first dot.
    SkeletalModel* model = modelNamed("run");
    ASSERT_NE(model, nullptr);
    SceneRuleElementItem* row = tree->getItem(model);
    ASSERT_NE(row, nullptr);
    bool hasPlaceholder = false;
    for (int i = 0; i < row->rowCount(); ++i)
        hasPlaceholder = hasPlaceholder || row->child(i)->text() == SceneRuleElementItem::placeholderText;
    EXPECT_TRUE(hasPlaceholder) << "the model's row offers to expand";
    EXPECT_EQ(model->getFilePath(), files->path("run.1.txt"));
    const QList<Placed> loaded = placedUnder(model);
    ASSERT_EQ(loaded.size(), written.size());
    QList<Placed> expected = written;
    std::sort(expected.begin(), expected.end(), [](const Placed& a, const Placed& b) {
        return a.position.x() < b.position.x();
    });
    for (int i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i].name, expected[i].name);
        EXPECT_LT((loaded[i].position - expected[i].position).length(), 1e-6f);
        EXPECT_TRUE(sameRotation(loaded[i].rotation, expected[i].rotation));
    }
    // Loading adds new instances under a new model; the instances that were saved stay registered
    // beside them.
    for (SceneRuleElement* original : originals)
        EXPECT_TRUE(isRegistered(original));
    for (SceneRuleElement* element : model->getSubelements()) {
        EXPECT_TRUE(isRegistered(element));
        // Each loaded instance here carries placement index -1.
        EXPECT_EQ(element->getPlacementIndex(), -1);
    }
    // The log gives a count per ingredient, 2 of 1ABC and 1 of 2DEF, and an atom total for the
    // file.
    EXPECT_TRUE(capture.contains("1ABC: 2"));
    EXPECT_TRUE(capture.contains("2DEF: 1"));
    EXPECT_TRUE(capture.contains(" atoms in file: 11"));
}

// The last field of a line, the index the placing rule gave the instance, is loaded with it: a
// model saved, loaded in place of its instances and saved again gives the same file.
TEST_F(RulesManagerTextModelGLTest, SavedLoadedAndSavedAgainGivesTheSameFile)
{
    // Each case gives the placement index of each instance, including -1 and 2147483647, the
    // largest int, to check that the last field survives a round trip.
    const struct
    {
        const char* name;
        QList<int> placementIndices;
    } cases[] = {
        {"placed by rules", {0, 1, 2}},
        {"placed and not placed", {-1, 7, 0}},
        {"large indices", {2147483647, 40000, 12}},
    };
    const QList<Placed> scene = {
        {"2DEF", QVector3D(-0.02f, 0.001f, 0.5f), QQuaternion::fromAxisAndAngle(1, 0, 0, 33)},
        {"1ABC", QVector3D(0.01f, 0.02f, 0.03f), QQuaternion::fromAxisAndAngle(0, 1, 1, 120)},
        {"1ABC", QVector3D(0.04f, -1e-5f, 0.0f), QQuaternion()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSet<SceneRuleElement*> originals;
        for (int i = 0; i < scene.size(); ++i) {
            SceneRuleElement* element = manager->getReferenceElement(scene[i].name)->clone();
            element->setPosition(scene[i].position, false);
            element->setPlacementIndex(c.placementIndices[i]);
            manager->registerElement(element, false, nullptr);
            renderer->setProteinInstanceRotation(element->getId(), scene[i].rotation, false);
            originals.insert(element);
        }
        // File names are keyed by the first index, for example "-1-first.txt", so that each case
        // writes its own files and its own model.
        const QString first = QStringLiteral("%1-first.txt").arg(c.placementIndices.first());
        const QString second = QStringLiteral("%1-second.txt").arg(c.placementIndices.first());
        manager->processCommand(action("saveModel", files->path(first)));
        // The originals are removed before loading, so the second save writes only the loaded
        // instances; otherwise it would hold six lines.
        manager->removeElements(originals);
        manager->processCommand(action("loadModel", files->path(first)));
        manager->processCommand(action("saveModel", files->path(second)));

        // Four newlines: the header and three instance lines.
        ASSERT_EQ(read(first).count('\n'), 4) << read(first).toStdString();
        EXPECT_EQ(read(first).toStdString(), read(second).toStdString());
        SkeletalModel* loaded = modelNamed(QFileInfo(first).baseName());
        ASSERT_NE(loaded, nullptr);
        // The loaded instances are removed, so the next case's saves see only its own instances.
        manager->removeElements(loaded->getSubelements());
    }
}

// Far positions are saved with the digits that tell them apart, and load back as the instances
// had them: six digits used to save a shell at x = 17,000 at one x.
TEST_F(RulesManagerTextModelGLTest, FarPositionsLoadBackAsSaved)
{
    // 17000.01 and 17000.02 differ only past six significant digits. 2.5e-40 is a subnormal float
    // and 3e7 + 2 needs all eight digits. Each must be written with enough digits to read back as
    // the same float.
    const QList<Placed> scene = {
        {"1ABC", QVector3D(17000.01f, 1e-7f, -0.012345679f), QQuaternion::fromAxisAndAngle(0, 1, 1, 120)},
        {"1ABC", QVector3D(17000.02f, 2.5e-40f, 0.5f), QQuaternion::fromAxisAndAngle(1, 0, 0, 33)},
        {"1ABC", QVector3D(-123456.7f, -1.15004874e-10f, 3e7f + 2.0f), QQuaternion()},
        {"2DEF", QVector3D(1000000.0625f, -999999.9375f, 1000000.0f), QQuaternion(0.70710677f, 0, -0.70710677f, 0)},
    };
    QSet<SceneRuleElement*> originals;
    for (const Placed& placed : scene) {
        SceneRuleElement* element = manager->getReferenceElement(placed.name)->clone();
        element->setPosition(placed.position, false);
        manager->registerElement(element, false, nullptr);
        renderer->setProteinInstanceRotation(element->getId(), placed.rotation, false);
        originals.insert(element);
    }
    manager->processCommand(action("saveModel", files->path("far.txt")));
    manager->removeElements(originals);
    manager->processCommand(action("loadModel", files->path("far.txt")));

    SkeletalModel* model = modelNamed("far");
    ASSERT_NE(model, nullptr);
    const QList<Placed> loaded = placedUnder(model);
    ASSERT_EQ(loaded.size(), scene.size()) << read("far.txt").toStdString();
    QList<Placed> expected = scene;
    std::sort(expected.begin(), expected.end(), [](const Placed& a, const Placed& b) {
        return a.position.x() < b.position.x();
    });
    for (int i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i].name, expected[i].name);
        // Exact equality, not a tolerance: every float must read back bit for bit.
        EXPECT_EQ(loaded[i].position, expected[i].position);
        EXPECT_EQ(loaded[i].rotation, expected[i].rotation);
    }
    manager->processCommand(action("saveModel", files->path("far-again.txt")));
    // Saving the loaded model again must give the same file, so the saved form is stable after one
    // round trip.
    EXPECT_EQ(read("far-again.txt").toStdString(), read("far.txt").toStdString());
}

// A model saved when every number had six digits loads and saves as the same bytes.
TEST_F(RulesManagerTextModelGLTest, SixDigitFileLoadsAndSavesByteForByte)
{
    // Short forms such as 0.0123457 and 1e+06 must be written again as they stand, not expanded
    // into longer digit strings that read back as the same float.
    const QByteArray sixDigits = "#scale: 0.001\n"
                                 "1ABC 0.0123457 -0.25 1e-05 0.707107 0 0.707107 0 3\n"
                                 "1ABC 17000 -123457 1e+06 0.353553 -0.612372 0.5 0.5 -1\n"
                                 "1ABC -1.17549e-38 3.40282e+38 -0.000123457 1 0 0 0 2147483647\n"
                                 "2DEF 1.23457e+08 -2.5e-07 100 0.965926 0.258819 0 0 0\n";
    files->write("old.txt", sixDigits);
    manager->processCommand(action("loadModel", files->path("old.txt")));
    ASSERT_NE(modelNamed("old"), nullptr);
    ASSERT_EQ(modelNamed("old")->getSubelements().size(), 4);
    manager->processCommand(action("saveModel", files->path("old-saved.txt")));
    EXPECT_EQ(read("old-saved.txt").toStdString(), sixDigits.toStdString());
}

TEST_F(RulesManagerTextModelGLTest, SceneOfReferencesOnlyWritesTheHeaderAlone)
{
    // The scene holds only the library references, which are not written, so the file is the
    // header alone.
    manager->processCommand(action("saveModel", "empty.txt"));
    EXPECT_EQ(read("empty.txt"), QByteArray("#scale: 0.001\n"));
}

// "nan" and "inf" read back as no number, so such a line would be lost on loading; it is left out
// with a warning instead, and the finite instances are written as ever.
TEST_F(RulesManagerTextModelGLTest, InstancesWithAPoseThatIsNotFiniteAreNotWritten)
{
    // Three poses are not finite: every coordinate NaN, y infinite, and a NaN quaternion scalar.
    // Only the fourth is written.
    const float nan = std::nanf("");
    const float infinity = HUGE_VALF;
    const struct
    {
        QVector3D position;
        QQuaternion rotation;
    } poses[] = {
        {QVector3D(nan, nan, nan), QQuaternion()},
        {QVector3D(0.01f, infinity, 0), QQuaternion()},
        {QVector3D(0.02f, 0, 0), QQuaternion(nan, 0, 0, 0)},
        {QVector3D(0.03f, 0, 0), QQuaternion()},
    };
    QList<int> ids;
    for (const auto& pose : poses) {
        SceneRuleElement* element = manager->getReferenceElement("1ABC")->clone();
        element->setPosition(pose.position, false);
        manager->registerElement(element, false, nullptr);
        renderer->setProteinInstanceRotation(element->getId(), pose.rotation, false);
        ids.append(element->getId());
    }
    MessageCapture capture;

    manager->processCommand(action("saveModel", "run.txt"));

    // The one finite instance is written as position, quaternion scalar first (1 0 0 0 for the
    // identity), then placement index -1.
    EXPECT_EQ(read("run.txt"), QByteArray("#scale: 0.001\n1ABC 0.03 0 0 1 0 0 0 -1\n"));
    // One warning per instance left out, each naming the instance's renderer id.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(capture.contains(
            QStringLiteral("modeling: run.txt: instance %1 of 1ABC has a pose that is not finite and is not written")
                .arg(ids[i])))
            << capture.texts().join('\n').toStdString();
}

TEST_F(RulesManagerTextModelGLTest, LinesWithoutAnIngredientOrFieldsAreSkipped)
{
    files->write("odd.txt", "#scale: 0.001\n"
                            "# a comment\n"
                            "\n"
                            "1ABC 0.01 0 0 1 0 0 0 -1\n"
                            " #indented 1 2 3 4 5 6 7 8\n"
                            "XXXX 0.02 0 0 1 0 0 0 -1\n"
                            "1abc 0.03 0 0 1 0 0 0 -1\n"
                            "2DEF 0.04 0\n"
                            "2DEF 0.05 0 0 1 0 0 0 7\n");
    MessageCapture capture;
    manager->processCommand(action("loadModel", "odd.txt"));

    SkeletalModel* model = modelNamed("odd");
    ASSERT_NE(model, nullptr);
    const QList<Placed> loaded = placedUnder(model);
    ASSERT_EQ(loaded.size(), 2);
    // Only the 1ABC line at 0.01 and the full 2DEF line at 0.05 make instances.
    EXPECT_EQ(loaded[0].position, QVector3D(0.01f, 0, 0));
    EXPECT_EQ(loaded[1].position, QVector3D(0.05f, 0, 0));
    EXPECT_TRUE(capture.contains("odd.txt:8: expected 9 fields, found 3; line skipped"));
    EXPECT_TRUE(capture.contains("odd.txt: 3 lines name no ingredient of the library; they are skipped"));
}

TEST_F(RulesManagerTextModelGLTest, FilesThatCannotBeOpenedChangeNothing)
{
    const int instances = renderer->getInstancesCount();
    const int models = manager->getRegisteredModels().size();
    MessageCapture capture;

    manager->processCommand(action("loadModel", "missing.txt"));
    manager->processCommand(action("saveModel", "missing-folder/model.txt"));
    // Each of the five keys is sent with a null value, which gives no path.
    for (const char* key : {"loadModel", "saveModel", "exportBps", "exportRna", "exportModel"})
        manager->processCommand(action(key, QVariant()));

    EXPECT_EQ(renderer->getInstancesCount(), instances);
    EXPECT_EQ(manager->getRegisteredModels().size(), models);
    EXPECT_FALSE(QFileInfo::exists("missing-folder"));
    EXPECT_TRUE(QDir().entryList(QDir::Files).isEmpty()) << "bare keys write nothing into the working directory";
    // Seven messages: the missing file, the missing folder, and one for each of the five bare
    // keys.
    EXPECT_EQ(capture.texts().size(), 7) << capture.texts().join("|").toStdString();
}

// /dev/zero reports a size of 0 and never ends, and opening a FIFO waits for a writer: both used
// to hold the program (the first until memory gave out). Should a read start after all, the
// ceiling turns the endless read into a failed allocation and the FIFO is released after a while.
TEST_F(RulesManagerTextModelGLTest, PathsThatNeverEndAreRefusedAtOnce)
{
    const UnwrittenFifo fifo(QStringLiteral("pipe.txt"));
    // Without a FIFO the test cannot run and is skipped, not failed.
    if (!fifo.isMade())
        GTEST_SKIP() << "no FIFO can be made here";
    const int instances = renderer->getInstancesCount();
    const int models = manager->getRegisteredModels().size();
    for (const QString& path : {QStringLiteral("/dev/zero"), fifo.path()}) {
        SCOPED_TRACE(path.toStdString());
        MessageCapture capture;
        {
            // Caps allocation at 256 MiB while the load runs, and lifts the cap at the end of the
            // block.
            const AllocationCeiling ceiling(256LL << 20);
            manager->processCommand(action("loadModel", path));
        }
        EXPECT_EQ(renderer->getInstancesCount(), instances);
        EXPECT_EQ(manager->getRegisteredModels().size(), models);
        // Each path gives exactly one message, the refusal, and nothing is added.
        EXPECT_EQ(capture.texts(), QStringList{QStringLiteral("modeling: cannot read the model %1: it is not a regular "
                                                              "file (a device or a pipe)")
                                                   .arg(path)});
    }
}

// A failed model save names the system's reason: the user can free space or choose another place.
// When the disk filled up during the save, the reason used to be "Unknown error".
TEST_F(RulesManagerTextModelGLTest, FailedSaveSaysWhy)
{
    const struct
    {
        SaveFailure failure;
        const char* reason;
    } cases[] = {
        {SaveFailure::FullDevice, "No space left on device"},
        {SaveFailure::DiskFillsUp, "File too large"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(saveFailureName(row.failure));
        // Each failure gets its own file under "out", named after the failure.
        const FailingSaveTarget target(row.failure, files->path(QStringLiteral("out/%1.txt").arg(saveFailureName(row.failure))));
        if (!target.unavailable().isEmpty())
            GTEST_SKIP() << target.unavailable().toStdString();
        MessageCapture capture;
        target.runSave([this](const QString& path) {
            manager->processCommand(action("saveModel", path));
            return true;
        });
        // After the failed save the target must report itself intact, and the only message must
        // give the path and the system's reason text.
        EXPECT_TRUE(target.leftIntact());
        EXPECT_EQ(capture.texts(),
                  QStringList{QStringLiteral("Cannot save the model to %1: %2").arg(target.path(), row.reason)});
    }
}

// A file that gives no instance of a library ingredient still becomes a model, an empty one, and
// the log says why it is empty.
TEST_F(RulesManagerTextModelGLTest, FilesWithoutAnInstanceAddAnEmptyModel)
{
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"header only", "#scale: 0.001\n"},
        {"unknown names only", "XXXX 0.02 0 0 1 0 0 0 -1\nYYYY 0.03 0 0 1 0 0 0 -1\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // "unknown names only" becomes "bad-unknown-names-only", which is used both as the file
        // name and as the expected model name.
        const QString name = QString("bad-%1").arg(row.name).replace(' ', '-');
        files->write(name + ".txt", row.text);
        const int instances = renderer->getInstancesCount();
        const int models = manager->getRegisteredModels().size();
        MessageCapture capture;
        manager->processCommand(action("loadModel", name + ".txt"));
        EXPECT_EQ(renderer->getInstancesCount(), instances);
        // Exactly one model is added even though no instance is.
        EXPECT_EQ(manager->getRegisteredModels().size(), models + 1);
        SkeletalModel* model = modelNamed(name);
        ASSERT_NE(model, nullptr);
        // The model's protein-instance children contain only the model itself.
        EXPECT_EQ((QSet<SceneRuleElement*>{model}), model->getChildren(SceneRuleElement::proteinInstanceType))
            << "the model holds nothing but itself";
        EXPECT_TRUE(capture.contains(
            QString("modeling: %1.txt holds no instance of a library ingredient; the model added is empty").arg(name)))
            << capture.texts().join("|").toStdString();
    }
}

// A file that is not read as a text model (a picture, a file of broken lines, one above the size
// bound) adds nothing, not even an empty model, and says so in one warning naming the file.
TEST_F(RulesManagerTextModelGLTest, FilesThatAreNoTextModelAddNothingAndWarnOnce)
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 3 % 256));
    }
    ASSERT_TRUE(image.save(files->path("picture.png")));
    files->write("broken.txt", "1ABC 0.01 0\n1ABC nan 0 0 1 0 0 0 -1\n");
    files->write("binary.txt", QByteArray("\x00\x01\xfe\xff\n\x7f", 6));
    {
        QFile huge(files->path("huge.txt"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("1ABC 0.01 0 0 1 0 0 0 -1\n");
        // The file is made one byte larger than the bound. The refusal expected is the one about
        // size, not about binary data, so the size must be checked before the content is scanned.
        ASSERT_TRUE(huge.resize(TextModelReader::maxFileBytes + 1));
    }
    const struct {
        const char* file;
        QString expectedAfterPath;
    } cases[] = {
        {"picture.png", ": binary data (a zero byte at offset 8), no text model; not read"},
        {"broken.txt", ": 2 of 2 lines are not model lines (%1:1: expected 9 fields, found 3); not read"},
        {"binary.txt", ": binary data (a zero byte at offset 0), no text model; not read"},
        {"huge.txt", QStringLiteral(": %2 bytes, more than the %3 it may hold; not read")
                         .arg(TextModelReader::maxFileBytes + 1)
                         .arg(TextModelReader::maxFileBytes)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        const QString path = files->path(row.file);
        const int instances = renderer->getInstancesCount();
        const int models = manager->getRegisteredModels().size();
        MessageCapture capture;
        manager->processCommand(action("loadModel", path));
        EXPECT_EQ(renderer->getInstancesCount(), instances);
        EXPECT_EQ(manager->getRegisteredModels().size(), models);
        EXPECT_FALSE(manager->hasUnsavedChanges());
        // Only the broken.txt text holds %1, which stands for the path in its line citation.
        EXPECT_EQ(capture.texts(), QStringList{path + QString(row.expectedAfterPath).replace("%1", path)});
        // Exactly one warning names the file.
        EXPECT_EQ(capture.countContaining(QtWarningMsg, path), 1);
    }
}

TEST_F(RulesManagerTextModelGLTest, BasePairExportWritesTheUnparkedInstancesOfTheFirstTypeNamedBP)
{
    // Types 4 and 5 are both named "BP", and only type 4, the first of them, is exported. The name
    // match is case-sensitive, so type 6, "bp", is not.
    manager->setTypeNames({{0, "1ABC"}, {1, "2DEF"}, {4, "BP"}, {5, "BP"}, {6, "bp"}});
    registerProtein("BP", QVector3D(100, 100, 100), 4);
    registerProtein("BP", QVector3D(89.9f, 1, 2), 4);
    registerProtein("BP", QVector3D(0.5f, -1e-05f, 3), 4);
    registerProtein("BP", QVector3D(90, 0, 0), 4);
    registerProtein("BP", QVector3D(7, 7, 7), 5);
    registerProtein("bp", QVector3D(8, 8, 8), 6);

    manager->processCommand(action("exportBps", "bps.txt"));

    const QList<QByteArray> lines = read("bps.txt").split('\n');
    // The parked reference is left out by what it is: placed instances far out are written.
    EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()),
              QSet<QByteArray>({"89.9 1 2", "0.5 -1e-05 3", "90 0 0", ""}));
    // Four entries, so the set comparison above hides no duplicate line.
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(RulesManagerTextModelGLTest, PointExportsWithoutPointsLeaveAnEmptyFile)
{
    files->write("bps.txt", "older content\n");
    // The only type is named "bp", not "BP", so no base pair is found.
    registerProtein("bp", QVector3D(8, 8, 8), 0);
    manager->setTypeNames({{0, "bp"}});

    manager->processCommand(action("exportBps", "bps.txt"));
    manager->processCommand(action("exportRna", "rna.txt"));

    EXPECT_TRUE(QFileInfo::exists("bps.txt") && QFileInfo::exists("rna.txt"));
    // The export writes even with no points, so the older content must be replaced by an empty
    // file.
    EXPECT_EQ(read("bps.txt"), QByteArray());
    EXPECT_EQ(read("rna.txt"), QByteArray());

    manager->setRnaPoints({QVector3D(1, 2, 3), QVector3D(-0.25f, 0, 1e6f)});
    manager->processCommand(action("exportRna", "rna.txt"));
    // The points are written one per line, with 1e6 printed as 1e+06.
    EXPECT_EQ(read("rna.txt"), QByteArray("1 2 3\n-0.25 0 1e+06\n"));
}

TEST_F(RulesManagerTextModelGLTest, TimestampedExportWritesOneSkeletonFilePerModel)
{
    for (float x : {0.0f, 0.2f}) {
        auto* skeleton = new IcosaSkeleton();
        skeleton->setPosition(QVector3D(x, 0, 0));
        skeleton->update();
        // Both models have one name: the files are told apart by the model.
        manager->registerElement(new SkeletalModel(skeleton, "cell"), false, nullptr);
    }
    // A model without a skeleton writes no skeleton file.
    manager->registerElement(new SkeletalModel(nullptr, "without skeleton"), false, nullptr);
    registerPlacedProtein("1ABC", QVector3D(0.01f, 0, 0), 0);

    manager->exportTimestampedModel();

    const QDir exports("data/models/exports");
    const QStringList skeletons = exports.entryList({"*_skeleton_*.obj"}, QDir::Files);
    const QStringList textModels = exports.entryList({"*_model.txt"}, QDir::Files);
    // Two skeleton files for the two skeletal models. Their contents differ because the skeletons
    // sit at different x values, even though both models share a name.
    ASSERT_EQ(skeletons.size(), 2);
    ASSERT_EQ(textModels.size(), 1);
    EXPECT_NE(read(exports.filePath(skeletons[0])), read(exports.filePath(skeletons[1])));
    // The text model holds the header and the single placed instance; the references are not
    // written.
    EXPECT_EQ(read(exports.filePath(textModels[0])).count('\n'), 2);
}

TEST_F(RulesManagerTextModelGLTest, ModelExportJoinsTheFolderAsAPath)
{
    registerLineModel(QVector3D(0, 0, 0), QVector3D(0.1f, 0, 0), "cell");

    manager->processCommand(action("exportModel", "out"));

    EXPECT_TRUE(QFileInfo::exists("out/scene.json"));
    EXPECT_TRUE(QFileInfo::exists("out/cell.json"));
    // The folder and the file name are joined with a separator, not pasted together.
    EXPECT_FALSE(QFileInfo::exists("outscene.json"));
}

namespace {

// Three lines of library ingredients (7,680 bytes at 2,560 bytes an instance) and one of a name
// the library does not know, which makes no instance and costs nothing.
const QByteArray threeInstances = "#scale: 0.001\n"
                                  "1ABC 0.01 0 0 1 0 0 0 -1\n"
                                  "2DEF 0.02 0 0 1 0 0 0 -1\n"
                                  "XXXX 0.03 0 0 1 0 0 0 -1\n"
                                  "1ABC 0.04 0 0 1 0 0 0 -1\n";

struct FreeMemoryCase
{
    const char* name;
    qint64 freeBytes;
    // What follows "modeling: <path>: " in the one log line of a refusal; empty when the model loads.
    const char* refusal;
};

// Gives gtest the case name to print for each parameter.
void PrintTo(const FreeMemoryCase& row, std::ostream* out)
{
    *out << row.name;
}

// Three known lines at 2,560 bytes each need 7,680 bytes. 10 KiB free gives a half of 5,120, which
// is too little. 15,358 bytes free gives 7,679, one byte short, shown rounded as 7 of 15 KiB.
// 15,360 gives exactly 7,680, which passes because the need must be more than the half to be
// refused. 0 means nothing is known, and the load is not checked.
const FreeMemoryCase freeMemoryCases[] = {
    {"far too little", 10 << 10, "3 instances would take about 8 KiB, more than 5 KiB, half of the 10 KiB of memory free"},
    {"half is one byte short", 2 * 7680 - 2, "3 instances would take about 8 KiB, more than 7 KiB, half of the 15 KiB of memory free"},
    {"half is just enough", 2 * 7680, ""},
    {"nothing known of the machine", 0, ""},
};

class RulesManagerLoadMemoryGLTest : public RulesManagerTextModelGLTest,
                                     public ::testing::WithParamInterface<FreeMemoryCase>
{
};

} // namespace

// A text model whose instances would take more than half of the memory free is refused before a
// single instance or the model is made. The load used to make instance after instance until an
// allocation failed: a file of 8,388,480 lines grew the program past 6 GB within 30 seconds.
TEST_P(RulesManagerLoadMemoryGLTest, ModelsBeyondHalfOfTheFreeMemoryAreRefusedBeforeAnythingIsMade)
{
    const FreeMemoryCase& row = GetParam();
    files->write("three.txt", threeInstances);
    const qint64 freeBytes = row.freeBytes;
    // The probe replaces the manager's memory reading with the case's fixed value.
    manager->setFreeMemoryProbe([freeBytes] { return freeBytes; });
    const int instances = renderer->getInstancesCount();
    const int models = manager->getRegisteredModels().size();
    // The tree's row count is recorded to show later that a refusal adds no row.
    const int treeRows = manager->getHierarchyModel()->rowCount();
    MessageCapture capture;

    manager->processCommand(action("loadModel", files->path("three.txt")));

    const QString refusal = QString::fromUtf8(row.refusal);
    if (refusal.isEmpty()) {
        // Three instances are added; the XXXX line adds none.
        EXPECT_EQ(renderer->getInstancesCount(), instances + 3);
        ASSERT_NE(modelNamed("three"), nullptr);
        EXPECT_EQ(placedUnder(modelNamed("three")).size(), 3);
        EXPECT_EQ(capture.countContaining(QtWarningMsg, "memory free"), 0);
        return;
    }
    EXPECT_EQ(renderer->getInstancesCount(), instances);
    EXPECT_EQ(manager->getRegisteredModels().size(), models);
    EXPECT_EQ(modelNamed("three"), nullptr);
    EXPECT_EQ(manager->getHierarchyModel()->rowCount(), treeRows);
    EXPECT_FALSE(manager->hasUnsavedChanges());
    EXPECT_EQ(capture.texts(),
              QStringList{QStringLiteral("modeling: %1: %2; not loaded").arg(files->path("three.txt"), refusal)});
}

// Saving warns, while the scene is still there, of a file that Load Model would refuse by the same rule.
TEST_P(RulesManagerLoadMemoryGLTest, SavingWarnsOfAModelThatLoadModelWouldRefuse)
{
    const FreeMemoryCase& row = GetParam();
    registerPlacedProtein("1ABC", QVector3D(0.01f, 0, 0), 0);
    registerPlacedProtein("2DEF", QVector3D(0.02f, 0, 0), 1);
    registerPlacedProtein("1ABC", QVector3D(0.04f, 0, 0), 0);
    const qint64 freeBytes = row.freeBytes;
    manager->setFreeMemoryProbe([freeBytes] { return freeBytes; });
    MessageCapture capture;

    manager->processCommand(action("saveModel", "three.txt"));

    // Four newlines, a header and three instances: the save goes ahead whatever the warning.
    ASSERT_EQ(read("three.txt").count('\n'), 4) << "the model is saved all the same";
    const QString refusal = QString::fromUtf8(row.refusal);
    QStringList warnings;
    for (const MessageCapture::Message& message : capture.messages()) {
        if (message.type == QtWarningMsg)
            warnings << message.text;
    }
    if (refusal.isEmpty())
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    else
        EXPECT_EQ(warnings, QStringList{QStringLiteral("modeling: three.txt: the model is saved, but Load Model "
                                                       "would refuse it here: %1")
                                            .arg(refusal)});
}

// Both parameterised tests run once for each of the four cases.
INSTANTIATE_TEST_SUITE_P(FreeMemory, RulesManagerLoadMemoryGLTest, ::testing::ValuesIn(freeMemoryCases));

// A load that takes the scene past the instances the renderer draws with all their atoms keeps
// every instance and says which file added what; the old load said nothing of it, and the
// renderer's own warning names neither file nor ingredient. An ingredient of 8,000,000 atoms
// (40,000 sphere batches an instance) brings the room down to a few hundred instances.
TEST_F(RulesManagerTextModelGLTest, LoadsPastTheInstancesDrawnInFullSayWhatTheFileAdded)
{
    // The two ingredients get 3 and 8,000,000 atoms, so the number of instances drawn in full
    // falls between 10 and 1000.
    renderer->proteinAtomCount = {3, 8000000};
    const qint64 drawnInFull = renderer->instancesDrawnInFull();
    ASSERT_GT(drawnInFull, 10);
    ASSERT_LT(drawnInFull, 1000);
    const auto instanceLines = [](int count, const char* name) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += QByteArray(name) + ' ' + QByteArray::number(0.001 * i) + " 0 0 1 0 0 0 -1\n";
        return text;
    };
    // For example, if 500 are drawn in full and 2 instances exist, room is 498. fits.txt adds 497,
    // reaching 499, and past.txt adds 2, reaching 501, one past the limit.
    const int room = int(drawnInFull) - renderer->getInstancesCount();
    files->write("fits.txt", instanceLines(room - 1, "1ABC"));
    files->write("past.txt", instanceLines(1, "1ABC") + instanceLines(1, "2DEF"));

    MessageCapture capture;
    manager->processCommand(action("loadModel", "fits.txt"));
    // Staying one below the limit gives no warning that names fits.txt.
    EXPECT_EQ(capture.countContaining(QtWarningMsg, "fits.txt"), 0) << capture.texts().join('\n').toStdString();
    manager->processCommand(action("loadModel", "past.txt"));

    // The load past the limit still adds both its instances.
    EXPECT_EQ(renderer->getInstancesCount(), drawnInFull + 1) << "every instance is kept";
    EXPECT_EQ(capture.countContaining(QtWarningMsg, "past.txt"), 1);
    EXPECT_TRUE(capture.contains(QStringLiteral("modeling: past.txt adds 1 of 1ABC, 1 of 2DEF: the scene now holds %1 "
                                                "instances, more than the %2 the renderer draws with all their "
                                                "atoms; when all are that near, the farther ones are left out of the "
                                                "picture")
                                     .arg(drawnInFull + 1)
                                     .arg(drawnInFull)))
        << capture.texts().join('\n').toStdString();
}
