// Genome structures: fibre-scale, TAD and territory files, the palette, skipped short lines,
// and the TAD document written from two tiny genome structure files.
#include "core/Tavrin.h"
#include "data/FiberData.h"
#include "plugins/loaders/GenomeLoader.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Colour for chromosome numbers the palette does not cover.
const QVector3D grey(0.7f, 0.7f, 0.7f);

// Expected palette entries are written as 0–255 bytes and scaled to the 0–1 range the loader is
// compared in.
QVector3D paletteColor(int r, int g, int b)
{
    return QVector3D(r / 255.0f, g / 255.0f, b / 255.0f);
}

class GenomeLoaderGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GLTestContext::makeCurrent();
        core = std::make_unique<Tavrin>(GLTestContext::context());
        core->initializeGL();
        loader = std::make_unique<GenomeLoader>(core.get());
    }

    TemporaryWorkingDirectory files;
    std::unique_ptr<Tavrin> core;
    std::unique_ptr<GenomeLoader> loader;
};

TEST(GenomePaletteTest, ChromosomesOutsideThePaletteAreGrey)
{
    // The palette covers chromosomes 1 to 45; 0, negatives and numbers from 46 up are grey.
    EXPECT_EQ(paletteColor(228, 149, 112), GenomeLoader::chromosomeColor(1));
    EXPECT_EQ(paletteColor(72, 142, 203), GenomeLoader::chromosomeColor(18));
    EXPECT_EQ(paletteColor(204, 132, 57), GenomeLoader::chromosomeColor(45));
    for (int outside : {0, -1, 46, 1000})
        EXPECT_EQ(grey, GenomeLoader::chromosomeColor(outside)) << outside;
}

TEST_F(GenomeLoaderGLTest, FiberScaleReadsOneLocusPerLineAfterTheHeader)
{
    const QString path = files.write("scale.txt", "header line\n"
                                                  "l 0 0 10000 20000 30000 a b c 3\n"
                                                  "too short 1 2 3\n"
                                                  "l 0 0 -10000 0 5000 a b c 46 extra\n");
    MessageCapture capture;
    std::unique_ptr<FiberData> data(loader->loadFiberScale(path, 0.25));
    ASSERT_TRUE(data);
    ASSERT_EQ(2, data->spheres.size());
    EXPECT_EQ(QVector3D(1, 2, 3), data->spheres[0].position);
    EXPECT_EQ(0.25, data->spheres[0].radius);
    EXPECT_EQ(3, data->spheres[0].fiberId);
    EXPECT_EQ(paletteColor(104, 194, 67), data->spheres[0].color);
    // -10000 0 5000 gives (-1, 0, 0.5) on chromosome 46, outside the palette; the eleventh field
    // is ignored.
    EXPECT_EQ(QVector3D(-1, 0, 0.5f), data->spheres[1].position);
    EXPECT_EQ(grey, data->spheres[1].color);
    EXPECT_EQ(46, data->lastFiberId);
    // The centre is sphere 0's own position, not the midpoint (0, 1, 1.75) of both spheres.
    EXPECT_EQ(QVector3D(1, 2, 3), data->getBoundingBoxCenter());
    EXPECT_EQ(QVector3D(), data->closestPoint);
    // Message line numbers count from 1 and include the header; "too short 1 2 3" has 5 fields.
    EXPECT_EQ((QStringList{"Loading fiber scale: " + path, path + " line 3: 5 values where a locus needs 10; skipped",
                           "loaded 2 metaballs."}),
              capture.texts());
}

TEST_F(GenomeLoaderGLTest, TadsGiveTwoSpheresUnlessAPointIsAtTheOrigin)
{
    // A domain is a chromosome, a start, an end, then two points x y z, each divided by 10000. The
    // first line gives (1, 0, 0) and (0, 1, 0) on chromosome 2.
    const QString path = files.write("tads.txt", "2 0 100 10000 0 0 0 10000 0\n"
                                                 "5 0 100 0 0 0 10000 10000 10000\n"
                                                 "1 2 3\n");
    MessageCapture capture;
    std::unique_ptr<FiberData> data(loader->loadTads(path, 0.05));
    ASSERT_TRUE(data);
    // The second line's first point is the origin, so it adds no sphere, yet its chromosome 5
    // still becomes lastFiberId.
    ASSERT_EQ(2, data->spheres.size());
    EXPECT_EQ(QVector3D(1, 0, 0), data->spheres[0].position);
    EXPECT_EQ(QVector3D(0, 1, 0), data->spheres[1].position);
    for (const Sphere& sphere : data->spheres) {
        EXPECT_EQ(2, sphere.fiberId);
        EXPECT_EQ(paletteColor(103, 94, 209), sphere.color);
        EXPECT_EQ(0.05, sphere.radius);
    }
    EXPECT_EQ(5, data->lastFiberId);
    EXPECT_TRUE(capture.contains(path + " line 3: 3 values where a domain needs 9; skipped"));
    EXPECT_TRUE(capture.contains("loaded 2 metaballs."));
}

TEST_F(GenomeLoaderGLTest, TerritoryBlocksGiveLociAndExtremePoints)
{
    // A block is a start line, the <ens-chr> chromosome, two ignored lines, the <lt> locus count,
    // then <p>x y z> lines divided by 10000. Block 4 gives (1, 0, 30) and (0, 0, -1).
    const QString path = files.write("territory.txt", "<chromosome>\n<ens-chr>4</ens-chr>\nx\ny\n<lt>2</lt>\n"
                                                      "<p>10000 0 300000>\n<p>0 0 -10000>\n"
                                                      "<chromosome>\n<ens-chr>7</ens-chr>\na\nb\n<lt>3</lt>\n"
                                                      "<p>0 0 -20000>\n<p>1 2>\n<p>0 10000 0>\n");
    MessageCapture capture;
    std::unique_ptr<FiberData> data(loader->loadTerritory(path, 0.1));
    ASSERT_TRUE(data);
    ASSERT_EQ(4, data->spheres.size());
    EXPECT_EQ(QVector3D(1, 0, 30), data->spheres[0].position);
    EXPECT_EQ(4, data->spheres[1].fiberId);
    EXPECT_EQ(7, data->spheres[3].fiberId);
    EXPECT_EQ(paletteColor(208, 181, 53), data->spheres[3].color);
    EXPECT_EQ(7, data->lastFiberId);
    // closestPoint is the whole locus with the lowest z, and farthestPoint the one with the
    // highest.
    EXPECT_EQ(QVector3D(0, 0, -2), data->closestPoint);
    EXPECT_EQ(QVector3D(1, 0, 30), data->farthestPoint);
    EXPECT_TRUE(capture.contains(path + " line 14: a locus needs x y z after its first \">\"; skipped"));
}

TEST_F(GenomeLoaderGLTest, TerritoryEdgeBlocks)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        int spheres;
        int lastFiberId;
        QVector3D closest;
        QVector3D farthest;
    };
    // closestPoint starts at z = 25 and farthestPoint at z = -25, and each moves only when a locus
    // passes it, so a z of 26 moves only farthestPoint. A file with no loci keeps both starting
    // points.
    const Case cases[] = {
        {"all loci at z >= 25 keep the lowest point", "c\n<ens-chr>1</ens-chr>\n\n\n<lt>1</lt>\n<p>0 0 260000>\n", 1, 1,
         {0, 0, 25}, {0, 0, 26}},
        {"all loci at z <= -25 keep the highest point", "c\n<ens-chr>1</ens-chr>\n\n\n<lt>1</lt>\n<p>0 0 -260000>\n", 1,
         1, {0, 0, -26}, {0, 0, -25}},
        {"a line after the last block starts a block of chromosome 0",
         "c\n<ens-chr>3</ens-chr>\n\n\n<lt>1</lt>\n<p>0 0 0>\nextra\n", 1, 0, {0, 0, 0}, {0, 0, 0}},
        {"a block cut short keeps its loci", "c\n<ens-chr>9</ens-chr>\n\n\n<lt>5</lt>\n<p>0 0 0>\n", 1, 9, {0, 0, 0},
         {0, 0, 0}},
        {"a hostile locus count reads to the end only", "c\n<ens-chr>9</ens-chr>\n\n\n<lt>2147483647</lt>\n", 0, 9,
         {0, 0, 25}, {0, 0, -25}},
        {"empty file", "", 0, 0, {0, 0, 25}, {0, 0, -25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same file, so no case sees another's content.
        std::unique_ptr<FiberData> data(loader->loadTerritory(files.write("territory.txt", c.content), 0.1));
        ASSERT_TRUE(data);
        EXPECT_EQ(c.spheres, data->spheres.size());
        EXPECT_EQ(c.lastFiberId, data->lastFiberId);
        EXPECT_EQ(c.closest, data->closestPoint);
        EXPECT_EQ(c.farthest, data->farthestPoint);
    }
}

TEST_F(GenomeLoaderGLTest, MissingFilesGiveNoDataSet)
{
    const QString missing = files.path("absent.txt");
    // A file that cannot be opened gives null from all three readers.
    EXPECT_EQ(nullptr, loader->loadFiberScale(missing, 1));
    EXPECT_EQ(nullptr, loader->loadTads(missing, 1));
    EXPECT_EQ(nullptr, loader->loadTerritory(missing, 1));
}

// Two structures of chromosome 12. Data lines have "u" as second character; x y z sit between
// the first and second ">", the locus position between the third and fourth.
class TadDocumentGLTest : public GenomeLoaderGLTest
{
protected:
    void SetUp() override
    {
        GenomeLoaderGLTest::SetUp();
        // In chr1, the <cs>, x and </cs> lines lack u as their second character and are passed
        // over. The <u>7 </u> line has too few values and is reported. The second file uses CRLF
        // endings.
        files.write("data/loci/genome.chr1.ls.gss", "<cs>\n"
                                                    "<u>1 2 3 </u><i>1000 </i>\n"
                                                    "x\n"
                                                    "<u>4 5 6 </u><i>2000 </i>\n"
                                                    "<u>7 </u><i>3000 </i>\n"
                                                    "<u>1234567 0.5 -0.25 </u><i>5000 </i>\n"
                                                    "</cs>\n"
                                                    "<u>9 9 9 </u><i>99999999 </i>\n");
        files.write("data/loci/genome.chr2.ls.gss", "<u>-1 -2 -3 </u><i>1500 </i>\r\n"
                                                    "<u>10 20 30 </u><i>4000 </i>\r\n");
    }
};

TEST_F(TadDocumentGLTest, DocumentIsWrittenWhereTheSceneReadsIt)
{
    // The bad line is reported and skipped. chrX, which is not listed, ends the reading, so chr12
    // 1 2 after it never reaches the document.
    const QString input = files.write("tads.bed", "chr12 1200 1800\n"
                                                  "chr12 2500 2600\n"
                                                  "bad\n"
                                                  "chr12 6000 1234567.5\n"
                                                  "chrX 1 2\n"
                                                  "chr12 1 2\n");
    MessageCapture capture;
    // Each list entry reads one structure file in order. In this data, each point is the first
    // locus past the domain start: 1200 takes locus 2000 (4, 5, 6) and locus 1500 (-1, -2, -3),
    // while 2500 takes loci 5000 and 4000.
    loader->createTadDocument(input, {12, 12});
    EXPECT_EQ("data/tad/human_tads.txt", GenomeLoader::tadDocumentPath());
    // Values have six significant digits, so 1234567 and 1234567.5 both become 1.23457e+06. No
    // locus before </cs> lies past 6000, and the 99999999 one after it is not used, so both points
    // are zero.
    EXPECT_EQ(QByteArray("12 1200 1800 4 5 6 -1 -2 -3\n"
                         "12 2500 2600 1.23457e+06 0.5 -0.25 10 20 30\n"
                         "12 6000 1.23457e+06 0 0 0 0 0 0\n"),
              files.read("data/tad/human_tads.txt"));
    EXPECT_TRUE(capture.contains("data/loci/genome.chr1.ls.gss line 5: a locus needs x y z and a position; skipped"));
    EXPECT_TRUE(capture.contains(input + " line 3: a domain needs a chromosome, a start and an end; skipped"));

    // The document is a TAD file: its third line has both points at the origin and adds nothing.
    std::unique_ptr<FiberData> tads(loader->loadTads(GenomeLoader::tadDocumentPath(), 0.05));
    ASSERT_TRUE(tads);
    ASSERT_EQ(4, tads->spheres.size());
    EXPECT_EQ(QVector3D(4e-4f, 5e-4f, 6e-4f), tads->spheres[0].position);
    EXPECT_EQ(12, tads->lastFiberId);
}

TEST_F(TadDocumentGLTest, ChromosomeListedOnceGivesEqualPoints)
{
    const QString input = files.write("tads.bed", "chr12 1200 1800\n");
    loader->createTadDocument(input, {12});
    // With a single entry, both points come from genome.chr1.ls.gss.
    EXPECT_EQ(QByteArray("12 1200 1800 4 5 6 4 5 6\n"), files.read("data/tad/human_tads.txt"));
}

TEST_F(TadDocumentGLTest, MissingInputLeavesTheDocumentAlone)
{
    // A missing input leaves the existing document untouched. An input whose first domain is of an
    // unlisted chromosome leaves the document empty.
    files.write("data/tad/human_tads.txt", "kept\n");
    loader->createTadDocument(files.path("absent.bed"), {12});
    EXPECT_EQ(QByteArray("kept\n"), files.read("data/tad/human_tads.txt"));

    const QString input = files.write("tads.bed", "chr3 1 2\nchr12 1200 1800\n");
    loader->createTadDocument(input, {12});
    EXPECT_EQ(QByteArray(), files.read("data/tad/human_tads.txt"));
}

} // namespace
