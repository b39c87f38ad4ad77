// Raw voxel files and image-slice directories up to the float volume: the exact-length rule,
// sample composition, bit scaling, hostile layouts, centring, ratios and bounds.
#include "support/AllocationCeiling.h"
#include "support/MessageCapture.h"
#include "support/CoreGLTest.h"
#include "tavrin/plugins/loaders/VolumeFileGLFixture.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Gives each test a fresh OpenVolumeLoader and a temporary working directory for the files it
// writes.
class RawVolumeGLTest : public CoreGLTest
{
protected:
    // A raw file of the samples with the given layout; returns load_original's result.
    int readRaw(const std::vector<quint32>& samples, int bytesPerVoxel, int sizeX, int sizeY, int sizeZ,
                int usedBits = 0, bool littleEndian = true)
    {
        const QString path = files.write("volume.raw", rawSamples(samples, bytesPerVoxel));
        // Source and texture sizes are equal, the ratios are 1, no bytes are skipped and nothing
        // is added, so the texture holds the samples in place.
        loader->setParameters(path, sizeX, sizeY, sizeZ, sizeX, sizeY, sizeZ, 1, 1, 1, bytesPerVoxel, usedBits, 0,
                             littleEndian, false, 0);
        return loader->load_original();
    }

    // Converted float value at a texture voxel; it has a meaning only after createTextureData.
    float valueAt(uint64_t x, uint64_t y, uint64_t z) const { return loader->getTData()->getValue(x, y, z); }

    void SetUp() override
    {
        CoreGLTest::SetUp();
        loader = std::make_unique<OpenVolumeLoader>(core.get());
    }
    void TearDown() override { loader.reset(); }

    TemporaryWorkingDirectory files;
    std::unique_ptr<OpenVolumeLoader> loader;
};

TEST_F(RawVolumeGLTest, FileMustHoldExactlyTheSkippedBytesAndTheSamples)
{
    const int skip = 3;
    // 3 skipped bytes plus 2 x 2 x 2 voxels of 2 bytes each: 3 + 16 = 19.
    const int needed = skip + 2 * 2 * 2 * 2;
    // One byte short, exact and one byte over; only 19 loads.
    for (int length : {needed - 1, needed, needed + 1}) {
        SCOPED_TRACE(length);
        const QString path = files.write("exact.raw", QByteArray(length, '\x01'));
        // A 2 x 2 x 2 grid with 2 bytes per voxel, after 3 skipped bytes.
        loader->setParameters(path, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 0, skip, true, false, 0);
        QSignalSpy invalid(loader.get(), &VolumeLoader::invalidFile);
        const int result = loader->load_original();
        EXPECT_EQ(length == needed ? 0 : -1, result);
        // Each refused length emits invalidFile exactly once.
        EXPECT_EQ(length == needed ? 0 : 1, invalid.count());
    }
}

TEST_F(RawVolumeGLTest, MissingFileLogsAndEmitsInvalidFile)
{
    MessageCapture log;
    // Nothing is written to this path, so the open fails.
    loader->setParameters(files.path("none.raw"), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
    QSignalSpy invalid(loader.get(), &VolumeLoader::invalidFile);
    EXPECT_EQ(-1, loader->load_original());
    EXPECT_EQ(1, invalid.count());
    EXPECT_TRUE(log.contains("invalid file"));
}

TEST_F(RawVolumeGLTest, SamplesAreComposedAtFullWidthInEitherByteOrder)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool littleEndian;
        bool isSigned;
        int addValue;
        quint32 expected;
    };
    // Little endian 01 02 gives 0x0201 = 513, big endian gives 0x0102 = 258; the signed row adds 2
    // to 0xffff = 65535 rather than to -1, giving 65537.
    const Case cases[] = {
        {"two bytes little endian", QByteArray("\x01\x02", 2), true, false, 0, 513},
        {"two bytes big endian", QByteArray("\x01\x02", 2), false, false, 0, 258},
        {"three bytes little endian", QByteArray("\x01\x02\x03", 3), true, false, 0, 0x030201},
        {"three bytes big endian", QByteArray("\x01\x02\x03", 3), false, false, 0, 0x010203},
        {"four bytes all set", QByteArray("\xff\xff\xff\xff", 4), true, false, 0, 0xffffffffu},
        {"four bytes big endian", QByteArray("\x80\x00\x00\x01", 4), false, false, 0, 0x80000001u},
        {"signed adds without sign extension", QByteArray("\xff\xff", 2), true, true, 2, 65537},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.write("sample.raw", c.bytes);
        // One voxel whose sample width is the byte count of the row.
        loader->setParameters(path, 1, 1, 1, 1, 1, 1, 1, 1, 1, int(c.bytes.size()), 0, 0, c.littleEndian, c.isSigned,
                             c.addValue);
        ASSERT_EQ(0, loader->load_original());
        ASSERT_EQ(1u, loader->rawData.size());
        EXPECT_EQ(c.expected, loader->rawData[0]);
        // The largest sample is the divisor, so it converts to exactly 1.
        EXPECT_EQ(c.expected, loader->maxValue);
        loader->createTextureData();
        ASSERT_NE(nullptr, loader->getTData());
        // With a single voxel the divisor equals the sample, so every row converts to 1.
        EXPECT_FLOAT_EQ(1.0f, valueAt(0, 0, 0));
    }
}

TEST_F(RawVolumeGLTest, FoundBitsScaleByTheLargestSample)
{
    // Four 2-byte samples in a 4 x 1 x 1 row; usedBits 0 makes the scale come from the data.
    ASSERT_EQ(0, readRaw({1000, 3, 0, 500}, 2, 4, 1, 1));
    // 1000 needs 10 bits, since 512 <= 1000 < 1024.
    EXPECT_EQ(10u, loader->highestBit);
    EXPECT_EQ(1000u, loader->maxValue);
    loader->createTextureData();
    EXPECT_FLOAT_EQ(1.0f, valueAt(0, 0, 0));
    // 3 / 1000 = 0.003 and 500 / 1000 = 0.5; the zero at x = 2 stays 0.
    EXPECT_FLOAT_EQ(0.003f, valueAt(1, 0, 0));
    EXPECT_FLOAT_EQ(0.5f, valueAt(3, 0, 0));
}

TEST_F(RawVolumeGLTest, UsedBitsGiveAPowerOfTwoDivisor)
{
    struct Case
    {
        int usedBits;
        int bytesPerVoxel;
        quint32 sample;
        float expected;
    };
    // usedBits n gives the divisor 2^n: 1024 / 4096 = 0.25, 32768 / 65536 = 0.5, 0x80000000 / 2^32
    // = 0.5, and 0xffffffff / 2^32 rounds to 1 in float.
    const Case cases[] = {
        {12, 2, 1024, 0.25f},
        {16, 2, 32768, 0.5f},
        {32, 4, 0x80000000u, 0.5f},
        {32, 4, 0xffffffffu, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usedBits);
        ASSERT_EQ(0, readRaw({c.sample}, c.bytesPerVoxel, 1, 1, 1, c.usedBits));
        EXPECT_EQ(quint32(c.usedBits), loader->highestBit);
        // The divisor is compared as a 64-bit value, so 2^32 can be held for 32 used bits.
        EXPECT_EQ(uint64_t(1) << c.usedBits, loader->maxValue);
        loader->createTextureData();
        EXPECT_FLOAT_EQ(c.expected, valueAt(0, 0, 0));
    }
}

TEST_F(RawVolumeGLTest, AllZeroVolumeConvertsToZero)
{
    // The largest sample here is 0, yet the test expects zeros rather than the result of dividing
    // by zero.
    ASSERT_EQ(0, readRaw({0, 0}, 1, 2, 1, 1));
    loader->createTextureData();
    EXPECT_EQ(0.0f, valueAt(0, 0, 0));
    EXPECT_EQ(0.0f, valueAt(1, 0, 0));
}

// Layouts a user can type or a settings file can hold that would divide by zero, overflow the
// sample, loop forever or allocate far more than the file holds.
TEST_F(RawVolumeGLTest, HostileLayoutsAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* name;
        int size[3];
        int textureSize[3];
        int bytesPerVoxel;
        int usedBits;
        int skipBytes;
        double ratio;
    };
    // Each row breaks one rule: used bits within 0..32, 1 to 4 bytes per voxel, no negative skip,
    // positive sizes no larger than the largest texture, a positive voxel ratio, or 2048^3 voxels
    // of 4 bytes (32 GiB) against a 1 KB file.
    const Case cases[] = {
        {"used bits above 32", {1, 1, 1}, {1, 1, 1}, 4, 33, 0, 1},
        {"negative used bits", {1, 1, 1}, {1, 1, 1}, 4, -1, 0, 1},
        {"no bytes per voxel", {1, 1, 1}, {1, 1, 1}, 0, 0, 0, 1},
        {"five bytes per voxel", {1, 1, 1}, {1, 1, 1}, 5, 0, 0, 1},
        {"negative skip", {1, 1, 1}, {1, 1, 1}, 1, 0, -4, 1},
        {"zero size", {0, 4, 4}, {1, 1, 1}, 1, 0, 0, 1},
        {"negative size", {-2, 4, 4}, {1, 1, 1}, 1, 0, 0, 1},
        {"size above the largest texture", {2049, 1, 1}, {1, 1, 1}, 1, 0, 0, 1},
        {"texture above the largest texture", {1, 1, 1}, {1, 1, 4096}, 1, 0, 0, 1},
        {"the largest grid over 1 KB of data", {2048, 2048, 2048}, {1, 1, 1}, 4, 0, 0, 1},
        {"zero voxel ratio", {1, 1, 1}, {1, 1, 1}, 1, 0, 0, 0},
        {"negative voxel ratio", {1, 1, 1}, {1, 1, 1}, 1, 0, 0, -1},
    };
    // One 1 KB file serves every row; each refusal must come before any sample is stored, so
    // rawData stays empty.
    const QString path = files.write("hostile.raw", QByteArray(1024, '\x07'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture log;
        loader->setParameters(path, c.size[0], c.size[1], c.size[2], c.textureSize[0], c.textureSize[1],
                             c.textureSize[2], c.ratio, 1, 1, c.bytesPerVoxel, c.usedBits, c.skipBytes, true, false, 0);
        QSignalSpy invalid(loader.get(), &VolumeLoader::invalidFile);
        EXPECT_EQ(-1, loader->load_original());
        EXPECT_EQ(1, invalid.count());
        EXPECT_TRUE(loader->rawData.empty());
        // Each refusal also logs at least one message saying why.
        EXPECT_FALSE(log.messages().isEmpty());
    }
}

TEST_F(RawVolumeGLTest, SmallGridIsCentredInALargerTexture)
{
    // 64 bytes of 0xc8 fill a 4 x 4 x 4 grid at one byte per voxel.
    const QString path = files.write("cube.raw", QByteArray(64, '\xc8'));
    // A 4^3 source in an 8^3 texture starts at (8 - 4) / 2 = 2 on each axis, so it fills 2..5.
    loader->setParameters(path, 4, 4, 4, 8, 8, 8, 1, 1, 1, 1, 0, 0, true, false, 0);
    ASSERT_EQ(0, loader->load_original());
    loader->createTextureData();
    ASSERT_NE(nullptr, loader->getTData());
    for (uint64_t z = 0; z < 8; ++z) {
        for (uint64_t y = 0; y < 8; ++y) {
            for (uint64_t x = 0; x < 8; ++x) {
                const bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5 && z >= 2 && z <= 5;
                // All samples are equal, so each inside voxel is sample / largest = 1 and the
                // padding stays 0.
                EXPECT_EQ(inside ? 1.0f : 0.0f, valueAt(x, y, z)) << x << " " << y << " " << z;
            }
        }
    }
    // The raw samples are released once the texture has been built.
    EXPECT_TRUE(loader->rawData.empty());
}

TEST_F(RawVolumeGLTest, LargerGridIsCroppedToTheTexture)
{
    // Each sample equals its linear index x + 4 * (y + 4 * z).
    std::vector<quint32> samples(4 * 4 * 4);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = quint32(i);
    const QString path = files.write("large.raw", rawSamples(samples, 1));
    // A 4^3 source cropped to a 2^3 texture, with usedBits 8 giving the divisor 256.
    loader->setParameters(path, 4, 4, 4, 2, 2, 2, 1, 1, 1, 1, 8, 0, true, false, 0);
    ASSERT_EQ(0, loader->load_original());
    loader->createTextureData();
    // Texture voxel (0, 0, 0) receives source voxel (1, 1, 1), index 1 + 4 * (1 + 4 * 1) = 21.
    EXPECT_FLOAT_EQ(21.0f / 256.0f, valueAt(0, 0, 0));
    // Texture (1, 1, 1) takes source (2, 2, 2): 2 + 4 * (2 + 4 * 2) = 42.
    EXPECT_FLOAT_EQ(42.0f / 256.0f, valueAt(1, 1, 1));
}

TEST_F(RawVolumeGLTest, ProgressEndsAtOneEvenForTinyVolumes)
{
    // Three one-byte samples along x.
    ASSERT_EQ(0, readRaw({1, 2, 3}, 1, 3, 1, 1));
    QSignalSpy progress(loader.get(), &VolumeLoader::progressChanged);
    QSignalSpy text(loader.get(), &VolumeLoader::progressTextChanged);
    loader->createTextureData();
    // Three progress updates for this three-voxel volume, and the last one is exactly 1.
    ASSERT_EQ(3, progress.count());
    EXPECT_FLOAT_EQ(1.0f, progress.last().at(0).toFloat());
    ASSERT_EQ(1, text.count());
    EXPECT_EQ(QString("Creating texture ..."), text.first().at(0).toString());
}

// Ratios of a 100 x 200 x 50 texture: the largest side is 1, scaled by the voxel spacing; a voxel
// ratio that is not positive leaves them at 1 with a warning.
struct RatioCase
{
    const char* name;
    double voxelRatio[3];
    double expectedRatio[3];
    int expectedWarnings;
};

void PrintTo(const RatioCase& row, std::ostream* out)
{
    *out << row.name;
}

class RawVolumeRatioGLTest : public RawVolumeGLTest, public ::testing::WithParamInterface<RatioCase>
{
};

TEST_P(RawVolumeRatioGLTest, RatiosFollowTextureSizesAndVoxelSpacing)
{
    // Nothing is loaded; calculateRatio works from the parameters alone.
    const RatioCase& c = GetParam();
    loader->setParameters("", 1, 1, 1, 100, 200, 50, c.voxelRatio[0], c.voxelRatio[1], c.voxelRatio[2], 1, 0, 0, true,
                          false, 0);
    MessageCapture log;
    loader->calculateRatio();
    EXPECT_DOUBLE_EQ(c.expectedRatio[0], loader->getRatioX());
    EXPECT_DOUBLE_EQ(c.expectedRatio[1], loader->getRatioY());
    EXPECT_DOUBLE_EQ(c.expectedRatio[2], loader->getRatioZ());
    // Only warnings are counted; other messages do not change the result.
    int warnings = 0;
    for (const MessageCapture::Message& message : log.messages())
        warnings += message.type == QtWarningMsg ? 1 : 0;
    EXPECT_EQ(c.expectedWarnings, warnings) << log.texts().join('\n').toStdString();
}

// ThickerSlicesInZ: sizes times spacing give 100, 200 and 100; dividing by the largest, 200, gives
// 0.5, 1 and 0.5.
INSTANTIATE_TEST_SUITE_P(Spacings, RawVolumeRatioGLTest,
                         ::testing::Values(RatioCase{"ThickerSlicesInZ", {1, 1, 2}, {0.5, 1.0, 0.5}, 0},
                                           RatioCase{"NonPositiveVoxelRatio", {0, 0, 0}, {1.0, 1.0, 1.0}, 1}),
                         [](const ::testing::TestParamInfo<RatioCase>& info) { return std::string(info.param.name); });

TEST_F(RawVolumeGLTest, BoundingBoxCoversTheDenseVoxels)
{
    struct Case
    {
        const char* name;
        std::vector<quint32> samples;
        float expected[6];
    };
    // A 4 x 2 x 2 grid; only samples of 255 reach the threshold 0.5 with usedBits 8.
    const Case cases[] = {
        {"whole grid", std::vector<quint32>(16, 255), {-1, 0.5f, -1, 0, -1, 0}},
        {"no dense voxel", std::vector<quint32>(16, 0), {-0.75f, -0.75f, -0.5f, -0.5f, -0.5f, -0.5f}},
        {"one voxel at (2, 1, 1)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0}, {0, 0, 0, 0, 0, 0}},
        {"two voxels", {0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}, {-0.5f, 0.5f, -1, 0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One byte per sample in a 4 x 2 x 2 grid at index x + 4 * (y + 2 * z), so (2, 1, 1) is
        // index 14; with usedBits 8, 255 converts to 255/256.
        ASSERT_EQ(0, readRaw(c.samples, 1, 4, 2, 2, 8));
        loader->createTextureData();
        // The box is computed from the converted texture, so it must follow createTextureData.
        loader->calculateBoundingBox(0.5f);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(c.expected[i], loader->boundingBox[i]) << i;
    }
}

class SliceDirectoryGLTest : public RawVolumeGLTest
{
protected:
    void writeImage(const QString& relativePath, int red)
    {
        // A solid 600 x 600 image; the tests expect its red value to become the sample.
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(qRgb(red, 0, 0));
        // The folder is created first, because QImage::save does not create missing folders.
        QDir().mkpath(QFileInfo(files.path(relativePath)).path());
        ASSERT_TRUE(image.save(files.path(relativePath)));
    }
};

// A file that is no image takes no slice; an image whose header reads but whose pixels do not
// keeps its (empty) slices and is counted.
TEST_F(SliceDirectoryGLTest, UnreadableFilesAreLeftOutAndUndecodableSlicesCounted)
{
    writeImage("slices/a.png", 200);
    files.write("slices/b.png", "not an image");
    // The first 100 bytes of a.png: enough for the header to read, too few for the pixels to
    // decode.
    files.write("slices/c.png", files.read("slices/a.png").left(100));
    loader->setParameters(files.path("slices/"), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
    MessageCapture log;
    // false: no mask is applied.
    EXPECT_EQ(0, loader->loadData(false));
    EXPECT_TRUE(log.contains(
        QString("1 of the 3 files in %1 are no readable images and are left out of the stack").arg(files.path("slices"))))
        << log.texts().join('\n').toStdString();
    EXPECT_TRUE(log.contains(QString("5 of 10 slice images in %1 could not be read").arg(files.path("slices"))));
    // Slices are read into a 512-wide window, and the two images give 10 slices, five each,
    // matching "5 of 10".
    EXPECT_EQ(512, loader->sizeX);
    EXPECT_EQ(10, loader->sizeZ);
    // The window starts at (512, 512): the 88 x 88 corner of the 600 x 600 image is read.
    EXPECT_EQ(200u, loader->rawData[0]);
    // Index 88 is x = 88, just past the 88-pixel corner of the image, so it stays 0.
    EXPECT_EQ(0u, loader->rawData[88]);
    // Slice 5 is the first of the five from the undecodable c.png, so it stays 0.
    EXPECT_EQ(0u, loader->rawData[size_t(5) * 512 * 512]);
    // Without a mask, the stack is marked for smoothing.
    EXPECT_TRUE(loader->applyFilter);
}

TEST_F(SliceDirectoryGLTest, DirectoryWithoutReadableSliceFails)
{
    struct Case
    {
        const char* name;
        QStringList brokenFiles;
    };
    const Case cases[] = {{"only broken files", {"a.png", "b.tif"}}, {"no files", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's folder, so each row sees only its own files.
        QDir(files.path("broken")).removeRecursively();
        QDir().mkpath(files.path("broken"));
        for (const QString& name : c.brokenFiles)
            files.write("broken/" + name, "garbage");
        loader->setParameters(files.path("broken/"), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
        QSignalSpy invalid(loader.get(), &VolumeLoader::invalidFile);
        MessageCapture log;
        EXPECT_EQ(-1, loader->loadData(false));
        EXPECT_EQ(1, invalid.count());
        EXPECT_TRUE(loader->rawData.empty());
        // No empty cache is left behind to be taken for smoothed slices next time.
        EXPECT_FALSE(QDir(files.path("broken/filtered")).exists());
    }
}

// 409 empty files used to reserve 409 x 5 slices of 512 x 512 samples (2 GB) before the first
// image was opened; now the images' headers are read first and nothing is reserved.
TEST_F(SliceDirectoryGLTest, FolderOfEmptyFilesIsRefusedBeforeAnythingIsReserved)
{
    // 409 empty files named 0000.png to 0408.png, zero-padded so they sort in order.
    for (int index = 0; index < 409; ++index)
        files.write(QString("empty/%1.png").arg(index, 4, 10, QChar('0')), QByteArray());
    loader->setParameters(files.path("empty/"), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
    QSignalSpy invalid(loader.get(), &VolumeLoader::invalidFile);
    MessageCapture log;
    {
        // Allocations inside this scope are capped at 64 MiB (64 << 20 bytes); the refusal has to
        // happen under that cap.
        const AllocationCeiling ceiling(64LL << 20);
        EXPECT_EQ(-1, loader->loadData(false));
    }
    EXPECT_EQ(1, invalid.count());
    EXPECT_TRUE(log.contains(QString("None of the 409 slice images in %1 could be read").arg(files.path("empty"))))
        << log.texts().join("|").toStdString();
    EXPECT_FALSE(QDir(files.path("empty/filtered")).exists());
}

TEST_F(SliceDirectoryGLTest, MaskKeepsOnlyFullyWhitePixels)
{
    writeImage("slices/a.png", 100);
    writeImage("slices/b.png", 50);
    QImage mask(600, 600, QImage::Format_RGB32);
    // The mask is 254 grey everywhere except one pure white pixel at (512, 512), the first pixel
    // of the read window.
    mask.fill(qRgb(254, 254, 254));
    mask.setPixel(512, 512, qRgb(255, 255, 255));
    QDir().mkpath(files.path("masks"));
    ASSERT_TRUE(mask.save(files.path("masks/m.png")));
    loader->setParameters(files.path("slices/"), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
    loader->maskFileName = files.path("masks/m.png");
    // true: the mask is applied, and the two images give one slice each.
    ASSERT_EQ(0, loader->loadData(true));
    // Each slice once, no smoothing; the single mask serves both slices.
    EXPECT_EQ(2, loader->sizeZ);
    EXPECT_FALSE(loader->applyFilter);
    EXPECT_FALSE(QDir(files.path("slices/filtered")).exists());
    // One 512 x 512 slice, the offset from one slice to the next.
    const size_t page = 512 * 512;
    // Pixel 0 of each slice lies under the white mask pixel and keeps its red value; pixel 1 lies
    // under 254 grey and is cleared.
    EXPECT_EQ(100u, loader->rawData[0]);
    EXPECT_EQ(0u, loader->rawData[1]);
    EXPECT_EQ(50u, loader->rawData[page]);
    EXPECT_EQ(0u, loader->rawData[page + 1]);
}

} // namespace
