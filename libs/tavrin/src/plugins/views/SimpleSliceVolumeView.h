#pragma once

#include "core/MViewPlugin.h"
#include "plugins/views/SliceQuadBuffer.h"

#include <QVector3D>
#include <array>

// Draws a density volume held in a 3D texture as 334 view-aligned slices, front to back, textured
// by program "simple-slicing" and blended into the view's frame buffer.
class SimpleSliceVolumeView : public MViewPlugin
{
    Q_OBJECT
public:
    explicit SimpleSliceVolumeView(Tavrin* core);

    void setVolume(unsigned int texture);
    void render() override;
    void dumpData(std::ofstream* stream) override;

private:
    void setUniforms();

    std::array<QVector3D, 8> boxCorners;
    unsigned int volume = 0;
    float zRatio;
    SliceQuadBuffer quads;
};
