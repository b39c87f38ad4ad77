#pragma once

#include "core/MViewPlugin.h"
#include "plugins/views/SliceQuadBuffer.h"

#include <QList>
#include <QVector3D>
#include <QVector4D>
#include <array>

class QOpenGLFramebufferObject;

// Draws a density volume with up to 13 channel volumes as 250 view-aligned slices that the
// program "slicing" accumulates itself: each slice reads the previous colour, occlusion and depth
// terms from one set of colour attachments and writes the next into the other (A: 0, 2, 4;
// B: 1, 3, 5). The occlusion written by every even slice is blurred in x and y, and a last pass
// composes the accumulated colour into attachment 0.
//   - construction and settings
//   - render: checks, clears, slices with their blurs, composition
class SliceVolumeView : public MViewPlugin
{
    Q_OBJECT
public:
    static constexpr int channelCount = 13;

    explicit SliceVolumeView(Tavrin* core);

    void setVolume(unsigned int texture);
    void setBlurRadius(int radius);
    void setMultichannelAttribs(QList<unsigned int> volumes, QList<unsigned int> targetVolumes, double crossFade,
                                QList<QVector4D> colors);
    void render() override;
    void dumpData(std::ofstream* stream) override;

private:
    struct AttachmentSet
    {
        int colour;
        int occlusion;
        int depth;
    };

    QOpenGLFramebufferObject* targetWithAttachments();
    void clearAttachments();
    bool channelHasVolumes() const;
    void bindChannelVolumes();
    void drawSlice(const QVector<GLuint>& textures, int slice);
    void setSlicingUniforms();
    void blurOcclusion(const QVector<GLuint>& textures);
    void runBlurPass(const QString& program, GLuint source, int targetAttachment);
    void compose(GLuint accumulated);
    void selectDrawBuffers(std::initializer_list<int> attachments);

    unsigned int cutTexture = 0;
    bool useCut = true;
    std::array<QVector3D, 8> boxCorners;
    unsigned int volume = 0;
    int blurRadius = 0;
    float zRatio;
    QList<unsigned int> channelVolumes;
    QList<unsigned int> channelTargetVolumes;
    QList<QVector4D> channelColors;
    double crossFade = 0.0;
    SliceQuadBuffer quads;
};
