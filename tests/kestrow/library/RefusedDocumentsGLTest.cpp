// Documents a user easily produces by hand that Qt's readers would take silently: a count beyond
// int (read as 0), a negative count, a negative skeleton radius, a number a float cannot hold (read
// as infinity) and a second library entry under a structure name already taken (its reference
// element became a placed copy at the origin), and numbers a float holds whose placements do not.
// Each is refused with its file and the key or the entries; nothing enters the scene, nothing is
// saved and the scene stays saved.
#include "kestrow/library/LibraryGLFixture.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

enum class Action
{
    AddModel,
    LoadRules,
};

struct BadDocument
{
    const char* name;
    // The library file of the start; the two-entry library when empty.
    const char* library;
    // A document written under data/modeling/ and then used by the action; none when empty.
    const char* file;
    QByteArray content;
    Action action;
    int ingredients;
    QString expectedInLog;
};

void PrintTo(const BadDocument& row, std::ostream* out)
{
    *out << row.name;
}

const char* const twoEntryLibrary = R"([
  {"name": "Alpha", "source": {"pdb": "1abc.pdb"}},
  {"name": "Beta", "source": {"pdb": "2def.pdb"}}
])";

// A rule of a shell model placing Alpha's structure at a distance, with the given counts, distance,
// shell radius and weights of the rule and of its relation.
QByteArray shellModel(const char* maxCount, const char* maxErrors, const char* distance, const char* radius,
                      const char* ruleProbability = "1", const char* relationProbability = "1")
{
    return QStringLiteral(R"({"Skeleton": {"Name": "IcosaSkeleton", "Params": {"X": %4, "Y": 0, "Z": 0, "W": 0}},
 "Rules": [{"ParentName": "", "ChildName": "1ABC", "Type": 0, "GroupName": "shell", "MaxCount": %1,
            "MaxErrors": %2, "Probability": %5,
            "Relations": [{"Distance": %3, "StandardDeviation": 0, "ClosestIndex": -1, "Probability": %6}]}]})")
        .arg(maxCount, maxErrors, distance, radius, ruleProbability, relationProbability)
        .toUtf8();
}

const BadDocument badDocuments[] = {
    {"count2to31", "", "models/shell.json", shellModel("2147483648", "20", "0.006", "0.05"), Action::AddModel, 2,
     "data/modeling/models/shell.json: rule \"shell()+(1ABC)\" key \"MaxCount\": 2147483648 is not a count from 0 "
      "to 2147483647; the document is not read"},
    {"negativeCount", "", "models/shell.json", shellModel("30", "-1", "0.006", "0.05"), Action::AddModel, 2,
     "data/modeling/models/shell.json: rule \"shell()+(1ABC)\" key \"MaxErrors\": -1 is not a count from 0 to "
      "2147483647; the document is not read"},
    {"distance1e300", "", "models/shell.json", shellModel("30", "20", "1e300", "0.05"), Action::AddModel, 2,
     "data/modeling/models/shell.json: rule \"shell()+(1ABC)\" key \"Relations[0].Distance\": 1e+300 "
      "is not a finite number; the document is not read"},
    {"skeletonSize1e300", "", "models/shell.json", shellModel("30", "20", "0.006", "1e300"), Action::AddModel, 2,
     "data/modeling/models/shell.json: key \"Skeleton.Params.X\": 1e+300 is not a finite number; "
      "the document is not read"},
    // Numbers a float holds whose placements do not: an icosahedron of radius 3e38 has edges of
    // infinite length and puts every instance at NaN, which the text model then writes as "nan".
    {"skeletonSize3e38", "", "models/shell.json", shellModel("30", "20", "0.006", "3e38"), Action::AddModel, 2,
     "data/modeling/models/shell.json: key \"Skeleton.Params.X\": 3e+38 is not a number from -1000000 to 1000000; "
      "the document is not read"},
    // A radius below 0 turns the shell inside out; at -99.99 its rules placed 100,000 instances.
    {"skeletonRadiusNegative", "", "models/shell.json", shellModel("30", "20", "0.006", "-99.99"), Action::AddModel, 2,
     "data/modeling/models/shell.json: key \"Skeleton.Params.X\": -99.99 is not a radius from 0 to 1000000; "
      "the document is not read"},
    {"distance3e38", "", "models/shell.json", shellModel("30", "20", "3e38", "0.05"), Action::AddModel, 2,
     "data/modeling/models/shell.json: rule \"shell()+(1ABC)\" key \"Relations[0].Distance\": 3e+38 is not a number "
      "from -1000000 to 1000000; the document is not read"},
    {"ruleProbabilityNegative", "", "models/shell.json", shellModel("30", "20", "0.006", "0.05", "-1e30"),
     Action::AddModel, 2,
     "data/modeling/models/shell.json: rule \"shell()+(1ABC)\" key \"Probability\": -1e+30 is not a weight from 0 to "
      "1000000; the document is not read"},
    {"relationProbabilityNegative", "", "models/shell.json", shellModel("30", "20", "0.006", "0.05", "1", "-1e30"),
     Action::AddModel, 2,
     "data/modeling/models/shell.json: rule \"shell()+(1ABC)\" key \"Relations[0].Probability\": -1e+30 is not a "
      "weight from 0 to 1000000; the document is not read"},
    {"scenePosition3e38", "", "models/scene-cell.json",
     R"({"SubModels": [{"Name": "shell.json", "Position": {"X": 3e38, "Y": 0, "Z": 0}}]})", Action::AddModel, 2,
     "data/modeling/models/scene-cell.json: key \"SubModels[0].Position.X\": 3e+38 is not a number from -1000000 to "
      "1000000; the document is not read"},
    {"rulesDistance3e38", "", "cell.rules.json",
     R"([{"ParentName": "", "ChildName": "1ABC", "Type": 0, "Relations": [{"Distance": 3e38}]}])", Action::LoadRules,
     2,
     "cell.rules.json: rule \"()+(1ABC)\" key \"Relations[0].Distance\": 3e+38 is not a number from -1000000 to "
      "1000000; the document is not read"},
    {"scenePosition1e300", "", "models/scene-cell.json",
     R"({"SubModels": [{"Name": "shell.json", "Position": {"X": 0, "Y": -1e300, "Z": 0}}]})", Action::AddModel, 2,
     "data/modeling/models/scene-cell.json: key \"SubModels[0].Position.Y\": -1e+300 is not a finite "
      "number; the document is not read"},
    {"rulesDistance1e300", "", "cell.rules.json",
     R"([{"ParentName": "", "ChildName": "1ABC", "Type": 0, "Relations": [{"Distance": 1e300}]}])", Action::LoadRules,
     2,
     "cell.rules.json: rule \"()+(1ABC)\" key \"Relations[0].Distance\": 1e+300 is not a finite "
      "number; the document is not read"},
    {"libraryBoundingSphere1e300",
     R"([{"name": "Alpha", "source": {"pdb": "1abc.pdb"}},
         {"name": "Beta", "source": {"pdb": "2def.pdb"}, "boundingSphere": {"X": 0, "Y": 0, "Z": 0, "W": 1e300}}])",
     "", "", Action::AddModel, 0,
     "is not loaded and will not be overwritten: entry 1 (\"Beta\", structure \"2def\") key \"boundingSphere.W\": "
      "1e+300 is not a finite number"},
    {"duplicateLibraryName",
     R"([{"name": "Alpha", "source": {"pdb": "1abc.pdb"}},
         {"name": "Beta", "source": {"pdb": "2def.pdb"}},
         {"name": "Alpha again", "source": {"pdb": "1ABC"}}])",
     "", "", Action::AddModel, 2,
     "data/modeling/modeling-elements-library.json: entry 2 (\"Alpha again\", structure \"1ABC\") is refused: its "
      "structure name is taken by entry 0 (\"Alpha\", structure \"1abc\"); it is left out of the scene and kept in "
      "the file as it is"},
};

// The library with the structures of Alpha and Beta and a well-formed shell model, loaded.
class ShellLibraryGLTest : public LibraryGLFixture
{
protected:
    void startWithLibrary(const char* libraryDocument)
    {
        write(libraryFile, QByteArray(*libraryDocument ? libraryDocument : twoEntryLibrary));
        write("data/modeling/pdb/1abc.pdb", structure(5, 1.0f));
        write("data/modeling/pdb/2def.pdb", structure(7, 1.0f));
        // A well-formed shell, so that a scene naming it would place instances.
        write("data/modeling/models/shell.json", shellModel("30", "20", "0.006", "0.05"));
        library->loadLibrary("modeling-elements-library.json");
        library->loadModels("models/");
    }
};

class RefusedDocumentsGLTest : public ShellLibraryGLTest, public ::testing::WithParamInterface<BadDocument>
{
protected:
    void act(const BadDocument& row)
    {
        if (!*row.file)
            return;
        write("data/modeling/" + QString::fromLatin1(row.file), row.content);
        library->loadModels("models/");
        if (row.action == Action::LoadRules)
            rules->loadRulesFile(workingDirectory->path("data/modeling/" + QString::fromLatin1(row.file)));
        else
            library->processCommand(Command(nullptr, "action", "library", "addModel",
                                            QString::fromLatin1(row.file).section('/', 1).remove(".json")));
    }
};

TEST_P(RefusedDocumentsGLTest, IsRefusedWithItsFileAndKeyAndAddsNothing)
{
    const BadDocument row = GetParam();
    MessageCapture log;
    startWithLibrary(row.library);
    act(row);

    EXPECT_EQ(1, log.texts().filter(row.expectedInLog).size())
        << row.expectedInLog.toStdString() << "\nlog:\n" << log.texts().join('\n').toStdString();
    EXPECT_EQ(row.ingredients, library->getIngredients().size());
    EXPECT_EQ(row.ingredients, renderer->getInstancesCount()) << "only the parked reference instances";
    EXPECT_TRUE(rules->getModels().isEmpty());
    EXPECT_FALSE(rules->hasUnsavedChanges());
    rules->saveModel(workingDirectory->path("saved.txt"));
    EXPECT_EQ(1, read("saved.txt").count('\n')) << "the header alone:\n" << read("saved.txt").toStdString();
}

INSTANTIATE_TEST_SUITE_P(BadDocuments, RefusedDocumentsGLTest, ::testing::ValuesIn(badDocuments),
                         [](const ::testing::TestParamInfo<BadDocument>& info) { return info.param.name; });

using WellFormedDocumentGLTest = ShellLibraryGLTest;

// The model documents above differ from this one in one value each: it enters the scene.
TEST_F(WellFormedDocumentGLTest, ShellPlacesInstancesAndMarksTheSceneUnsaved)
{
    startWithLibrary(twoEntryLibrary);
    library->processCommand(Command(nullptr, "action", "library", "addModel", "shell"));

    EXPECT_EQ(1, rules->getModels().size());
    EXPECT_GT(renderer->getInstancesCount(), 2);
    EXPECT_TRUE(rules->hasUnsavedChanges());
}

} // namespace
