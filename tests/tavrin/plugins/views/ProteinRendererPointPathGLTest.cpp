// The experimental point path: one indirect command covering every atom, drawn as points into
// the bound frame buffer by the program the renderer registers for it; the name it is given is
// not used.
#include "ProteinRendererFixture.h"

#include "support/GLTestContext.h"
#include "support/PixelReadback.h"

#include <QOpenGLShaderProgram>
#include <gtest/gtest.h>

namespace {

class ProteinRendererPointPathGLTest : public ProteinRendererFixture
{
};

TEST_F(ProteinRendererPointPathGLTest, DrawsEveryAtomAsAPoint)
{
    ASSERT_NE(nullptr, core->shader("renderProteins-no-gs"));
    EXPECT_TRUE(core->shader("renderProteins-no-gs")->isLinked());
    // Atoms at -100 Angstrom, scaled by 0.01: one view unit in front of the camera, left and right.
    addType({QVector4D(-20, 0, -100, 1), QVector4D(20, 0, -100, 1)});
    renderer->copyDataToGPU();
    QOpenGLFramebufferObject* molecules = target();
    molecules->bind();
    functions.glDrawBuffer(GL_COLOR_ATTACHMENT0);
    functions.glClearColor(0, 0, 0, 0);
    functions.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    molecules->release();

    molecules->bind();
    functions.glViewport(0, 0, width, height);
    renderer->renderProteinsStupid("no-such-frame-buffer");
    EXPECT_NO_GL_ERROR("point path");
    GLint bound = 0;
    functions.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLint(molecules->handle()), bound) << "the caller's frame buffer stays bound";
    molecules->release();
    for (const QVector3D atom : {QVector3D(-0.2f, 0, -1), QVector3D(0.2f, 0, -1)}) {
        const QPoint at = projectToPixel(atom);
        EXPECT_EQ(QVector4D(1, 1, 1, 1), PixelReadback::pixelAt(molecules, 0, at.x(), at.y())) << at.x();
    }
    EXPECT_EQ(QVector4D(0, 0, 0, 0), PixelReadback::pixelAt(molecules, 0, width / 2, height / 2));
}

} // namespace
