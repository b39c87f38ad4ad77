// The element library over a real protein renderer and rules engine: the library file and its
// reference elements, saving without losing a file that was not read, adding and removing
// ingredients, the model and mesh folders, models that bring the models their rules name, and the
// "library" commands.
#include "kestrow/library/LibraryGLFixture.h"
#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"
#include "modeling/skeletons/Skeleton.h"
#include "modeling/skeletons/spatial/CustomTriangleSkeleton.h"
#include "panels/ElementsLibraryWidget.h"

#include <QComboBox>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

using ElementsLibraryGLTest = LibraryGLFixture;

// Compares two quaternions as rotations: both are normalized and the absolute dot product is
// taken, so q and -q, which turn a vector the same way, count as equal. A tolerance of 1e-5
// absorbs float error from a save and a reload. For example, the identity against itself gives a
// dot product of 1, which passes.
bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    return std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 1.0f - 1e-5f;
}

// Counts only the captured messages of type QtWarningMsg, so debug and info lines written during
// the same call do not change the total.
int warningCount(const MessageCapture& log)
{
    int count = 0;
    for (const MessageCapture::Message& message : log.messages())
        count += message.type == QtWarningMsg ? 1 : 0;
    return count;
}

// Builds three library entries that between them cover the optional fields. Alpha names its
// structure with a ".pdb" ending and sets a colour. Beta sets a rotation, a bounding sphere and
// the type "Lipid". Its rotation members are sin(0.5) on Z and cos(0.5) on S, which by the
// half-angle form is a turn of 1 radian about Z. Gamma sets a colour and the type "Sugar", which
// the tests expect to read back as -1.
QJsonArray threeEntries()
{
    QJsonObject first = libraryEntry("Alpha", "1abc.pdb");
    first.insert("color", jsonVector(0.2f, 0.4f, 0.6f));
    QJsonObject second = libraryEntry("Beta", "2def");
    second.insert("rotation", QJsonObject{{"X", 0.0}, {"Y", 0.0}, {"Z", std::sin(0.5)}, {"S", std::cos(0.5)}});
    second.insert("boundingSphere", QJsonObject{{"X", 1.0}, {"Y", 2.0}, {"Z", 3.0}, {"W", 4.0}});
    second.insert("type", "Lipid");
    QJsonObject third = libraryEntry("Gamma", "3ghi");
    third.insert("color", jsonVector(1.0f, 0.5f, 0.0f));
    third.insert("type", "Sugar");
    return {first, second, third};
}

// ---------------------------------------------------------------------------------------------
// Library file and reference elements

TEST_F(ElementsLibraryGLTest, ThreeEntriesBecomeThreeParkedReferenceInstancesWithTheirTypesAndColours)
{
    // The loaded entries are checked against the reference instances the renderer holds and the
    // reference elements the rules engine holds.
    writeLibrary(threeEntries());
    MessageCapture log;
    library->loadLibrary("modeling-elements-library.json");
    EXPECT_TRUE(log.contains("added: 3 ingredients into the library"));

    const QList<ModelingIngredient*> entries = library->getIngredients();
    ASSERT_EQ(3, entries.size());
    // Reference names are the structure names upper-cased, with any ".pdb" ending dropped; for
    // example "1abc.pdb" gives "1ABC".
    const char* const upperNames[] = {"1ABC", "2DEF", "3GHI"};
    ASSERT_EQ(3, renderer->getInstancesCount());
    for (int id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(id, entries[id]->id);
        EXPECT_EQ(id, entries[id]->ingredient->id);
        // Each reference instance is parked at (100, 100, 100), away from the origin where placed
        // clones go, and its info x holds the ingredient id as a float.
        EXPECT_EQ(QVector4D(100, 100, 100, 0), renderer->getProteinInstancePosition(id));
        EXPECT_EQ(float(id), renderer->getProteinInstanceInfo(id).x());
        SceneRuleElement* reference = rules->getReferenceElement(upperNames[id]);
        ASSERT_NE(nullptr, reference);
        EXPECT_EQ(id, reference->getId());
    }
    // The rules engine's type names map each ingredient id to its upper-cased structure name.
    EXPECT_EQ((QMap<int, QString>{{0, "1ABC"}, {1, "2DEF"}, {2, "3GHI"}}), rules->getTypeNames());

    const std::vector<QVector4D> colors = renderer->getProteinTypeColors();
    ASSERT_GE(colors.size(), 3u);
    // Beta sets no colour, so its slot holds the zero vector, while the other two keep their
    // colours with w = 0.
    EXPECT_EQ(QVector4D(0.2f, 0.4f, 0.6f, 0.0f), colors[0]);
    EXPECT_EQ(QVector4D(0.0f, 0.0f, 0.0f, 0.0f), colors[1]);
    EXPECT_EQ(QVector4D(1.0f, 0.5f, 0.0f, 0.0f), colors[2]);

    // The structure name is kept without the ".pdb" ending, and the path is resolved to an
    // absolute file under data/modeling/pdb.
    EXPECT_EQ("1abc", QString::fromStdString(entries[0]->ingredient->pdb));
    EXPECT_TRUE(QString::fromStdString(entries[0]->ingredient->pdbPath).endsWith("/data/modeling/pdb/1abc.pdb"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(entries[0]->ingredient->pdbPath)).isAbsolute());

    // Alpha sets no rotation and reads as the identity. QQuaternion takes the scalar first, so
    // cos(0.5) goes where the entry's "S" member was.
    EXPECT_TRUE(sameRotation(QQuaternion(), rules->getReferenceElement("1ABC")->getOrientation()));
    EXPECT_TRUE(sameRotation(QQuaternion(float(std::cos(0.5)), 0, 0, float(std::sin(0.5))),
                             rules->getReferenceElement("2DEF")->getOrientation()));
    EXPECT_EQ(QVector4D(1, 2, 3, 4), rules->getReferenceElement("2DEF")->getCustomBoundingSphere());
    EXPECT_EQ(ModelingIngredient::Lipid, entries[1]->type);
    // "Sugar" is not a known type and reads as -1, and an entry without a type reads as Protein.
    EXPECT_EQ(-1, int(entries[2]->type));
    EXPECT_EQ(ModelingIngredient::Protein, entries[0]->type);
}

// Name lookups ignore case. An unknown name gives id -1, and an id past the end gives nullptr
// instead of failing.
TEST_F(ElementsLibraryGLTest, NamesAreFoundIgnoringCase)
{
    writeLibrary(threeEntries());
    library->loadLibrary("modeling-elements-library.json");
    EXPECT_EQ(library->getIngredient(1), library->getIngredientByName("BETA"));
    EXPECT_EQ(2, library->getIngredientId("gamma"));
    EXPECT_EQ(-1, library->getIngredientId("delta"));
    EXPECT_EQ(nullptr, library->getIngredient(7));
}

TEST_F(ElementsLibraryGLTest, SavedLibraryReadsBackWithEveryField)
{
    writeLibrary(threeEntries());
    library->loadLibrary("modeling-elements-library.json");
    // Alpha is switched to RNA before the save, so that a type other than the default has to
    // survive the round trip.
    library->getIngredient(0)->type = ModelingIngredient::RNA;
    library->saveLibrary("data/modeling/copy.json");

    const QJsonArray saved = QJsonDocument::fromJson(read("data/modeling/copy.json")).array();
    ASSERT_EQ(3, saved.size());
    // Each saved entry carries an empty "path" and a source transform with "center" set to true.
    EXPECT_EQ("", saved[0].toObject().value("path").toString());
    EXPECT_TRUE(saved[0].toObject().value("source").toObject().value("transform").toObject().value("center").toBool());

    // A second library reads the copy by its bare name, which shows that loadLibrary resolves
    // names under data/modeling/.
    auto again = makeLibrary();
    again->loadLibrary("copy.json");
    const QList<ModelingIngredient*> before = library->getIngredients();
    const QList<ModelingIngredient*> after = again->getIngredients();
    ASSERT_EQ(before.size(), after.size());
    for (int id = 0; id < before.size(); ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(before[id]->ingredient->name, after[id]->ingredient->name);
        EXPECT_EQ(before[id]->ingredient->pdb, after[id]->ingredient->pdb);
        EXPECT_EQ(before[id]->color, after[id]->color);
        EXPECT_EQ(before[id]->boundingSphere, after[id]->boundingSphere);
        // Rotations go through float storage and JSON text, so they are compared as rotations and
        // not bit for bit.
        EXPECT_TRUE(sameRotation(before[id]->rotation, after[id]->rotation));
        EXPECT_EQ(before[id]->type, after[id]->type);
    }
}

// A library that was not read must never be replaced by the empty table left behind.
TEST_F(ElementsLibraryGLTest, LibraryFileThatWasNotReadIsNeverOverwritten)
{
    // Three ways for a library file to be unreadable: cut off mid-string, an object where an array
    // belongs, and text that is not JSON at all.
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"truncated", QByteArray("[{\"name\": \"Alpha\", \"source\": {\"pdb\": \"1a")},
        {"object at the top", QByteArray("{\"name\": \"Alpha\"}")},
        {"not JSON", QByteArray("name=Alpha\n")},
    };
    for (const auto& broken : cases) {
        SCOPED_TRACE(broken.name);
        // Each case also writes a cache file and an incoming structure, so any write, delete or
        // copy that should not happen shows up.
        write(libraryFile, broken.content);
        write(cacheFile, "cache");
        write("incoming/4new.pdb", structure(3, 1.0f));
        // A fresh library for each case, so the state from the previous case cannot hide a write.
        library = makeLibrary();
        MessageCapture log;
        library->loadLibrary("modeling-elements-library.json");
        // Nothing is loaded, and the failure is reported by exactly one warning.
        EXPECT_TRUE(library->getIngredients().isEmpty());
        EXPECT_EQ(1, warningCount(log));

        // Every path that could write the file is tried: a command to remove, a command to add,
        // the save command, and a direct save with no name.
        library->processCommand(Command(nullptr, "action", "library", "remove", "Alpha"));
        library->processCommand(Command(nullptr, "action", "library", "add", workingDirectory->path("incoming/4new.pdb")));
        library->processCommand(Command(nullptr, "action", "library", "saveLibrary", QVariant()));
        library->saveLibrary(QString());
        // The file keeps its broken bytes, the cache survives, and the added structure is not
        // copied into the pdb folder.
        EXPECT_EQ(broken.content, read(libraryFile));
        EXPECT_EQ(QByteArray("cache"), read(cacheFile));
        EXPECT_FALSE(exists("data/modeling/pdb/4new.pdb"));
    }
}

// An entry refused for a taken structure name is the user's: every save puts it back as it was
// written, members in their order and numbers as spelt, before the ingredient that followed it.
TEST_F(ElementsLibraryGLTest, RefusedEntryIsSavedBackByteForByte)
{
    // The refused entry repeats Alpha's structure: "1ABC" matches "1abc.pdb" once case and the
    // ending are ignored. It carries members out of order, the number spelt "0.50", and a string
    // with escaped quotes and braces, so any re-serialization would change its bytes.
    const QByteArray refused = R"({"source": {"pdb": "1ABC"}, "name": "Alpha [again]",
        "color": {"Z": 0, "Y": 0.50, "X": 1.0}, "note": "\"kept\", {as} it is"})";
    write(libraryFile, R"([{"name": "Alpha", "source": {"pdb": "1abc.pdb"}},
  )" + refused + R"(,
  {"name": "Beta", "source": {"pdb": "2def"}}
])");
    library->loadLibrary("modeling-elements-library.json");
    // Only Alpha and Beta become ingredients; the refused entry is held aside and not counted.
    ASSERT_EQ(2, library->getIngredients().size());
    const QString added = write("incoming/3ghi.pdb", structure(3, 1.0f));

    // Three operations that each end by writing the library file: a plain save, an add that
    // appends an ingredient, and a removal of Beta.
    const std::vector<std::pair<const char*, std::function<void()>>> saves = {
        {"save", [&] { library->saveLibrary(QString()); }},
        {"add", [&] { library->addIngredientIntoLibrary(added); }},
        {"remove", [&] { library->removeIngredient("Beta"); }},
    };
    for (const auto& [name, save] : saves) {
        SCOPED_TRACE(name);
        save();
        const QByteArray saved = read(libraryFile);
        // The refused bytes appear exactly once and verbatim in every written file.
        EXPECT_EQ(1, saved.count(refused)) << saved.toStdString();
        const QJsonArray entries = QJsonDocument::fromJson(saved).array();
        // The file holds one entry more than the library holds ingredients: the refused one.
        ASSERT_EQ(library->getIngredients().size() + 1, entries.size()) << saved.toStdString();
        // The refused entry stays second, right after Alpha, whether Beta still follows it, has
        // been removed, or a new ingredient was appended.
        EXPECT_EQ("Alpha [again]", entries[1].toObject().value("name").toString());
    }

    auto again = makeLibrary();
    MessageCapture log;
    again->loadLibrary("modeling-elements-library.json");
    // Reading the file again refuses the entry once more and names its index, name and structure
    // in the log.
    EXPECT_EQ(1, log.texts().filter("entry 1 (\"Alpha [again]\", structure \"1ABC\") is refused").size());
    EXPECT_EQ(library->getIngredients().size(), again->getIngredients().size());
}

// A library file saved unchanged keeps its bytes, also when an editor on Windows gave it "\r\n"
// line ends: the program's layout takes the file's line end, and a refused entry keeps its own
// carriage returns.
TEST_F(ElementsLibraryGLTest, LibraryFileKeepsItsLineEndsWhenSaved)
{
    // A first save with no name writes the file in the program's own layout, whose ending is
    // checked next and then reused as a template.
    writeLibrary({libraryEntry("Alpha", "1abc"), libraryEntry("Beta", "2def")});
    library->loadLibrary("modeling-elements-library.json");
    library->saveLibrary(QString());
    const QByteArray programLayout = read(libraryFile);
    ASSERT_TRUE(programLayout.endsWith("    }\n]\n")) << programLayout.toStdString();

    // The same file is built once with LF and once with CRLF line ends.
    for (const QByteArray& lineEnd : {QByteArray("\n"), QByteArray("\r\n")}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CRLF");
        const QByteArray refused = "{" + lineEnd + "        \"name\": \"Alpha [again]\"," + lineEnd
                                   + "        \"source\": {\"pdb\": \"1ABC\"}" + lineEnd + "    }";
        // Every LF of the program's layout is switched to the chosen line end.
        QByteArray file = QByteArray(programLayout).replace("\n", lineEnd);
        // This removes the final line end, "]" and the line end after it, so the file ends just
        // after the last entry's "    }". With CRLF that is 2 + 1 + 2 = 5 bytes.
        file.chop(lineEnd.size() + 1 + lineEnd.size());
        // The refused entry is appended as a third element, and the array is closed again with the
        // same line end.
        file += "," + lineEnd + "    " + refused + lineEnd + "]" + lineEnd;
        write(libraryFile, file);

        auto fromFile = makeLibrary();
        fromFile->loadLibrary("modeling-elements-library.json");
        ASSERT_EQ(2, fromFile->getIngredients().size());
        fromFile->saveLibrary(QString());
        // Loading and saving without a change reproduces the file byte for byte, the refused
        // entry's own line ends included.
        EXPECT_EQ(file, read(libraryFile));
    }
}

// ---------------------------------------------------------------------------------------------
// Adding and removing ingredients

TEST_F(ElementsLibraryGLTest, AddedIngredientTakesTheNextIdIsSavedCopiedAndDropsTheCache)
{
    // Five entries take ids 0 to 4, so the next ingredient must take id 5.
    QJsonArray entries;
    for (const char* name : {"a", "b", "c", "d", "e"})
        entries.append(libraryEntry(name, name));
    writeLibrary(entries);
    write(cacheFile, "cache");
    library->loadLibrary("modeling-elements-library.json");
    const QString source = write("incoming/2xyz.pdb", structure(4, 1.0f));

    // The spy records the message shown to the user when an ingredient is added.
    QSignalSpy told(rules.get(), &RulesManager::userMessage);
    library->processCommand(Command(nullptr, "action", "library", "add", source));
    ModelingIngredient* added = library->getIngredient(5);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ("2xyz", QString::fromStdString(added->ingredient->name));
    EXPECT_EQ("2xyz", QString::fromStdString(added->ingredient->pdb));
    // An added ingredient gets the colour (1, 0, 0), its name and structure come from the file
    // name, and the file is copied into the pdb folder.
    EXPECT_EQ(QVector3D(1, 0, 0), added->color);
    EXPECT_EQ(read("incoming/2xyz.pdb"), read("data/modeling/pdb/2xyz.pdb"));
    // Adding deletes the cache file and writes the library, which now has the new entry sixth.
    EXPECT_FALSE(exists(cacheFile));
    const QJsonArray saved = QJsonDocument::fromJson(read(libraryFile)).array();
    ASSERT_EQ(6, saved.size());
    EXPECT_EQ("2xyz", saved[5].toObject().value("name").toString());
    // Protein types change only at the next start, and the user is told so.
    EXPECT_EQ(5, renderer->getInstancesCount());
    ASSERT_EQ(1, told.count());
    EXPECT_EQ("Ingredient 2xyz was added to the library. Restart the program to place it: it is loaded and offered "
              "in the Ingredients list at the next start.",
              told[0][0].toString());

    // Adding the same file again is refused with a log message, and the count stays at six.
    MessageCapture log;
    library->addIngredientIntoLibrary(source);
    EXPECT_TRUE(log.contains("The ingredient '2xyz' already in the library!"));
    EXPECT_EQ(6, library->getIngredients().size());
}

// Only the folder exists and no library file is written yet, so the library loads empty.
TEST_F(ElementsLibraryGLTest, FirstIngredientOfAnEmptyLibraryGetsIdOne)
{
    QDir().mkpath("data/modeling");
    library->loadLibrary("modeling-elements-library.json");
    library->addIngredientIntoLibrary(write("incoming/9abc.pdb", structure(4, 1.0f)));
    ASSERT_EQ(1, library->getIngredients().size());
    // The first ingredient of an empty library is given id 1, not 0.
    EXPECT_NE(nullptr, library->getIngredient(1));
    EXPECT_EQ(1, QJsonDocument::fromJson(read(libraryFile)).array().size());

    // A path to a file that does not exist adds nothing.
    library->addIngredientIntoLibrary(workingDirectory->path("incoming/missing.pdb"));
    EXPECT_EQ(1, library->getIngredients().size());
}

TEST_F(ElementsLibraryGLTest, RemovalSavesAndDropsTheCacheEvenForAnUnknownName)
{
    writeLibrary(threeEntries());
    library->loadLibrary("modeling-elements-library.json");

    // Removing "beta" in any case removes Beta. "nobody" then removes nothing, so two remain in
    // both rows.
    const struct
    {
        const char* name;
        int left;
    } cases[] = {{"beta", 2}, {"nobody", 2}};
    for (const auto& removal : cases) {
        SCOPED_TRACE(removal.name);
        write(cacheFile, "cache");
        // The file is reset to "[]" before each removal, so an entry count of two afterwards
        // proves the removal wrote the file, even when it found nothing.
        write(libraryFile, "[]");
        MessageCapture log;
        library->processCommand(Command(nullptr, "action", "library", "remove", removal.name));
        // Only the unknown name is warned about.
        EXPECT_EQ(QString(removal.name) == "nobody" ? 1 : 0,
                  log.count("Library: \"remove\" found no ingredient named \"nobody\"; no ingredient was removed"));
        EXPECT_EQ(removal.left, library->getIngredients().size());
        EXPECT_EQ(removal.left, QJsonDocument::fromJson(read(libraryFile)).array().size());
        EXPECT_FALSE(exists(cacheFile));
    }
    EXPECT_EQ(nullptr, library->getIngredientByName("Beta"));
}

// ---------------------------------------------------------------------------------------------
// Commands

TEST_F(ElementsLibraryGLTest, SaveLibraryCommandWritesTheFileItWasReadFrom)
{
    writeLibrary(threeEntries());
    library->loadLibrary("modeling-elements-library.json");
    // Overwriting the file after the load means the three entries seen next can only come from the
    // command's save.
    write(libraryFile, "[]");
    EXPECT_FALSE(library->processCommand(Command(nullptr, "action", "library", "saveLibrary", QVariant())).isValid());
    EXPECT_EQ(3, QJsonDocument::fromJson(read(libraryFile)).array().size());
}

// A key whose value names nothing says so in a warning (it used to answer "Not found!", which the
// log never saw) and the command's later keys are not run.
TEST_F(ElementsLibraryGLTest, NothingFoundIsWarnedAndStopsTheRemainingKeys)
{
    writeLibrary(threeEntries());
    library->loadLibrary("modeling-elements-library.json");
    write(libraryFile, "[]");

    MessageCapture log;
    // QMap orders its keys, so "addModel" runs before "saveLibrary". An empty model name stops the
    // line, and the save never runs.
    QMap<QString, QVariant> args{{"addModel", QString()}, {"saveLibrary", QVariant()}};
    EXPECT_FALSE(library->processCommand(Command(nullptr, "action", "library", args)).isValid());
    EXPECT_EQ(QByteArray("[]"), read(libraryFile));

    // "addIngredient" also sorts before "saveLibrary"; an unknown ingredient stops the line the
    // same way.
    QMap<QString, QVariant> addAndSave{{"addIngredient", "delta"}, {"saveLibrary", QVariant()}};
    EXPECT_FALSE(library->processCommand(Command(nullptr, "action", "library", addAndSave)).isValid());
    EXPECT_EQ(QByteArray("[]"), read(libraryFile));
    // No clone was placed, and the log holds exactly the two warnings. The first says no model
    // folder was read, because loadModels was never called.
    EXPECT_EQ(3, renderer->getInstancesCount());
    EXPECT_EQ((QStringList{"Library: \"addModel\" found no model named \"\" in the model folder (no model folder was "
                           "read); nothing was added",
                           "Library: \"addIngredient\" found no ingredient named \"delta\"; nothing was added"}),
              log.texts());
}

// Only an unknown ingredient and a model without a name stop a line. Any other key whose value
// finds nothing is warned about and the keys after it still run: the library file is written
// (these lines used to stop there and leave it as it was).
TEST_F(ElementsLibraryGLTest, OtherKeysFindingNothingAreWarnedAndTheLineGoesOn)
{
    writeLibrary(threeEntries());
    library->loadLibrary("modeling-elements-library.json");
    const struct
    {
        const char* name;
        const char* key;
        QString value;
        QString warning;
    } rows[] = {
        {"unknown model", "addModel", "nosuch",
         "Library: \"addModel\" found no model named \"nosuch\" in the model folder (no model folder was read); "
         "nothing was added"},
        {"path that is no file", "add", "missing/1xyz.pdb",
         "Library: \"add\" found no file \"missing/1xyz.pdb\"; nothing was added"},
        {"path of a folder", "add", "data/modeling",
         "Library: \"add\" found no file \"data/modeling\"; nothing was added"},
        {"unknown skeleton type", "addSkeleton", "Cone",
         "Library: \"addSkeleton\" found no skeleton type \"Cone\"; nothing was added"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        write(libraryFile, "[]");
        MessageCapture log;
        // Each of "add", "addModel" and "addSkeleton" sorts before "saveLibrary", so the save runs
        // after the key that found nothing.
        const QMap<QString, QVariant> args{{row.key, row.value}, {"saveLibrary", QVariant()}};
        EXPECT_FALSE(library->processCommand(Command(nullptr, "action", "library", args)).isValid());
        EXPECT_EQ(QStringList{row.warning}, log.texts());
        // The file has been rewritten from "[]" to the three ingredients, so the save ran. No
        // ingredient, instance or model was added.
        EXPECT_EQ(3, QJsonDocument::fromJson(read(libraryFile)).array().size()) << "the library is written";
        EXPECT_EQ(3, library->getIngredients().size());
        EXPECT_EQ(3, renderer->getInstancesCount());
        EXPECT_TRUE(rules->getModels().isEmpty());
    }
}

TEST_F(ElementsLibraryGLTest, AddIngredientPlacesACloneOfTheReferenceAtTheOrigin)
{
    writeLibrary(threeEntries());
    library->loadLibrary("modeling-elements-library.json");
    // A command with an empty receiver is still taken by the library, and the name is matched
    // ignoring case.
    EXPECT_FALSE(library->processCommand(Command(nullptr, "action", "", "addIngredient", "GAMMA")).isValid());
    // A fourth instance is made at the origin, and its info x of 2 is Gamma's id; the rules engine
    // gains one element of 3GHI.
    ASSERT_EQ(4, renderer->getInstancesCount());
    EXPECT_EQ(QVector3D(0, 0, 0), renderer->getProteinInstancePosition(3).toVector3D());
    EXPECT_EQ(2.0f, renderer->getProteinInstanceInfo(3).x());
    EXPECT_EQ(1, rules->getElements("3GHI").size());
}

TEST_F(ElementsLibraryGLTest, OtherReceiversAndVerbsAreLeftAlone)
{
    writeLibrary(threeEntries());
    library->loadLibrary("modeling-elements-library.json");
    // Wrong receivers, and verbs other than "action", are ignored. "set" is answered for "mesh"
    // elsewhere but not for "addIngredient".
    const Command ignored[] = {
        Command(nullptr, "action", "modeling", "addIngredient", "Alpha"),
        Command(nullptr, "get", "library", "addIngredient", "Alpha"),
        Command(nullptr, "list", "library", QMap<QString, QVariant>()),
        Command(nullptr, "render", "library", "addIngredient", "Alpha"),
        Command(nullptr, "set", "library", "addIngredient", "Alpha"),
    };
    for (const Command& command : ignored) {
        SCOPED_TRACE(command.command.toStdString() + " " + command.receiver.toStdString());
        EXPECT_FALSE(library->processCommand(command).isValid());
    }
    EXPECT_EQ(3, renderer->getInstancesCount());
}

TEST_F(ElementsLibraryGLTest, PdbNamesAreMatchedIgnoringCase)
{
    writeLibrary(threeEntries());
    library->loadLibrary("modeling-elements-library.json");
    // addPdbToScene returns the new instance's index, here 3. The structure name matches Beta
    // ignoring case, and the instance's info x is Beta's id 1.
    EXPECT_EQ(3, library->addPdbToScene("2DeF"));
    EXPECT_EQ(1.0f, renderer->getProteinInstanceInfo(3).x());
    // An unknown structure returns -1 and adds no instance.
    EXPECT_EQ(-1, library->addPdbToScene("9zzz"));
    EXPECT_EQ(4, renderer->getInstancesCount());
    // The rules engine reaches the same operation through its request.
    EXPECT_EQ(4, emit rules->addReferencePDBToSceneRequest("1abc"));
}

// ---------------------------------------------------------------------------------------------
// Models, meshes and skeletons

TEST_F(ElementsLibraryGLTest, FolderScansKeyFilesByNameWithoutTheirEnding)
{
    // Only the .json files become models, named without their ending. The .obj files become
    // meshes.
    writeModel("virus.json", {});
    writeModel("scene-big.json", {});
    write("data/modeling/models/notes.txt", "x");
    write("data/modeling/meshes/cube.obj", "v 0 0 0\n");
    write("data/modeling/meshes/ball.obj", "v 0 0 0\n");
    library->loadModels("models/");
    library->loadMeshes("meshes/");
    // Loading a folder that does not exist leaves the earlier model list in place.
    library->loadModels("absent/");
    // Models are indexed in name order, so "scene-big" comes before "virus". The text file is not
    // a model.
    EXPECT_EQ(0, library->getModelIndex("scene-big"));
    EXPECT_EQ(1, library->getModelIndex("virus"));
    EXPECT_EQ(-1, library->getModelIndex("notes"));

    // The panel's combo boxes are filled from the model list, the mesh list and the skeleton
    // names.
    library->createWidget(false);
    ElementsLibraryWidget* panel = library->getWidget();
    ASSERT_NE(nullptr, panel);
    // Collects the item texts of the named combo box, or an empty list when no such child exists.
    auto texts = [panel](const char* name) {
        QStringList items;
        auto* combo = panel->findChild<QComboBox*>(name);
        for (int i = 0; combo && i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    };
    EXPECT_EQ(QStringList({"scene-big", "virus"}), texts("modelsCombo"));
    EXPECT_EQ(QStringList({"ball", "cube"}), texts("mesh"));
    EXPECT_EQ(ElementsLibrary::getSkeletonNames(), texts("skeletonsCombo"));
    // Asking for the widget again gives back the same panel instead of a second one. The test
    // deletes the panel itself at the end.
    library->createWidget(true);
    EXPECT_EQ(panel, library->getWidget());
    delete panel;
}

TEST_F(ElementsLibraryGLTest, MeshChoiceGoesIntoTheNextMeshSkeleton)
{
    write("data/modeling/meshes/cube.obj", "v 0 0 0\n");
    library->loadMeshes("meshes/");
    // A skeleton made later takes its scaling from this renderer setting.
    renderer->setMolecularScaling(0.0003f);

    // The chosen mesh is stored and given to the next triangle skeleton that is made, which gets
    // that mesh's path.
    library->processCommand(Command(nullptr, "set", "library", "mesh", "cube"));
    std::unique_ptr<Skeleton> skeleton(library->makeSkeleton("CustomTriangleSkeleton"));
    auto* meshSkeleton = dynamic_cast<CustomTriangleSkeleton*>(skeleton.get());
    ASSERT_NE(nullptr, meshSkeleton);
    EXPECT_EQ("data/modeling/meshes/cube.obj", meshSkeleton->getMeshPath());
    EXPECT_FLOAT_EQ(0.0003f, skeleton->getScaling());

    MessageCapture log;
    // An unknown mesh is warned about, and the skeleton made next has no mesh path.
    library->processCommand(Command(nullptr, "set", "library", "mesh", "unknown"));
    EXPECT_EQ(1, log.count("Library: \"mesh\" found no mesh named \"unknown\"; skeletons are made without a mesh"));
    // The shorter type name "CustomTriangle" is also accepted, while "Spiral" makes no skeleton
    // and returns nullptr.
    std::unique_ptr<Skeleton> fallback(library->makeSkeleton("CustomTriangle"));
    EXPECT_NE("data/modeling/meshes/cube.obj", dynamic_cast<CustomTriangleSkeleton*>(fallback.get())->getMeshPath());
    EXPECT_EQ(nullptr, library->makeSkeleton("Spiral"));
}

TEST_F(ElementsLibraryGLTest, ModelBringsTheModelsItsRulesNameAndSharesRulesByName)
{
    // cell's one rule names membrane, and other.json holds a rule with the same two names.
    writeModel("cell.json", {{"cell.json", "membrane.json"}});
    writeModel("membrane.json", {});
    writeModel("other.json", {{"cell.json", "membrane.json"}});
    library->loadModels("models/");

    // Adding cell also loads and registers membrane, because a rule of cell names it.
    SkeletalModel* cell = library->addSkeletonModelToScene("cell");
    ASSERT_NE(nullptr, cell);
    EXPECT_NE(nullptr, registeredModel("membrane.json"));
    EXPECT_EQ(cell, registeredModel("cell.json"));
    ASSERT_EQ(1, cell->getRules().size());
    ModelingRule* shared = *cell->getRules().begin();

    // A model can also be added by its full file path. Its rule has the same parent and child
    // names as cell's, so both models share one rule object.
    SkeletalModel* other = library->addSkeletonModelToScene(workingDirectory->path("data/modeling/models/other.json"));
    ASSERT_NE(nullptr, other);
    ASSERT_EQ(1, other->getRules().size());
    EXPECT_EQ(shared, *other->getRules().begin());

    // A path to a file that does not exist adds nothing and returns nullptr.
    EXPECT_EQ(nullptr, library->addSkeletonModelToScene("data/modeling/models/absent.json"));
}

TEST_F(ElementsLibraryGLTest, AddModelLoadsAModelOrEveryModelOfAScene)
{
    writeModel("virus.json", {});
    writeModel("capsid.json", {});
    writeModel("core.json", {});
    // A scene document lists sub-models by file name, with an optional position.
    const QJsonObject scene{{"SubModels", QJsonArray{QJsonObject{{"Name", "capsid.json"}, {"Position", jsonVector(0.1f, 0, 0)}},
                                                     QJsonObject{{"Name", "core.json"}}}}};
    write("data/modeling/models/scene-cell.json", QJsonDocument(scene).toJson());
    library->loadModels("models/");

    library->processCommand(Command(nullptr, "action", "library", "addModel", "virus"));
    EXPECT_NE(nullptr, registeredModel("virus.json"));
    EXPECT_EQ(1, rules->getModels().size());

    // Adding the scene loads both sub-models, so there are three models with virus. capsid takes
    // the position from the scene.
    library->processCommand(Command(nullptr, "action", "library", "addModel", "scene-cell"));
    EXPECT_EQ(3, rules->getModels().size());
    ASSERT_NE(nullptr, registeredModel("capsid.json"));
    EXPECT_EQ(QVector3D(0.1f, 0, 0), registeredModel("capsid.json")->getPosition());
    EXPECT_NE(nullptr, registeredModel("core.json"));

    // A name not in the model folder adds nothing.
    library->processCommand(Command(nullptr, "action", "library", "addModel", "unlisted"));
    EXPECT_EQ(3, rules->getModels().size());
}

// A name the library does not hold used to be reported as "Cannot read the model file : No file
// name specified", naming neither the model nor where it was looked for.
TEST_F(ElementsLibraryGLTest, UnknownModelNameIsNamedWithTheModelFolder)
{
    // cell's rule names a model that is not in the folder.
    writeModel("cell.json", {{"cell.json", "absent.json"}});
    library->loadModels("models/");
    const int instances = renderer->getInstancesCount();
    const struct
    {
        const char* name;
        std::function<void()> ask;
        QString expected;
    } cases[] = {
        {"console", [this] { library->processCommand(Command(nullptr, "action", "library", "addModel", "unlisted")); },
         "Library: \"addModel\" found no model named \"unlisted\" in the model folder data/modeling/models/; "
         "nothing was added"},
        {"scene model", [this] { library->processCommand(Command(nullptr, "action", "library", "addModel", "scene-gone")); },
         "Library: \"addModel\" found no model named \"scene-gone\" in the model folder data/modeling/models/; "
         "nothing was added"},
        {"rule of a model", [this] { library->addSkeletonModelToScene("cell"); },
         "No model named \"absent\" in the model folder data/modeling/models/"},
    };
    // Each way of asking for a missing model gives exactly one "model named" message, which names
    // the model and the folder searched, and no "Cannot read" message.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        MessageCapture log;
        row.ask();
        EXPECT_EQ(log.texts().filter("model named"), QStringList{row.expected}) << log.texts().join('\n').toStdString();
        EXPECT_TRUE(log.texts().filter("Cannot read").isEmpty()) << log.texts().join('\n').toStdString();
    }
    // No case adds a renderer instance.
    EXPECT_EQ(instances, renderer->getInstancesCount());
}

// Rule names that are no library keys are opened as files: one that leads into or out of folders is
// refused like every other file name, and only the plain names of the library are followed.
TEST_F(ElementsLibraryGLTest, RuleNamesWithFolderPartsAreNotOpened)
{
    const QByteArray document = R"({"Skeleton": {"Name": "PointSkeleton"}, "Rules": []})";
    write("escape/inner", document);
    write("data/modeling/models/sub/deeper", document);
    // Three rule names carry folder parts: a folder path, a backslash path and a path leading
    // upward. Only "membrane.json" is a plain name.
    writeModel("cell.json", {{"cell.json", "escape/inner.json"},
                             {"cell.json", "sub\\deeper.json"},
                             {"cell.json", "../outside.json"},
                             {"cell.json", "membrane.json"}});
    writeModel("membrane.json", {});
    library->loadModels("models/");

    MessageCapture log;
    // The model still loads; only membrane is followed, giving two models, and each refused name
    // appears once in the log.
    ASSERT_NE(nullptr, library->addSkeletonModelToScene("cell"));
    EXPECT_NE(nullptr, registeredModel("membrane.json"));
    EXPECT_EQ(2, rules->getModels().size());
    for (const char* refused : {"\"escape/inner.json\"", "\"sub\\deeper.json\"", "\"../outside.json\""})
        EXPECT_EQ(1, log.texts().filter(refused).size()) << refused << "\n" << log.texts().join('\n').toStdString();
}

// A damaged document used to add a model without skeleton or rules to the scene.
TEST_F(ElementsLibraryGLTest, AddModelOfADamagedDocumentLeavesTheSceneAsItWas)
{
    writeModel("virus.json", {});
    // A model document cut off inside its rule array, and a scene cut off inside its sub-model
    // array.
    write("data/modeling/models/broken.json", R"({"Skeleton": {"Name": "PointSkeleton"}, "Rules": [)");
    write("data/modeling/models/scene-broken.json", "{\"SubModels\": [");
    library->loadModels("models/");
    library->processCommand(Command(nullptr, "action", "library", "addModel", "virus"));
    ASSERT_EQ(1, rules->getModels().size());
    const int instances = renderer->getInstancesCount();

    MessageCapture messages;
    for (const char* name : {"broken", "scene-broken"}) {
        SCOPED_TRACE(name);
        // Neither document adds a model or an instance, and each is reported once as "the document
        // is not read".
        library->processCommand(Command(nullptr, "action", "library", "addModel", name));
        EXPECT_EQ(1, rules->getModels().size());
        EXPECT_EQ(instances, renderer->getInstancesCount());
    }
    EXPECT_EQ(2, messages.texts().filter("the document is not read").size()) << messages.texts().join("|").toStdString();
}

TEST_F(ElementsLibraryGLTest, ModelsThatNameEachOtherLoadOnceEachAndStop)
{
    // Two models whose rules each name the other.
    writeModel("left.json", {{"left.json", "right.json"}});
    writeModel("right.json", {{"right.json", "left.json"}});
    library->loadModels("models/");
    MessageCapture log;
    // Each model loads once, the loop stops, and it is reported by exactly one warning.
    SkeletalModel* left = library->addSkeletonModelToScene("left");
    ASSERT_NE(nullptr, left);
    EXPECT_NE(nullptr, registeredModel("right.json"));
    EXPECT_EQ(2, rules->getModels().size());
    EXPECT_EQ(1, warningCount(log)) << log.texts().join('\n').toStdString();
}

TEST_F(ElementsLibraryGLTest, SkeletonRequestsWithAnUnknownTypeChangeNothing)
{
    // Adds a model with a point skeleton; replaceSkeleton acts on the selection set next.
    library->addSkeleton("PointSkeleton");
    ASSERT_EQ(1, rules->getModels().size());
    SkeletalModel* model = rules->getModels().first();
    Skeleton* original = model->getSkeleton();
    QList<SceneRuleElement*> selection{model};
    // The rules engine is given the address of this local list, so it is reset to nullptr before
    // the test ends.
    rules->setSelectedElements(&selection);

    MessageCapture log;
    // An unknown skeleton type is warned about both for adding and for replacing. The model count
    // and the skeleton stay as they were.
    library->processCommand(Command(nullptr, "action", "library", "addSkeleton", "Spiral"));
    library->processCommand(Command(nullptr, "action", "library", "replaceSkeleton", "Spiral"));
    EXPECT_EQ(1, rules->getModels().size());
    EXPECT_EQ(original, model->getSkeleton());
    EXPECT_EQ(2, warningCount(log)) << log.texts().join('\n').toStdString();

    // A known type replaces the selected model's skeleton.
    library->processCommand(Command(nullptr, "action", "library", "replaceSkeleton", "LineSkeleton"));
    ASSERT_NE(nullptr, model->getSkeleton());
    EXPECT_EQ("LineSkeleton", model->getSkeleton()->getName());
    rules->setSelectedElements(nullptr);
}

} // namespace
