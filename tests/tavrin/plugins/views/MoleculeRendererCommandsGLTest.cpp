// The command face of the molecule renderer: the "set" key table with the style texts, the
// answers to the other verbs and receivers, "render", the fade and cutting-plane animations,
// the status push into the form and the round trip through the dispatcher and the console.
#include "MoleculeRendererFixture.h"

#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "plugins/views/MoleculeRendererWidget.h"
#include "plugins/views/ProteinRenderer.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "tavrin/gui/ImGuiContextFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <imgui.h>
#include <gtest/gtest.h>

namespace {

using Args = QMap<QString, QVariant>;

// Runs each command test on the fixture's renderer, which is already sized and set up, and adds a
// helper that reaches the renderer directly without going through the dispatcher.
class MoleculeRendererCommandsGLTest : public MoleculeRendererFixture
{
protected:
    // Builds a command with no sender and hands it to the renderer, returning the renderer's
    // answer. The tests read an invalid or null answer as "nothing to report".
    QVariant send(const QString& verb, const QString& receiver, const Args& args = Args())
    {
        return renderer->processCommand(Command(nullptr, verb, receiver, args));
    }
};

TEST_F(MoleculeRendererCommandsGLTest, SetKeysReachTheirSettings)
{
    // Each row pairs a "set" key and the value sent for it with a check that reads the setting
    // back from the renderer.
    struct Case
    {
        const char* key;
        QVariant value;
        std::function<bool(MoleculeRenderer&)> applied;
    };
    // The values are deliberately of mixed types. One is the text "true" and another is the
    // integer 0, so each key must convert its value to a boolean the way QVariant does.
    const Case cases[] = {
        {"newDrawcall", true, [](MoleculeRenderer& r) { return r.getNewDrawcall(); }},
        {"computeOcclusionColling", true, [](MoleculeRenderer& r) { return r.getComputeOcclusionCulling(); }},
        {"useOcclusionCulling", true,
         [](MoleculeRenderer& r) { return r.getUseOcclusionCulling() && r.getProteinRenderer()->occlusionCulling; }},
        {"copyAllMoleculesToFbo", "true", [](MoleculeRenderer& r) { return r.getCopyAllMoleculesToFbo(); }},
        {"enableSSAO", false, [](MoleculeRenderer& r) { return !r.getEnableSSAO(); }},
        {"enableContours", false, [](MoleculeRenderer& r) { return !r.getEnableContours(); }},
        {"enableSecondaryParts", false, [](MoleculeRenderer& r) { return !r.getEnableSecondaryParts(); }},
        {"enableTransparency", 0, [](MoleculeRenderer& r) { return !r.getEnableTransparency(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A successful "set" answers with an invalid QVariant, and each key is checked on its own.
        EXPECT_FALSE(send("set", "moleculerenderer", Args{{c.key, c.value}}).isValid());
        EXPECT_TRUE(c.applied(*renderer));
    }
}

TEST_F(MoleculeRendererCommandsGLTest, StyleTextsAreComparedWithoutRegardToCase)
{
    // Each row pairs a style text with the style number it should give. Mixed-case spellings must
    // match the lowercase ones, and both the unknown text "outlines" and the empty text fall to
    // style 2.
    const std::pair<const char*, int> cases[] = {
        {"ghosting", 0}, {"contours", 1}, {"don't render", 2}, {"Ghosting", 0}, {"Contours", 1},
        {"Don't Render", 2}, {"CONTOURS", 1}, {"outlines", 2}, {"", 2}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Integer division sets the start style. An expected 0 starts from 1 and an expected 2
        // starts from 0, so those rows pass only if the text really changes the style.
        renderer->setStyle(1 - expected / 2);
        // The receiver is empty here, and "set" still applies the style.
        send("set", "", Args{{"style", QString(text)}});
        EXPECT_EQ(expected, renderer->getStyle());
    }
}

// The renderer and its form read a style value by one rule, so the form always shows the style
// the renderer draws.
TEST_F(MoleculeRendererCommandsGLTest, RendererAndFormTakeTheSameStyleFromAValue)
{
    struct Case
    {
        const char* value;
        int style;
        const char* item;
    };
    const Case cases[] = {{"contours", 1, "Contours"},     {"GHOSTING", 0, "Ghosting"}, {"Don't Render", 2, "Don't Render"},
                          {"1", 1, "Contours"},            {"0", 0, "Ghosting"},        {"2", 2, "Don't Render"},
                          {"outlines", 2, "Don't Render"}, {"7", 2, "Don't Render"}};
    MoleculeRendererWidget form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Both start from another style than the expected one.
        renderer->setStyle(c.style == 1 ? 0 : 1);
        // The form's combo box is moved the same way, so each row can only pass if the typed value
        // moves it.
        const QString otherItem = QString(c.item) == "Contours" ? "Ghosting" : "Contours";
        form.processCommand(Command(nullptr, "set", "moleculerenderer", "style", otherItem));
        // One command object goes to both receivers, so they read exactly the same text. Digit
        // texts pick a style by number, and the out-of-range "7" falls to style 2 just as an
        // unknown name does.
        const Command typed(nullptr, "set", "moleculerenderer", "style", QString(c.value));
        renderer->processCommand(typed);
        form.processCommand(typed);
        EXPECT_EQ(c.style, renderer->getStyle());
        EXPECT_EQ(QString(c.item), form.findChild<QComboBox*>("style")->currentText());
    }
}

TEST_F(MoleculeRendererCommandsGLTest, UnknownStyleIsLoggedOnce)
{
    MessageCapture capture;
    MoleculeRendererWidget form;
    const Command typed(nullptr, "set", "moleculerenderer", "style", QString("outlines"));
    renderer->processCommand(typed);
    form.processCommand(typed);
    // Both the renderer and the form process the unknown style, yet only one warning is expected,
    // so only one of them may log it.
    EXPECT_EQ(QStringList{"MoleculeRenderer: unknown style \"outlines\" (ghosting, contours, don't render or 0 to 2); "
                          "no style is drawn"},
              capture.texts());
}

// The renderer answers each of its "set" keys itself, those its form has no control for too, and
// the answers set back change nothing. Its form starts from what it does: the form's own
// "Ghosting" box starts unticked while the renderer ghosts.
TEST_F(MoleculeRendererCommandsGLTest, GetAnswersEverySettingAndTheFormStartsFromTheRenderer)
{
    // Three keys arrive in one "set", so the answers below reflect a known non-default state.
    send("set", "moleculerenderer",
         Args{{"style", "contours"}, {"enableContours", false}, {"visibilityFlagToCull", 3}});
    // Asks for every key the renderer lists. No answer may be null, and each is collected as
    // "key=answer" and sorted so that two runs can be compared line by line.
    const auto answers = [this] {
        QStringList texts;
        for (const QString& key : renderer->settingKeys()) {
            const QVariant answer = send("get", "moleculerenderer", Args{{key, QVariant()}});
            EXPECT_FALSE(answer.isNull()) << key.toStdString();
            texts << key + "=" + answer.toString();
        }
        texts.sort();
        return texts;
    };
    const QStringList before = answers();
    for (const char* expected : {"style=Contours", "enableContours=false", "visibilityFlagToCull=3", "ghosting=true",
                                 "cutPlane=0", "enableSSAO=true"})
        EXPECT_TRUE(before.contains(expected)) << expected;
    // Sends every answer back as text. This proves each key accepts its own answer format, such as
    // "Contours" or "false".
    for (const QString& key : renderer->settingKeys()) {
        const QString answer = send("get", "moleculerenderer", Args{{key, QVariant()}}).toString();
        send("set", "moleculerenderer", Args{{key, answer}});
    }
    // The second snapshot must match the first, so the round trip changed no setting.
    EXPECT_EQ(before, answers());

    renderer->createWidget();
    // The test takes ownership of the form that was handed out and deletes it at the end of scope.
    std::unique_ptr<MoleculeRendererWidget> form(renderer->getWidget());
    EXPECT_TRUE(form->findChild<QCheckBox*>("ghosting")->isChecked());
    EXPECT_EQ("Contours", form->findChild<QComboBox*>("style")->currentText());
    EXPECT_EQ(3, form->findChild<QSpinBox*>("visibilityFlagToCull")->value());
}

TEST_F(MoleculeRendererCommandsGLTest, SeveralKeysApplyAndUnknownKeysAreIgnored)
{
    // An unknown key in the middle of the map does not stop the keys around it.
    send("set", "moleculerenderer", Args{{"enableSSAO", false}, {"noSuchKey", 3}, {"style", "ghosting"}});
    EXPECT_FALSE(renderer->getEnableSSAO());
    EXPECT_EQ(Ghosting, renderer->getStyle());
}

TEST_F(MoleculeRendererCommandsGLTest, OtherVerbsAndReceiversAnswerNullAndChangeNothing)
{
    // Rows pair a verb with a receiver. Those not handled are "list", "action" and "explode", plus
    // every verb sent to "modeling".
    const std::pair<const char*, const char*> cases[] = {
        {"list", ""}, {"list", "moleculerenderer"}, {"list", "modeling"}, {"get", "modeling"},
        {"action", "moleculerenderer"}, {"set", "modeling"}, {"render", "modeling"}, {"explode", ""}};
    for (const auto& [verb, receiver] : cases) {
        SCOPED_TRACE(std::string(verb) + " " + receiver);
        // Every row carries "enableSSAO=false". The answer must be null, and SSAO must keep the
        // value it had when the fixture set things up.
        EXPECT_TRUE(send(verb, receiver, Args{{"enableSSAO", false}, {"select", QVariant()}}).isNull());
        EXPECT_TRUE(renderer->getEnableSSAO());
    }
}

TEST_F(MoleculeRendererCommandsGLTest, RenderAnswersWithTheMoleculeImage)
{
    // One frame is drawn first so that the "render" verb has an image to return.
    renderer->render();
    const QVariant answer = send("render", "moleculerenderer");
    ASSERT_TRUE(answer.canConvert<QImage>());
    const QImage image = answer.value<QImage>();
    EXPECT_EQ(QSize(width, height), image.size());
    // The scene is empty, so the middle pixel must show the fixture background: red 0.2 and blue
    // 0.6, within 0.01.
    const QColor centre = image.pixelColor(width / 2, height / 2);
    EXPECT_NEAR(background.x(), centre.redF(), 0.01);
    EXPECT_NEAR(background.z(), centre.blueF(), 0.01);
}

// "cutPlane" switches the occlusion-buffer view, its number read as a boolean by QVariant's rules
// (rounded to the nearest whole number, then anything but 0 shows it); "showOcclusionBuffer" is a
// key that nothing takes.
TEST_F(MoleculeRendererCommandsGLTest, CutPlaneKeySwitchesTheOcclusionBufferView)
{
    struct Case
    {
        const char* name;
        bool shownBefore;
        Args args;
        bool shownAfter;
    };
    // By the rounding rule, 2.5 becomes 3 and 0.4 becomes 0. Each row first sets the view state it
    // starts from.
    const Case cases[] = {
        {"cut plane 2.5 shows it", false, Args{{"cutPlane", 2.5}}, true},
        {"cut plane 16 shows it", false, Args{{"cutPlane", 16.0}}, true},
        {"cut plane 0.4 rounds to 0 and hides it", true, Args{{"cutPlane", 0.4}}, false},
        {"cut plane 0 hides it", true, Args{{"cutPlane", 0.0}}, false},
        {"show occlusion buffer on changes nothing", false, Args{{"showOcclusionBuffer", true}}, false},
        {"show occlusion buffer off changes nothing", true, Args{{"showOcclusionBuffer", false}}, true},
    };
    ProteinRenderer* proteins = renderer->getProteinRenderer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proteins->setShowOcclusionBuffer(c.shownBefore);
        // The test value is taken before the command, so the check can prove that no key writes
        // it.
        const float cutPlaneTest = proteins->getCutPlaneTest();
        send("set", "moleculerenderer", c.args);
        EXPECT_EQ(c.shownAfter, proteins->getShowOcclusionBuffer());
        EXPECT_FLOAT_EQ(cutPlaneTest, proteins->getCutPlaneTest()) << "the cut test value is the overlay's own";
    }
}

// A user types a number into the "Cut Plane" field of the form: the dispatcher carries it to the
// renderer, which shows the occlusion buffer until the field is back at 0.
TEST_F(MoleculeRendererCommandsGLTest, CutPlaneFieldOfTheFormReachesTheRenderer)
{
    // Both the form and the renderer are registered with a real dispatcher, so a change in the
    // form travels as a command rather than as a direct call.
    CommandLine commandLine(core.get());
    commandLine.init();
    std::unique_ptr<CommandLineWidget> console(commandLine.getWidget());
    renderer->createWidget();
    std::unique_ptr<MoleculeRendererWidget> form(renderer->getWidget());
    commandLine.registerICommand(form.get());
    commandLine.registerICommand(renderer.get());
    auto* field = form->findChild<QDoubleSpinBox*>("cutPlane");
    ASSERT_NE(nullptr, field);
    // An enabled field with no tooltip is expected here.
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(field->toolTip().isEmpty());
    // The window must be active and the field focused before the value changes. If the platform
    // cannot give focus, the assertions stop the test instead of letting it pass by chance.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    ProteinRenderer* proteins = renderer->getProteinRenderer();
    ASSERT_FALSE(proteins->getShowOcclusionBuffer());

    // Setting 3.0 shows the occlusion buffer, and setting 0.0 hides it again.
    field->setValue(3.0);
    EXPECT_TRUE(proteins->getShowOcclusionBuffer());
    field->setValue(0.0);
    EXPECT_FALSE(proteins->getShowOcclusionBuffer());
}

TEST_F(MoleculeRendererCommandsGLTest, NothingFadesBeforeTheFirstFadeStarts)
{
    QSignalSpy finished(renderer.get(), &MoleculeRenderer::cutFadingFinished);
    // Across 120 frames without a fade, alpha holds at 1 and no finish signal is sent.
    for (int frame = 0; frame < 120; ++frame) {
        renderer->render();
        ASSERT_FLOAT_EQ(1.0f, renderer->mFadeCurrentAlpha) << "frame " << frame;
        ASSERT_FALSE(renderer->isFadingInProgress());
    }
    EXPECT_EQ(0, finished.count());
    EXPECT_TRUE(renderer->fadingIsFinished());

    // After a start, one frame moves alpha to 0.01, which is 1 frame of a 100-frame fade.
    renderer->initiateCutAnim();
    renderer->render();
    EXPECT_FLOAT_EQ(0.01f, renderer->mFadeCurrentAlpha) << "the fade runs once started";
}

TEST_F(MoleculeRendererCommandsGLTest, FadeRunsOverItsDurationAndSignalsOnce)
{
    QSignalSpy finished(renderer.get(), &MoleculeRenderer::cutFadingFinished);
    // The fade starts at frame 10. At frame 60 the alpha and the cut progress are both 50/100 =
    // 0.5.
    renderer->initFading(10);
    EXPECT_FALSE(renderer->fadingIsFinished());
    EXPECT_TRUE(renderer->isFadingInProgress());
    renderer->computeFadingAlpha(60);
    EXPECT_FLOAT_EQ(0.5f, renderer->mFadeCurrentAlpha);
    EXPECT_FLOAT_EQ(0.5f, renderer->mCutPlaneCurrentPerc);
    EXPECT_EQ(0, finished.count());
    // Frame 110 is 100 frames in, so alpha reaches 1 and the finish signal fires once. A later
    // frame keeps alpha at 1 and does not signal again.
    renderer->computeFadingAlpha(110);
    EXPECT_FLOAT_EQ(1.0f, renderer->mFadeCurrentAlpha);
    EXPECT_EQ(1, finished.count());
    renderer->computeFadingAlpha(111);
    EXPECT_FLOAT_EQ(1.0f, renderer->mFadeCurrentAlpha);
    EXPECT_EQ(1, finished.count());
    EXPECT_TRUE(renderer->fadingIsFinished());
    EXPECT_FALSE(renderer->isFadingInProgress());
}

TEST_F(MoleculeRendererCommandsGLTest, FadeDurationOfZeroTakesOneFrame)
{
    QSignalSpy finished(renderer.get(), &MoleculeRenderer::cutFadingFinished);
    // With a duration of zero, the start frame 5 still shows alpha 0. The next frame finishes the
    // fade, so it lasts one frame and not none.
    renderer->setFadeAnimationDuration(0);
    renderer->initFading(5);
    renderer->computeFadingAlpha(5);
    EXPECT_FLOAT_EQ(0.0f, renderer->mFadeCurrentAlpha);
    renderer->computeFadingAlpha(6);
    EXPECT_FLOAT_EQ(1.0f, renderer->mFadeCurrentAlpha);
    EXPECT_EQ(1, finished.count());
}

TEST_F(MoleculeRendererCommandsGLTest, RenderRunsTheFadeStepOnItsFrameCounter)
{
    // Each render advances the frame counter by one and runs a fade step, so 50 frames give 50/100
    // = 0.5.
    renderer->initiateCutAnim();
    for (int frame = 0; frame < 50; ++frame)
        renderer->render();
    EXPECT_FLOAT_EQ(0.5f, renderer->mFadeCurrentAlpha);
    // With fading off, a render neither steps the fade nor reports it as in progress.
    renderer->setCanDoFadeTransition(false);
    renderer->render();
    EXPECT_FLOAT_EQ(0.5f, renderer->mFadeCurrentAlpha) << "no fade step while fading is off";
    EXPECT_FALSE(renderer->isFadingInProgress());
}

TEST_F(MoleculeRendererCommandsGLTest, CutPlaneAnimatesFromStartToTarget)
{
    // The plane moves from the origin, facing +z, toward (10, 0, 0) with normal (1, 0, 1).
    renderer->resetCuttingPlane(QVector3D(0, 0, 0), QVector3D(0, 0, 1));
    renderer->setTargetCutPlane(QVector3D(10, 0, 0), QVector3D(1, 0, 1));
    const int start = renderer->getFrameCounter();
    // After 25 frames of a 100-frame move, both the position and the normal are interpolated at
    // 0.25: position 10 × 0.25 = 2.5, and normal (0.25, 0, 1).
    renderer->animateCuttingPlane(start + 25);
    EXPECT_FLOAT_EQ(0.25f, renderer->getCutProgress());
    EXPECT_EQ(QVector3D(2.5f, 0, 0), renderer->getCutPlane().position);
    EXPECT_EQ(QVector3D(0.25f, 0, 1), renderer->getCutPlane().normal) << "the normal is not renormalised";
    // Frame 500 lies far past the end of the move, so the position stops at the target.
    renderer->animateCuttingPlane(start + 500);
    EXPECT_EQ(QVector3D(10, 0, 0), renderer->getCutPlane().position);

    // Start and target are the same plane, so the plane stays put at the start frame, midway and
    // long after.
    renderer->setTargetCutPlane(CutPlane{QVector3D(0, 1, 0), QVector3D(4, 4, 4)});
    renderer->resetCuttingPlane(QVector3D(4, 4, 4), QVector3D(0, 1, 0));
    for (int frame : {start, start + 50, start + 1000}) {
        renderer->animateCuttingPlane(frame);
        EXPECT_EQ(QVector3D(4, 4, 4), renderer->getCutPlane().position);
        EXPECT_EQ(QVector3D(0, 1, 0), renderer->getCutPlane().normal);
    }
}

TEST_F(MoleculeRendererCommandsGLTest, CutResetsDelayTheInfoUploadUntilAskedFor)
{
    EXPECT_FALSE(renderer->getDelayedBufferCopy());
    // A reset with empty lists and the last argument true only marks the upload as pending.
    renderer->resetCut({}, {}, {}, true);
    EXPECT_TRUE(renderer->getDelayedBufferCopy());
    // Asking for the pending upload clears the mark. The overload that takes one index list sets
    // the mark again.
    renderer->performDelayedBufferCopy();
    EXPECT_FALSE(renderer->getDelayedBufferCopy());
    renderer->resetCut(std::vector<int>{}, true);
    EXPECT_TRUE(renderer->getDelayedBufferCopy());
    EXPECT_NO_GL_ERROR("uploads of empty info buffers");
}

TEST_F(MoleculeRendererCommandsGLTest, StatusesArePushedIntoTheFormOnce)
{
    // A second createWidget hands back the same form instead of building another.
    renderer->createWidget();
    MoleculeRendererWidget* form = renderer->getWidget();
    ASSERT_NE(nullptr, form);
    renderer->createWidget();
    EXPECT_EQ(form, renderer->getWidget());
    // The fade is started 25 frames in the past, so one step gives 25/100 = 0.25 for both the
    // alpha and the cut progress.
    renderer->initFading(renderer->getFrameCounter() - 25);
    renderer->computeFadingAlpha(renderer->getFrameCounter());
    // The status values reach the form's labels only once createImGui runs, so the labels are read
    // after it.
    renderer->createImGui();
    EXPECT_EQ("0.25", form->findChild<QLabel*>("mFadeCurrentAlpha")->text());
    EXPECT_EQ("0.25", form->findChild<QLabel*>("mCutPlaneCurrentPerc")->text());
    // Nothing was loaded, so both counts read 0.
    EXPECT_EQ("0", form->findChild<QLabel*>("proteinInstancesCount")->text());
    EXPECT_EQ("0", form->findChild<QLabel*>("sphereBatchesNum")->text());
    // The test owns the form and deletes it itself.
    delete form;
}

TEST_F(MoleculeRendererCommandsGLTest, WithoutFormThePanelIsDrawnWithImGui)
{
    // The current context is saved here so it can be restored at the end.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiTestContext imgui(width, height);
    // A new window is measured in its first frame and drawn from the second.
    for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        renderer->createImGui();
        ImGui::Render();
    }
    // After two frames the panel has produced at least one draw list.
    EXPECT_GT(ImGui::GetDrawData()->CmdListsCount, 0);

    // Without any Dear ImGui context the panel is simply not drawn.
    ImGui::SetCurrentContext(nullptr);
    // This call must return without drawing anything. The saved context is then put back for the
    // rest of the suite.
    renderer->createImGui();
    ImGui::SetCurrentContext(previous);
}

TEST_F(MoleculeRendererCommandsGLTest, ConsoleSetUpdatesRendererAndFormAndSendsNothingBack)
{
    // The console and the form are wired to a real dispatcher, just as in the cut-plane field
    // test.
    CommandLine commandLine(core.get());
    commandLine.init();
    std::unique_ptr<CommandLineWidget> console(commandLine.getWidget());
    renderer->createWidget();
    std::unique_ptr<MoleculeRendererWidget> form(renderer->getWidget());
    commandLine.registerICommand(renderer.get());
    commandLine.registerICommand(form.get());
    // The spy counts commands the form sends out. A form that echoed a change it received would
    // show up here.
    QSignalSpy sentByForm(form.get(), &MoleculeRendererWidget::sendCommand);

    // The newline ends the line, and the console then dispatches it to both registered receivers.
    console->findChild<QTextEdit*>("textEdit")->insertPlainText("set moleculerenderer enableSSAO=false\n");

    // Both the renderer and the form's check box now show SSAO off, and the form has sent nothing
    // back.
    EXPECT_FALSE(renderer->getEnableSSAO());
    EXPECT_FALSE(form->findChild<QCheckBox*>("enableSSAO")->isChecked());
    EXPECT_EQ(0, sentByForm.count());

    // A user edit in the form travels the other way and reaches the renderer.
    form->findChild<QCheckBox*>("enableSSAO")->setChecked(true);
    // The user's tick produces exactly one outgoing command, and that command turns SSAO back on
    // in the renderer.
    EXPECT_EQ(1, sentByForm.count());
    EXPECT_TRUE(renderer->getEnableSSAO());
}

} // namespace
