// The composed picture drawn over the window buffer, read back.
#include "WindowPicture.h"

#include "core/Tavrin.h"
#include "support/CoreGLTest.h"

#include <QImage>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

class WindowPictureGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        core->addShader("blit", "effects/fullscreenrect.vs", "effects/blit.fs");
    }

    // A picture of `width` x 1 pixels, black on its left half and white on its right half.
    QOpenGLFramebufferObject* halfBlackHalfWhite(int width)
    {
        core->addFbo("_", width, 1);
        QOpenGLFramebufferObject* picture = core->fbo("_");
        QOpenGLFunctions_4_3_Core* f = core->gl43();
        picture->bind();
        f->glEnable(GL_SCISSOR_TEST);
        f->glScissor(0, 0, width / 2, 1);
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        f->glScissor(width / 2, 0, width - width / 2, 1);
        f->glClearColor(1, 1, 1, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        f->glDisable(GL_SCISSOR_TEST);
        picture->release();
        return picture;
    }

    // The red channel of every pixel of a window buffer of `width` x 1 after the draw.
    std::vector<int> drawnRow(const QOpenGLFramebufferObject& picture, int width)
    {
        QOpenGLFramebufferObject window(width, 1);
        window.bind();
        core->glViewport(0, 0, width, 1);
        WindowPicture::draw(*core, picture, window.size());
        window.release();
        const QImage drawn = window.toImage();
        std::vector<int> row;
        for (int x = 0; x < width; ++x)
            row.push_back(qRed(drawn.pixel(x, 0)));
        return row;
    }

    static int intermediateCount(const std::vector<int>& row)
    {
        return int(std::count_if(row.cbegin(), row.cend(), [](int red) { return red > 0 && red < 255; }));
    }
};

// A render size held below the window's is scaled up with linear filtering: the edge between
// black and white shows intermediate values instead of a hard step of blocks, and the window's
// own edges keep the picture's colours.
TEST_F(WindowPictureGLTest, SmallerPictureIsScaledUpWithLinearFiltering)
{
    QOpenGLFramebufferObject* picture = halfBlackHalfWhite(4);
    const std::vector<int> row = drawnRow(*picture, 32);
    EXPECT_EQ(0, row.front());
    EXPECT_EQ(255, row.back());
    EXPECT_GE(intermediateCount(row), 4) << ::testing::PrintToString(row);
    EXPECT_NO_GL_ERROR("scaled draw");
}

// At the window's own size every pixel is copied as it is, and after a scaled draw the picture
// keeps the nearest filtering and the border that the core gave it.
TEST_F(WindowPictureGLTest, PictureOfTheWindowsSizeIsCopiedAndKeepsNearestFiltering)
{
    QOpenGLFramebufferObject* picture = halfBlackHalfWhite(32);
    EXPECT_EQ(0, intermediateCount(drawnRow(*picture, 32)));

    drawnRow(*picture, 64);
    GLint magnification = 0;
    GLint wrap = 0;
    core->gl43()->glBindTexture(GL_TEXTURE_2D, picture->texture());
    core->gl43()->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnification);
    core->gl43()->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    core->gl43()->glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(GL_NEAREST, magnification);
    EXPECT_EQ(GL_CLAMP_TO_BORDER, wrap);
    EXPECT_NO_GL_ERROR("copy");
}

} // namespace
