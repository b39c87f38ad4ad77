// GPU pass times and deferred pixel reads: what a frame measures or reads arrives on a later frame,
// and a switched-off timer or an unrequested read hands out nothing.

#include "core/DeferredPixelRead.h"
#include "core/PassTimer.h"
#include "support/CoreGLTest.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>

namespace {

// Fixture on CoreGLTest, which supplies `core`; every pass in these tests clears the one small
// float target below.
class PassTimerGLTest : public CoreGLTest
{
protected:
    // Binds the target only for the clear and releases it afterwards, so the clear lands in the
    // target and later steps do not draw into it.
    void clearTarget(const QVector4D& colour)
    {
        target.bind();
        core->gl43()->glClearColor(colour.x(), colour.y(), colour.z(), colour.w());
        core->gl43()->glClear(GL_COLOR_BUFFER_BIT);
        target.release();
    }

    // A 16 x 8 RGBA32F colour target with no depth or stencil; the float format keeps 0.25, 0.5
    // and 0.75 exact, so the read-back compares with EXPECT_EQ.
    QOpenGLFramebufferObject target{16, 8, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D, GL_RGBA32F};
};

// Three outer scopes run, yet two rows are expected: the repeated "clear" gets no row of its own,
// and the nested "inner" gets none at all.
TEST_F(PassTimerGLTest, PassesOfAFrameArriveWhenALaterFrameBegins)
{
    PassTimer& timer = core->renderCosts().passTimer();
    timer.setEnabled(true);
    timer.beginFrame();
    {
        PassTimer::Scope timed(timer, QStringLiteral("clear"));
        clearTarget(QVector4D(1, 0, 0, 1));
    }
    {
        PassTimer::Scope outer(timer, QStringLiteral("clear twice"));
        // Elapsed-time queries do not nest: the inner pass counts in the outer one.
        PassTimer::Scope inner(timer, QStringLiteral("inner"));
        clearTarget(QVector4D(0, 1, 0, 1));
    }
    {
        PassTimer::Scope timed(timer, QStringLiteral("clear"));
        clearTarget(QVector4D(0, 0, 1, 1));
    }
    EXPECT_TRUE(timer.latestFrame().isEmpty()) << "nothing is read while the frame runs";
    // Waits until the GPU has run the frame, so its query results are ready when the next
    // beginFrame reads them.
    core->gl43()->glFinish();
    timer.beginFrame();
    EXPECT_NO_GL_ERROR("timed frame");

    const QVector<PassTime> times = timer.latestFrame();
    ASSERT_EQ(2, times.size());
    EXPECT_EQ(QStringLiteral("clear"), times[0].pass);
    EXPECT_EQ(QStringLiteral("clear twice"), times[1].pass);
    EXPECT_GE(times[0].milliseconds, 0.0);
    // One frame is collected: the first beginFrame had no earlier frame to read.
    EXPECT_EQ(1, timer.collectedFrames());
}

// A fresh core's timer starts switched off; begin returns false, and the matching end and the
// later beginFrame must raise no GL error.
TEST_F(PassTimerGLTest, SwitchedOffTimerStartsNoQuery)
{
    PassTimer& timer = core->renderCosts().passTimer();
    EXPECT_FALSE(timer.isEnabled());
    timer.beginFrame();
    EXPECT_FALSE(timer.begin(QStringLiteral("clear")));
    timer.end();
    timer.beginFrame();
    EXPECT_TRUE(timer.latestFrame().isEmpty());
    EXPECT_NO_GL_ERROR("switched-off timer");
}

TEST_F(PassTimerGLTest, DeferredReadHandsOverThePixelsOnceTheGpuWroteThem)
{
    DeferredPixelRead read(core.get());
    std::vector<QVector4D> pixels;
    EXPECT_FALSE(read.collect(pixels)) << "nothing requested";

    clearTarget(QVector4D(0.25f, 0.5f, 0.75f, 1.0f));
    // Remembers the count of blocking read-backs, to show below that collect did not fall back to
    // one.
    const int waitingReads = core->transfers().synchronousReadBackCount();
    // A 3 x 2 region from (2, 1) inside the 16 x 8 target, so six pixels are expected.
    read.request(&target, 0, QRect(2, 1, 3, 2));
    EXPECT_TRUE(read.pending());
    EXPECT_EQ(1, core->transfers().pixelRequestCount());
    // Lets the GPU finish the copy, so collect finds the pixels written.
    core->gl43()->glFinish();
    ASSERT_TRUE(read.collect(pixels));
    EXPECT_EQ(waitingReads, core->transfers().synchronousReadBackCount());
    ASSERT_EQ(6u, pixels.size());
    for (const QVector4D& pixel : pixels)
        EXPECT_EQ(QVector4D(0.25f, 0.5f, 0.75f, 1.0f), pixel);
    EXPECT_FALSE(read.collect(pixels)) << "a request is handed over once";

    // A request cancelled before any collect must leave nothing to hand over.
    read.request(&target, 0, QRect(0, 0, 1, 1));
    read.cancel();
    EXPECT_FALSE(read.collect(pixels)) << "a cancelled request hands out nothing";
    EXPECT_NO_GL_ERROR("deferred reads");
}

} // namespace
