// Loads that reach the graphics card: the uploaded texture read back, texture reuse, failed reads
// and refused storage, the asynchronous load's order of signals and threads, and the smoothed
// slice cache of image-slice directories.
#include "data/VolumeData.h"
#include "support/AllocationCeiling.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "tavrin/plugins/loaders/VolumeFileGLFixture.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Builds a float volume wider than any 3D texture, as a broken subclass or a driver with a
// smaller limit could; the upload must then fail cleanly.
class OversizedVolumeLoader : public VolumeLoader
{
public:
    using VolumeLoader::VolumeLoader;
    // Reports a successful read without touching any file, so the load goes on to texture
    // creation.
    int load_original() override { return 0; }
    // Sets the texture extent and allocates a float volume of exactly that size, so the extent is
    // the only thing that makes the upload fail.
    void createTextureData() override
    {
        textureSizeX = 8192;
        textureSizeY = 1;
        textureSizeZ = 1;
        tData = std::make_unique<PagedVolume<float>>(8192, 1, 1);
    }
};

class VolumeLoaderGLTest : public CoreGLTest
{
protected:
    // The base SetUp must run first; it provides the core the loader is built on.
    void SetUp() override
    {
        CoreGLTest::SetUp();
        loader = std::make_unique<OpenVolumeLoader>(core.get());
    }
    // Destroys the loader here, before the fixture's members are destroyed.
    void TearDown() override { loader.reset(); }

    // Each sample is written as one byte, so samples must stay below 256. The three sizes are
    // passed twice to setParameters, and the remaining arguments are fixed for every raw test.
    QString writeRaw(const std::vector<quint32>& samples, int sizeX, int sizeY, int sizeZ)
    {
        const QString path = files.write("volume.raw", rawSamples(samples, 1));
        loader->setParameters(path, sizeX, sizeY, sizeZ, sizeX, sizeY, sizeZ, 1, 1, 1, 1, 0, 0, true, false, 0);
        return path;
    }

    std::vector<float> readTexture(unsigned int name, const QVector3D& size)
    {
        // Prefilled with -1 so a texel the read-back misses shows up, since 0 is a real value
        // here. A 4 × 2 × 2 volume needs 16 floats.
        std::vector<float> values(size_t(size.x() * size.y() * size.z()), -1.0f);
        core->gl43()->glBindTexture(GL_TEXTURE_3D, name);
        // Reads mip level 0 as one alpha float per texel, matching the single-channel layout the
        // loader uploads.
        core->gl43()->glGetTexImage(GL_TEXTURE_3D, 0, GL_ALPHA, GL_FLOAT, values.data());
        core->gl43()->glBindTexture(GL_TEXTURE_3D, 0);
        EXPECT_NO_GL_ERROR("read back the volume texture");
        return values;
    }

    // Runs the event loop until the loader announces the end of its asynchronous load.
    static bool waitForLoading(VolumeLoader* volumeLoader)
    {
        // The loop ends with 1 after 20 seconds or with 0 on loadingFinished. The result is true
        // only if the signal came first.
        QEventLoop loop;
        QTimer::singleShot(20000, &loop, [&loop] { loop.exit(1); });
        QObject::connect(volumeLoader, &VolumeLoader::loadingFinished, &loop, [&loop] { loop.exit(0); });
        return loop.exec() == 0;
    }

    TemporaryWorkingDirectory files;
    std::unique_ptr<OpenVolumeLoader> loader;
};

TEST_F(VolumeLoaderGLTest, RawLoadUploadsTheNormalisedVolume)
{
    std::vector<quint32> samples(4 * 2 * 2);
    // The samples are 0, 10, …, 150, in file order.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = quint32(i * 10);
    const QString path = writeRaw(samples, 4, 2, 2);
    VolumeData* data = loader->load(path);
    ASSERT_NE(nullptr, data);
    EXPECT_NE(0u, data->getTexture());
    EXPECT_TRUE(core->gl43()->glIsTexture(data->getTexture()));
    EXPECT_EQ(QVector3D(4, 2, 2), data->getDimensions());
    // Samples from 80 up reach half of the largest, 150: the whole second z slice.
    EXPECT_EQ((QList<float>{-1, 0.5f, -1, 0, 0, 0}), data->getBoundingBox());
    const std::vector<float> values = readTexture(data->getTexture(), data->getDimensions());
    // Each texel is its sample divided by the largest, 150: index 5 gives 50 / 150 ≈ 0.333.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_FLOAT_EQ(float(i * 10) / 150.0f, values[i]) << i;
    // After a load, the CPU-side texture data is released and the volume is listed as loaded.
    EXPECT_EQ(nullptr, loader->getTData());
    EXPECT_EQ(QList<MData*>{data}, loader->getLoaded());
    // The caller owns the returned volume.
    delete data;
}

TEST_F(VolumeLoaderGLTest, RepeatedRawLoadsShareOneTexture)
{
    const QString path = writeRaw({1, 2}, 2, 1, 1);
    std::unique_ptr<VolumeData> first(loader->load(path));
    // load() without a path repeats the previous file. The second volume reuses the first one's
    // texture name, and both count as loaded.
    std::unique_ptr<VolumeData> second(loader->load());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getTexture(), second->getTexture());
    EXPECT_EQ(2, loader->getLoaded().size());
}

TEST_F(VolumeLoaderGLTest, FailedReadGivesNoVolume)
{
    MessageCapture log;
    // A missing file gives no volume, records nothing, creates no texture and leaves no GL error.
    EXPECT_EQ(nullptr, loader->load(files.path("missing.raw")));
    EXPECT_TRUE(loader->getLoaded().isEmpty());
    EXPECT_EQ(0u, loader->texture);
    EXPECT_NO_GL_ERROR("failed load");
}

TEST_F(VolumeLoaderGLTest, RefusedTextureStorageGivesNoVolume)
{
    OversizedVolumeLoader oversized(core.get());
    MessageCapture log;
    // The path is never written; the overridden read does not open it.
    EXPECT_EQ(nullptr, oversized.load(files.path("any.raw")));
    EXPECT_TRUE(oversized.getLoaded().isEmpty());
    EXPECT_EQ(nullptr, oversized.getTData());
    // Exactly one message about refused texture storage.
    EXPECT_TRUE(log.texts().filter("Texture storage for").size() == 1) << log.texts().join("\n").toStdString();
    EXPECT_NO_GL_ERROR("refused storage");

    // The asynchronous path must still emit loadingFinished once, with a null volume as its second
    // argument.
    QSignalSpy finished(&oversized, &VolumeLoader::loadingFinished);
    oversized.loadAsync(QFileInfo(files.path("any.raw")));
    ASSERT_TRUE(waitForLoading(&oversized));
    ASSERT_EQ(1, finished.count());
    EXPECT_EQ(nullptr, finished.first().at(1).value<VolumeData*>());
}

TEST_F(VolumeLoaderGLTest, AsyncLoadReportsProgressThenFinishesOnTheGuiThread)
{
    std::vector<quint32> samples(16 * 16 * 16, 100);
    const QString path = writeRaw(samples, 16, 16, 16);
    QThread* guiThread = QThread::currentThread();
    QStringList events;
    QMutex mutex;
    bool progressOnPoolThread = true;
    // A direct connection runs the lambda on the emitting thread. The flag stays true only if
    // every report came from a thread other than the GUI thread, and the mutex guards it against
    // concurrent reports.
    QObject::connect(loader.get(), &VolumeLoader::progressChanged, loader.get(), [&](float) {
        QMutexLocker lock(&mutex);
        progressOnPoolThread = progressOnPoolThread && QThread::currentThread() != guiThread;
    }, Qt::DirectConnection);
    // The receiver lives on the GUI thread, so these connections are queued. events then changes
    // only there, in the order the signals were emitted.
    QObject receiver;
    QObject::connect(loader.get(), &VolumeLoader::progressTextChanged, &receiver, [&](QString text) { events << text; });
    QObject::connect(loader.get(), &VolumeLoader::progressChanged, &receiver,
            [&](float amount) { events << QString("progress %1").arg(double(amount)); });
    VolumeData* finishedData = nullptr;
    bool finishedOnGuiThread = false;
    QObject::connect(loader.get(), &VolumeLoader::loadingFinished, &receiver, [&](QFileInfo info, VolumeData* data) {
        events << "finished " + info.fileName();
        finishedData = data;
        finishedOnGuiThread = QThread::currentThread() == guiThread;
    });

    loader->loadAsync(QFileInfo(path));
    EXPECT_NE(nullptr, loader->getDataWatcher());
    ASSERT_TRUE(waitForLoading(loader.get()));

    // At least the two progress texts, one progress value and the finished event.
    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(QString("Reading data ..."), events[0]);
    EXPECT_EQ(QString("Creating texture ..."), events[1]);
    // A hundred steps of 40 voxels over 4096: the last report is at 4081 / 4096.
    EXPECT_EQ(QString("progress %1").arg(4081.0 / 4096.0), events[events.size() - 2]);
    EXPECT_EQ(QString("finished volume.raw"), events.last());
    EXPECT_TRUE(progressOnPoolThread);
    EXPECT_TRUE(finishedOnGuiThread);
    ASSERT_NE(nullptr, finishedData);
    // The test takes ownership of the volume the signal delivered.
    std::unique_ptr<VolumeData> owned(finishedData);
    EXPECT_TRUE(core->gl43()->glIsTexture(finishedData->getTexture()));
    EXPECT_EQ(QVector3D(16, 16, 16), finishedData->getDimensions());
    const std::vector<float> values = readTexture(finishedData->getTexture(), finishedData->getDimensions());
    EXPECT_EQ(1.0f, *std::min_element(values.begin(), values.end()));
    EXPECT_EQ(nullptr, loader->getDataWatcher());
    EXPECT_EQ(nullptr, loader->getTData());
}

TEST_F(VolumeLoaderGLTest, AsyncLoadOfABrokenFileAnnouncesNoVolume)
{
    // 7 bytes are one short of the 8 one-byte voxels a 2 × 2 × 2 volume needs. The file name is
    // given to loadAsync, not to setParameters.
    files.write("short.raw", QByteArray(7, '\x01'));
    loader->setParameters("", 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, true, false, 0);
    QStringList events;
    QObject receiver;
    QObject::connect(loader.get(), &VolumeLoader::invalidFile, &receiver, [&] { events << "invalid"; });
    QSignalSpy finished(loader.get(), &VolumeLoader::loadingFinished);
    QObject::connect(loader.get(), &VolumeLoader::loadingFinished, &receiver, [&] { events << "finished"; });
    MessageCapture log;
    loader->loadAsync(QFileInfo(files.path("short.raw")));
    ASSERT_TRUE(waitForLoading(loader.get()));
    // invalidFile reaches the receiver before loadingFinished.
    EXPECT_EQ((QStringList{"invalid", "finished"}), events);
    EXPECT_EQ(nullptr, finished.first().at(1).value<VolumeData*>());
    EXPECT_TRUE(loader->getLoaded().isEmpty());
}

TEST_F(VolumeLoaderGLTest, AsyncMrcLoadGivesTheMapTexture)
{
    OpenMRCParser parser(core.get());
    // A 2 × 2 × 2 map in mode 2 (32-bit floats) holding 0 to 7, with DMIN 0 and DMAX 7.
    const QString path =
        files.write("map.mrc", MrcFile(2, 2, 2, 2).setRange(0, 7).setFloats({0, 1, 2, 3, 4, 5, 6, 7}).bytes());
    QSignalSpy progress(&parser, &VolumeLoader::progressChanged);
    QSignalSpy finished(&parser, &VolumeLoader::loadingFinished);
    parser.loadAsync(QFileInfo(path));
    ASSERT_TRUE(waitForLoading(&parser));
    ASSERT_EQ(1, finished.count());
    std::unique_ptr<VolumeData> data(finished.first().at(1).value<VolumeData*>());
    ASSERT_TRUE(data);
    EXPECT_EQ(QVector3D(2, 2, 2), data->getDimensions());
    EXPECT_EQ((QList<float>{-1, 0, -1, 0, 0, 0}), data->getBoundingBox());
    EXPECT_EQ(16, progress.count());
    const std::vector<float> values = readTexture(data->getTexture(), data->getDimensions());
    for (size_t k = 0; k < values.size(); ++k)
        EXPECT_FLOAT_EQ(float(k) / 7.0f, values[k]);
}

class SliceCacheGLTest : public VolumeLoaderGLTest
{
protected:
    // 600 x 600 slices: the first holds a bright square inside the window read from (512, 512).
    void writeSlices()
    {
        // Slice a.png is black with a 50 × 50 red square at 530 to 579. Slice b.png is uniformly
        // dim at red level 40.
        QDir().mkpath(files.path("stack"));
        QImage bright(600, 600, QImage::Format_RGB32);
        bright.fill(qRgb(0, 0, 0));
        for (int y = 530; y < 580; ++y)
            for (int x = 530; x < 580; ++x)
                bright.setPixel(x, y, qRgb(255, 0, 0));
        ASSERT_TRUE(bright.save(files.path("stack/a.png")));
        QImage dark(600, 600, QImage::Format_RGB32);
        dark.fill(qRgb(40, 0, 0));
        ASSERT_TRUE(dark.save(files.path("stack/b.png")));
    }
};

TEST_F(SliceCacheGLTest, FirstLoadWritesSmoothedSlicesAndTheSecondReadsThemBack)
{
    writeSlices();
    QSignalSpy dataLoaded(loader.get(), &VolumeLoader::dataLoaded);
    std::unique_ptr<VolumeData> first(loader->load(files.path("stack/"), QString()));
    ASSERT_TRUE(first);
    // Two images still give a volume of depth 10.
    EXPECT_EQ(QVector3D(512, 512, 10), first->getDimensions());
    ASSERT_EQ(1, dataLoaded.count());
    EXPECT_EQ((QList<QVariant>{512, 512, 10}), dataLoaded.first());
    // The smoothed cache is written to stack/filtered as 0000.png to 0009.png, one file per slice
    // of depth.
    const QStringList cached = QDir(files.path("stack/filtered")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(10, cached.size());
    EXPECT_EQ(QString("0000.png"), cached.first());
    EXPECT_EQ(QString("0009.png"), cached.last());
    const std::vector<float> smoothed = readTexture(first->getTexture(), first->getDimensions());

    // The second load reads the cache, so dataLoaded is not emitted again, yet it uploads a new
    // texture.
    std::unique_ptr<VolumeData> second(loader->load(files.path("stack/"), QString()));
    ASSERT_TRUE(second);
    EXPECT_EQ(1, dataLoaded.count());
    EXPECT_EQ(QVector3D(512, 512, 10), second->getDimensions());
    EXPECT_NE(first->getTexture(), second->getTexture());
    const std::vector<float> reread = readTexture(second->getTexture(), second->getDimensions());
    ASSERT_EQ(smoothed.size(), reread.size());
    float largestDifference = 0.0f;
    for (size_t i = 0; i < smoothed.size(); ++i)
        largestDifference = std::max(largestDifference, std::abs(smoothed[i] - reread[i]));
    // The cache holds grey levels: the second load sees the first one's values to 1/255.
    EXPECT_LE(largestDifference, 1.0f / 255.0f + 1e-6f);
    // Smoothing spread the bright square: its centre is below 1, its surroundings above 0.
    const size_t centre = size_t(43) + 512 * 43;
    EXPECT_GT(smoothed[centre], 0.2f);
    EXPECT_LT(smoothed[centre], 1.0f);
    EXPECT_GT(smoothed[size_t(10) + 512 * 43], 0.0f);
}

TEST_F(SliceCacheGLTest, IncompleteCacheIsMadeAgainFromTheSlices)
{
    writeSlices();
    struct Case
    {
        const char* name;
        int images;
        QSize size;
    };
    // A first load that stopped early, and a cache of images of the wrong size.
    const Case cases[] = {{"three of ten images", 3, QSize(512, 512)}, {"small images", 10, QSize(64, 64)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an emptied, freshly made cache directory.
        QDir(files.path("stack/filtered")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(files.path("stack/filtered")));
        QImage grey(c.size, QImage::Format_RGB32);
        grey.fill(qRgb(200, 200, 200));
        // Names follow the cache's four-digit pattern, 0000.png onward, so the files look like a
        // real cache.
        for (int slice = 0; slice < c.images; ++slice)
            ASSERT_TRUE(grey.save(files.path(QString("stack/filtered/%1.png").arg(slice, 4, 10, QChar('0')))));
        QSignalSpy dataLoaded(loader.get(), &VolumeLoader::dataLoaded);
        MessageCapture messages;
        std::unique_ptr<VolumeData> data(loader->load(files.path("stack/"), QString()));
        ASSERT_TRUE(data);
        EXPECT_EQ(QVector3D(512, 512, 10), data->getDimensions());
        // A second dataLoaded signal would mean the volume was smoothed from the slices again
        // instead of taken from the bad cache.
        EXPECT_EQ(1, dataLoaded.count()) << "smoothed from the slices again";
        EXPECT_FALSE(messages.texts().filter("is made again").isEmpty());
        const QStringList cached = QDir(files.path("stack/filtered")).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(10, cached.size());
        EXPECT_EQ(QSize(512, 512), QImage(files.path("stack/filtered/" + cached.last())).size());
        // The rebuilt cache has ten 512 × 512 images, and no filtered.partial directory is left.
        EXPECT_FALSE(QDir(files.path("stack/filtered.partial")).exists());
    }
}

// Each file of a folder used to cost five 512 x 512 slices whether it was an image or not: one
// 1 x 1 image among 408 empty files took 2.1 GB and was accepted. The stack is sized from the
// readable images, so the refusal needs no room for slices.
TEST_F(SliceCacheGLTest, MostlyUnreadableFolderIsRefusedWithoutRoomForItsSlices)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(QDir().mkpath(files.path("stack")));
    ASSERT_TRUE(pixel.save(files.path("stack/0000.png")));
    // One readable 1 × 1 image plus 408 empty files named like slices gives the 409 files the
    // message counts.
    for (int index = 1; index <= 408; ++index)
        files.write(QString("stack/%1.png").arg(index, 4, 10, QChar('0')), QByteArray());
    const QString folder = QDir(files.path("stack")).absolutePath();
    loader->setParameters(files.path("stack/"), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
    QSignalSpy invalid(loader.get(), &VolumeLoader::invalidFile);
    MessageCapture messages;
    int result = 0;
    {
        // 100LL << 20 is 104,857,600 bytes, 100 MiB. The ceiling object exists only for the
        // loadData call.
        const AllocationCeiling ceiling(100LL << 20);
        result = loader->loadData(false);
    }
    // The refusal returns -1, emits invalidFile once and keeps no raw data.
    EXPECT_EQ(-1, result);
    EXPECT_EQ(1, invalid.count());
    EXPECT_TRUE(loader->rawData.empty());
    EXPECT_TRUE(messages.contains(
        QString("Only 1 of the 409 files in %1 are readable images; the folder is not read as slices").arg(folder)))
        << messages.texts().join('\n').toStdString();
    EXPECT_FALSE(QDir(files.path("stack/filtered.partial")).exists());
}

// A few stray files beside the images are left out of the stack and named in one warning; the
// smoothed cache then matches the readable images and is taken on the next load.
TEST_F(SliceCacheGLTest, StrayFilesAreLeftOutOfTheStack)
{
    writeSlices();
    // notes.txt makes three files beside the two images, one of them unreadable as an image.
    files.write("stack/notes.txt", "not a slice");
    const QString folder = QDir(files.path("stack")).absolutePath();
    MessageCapture messages;
    std::unique_ptr<VolumeData> first;
    {
        const AllocationCeiling ceiling(100LL << 20);
        first.reset(loader->load(files.path("stack/"), QString()));
    }
    ASSERT_TRUE(first);
    EXPECT_EQ(QVector3D(512, 512, 10), first->getDimensions());
    EXPECT_TRUE(messages.contains(
        QString("1 of the 3 files in %1 are no readable images and are left out of the stack").arg(folder)))
        << messages.texts().join('\n').toStdString();

    // Created after the first load, so it counts only the second load's signals.
    QSignalSpy dataLoaded(loader.get(), &VolumeLoader::dataLoaded);
    std::unique_ptr<VolumeData> second(loader->load(files.path("stack/"), QString()));
    ASSERT_TRUE(second);
    EXPECT_EQ(QVector3D(512, 512, 10), second->getDimensions());
    EXPECT_EQ(0, dataLoaded.count()) << "the smoothed cache is read back, not made again";
}

TEST_F(SliceCacheGLTest, FailedFirstLoadLeavesNoCacheBehind)
{
    // The folder's only file is text named as a PNG, so the load fails before any cache directory
    // is kept.
    files.write("stack/a.png", "not an image");
    loader->load(files.path("stack/"), QString());
    EXPECT_FALSE(QDir(files.path("stack/filtered")).exists());
    EXPECT_FALSE(QDir(files.path("stack/filtered.partial")).exists());
}

} // namespace
