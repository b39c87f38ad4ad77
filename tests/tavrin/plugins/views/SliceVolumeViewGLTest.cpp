// The multichannel slicing view: the ping-pong of its two attachment sets and the blur after
// every even slice, checked with counting programs; then its own programs on a bright cube.
#include "VolumeViewGLFixture.h"
#include "plugins/views/SliceGeometry.h"
#include "plugins/views/SliceVolumeView.h"

#include <memory>

namespace {

const QByteArray countingVertex = R"(#version 430
in vec3 position;
in vec2 texCoord;
uniform mat4 modelview;
uniform mat4 projection;
void main() { gl_Position = projection * modelview * vec4(position, 1.0); }
)";

const QByteArray fullscreenVertex = R"(#version 430
in vec3 position;
void main() { gl_Position = vec4(position, 1.0); }
)";

// Adds 1/250 to the colour, 1 to the occlusion's x and 1 to the depth's w of the previous slice.
const QByteArray countingSlice = R"(#version 430
uniform sampler2D dst;
uniform sampler2D occlusion;
uniform sampler2D depth;
layout(location = 0) out vec4 colourOut;
layout(location = 1) out vec4 occlusionOut;
layout(location = 2) out vec4 depthOut;
void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    colourOut = texelFetch(dst, pixel, 0) + vec4(1.0 / 250.0, 0.0, 0.0, 0.0);
    occlusionOut = texelFetch(occlusion, pixel, 0) + vec4(1.0, 0.0, 0.0, 0.0);
    depthOut = texelFetch(depth, pixel, 0) + vec4(0.0, 0.0, 0.0, 1.0);
}
)";

// Counts its runs in y (x blur) or z (y blur) and passes the blur radius on in w.
QByteArray countingBlur(const char* component)
{
    return QByteArray(R"(#version 430
uniform sampler2D tex0;
uniform int amount;
layout(location = 0) out vec4 fragColor;
void main()
{
    vec4 source = texelFetch(tex0, ivec2(gl_FragCoord.xy), 0);
    source.)") + component + R"( += 1.0;
    fragColor = vec4(source.xyz, float(amount));
}
)";
}

const QByteArray copyingCompose = R"(#version 430
uniform sampler2D source;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }
)";

class SliceVolumeViewGLTest : public VolumeViewGLFixture
{
protected:
    std::unique_ptr<SliceVolumeView> makeView(const QString& fboName)
    {
        auto view = std::make_unique<SliceVolumeView>(core.get());
        view->setFboKey(fboName);
        view->setZClipping(0.0f);
        view->setVolume(cubeVolume());
        view->setBlurRadius(2);
        view->setMultichannelAttribs({}, {}, 0.5, {QVector4D(1, 0, 0, 1)});
        return view;
    }

    void addCountingPrograms()
    {
        addProgramFromSources("slicing", countingVertex, countingSlice);
        addProgramFromSources("gfx", fullscreenVertex, countingBlur("y"));
        addProgramFromSources("gfy", fullscreenVertex, countingBlur("z"));
        addProgramFromSources("compose", fullscreenVertex, copyingCompose);
        addProgramFromSources("slicing2", countingVertex, countingSlice);
        addProgramFromSources("copy", fullscreenVertex, copyingCompose);
    }

    void addOwnPrograms()
    {
        const char* slices = "rendering/volumes/slicing.vs";
        const char* fullscreen = "effects/fullscreenrect.vs";
        core->addShader("slicing", slices, "rendering/volumes/slicing.fs");
        core->addShader("slicing2", slices, "rendering/volumes/slicing2.fs");
        core->addShader("compose", fullscreen, "rendering/volumes/compose.fs");
        core->addShader("copy", fullscreen, "rendering/volumes/copy.fs");
        core->addShader("gfx", fullscreen, "rendering/volumes/gfx.fs");
        core->addShader("gfy", fullscreen, "rendering/volumes/gfy.fs");
    }

    void expectEverywhere(QOpenGLFramebufferObject* target, int attachment, const QVector4D& expected,
                          float tolerance)
    {
        SCOPED_TRACE(attachment);
        const QVector<QVector4D> pixels = PixelReadback::readAttachment(target, attachment);
        for (int index = 0; index < pixels.size(); ++index)
            ASSERT_TRUE(PixelReadback::near(pixels[index], expected, tolerance))
                << index << ": " << pixels[index].x() << " " << pixels[index].y() << " " << pixels[index].z() << " "
                << pixels[index].w();
    }
};

TEST_F(SliceVolumeViewGLTest, SetsAlternateAndTheBlurFollowsEvenSlicesOnly)
{
    addCountingPrograms();
    QOpenGLFramebufferObject* target = floatTarget("slices", 5);
    for (int radius : {0, 3}) {
        SCOPED_TRACE(radius);
        auto view = makeView("slices");
        view->setBlurRadius(radius);
        view->render();
        EXPECT_NO_GL_ERROR("multichannel slicing");
        const float r = float(radius);
        // 250 slices of 1/250 from the cleared (0, 0, 0, 1): the last one (odd) wrote set B.
        expectEverywhere(target, 1, QVector4D(1, 0, 0, 1), 1e-4f);
        expectEverywhere(target, 0, QVector4D(1, 0, 0, 1), 1e-4f);
        // Occlusion: slices counted in x; the 125 x and y blurs after slices 0, 2, ..., 248 in y
        // and z. Set A got the y blur of slice 248's output, set B slice 249's output.
        expectEverywhere(target, 2, QVector4D(249, 125, 125, r), 1e-3f);
        expectEverywhere(target, 3, QVector4D(250, 125, 125, r), 1e-3f);
        // Depth: w counts slices from the cleared 1.
        expectEverywhere(target, 4, QVector4D(1, 1, 1, 250), 1e-3f);
        expectEverywhere(target, 5, QVector4D(1, 1, 1, 251), 1e-3f);
    }
}

TEST_F(SliceVolumeViewGLTest, TooFewAttachmentsDrawNothing)
{
    addCountingPrograms();
    QOpenGLFramebufferObject* target = floatTarget("small", 4);
    auto view = makeView("small");
    fillWithSentinel(target);
    setUnusualState();
    const GLState before = captureState();
    view->render();
    EXPECT_TRUE(before == captureState());
    EXPECT_TRUE(holdsSentinel(target));
}

TEST_F(SliceVolumeViewGLTest, OwnProgramsComposeTheCubeFootprintOnly)
{
    addOwnPrograms();
    QOpenGLFramebufferObject* target = floatTarget("slices", 5);
    auto view = makeView("slices");
    // Fewer than 13 colours and empty texture lists: padded, nothing bound for the channels.
    view->render();
    EXPECT_NO_GL_ERROR("multichannel slicing");
    const QVector<QVector4D> composed = PixelReadback::readAttachment(target, 0);
    const Footprint counted =
        footprint(composed, QVector4D(0, 0, 0, 0), QMatrix4x4(), QMatrix4x4(), SliceGeometry::defaultZRatio);
    EXPECT_GT(counted.inside, 20);
    EXPECT_EQ(0, counted.outside);
    EXPECT_GT(composed[(size / 2) * size + size / 2].w(), 0.3f);
    // The depth term marks where the cube became half opaque; far depth elsewhere.
    EXPECT_LT(PixelReadback::pixelAt(target, 5, size / 2, size / 2).x(), 1.0f);
    EXPECT_EQ(1.0f, PixelReadback::pixelAt(target, 5, 2, 2).x());
}

TEST_F(SliceVolumeViewGLTest, ChannelVolumeShowsInItsColour)
{
    addOwnPrograms();
    QOpenGLFramebufferObject* target = floatTarget("slices", 5);
    auto view = makeView("slices");
    view->setVolume(cubeVolume(0.0f));
    const unsigned int channel = cubeVolume();
    view->setMultichannelAttribs({channel}, {channel}, 0.5, {QVector4D(0, 1, 0, 1), QVector4D(1, 0, 0, 1)});
    view->render();
    EXPECT_NO_GL_ERROR("multichannel slicing");
    const QVector4D centre = PixelReadback::pixelAt(target, 0, size / 2, size / 2);
    EXPECT_GT(centre.w(), 0.3f);
    EXPECT_GT(centre.y(), 0.2f);
    EXPECT_NEAR(0.0f, centre.x(), 1e-6f);
    EXPECT_NEAR(0.0f, centre.z(), 1e-6f);
    EXPECT_TRUE(PixelReadback::near(PixelReadback::pixelAt(target, 0, 2, 2), QVector4D(0, 0, 0, 0), 1e-6f));
}

} // namespace
