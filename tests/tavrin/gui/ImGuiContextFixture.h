#pragma once

#include "imgui.h"

// A Dear ImGui context made current for a test, with no window behind it: a display of the given
// size, 60 frames a second, no ini file and the font atlas built, so frames can run. The context
// that was current before comes back when this one goes.
class ImGuiTestContext
{
public:
    ImGuiTestContext(float displayWidth, float displayHeight)
        : previous(ImGui::GetCurrentContext())
        , context(ImGui::CreateContext())
    {
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(displayWidth, displayHeight);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }

    ~ImGuiTestContext()
    {
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(previous);
    }

    ImGuiTestContext(const ImGuiTestContext&) = delete;
    ImGuiTestContext& operator=(const ImGuiTestContext&) = delete;

    ImGuiContext* get() const { return context; }

private:
    ImGuiContext* previous;
    ImGuiContext* context;
};
