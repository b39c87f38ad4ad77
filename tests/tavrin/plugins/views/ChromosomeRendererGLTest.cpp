// The chromosome territory renderer: files read from the working directory, kept loci drawn as
// territory-coloured spheres into five attachments, and nothing drawn or touched without data,
// program or frame buffer.
#include "VolumeViewGLFixture.h"
#include "plugins/views/ChromosomeRenderer.h"
#include "support/MessageCapture.h"
#include "support/TemporaryWorkingDirectory.h"

#include <memory>
#include <set>

namespace {

// Reaches the upload, which only loadTerritories runs otherwise.
class UploadingRenderer : public ChromosomeRenderer
{
public:
    using ChromosomeRenderer::ChromosomeRenderer;
    void uploadData() { copyDataToGPU(); }
};

class ChromosomeRendererGLTest : public VolumeViewGLFixture
{
protected:
    void SetUp() override
    {
        VolumeViewGLFixture::SetUp();
        files = std::make_unique<TemporaryWorkingDirectory>();
        // Chromosome 1 keeps its locus at x = 3, chromosome 2 its locus at x = -3; the loci near
        // the centres fall below the thresholds.
        writeData("chromosome_center_pos.txt", "0 0 0\n0 0 0\n");
        writeData("loci_pos.txt", "0.1 0 0 1\n0.2 0 0 1\n3 0 0 1\n-0.1 0 0 2\n-0.2 0 0 2\n-3 0 0 2\n");
        writeData("territory-col.txt", "1 0 0\n0 1 0\n");
    }

    void TearDown() override
    {
        renderer.reset();
        files.reset();
        VolumeViewGLFixture::TearDown();
    }

    void writeData(const char* name, const QByteArray& content)
    {
        files->write(QStringLiteral("data/") + QString::fromLatin1(name), content);
    }

    void addTerritoryProgram()
    {
        const QString folder = QStringLiteral("rendering/territories/renderterritories");
        core->addShader("renderterritories", folder + ".vs", folder + ".tcs", folder + ".tes", folder + ".gs",
                        folder + ".fs");
    }

    // An orthographic camera over x, y in [-4, 4]: x = 3 falls on pixel 56, x = -3 on pixel 8.
    void makeRenderer(const QString& fboName)
    {
        renderer = std::make_unique<UploadingRenderer>(core.get());
        renderer->setFboKey(fboName);
        QMatrix4x4 projection;
        projection.ortho(-4, 4, -4, 4, -10, 10);
        renderer->setProjectionMatrix(projection);
        renderer->setScreenSize(QVector2D(size, size));
    }

    QVector4D pixel(QOpenGLFramebufferObject* target, int attachment, int x, int y)
    {
        return PixelReadback::pixelAt(target, attachment, x, y);
    }

    const QVector4D uncovered{-1, -1, -1, 0};
    std::unique_ptr<TemporaryWorkingDirectory> files;
    std::unique_ptr<UploadingRenderer> renderer;
};

TEST_F(ChromosomeRendererGLTest, KeptLociDrawInTheirTerritoryColour)
{
    addTerritoryProgram();
    QOpenGLFramebufferObject* target = floatTarget("territories", 4);
    makeRenderer("territories");
    MessageCapture messages;
    renderer->loadTerritories();
    EXPECT_TRUE(messages.contains("File: " + files->path("data/territory-blob-dist.txt") +
                                  " does not exist"));
    renderer->render();
    EXPECT_NO_GL_ERROR("territories");

    EXPECT_TRUE(PixelReadback::near(pixel(target, 0, 56, 32), QVector4D(1, 0, 0, 1), 0.05f));
    EXPECT_TRUE(PixelReadback::near(pixel(target, 0, 8, 32), QVector4D(0, 1, 0, 1), 0.05f));
    // Chromosome number, locus index among the kept loci, distance from the centre.
    EXPECT_TRUE(PixelReadback::near(pixel(target, 3, 56, 32), QVector4D(1, 0, 3, 1), 1e-4f));
    EXPECT_TRUE(PixelReadback::near(pixel(target, 3, 8, 32), QVector4D(2, 1, 3, 1), 1e-4f));
    EXPECT_TRUE(PixelReadback::near(pixel(target, 1, 56, 32), QVector4D(0.5f, 0.5f, 1, 1), 0.1f));
    // The loci near the centres were not kept.
    for (int attachment = 0; attachment < 5; ++attachment)
        EXPECT_TRUE(PixelReadback::near(pixel(target, attachment, 32, 32), uncovered, 1e-6f)) << attachment;
}

// As many loci as the program draws from its one patch (65 x 65 lattice points, 8 loci each),
// one per pixel of a 260 x 130 view: every one of them shows in the id attachment. The patch's
// 4,225 evaluation points stay far below the 65,536 of one draw after which a software
// renderer drops tessellated geometry.
TEST_F(ChromosomeRendererGLTest, EveryLocusOfAFullLoadIsDrawn)
{
    constexpr int columns = 260;
    constexpr int rows = 130;
    // Loci on the centre come first and stay below the distance threshold; the far ones are kept.
    QByteArray lociFile;
    for (int locus = 0; locus < columns * rows; ++locus)
        lociFile += "0 0 -1000 1\n";
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            lociFile += QByteArray::number(column + 0.5) + ' ' + QByteArray::number(row + 0.5) + " 0 1\n";
    writeData("chromosome_center_pos.txt", "0 0 -1000\n");
    writeData("loci_pos.txt", lociFile);
    writeData("territory-col.txt", "1 0 0\n");
    addTerritoryProgram();
    core->resizeGL(columns, rows);
    core->gl43()->glViewport(0, 0, columns, rows);
    core->addFbo("full-load");
    for (int attachment = 0; attachment < 4; ++attachment)
        core->addColorAttachment("full-load", GL_RGBA32F);
    makeRenderer("full-load");
    QMatrix4x4 projection;
    projection.ortho(0, columns, 0, rows, -10, 10);
    renderer->setProjectionMatrix(projection);
    renderer->setScreenSize(QVector2D(columns, rows));
    renderer->loadTerritories();
    renderer->render();
    EXPECT_NO_GL_ERROR("full load");

    std::set<int> shown;
    for (const QVector4D& identity : PixelReadback::readAttachment(core->fbo("full-load"), 3)) {
        if (identity.x() == 1.0f)
            shown.insert(int(identity.y()));
    }
    EXPECT_EQ(size_t(columns * rows), shown.size());
    EXPECT_EQ(0, shown.empty() ? -1 : *shown.begin());
    EXPECT_EQ(columns * rows - 1, shown.empty() ? -1 : *shown.rbegin());
}

TEST_F(ChromosomeRendererGLTest, BlobsMoveTerritoriesAndTheFixedCameraGathersThemAtTheOrigin)
{
    writeData("territory-blob-dist.txt", "1\n0\n");
    writeData("territory-blob-dir.txt", "0 2 0\n1 0 0\n");
    addTerritoryProgram();
    QOpenGLFramebufferObject* target = floatTarget("territories", 4);
    makeRenderer("territories");
    renderer->loadTerritories();
    renderer->render();
    // Chromosome 1 moved up by 2 (pixel row 48), chromosome 2 stays.
    EXPECT_TRUE(PixelReadback::near(pixel(target, 0, 56, 48), QVector4D(1, 0, 0, 1), 0.05f));
    EXPECT_TRUE(PixelReadback::near(pixel(target, 0, 56, 32), uncovered, 1e-6f));
    EXPECT_TRUE(PixelReadback::near(pixel(target, 0, 8, 32), QVector4D(0, 1, 0, 1), 0.05f));

    renderer->setFixedCamera(true);
    renderer->render();
    EXPECT_FALSE(PixelReadback::near(pixel(target, 0, 32, 32), uncovered, 1e-6f));
    EXPECT_TRUE(PixelReadback::near(pixel(target, 0, 56, 48), uncovered, 1e-6f));
}

TEST_F(ChromosomeRendererGLTest, NothingDrawnWithoutCentresProgramOrFrameBuffer)
{
    QOpenGLFramebufferObject* target = floatTarget("territories", 4);
    struct Case
    {
        const char* name;
        bool centres;
        bool program;
        const char* fbo;
    };
    // The program, once registered, stays: the case without it comes first.
    for (const Case& c : {Case{"NoProgram", true, false, "territories"}, Case{"NoCentres", false, true, "territories"},
                          Case{"NoFrameBuffer", true, true, "absent"}}) {
        SCOPED_TRACE(c.name);
        if (!c.centres)
            writeData("chromosome_center_pos.txt", "");
        else
            writeData("chromosome_center_pos.txt", "0 0 0\n0 0 0\n");
        if (c.program)
            addTerritoryProgram();
        makeRenderer(c.fbo);
        renderer->loadTerritories();
        fillWithSentinel(target);
        setUnusualState();
        const GLState before = captureState();
        renderer->render();
        EXPECT_TRUE(before == captureState());
        EXPECT_NO_GL_ERROR("render");
        EXPECT_TRUE(holdsSentinel(target));
    }
}

TEST_F(ChromosomeRendererGLTest, LociIndicesFileReplacesTheRanges)
{
    // Ranges that leave chromosome 1 without its locus: only chromosome 2 draws.
    writeData("ranges.txt", "0  0\n1 2\n");
    addTerritoryProgram();
    QOpenGLFramebufferObject* target = floatTarget("territories", 4);
    makeRenderer("territories");
    renderer->loadTerritoryPositions("/data/chromosome_center_pos.txt");
    renderer->loadLociPositions("/data/loci_pos.txt");
    renderer->loadLociIndices("/data/ranges.txt");
    renderer->loadTerritoryColors("/data/territory-col.txt");
    renderer->uploadData();
    renderer->render();
    EXPECT_TRUE(PixelReadback::near(pixel(target, 0, 56, 32), uncovered, 1e-6f));
    EXPECT_FALSE(PixelReadback::near(pixel(target, 0, 8, 32), uncovered, 1e-6f));
}

} // namespace
