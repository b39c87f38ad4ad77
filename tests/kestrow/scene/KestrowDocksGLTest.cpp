// What the scene hands the host: docks, menu entries and their handlers, command registration and
// the status bar.

#include "KestrowSceneGLFixture.h"

#include "commands/CommandLine.h"
#include "gui/UnsavedChangesPrompt.h"
#include "editor/Editor.h"
#include "gui/ImGuiWrapper.h"
#include "library/ElementsLibrary.h"
#include "plugins/views/MoleculeRenderer.h"
#include "rules/RulesManager.h"
#include "core/MenuAction.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "plugins/views/ProteinRenderer.h"
#include "panels/SelectionsWidget.h"
#include "selection/SelectionsManager.h"
#include "support/MessageCapture.h"
#include "support/ModalScript.h"
#include "support/PixelReadback.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QStatusBar>
#include <QVector3D>
#include <QWidget>
#include <memory>

namespace {

class KestrowDocksGLTest : public KestrowSceneGLTest
{
protected:
    // The menu actions handed out by the scene have no parent, so they are deleted here. This
    // happens before the base teardown runs, and only for entries still in `actions`.
    void TearDown() override
    {
        for (MenuAction* action : actions)
            delete action;
        KestrowSceneGLTest::TearDown();
    }

    // Fetches the menu entries once, on first use, and reuses that list afterwards, so repeated
    // lookups return the same objects. Returns nullptr when no entry has exactly the given menu
    // path.
    MenuAction* action(const QString& path)
    {
        if (actions.isEmpty())
            actions = scene->getMenuActions();
        for (MenuAction* candidate : actions)
            if (candidate->getMenuPath() == path)
                return candidate;
        return nullptr;
    }

    // Every file dialog answers `file`, the directory dialog `directory`; askedSuffix keeps the
    // extension the last save dialog was to give a name typed without one.
    void answerDialogs(const QString& file, const QString& directory = QString())
    {
        // Replaces every dialog the menu handlers would open with a fixed answer. An empty `file`
        // stands for a cancelled dialog.
        MenuDialogs dialogs;
        // Both save-style dialogs record the default suffix they were asked to apply, so a test
        // can check what extension a handler requested.
        dialogs.fileForWriting = [this, file](const QString&, const QString& defaultSuffix) {
            askedSuffix = defaultSuffix;
            return file;
        };
        dialogs.fileForReading = [file](const QString&) { return file; };
        dialogs.chooseFile = [this, file](const QString&, const QString&, const QString& defaultSuffix) {
            askedSuffix = defaultSuffix;
            return file;
        };
        dialogs.dirForSaving = [directory]() { return directory; };
        scene->setMenuDialogs(dialogs);
    }

    // Protein instances in the scene, not counting the parked reference elements.
    int placedInstances() const
    {
        // Parked elements are skipped, so a fresh scene counts 0 even though `getProteins()` is
        // not empty.
        int count = 0;
        for (SceneRuleElement* protein : scene->getRulesManager()->getProteins())
            count += protein->isParked() ? 0 : 1;
        return count;
    }

    // Kept as a member so that lambdas indexing into the dock list, such as `panel` below, can
    // read it.
    QList<DockWidgetInfo> docks;
    QList<MenuAction*> actions;
    // Holds the last default suffix a write dialog was given; it stays unchanged when no such
    // dialog opens.
    QString askedSuffix;
};

TEST_F(KestrowDocksGLTest, HandsOverTheEightDocksWithTheirAreasAndVisibility)
{
    struct Expected
    {
        const char* title;
        int allowed;
        int area;
        bool visible;
    };
    // Rows follow the order `widgets()` returns. The `allowed` and `area` numbers are compared as
    // plain integers against `DockWidgetInfo`.
    const Expected expected[] = {
        {"Elements Library", 2, 1, true}, {"Editor", 1, 1, true},     {"Curve Generator", 15, 2, false},
        {"Modeling", 2, 2, true},         {"Scene", 15, 1, true},     {"Selections", 15, 2, true},
        {"Visibility", 15, 1, true},      {"Molecule Renderer", 15, 2, true},
    };
    docks = scene->widgets();
    ASSERT_EQ(8, docks.size());
    for (int i = 0; i < docks.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(QString(expected[i].title), docks[i].title);
        EXPECT_NE(nullptr, docks[i].widget);
        EXPECT_EQ(expected[i].allowed, docks[i].allowedAreas);
        EXPECT_EQ(expected[i].area, docks[i].area);
        EXPECT_EQ(expected[i].visible, docks[i].visible);
    }
    // The second dock's widget must be the scene's own editor object, not a wrapper.
    EXPECT_EQ(static_cast<QWidget*>(scene->getEditor()), docks[1].widget);
    // Asking again must not rebuild the panels. Each widget pointer is compared with the first
    // call's.
    const QList<DockWidgetInfo> again = scene->widgets();
    for (int i = 0; i < docks.size(); ++i)
        EXPECT_EQ(docks[i].widget, again[i].widget) << "a second request hands out the same widgets";
}

TEST_F(KestrowDocksGLTest, OffersTheSevenMenuEntries)
{
    actions = scene->getMenuActions();
    // Only the first entry, "Views/ImGui", is checkable. Both import and export have a "Protein
    // Colors" entry, told apart only by their menu paths.
    ASSERT_EQ(7, actions.size());
    const QStringList paths{"Views/ImGui",           "Program/Save Model",   "Program/Load Model",
                            "Program/Import/Protein Colors", "Program/Export/Rules", "Program/Export/Image",
                            "Program/Export/Protein Colors"};
    const QStringList texts{"ImGui", "Save Model", "Load Model", "Protein Colors", "Rules", "Image", "Protein Colors"};
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(paths[i], actions[i]->getMenuPath());
        EXPECT_EQ(texts[i], actions[i]->text());
        EXPECT_EQ(i == 0, actions[i]->isCheckable());
        // A null parent means the caller owns each action, which is why TearDown deletes them.
        EXPECT_EQ(nullptr, actions[i]->parent());
    }
}

TEST_F(KestrowDocksGLTest, ImGuiEntryShowsTheOverlayExactlyWhenChecked)
{
    MenuAction* overlay = action("Views/ImGui");
    ASSERT_NE(nullptr, overlay);
    // The check mark starts in step with the overlay: checked exactly when the overlay is not
    // hidden.
    EXPECT_EQ(!scene->getImGui()->getGuiHidden(), overlay->isChecked());
    overlay->trigger();
    EXPECT_FALSE(overlay->isChecked());
    EXPECT_TRUE(scene->getImGui()->getGuiHidden());
    overlay->trigger();
    EXPECT_FALSE(scene->getImGui()->getGuiHidden());
    // Q hides the overlay behind the entry's back; checking it again shows the overlay.
    scene->getImGui()->toggleHideAllGui();
    // Hiding through `toggleHideAllGui` bypasses the entry. Clearing the mark first means the
    // following trigger checks it, and a checked entry must show the overlay again.
    overlay->setChecked(false);
    overlay->trigger();
    EXPECT_FALSE(scene->getImGui()->getGuiHidden());
}

TEST_F(KestrowDocksGLTest, QKeepsTheImGuiEntrysCheckMarkInStep)
{
    MenuAction* overlay = action("Views/ImGui");
    ASSERT_NE(nullptr, overlay);
    // Two presses bring the overlay back to its starting state. After each press the mark must
    // match the overlay.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier);
        scene->keyPressEvent(&q);
        EXPECT_EQ(!scene->getImGui()->getGuiHidden(), overlay->isChecked());
    }
    // Once the host has deleted the entry, Q still toggles the overlay.
    actions.removeOne(overlay);
    delete overlay;
    const bool hidden = scene->getImGui()->getGuiHidden();
    QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier);
    scene->keyPressEvent(&q);
    // The scene must still toggle after the entry is gone, so it cannot be touching the deleted
    // action.
    EXPECT_NE(hidden, scene->getImGui()->getGuiHidden());
}

TEST_F(KestrowDocksGLTest, StatusBarGetsThreeEmptyLabelsInOrder)
{
    QStatusBar bar;
    scene->setStatusBar(&bar);
    // Only labels placed directly on the bar are counted. The three must be exactly the scene's
    // mouse-position, pixel-value and FPS labels, in that order.
    const QList<QLabel*> labels = bar.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(3, labels.size());
    EXPECT_EQ(scene->getMousePositionLabel(), labels[0]);
    EXPECT_EQ(scene->getPixelValueLabel(), labels[1]);
    EXPECT_EQ(scene->getFpsLabel(), labels[2]);
    for (QLabel* label : labels)
        EXPECT_TRUE(label->text().isEmpty());
}

TEST_F(KestrowDocksGLTest, ImageEntrySavesTheShownAttachment)
{
    struct Case
    {
        const char* name;
        const char* answered;
        const char* written;
        const char* expectedFormat;
    };
    // A name typed without an extension gets its ".png" in the dialog (KestrowSaveDialogsGLTest).
    const Case cases[] = {{"png name", "shot.png", "shot.png", "png"},
                          {"jpeg name", "shot.jpg", "shot.jpg", "jpeg"},
                          {"unknown extension", "shot.image", "shot.image", "png"}};
    renderFrames({0, 16});
    QOpenGLFramebufferObject* shown = core->fbo("final-frame-combined");
    // Reference colour near the bottom-left corner of attachment 0 of the combined frame, read
    // directly from the frame buffer.
    const QVector4D corner = PixelReadback::pixelAt(shown, 0, 3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerDialogs(c.answered);
        action("Program/Export/Image")->trigger();
        // Checked on every case, including the jpeg one: the suffix request does not depend on the
        // answered name.
        EXPECT_EQ("png", askedSuffix);
        const QImage image(c.written, c.expectedFormat);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(QSize(width, height), image.size());
        // The row is mirrored so the saved image is sampled at the same corner as the readback's
        // (3, 3). For example, a height of 100 samples row 96.
        const QColor pixel = image.pixelColor(3, height - 1 - 3);
        // Alpha is forced to 1 on both sides and the tolerance is 0.03, which allows for JPEG
        // loss.
        EXPECT_TRUE(PixelReadback::near(QVector4D(pixel.redF(), pixel.greenF(), pixel.blueF(), 1), corner, 0.03f));
    }
}

// The screen shows the picture laid over the background colour; the saved file shows the same,
// opaque, whatever alpha the frame buffer holds.
TEST_F(KestrowDocksGLTest, ImageEntrySavesAnOpaquePictureOfWhatIsOnScreen)
{
    renderFrames({0, 16});
    QOpenGLFramebufferObject* shown = core->fbo("final-frame-combined");
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    shown->bind();
    gl->glDrawBuffer(GL_COLOR_ATTACHMENT0);
    const GLfloat halfRed[] = {1.0f, 0.0f, 0.0f, 0.5f};
    const GLfloat transparent[] = {0.0f, 1.0f, 0.0f, 0.0f};
    // Two scissored clears overwrite the rendered frame: half-opaque red on the left half, fully
    // transparent green on the right.
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(0, 0, width / 2, height);
    gl->glClearBufferfv(GL_COLOR, 0, halfRed);
    // The right half starts at width/2 and spans width - width/2 columns, so an odd width leaves
    // no gap. For width 101 that is columns 50 to 100.
    gl->glScissor(width / 2, 0, width - width / 2, height);
    gl->glClearBufferfv(GL_COLOR, 0, transparent);
    gl->glDisable(GL_SCISSOR_TEST);
    shown->release();

    answerDialogs("opaque.png");
    action("Program/Export/Image")->trigger();
    const QImage image("opaque.png");
    ASSERT_FALSE(image.isNull());
    // The background the saved picture is expected to be composited over.
    const QColor background = QColor::fromRgb(13, 28, 36);
    const QColor left = image.pixelColor(10, 10);
    EXPECT_EQ(255, left.alpha());
    // Half-alpha red over the background gives 0.5·255 + 0.5·13 = 134 for red and 0.5·28 = 14 for
    // green, each within 2.
    EXPECT_NEAR(0.5 * 255 + 0.5 * background.red(), left.red(), 2);
    EXPECT_NEAR(0.5 * background.green(), left.green(), 2);
    const QColor right = image.pixelColor(width - 10, 10);
    EXPECT_EQ(255, right.alpha());
    EXPECT_NEAR(background.red(), right.red(), 2);
    // The transparent half must show only the background. Its cleared green channel of 1.0 must
    // contribute nothing.
    EXPECT_NEAR(background.green(), right.green(), 2) << "nothing of the transparent green shows";
    // Every pixel of the saved file must be fully opaque, not just the two sampled ones.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(255, image.pixelColor(x, y).alpha()) << x << "," << y;
}

// The viewer may show an id attachment; the saved picture is still the frame's picture,
// attachment 0, and opaque.
TEST_F(KestrowDocksGLTest, ImageEntrySavesThePictureWhileTheViewerShowsAnotherAttachment)
{
    // `showFbo` is called through the meta-object system by name, to make the viewer show
    // attachment 1 of the combined frame.
    ASSERT_TRUE(QMetaObject::invokeMethod(scene.get(), "showFbo", Q_ARG(QString, "final-frame-combined"), Q_ARG(int, 1)));
    renderFrames({0, 16});
    QOpenGLFramebufferObject* shown = core->fbo("final-frame-combined");
    // Attachment 0 holds the picture and attachment 1 the ids, both read flipped and in ARGB32 so
    // they can be compared with the saved file.
    const QImage picture = shown->toImage(true, 0).convertToFormat(QImage::Format_ARGB32);
    const QImage ids = shown->toImage(true, 1).convertToFormat(QImage::Format_ARGB32);
    answerDialogs("while-ids-shown.png");
    action("Program/Export/Image")->trigger();
    const QImage saved = QImage("while-ids-shown.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), saved.size());

    int opaquePixels = 0;
    int pixelsWhereIdsDiffer = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            ASSERT_EQ(255, saved.pixelColor(x, y).alpha()) << x << "," << y;
            const QColor expected = picture.pixelColor(x, y);
            // Pixels that are not opaque in the picture are skipped. The saved file composites
            // them over the background, so their colour would not match.
            if (expected.alpha() != 255)
                continue;
            ++opaquePixels;
            // Counts opaque pixels where the two attachments differ. Without any, a file saved
            // from the wrong attachment would pass too.
            pixelsWhereIdsDiffer += ids.pixel(x, y) != picture.pixel(x, y) ? 1 : 0;
            const QColor actual = saved.pixelColor(x, y);
            ASSERT_NEAR(expected.red(), actual.red(), 1) << x << "," << y;
            ASSERT_NEAR(expected.green(), actual.green(), 1) << x << "," << y;
            ASSERT_NEAR(expected.blue(), actual.blue(), 1) << x << "," << y;
        }
    }
    // More than half the frame must be opaque, so the colour comparison covers most of the image.
    EXPECT_GT(opaquePixels, width * height / 2);
    EXPECT_GT(pixelsWhereIdsDiffer, 0) << "the two attachments must differ for this test to tell them apart";
}

TEST_F(KestrowDocksGLTest, ImageEntryBeforeTheFirstFrameAndOnAnUnwritablePath)
{
    answerDialogs("before-first-frame.png");
    // No frame has been rendered yet, and the entry still writes a file.
    action("Program/Export/Image")->trigger();
    EXPECT_TRUE(QFileInfo::exists("before-first-frame.png")) << "the combined frame is saved";

    messages.clear();
    answerDialogs("missing-folder/shot.png");
    action("Program/Export/Image")->trigger();
    // A path inside a folder that does not exist fails to save, and the failure is reported with
    // the full answered path.
    EXPECT_TRUE(messages.contains("Cannot save the image to missing-folder/shot.png."));

    messages.clear();
    answerDialogs(QString());
    action("Program/Export/Image")->trigger();
    // An empty answer is a cancel, so no message mentioning "image" is logged.
    EXPECT_TRUE(messages.texts().filter("image").isEmpty()) << "an empty name cancels";
}

TEST_F(KestrowDocksGLTest, ProteinColorsRoundTripThroughTheMenuEntries)
{
    answerDialogs("colors.txt");
    action("Program/Export/Protein Colors")->trigger();
    QFile file("colors.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Two newline-terminated lines are expected for the scene's two protein types.
    EXPECT_EQ(2, written.count('\n')) << written.toStdString();
    file.close();
    // Import reads the same "colors.txt" because `answerDialogs` answers every file dialog with
    // it. Re-exporting must then give byte-identical content.
    action("Program/Import/Protein Colors")->trigger();
    action("Program/Export/Protein Colors")->trigger();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(written, file.readAll());
}

TEST_F(KestrowDocksGLTest, RegistersPanelsBeforeTheirComponentsAndTheSceneLast)
{
    const QList<ICommand*> receivers = scene->commandReceivers();
    docks = scene->widgets();
    // Grouping keeps registration order inside each name's list, so the comparisons below check
    // order as well as membership.
    QMap<QString, QList<ICommand*>> byName;
    for (ICommand* receiver : receivers)
        byName[receiver->getName()].append(receiver);
    // Dock indices follow the order checked in the dock test: 0 library, 2 curve generator, 3
    // modeling, 4 scene, 5 selections, 6 visibility, 7 molecule renderer.
    auto panel = [this](int dock) { return dynamic_cast<ICommand*>(docks[dock].widget); };
    // Under "modeling", the panel comes before the rules manager, and the scene itself comes last.
    EXPECT_EQ((QList<ICommand*>{panel(3), scene->getRulesManager(), scene.get()}), byName.value("modeling"));
    EXPECT_EQ((QList<ICommand*>{panel(0), scene->getElementsLibrary()}), byName.value("library"));
    EXPECT_EQ((QList<ICommand*>{panel(5), panel(6), scene->getSelectionsManager()}), byName.value("selections"));
    EXPECT_EQ((QList<ICommand*>{panel(7), scene->getMoleculeRenderer()}), byName.value("moleculerenderer"));
    EXPECT_EQ((QList<ICommand*>{panel(2)}), byName.value("curvegenerator"));
    EXPECT_EQ((QList<ICommand*>{panel(4)}), byName.value("kestrow"));
    // The groups add up to 3 + 2 + 3 + 2 + 1 + 1 = 12. Dock 1, the editor, appears in none of
    // them.
    EXPECT_EQ(12, receivers.size()) << "the editor is no receiver";
}

TEST_F(KestrowDocksGLTest, RegistersEveryReceiverNameWithTheDispatcher)
{
    CommandLine commandLine(core.get());
    scene->setCommandLine(&commandLine);
    // `widgets()` is called after the command line is set, so the panels exist before the names
    // are queried.
    docks = scene->widgets();
    for (const char* name : {"library", "curvegenerator", "modeling", "kestrow", "selections", "moleculerenderer"}) {
        SCOPED_TRACE(name);
        // A "list" request addressed to each name must return a non-empty list, which shows a
        // receiver is registered under it.
        const QVariant answer = commandLine.processCommand(Command(nullptr, "list", name, QMap<QString, QVariant>()));
        EXPECT_FALSE(answer.toStringList().isEmpty());
    }
}

// Registered after the scene's receivers under a name that sorts after all of theirs: a broadcast
// reaches it only when no receiver before it ended the dispatch with an answer.
class LastReceiver : public ICommand
{
public:
    // Records every command and answers with a null QVariant, so it never ends a dispatch itself.
    QVariant processCommand(const Command& command) override
    {
        received.append(command);
        return QVariant();
    }
    QString getName() override { return QStringLiteral("zzz-last"); }
    QVariant sendCommand(const Command&) override { return QVariant(); }

    QList<Command> received;
};

// The commands the panels send to every receiver, and keys nobody handles under each verb.
TEST_F(KestrowDocksGLTest, BroadcastCommandsGetNoAnswerAndReachEveryReceiver)
{
    CommandLine commandLine(core.get());
    scene->setCommandLine(&commandLine);
    docks = scene->widgets();
    LastReceiver last;
    {
        // The capture lasts only for the registration, swallowing the warning that registration
        // gives for a non-Qt receiver.
        MessageCapture refusedConnection; // the probe is no Qt object: Qt warns that it cannot connect it
        commandLine.registerICommand(&last);
    }
    const struct
    {
        const char* verb;
        const char* key;
        QVariant value;
    } broadcasts[] = {
        {"action", "removeSelected", QVariant()},
        {"action", "selectTypeId", 7},
        {"set", "scale", QVector3D(1.0f, 2.0f, 3.0f)},
        {"action", "noSuchAction", QVariant()},
        {"set", "noSuchSetting", QStringLiteral("1")},
        {"get", "noSuchSetting", QVariant()},
    };
    for (const auto& broadcast : broadcasts) {
        SCOPED_TRACE(std::string(broadcast.verb) + " " + broadcast.key);
        // An empty target name makes this a broadcast rather than a command addressed to one
        // receiver.
        const Command command(nullptr, broadcast.verb, QString(), broadcast.key, broadcast.value);
        // Called directly, each scene receiver must answer null, whether or not it knows the key.
        for (ICommand* receiver : scene->commandReceivers())
            EXPECT_TRUE(receiver->processCommand(command).isNull()) << receiver->getName().toStdString();

        const int before = last.received.size();
        const QVariant answer = commandLine.sendCommand(command);
        // The dispatcher always answers a broadcast with a string list, which must be empty here.
        EXPECT_EQ(QMetaType::QStringList, answer.userType());
        EXPECT_TRUE(answer.toStringList().isEmpty());
        // The probe must see exactly one more command; otherwise an earlier receiver stopped the
        // dispatch.
        EXPECT_EQ(before + 1, last.received.size()) << "a receiver ended the dispatch";
    }
}

} // namespace

namespace {

TEST_F(KestrowDocksGLTest, SaveAndLoadModelEntriesWriteAndReadTheModelFile)
{
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addIngredient", "first"));
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addIngredient", "second"));
    // This counts every protein element, parked ones included, so the reload is compared against
    // the same kind of count.
    const int placed = scene->getRulesManager()->getProteins().size();
    answerDialogs("saved.model.txt");
    action("Program/Save Model")->trigger();
    QFile file("saved.model.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().isEmpty());

    // Clearing must lower the count for the reload to prove anything; the `ASSERT_LT` guards that.
    scene->getRulesManager()->clearScene();
    ASSERT_LT(scene->getRulesManager()->getProteins().size(), placed);
    action("Program/Load Model")->trigger();
    EXPECT_EQ(placed, scene->getRulesManager()->getProteins().size());
}

} // namespace

namespace {

// What a reload or exit without saving would lose: the instances placed since the last save, not
// every placed instance. Instances loaded from a model file are saved in it; a removed one is gone.
TEST_F(KestrowDocksGLTest, OnlyInstancesPlacedSinceTheLastSaveCountAsUnsaved)
{
    // Both instances are added through the library's "addIngredient" action, the same path the
    // panel uses.
    ElementsLibrary* library = scene->getElementsLibrary();
    RulesManager* rules = scene->getRulesManager();
    const auto addFirst = [library] {
        library->processCommand(Command(nullptr, "action", "library", "addIngredient", "first"));
    };
    addFirst();
    addFirst();
    answerDialogs("work.txt");
    // `saveChanges` writes to the answered "work.txt" and, on success, resets the unsaved count to
    // 0.
    ASSERT_TRUE(scene->saveChanges());
    EXPECT_EQ(0, scene->placedInstanceCount());

    const QSet<ProteinInstanceSceneElement*> saved = rules->getProteins();
    addFirst();
    addFirst();
    EXPECT_EQ(2, scene->placedInstanceCount());
    // Holds the two instances placed after the save, so one of them can be removed later.
    const QSet<ProteinInstanceSceneElement*> placedSinceSave = rules->getProteins() - saved;
    // Loading adds the two saved instances again. The total is 2 + 2 + 2 = 6 placed, yet only the
    // 2 placed since the save count as unsaved.
    rules->processCommand(Command(nullptr, "action", "modeling", "loadModel", "work.txt"));
    EXPECT_EQ(2, scene->placedInstanceCount()) << "the loaded instances are in their file";
    EXPECT_EQ(6, placedInstances());

    ASSERT_EQ(2, placedSinceSave.size());
    // Removing one placed-since-save instance drops the unsaved count to 1. Clearing the scene
    // drops it to 0.
    rules->removeElements({*placedSinceSave.cbegin()});
    EXPECT_EQ(1, scene->placedInstanceCount());
    rules->clearScene();
    EXPECT_EQ(0, scene->placedInstanceCount());
}

// Placing instances is unsaved work until a save; a cancelled save dialog saves nothing.
TEST_F(KestrowDocksGLTest, InstancesPlacedSinceTheLastSaveAreUnsavedWork)
{
    // Parked reference elements alone do not count as unsaved work.
    EXPECT_FALSE(scene->hasUnsavedChanges()) << "a fresh scene holds only the parked reference elements";
    EXPECT_EQ(0, scene->placedInstanceCount());
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addIngredient", "first"));
    EXPECT_TRUE(scene->hasUnsavedChanges());
    EXPECT_EQ(placedInstances(), scene->placedInstanceCount());

    answerDialogs(QString());
    // An empty answer from the dialog makes `saveChanges` return false, and the unsaved state is
    // kept.
    EXPECT_FALSE(scene->saveChanges()) << "a cancelled file dialog saves nothing";
    EXPECT_TRUE(scene->hasUnsavedChanges());

    answerDialogs("work.txt");
    EXPECT_TRUE(scene->saveChanges());
    EXPECT_FALSE(scene->hasUnsavedChanges());
}

// The "Clear Scene" button of the Selections panel asks before unsaved instances go.
TEST_F(KestrowDocksGLTest, ClearSceneButtonAsksBeforeUnsavedInstancesGo)
{
    const struct
    {
        const char* name;
        QMessageBox::StandardButton answer;
        bool cleared;
        bool saved;
    } rows[] = {
        {"cancel", QMessageBox::Cancel, false, false},
        {"discard", QMessageBox::Discard, true, false},
        {"save", QMessageBox::Save, true, true},
    };
    CommandLine commandLine(core.get());
    scene->setCommandLine(&commandLine);
    SelectionsWidget* panel = scene->getSelectionsManager()->getSelectionsWidget();
    // The button is found by object name; the scene's command line is set above, before it is
    // clicked.
    auto* clearButton = panel->findChild<QPushButton*>("clearSceneAction");
    ASSERT_NE(nullptr, clearButton);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString savedFile = QString("cleared-%1.txt").arg(row.name);
        answerDialogs(savedFile);
        // Each row adds a new instance. After the cancel row, the instance it kept is still in the
        // scene.
        scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addIngredient", "first"));
        ASSERT_TRUE(scene->hasUnsavedChanges());

        ModalScript user;
        // The click opens the unsaved-changes prompt, which the script answers by its object name
        // with the row's button.
        user.play([clearButton] { clearButton->click(); },
                  {modal::answerQuestionNamed(UnsavedChangesPrompt::objectName, row.answer)});
        EXPECT_EQ(1u, user.stepsTaken());
        EXPECT_EQ(QStringList(), user.unexpectedWindows());
        EXPECT_EQ(row.cleared, placedInstances() == 0);
        // Cleared or not, the scene differs from every file saved so far.
        EXPECT_TRUE(scene->hasUnsavedChanges());
        // Only the Save answer writes the file named for the row.
        EXPECT_EQ(row.saved, QFileInfo::exists(savedFile));
    }

    answerDialogs("before-the-last-clear.txt");
    ASSERT_TRUE(scene->saveChanges());
    ModalScript user;
    // No window is expected: after a save, clearing needs no confirmation.
    user.play([clearButton] { clearButton->click(); }, {});
    EXPECT_EQ(QStringList(), user.unexpectedWindows()) << "nothing unsaved: the scene is cleared without a question";
}

} // namespace

namespace {

// The file patterns of a dialog filter such as "Text (*.txt)", as the file dialog lists them.
QStringList filterPatterns(const QString& filter)
{
    // Captures the text between the first pair of parentheses and splits it at spaces. "Text
    // (*.txt *.csv)" gives "*.txt" and "*.csv"; a filter without parentheses gives an empty list.
    const QRegularExpressionMatch patterns = QRegularExpression(R"(\(([^)]*)\))").match(filter);
    return patterns.captured(1).split(' ', Qt::SkipEmptyParts);
}

// A save that went through says so in one line, with the file and what it holds, in the log and in
// the status bar, as the Image entry does.
TEST_F(KestrowDocksGLTest, SavesAndExportsSayWhatTheyWrote)
{
    QStatusBar bar;
    scene->setStatusBar(&bar);
    writeFile("ring.model.json", ModelingDataFixture::ringModel);
    ASSERT_NE(nullptr, scene->getElementsLibrary()->addSkeletonModelToScene("ring.model.json"));
    const int instances = placedInstances();
    ASSERT_GT(instances, 0);
    const struct
    {
        const char* path;
        QString answer;
        QString expected;
    } rows[] = {
        {"Program/Save Model", "saved-model.txt",
         QString("Model saved to saved-model.txt: %1 instance%2").arg(instances).arg(instances == 1 ? "" : "s")},
        {"Program/Export/Rules", "exported/",
         "Rules exported to exported/: 1 model document with 1 rule, listed in exported/scene.json"},
        {"Program/Export/Protein Colors", "colours.txt", "Protein colours saved to colours.txt: 2 protein types"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // The answer is used both as the file and as the directory, because Export Rules asks for
        // a directory rather than a file.
        answerDialogs(row.answer, row.answer);
        messages.clear();
        action(row.path)->trigger();
        // The line must appear exactly once in the log and be the status bar's current message. No
        // warnings may be logged.
        EXPECT_EQ(1, messages.count(row.expected)) << messages.texts().join('\n').toStdString();
        EXPECT_EQ(row.expected, bar.currentMessage());
        EXPECT_EQ(0, messages.countContaining(QtWarningMsg, QString()));
    }
    EXPECT_TRUE(QFileInfo("exported/ring.model.json").isFile());

    messages.clear();
    answerDialogs("missing-folder/model.txt");
    action("Program/Save Model")->trigger();
    // A failed write must not log a debug line containing "saved to".
    EXPECT_EQ(0, messages.countContaining(QtDebugMsg, "saved to")) << "a failed save says nothing went through";
}

// A name typed without an extension gets from the export's dialog the ".txt" the import's filter
// lists, so Import Protein Colors finds what Export Protein Colors wrote and gives the types their
// colours back.
TEST_F(KestrowDocksGLTest, ImportFindsTheColoursTheExportWrote)
{
    ProteinRenderer* proteins = scene->getRulesManager()->getProteinRenderer();
    const std::vector<QVector4D> exported = proteins->getProteinTypeColors();
    ASSERT_EQ(2u, exported.size());
    MenuDialogs exportDialogs;
    // The answered name is built from whatever suffix the export's dialog is given, so the file's
    // extension is the one the handler asked for.
    exportDialogs.chooseFile = [](const QString&, const QString&, const QString& defaultSuffix) {
        return "colors1." + defaultSuffix;
    };
    scene->setMenuDialogs(exportDialogs);
    action("Program/Export/Protein Colors")->trigger();

    // Both types are set to green so that the import's effect is visible.
    scene->getSelectionsManager()->setCustomColor(0, QVector4D(0, 1, 0, 1));
    scene->getSelectionsManager()->setCustomColor(1, QVector4D(0, 1, 0, 1));
    QStringList offered;
    MenuDialogs dialogs;
    // Lists the working directory's files that match the import filter. Only "colors1.txt" may be
    // offered, so the export's suffix must be one the filter lists.
    dialogs.fileForReading = [&offered](const QString& filter) {
        offered = QDir::current().entryList(filterPatterns(filter), QDir::Files);
        return offered.value(0);
    };
    scene->setMenuDialogs(dialogs);
    action("Program/Import/Protein Colors")->trigger();
    EXPECT_EQ(QStringList{"colors1.txt"}, offered);
    const std::vector<QVector4D> imported = proteins->getProteinTypeColors();
    ASSERT_EQ(exported.size(), imported.size());
    for (size_t type = 0; type < exported.size(); ++type)
        EXPECT_EQ(exported[type].toVector3D(), imported[type].toVector3D()) << type;
}

// The documents Export Rules writes are JSON, not text models: Load Model of one adds nothing (no
// empty model) and says once what the file is and where it is loaded.
TEST_F(KestrowDocksGLTest, LoadModelOfAnExportedRulesFileAddsNothingAndSaysWhatItIs)
{
    writeFile("ring.model.json", ModelingDataFixture::ringModel);
    ASSERT_NE(nullptr, scene->getElementsLibrary()->addSkeletonModelToScene("ring.model.json"));
    // File dialogs answer empty, meaning cancel, and the directory dialog answers "exported/",
    // which is where Export Rules writes.
    answerDialogs(QString(), "exported/");
    action("Program/Export/Rules")->trigger();
    ASSERT_TRUE(QFileInfo("exported/ring.model.json").isFile());
    ASSERT_TRUE(QFileInfo("exported/scene.json").isFile());
    // Hint appended to the messages for the two Export Rules documents. The plain JSON library
    // file gets no hint.
    const QString whereItGoes = "; model and scene documents in the library's model folder are put into the scene "
                                "from the Elements Library's \"Models\" list";
    const struct
    {
        const char* file;
        QString expected;
    } rows[] = {
        {"exported/ring.model.json", "modeling: exported/ring.model.json is a model document with rules, as Export "
                                     "Rules writes it, not a text model; nothing is loaded" + whereItGoes},
        {"exported/scene.json", "modeling: exported/scene.json is the scene document of an Export Rules, not a text "
                                "model; nothing is loaded" + whereItGoes},
        {"data/modeling/modeling-elements-library.json",
         "modeling: data/modeling/modeling-elements-library.json is a JSON document, not a text model; nothing is "
         "loaded"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const int models = scene->getRulesManager()->getRegisteredModels().size();
        const int proteins = scene->getRulesManager()->getProteins().size();
        answerDialogs(row.file);
        messages.clear();
        action("Program/Load Model")->trigger();
        // Exactly one message, a warning, and no change in registered models or protein elements.
        EXPECT_EQ(QStringList{row.expected}, messages.texts());
        EXPECT_EQ(QtWarningMsg, messages.messages().value(0).type);
        EXPECT_EQ(models, scene->getRulesManager()->getRegisteredModels().size());
        EXPECT_EQ(proteins, scene->getRulesManager()->getProteins().size());
    }
}

// Remove Selected goes to every receiver. The selection manager removes the selection; "modeling",
// which has no such action, says nothing about it. A line addressed to "modeling" by name still
// hears of a key it lacks.
TEST_F(KestrowDocksGLTest, RemoveSelectedRemovesWithoutAMessageFromReceiversWithoutTheAction)
{
    CommandLine commandLine(core.get());
    scene->setCommandLine(&commandLine);
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addIngredient", "first"));
    QList<SceneRuleElement*> placed;
    for (SceneRuleElement* protein : scene->getRulesManager()->getProteins())
        if (!protein->isParked())
            placed.append(protein);
    ASSERT_EQ(1, placed.size());
    // The single placed instance is selected, so Remove Selected has something to remove.
    scene->getSelectionsManager()->selectElements(placed);

    auto* removeButton = scene->getSelectionsManager()->getSelectionsWidget()->findChild<QPushButton*>(
        "removeSelectedAction");
    ASSERT_NE(nullptr, removeButton);
    messages.clear();
    ModalScript user;
    // The confirmation is answered Yes by an empty name; the script must take exactly one step.
    user.play([removeButton] { removeButton->click(); }, {modal::answerQuestionNamed(QString(), QMessageBox::Yes)});
    EXPECT_EQ(1u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    EXPECT_EQ(0, placedInstances());
    // The broadcast must not log "no action" from receivers such as "modeling" that lack the
    // action.
    EXPECT_EQ(0, messages.countContaining(QtDebugMsg, "no action")) << messages.texts().join('\n').toStdString();

    // Addressed to "modeling" by name, the same unknown key does produce the "no action" message.
    commandLine.sendCommand(Command(nullptr, "action", "modeling", "removeSelected", QVariant()));
    EXPECT_TRUE(messages.contains("modeling: no action \"removeSelected\""));
}

} // namespace
