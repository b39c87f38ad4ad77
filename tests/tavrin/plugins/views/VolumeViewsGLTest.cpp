// Ray casting and simple slicing of a bright cube in a dark 32^3 volume, and the views drawing
// nothing, and touching nothing, without their program or frame buffer.
#include "VolumeViewGLFixture.h"
#include "plugins/views/RaycastingView.h"
#include "plugins/views/SimpleSliceVolumeView.h"
#include "plugins/views/SliceGeometry.h"
#include "plugins/views/SliceVolumeView.h"
#include "support/MessageCapture.h"

#include <functional>
#include <memory>

namespace {

// A named matrix pair. The name goes to SCOPED_TRACE, so a failed expectation says which camera
// produced it.
struct Camera
{
    const char* name;
    QMatrix4x4 modelView;
    QMatrix4x4 projection;
};

// The cameras come back in a fixed order: index 0 is "Identity" (default QMatrix4x4 values), index
// 1 is the perspective one. RayCastingClipsTheVolumeFromTheFront takes index 0 and counts with
// identity matrices, so the two must stay in step.
std::vector<Camera> cameras()
{
    Camera perspective{"Perspective", {}, {}};
    // QMatrix4x4 post-multiplies, so points are rotated 35 degrees about (1, 1, 0) first and then
    // moved. The origin ends up at z = -3.5, which lies inside the 0.5 to 10 near/far range set
    // below.
    perspective.modelView.translate(0.1f, -0.05f, -3.5f);
    perspective.modelView.rotate(35.0f, 1, 1, 0);
    perspective.projection.perspective(45.0f, 1.0f, 0.5f, 10.0f);
    return {Camera{"Identity", {}, {}}, perspective};
}

class VolumeViewsGLTest : public VolumeViewGLFixture
{
protected:
    // Binds the target only long enough to select both colour attachments as draw buffers, then
    // releases it. Calling it before each render means that selection is already in place when the
    // pass starts, which is what the check on attachment 1 depends on.
    void selectTwoDrawBuffers(QOpenGLFramebufferObject* target)
    {
        target->bind();
        const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        core->gl43()->glDrawBuffers(2, buffers);
        target->release();
    }

    // Each view gets the same setup: the frame buffer key, the camera's two matrices, Z clipping
    // 0.0 and the cube volume, in that order. A test that needs other clipping, such as
    // RayCastingClipsTheVolumeFromTheFront, overrides it after this returns.
    template <typename View>
    std::unique_ptr<View> makeView(const Camera& camera, const QString& fboName)
    {
        auto view = std::make_unique<View>(core.get());
        view->setFboKey(fboName);
        view->setModelViewMatrix(camera.modelView);
        view->setProjectionMatrix(camera.projection);
        view->setZClipping(0.0f);
        view->setVolume(cubeVolume());
        return view;
    }
};

// The test runs once per camera. footprint gets the black background colour (0, 0, 0, 1) and that
// camera's matrices, and the test wants more than 20 pixels counted inside and none outside.
TEST_F(VolumeViewsGLTest, RayCastingLightsTheCubeFootprintOnly)
{
    core->addShader("raycasting", "rendering/volumes/raycasting.vs", "rendering/volumes/raycasting.fs");
    QOpenGLFramebufferObject* target = floatTarget("volume", 1);
    for (const Camera& camera : cameras()) {
        SCOPED_TRACE(camera.name);
        auto view = makeView<RaycastingView>(camera, "volume");
        // The draw buffers are selected again on every iteration, just before render, on the one
        // target shared by both cameras.
        selectTwoDrawBuffers(target);
        view->render();
        EXPECT_NO_GL_ERROR("ray casting");
        const Footprint counted = footprint(PixelReadback::readAttachment(target, 0), QVector4D(0, 0, 0, 1),
                                            camera.modelView, camera.projection, SliceGeometry::defaultZRatio);
        EXPECT_GT(counted.inside, 20);
        EXPECT_EQ(0, counted.outside);
        // Attachment 1 was selected when the pass started: it holds the first clear colour.
        EXPECT_TRUE(PixelReadback::near(PixelReadback::pixelAt(target, 1, 3, 3), QVector4D(0, 0, 1, 1)));
    }
}

TEST_F(VolumeViewsGLTest, RayCastingClipsTheVolumeFromTheFront)
{
    core->addShader("raycasting", "rendering/volumes/raycasting.vs", "rendering/volumes/raycasting.fs");
    QOpenGLFramebufferObject* target = floatTarget("volume");
    auto view = makeView<RaycastingView>(cameras()[0], "volume");
    // With clipping at 0.7 under the identity camera, no pixel may be counted, inside or outside.
    view->setZClipping(0.7f);
    view->render();
    // The identity matrices here match cameras()[0], the camera the view was built with.
    const Footprint counted = footprint(PixelReadback::readAttachment(target, 0), QVector4D(0, 0, 0, 1),
                                        QMatrix4x4(), QMatrix4x4(), SliceGeometry::defaultZRatio);
    EXPECT_EQ(0, counted.inside + counted.outside);
}

TEST_F(VolumeViewsGLTest, SimpleSlicingColoursTheCubeFootprintOnly)
{
    core->addShader("simple-slicing", "rendering/volumes/slicing.vs", "rendering/volumes/simple-slicing.fs");
    QOpenGLFramebufferObject* target = floatTarget("volume");
    for (const Camera& camera : cameras()) {
        SCOPED_TRACE(camera.name);
        auto view = makeView<SimpleSliceVolumeView>(camera, "volume");
        view->render();
        EXPECT_NO_GL_ERROR("simple slicing");
        // Simple slicing is checked against a white (1, 1, 1, 1) reference colour, where ray
        // casting used black.
        const Footprint counted = footprint(PixelReadback::readAttachment(target, 0), QVector4D(1, 1, 1, 1),
                                            camera.modelView, camera.projection, SliceGeometry::defaultZRatio);
        EXPECT_GT(counted.inside, 20);
        EXPECT_EQ(0, counted.outside);
    }
}

// Each view without its program, and with its program but without its frame buffer.
struct Absence
{
    // The view's name, passed to SCOPED_TRACE.
    const char* name;
    // Builds the view bare, with no shaders registered.
    std::function<std::unique_ptr<MViewPlugin>(Tavrin*)> make;
    // Registers every program the view looks up by name. It is called only in the second pass of
    // the inner loop, and the registration is never undone.
    std::function<void(Tavrin*)> addPrograms;
};

// The three entries register disjoint sets of program names. So when the core moves on to the next
// view, that view's first pass still lacks its own programs. SliceVolumeView needs six programs,
// which share two vertex shaders between them.
std::vector<Absence> absences()
{
    return {
        {"RaycastingView", [](Tavrin* core) { return std::make_unique<RaycastingView>(core); },
         [](Tavrin* core) {
             core->addShader("raycasting", "rendering/volumes/raycasting.vs", "rendering/volumes/raycasting.fs");
         }},
        {"SimpleSliceVolumeView", [](Tavrin* core) { return std::make_unique<SimpleSliceVolumeView>(core); },
         [](Tavrin* core) {
             core->addShader("simple-slicing", "rendering/volumes/slicing.vs",
                             "rendering/volumes/simple-slicing.fs");
         }},
        {"SliceVolumeView", [](Tavrin* core) { return std::make_unique<SliceVolumeView>(core); },
         [](Tavrin* core) {
             const char* slices = "rendering/volumes/slicing.vs";
             const char* fullscreen = "effects/fullscreenrect.vs";
             core->addShader("slicing", slices, "rendering/volumes/slicing.fs");
             core->addShader("slicing2", slices, "rendering/volumes/slicing2.fs");
             core->addShader("compose", fullscreen, "rendering/volumes/compose.fs");
             core->addShader("copy", fullscreen, "rendering/volumes/copy.fs");
             core->addShader("gfx", fullscreen, "rendering/volumes/gfx.fs");
             core->addShader("gfy", fullscreen, "rendering/volumes/gfy.fs");
         }},
    };
}

TEST_F(VolumeViewsGLTest, MissingProgramOrFrameBufferLeavesStateAndFrameBufferAlone)
{
    QOpenGLFramebufferObject* target = floatTarget("volume", 5);
    for (const Absence& absence : absences()) {
        SCOPED_TRACE(absence.name);
        std::unique_ptr<MViewPlugin> view = absence.make(core.get());
        view->setZClipping(0.0f);
        // The first pass has no programs but uses the existing "volume" key. The second pass adds
        // the programs but switches to the key "absent", for which no target was created.
        for (bool programsPresent : {false, true}) {
            SCOPED_TRACE(programsPresent ? "no frame buffer" : "no program");
            if (programsPresent)
                absence.addPrograms(core.get());
            view->setFboKey(programsPresent ? "absent" : "volume");
            // Refreshing the sentinel and the unusual GL state before every render makes any write
            // or state change by that render visible.
            fillWithSentinel(target);
            setUnusualState();
            const GLState before = captureState();
            // The capture starts right before render, so it only collects render's own messages.
            MessageCapture messages;
            view->render();
            EXPECT_TRUE(before == captureState());
            EXPECT_NO_GL_ERROR("render");
            EXPECT_TRUE(holdsSentinel(target));
            // The "SHADER ERROR:" message is required only when the programs are missing.
            if (!programsPresent) {
                EXPECT_TRUE(messages.texts().join(" ").contains("SHADER ERROR:"));
            }
        }
    }
}

} // namespace
