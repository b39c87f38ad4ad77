// Every instance the scene shows is in the saved text model, wherever the scene's reach lets it
// stand: beyond x = 50, on a model a million units wide, at a typed far position, even at the
// place where the reference elements wait. The reference elements themselves are never saved.

#include "core/MenuAction.h"
#include "library/ElementsLibrary.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SceneRuleElement.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "scene/Kestrow.h"
#include "selection/SelectionsManager.h"
#include "KestrowSceneGLFixture.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <ostream>

namespace {

// A shell of instances of the first ingredient on an icosahedron of radius 1e6.
const char* const farShell = R"({"Skeleton": {"Name": "IcosaSkeleton", "Params": {"X": 1e6, "Y": 0, "Z": 0, "W": 0}},
 "Rules": [{"ParentName": "", "ChildName": "AAAA", "Type": 0, "GroupName": "shell", "MaxCount": 400,
            "MaxErrors": 200, "Probability": 1,
            "Relations": [{"Distance": 0.006, "StandardDeviation": 0, "ClosestIndex": -1, "Probability": 1}]}]})";

class KestrowFarInstancesSaveGLTest : public KestrowSceneGLTest
{
protected:
    void writeDataSet() override
    {
        KestrowSceneGLTest::writeDataSet();
        writeFile("data/modeling/models/far.json", farShell);
    }

    void SetUp() override
    {
        KestrowSceneGLTest::SetUp();
        MenuDialogs dialogs;
        // Save Model and Load Model both get the same relative path, so a load after a save reads
        // back exactly the file that was just written in the working directory.
        dialogs.fileForWriting = [](const QString&, const QString&) { return QStringLiteral("saved.txt"); };
        dialogs.fileForReading = [](const QString&) { return QStringLiteral("saved.txt"); };
        scene->setMenuDialogs(dialogs);
    }

    // Every action whose menu path matches is triggered; if none matches, nothing happens and only
    // the later assertions show it.
    void triggerMenu(const QString& path) const
    {
        for (MenuAction* action : scene->getMenuActions()) {
            if (action->getMenuPath() == path)
                action->trigger();
        }
    }

    // Lines starting with '#' form the header, so what remains is one line per saved instance; a
    // file that cannot be opened also gives an empty list.
    QList<QByteArray> savedInstanceLines() const
    {
        QFile file(QStringLiteral("saved.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty() && !line.startsWith('#'))
                lines.append(line);
        }
        return lines;
    }

    // An instance counts by its parked flag, not by its position: the row that loads AAAA at 100
    // 100 100 still needs that instance counted as far.
    int farInstanceCount() const
    {
        int far = 0;
        for (const ProteinInstanceSceneElement* protein : rules()->getProteins())
            far += !protein->isParked() && protein->getPosition().x() > 50.0f ? 1 : 0;
        return far;
    }

public:
    RulesManager* rules() const { return scene->getRulesManager(); }

    // Each text line gives a name, then x, y and z, then further numbers, and the line is loaded
    // through the modeling command as a typed loadModel would be.
    void loadTextModel(const QByteArray& text) const
    {
        writeFile(QStringLiteral("far.txt"), text);
        rules()->processCommand(Command(nullptr, "action", "modeling", "loadModel", QStringLiteral("far.txt")));
    }

    void toSelections(const char* verb, const char* key, const QString& value) const
    {
        scene->getSelectionsManager()->processCommand(Command(nullptr, verb, "selections", key, value));
    }

    using KestrowSceneGLTest::scene;
};

// A named way of putting at least one shown instance beyond x = 50; the name also names the
// parameterised test.
struct FarPlacement
{
    const char* name;
    std::function<void(KestrowFarInstancesSaveGLTest&)> place;
};

void PrintTo(const FarPlacement& row, std::ostream* out)
{
    *out << row.name;
}

class FarInstanceSaveGLTest : public KestrowFarInstancesSaveGLTest, public ::testing::WithParamInterface<FarPlacement>
{
};

// In the first and last rows BBBB stays near the origin, so the far count and the saved line count
// differ and both checks matter.
const FarPlacement farPlacements[] = {
    {"text_model_line_at_x_51",
     [](KestrowFarInstancesSaveGLTest& test) { test.loadTextModel("AAAA 51 0 0 1 0 0 0 -1\nBBBB 0 0 0 1 0 0 0 -1\n"); }},
    {"text_model_line_at_the_parking_place",
     [](KestrowFarInstancesSaveGLTest& test) { test.loadTextModel("AAAA 100 100 100 1 0 0 0 -1\n"); }},
    {"model_of_radius_1e6",
     [](KestrowFarInstancesSaveGLTest& test) {
         test.scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "far"));
     }},
    {"typed_position_20000_nm",
     [](KestrowFarInstancesSaveGLTest& test) {
         test.loadTextModel("AAAA 0 0 0 1 0 0 0 -1\nBBBB 0.01 0 0 1 0 0 0 -1\n");
         // Parked AAAA elements are skipped, so only the loaded instance is selected and then
         // moved to x = 20000.
         for (ProteinInstanceSceneElement* protein : test.rules()->getProteins()) {
             if (!protein->isParked() && protein->getName() == QLatin1String("AAAA"))
                 test.toSelections("action", "select", QStringLiteral("proteins:%1").arg(protein->getId()));
         }
         test.toSelections("set", "position", "x=20000;y=0;z=0");
     }},
};

TEST_P(FarInstanceSaveGLTest, EveryShownInstanceIsSavedAndLoadsBack)
{
    GetParam().place(*this);
    const int shown = rules()->placedInstanceCount();
    // The renderer draws the reference elements as well as the shown instances, so its count must
    // be their sum, while the saved file must hold the shown ones alone.
    const int references = rules()->getReferenceElements().size();
    ASSERT_GT(farInstanceCount(), 0) << "the row places nothing beyond x = 50";
    ASSERT_EQ(shown + references, rules()->getProteinRenderer()->getInstancesCount());

    triggerMenu(QStringLiteral("Program/Save Model"));
    const QList<QByteArray> saved = savedInstanceLines();
    EXPECT_EQ(saved.size(), shown) << "each shown instance once, no reference element";

    // The scene is cleared before loading, so the count after Load Model comes only from
    // saved.txt.
    rules()->clearScene();
    ASSERT_EQ(rules()->placedInstanceCount(), 0);
    triggerMenu(QStringLiteral("Program/Load Model"));
    EXPECT_EQ(rules()->placedInstanceCount(), shown);
    // Field 1 of a saved line is x, field 0 being the name; for example "AAAA 51 0 0 ..." counts
    // as one far line.
    EXPECT_EQ(farInstanceCount(), int(std::count_if(saved.cbegin(), saved.cend(), [](const QByteArray& line) {
                  return line.split(' ').value(1).toFloat() > 50.0f;
              })));
}

INSTANTIATE_TEST_SUITE_P(FarPlacements, FarInstanceSaveGLTest, ::testing::ValuesIn(farPlacements),
                         [](const ::testing::TestParamInfo<FarPlacement>& info) { return info.param.name; });

// The reference elements wait at the parking place and are left out by what they are: a scene of
// references alone saves the header alone.
TEST_F(KestrowFarInstancesSaveGLTest, ReferenceElementsAreNeverSaved)
{
    ASSERT_GT(rules()->getReferenceElements().size(), 0);
    for (const SceneRuleElement* reference : rules()->getReferenceElements())
        EXPECT_TRUE(reference->isParked()) << reference->getName().toStdString();
    triggerMenu(QStringLiteral("Program/Save Model"));
    EXPECT_TRUE(savedInstanceLines().isEmpty());
    // The existence check separates a header-only file from no save at all, because
    // savedInstanceLines returns an empty list for both.
    EXPECT_TRUE(QFile::exists(QStringLiteral("saved.txt")));
}

} // namespace
