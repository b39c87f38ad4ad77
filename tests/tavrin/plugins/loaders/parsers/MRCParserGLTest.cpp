// MRC maps written by the tests: normalisation, modes, extended headers, hostile headers, labels,
// the byte export and the header dump.
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "tavrin/plugins/loaders/VolumeFileGLFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Each test gets a fresh OpenMRCParser bound to the shared core, plus a temporary directory that
// all written maps, exports and reads resolve against.
class MRCParserGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        // The parser is built only after CoreGLTest::SetUp, because it is handed core.get().
        parser = std::make_unique<OpenMRCParser>(core.get());
    }
    // Drops the parser at the end of each test, so no densities, labels or texture from one test
    // reach the next.
    void TearDown() override { parser.reset(); }

    // Writes the map and reads it with load_original.
    int read(const MrcFile& map, const QString& name = "map.mrc")
    {
        // Every test in this file uses this same parameter list after the path; only the written
        // file changes. The result is load_original's: 0 for an accepted map, -1 for a refused
        // one.
        parser->setParameters(files.write(name, map.bytes()), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
        return parser->load_original();
    }

    // A 2 x 2 x 2 mode 2 map (32-bit reals in the header table below) holding 0 to 7, with DMIN 0,
    // DMAX 7 and DMEAN 3.5 as setRange's three arguments.
    static MrcFile eightValues()
    {
        return MrcFile(2, 2, 2, 2).setRange(0, 7, 3.5f).setFloats({0, 1, 2, 3, 4, 5, 6, 7});
    }

    TemporaryWorkingDirectory files;
    // Replaced in every SetUp, so parser state is per test.
    std::unique_ptr<OpenMRCParser> parser;
};

TEST_F(MRCParserGLTest, FloatMapIsNormalisedByTheHeaderRangeInFileOrder)
{
    ASSERT_EQ(0, read(eightValues()));
    EXPECT_EQ(8, parser->densityCount);
    parser->createTextureData();
    PagedVolume<float>* volume = parser->getTData();
    ASSERT_NE(nullptr, volume);
    ASSERT_EQ(2u, volume->getDepth());
    ASSERT_EQ(4u, volume->getPageSize());
    // Each page is one 2 x 2 slice of four values, so k / 4 picks the page and k % 4 the slot: k =
    // 5 is page 1, slot 1, and reads 5 / 7 under the header range 0..7.
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(float(k) / 7.0f, volume->getPage(uint64_t(k / 4))[k % 4]) << k;
    // The densities stay for the byte export.
    ASSERT_NE(nullptr, parser->densities);
    EXPECT_EQ(8, parser->densityCount);

    // The expected box is pinned as numbers for this 2 x 2 x 2 map at 0.5.
    parser->calculateBoundingBox(0.5f);
    const float expected[6] = {-1, 0, -1, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(expected[i], parser->boundingBox[i]) << i;
}

// A map is held once: the float volume's pages are the slices of the density block, normalised
// in place, and a second conversion leaves the values as they are.
TEST_F(MRCParserGLTest, FloatVolumeIsTheDensityBlockNormalisedOnce)
{
    ASSERT_EQ(0, read(eightValues()));
    parser->createTextureData();
    // If the second call normalised again, k = 7 would become 1 / 7 instead of staying 1; the loop
    // below catches that.
    parser->createTextureData();
    PagedVolume<float>* volume = parser->getTData();
    ASSERT_NE(nullptr, volume);
    // The pages are pointers into the density block itself, four floats apart, not copies.
    EXPECT_EQ(parser->densities.get(), volume->getPage(0));
    EXPECT_EQ(parser->densities.get() + 4, volume->getPage(1));
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(float(k) / 7.0f, volume->getPage(uint64_t(k / 4))[k % 4]) << k;
}

TEST_F(MRCParserGLTest, ByteExportIsTheSameBeforeAndAfterTheConversion)
{
    // createTextureData normalises the density block in place, yet the export taken after it must
    // equal the one taken before, so the export works from values that survive the conversion.
    const MrcFile map = MrcFile(5, 1, 1, 2).setRange(-1, 1).setFloats({-1, 0, 1, 2, -2});
    ASSERT_EQ(0, read(map));
    parser->exportD(files.path("before.bin"));
    parser->createTextureData();
    parser->exportD(files.path("after.bin"));
    EXPECT_EQ(QByteArray("\x00\x7f\xff\x7e\x81", 5), files.read("after.bin"));
    EXPECT_EQ(files.read("before.bin"), files.read("after.bin"));
}

TEST_F(MRCParserGLTest, HeaderFieldsAndLoaderParametersFollowTheFile)
{
    MrcFile map = eightValues();
    // Word n of the header sits at byte offset 4 (n - 1): offsets 40 to 48 are CELLA, 52 to 60
    // CELLB, 196 ORIGIN X and 108 NVERSION (word 28).
    map.setFloat(40, 10.5f).setFloat(44, 20).setFloat(48, 30).setFloat(52, 90).setFloat(56, 90).setFloat(60, 120);
    // A 16-byte extended header is written after the 1024-byte header and its length into NSYMBT,
    // which the next assertions read back.
    map.setFloat(196, 1.25f).setInt(108, 20140).setExtendedHeader(QByteArray(16, '\x55'));
    // Labels are usually padded with blanks to their 80 characters.
    map.setLabel(0, QByteArray("  first label").leftJustified(80, ' '));
    ASSERT_EQ(0, read(map));
    EXPECT_EQ(2, parser->NX);
    EXPECT_EQ(16, parser->NSYMBT);
    EXPECT_EQ(20140, parser->NVERSION);
    EXPECT_FLOAT_EQ(10.5f, parser->cellDimensions[0]);
    EXPECT_FLOAT_EQ(120.0f, parser->cellAngles[2]);
    EXPECT_FLOAT_EQ(1.25f, parser->origin[0]);
    // Ten labels are kept whatever is written; here the leading blanks and the blank padding of
    // label 0 are both removed.
    ASSERT_EQ(10, parser->labels.size());
    EXPECT_EQ(QString("first label"), parser->labels[0]);
    EXPECT_EQ(2, parser->getTextureSizeX());
    EXPECT_EQ(2, parser->getTextureSizeZ());
    EXPECT_DOUBLE_EQ(1.0, parser->getVoxelRatioY());
    // The extended header is skipped: the data still starts with 0 and ends with 7.
    EXPECT_EQ(0.0f, parser->densities[0]);
    EXPECT_EQ(7.0f, parser->densities[7]);
}

TEST_F(MRCParserGLTest, ShortMapConvertsItsRangeEnds)
{
    // Mode 1 holds 16-bit integers. Zero lands at 32768 / 65535, about 0.500008, which is why the
    // last check allows 1e-4.
    ASSERT_EQ(0, read(MrcFile(3, 1, 1, 1).setRange(-32768, 32767).setShorts({-32768, 32767, 0})));
    parser->createTextureData();
    EXPECT_EQ(0.0f, parser->getTData()->getValue(0, 0, 0));
    EXPECT_EQ(1.0f, parser->getTData()->getValue(1, 0, 0));
    EXPECT_NEAR(0.5f, parser->getTData()->getValue(2, 0, 0), 1e-4);
}

TEST_F(MRCParserGLTest, UnsupportedModesAreRefused)
{
    // Modes 0 and 6 appear in the header description but are still refused. Each round first loads
    // a valid map, so a refusal must also clear what that load left.
    for (int mode : {0, 3, 4, 6, 12, -1}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(0, read(eightValues()));
        MessageCapture log;
        QSignalSpy invalid(parser.get(), &VolumeLoader::invalidFile);
        // 32 bytes are enough for eight 4-byte values, so the refusal comes from the mode, not the
        // length.
        EXPECT_EQ(-1, read(MrcFile(2, 2, 2, mode).setRange(0, 7).setData(QByteArray(32, '\x01'))));
        EXPECT_TRUE(log.contains("MRC mode not supported yet!"));
        EXPECT_EQ(1, invalid.count());
        // Nothing of the previous map is left to be taken for this one.
        EXPECT_EQ(nullptr, parser->densities);
        EXPECT_EQ(0, parser->densityCount);
    }
}

// Headers that would make a reader allocate gigabytes or read past the end.
TEST_F(MRCParserGLTest, HostileHeadersAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray kilobyte(1024, '\x01');
    // Each case needs more data than the file holds or a bad offset: 2048³ floats is 32 GiB
    // against 1 KB of data; 2048 × 2048 × 1024 is 2³², which wraps to 0 in 32 bits; a 2 × 2 × 2
    // float map needs 32 bytes, so 31 is short; 100 bytes is less than the 1024-byte header.
    // Offset 92 is NSYMBT.
    const Case cases[] = {
        {"largest grid over 1 KB", MrcFile(2048, 2048, 2048, 2).setData(kilobyte).bytes()},
        {"grid above the largest texture", MrcFile(100000, 100000, 100000, 2).setData(kilobyte).bytes()},
        {"sizes whose 32-bit product wraps", MrcFile(2048, 2048, 1024, 1).setData(kilobyte).bytes()},
        {"negative size", MrcFile(-2, 2, 2, 2).setData(kilobyte).bytes()},
        {"zero size", MrcFile(0, 2, 2, 2).setData(kilobyte).bytes()},
        {"negative extended header", MrcFile(2, 2, 2, 2).setInt(92, -1024).setData(kilobyte).bytes()},
        {"extended header past the end", MrcFile(2, 2, 2, 2).setInt(92, 0x7fffffff).setData(kilobyte).bytes()},
        {"data one byte short", MrcFile(2, 2, 2, 2).setData(QByteArray(31, '\x01')).bytes()},
        {"header only", MrcFile(2, 2, 2, 2).bytes()},
        {"header cut short", MrcFile(2, 2, 2, 2).bytes().left(100)},
        {"empty file", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture log;
        QSignalSpy invalid(parser.get(), &VolumeLoader::invalidFile);
        parser->setParameters(files.write("hostile.mrc", c.bytes), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
        EXPECT_EQ(-1, parser->load_original());
        EXPECT_EQ(1, invalid.count());
        EXPECT_EQ(nullptr, parser->densities);
        EXPECT_FALSE(log.messages().isEmpty());
        // A texture build after a refused read must leave no volume behind rather than use stale
        // or absent data.
        parser->createTextureData();
        EXPECT_EQ(nullptr, parser->getTData());
    }
}

// The header and extended header lengths used to be added in int, which overflowed for an
// extended header near 2 GiB in a file long enough to hold it (sparse here, so it costs nothing).
TEST_F(MRCParserGLTest, ExtendedHeaderWhoseOffsetLeavesTheIntRangeIsRefused)
{
    // NSYMBT here is 2147483135, so the data would start at 1024 + 2147483135 = 2147484159, above
    // 2147483647.
    const QString path = files.write("huge.mrc", MrcFile(1, 1, 1, 2).setInt(92, 0x7fffffff - 512).bytes());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Resized to 2³¹ + 4096 bytes, the file is long enough for the data after that offset, so only
    // the offset check can refuse it.
    ASSERT_TRUE(file.resize((qint64(1) << 31) + 4096));
    file.close();
    MessageCapture log;
    parser->setParameters(path, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
    EXPECT_EQ(-1, parser->load_original());
    EXPECT_EQ(nullptr, parser->densities);
    // The message carries the path, the NSYMBT value and the int limit, in that order.
    EXPECT_TRUE(log.contains(QString("MRC file %1 has an extended header of 2147483135 bytes; the data must start "
                                     "within 2147483647 bytes")
                                 .arg(path)))
        << log.texts().join("|").toStdString();
}

TEST_F(MRCParserGLTest, LongerFileKeepsItsTrailingBytesUnread)
{
    // Two floats take the first 8 data bytes; the 8 bytes of text after them are ignored and do
    // not count as densities.
    ASSERT_EQ(0, read(MrcFile(2, 1, 1, 2).setRange(0, 1).setData(QByteArray(8, '\0') + "trailing")));
    EXPECT_EQ(2, parser->densityCount);
}

TEST_F(MRCParserGLTest, DensityRangeOfASingleValueMapsToZero)
{
    // With DMIN equal to DMAX the range is zero; every value comes out 0 instead of a division by
    // zero, and the byte export writes two zero bytes.
    ASSERT_EQ(0, read(MrcFile(2, 1, 1, 2).setRange(3, 3).setFloats({3, 3})));
    parser->createTextureData();
    EXPECT_EQ(0.0f, parser->getTData()->getValue(0, 0, 0));
    EXPECT_EQ(0.0f, parser->getTData()->getValue(1, 0, 0));
    EXPECT_EQ(QByteArray(), parser->exportD(files.path("flat.bin")));
    EXPECT_EQ(QByteArray(2, '\0'), files.read("flat.bin"));
}

// Programs that do not compute the statistics write DMAX below DMIN, as the format allows.
TEST_F(MRCParserGLTest, RangeMarkedAsNotComputedIsTakenFromTheData)
{
    // DMAX below DMIN makes the range come from the data, -2..2: -2 maps to 0, 0 to 0.5 and 2 to
    // 1.
    ASSERT_EQ(0, read(MrcFile(3, 1, 1, 2).setRange(0, -1).setFloats({-2, 0, 2})));
    parser->createTextureData();
    EXPECT_FLOAT_EQ(0.0f, parser->getTData()->getValue(0, 0, 0));
    EXPECT_FLOAT_EQ(0.5f, parser->getTData()->getValue(1, 0, 0));
    EXPECT_FLOAT_EQ(1.0f, parser->getTData()->getValue(2, 0, 0));
}

// Map writers store the parts of a cell that a sub-box map did not cover as NaN.
TEST_F(MRCParserGLTest, UnknownValuesMapToZero)
{
    const float unknown = std::numeric_limits<float>::quiet_NaN();
    // Range 0..0 is zero width, so every value, the NaN included, maps to 0.
    ASSERT_EQ(0, read(MrcFile(3, 1, 1, 2).setRange(0, 0).setFloats({unknown, 2, 4})));
    parser->createTextureData();
    EXPECT_EQ(0.0f, parser->getTData()->getValue(0, 0, 0));
    EXPECT_EQ(0.0f, parser->getTData()->getValue(1, 0, 0));
    // With DMAX below DMIN the NaN is left out of the computed range, giving 2..4: 2 maps to 0, 4
    // to 1, and the NaN still to 0.
    ASSERT_EQ(0, read(MrcFile(3, 1, 1, 2).setRange(1, -1).setFloats({unknown, 2, 4})));
    parser->createTextureData();
    EXPECT_EQ(0.0f, parser->getTData()->getValue(0, 0, 0));
    EXPECT_EQ(0.0f, parser->getTData()->getValue(1, 0, 0));
    EXPECT_EQ(1.0f, parser->getTData()->getValue(2, 0, 0));
}

TEST_F(MRCParserGLTest, ReadingTheSameMapTwiceKeepsItsTenLabels)
{
    ASSERT_EQ(0, read(eightValues()));
    const QStringList first = parser->labels;
    // A second read replaces the ten labels instead of appending ten more.
    ASSERT_EQ(0, read(eightValues()));
    EXPECT_EQ(10, parser->labels.size());
    EXPECT_EQ(first, parser->labels);
}

TEST_F(MRCParserGLTest, ProgressReachesListenersOfTheLoaderSignals)
{
    VolumeLoader* loader = parser.get();
    QSignalSpy progress(loader, &VolumeLoader::progressChanged);
    QSignalSpy text(loader, &VolumeLoader::progressTextChanged);
    ASSERT_EQ(0, read(eightValues()));
    parser->createTextureData();
    // One text for the header, one for the data read and one for the texture build, in that order.
    ASSERT_EQ(3, text.count());
    EXPECT_EQ(QString("Reading header..."), text[0].at(0).toString());
    EXPECT_EQ(QString("Reading data ..."), text[1].at(0).toString());
    EXPECT_EQ(QString("Building texture ..."), text[2].at(0).toString());
    // Eight values, a step of one: every value of the read and of the conversion reports.
    ASSERT_EQ(16, progress.count());
    EXPECT_FLOAT_EQ(0.0f, progress[0].at(0).toFloat());
    // Eight reports from the read plus eight from the conversion make 16; the last one is 7/8, so
    // each report gives the fraction done before that value.
    EXPECT_FLOAT_EQ(7.0f / 8.0f, progress[15].at(0).toFloat());
}

TEST_F(MRCParserGLTest, ByteExportScalesTheRangeTo255)
{
    ASSERT_EQ(0, read(MrcFile(5, 1, 1, 2).setRange(-1, 1).setFloats({-1, 0, 1, 2, -2})));
    // Exported straight after the read, with no texture built.
    EXPECT_EQ(QByteArray(), parser->exportD(files.path("export.bin")));
    // Halfway is 127.5, truncated; outside the range keeps the low 8 bits (382, -127).
    EXPECT_EQ(QByteArray("\x00\x7f\xff\x7e\x81", 5), files.read("export.bin"));
}

TEST_F(MRCParserGLTest, ByteExportBeforeAnyReadWritesNothing)
{
    MessageCapture log;
    // With nothing read, no file is created and exactly one message is logged.
    EXPECT_EQ(QByteArray(), parser->exportD(files.path("none.bin")));
    EXPECT_FALSE(QFile::exists(files.path("none.bin")));
    EXPECT_EQ(1, log.messages().size());
}

TEST_F(MRCParserGLTest, MissingFileIsRefused)
{
    parser->setParameters(files.path("missing.mrc"), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
    EXPECT_EQ(-1, parser->load_original());
    // exportHeader on a missing file yields a null QString, not an empty dump.
    EXPECT_TRUE(parser->exportHeader(files.path("missing.mrc")).isNull());
}

// The fixed table that opens every header dump; it must match byte for byte, tabs, the indented
// mode lines and the closing blank line included.
const char* const expectedDescription =
    "Header format description\n"
    "======================================================================\n"
    "Word\tBytes\tVariable name\tDescription\tNote\n"
    "1\t1-4\tNX\tnumber of columns in 3D data array (fast axis)\t\n"
    "2\t5-8\tNY\tnumber of rows in 3D data array (medium axis)\t\n"
    "3\t9-12\tNZ\tnumber of sections in 3D data array (slow axis)\t\n"
    "4\t13-16\tMODE\t0 8-bit signed integer (range -128 to 127)\n"
    "                        1 16-bit signed integer\n"
    "                        2 32-bit signed real\n"
    "                        3 transform : complex 16-bit integers\n"
    "                        4 transform : complex 32-bit reals\n"
    "                        6 16-bit unsigned integer\t\n"
    "5\t17-20\tNXSTART\tlocation of first column in unit cell\t\n"
    "6\t21-24\tNYSTART\tlocation of first row in unit cell\t\n"
    "7\t25-28\tNZSTART\tlocation of first section in unit cell\t\n"
    "8\t29-32\tMX\tsampling along X axis of unit cell\t\n"
    "9\t33-36\tMY\tsampling along Y axis of unit cell\t\n"
    "10\t37-40\tMZ\tsampling along Z axis of unit cell\t\n"
    "11-13\t41-52\tCELLA\tcell dimensions in angstroms\t\n"
    "14-16\t53-64\tCELLB\tcell angles in degrees\t\n"
    "17\t65-68\tMAPC\taxis corresp to cols (1,2,3 for X,Y,Z)\t\n"
    "18\t69-72\tMAPR\taxis corresp to rows (1,2,3 for X,Y,Z)\t\n"
    "19\t73-76\tMAPS\taxis corresp to sections (1,2,3 for X,Y,Z)\t\n"
    "20\t77-80\tDMIN\tminimum density value\t\n"
    "21\t81-84\tDMAX\tmaximum density value\t\n"
    "22\t85-88\tDMEAN\tmean density value\t\n"
    "23\t89-92\tISPG\tspace group number\t\n"
    "24\t93-96\tNSYMBT\tsize of extended header (which follows main header) in bytes\t\n"
    "25-49\t97-196\tEXTRA\textra space used for anything - 0 by default\t\n"
    "27\t105\tEXTTYP\tcode for the type of extended header\t\n"
    "28\t109\tNVERSION\tversion of the MRC format\t\n"
    "50-52\t197-208\tORIGIN\tphase origin (pixels) or origin of subvolume (A)\t\n"
    "53\t209-212\tMAP\tcharacter string 'MAP ' to identify file type\t\n"
    "54\t213-216\tMACHST\tmachine stamp encoding byte ordering of data\t\n"
    "55\t217-220\tRMS\trms deviation of map from mean density\t\n"
    "56\t221-224\tNLABL\tnumber of labels being used\t\n"
    "57-256\t225-1024\tLABEL(20,10)\t10 80-character text labels\n"
    "\n";

TEST_F(MRCParserGLTest, HeaderDumpMatchesByteForByte)
{
    MrcFile map(64, 32, 16, 2);
    // Offsets 16 to 36 are NXSTART to MZ. Later, 88 is ISPG, 92 NSYMBT, 104 EXTTYP, 196 to 204
    // ORIGIN, 216 RMS and 220 NLABL.
    map.setInt(16, -32).setInt(20, 0).setInt(24, 7).setInt(28, 64).setInt(32, 32).setInt(36, 16);
    map.setFloat(40, 105.6f).setFloat(44, 52.8f).setFloat(48, 26.4f);
    map.setFloat(52, 90).setFloat(56, 90).setFloat(60, 120);
    // These values exercise the number format: the dump prints 3.5e-7 as 3.5e-07 and 1234567 as
    // 1.23457e+06, six significant digits.
    map.setRange(-0.125f, 3.5e-7f, 1234567.0f).setInt(88, 1).setInt(92, 0);
    map.setInt(104, 0x4f43524d); // "MRCO"
    map.setInt(108, 20140);
    map.setFloat(196, 1.5f).setFloat(200, 0).setFloat(204, -2.25f);
    map.setFloat(216, 0.5f).setInt(220, 3);
    // The label quirks: NUL padding, blanks before the padding (kept: trimming comes before the
    // NULs go), surrounding blanks before NUL padding.
    map.setLabel(0, QByteArray("ab"));
    map.setLabel(1, QByteArray("ab   "));
    map.setLabel(2, QByteArray("   Written by the test   "));
    // Written under a subdirectory; the dump's title shows only the file name.
    files.write("data/emd.map", map.bytes());

    const QString expected = QString(expectedDescription)
                             + "emd.map HEADER\n"
                               "======================================================================\n"
                               "NX:64\nNY:32\nNZ:16\nMODE:2\n"
                               "NXSTART:-32\nNYSTART:0\nNZSTART:7\n"
                               "MX:64\nMY:32\nMZ:16\n"
                               "CELLX:105.6\nCELLY:52.8\nCELLZ:26.4\n"
                               "ALPHA:90\nBETA:90\nGAMMA:120\n"
                               "MAPC:1\nMAPR:2\nMAPS:3\n"
                               "DMIN:-0.125\nDMAX:3.5e-07\nDMEAN:1.23457e+06\n"
                               "SPACEGROUP:1\nEXTHEADER:0\n"
                               "EXTTYP:MRCO\nVERSION:20140\n"
                               "X:1.5\nY:0\nZ:-2.25\n"
                               "MAP:MAP\n"
                               "LABELSCOUNT:3\n"
                               "LABEL:ab\n"
                               "LABEL:ab   \n"
                               "LABEL:Written by the test   \n"
                               "LABEL:\nLABEL:\nLABEL:\nLABEL:\nLABEL:\nLABEL:\nLABEL:\n";
    // exportHeader reads the file on its own: no load_original comes before it, yet the parser
    // fields checked below are filled.
    const QString dump = parser->exportHeader("data/emd.map");
    EXPECT_EQ(expected, dump);
    // The table is 37 lines long once the final blank line is discounted.
    EXPECT_EQ(37, QString(expectedDescription).count('\n') - 1);
    EXPECT_EQ(10, parser->labels.size());
    EXPECT_EQ(64, parser->NX);
    EXPECT_EQ(QString("MRCO"), parser->EXTTYP);
}

} // namespace
