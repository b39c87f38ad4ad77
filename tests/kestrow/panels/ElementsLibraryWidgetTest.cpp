// The elements library panel: list texts, the commands its buttons send to "library", the mesh
// controls that only the mesh skeleton uses, and the console commands it answers itself.
#include "modeling/ModelingIngredient.h"
#include "panels/ElementsLibraryWidget.h"
#include "scene/Ingredient.h"
#include "support/MessageCapture.h"
#include "support/ModalScript.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// One row per argument of a command the panel emitted, so a command with two arguments becomes two
// rows in a row and tests can index sent by position.
struct Sent
{
    // verb is the command word such as "action" or "set", receiver the target such as "library",
    // and key and value one argument pair with the value turned into text.
    QString verb;
    QString receiver;
    QString key;
    QString value;
};

class ElementsLibraryWidgetTest : public ::testing::Test
{
protected:
    // The handler runs once for each emission of sendCommand. It walks the command's QMap from
    // cbegin to cend, which is sorted key order, so each argument of one command lands in sent in
    // key order.
    void SetUp() override
    {
        QObject::connect(&panel, &ElementsLibraryWidget::sendCommand, [this](const Command& command) {
            for (auto arg = command.args.cbegin(); arg != command.args.cend(); ++arg)
                sent.push_back({command.command, command.receiver, arg.key(), arg.value().toString()});
            // Each command must name this panel, seen as an ICommand, as its sender; a command
            // built with any other sender fails whichever test makes the panel send it.
            EXPECT_EQ(static_cast<ICommand*>(&panel), command.sender);
            // An invalid QVariant stands in as the dispatcher's answer, so the panel never gets a
            // value back from what it sends.
            return QVariant();
        });
    }

    // Builds an Ingredient and a ModelingIngredient record pointing at it, with all three ids
    // equal to id. Both are owned by the fixture's vectors, not by the panel, so the returned
    // pointer lives for the whole test.
    ModelingIngredient* makeIngredient(int id, const char* name)
    {
        auto core = std::make_unique<Ingredient>();
        core->id = id;
        core->ingredientId = id;
        core->name = name;
        auto record = std::make_unique<ModelingIngredient>();
        record->ingredient = core.get();
        record->id = id;
        // The record already holds core.get(); moving the unique_ptr into the vector keeps the
        // object at the same address, so that pointer stays good.
        cores.push_back(std::move(core));
        records.push_back(std::move(record));
        return records.back().get();
    }

    // Finds a named descendant of the panel. A missing name records a failure naming the widget
    // but still returns nullptr, which callers here use without checking.
    template <typename T>
    T* child(const char* name)
    {
        T* found = panel.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }

    // QPushButton::click emits clicked before it returns, so whatever the panel sends is already
    // in sent when click returns.
    void click(const char* button) { child<QPushButton>(button)->click(); }

    // Texts in index order, so a comparison also checks the order in which the panel filled the
    // list.
    static QStringList itemTexts(QComboBox* combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    // cores and records come before panel, so panel is destroyed first and never outlives the
    // ingredients it was given.
    std::vector<std::unique_ptr<Ingredient>> cores;
    std::vector<std::unique_ptr<ModelingIngredient>> records;
    ElementsLibraryWidget panel{nullptr};
    // Grows over a whole test; tests clear it right before the step they check, so commands sent
    // while filling lists don't count.
    std::vector<Sent> sent;
};

// Items come out ordered by id, 3 before 12. The sent name is the item text after its first dash,
// trimmed: "12 - xyz-1" gives " xyz-1", then "xyz-1", so a dash inside the name itself stays.
TEST_F(ElementsLibraryWidgetTest, IngredientItemsShowIdAndNameAndAddSendsTheNameAfterTheFirstDash)
{
    panel.setIngredients({{12, makeIngredient(12, "xyz-1")}, {3, makeIngredient(3, "abc")}});
    QComboBox* combo = child<QComboBox>("ingredientsCombo");
    EXPECT_EQ(QStringList({"3 - abc", "12 - xyz-1"}), itemTexts(combo));

    const struct
    {
        int index;
        const char* name;
    } cases[] = {{0, "abc"}, {1, "xyz-1"}};
    // For each item in turn: select it, click Add, and expect exactly one "action" row to
    // "library" with key "addIngredient" and the bare name as value.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        combo->setCurrentIndex(entry.index);
        sent.clear();
        click("addIngredientAction");
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ("action", sent[0].verb);
        EXPECT_EQ("library", sent[0].receiver);
        EXPECT_EQ("addIngredient", sent[0].key);
        EXPECT_EQ(entry.name, sent[0].value);
    }
}

// Two bad entries: key 4's record has a null ingredient and key 7 has no record at all. Each is
// dropped from the list and each writes one log line, hence two messages.
TEST_F(ElementsLibraryWidgetTest, IngredientWithoutItsRecordIsSkippedWithALogLine)
{
    ModelingIngredient* orphan = makeIngredient(4, "orphan");
    orphan->ingredient = nullptr;
    // The capture starts before setIngredients so it catches the lines logged while the list is
    // filled.
    MessageCapture log;
    panel.setIngredients({{1, makeIngredient(1, "abc")}, {4, orphan}, {7, nullptr}});
    EXPECT_EQ(QStringList({"1 - abc"}), itemTexts(child<QComboBox>("ingredientsCombo")));
    EXPECT_EQ(2, log.messages().size()) << log.texts().join('\n').toStdString();
}

// Add Model sends one row. With the CustomTriangleSkeleton chosen, Add and Replace each send a
// "set mesh" row and then their action row, so the count is 1 + 2 + 2 = 5.
TEST_F(ElementsLibraryWidgetTest, ButtonsSendTheCurrentItemsAndAddAndReplaceSendTheMeshFirst)
{
    panel.setModels({"virus", "scene-big"});
    panel.setSkeletons({"PointSkeleton", "CustomTriangleSkeleton"});
    panel.setMeshes({"cube", "sphere"});
    child<QComboBox>("modelsCombo")->setCurrentIndex(1);
    child<QComboBox>("skeletonsCombo")->setCurrentIndex(1);
    child<QComboBox>("mesh")->setCurrentIndex(1);
    // Choosing list entries above already sends "set" commands; they are dropped here so only the
    // button clicks are counted.
    sent.clear();

    click("addModelAction");
    click("addSkeletonAction");
    click("replaceSkeletonAction");
    ASSERT_EQ(5u, sent.size());
    EXPECT_EQ("addModel", sent[0].key);
    EXPECT_EQ("scene-big", sent[0].value);
    // A mesh skeleton is made with the chosen mesh whether it is added or replaces another.
    for (size_t first : {size_t(1), size_t(3)}) {
        EXPECT_EQ("set", sent[first].verb);
        EXPECT_EQ("mesh", sent[first].key);
        EXPECT_EQ("sphere", sent[first].value);
        EXPECT_EQ("action", sent[first + 1].verb);
        EXPECT_EQ("CustomTriangleSkeleton", sent[first + 1].value);
    }
    EXPECT_EQ("addSkeleton", sent[2].key);
    EXPECT_EQ("replaceSkeleton", sent[4].key);
}

// With no lists filled the combos are empty, yet each button still sends its one command, with the
// empty current text as the value.
TEST_F(ElementsLibraryWidgetTest, EmptyListsStillSendWithEmptyValues)
{
    click("addIngredientAction");
    click("addModelAction");
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("", sent[0].value);
    EXPECT_EQ("", sent[1].value);
}

TEST_F(ElementsLibraryWidgetTest, ListChangesAreReportedAsSetCommands)
{
    panel.setMeshes({"cube", "sphere"});
    sent.clear();
    child<QComboBox>("mesh")->setCurrentIndex(1);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("set", sent[0].verb);
    EXPECT_EQ("library", sent[0].receiver);
    EXPECT_EQ("mesh", sent[0].key);
    EXPECT_EQ("sphere", sent[0].value);
}

// The mesh label and list start disabled. The cases go on, off, on and off again, so enabling and
// disabling are both checked, including a return to index 0.
TEST_F(ElementsLibraryWidgetTest, MeshControlsFollowTheMeshSkeletonOnly)
{
    auto* label = child<QLabel>("meshFileLabel");
    auto* meshes = child<QComboBox>("mesh");
    auto* skeletons = child<QComboBox>("skeletonsCombo");
    EXPECT_FALSE(label->isEnabled());
    EXPECT_FALSE(meshes->isEnabled());

    panel.setSkeletons({"PointSkeleton", "CustomTriangleSkeleton", "BoxSkeleton"});
    const struct
    {
        int index;
        bool enabled;
    } cases[] = {{1, true}, {2, false}, {1, true}, {0, false}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.index);
        skeletons->setCurrentIndex(entry.index);
        EXPECT_EQ(entry.enabled, label->isEnabled());
        EXPECT_EQ(entry.enabled, meshes->isEnabled());
    }

    // A refill while the mesh skeleton is chosen goes back to the first entry, "PointSkeleton",
    // and the mesh controls are worked out again and turn off.
    skeletons->setCurrentIndex(1);
    panel.setSkeletons({"PointSkeleton", "CustomTriangleSkeleton"});
    EXPECT_EQ("PointSkeleton", skeletons->currentText());
    EXPECT_FALSE(label->isEnabled());
    EXPECT_FALSE(meshes->isEnabled());
}

TEST_F(ElementsLibraryWidgetTest, LimitedModeHidesTheLibraryGroup)
{
    auto* group = child<QGroupBox>("libraryGroup");
    panel.setLimitedMode(true);
    // isHidden reads the widget's own hidden flag, so it works although the panel is never shown.
    EXPECT_TRUE(group->isHidden());
    panel.setLimitedMode(false);
    EXPECT_FALSE(group->isHidden());
}

TEST_F(ElementsLibraryWidgetTest, ConsoleSetSelectsWithoutSendingBack)
{
    panel.setMeshes({"cube", "sphere", "torus"});
    auto* meshes = child<QComboBox>("mesh");
    sent.clear();

    // A console "set" matches by text ("torus") or by index ("1" picks "sphere", the second
    // entry). It returns an invalid value and, as the empty sent shows, never sends the choice
    // back.
    EXPECT_FALSE(panel.processCommand(Command(nullptr, "set", "library", "mesh", "torus")).isValid());
    EXPECT_EQ("torus", meshes->currentText());
    EXPECT_FALSE(panel.processCommand(Command(nullptr, "set", "library", "mesh", "1")).isValid());
    EXPECT_EQ("sphere", meshes->currentText());
    EXPECT_TRUE(sent.empty());

    // "get" answers with the list's current text.
    EXPECT_EQ(QVariant("sphere"), panel.processCommand(Command(nullptr, "get", "library", "mesh", QVariant())));
}

TEST_F(ElementsLibraryWidgetTest, AnswersOnlyItsOwnReceiverAndLeavesActionsToTheLibrary)
{
    // For "library" the answer has one "library: <list> [int|enum] []" line per list; a "list"
    // with an empty receiver is answered as well.
    const QVariant listed = panel.processCommand(Command(nullptr, "list", "library", QMap<QString, QVariant>()));
    ASSERT_TRUE(listed.isValid());
    const QStringList commands = listed.toStringList();
    for (const char* list : {"ingredientsCombo", "modelsCombo", "skeletonsCombo", "mesh"})
        EXPECT_TRUE(commands.contains(QStringLiteral("library: %1 [int|enum] []").arg(list))) << list;
    EXPECT_TRUE(panel.processCommand(Command(nullptr, "list", "", QMap<QString, QVariant>())).isValid());

    EXPECT_FALSE(panel.processCommand(Command(nullptr, "list", "modeling", QMap<QString, QVariant>())).isValid());
    panel.setModels({"virus"});
    // Other receivers get an invalid answer, and "action" commands are left to the library itself,
    // so the panel answers nothing and sends no action row.
    EXPECT_FALSE(panel.processCommand(Command(nullptr, "get", "modeling", "modelsCombo", QVariant())).isValid());
    EXPECT_FALSE(panel.processCommand(Command(nullptr, "action", "library", "addModel", "virus")).isValid());
    // setModels above may send a "set" row, so only a trailing action row would count as a wrong
    // send.
    EXPECT_TRUE(sent.empty() || sent.back().verb == "set");
}

// Remove first asks a question naming the item; No sends nothing and Yes sends one "remove" row.
TEST_F(ElementsLibraryWidgetTest, RemovalAsksFirstAndSendsOnlyOnYes)
{
    panel.setIngredients({{0, makeIngredient(0, "1abc")}});
    sent.clear();

    const struct
    {
        QMessageBox::StandardButton answer;
        size_t sentCount;
    } cases[] = {{QMessageBox::No, 0u}, {QMessageBox::Yes, 1u}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.answer == QMessageBox::Yes ? "yes" : "no");
        sent.clear();
        ModalScript user;
        // ModalScript runs the click and answers the question box; unexpectedWindows lists any
        // window no step handled.
        user.play([this] { click("removeAction"); }, {modal::answerQuestion(entry.answer)});
        EXPECT_EQ(QStringList(), user.unexpectedWindows());
        ASSERT_EQ(1u, user.windows().size());
        EXPECT_EQ("Do you really want to remove '1abc' from the library?", user.windows()[0].text);
        ASSERT_EQ(entry.sentCount, sent.size());
    }
    // sent is cleared on each run and Yes comes last, so row 0 is the row sent after the Yes
    // answer.
    EXPECT_EQ("remove", sent[0].key);
    EXPECT_EQ("1abc", sent[0].value);
}

TEST_F(ElementsLibraryWidgetTest, AddIngredientSendsTheChosenFileAndNothingWhenCancelled)
{
    ModalScript cancelled;
    // Cancelling the file chooser takes exactly one step and sends nothing.
    cancelled.play([this] { click("addAction"); }, {modal::cancelChooser()});
    EXPECT_EQ(1u, cancelled.stepsTaken());
    EXPECT_EQ(QStringList(), cancelled.unexpectedWindows());
    EXPECT_TRUE(sent.empty());

    // An empty file is written so the name typed into the chooser names a real file in the temp
    // directory.
    const QString path = QDir::temp().absoluteFilePath("2xyz.pdb");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString filter;
    const ModalScript::Step chooseTheFile = modal::typeNameAndAccept("2xyz.pdb", QDir::tempPath());
    ModalScript chosen;
    // Wraps the scripted step so the dialog's name filters are read before the file is accepted.
    chosen.play([this] { click("addAction"); }, {[&](QWidget* modal) {
                    if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                        filter = dialog->nameFilters().join(';');
                    chooseTheFile(modal);
                }});
    EXPECT_EQ(QStringList(), chosen.unexpectedWindows());
    // The file is removed before the checks below, so a failed ASSERT leaves no file in the temp
    // directory.
    file.remove();
    EXPECT_EQ("PDB (*.pdb)", filter);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("action", sent[0].verb);
    EXPECT_EQ("add", sent[0].key);
    // The value is the absolute path of the chosen file, not just its name.
    EXPECT_EQ(path, sent[0].value);
}

} // namespace
