// ImGuiWrapper
//   - construction and destruction, context and user input
//   - frame: newFrame (platform side), renderImGui (render side)
//   - drawing the draw lists with the GL state saved and restored
//   - device objects: shaders, buffers, font texture
//   - platform back-end entry points and the key map

#include "gui/ImGuiWrapper.h"

#include "core/Tavrin.h"

#include <QDebug>
#include <QOpenGLFunctions_4_3_Core>
#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "imgui.h"

namespace {

// Written without a version line: the shader compile passes glslVersion as the first source
// string. Positions arrive in ImGui's pixel space and ProjMtx maps them to clip space; UV and
// colour pass through.
const char* const vertexSource = R"(
layout (location = 0) in vec2 Position;
layout (location = 1) in vec2 UV;
layout (location = 2) in vec4 Color;
uniform mat4 ProjMtx;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main()
{
    Frag_UV = UV;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

// Each fragment is the vertex colour times the bound texture sampled at its UV, which for text is
// the font atlas.
const char* const fragmentSource = R"(
in vec2 Frag_UV;
in vec4 Frag_Color;
uniform sampler2D Texture;
layout (location = 0) out vec4 Out_Color;
void main()
{
    Out_Color = Frag_Color * texture(Texture, Frag_UV.st);
}
)";

// Frames closer together than the millisecond clock resolves still need a positive time step.
const float shortestDeltaTime = 0.00001f;

// The driver's log of a compile or link: a warning with a failure, otherwise a remark.
void reportInfoLog(const QByteArray& log, bool succeeded)
{
    // The log buffer is one byte longer than the reported length and zero-filled, so constData is
    // a terminated string for fromUtf8.
    const QString text = QString::fromUtf8(log.constData());
    if (succeeded)
        qDebug().noquote() << text;
    else
        qWarning().noquote() << text;
}

// The GL state the overlay changes while drawing, captured before and restored after.
struct SavedState
{
    GLint activeTexture = 0;
    GLint program = 0;
    GLint texture = 0;
    GLint sampler = 0;
    GLint arrayBuffer = 0;
    GLint vertexArray = 0;
    GLint polygonMode[2] = {0, 0};
    GLint viewport[4] = {0, 0, 0, 0};
    GLint scissorBox[4] = {0, 0, 0, 0};
    GLint blendSrcRgb = 0;
    GLint blendDstRgb = 0;
    GLint blendSrcAlpha = 0;
    GLint blendDstAlpha = 0;
    GLint blendEquationRgb = 0;
    GLint blendEquationAlpha = 0;
    GLboolean blend = GL_FALSE;
    GLboolean cullFace = GL_FALSE;
    GLboolean depthTest = GL_FALSE;
    GLboolean scissorTest = GL_FALSE;

    void capture(QOpenGLFunctions_4_3_Core* gl)
    {
        gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // Unit 0 is made active after the active unit is recorded, so the texture and sampler
        // bindings read next belong to unit 0, the unit the overlay draws with.
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        gl->glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        gl->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        gl->glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        gl->glGetIntegerv(GL_VIEWPORT, viewport);
        gl->glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        gl->glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        gl->glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        gl->glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        gl->glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        gl->glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
        gl->glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
        blend = gl->glIsEnabled(GL_BLEND);
        cullFace = gl->glIsEnabled(GL_CULL_FACE);
        depthTest = gl->glIsEnabled(GL_DEPTH_TEST);
        scissorTest = gl->glIsEnabled(GL_SCISSOR_TEST);
    }

    static void setEnabled(QOpenGLFunctions_4_3_Core* gl, GLenum capability, GLboolean enabled)
    {
        if (enabled)
            gl->glEnable(capability);
        else
            gl->glDisable(capability);
    }

    void restore(QOpenGLFunctions_4_3_Core* gl) const
    {
        // Texture and sampler are rebound while unit 0 is still active; only then does the
        // captured active unit come back, otherwise they would land on the wrong unit.
        gl->glUseProgram(GLuint(program));
        gl->glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        gl->glBindSampler(0, GLuint(sampler));
        gl->glActiveTexture(GLenum(activeTexture));
        gl->glBindVertexArray(GLuint(vertexArray));
        gl->glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
        gl->glBlendEquationSeparate(GLenum(blendEquationRgb), GLenum(blendEquationAlpha));
        gl->glBlendFuncSeparate(GLenum(blendSrcRgb), GLenum(blendDstRgb), GLenum(blendSrcAlpha),
                                GLenum(blendDstAlpha));
        setEnabled(gl, GL_BLEND, blend);
        setEnabled(gl, GL_CULL_FACE, cullFace);
        setEnabled(gl, GL_DEPTH_TEST, depthTest);
        setEnabled(gl, GL_SCISSOR_TEST, scissorTest);
        gl->glPolygonMode(GL_FRONT_AND_BACK, GLenum(polygonMode[0]));
        gl->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        gl->glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, context and user input

ImGuiWrapper::ImGuiWrapper(Tavrin* core)
    : MPlugin(core)
    , glslVersion("#version 410\n")
{
    // IMGUI_CHECKVERSION compares the header's version and structure sizes with those the library
    // was built with.
    IMGUI_CHECKVERSION();
    // Each wrapper drives the context it created, whatever another module made current meanwhile.
    context = ImGui::CreateContext();
    // StyleColorsDark styles the current context, so this context must be made current first.
    ImGui::SetCurrentContext(context);
    ImGui::StyleColorsDark();
}

ImGuiWrapper::~ImGuiWrapper()
{
    // prepareForClosing may already have destroyed the context and set it to null; then there is
    // nothing left to free.
    if (!context)
        return;
    // ImGui calls act on the current context, so this wrapper's context is made current before its
    // objects and context are torn down.
    makeContextCurrent();
    DestroyDeviceObjects();
    ImGui::DestroyContext(context);
}

ImGuiContext* ImGuiWrapper::getContext()
{
    return context;
}

void ImGuiWrapper::makeContextCurrent()
{
    ImGui::SetCurrentContext(context);
}

void ImGuiWrapper::setMousePosition(QPoint position)
{
    mousePosition = position;
}

void ImGuiWrapper::setMousePressed(bool pressed)
{
    mousePressed = pressed;
}

void ImGuiWrapper::setTime(int milliseconds)
{
    currentTimeMs = milliseconds;
}

void ImGuiWrapper::toggleHideAllGui()
{
    guiHidden = !guiHidden;
}

bool ImGuiWrapper::getGuiHidden() const
{
    return guiHidden;
}

void ImGuiWrapper::prepareForClosing()
{
    qDebug() << "Scene::prepare for closing";
    if (!context)
        return;
    makeContextCurrent();
    DestroyDeviceObjects();
    ImGui::DestroyContext(context);
    // A null context turns newFrame, renderImGui, ImGui_ImplGlfw_Init and the destructor into
    // no-ops.
    context = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Frame

void ImGuiWrapper::newFrame()
{
    if (!context)
        return;
    makeContextCurrent();
    // Device objects are created if needed, and the IO gets its display size, time step and mouse
    // state before ImGui::NewFrame reads them.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
}

void ImGuiWrapper::renderImGui()
{
    if (!context)
        return;
    makeContextCurrent();
    // A hidden overlay still ends the frame that ImGui::NewFrame opened, so the next newFrame
    // starts cleanly, but nothing is drawn.
    if (guiHidden) {
        ImGui::EndFrame();
        return;
    }
    ImGui::Render();
    // renderDrawData captures the viewport after this call, so the core's internal size is what it
    // restores when done.
    gl43()->glViewport(0, 0, core->internalWidth(), core->internalHeight());

    ImDrawData* drawData = ImGui::GetDrawData();
    const ImGuiIO& io = ImGui::GetIO();
    const int framebufferWidth = int(io.DisplaySize.x * io.DisplayFramebufferScale.x);
    const int framebufferHeight = int(io.DisplaySize.y * io.DisplayFramebufferScale.y);
    // A zero or negative display size leaves nothing to draw.
    if (framebufferWidth <= 0 || framebufferHeight <= 0)
        return;
    // Clip rectangles go from display units to framebuffer pixels; with the scale of 1 set in
    // ImGui_ImplGlfw_NewFrame they stay as they are.
    drawData->ScaleClipRects(io.DisplayFramebufferScale);
    renderDrawData(drawData, framebufferWidth, framebufferHeight);
}

void ImGuiWrapper::setupRenderState(int framebufferWidth, int framebufferHeight, const ImDrawData* drawData,
                                    unsigned vertexArray)
{
    QOpenGLFunctions_4_3_Core* gl = gl43();
    // Alpha blending over the scene, no culling or depth test so every triangle shows, and
    // scissoring on for each command's clip rectangle.
    gl->glEnable(GL_BLEND);
    gl->glBlendEquation(GL_FUNC_ADD);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl->glViewport(0, 0, framebufferWidth, framebufferHeight);

    const float left = drawData->DisplayPos.x;
    const float right = left + drawData->DisplaySize.x;
    const float top = drawData->DisplayPos.y;
    const float bottom = top + drawData->DisplaySize.y;
    // Orthographic projection from ImGui pixels to clip space, in column-major order because
    // glUniformMatrix4fv gets no transpose. With DisplayPos (0,0) and size 800x600, the x scale is
    // 2/800 and the y scale 2/(0-600), which flips y. The last column is (-1, 1), so pixel (0,0)
    // maps to the top-left corner (-1,1) and (800,600) maps to (1,-1).
    const float projection[4][4] = {
        {2.0f / (right - left), 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / (top - bottom), 0.0f, 0.0f},
        {0.0f, 0.0f, -1.0f, 0.0f},
        {(right + left) / (left - right), (top + bottom) / (bottom - top), 0.0f, 1.0f},
    };
    gl->glUseProgram(shaderProgram);
    gl->glUniform1i(textureLocation, 0);
    gl->glUniformMatrix4fv(projectionLocation, 1, GL_FALSE, &projection[0][0]);
    // No sampler object on unit 0, so each texture's own filter parameters apply.
    gl->glBindSampler(0, 0);

    // The attribute layout below is recorded in the given vertex array and tied to vertexBuffer.
    gl->glBindVertexArray(vertexArray);
    gl->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl->glEnableVertexAttribArray(GLuint(positionLocation));
    gl->glEnableVertexAttribArray(GLuint(uvLocation));
    gl->glEnableVertexAttribArray(GLuint(colorLocation));
    gl->glVertexAttribPointer(GLuint(positionLocation), 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                              reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, pos)));
    gl->glVertexAttribPointer(GLuint(uvLocation), 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                              reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, uv)));
    gl->glVertexAttribPointer(GLuint(colorLocation), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                              reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, col)));
}

void ImGuiWrapper::renderDrawData(ImDrawData* drawData, int framebufferWidth, int framebufferHeight)
{
    QOpenGLFunctions_4_3_Core* gl = gl43();
    SavedState saved;
    // Everything that setupRenderState and the draw loop change is captured first and put back at
    // the end.
    saved.capture(gl);

    // A vertex array made for this call alone and reset before the captured state is restored.
    GLName vertexArray(GLName::Kind::VertexArray);
    setupRenderState(framebufferWidth, framebufferHeight, drawData, vertexArray);

    const ImVec2 clipOffset = drawData->DisplayPos;
    for (int listIndex = 0; listIndex < drawData->CmdListsCount; ++listIndex) {
        const ImDrawList* list = drawData->CmdLists[listIndex];
        // Each draw list is uploaded whole into the shared vertex and index buffers, replacing the
        // previous list's data; its commands then index into it.
        gl->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size) * GLsizeiptr(sizeof(ImDrawVert)),
                         list->VtxBuffer.Data, GL_STREAM_DRAW);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list->IdxBuffer.Size) * GLsizeiptr(sizeof(ImDrawIdx)),
                         list->IdxBuffer.Data, GL_STREAM_DRAW);

        // Byte offset into the index buffer for the current command. Every command advances it by
        // its element count, callbacks and skipped commands too, so later commands stay aligned.
        std::uintptr_t indexOffset = 0;
        for (const ImDrawCmd& command : list->CmdBuffer) {
            // ImGui's reset sentinel is not a function to call; it asks for the overlay state to
            // be set up again after a callback changed it.
            if (command.UserCallback == ImDrawCallback_ResetRenderState) {
                setupRenderState(framebufferWidth, framebufferHeight, drawData, vertexArray);
            } else if (command.UserCallback) {
                command.UserCallback(list, &command);
            } else {
                const ImVec4 clip(command.ClipRect.x - clipOffset.x, command.ClipRect.y - clipOffset.y,
                                  command.ClipRect.z - clipOffset.x, command.ClipRect.w - clipOffset.y);
                // Commands whose clip rectangle lies wholly outside the framebuffer are skipped.
                if (clip.x < float(framebufferWidth) && clip.y < float(framebufferHeight) && clip.z >= 0.0f &&
                    clip.w >= 0.0f) {
                    // GL's scissor origin is the bottom-left corner and ImGui's is the top-left,
                    // so y flips: with a framebuffer 600 high and a clip from y 100 to 200, the
                    // scissor starts at 400 and is 100 high.
                    gl->glScissor(int(clip.x), int(float(framebufferHeight) - clip.w), int(clip.z - clip.x),
                                  int(clip.w - clip.y));
                    // The texture id is a GL texture name stored as ImTextureID, as
                    // ImGui_ImplOpenGL3_CreateFontsTexture stores it for the font atlas.
                    gl->glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<std::intptr_t>(command.GetTexID())));
                    // The index type follows the size ImDrawIdx was built with, 16 or 32 bits.
                    gl->glDrawElements(GL_TRIANGLES, GLsizei(command.ElemCount),
                                       sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                       reinterpret_cast<void*>(indexOffset));
                }
            }
            indexOffset += command.ElemCount * sizeof(ImDrawIdx);
        }
    }

    // Released before the restore, which then binds the captured vertex array again.
    vertexArray.reset();
    saved.restore(gl);
}

// ---------------------------------------------------------------------------------------------
// Device objects

bool ImGuiWrapper::ImGui_ImplOpenGL3_CreateDeviceObjects()
{
    QOpenGLFunctions_4_3_Core* gl = gl43();
    GLint lastTexture = 0;
    GLint lastArrayBuffer = 0;
    GLint lastVertexArray = 0;
    // These bindings are read here and put back at the end, so creating the objects leaves them as
    // found; binding the font texture changes the texture binding on the way.
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastArrayBuffer);
    gl->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVertexArray);

    // The version line is the first of two source strings; with null lengths, both must be
    // terminated strings.
    const GLchar* vertexStrings[2] = {glslVersion.constData(), vertexSource};
    vertexShader = GLName(GLName::Kind::VertexShader);
    gl->glShaderSource(vertexShader, 2, vertexStrings, nullptr);
    gl->glCompileShader(vertexShader);
    // CheckShader logs a failed compile and the driver's log; creation goes on either way.
    CheckShader(vertexShader, "vertex shader");

    const GLchar* fragmentStrings[2] = {glslVersion.constData(), fragmentSource};
    fragmentShader = GLName(GLName::Kind::FragmentShader);
    gl->glShaderSource(fragmentShader, 2, fragmentStrings, nullptr);
    gl->glCompileShader(fragmentShader);
    CheckShader(fragmentShader, "fragment shader");

    shaderProgram = GLName(GLName::Kind::Program);
    gl->glAttachShader(shaderProgram, vertexShader);
    gl->glAttachShader(shaderProgram, fragmentShader);
    gl->glLinkProgram(shaderProgram);
    CheckProgram(shaderProgram, "shader program");

    // Locations are read by name after linking; a name the linked program lacks gives -1.
    textureLocation = gl->glGetUniformLocation(shaderProgram, "Texture");
    projectionLocation = gl->glGetUniformLocation(shaderProgram, "ProjMtx");
    positionLocation = gl->glGetAttribLocation(shaderProgram, "Position");
    uvLocation = gl->glGetAttribLocation(shaderProgram, "UV");
    colorLocation = gl->glGetAttribLocation(shaderProgram, "Color");

    vertexBuffer = GLName(GLName::Kind::Buffer);
    indexBuffer = GLName(GLName::Kind::Buffer);

    ImGui_ImplOpenGL3_CreateFontsTexture();

    gl->glBindTexture(GL_TEXTURE_2D, GLuint(lastTexture));
    gl->glBindBuffer(GL_ARRAY_BUFFER, GLuint(lastArrayBuffer));
    gl->glBindVertexArray(GLuint(lastVertexArray));
    return true;
}

bool ImGuiWrapper::ImGui_ImplOpenGL3_CreateFontsTexture()
{
    QOpenGLFunctions_4_3_Core* gl = gl43();
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // ImGui builds the font atlas if needed and hands back its pixels, four bytes each, owned by
    // the atlas.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    GLint lastTexture = 0;
    GLint lastRowLength = 0;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    gl->glGetIntegerv(GL_UNPACK_ROW_LENGTH, &lastRowLength);
    fontTexture = GLName(GLName::Kind::Texture);
    gl->glBindTexture(GL_TEXTURE_2D, fontTexture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A row length of 0 makes GL read rows tightly packed, as the atlas pixels are, whatever
    // unpack row length the caller had set.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The GL name goes into the atlas as its texture id; renderDrawData turns it back into a name
    // to bind.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::intptr_t(fontTexture)));
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, lastRowLength);
    gl->glBindTexture(GL_TEXTURE_2D, GLuint(lastTexture));
    return true;
}

void ImGuiWrapper::ImGui_ImplOpenGL3_DestroyFontsTexture()
{
    // Nothing to release when no font texture exists.
    if (fontTexture.isEmpty())
        return;
    fontTexture.reset();
    ImGui::GetIO().Fonts->SetTexID(nullptr);
}

void ImGuiWrapper::DestroyDeviceObjects()
{
    // Deleting the program detaches its shaders.
    for (GLName* name : {&vertexBuffer, &indexBuffer, &shaderProgram, &vertexShader, &fragmentShader})
        name->reset();
    // Runs after the buffers and program are released; the font texture and the atlas's id go
    // last.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
}

bool ImGuiWrapper::CheckShader(unsigned shader, const char* description)
{
    QOpenGLFunctions_4_3_Core* gl = gl43();
    GLint status = 0;
    GLint logLength = 0;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    gl->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (status != GL_TRUE)
        qWarning().noquote()
            << QStringLiteral("ERROR: ImGui_ImplOpenGL3_CreateDeviceObjects: failed to compile %1!").arg(description);
    // The reported length includes the terminator; the extra zeroed byte keeps the buffer
    // terminated even if the driver writes less.
    if (logLength > 0) {
        QByteArray log(logLength + 1, '\0');
        gl->glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        reportInfoLog(log, status == GL_TRUE);
    }
    return status == GL_TRUE;
}

bool ImGuiWrapper::CheckProgram(unsigned program, const char* description)
{
    QOpenGLFunctions_4_3_Core* gl = gl43();
    GLint status = 0;
    GLint logLength = 0;
    gl->glGetProgramiv(program, GL_LINK_STATUS, &status);
    gl->glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (status != GL_TRUE)
        qWarning().noquote()
            << QStringLiteral("ERROR: ImGui_ImplOpenGL3_CreateDeviceObjects: failed to link %1!").arg(description);
    if (logLength > 0) {
        QByteArray log(logLength + 1, '\0');
        gl->glGetProgramInfoLog(program, logLength, nullptr, log.data());
        reportInfoLog(log, status == GL_TRUE);
    }
    return status == GL_TRUE;
}

// ---------------------------------------------------------------------------------------------
// Platform back-end

void ImGuiWrapper::ImGui_ImplOpenGL3_NewFrame()
{
    // Device objects are made on demand, on any frame where fontTexture compares equal to 0,
    // rather than at construction.
    if (fontTexture == 0)
        ImGui_ImplOpenGL3_CreateDeviceObjects();
}

void ImGuiWrapper::ImGui_ImplGlfw_NewFrame()
{
    ImGuiIO& io = ImGui::GetIO();
    // The overlay works in the core's internal pixel size, not in the widget's.
    io.DisplaySize = ImVec2(float(core->internalWidth()), float(core->internalHeight()));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);

    // The core's clock is in milliseconds. Frames at 1000 ms and 1016 ms give a step of 0.016 s,
    // and two frames in the same millisecond give the floor of 0.00001 s. While previousTime is 0,
    // as after ImGui_ImplGlfw_Init, a sixtieth of a second is assumed.
    const double now = currentTimeMs / 1000.0;
    if (previousTime > 0.0)
        io.DeltaTime = std::max(float(now - previousTime), shortestDeltaTime);
    else
        io.DeltaTime = 1.0f / 60.0f;
    previousTime = now;

    ImGui_ImplGlfw_UpdateMousePosAndButtons();
    ImGui_ImplGlfw_UpdateMouseCursor();
}

void ImGuiWrapper::ImGui_ImplGlfw_UpdateMousePosAndButtons()
{
    ImGuiIO& io = ImGui::GetIO();
    // Only the left button is passed on, from the state setMousePressed last stored.
    io.MouseDown[0] = mousePressed;
    // -FLT_MAX on both axes is ImGui's value for a pointer it cannot locate.
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    // A request to move the pointer is not carried out; while one is pending the pointer is unknown.
    if (!io.WantSetMousePos)
        io.MousePos = ImVec2(float(mousePosition.x()), float(mousePosition.y()));
}

void ImGuiWrapper::ImGui_ImplGlfw_UpdateMouseCursor()
{
}

bool ImGuiWrapper::ImGui_ImplGlfw_Init()
{
    if (!context)
        return false;
    makeContextCurrent();
    // Resetting previousTime makes the next frame use the default time step.
    previousTime = 0.0;
    ImGuiIO& io = ImGui::GetIO();
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.BackendFlags |= ImGuiBackendFlags_HasSetMousePos;
    // ImGui's navigation and editing keys paired with their Qt key codes; A, C, V, X, Y and Z
    // serve ImGui's text shortcuts.
    const std::pair<ImGuiKey, int> keys[] = {
        {ImGuiKey_Tab, Qt::Key_Tab},         {ImGuiKey_LeftArrow, Qt::Key_Left},
        {ImGuiKey_RightArrow, Qt::Key_Right}, {ImGuiKey_UpArrow, Qt::Key_Up},
        {ImGuiKey_DownArrow, Qt::Key_Down},   {ImGuiKey_PageUp, Qt::Key_PageUp},
        {ImGuiKey_PageDown, Qt::Key_PageDown}, {ImGuiKey_Home, Qt::Key_Home},
        {ImGuiKey_End, Qt::Key_End},         {ImGuiKey_Insert, Qt::Key_Insert},
        {ImGuiKey_Delete, Qt::Key_Delete},   {ImGuiKey_Backspace, Qt::Key_Backspace},
        {ImGuiKey_Space, Qt::Key_Space},     {ImGuiKey_Enter, Qt::Key_Return},
        {ImGuiKey_Escape, Qt::Key_Escape},   {ImGuiKey_A, Qt::Key_A},
        {ImGuiKey_C, Qt::Key_C},             {ImGuiKey_V, Qt::Key_V},
        {ImGuiKey_X, Qt::Key_X},             {ImGuiKey_Y, Qt::Key_Y},
        {ImGuiKey_Z, Qt::Key_Z},
    };
    for (const auto& key : keys)
        io.KeyMap[key.first] = keyIndex(key.second);
    return true;
}

int ImGuiWrapper::keyIndex(int qtKey)
{
    // Qt numbers its special keys from this offset.
    const int specialKeys = 0x01000000;
    const int keysDownSize = int(sizeof(ImGuiIO::KeysDown) / sizeof(ImGuiIO::KeysDown[0]));
    // Codes below 256, such as Qt::Key_A at 65, are their own index. Special keys are packed after
    // them: Qt::Key_Tab, 0x01000001, becomes 257, provided it fits within KeysDown.
    if (qtKey >= 0 && qtKey < 256)
        return qtKey;
    if (qtKey >= specialKeys && qtKey - specialKeys < keysDownSize - 256)
        return 256 + (qtKey - specialKeys);
    return -1;
}
