#pragma once

#include "core/MViewPlugin.h"

// Draws a density volume held in a 3D texture by casting one ray per pixel (program
// "raycasting") over a full-screen quad into the view's frame buffer.
class RaycastingView : public MViewPlugin
{
    Q_OBJECT
public:
    explicit RaycastingView(Tavrin* core);

    void setVolume(unsigned int texture);
    void render() override;
    void dumpData(std::ofstream* stream) override;

private:
    void setUniforms();

    unsigned int volume = 0;
    float zRatio;
};
