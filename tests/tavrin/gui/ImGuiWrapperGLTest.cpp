// ImGuiWrapper on a real context: panels drawn into a 320x180 frame buffer and read back.
//   - device objects are created once
//   - the GL state around a frame, drawn or hidden
//   - pixels of a window, a click through the pointer state
//   - frame time, display size, key map
#include "core/Tavrin.h"
#include "gui/ImGuiWrapper.h"
#include "support/CoreGLTest.h"
#include "support/GLTestContext.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "imgui.h"

namespace {

// SetUp resizes the core to 320x180, and the pixel and viewport expectations depend on this size.
const int frameWidth = 320;
const int frameHeight = 180;

using GLState = std::map<std::string, std::vector<GLint>>;

// Everything the overlay may touch, read independently of the wrapper's own bookkeeping.
GLState captureState(QOpenGLFunctions_4_3_Core* gl)
{
    GLState state;
    // Values are prefilled with -1, so a query that writes fewer than `count` values shows -1
    // instead of stale data. `count` must match how many values the parameter returns: 2 for
    // polygon mode and 4 for the scissor box.
    const auto integers = [&](const char* name, GLenum parameter, int count) {
        std::vector<GLint> values(size_t(count), -1);
        gl->glGetIntegerv(parameter, values.data());
        state[name] = values;
    };
    const auto enabled = [&](const char* name, GLenum capability) { state[name] = {gl->glIsEnabled(capability)}; };
    // The active unit is recorded before the loop switches units, so the loop cannot affect the
    // recorded value.
    integers("active texture", GL_ACTIVE_TEXTURE, 1);
    GLint activeTexture = 0;
    gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // Units 0 and 3 are the units setCustomState binds textures to.
    for (int unit : {0, 3}) {
        gl->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        integers(("texture unit " + std::to_string(unit)).c_str(), GL_TEXTURE_BINDING_2D, 1);
        integers(("sampler unit " + std::to_string(unit)).c_str(), GL_SAMPLER_BINDING, 1);
    }
    // Puts the original active unit back, so capturing the state does not itself change the state
    // being compared.
    gl->glActiveTexture(GLenum(activeTexture));
    integers("program", GL_CURRENT_PROGRAM, 1);
    integers("array buffer", GL_ARRAY_BUFFER_BINDING, 1);
    integers("vertex array", GL_VERTEX_ARRAY_BINDING, 1);
    integers("element array buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING, 1);
    // Front and back modes are read as two values.
    integers("polygon mode", GL_POLYGON_MODE, 2);
    integers("scissor box", GL_SCISSOR_BOX, 4);
    integers("blend source colour", GL_BLEND_SRC_RGB, 1);
    integers("blend destination colour", GL_BLEND_DST_RGB, 1);
    integers("blend source alpha", GL_BLEND_SRC_ALPHA, 1);
    integers("blend destination alpha", GL_BLEND_DST_ALPHA, 1);
    integers("blend equation colour", GL_BLEND_EQUATION_RGB, 1);
    integers("blend equation alpha", GL_BLEND_EQUATION_ALPHA, 1);
    integers("unpack row length", GL_UNPACK_ROW_LENGTH, 1);
    integers("unpack alignment", GL_UNPACK_ALIGNMENT, 1);
    integers("draw frame buffer", GL_DRAW_FRAMEBUFFER_BINDING, 1);
    enabled("blend", GL_BLEND);
    enabled("cull face", GL_CULL_FACE);
    enabled("depth test", GL_DEPTH_TEST);
    enabled("scissor test", GL_SCISSOR_TEST);
    enabled("texture 2D", GL_TEXTURE_2D);
    return state;
}

std::vector<GLint> viewport(QOpenGLFunctions_4_3_Core* gl)
{
    std::vector<GLint> values(4, -1);
    gl->glGetIntegerv(GL_VIEWPORT, values.data());
    return values;
}

// Only the keys of `before` are checked. Both maps come from captureState, so they have the same
// keys and `at` finds each one.
void expectSameState(const GLState& before, const GLState& after)
{
    for (const auto& entry : before)
        EXPECT_EQ(entry.second, after.at(entry.first)) << entry.first;
}

// Names of one kind of GL object that exist in the context.
int countLive(const std::function<GLboolean(GLuint)>& exists)
{
    // Counts the names from 1 to 4999 that the predicate accepts. Name 0 is skipped, and objects
    // with names of 5000 or more are not seen.
    int live = 0;
    for (GLuint name = 1; name < 5000; ++name)
        live += exists(name) ? 1 : 0;
    return live;
}

struct ObjectCounts
{
    int textures;
    int buffers;
    int programs;
    int vertexArrays;
    // Compares all four counts.
    bool operator==(const ObjectCounts& other) const
    {
        return textures == other.textures && buffers == other.buffers && programs == other.programs &&
               vertexArrays == other.vertexArrays;
    }
};

ObjectCounts countObjects(QOpenGLFunctions_4_3_Core* gl)
{
    // The aggregate initialiser fills textures, buffers, programs and vertexArrays in declaration
    // order.
    return {countLive([gl](GLuint n) { return gl->glIsTexture(n); }),
            countLive([gl](GLuint n) { return gl->glIsBuffer(n); }),
            countLive([gl](GLuint n) { return gl->glIsProgram(n); }),
            countLive([gl](GLuint n) { return gl->glIsVertexArray(n); })};
}

} // namespace

class ImGuiWrapperGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        core->resizeGL(frameWidth, frameHeight);
        // The "overlay" frame buffer is the off-screen target that every frame draws into and
        // readPixels reads from.
        core->addFbo("overlay");
        gl = core->gl43();
        // Created with the core as its parent (see the field comment), so it is freed when the
        // core is reset in TearDown, not deleted separately.
        wrapper = new ImGuiWrapper(core.get());
        bindTarget();
    }

    void TearDown() override
    {
        // The default frame buffer is bound again before the core, and with it the "overlay" frame
        // buffer, is destroyed.
        QOpenGLFramebufferObject::bindDefault();
        core.reset();
        EXPECT_NO_GL_ERROR("teardown");
    }

    void bindTarget()
    {
        core->fbo("overlay")->bind();
        // Sets the viewport to the whole target. The state tests later set a smaller viewport to
        // see whether a frame changes it.
        gl->glViewport(0, 0, frameWidth, frameHeight);
    }

    void clear()
    {
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }

    // One overlay frame with a 120x80 window at (20, 30) in overlay pixels (y down).
    void frame(int timeMs = 0, const std::function<void()>& panels = {})
    {
        // The time must be stored before newFrame, because newFrame computes the frame step from
        // the stored times (see DeltaTimeFollowsTheStoredTimes).
        wrapper->setTime(timeMs);
        wrapper->newFrame();
        // Position and size are set every frame, so the window rectangle is known to the pixel
        // tests: 20..140 across and 30..110 down.
        ImGui::SetNextWindowPos(ImVec2(20, 30));
        ImGui::SetNextWindowSize(ImVec2(120, 80));
        ImGui::Begin("Panel");
        ImGui::Text("overlay");
        // Extra widgets go inside the same window, between Begin and End.
        if (panels)
            panels();
        ImGui::End();
        wrapper->renderImGui();
        EXPECT_NO_GL_ERROR("overlay frame");
    }

    std::vector<unsigned char> readPixels()
    {
        // 320 * 180 pixels * 4 bytes = 230400 bytes of RGBA8. GL returns the bottom row first.
        std::vector<unsigned char> pixels(size_t(frameWidth * frameHeight * 4));
        gl->glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    QOpenGLFunctions_4_3_Core* gl = nullptr;
    ImGuiWrapper* wrapper = nullptr; // a child of the core's object
};

// ---------------------------------------------------------------------------------------------
// Device objects

TEST_F(ImGuiWrapperGLTest, DeviceObjectsAreCreatedOnTheFirstFrameOnly)
{
    const ObjectCounts before = countObjects(gl);
    // Before the first frame the font atlas has no texture id.
    EXPECT_EQ(nullptr, ImGui::GetIO().Fonts->TexID);
    frame();
    const ObjectCounts afterFirst = countObjects(gl);
    // The first frame adds the font texture, two buffers and one program, and leaves no vertex
    // array behind.
    EXPECT_EQ(before.textures + 1, afterFirst.textures);
    EXPECT_EQ(before.buffers + 2, afterFirst.buffers);
    EXPECT_EQ(before.programs + 1, afterFirst.programs);
    EXPECT_EQ(before.vertexArrays, afterFirst.vertexArrays) << "the frame's vertex array is deleted";
    const ImTextureID fontTexture = ImGui::GetIO().Fonts->TexID;
    EXPECT_NE(nullptr, fontTexture);
    for (int later = 1; later <= 4; ++later)
        frame(later * 16);
    // Four more frames change no count, so the objects from the first frame are reused rather than
    // created again.
    EXPECT_TRUE(afterFirst == countObjects(gl));
    EXPECT_EQ(fontTexture, ImGui::GetIO().Fonts->TexID);
}

TEST_F(ImGuiWrapperGLTest, DestroyDeviceObjectsReleasesThemAndTheNextFrameRecreatesThem)
{
    const ObjectCounts before = countObjects(gl);
    frame();
    wrapper->DestroyDeviceObjects();
    // Destroying the device objects brings every count back to its value before the first frame.
    EXPECT_TRUE(before == countObjects(gl));
    EXPECT_EQ(nullptr, ImGui::GetIO().Fonts->TexID);
    frame(16);
    // The next frame creates the font texture again.
    EXPECT_EQ(before.textures + 1, countObjects(gl).textures);
}

// ---------------------------------------------------------------------------------------------
// GL state around a frame

struct StateCase
{
    const char* name;
    bool customState;
    bool hidden;
};

// gtest uses this to print a row by its name in failure messages.
void PrintTo(const StateCase& row, std::ostream* out)
{
    *out << row.name;
}

class ImGuiWrapperStateGLTest : public ImGuiWrapperGLTest, public ::testing::WithParamInterface<StateCase>
{
protected:
    void TearDown() override
    {
        // Restores every item setCustomState changed, and unbinds the objects before deleting
        // them, so the next test starts from the default state whatever the row was.
        gl->glBindVertexArray(0);
        gl->glUseProgram(0);
        gl->glBindSampler(0, 0);
        for (GLuint texture : textures)
            gl->glDeleteTextures(1, &texture);
        gl->glDeleteSamplers(1, &sampler);
        gl->glDeleteBuffers(1, &arrayBuffer);
        gl->glDeleteBuffers(1, &elementBuffer);
        gl->glDeleteVertexArrays(1, &vertexArray);
        delete program;
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        gl->glBlendEquation(GL_FUNC_ADD);
        gl->glBlendFunc(GL_ONE, GL_ZERO);
        for (GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST})
            gl->glDisable(capability);
        ImGuiWrapperGLTest::TearDown();
    }

    // A state unlike the overlay's own in every item it sets.
    void setCustomState()
    {
        program = new QOpenGLShaderProgram();
        // These minimal shaders only need to link, so that a non-zero program is current.
        program->addShaderFromSourceCode(QOpenGLShader::Vertex, "#version 430\nvoid main() { gl_Position = vec4(0); }");
        program->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                         "#version 430\nout vec4 c;\nvoid main() { c = vec4(1); }");
        ASSERT_TRUE(program->link());
        program->bind();
        // One texture goes on unit 0 and one on unit 3, matching the two units captureState reads.
        gl->glGenTextures(2, textures);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, textures[0]);
        gl->glActiveTexture(GL_TEXTURE3);
        gl->glBindTexture(GL_TEXTURE_2D, textures[1]);
        gl->glGenSamplers(1, &sampler);
        // Only unit 0 gets a sampler, so unit 3 keeps sampler 0.
        gl->glBindSampler(0, sampler);
        gl->glGenVertexArrays(1, &vertexArray);
        // The vertex array is bound before the element buffer, because the element buffer binding
        // is stored in the bound vertex array.
        gl->glBindVertexArray(vertexArray);
        gl->glGenBuffers(1, &elementBuffer);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
        gl->glGenBuffers(1, &arrayBuffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
        gl->glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        // A scissor box of 1, 2, 3, 4, unlike any full-frame box.
        gl->glScissor(1, 2, 3, 4);
        // Colour and alpha get different factors and equations, so restoring only one pair would
        // show up as a mismatch.
        gl->glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_DST_ALPHA, GL_SRC_COLOR);
        gl->glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
        for (GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST})
            gl->glEnable(capability);
        EXPECT_NO_GL_ERROR("custom state");
    }

    QOpenGLShaderProgram* program = nullptr;
    GLuint textures[2] = {0, 0};
    GLuint sampler = 0;
    GLuint vertexArray = 0;
    GLuint arrayBuffer = 0;
    GLuint elementBuffer = 0;
};

TEST_P(ImGuiWrapperStateGLTest, FrameLeavesTheStateAsFound)
{
    const StateCase& c = GetParam();
    if (c.customState)
        setCustomState();
    if (c.hidden)
        wrapper->toggleHideAllGui();
    // Clears to a known colour, which is compared at the end to tell whether anything was drawn.
    gl->glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<unsigned char> pixelsBefore = readPixels();

    // The first frame also creates the device objects; the second is an ordinary one.
    for (int frameIndex = 0; frameIndex < 2; ++frameIndex) {
        SCOPED_TRACE(frameIndex);
        // A smaller viewport is set on each pass. A shown frame must change it to the full
        // 320x180, while a hidden frame must leave 3, 4, 50, 60.
        gl->glViewport(3, 4, 50, 60);
        const GLState before = captureState(gl);
        frame(frameIndex * 16);
        // The viewport is not part of captureState, so it is checked separately on the next lines.
        expectSameState(before, captureState(gl));
        const std::vector<GLint> expectedViewport =
            c.hidden ? std::vector<GLint>{3, 4, 50, 60} : std::vector<GLint>{0, 0, frameWidth, frameHeight};
        EXPECT_EQ(expectedViewport, viewport(gl));
    }
    // The pixels are unchanged exactly when the overlay is hidden.
    EXPECT_EQ(c.hidden, pixelsBefore == readPixels());
}

// The last argument names each instance after its row, for example the suffix "/HiddenCustom".
INSTANTIATE_TEST_SUITE_P(States, ImGuiWrapperStateGLTest,
                         ::testing::Values(StateCase{"Defaults", false, false}, StateCase{"Custom", true, false},
                                           StateCase{"HiddenDefaults", false, true},
                                           StateCase{"HiddenCustom", true, true}),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST_F(ImGuiWrapperGLTest, HiddenOverlayKeepsItsPanelsAndShowsThemAgain)
{
    // The second frame shows the window settled (the first one still focuses it).
    frame();
    clear();
    frame(8);
    // Reference image from the settled second frame.
    const std::vector<unsigned char> shown = readPixels();
    wrapper->toggleHideAllGui();
    EXPECT_TRUE(wrapper->getGuiHidden());
    clear();
    frame(16);
    frame(32);
    // After the clear, two hidden frames leave every byte 0.
    EXPECT_EQ(std::vector<unsigned char>(shown.size(), 0), readPixels());
    wrapper->toggleHideAllGui();
    clear();
    frame(48);
    // Once shown again, the image matches the reference, so the panel kept its position and size
    // while hidden.
    EXPECT_EQ(shown, readPixels());
}

// ---------------------------------------------------------------------------------------------
// Pixels and pointer

TEST_F(ImGuiWrapperGLTest, WindowDrawsInsideItsRectangleOnly)
{
    clear();
    frame();
    const std::vector<unsigned char> pixels = readPixels();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            // Pixels are 4 bytes each in rows of 320, starting from the bottom row.
            const size_t at = size_t((y * frameWidth + x) * 4);
            const bool drawn = pixels[at] + pixels[at + 1] + pixels[at + 2] + pixels[at + 3] > 0;
            // The window spans x 20..140 and, counted from the top, y 30..110.
            const int fromTop = frameHeight - 1 - y;
            const bool inWindow = x >= 20 && x < 140 && fromTop >= 30 && fromTop < 110;
            if (inWindow)
                inside += drawn ? 1 : 0;
            else
                outside += drawn ? 1 : 0;
        }
    }
    // 120 * 80 = 9600: every pixel of the window is drawn and none outside it.
    EXPECT_EQ(120 * 80, inside);
    EXPECT_EQ(0, outside);
}

TEST_F(ImGuiWrapperGLTest, PointerStateReachesTheLibraryAndClicksAButton)
{
    bool clicked = false;
    const auto button = [&] {
        // The button covers x 40..100 and y 70..90, so the pointer at (70, 80) is over it.
        ImGui::SetCursorScreenPos(ImVec2(40, 70));
        // `|| clicked` keeps a true result from an earlier frame.
        clicked = ImGui::Button("Press", ImVec2(60, 20)) || clicked;
    };
    // The pointer is placed over the button one frame before the press.
    wrapper->setMousePosition(QPoint(70, 80));
    frame(0, button);
    wrapper->setMousePressed(true);
    frame(16, button);
    EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
    EXPECT_EQ(70.0f, ImGui::GetIO().MousePos.x);
    EXPECT_EQ(80.0f, ImGui::GetIO().MousePos.y);
    // A press alone does not count as a click; Button returns true on the release.
    EXPECT_FALSE(clicked);
    wrapper->setMousePressed(false);
    frame(32, button);
    EXPECT_TRUE(clicked);
}

// ---------------------------------------------------------------------------------------------
// Frame time, display size, key map

TEST_F(ImGuiWrapperGLTest, DeltaTimeFollowsTheStoredTimes)
{
    struct Step
    {
        int timeMs;
        float expectedDelta;
        const char* why;
    };
    // The step is (time - previous time) / 1000 seconds. For example, 400 after 250 gives 0.15,
    // and 1400 after 400 gives 1.0. The first frame, and a previous time of 0, give 1/60. An equal
    // or earlier time gives 0.00001.
    const Step steps[] = {
        {0, 1.0f / 60.0f, "first frame"},
        {250, 1.0f / 60.0f, "previous time was 0"},
        {400, 0.15f, "difference"},
        {400, 0.00001f, "equal times: the library needs a positive step"},
        {1400, 1.0f, "difference"},
        {1000, 0.00001f, "time going back"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.timeMs) + " ms: " + step.why);
        wrapper->setTime(step.timeMs);
        wrapper->newFrame();
        EXPECT_NEAR(step.expectedDelta, ImGui::GetIO().DeltaTime, 1e-6f);
        // Each frame is rendered, which ends it before the next newFrame.
        wrapper->renderImGui();
    }
}

TEST_F(ImGuiWrapperGLTest, DisplaySizeFollowsTheCoreSize)
{
    frame();
    EXPECT_EQ(float(frameWidth), ImGui::GetIO().DisplaySize.x);
    EXPECT_EQ(float(frameHeight), ImGui::GetIO().DisplaySize.y);
    core->resizeGL(200, 100);
    // The target is bound again after the resize. The following frame must set the viewport to the
    // new 200x100 size.
    bindTarget();
    frame(16);
    EXPECT_EQ(200.0f, ImGui::GetIO().DisplaySize.x);
    EXPECT_EQ(100.0f, ImGui::GetIO().DisplaySize.y);
    EXPECT_EQ((std::vector<GLint>{0, 0, 200, 100}), viewport(gl));
}

TEST_F(ImGuiWrapperGLTest, KeyMapUsesIndicesInsideTheKeyArray)
{
    // Init fills the backend flags and the key map checked below.
    ASSERT_TRUE(wrapper->ImGui_ImplGlfw_Init());
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_TRUE(io.BackendFlags & ImGuiBackendFlags_HasMouseCursors);
    EXPECT_TRUE(io.BackendFlags & ImGuiBackendFlags_HasSetMousePos);
    std::set<int> used;
    for (ImGuiKey key : {ImGuiKey_Tab, ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow, ImGuiKey_DownArrow,
                         ImGuiKey_PageUp, ImGuiKey_PageDown, ImGuiKey_Home, ImGuiKey_End, ImGuiKey_Insert,
                         ImGuiKey_Delete, ImGuiKey_Backspace, ImGuiKey_Space, ImGuiKey_Enter, ImGuiKey_Escape,
                         ImGuiKey_A, ImGuiKey_C, ImGuiKey_V, ImGuiKey_X, ImGuiKey_Y, ImGuiKey_Z}) {
        SCOPED_TRACE(int(key));
        // Each mapped index must lie in 0..511.
        EXPECT_GE(io.KeyMap[key], 0);
        EXPECT_LT(io.KeyMap[key], 512);
        used.insert(io.KeyMap[key]);
    }
    // The list holds 21 keys, and each must map to its own index.
    EXPECT_EQ(21u, used.size()) << "every key has its own entry";

    struct KeyCase
    {
        int qtKey;
        int index;
    };
    // Printable keys map to their character code ('A' is 65). Special keys map to 256 plus their
    // offset from Qt's 0x01000000 base: Escape (0x01000000) gives 256, and PageDown (0x01000017)
    // gives 256 + 0x17. Key_Call and negative values give -1.
    for (const KeyCase& c : {KeyCase{Qt::Key_A, 'A'}, KeyCase{Qt::Key_Space, ' '}, KeyCase{Qt::Key_Escape, 256},
                             KeyCase{Qt::Key_Tab, 257}, KeyCase{Qt::Key_PageDown, 256 + 0x17},
                             KeyCase{Qt::Key_F35, 256 + 0x52}, KeyCase{Qt::Key_Shift, 256 + 0x20},
                             KeyCase{Qt::Key_MediaPlay, 256 + 0x80}, KeyCase{Qt::Key_Call, -1}, KeyCase{-5, -1}}) {
        SCOPED_TRACE(c.qtKey);
        EXPECT_EQ(c.index, ImGuiWrapper::keyIndex(c.qtKey));
    }
}

TEST_F(ImGuiWrapperGLTest, PrepareForClosingEndsTheContext)
{
    frame();
    wrapper->prepareForClosing();
    EXPECT_EQ(nullptr, wrapper->getContext());
    // Closing leaves neither the wrapper's context nor a current ImGui context.
    EXPECT_EQ(nullptr, ImGui::GetCurrentContext());
    // A frame after closing must still raise no GL error.
    wrapper->newFrame();
    wrapper->renderImGui();
    EXPECT_NO_GL_ERROR("frame after closing");
}
