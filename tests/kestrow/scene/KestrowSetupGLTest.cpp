// Set-up of the modeling scene on a real context: frame buffers, programs, buffers, camera,
// preset values, model loading and the overlay context.

#include "KestrowSceneGLFixture.h"
#include "commands/CommandLine.h"
#include "core/TavrinObject.h"

#include "core/SmoothCamera.h"
#include "editor/Editor.h"
#include "editor/Value.h"
#include "library/ElementsLibrary.h"
#include "gui/ImGuiWrapper.h"
#include "modeling/DisplayUnits.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "core/MenuAction.h"
#include "scene/SceneGraph.h"
#include "selection/SelectionsManager.h"
#include "support/QtPrinters.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QPointer>
#include <QSlider>
#include <QVector3D>
#include <imgui.h>
#include <vector>

namespace {

// Reads the internal format of level 0 of a 2D texture. It binds the texture, queries it through
// the 4.3 function table, then binds 0, so GL_TEXTURE_2D is left unbound rather than restored to
// whatever was bound before the call.
GLint internalFormatOf(Tavrin* core, GLuint texture)
{
    GLint format = 0;
    core->glBindTexture(GL_TEXTURE_2D, texture);
    core->gl43()->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    core->glBindTexture(GL_TEXTURE_2D, 0);
    return format;
}

// QOpenGLBuffer::size asks OpenGL about the bound buffer.
int boundSize(QOpenGLBuffer& buffer)
{
    buffer.bind();
    // The size is read while the buffer is bound, and the buffer is released straight after, so
    // the helper leaves no buffer bound for the next call.
    const int size = buffer.size();
    buffer.release();
    return size;
}

// Reads a whole buffer back as floats. The element count is the byte size divided by
// sizeof(float), so the 168-byte axes buffer gives 42 floats.
std::vector<float> readBuffer(Tavrin* core, QOpenGLBuffer& buffer)
{
    std::vector<float> values(size_t(boundSize(buffer)) / sizeof(float));
    buffer.bind();
    // buffer.type() supplies the target the buffer was bound to, so one helper serves vertex and
    // index buffers alike.
    core->gl43()->glGetBufferSubData(buffer.type(), 0, buffer.size(), values.data());
    buffer.release();
    return values;
}

TEST_F(KestrowSceneGLTest, CreatesTheFourteenFrameBuffersWithTheirAttachmentFormatsInOrder)
{
    // Attachment 0 of every buffer is the frame buffer class's default colour format.
    const GLint base = GL_RGBA8;
    // Each case pairs a frame buffer name with its expected internal formats in attachment order.
    // The length of the list also fixes how many textures the buffer must have.
    struct Case
    {
        const char* name;
        std::vector<GLint> formats;
    };
    // Fourteen entries, one per buffer the test name counts. Attachment 0 is always base; the
    // later attachments mix float and 8-bit formats.
    const Case cases[] = {
        {"_", {base}},
        {"molecules", {base, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F}},
        {"molecules-alpha", {base, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F}},
        {"labeling-result", {base}},
        {"meshes", {base, GL_RGBA32F}},
        {"modeling", {base, GL_RGBA32F}},
        {"selections", {base}},
        {"metaballs", {base, GL_RGBA, GL_RGBA, GL_RGBA, GL_RGBA32F}},
        {"final-frame-combined", {base, GL_RGBA32F, GL_RGBA32F}},
        {"fbo0", {base}},
        {"fbo1", {base, GL_RGBA}},
        {"single-shot", {base}},
        {"fbo1c", {base}},
        {"fbo0c", {base}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An ASSERT failing inside this loop returns from the whole test, so the cases after a
        // missing buffer go unchecked. SCOPED_TRACE still names the buffer that failed.
        QOpenGLFramebufferObject* fbo = core->fbo(c.name);
        ASSERT_NE(nullptr, fbo);
        // The fixture resizes the core to width x height before init, and every buffer is expected
        // at exactly that size.
        EXPECT_EQ(QSize(width, height), fbo->size());
        const QVector<GLuint> textures = fbo->textures();
        // The count is asserted before the indexed loop so that c.formats[i] stays in range for
        // every i.
        ASSERT_EQ(int(c.formats.size()), textures.size());
        for (int i = 0; i < textures.size(); ++i)
            EXPECT_EQ(c.formats[size_t(i)], internalFormatOf(core.get(), textures[i])) << "attachment " << i;
    }
}

TEST_F(KestrowSceneGLTest, RegistersTheTwentyFiveProgramsWithoutACompileError)
{
    // Twenty-five program names, matching the count in the test name. Each must be registered with
    // the core and linked.
    const char* programs[] = {"renderproteins", "renderlipids", "rendercurveingredients", "computespherebatches",
                              "computelipidspherebatches", "ssao2", "protein-contours", "ssao-composite",
                              "ssao-composite-two-passes", "gaussx", "gaussx-edge-preserve", "gaussy",
                              "gaussy-edge-preserve", "blit", "mesh-new", "mesh-compose", "metaballs",
                              "metaballs-newer", "depth-composition", "max-depth-scattering", "bfx", "bfy", "shading",
                              "transfer-alpha", "simple-wireframe"};
    for (const char* name : programs) {
        SCOPED_TRACE(name);
        QOpenGLShaderProgram* program = core->shader(name);
        ASSERT_NE(nullptr, program);
        EXPECT_TRUE(program->isLinked());
    }
    // Scans every message captured since set-up. Compiler or linker log text anywhere fails the
    // test, even when every program reports itself linked.
    for (const QString& text : messages.texts()) {
        EXPECT_FALSE(text.contains("compile error")) << text.toStdString();
        EXPECT_FALSE(text.contains("link log")) << text.toStdString();
    }
}

TEST_F(KestrowSceneGLTest, LogsTheOpenGLVersionAndTheDepthTextureSteps)
{
    GLint major = 0;
    GLint minor = 0;
    // The version is read from the live context, so the expected log line holds on any driver the
    // tests run on.
    core->glGetIntegerv(GL_MAJOR_VERSION, &major);
    core->glGetIntegerv(GL_MINOR_VERSION, &minor);
    EXPECT_TRUE(messages.contains(QString("OpenGL version: %1 %2").arg(major).arg(minor)));
    // The error line belongs to an error that was raised; a clean set-up writes none.
    EXPECT_EQ(0, messages.count("error code: 0"));
    // Depth textures 0 to 3 must each be announced exactly once. A second line for an index would
    // mean the texture was created twice.
    for (int texture = 0; texture < 4; ++texture)
        EXPECT_EQ(1, messages.count(QString("creating depth texture # %1").arg(texture)));
    // Samples the first and last depth texture and the combined one. glIsTexture is true only for
    // names that still denote textures in this context.
    for (unsigned int texture : {scene->getDepthTextures()[0], scene->getDepthTextures()[3],
                                 scene->getCombinedDepthTexture()})
        EXPECT_TRUE(core->glIsTexture(texture));
}

TEST_F(KestrowSceneGLTest, FillsTheSampleGridWithOnePointPerPixelCentre)
{
    QOpenGLBuffer& grid = scene->getGridBuffer();
    // 512 x 512 points, three floats each, four bytes per float: 512 * 512 * 3 * 4 = 3145728
    // bytes.
    ASSERT_EQ(3145728, boundSize(grid));
    const std::vector<float> points = readBuffer(core.get(), grid);
    // One cell spans 2/512 of clip space, and s is half a cell. The centres therefore run from -1
    // + s to 1 - s in both x and y.
    const float s = 1.0f / 512.0f;
    EXPECT_EQ(QVector3D(-1 + s, -1 + s, 0), QVector3D(points[0], points[1], points[2]));
    // The second point only raises y by one cell (2s), so y varies fastest within a column.
    EXPECT_EQ(QVector3D(-1 + s, -1 + 3 * s, 0), QVector3D(points[3], points[4], points[5]));
    // size - 3 is the first float of the last xyz triple. Its x and y should both sit at the
    // top-right centre, 1 - s.
    const size_t last = points.size() - 3;
    EXPECT_NEAR(1 - s, points[last], 1e-6f);
    EXPECT_NEAR(1 - s, points[last + 1], 1e-6f);
    // Column i is outer: point 512 starts the second column.
    EXPECT_NEAR(-1 + 3 * s, points[512 * 3], 1e-6f);
    EXPECT_NEAR(-1 + s, points[512 * 3 + 1], 1e-6f);
}

TEST_F(KestrowSceneGLTest, BuildsTheAxesAndScaleBarBuffers)
{
    // 168 bytes is six vertices of seven floats each (position xyz, then colour rgba): 6 * 7 * 4.
    // The scale bar's buffers are expected to be the same size as the axes'.
    EXPECT_EQ(168, boundSize(*scene->getAxesVertexBuffer()));
    EXPECT_EQ(24, boundSize(*scene->getAxesIndexBuffer()));
    EXPECT_EQ(168, boundSize(*scene->getScaleBarVertexBuffer()));
    EXPECT_EQ(24, boundSize(*scene->getScaleBarIndexBuffer()));
    const std::vector<float> axes = readBuffer(core.get(), *scene->getAxesVertexBuffer());
    // Second vertex: (L, 0, 0) red; sixth: (0, 0, L) blue.
    EXPECT_EQ(std::vector<float>({0.06f, 0, 0, 1, 0, 0, 1}), std::vector<float>(axes.begin() + 7, axes.begin() + 14));
    // The range from float 35 to the end must hold exactly seven floats, so this also proves the
    // buffer holds no seventh vertex.
    EXPECT_EQ(std::vector<float>({0, 0, 0.06f, 0, 0, 1, 1}), std::vector<float>(axes.begin() + 35, axes.end()));
    // The max-depth buffer is a single pixel, whatever the viewport size.
    EXPECT_EQ(QSize(1, 1), scene->getMaxDepthFbo()->size());
}

TEST_F(KestrowSceneGLTest, PlacesTheCameraAndSetsTheModelScales)
{
    SmoothCamera* camera = scene->getCamera();
    // The camera starts 0.2 along z, turned 180 degrees about y so that it faces the origin.
    EXPECT_EQ(QVector3D(0, 0, 0.2f), camera->getPosition());
    // qFuzzyCompare tolerates the rounding of the axis-angle conversion. Exact equality of the
    // quaternion components could fail on it.
    EXPECT_TRUE(qFuzzyCompare(QQuaternion::fromAxisAndAngle(0, 1, 0, 180), camera->getRotation()));
    EXPECT_FLOAT_EQ(20.0f, camera->getFOV());
    // The viewport follows the fixture's resize, done before init.
    EXPECT_EQ(QRect(0, 0, width, height), camera->getViewport());
    EXPECT_FLOAT_EQ(300.0f, displayScaleFactor);
    EXPECT_FLOAT_EQ(0.0003f, scene->getMoleculeRenderer()->getProteinRenderer()->getMolecularScaling());
    // Components are given as bytes over 255, with alpha 1.
    EXPECT_EQ(QVector4D(13 / 255.0f, 28 / 255.0f, 36 / 255.0f, 1), scene->getBackgroundColor());
}

TEST_F(KestrowSceneGLTest, LoadsOneReferenceInstancePerIngredientAndWritesTheCache)
{
    // The small data set gives two instance positions, one reference instance for each of its
    // ingredients.
    EXPECT_EQ(2u, scene->getMoleculeRenderer()->getProteinInstancePositions().size());
    // A relative path, so it resolves inside the fixture's temporary working directory. Loading
    // the models is expected to write this cache there.
    EXPECT_TRUE(QFile::exists("data/modeling/cache-files/ingredients-cache.bin"));
}

TEST_F(KestrowSceneGLTest, AddsTheTwentyEightPresetValuesWithTheirSliderRanges)
{
    // Each case holds a preset key, its shown label, the default read back through the editor, and
    // the integer bounds of its slider.
    struct Case
    {
        const char* key;
        const char* label;
        double defaultValue;
        int sliderMin;
        int sliderMax;
    };
    const Case cases[] = {
        {"showNanoscale", "Show Nanoscale", 0, 0, 1},  {"currentScale", "Scale", 0.0001, 0, 1000},
        {"enableLOD", "Enable LOD", 1, 0, 1},          {"manualLOD", "Manual LOD Level", 0, 0, 3},
        {"debugColors", "Debug Colors On?", 0, 0, 1},  {"nearPlaneNano", "Near Plane", 0.01048, 10, 100000},
        {"farPlaneNano", "Far Plane", 16, 100, 16000}, {"ssao1radius", "Radius", 0.008, 100, 1000},
        {"ssao1threshold", "Threshold", 3.88505, 100, 1000000},
        {"ssao1falloff", "Fall-Off", 0.0833, 100, 1000000},
        {"ssao1blur", "Blur Radius", 5.65, 10, 1000},  {"ssao2radius", "Radius", 0.008, 100, 10000},
        {"ssao2threshold", "Threshold", 2.05714, 100, 1000000},
        {"ssao2falloff", "Fall-Off", 0.15188, 100, 1000000},
        {"ssao2blur", "Blur Radius", 2.24, 10, 1000},  {"lod0End", "End Range", 2.31142, 0, 500000},
        {"lod0minR", "Min R", 0, 0, 2000000},          {"lod0maxR", "Max R", 2.49351, 0, 2000000},
        {"lod1End", "End Range", 2.50173, 0, 500000},  {"lod1minR", "Min R", 3.11688, 0, 2000000},
        {"lod1maxR", "Max R", 5.19481, 0, 2000000},    {"lod2End", "End Range", 2.71429, 0, 500000},
        {"lod2minR", "Min R", 5.4026, 0, 2000000},     {"lod2maxR", "Max R", 9.09091, 0, 2000000},
        {"lod3End", "End Range", 5, 0, 500000},        {"lod3minR", "Min R", 9.03896, 0, 2000000},
        {"lod3maxR", "Max R", 9.03896, 0, 2000000},
        {"sceneSizeFactor", "Scene Size Factor", 0, -150000, 500000},
    };
    Editor* editor = scene->getEditor();
    // Twenty-eight values spread over three tab pages and eight groups. The loop below checks each
    // value by key.
    EXPECT_EQ(28, editor->getValues().size());
    EXPECT_EQ(3, editor->getTabPages().size());
    EXPECT_EQ(8, editor->getGroups().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Looking up a missing key yields a null pointer. The ASSERT then stops the test before
        // the value is dereferenced.
        Value* value = editor->getValues().value(c.key);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(QString(c.label), value->getName());
        // EXPECT_DOUBLE_EQ allows only a few ULPs of difference, so each default must match the
        // table to full precision.
        EXPECT_DOUBLE_EQ(c.defaultValue, editor->getValue(c.key));
        ASSERT_NE(nullptr, value->getSlider());
        // Bounds are compared within 1, so a bound that rounds one off either way, such as 99999
        // for 100000, still passes.
        EXPECT_NEAR(c.sliderMin, value->getSlider()->minimum(), 1);
        EXPECT_NEAR(c.sliderMax, value->getSlider()->maximum(), 1);
    }
}

TEST_F(KestrowSceneGLTest, MakesTheOverlayContextTheCurrentImGuiContext)
{
    ASSERT_NE(nullptr, scene->getImGui());
    // After init, ImGui's current context is the scene's own, so ImGui calls made after set-up go
    // to the overlay.
    EXPECT_EQ(scene->getImGui()->getContext(), ImGui::GetCurrentContext());
}

TEST_F(KestrowSceneGLTest, DestructorFreesTheDepthTexturesWithTheContextCurrent)
{
    // The names are copied before the reset, because nothing of the scene can be asked afterwards.
    const unsigned int first = scene->getDepthTextures()[0];
    const unsigned int combined = scene->getCombinedDepthTexture();
    scene.reset();
    // The fixture's context is still current here. A name that still tests as a texture would mean
    // the destructor left it allocated.
    EXPECT_FALSE(core->glIsTexture(first));
    EXPECT_FALSE(core->glIsTexture(combined));
    EXPECT_TRUE(messages.contains("UNLOADING MODELLING SCENE"));
    EXPECT_NO_GL_ERROR("scene destroyed");
}

// A host may end a scene outside a frame: its GL objects still go in the scene's context.
TEST_F(KestrowSceneGLTest, DestructorWithNoContextCurrentFreesTheDepthTexturesInTheScenesContext)
{
    const unsigned int first = scene->getDepthTextures()[0];
    const unsigned int combined = scene->getCombinedDepthTexture();
    // With no context current, the destructor must make the scene's context current itself to free
    // its GL objects.
    GLTestContext::context()->doneCurrent();
    // Cleared so that only the messages written during destruction are checked below.
    messages.clear();
    scene.reset();
    // The destructor must leave the thread as it found it, with no context current.
    EXPECT_EQ(nullptr, QOpenGLContext::currentContext());
    // Every message must be at debug level. A warning about a missing context or a GL failure
    // would fail here.
    for (const MessageCapture::Message& message : messages.messages())
        EXPECT_EQ(QtDebugMsg, message.type) << message.text.toStdString();

    // The context has to be current again before glIsTexture can be asked.
    GLTestContext::makeCurrent();
    EXPECT_FALSE(core->glIsTexture(first));
    EXPECT_FALSE(core->glIsTexture(combined));
    EXPECT_NO_GL_ERROR("scene destroyed");
}

// The plug-in's code goes right after its scene: whatever the scene made must go with it, and its
// receivers must leave the dispatcher, or a command would reach a freed object or unmapped code.
TEST_F(KestrowSceneGLTest, DestructorDeletesEverythingItMadeAndLeavesTheDispatcher)
{
    // A command line of the test's own that outlives the scene. The scene is reset explicitly
    // below, before this object goes out of scope.
    CommandLine commandLine(core.get());
    // The docks and menu actions are collected first, because they cannot be asked for once the
    // scene is gone.
    const QList<DockWidgetInfo> docks = scene->widgets();
    const QList<MenuAction*> actions = scene->getMenuActions();
    scene->setCommandLine(&commandLine);
    // An addIngredient with a name no ingredient has. Its only effect is the warning, so it shows
    // whether the library is reached without changing anything.
    const Command unknownIngredient(nullptr, "action", "library",
                                    QMap<QString, QVariant>{{"addIngredient", "no-such-ingredient"}});
    const QString notFound =
        "Library: \"addIngredient\" found no ingredient named \"no-such-ingredient\"; nothing was added";
    messages.clear();
    commandLine.sendCommand(unknownIngredient);
    // Proves that dispatch reaches the library before destruction. Without this, the zero count
    // after the reset would prove nothing.
    ASSERT_EQ(1, messages.count(notFound)) << "the library is reached";

    // A QPointer becomes null when its QObject is destroyed. isNull after the reset therefore
    // shows that each object was deleted and not merely detached.
    QList<QPointer<QObject>> made;
    for (QObject* component : std::initializer_list<QObject*>{
             scene->getMoleculeRenderer(), scene->getRulesManager(), scene->getSelectionsManager(),
             scene->getElementsLibrary(), scene->getSceneGraph(), scene->getImGui(), scene->getCamera(),
             scene->getEditor()})
        made.append(component);
    for (const DockWidgetInfo& dock : docks)
        made.append(dock.widget);
    for (MenuAction* action : actions)
        made.append(action);

    scene.reset();
    for (int index = 0; index < made.size(); ++index)
        EXPECT_TRUE(made[index].isNull()) << "object " << index << " outlived the scene";
    // The only plug-in left under the core's object must be this command line. Any receiver of the
    // scene still parented there fails this check.
    EXPECT_EQ(QList<MPlugin*>{&commandLine}, core->getObject()->findChildren<MPlugin*>());
    messages.clear();
    // With the scene gone, no receiver answers, so the command yields an empty list.
    EXPECT_TRUE(commandLine.sendCommand(unknownIngredient).toStringList().isEmpty());
    EXPECT_EQ(0, messages.count(notFound)) << "no receiver of the scene is left";
    EXPECT_NO_GL_ERROR("scene destroyed");
}

} // namespace
