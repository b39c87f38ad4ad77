#pragma once

// Dear ImGui over the scene's picture: the platform back-end (display size, frame time, pointer)
// and the renderer back-end (draw lists drawn with the core's OpenGL functions into whatever frame
// buffer is bound). Panels are built with plain Dear ImGui calls between newFrame and renderImGui.
//   - construction, context, input from the user
//   - frame: newFrame, renderImGui
//   - device objects: program, buffers, font texture
//   - platform back-end entry points

#include "core/GLName.h"
#include "core/MPlugin.h"

#include <QByteArray>
#include <QPoint>

struct ImGuiContext;
struct ImDrawData;

class ImGuiWrapper : public MPlugin
{
    Q_OBJECT
public:
    explicit ImGuiWrapper(Tavrin* core);
    ~ImGuiWrapper() override;

    // The Dear ImGui context this wrapper drives; null after prepareForClosing.
    ImGuiContext* getContext();
    void setMousePosition(QPoint position);
    void setMousePressed(bool pressed);
    void setTime(int milliseconds);
    void newFrame();
    void renderImGui();
    void toggleHideAllGui();
    bool getGuiHidden() const;
    void prepareForClosing();

    // Index into the library's KeysDown array for a Qt key code, -1 for keys it does not track.
    // Qt's codes of special keys (0x01000000 and up) do not fit the 512 entries; they are moved to 256 and up.
    static int keyIndex(int qtKey);

    bool ImGui_ImplOpenGL3_CreateDeviceObjects();
    bool ImGui_ImplOpenGL3_CreateFontsTexture();
    void ImGui_ImplOpenGL3_DestroyFontsTexture();
    void DestroyDeviceObjects();
    void ImGui_ImplOpenGL3_NewFrame();
    void ImGui_ImplGlfw_NewFrame();
    void ImGui_ImplGlfw_UpdateMousePosAndButtons();
    void ImGui_ImplGlfw_UpdateMouseCursor();
    bool ImGui_ImplGlfw_Init();
    bool CheckShader(unsigned shader, const char* description);
    bool CheckProgram(unsigned program, const char* description);

private:
    void makeContextCurrent();
    void setupRenderState(int framebufferWidth, int framebufferHeight, const ImDrawData* drawData,
                          unsigned vertexArray);
    void renderDrawData(ImDrawData* drawData, int framebufferWidth, int framebufferHeight);

    bool guiHidden = false;
    QByteArray glslVersion;
    GLName fontTexture;
    GLName shaderProgram;
    GLName vertexShader;
    GLName fragmentShader;
    int textureLocation = 0;
    int projectionLocation = 0;
    int positionLocation = 0;
    int uvLocation = 0;
    int colorLocation = 0;
    GLName vertexBuffer;
    GLName indexBuffer;
    double previousTime = 0.0;
    bool mousePressed = false;
    QPoint mousePosition;
    int currentTimeMs = 0;

    ImGuiContext* context = nullptr;
};
