// Sections:
//   - construction and parameters
//   - checks of grids and sample layouts
//   - raw voxel files
//   - image-slice directories
//   - conversion, smoothing and the PNG slice cache
//   - ratio and bounding box
//   - texture
//   - synchronous and asynchronous loads

#include "plugins/loaders/VolumeLoader.h"

#include "core/FileSaver.h"
#include "core/InputFile.h"
#include "core/Tavrin.h"
#include "data/VolumeData.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>

#ifndef GL_CLAMP
// Defined only when the GL headers lack it, so the wrap parameters below always compile.
#define GL_CLAMP 0x2900
#endif
#ifndef GL_ALPHA32F_ARB
#define GL_ALPHA32F_ARB 0x8816
#endif

namespace {

// Slices from an image folder are cut to a 512 x 512 window, and cached slices are stored at this
// size.
constexpr int sliceWindow = 512;
// Slices read from the original images are repeated to give the stack some depth.
constexpr int sliceRepeat = 5;
// Original images are read from pixel 512 to 1023 on both axes; cached images are read from 0.
// Pixels past an image's edge read 0.
constexpr int windowOriginOriginal = 512;

QString cacheFileName(const QString& cacheDirectory, uint64_t slice)
{
    // Padded to four digits so the name-sorted listing keeps slice order up to 9999: slice 7 gives
    // "0007.png".
    return cacheDirectory + QString("%1.png").arg(qulonglong(slice), 4, 10, QChar('0'));
}

// The smoothed slices are written here and the folder renamed to "filtered" once all of them are
// written, so an interrupted first load never leaves a cache that looks complete.
const char* const partialCacheName = "filtered.partial";

QStringList listFiles(const QString& directory)
{
    // Files only, sorted by name without regard to case; this order is the slice order.
    QStringList paths;
    const QDir dir(directory);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        paths.append(dir.filePath(name));
    return paths;
}

// The positions in paths of the files whose header names an image format Qt reads. Only the
// headers are read, so the stack is sized from the slices it will hold before room is taken
// for them: a file that is no image must not cost a slice.
QList<int> readableImages(const QStringList& paths)
{
    QList<int> readable;
    for (int index = 0; index < paths.size(); ++index)
        if (QImageReader(paths[index]).canRead())
            readable.append(index);
    return readable;
}

// An image in a format whose pixels redAt can read; a null image, counted, when it cannot be read.
QImage readImage(const QString& path, int& unreadable)
{
    QImage image(path);
    if (image.isNull()) {
        ++unreadable;
        // The null image makes redAt read 0 for every pixel, so the slice stays all zero.
        return QImage();
    }
    // Converted to RGB32 so that redAt can read each pixel as one QRgb from a scan line.
    return image.convertToFormat(QImage::Format_RGB32);
}

// The red channel of a pixel; pixels outside the image (or of an unreadable one) read 0.
int redAt(const QImage& image, int x, int y)
{
    if (image.isNull() || x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0;
    return qRed(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and parameters
// ---------------------------------------------------------------------------------------------

VolumeLoader::VolumeLoader(Tavrin* core)
    : MLoaderPlugin(core)
{
    // Registered so that QFileInfo and VolumeData* can be carried by queued signals.
    qRegisterMetaType<QFileInfo>();
    qRegisterMetaType<VolumeData*>();
    // The 3D texture limit is queried only when a context is current at construction; otherwise
    // maxTextureSize keeps the value it already has.
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        GLint largest = 0;
        context->functions()->glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &largest);
        if (largest > 0)
            maxTextureSize = largest;
    }
}

VolumeLoader::~VolumeLoader()
{
    // The task works on this object's fields: it must end before they go.
    if (dataWatcher) {
        // Blocks until the pool task has returned, and only then deletes the watcher.
        dataWatcher->waitForFinished();
        delete dataWatcher;
    }
}

// Stores the values without checks; isRawLayoutAllowed checks them when load_original runs.
void VolumeLoader::setParameters(QString fileName, int sizeX, int sizeY, int sizeZ, int textureSizeX,
                                 int textureSizeY, int textureSizeZ, double voxelRatioX, double voxelRatioY,
                                 double voxelRatioZ, int bytesPerVoxel, int usedBits, int skipBytes,
                                 bool isLittleEndian, bool isSigned, int addValue)
{
    this->fileName = fileName;
    this->sizeX = sizeX;
    this->sizeY = sizeY;
    this->sizeZ = sizeZ;
    // Negative sizes become huge here and are refused by the grid check.
    this->textureSizeX = uint64_t(int64_t(textureSizeX));
    this->textureSizeY = uint64_t(int64_t(textureSizeY));
    this->textureSizeZ = uint64_t(int64_t(textureSizeZ));
    this->voxelRatioX = voxelRatioX;
    this->voxelRatioY = voxelRatioY;
    this->voxelRatioZ = voxelRatioZ;
    this->bytesPerVoxel = bytesPerVoxel;
    this->usedBits = usedBits;
    this->skipBytes = skipBytes;
    this->isLittleEndian = isLittleEndian;
    this->isSigned = isSigned;
    this->addValue = addValue;
}

void VolumeLoader::informDataChange()
{
    emit dataLoaded(int(textureSizeX), int(textureSizeY), int(textureSizeZ));
}

void VolumeLoader::reportProgress(uint64_t done, uint64_t total)
{
    // Emits about 100 times per run. With a total of 1000 the step is 10, so done = 0, 10, 20, …
    // emit (done + 1) / total. A total under 100 emits on every call.
    const uint64_t step = std::max<uint64_t>(1, total / 100);
    if (done % step == 0)
        emit progressChanged(float(double(done + 1) / double(total)));
}

// ---------------------------------------------------------------------------------------------
// Checks of grids and sample layouts
// ---------------------------------------------------------------------------------------------

bool VolumeLoader::isGridAllowed(const QString& what, int64_t x, int64_t y, int64_t z) const
{
    // Each size must lie in 1 .. maxTextureSize. The 64-bit arguments let the unsigned texture
    // sizes arrive without wrapping back to small values.
    if (x <= 0 || y <= 0 || z <= 0 || x > maxTextureSize || y > maxTextureSize || z > maxTextureSize) {
        qWarning().noquote() << QString("%1 %2 x %3 x %4 of %5 refused: each size must be 1 to %6")
                                    .arg(what)
                                    .arg(x)
                                    .arg(y)
                                    .arg(z)
                                    .arg(fileName)
                                    .arg(maxTextureSize);
        return false;
    }
    return true;
}

bool VolumeLoader::isRawLayoutAllowed() const
{
    // Both grids are checked before the sample layout, each with its own message.
    if (!isGridAllowed("Volume grid", sizeX, sizeY, sizeZ)
        || !isGridAllowed("Texture grid", int64_t(textureSizeX), int64_t(textureSizeY), int64_t(textureSizeZ)))
        return false;
    QString problem;
    // Only the first broken rule is reported, in this order: bytes per voxel, used bits, skip
    // bytes, voxel ratio.
    if (bytesPerVoxel < 1 || bytesPerVoxel > 4)
        problem = QString("bytes per voxel %1 (1 to 4)").arg(bytesPerVoxel);
    else if (usedBits < 0 || usedBits > 32)
        problem = QString("used bits %1 (0 to 32)").arg(usedBits);
    else if (skipBytes < 0)
        problem = QString("skip bytes %1").arg(skipBytes);
    else if (!(voxelRatioX > 0.0 && voxelRatioY > 0.0 && voxelRatioZ > 0.0) || !std::isfinite(voxelRatioX)
             || !std::isfinite(voxelRatioY) || !std::isfinite(voxelRatioZ))
        problem = QString("voxel ratio %1, %2, %3 (each must be above 0)")
                      .arg(voxelRatioX)
                      .arg(voxelRatioY)
                      .arg(voxelRatioZ);
    if (problem.isEmpty())
        return true;
    qWarning().noquote() << "Raw volume" << fileName << "refused:" << problem;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Raw voxel files
// ---------------------------------------------------------------------------------------------

uint32_t VolumeLoader::composeSample(const unsigned char* bytes) const
{
    uint32_t value = 0;
    // Little endian gives byte b the weight 256^b, so bytes 0x34 0x12 give 0x1234. Big endian
    // shifts each byte in, so the same bytes give 0x3412.
    if (isLittleEndian) {
        for (int b = 0; b < bytesPerVoxel; ++b)
            value += uint32_t(bytes[b]) << (8 * b);
    } else {
        for (int b = 0; b < bytesPerVoxel; ++b)
            value = (value << 8) + bytes[b];
    }
    // The added value is plain unsigned arithmetic: no sign extension of the sample.
    if (isSigned)
        value += uint32_t(addValue);
    return value;
}

bool VolumeLoader::readRawSamples(QFile& file)
{
    // The header of skipBytes bytes is stepped over; a failed seek fails the whole read.
    if (!file.seek(skipBytes))
        return false;
    // About 1 MiB per read, rounded down to whole samples. With 3 bytes per voxel that is 349525
    // samples, or 1048575 bytes.
    const qint64 chunkBytes = qint64((1 << 20) / bytesPerVoxel) * bytesPerVoxel;
    QByteArray chunk;
    size_t sample = 0;
    while (sample < rawData.size()) {
        // The last chunk asks only for the samples still missing, so the read stops exactly at the
        // end of the layout.
        const qint64 wanted = std::min<qint64>(chunkBytes, qint64(rawData.size() - sample) * bytesPerVoxel);
        chunk = file.read(wanted);
        // A short read fails the whole read, and rawData keeps only a partial fill.
        if (chunk.size() != wanted)
            return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.constData());
        for (qint64 offset = 0; offset < wanted; offset += bytesPerVoxel, ++sample) {
            const uint32_t value = composeSample(bytes + offset);
            // The highest set bit above bit 0 found so far; bit 0 alone leaves it unchanged.
            if (usedBits == 0 && value > 1) {
                // 31 minus the count of leading zeros is the index of the top set bit, so 0x1234
                // gives 12. The value > 1 test keeps 0 away from __builtin_clz, whose result for 0
                // is undefined.
                const uint32_t bit = uint32_t(31 - __builtin_clz(value));
                highestBit = std::max(highestBit, bit);
            }
            if (value > maxValue)
                maxValue = value;
            rawData[sample] = value;
        }
    }
    return true;
}

int VolumeLoader::load_original()
{
    qDebug() << "going to open the file" << fileName;
    QFile file(fileName);
    QString problem;
    if (!InputFile::open(file, problem)) {
        qWarning().noquote() << fileName + ": " + problem;
        qWarning() << "invalid file";
        emit invalidFile();
        return -1;
    }
    if (!isRawLayoutAllowed()) {
        emit invalidFile();
        return -1;
    }
    // Computed in 64 bits from the sizes that passed the grid check.
    const uint64_t sampleCount = uint64_t(sizeX) * uint64_t(sizeY) * uint64_t(sizeZ);
    const uint64_t expectedBytes = uint64_t(skipBytes) + sampleCount * uint64_t(bytesPerVoxel);
    // The file must match the layout to the byte: a 16-byte header plus 256 x 256 x 64 samples of
    // 2 bytes needs 8388624 bytes.
    if (uint64_t(file.size()) != expectedBytes) {
        qWarning().noquote() << QString("Raw volume %1 holds %2 bytes, its layout needs exactly %3")
                                    .arg(fileName)
                                    .arg(file.size())
                                    .arg(qulonglong(expectedBytes));
        emit invalidFile();
        return -1;
    }
    qDebug() << "read it";
    qDebug() << "going to alloc bytes: " << qulonglong(sampleCount * sizeof(uint32_t));
    try {
        // assign can throw bad_alloc for large grids; the failure is reported and turned into -1
        // instead of escaping.
        rawData.assign(sampleCount, 0);
    } catch (const std::bad_alloc&) {
        qWarning().noquote() << "Not enough memory for the samples of" << fileName;
        rawData = {};
        emit invalidFile();
        return -1;
    }
    qDebug() << "resized data buffer to" << qulonglong(sampleCount);
    // Reset before the read because readRawSamples can only raise them.
    highestBit = 0;
    maxValue = 0;
    qDebug() << "loaded this many bytes:" << file.size();
    emit progressTextChanged("Reading data ...");
    if (!readRawSamples(file)) {
        qWarning().noquote() << "Raw volume" << fileName << "could not be read to its end";
        rawData = {};
        emit invalidFile();
        return -1;
    }
    // A declared width overrides what was found. 12 bits give highestBit 12 and maxValue 4096, so
    // createTextureData divides by 2^usedBits.
    if (usedBits != 0) {
        highestBit = uint32_t(usedBits);
        maxValue = uint64_t(1) << usedBits;
    } else {
        // Turns the top bit index into a bit count: a largest sample of 0x1234 gives index 12 and
        // so 13 bits. Samples of only 0 and 1 give 1 bit.
        ++highestBit;
    }
    qDebug() << "data size:" << qulonglong(sampleCount) << "samples";
    qDebug() << "highest bit:" << highestBit;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Image-slice directories
// ---------------------------------------------------------------------------------------------

// A slice cache is used only when it holds one 512 x 512 image per slice of the stack it was made
// from (each readable source image counts sliceRepeat times); anything else is a stale or partial
// cache.
bool VolumeLoader::sliceCacheMatches(const QString& sliceDirectory, const QString& cachePath) const
{
    const QStringList cached = listFiles(cachePath);
    // 40 readable source images, for example, need 200 cache images.
    const int expected = int(readableImages(listFiles(sliceDirectory)).size()) * sliceRepeat;
    if (cached.size() != expected) {
        qWarning().noquote() << QString("Slice cache %1 holds %2 images where the stack needs %3; it is made again")
                                    .arg(cachePath)
                                    .arg(cached.size())
                                    .arg(expected);
        return false;
    }
    for (const QString& path : cached) {
        // QImageReader::size reads only the header. A file it cannot read reports an invalid size
        // and fails the check.
        if (QImageReader(path).size() != QSize(sliceWindow, sliceWindow)) {
            qWarning().noquote() << QString("Slice cache image %1 is not a readable %2 x %2 image; the cache is made "
                                            "again")
                                        .arg(path)
                                        .arg(sliceWindow);
            return false;
        }
    }
    return true;
}

int VolumeLoader::loadData(bool masked)
{
    // The trailing slash makes QFileInfo's absolutePath below give this folder itself; "filtered/"
    // is then a subfolder of it.
    if (!fileName.endsWith('/'))
        fileName += '/';
    const QString sliceDirectory = fileName;
    const QString cachePath = fileName + "filtered/";
    int repeat = sliceRepeat;
    int windowX = windowOriginOriginal;
    int windowY = windowOriginOriginal;
    bool createdCache = false;
    filteredSliceDirectory.clear();
    // There are three cases. A masked load reads the originals once, without smoothing. A matching
    // cache is read from its own folder, with the window at 0 and no repeats. Otherwise the
    // originals are read with repeats and smoothed, writing a new partial cache when its folder
    // can be made.
    if (masked) {
        repeat = 1;
        applyFilter = false;
    } else if (QDir(cachePath).exists() && sliceCacheMatches(sliceDirectory, cachePath)) {
        repeat = 1;
        windowX = windowY = 0;
        fileName = cachePath;
        applyFilter = false;
    } else {
        // Both old folders are removed first, so a stale or half-written cache never mixes with
        // the new slices.
        QDir(cachePath).removeRecursively();
        QDir(sliceDirectory + partialCacheName).removeRecursively();
        createdCache = QDir(sliceDirectory).mkdir(partialCacheName);
        if (createdCache)
            filteredSliceDirectory = sliceDirectory + partialCacheName + "/";
        else
            qWarning().noquote() << "Cannot create the slice cache in" << sliceDirectory << "; the stack is smoothed "
                                                                                             "without one";
        applyFilter = true;
    }
    highestBit = 0;
    maxValue = 0;
    // This is the cache folder for a cache load, and the slice folder otherwise.
    const QString directory = QFileInfo(fileName).absolutePath();
    qDebug() << "Loading" << fileName << directory;

    const QStringList files = listFiles(directory);
    const QList<int> images = readableImages(files);
    const QStringList masks = masked ? listFiles(QFileInfo(maskFileName).absolutePath()) : QStringList();
    // 40 images with repeat 5 give 200 slices.
    const int sliceCount = images.size() * repeat;
    // Every failure from here on goes through refuse. It removes a cache folder made by this call,
    // clears the filter state and the samples, emits invalidFile and returns -1.
    auto refuse = [&](const QString& reason) {
        qWarning().noquote() << reason;
        if (createdCache)
            QDir(filteredSliceDirectory).removeRecursively();
        filteredSliceDirectory.clear();
        applyFilter = false;
        rawData = {};
        emit invalidFile();
        return -1;
    };
    if (files.isEmpty())
        return refuse(QString("No slice images in %1").arg(directory));
    if (masked && masks.isEmpty())
        return refuse(QString("No mask images in %1").arg(QFileInfo(maskFileName).absolutePath()));
    if (images.isEmpty())
        return refuse(QString("None of the %1 slice images in %2 could be read").arg(files.size()).arg(directory));
    // A folder that is mostly something else is not a stack of slices.
    if (images.size() * 2 < files.size())
        return refuse(QString("Only %1 of the %2 files in %3 are readable images; the folder is not read as slices")
                          .arg(images.size())
                          .arg(files.size())
                          .arg(directory));
    if (images.size() < files.size())
        qWarning().noquote() << QString("%1 of the %2 files in %3 are no readable images and are left out of the stack")
                                    .arg(files.size() - images.size())
                                    .arg(files.size())
                                    .arg(directory);
    // The slice count becomes the texture depth, so the 3D texture limit bounds it.
    if (sliceCount > maxTextureSize)
        return refuse(QString("%1 slices in %2: at most %3 fit a texture").arg(sliceCount).arg(directory).arg(maxTextureSize));

    // Every slice is 512 x 512 whatever the image size.
    sizeX = sizeY = sliceWindow;
    sizeZ = sliceCount;
    try {
        rawData.assign(size_t(sizeX) * size_t(sizeY) * size_t(sizeZ), 0);
    } catch (const std::bad_alloc&) {
        return refuse(QString("Not enough memory for the slices of %1").arg(directory));
    }
    int unreadableImages = 0;
    int unreadableMasks = 0;
    const size_t sliceSamples = size_t(sliceWindow) * size_t(sliceWindow);
    for (int image = 0; image < images.size(); ++image) {
        // Masks pair with the files by their place in the listing, left-out files included.
        const int fileIndex = images[image];
        const QImage slice = readImage(files[fileIndex], unreadableImages);
        const QImage mask =
            masked ? readImage(masks[std::min(fileIndex, int(masks.size()) - 1)], unreadableMasks) : QImage();
        // Image i fills slices i * repeat through i * repeat + repeat - 1.
        uint32_t* first = rawData.data() + size_t(image) * size_t(repeat) * sliceSamples;
        uint32_t* sample = first;
        for (int y = windowY; y < windowY + sliceWindow; ++y) {
            for (int x = windowX; x < windowX + sliceWindow; ++x, ++sample) {
                int value = redAt(slice, x, y);
                // Integer division: only fully white mask pixels keep the sample.
                if (masked)
                    value *= redAt(mask, x, y) / 255;
                *sample = uint32_t(value);
            }
        }
        // The repeats are copies: each image is decoded once.
        for (int copy = 1; copy < repeat; ++copy)
            std::copy(first, first + sliceSamples, first + size_t(copy) * sliceSamples);
    }
    // Each unreadable image leaves repeat all-zero slices.
    const int unreadableSlices = unreadableImages * repeat;
    if (unreadableMasks > 0)
        qWarning().noquote() << QString("%1 of %2 mask images could not be read").arg(unreadableMasks).arg(sliceCount);
    // Images that passed the header check can still fail to decode. When all of them fail, the
    // stack holds nothing and is refused.
    if (unreadableImages == images.size())
        return refuse(QString("None of the %1 slice images in %2 could be read").arg(images.size()).arg(directory));
    if (unreadableSlices > 0)
        qWarning().noquote()
            << QString("%1 of %2 slice images in %3 could not be read").arg(unreadableSlices).arg(sliceCount).arg(directory);

    textureSizeX = uint64_t(sizeX);
    textureSizeY = uint64_t(sizeY);
    textureSizeZ = uint64_t(sizeZ);
    // Samples are 8-bit red values, so createTextureData divides them by 255.
    maxValue = 255;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Conversion, smoothing and the PNG slice cache
// ---------------------------------------------------------------------------------------------

bool VolumeLoader::allocateTextureData()
{
    // Any earlier volume is dropped first, so a refused grid leaves tData empty.
    tData.reset();
    if (!isGridAllowed("Texture grid", int64_t(textureSizeX), int64_t(textureSizeY), int64_t(textureSizeZ)))
        return false;
    qDebug() << "allocating memory..." << qulonglong(textureSizeX) << qulonglong(textureSizeY)
             << qulonglong(textureSizeZ);
    // isAllocated false below means the pages could not be had.
    tData = std::make_unique<PagedVolume<float>>(textureSizeX, textureSizeY, textureSizeZ);
    if (!tData->isAllocated()) {
        qWarning().noquote() << "Not enough memory for the float volume of" << fileName;
        tData.reset();
        return false;
    }
    return true;
}

void VolumeLoader::createTextureData()
{
    // Clamped at 0 so that negative sizes give a total of 0 and stop here instead of wrapping.
    const uint64_t total = uint64_t(std::max(sizeX, 0)) * uint64_t(std::max(sizeY, 0)) * uint64_t(std::max(sizeZ, 0));
    // rawData must match the source grid exactly. It is emptied after a conversion, so a second
    // call stops here.
    if (total == 0 || rawData.size() != total) {
        qWarning().noquote() << "No samples to convert for" << fileName;
        tData.reset();
        return;
    }
    if (!allocateTextureData())
        return;
    qDebug() << "creating texture data...";
    emit progressTextChanged("Creating texture ...");

    // The source grid is centred in the texture grid; what lands outside is dropped.
    const int64_t offsetX = int64_t(textureSizeX / 2) - sizeX / 2;
    const int64_t offsetY = int64_t(textureSizeY / 2) - sizeY / 2;
    const int64_t offsetZ = int64_t(textureSizeZ / 2) - sizeZ / 2;
    auto inside = [](int64_t position, uint64_t size) { return position >= 0 && uint64_t(position) < size; };
    const double divisor = double(maxValue);
    uint64_t count = 0;
    for (int k = 0; k < sizeZ; ++k) {
        const int64_t z = offsetZ + k;
        for (int j = 0; j < sizeY; ++j) {
            const int64_t y = offsetY + j;
            if (!inside(y, textureSizeY))
                continue;
            for (int i = 0; i < sizeX; ++i) {
                const int64_t x = offsetX + i;
                if (!inside(x, textureSizeX))
                    continue;
                // Counted before the z test, so source slices outside the texture still advance
                // the progress.
                reportProgress(count++, total);
                if (!inside(z, textureSizeZ))
                    continue;
                // Source samples are stored x fastest: i + sizeX * (j + sizeY * k).
                const uint32_t sample = rawData[size_t(i) + size_t(sizeX) * (size_t(j) + size_t(sizeY) * size_t(k))];
                // An all-zero volume with found bits has no largest sample: it stays 0.
                const float value = divisor > 0.0 ? float(double(sample) / divisor) : 0.0f;
                tData->setValue(value, uint64_t(x), uint64_t(y), uint64_t(z));
            }
        }
    }
    qDebug() << "clearing temporary data...";
    // The samples are freed once converted, so tData holds the only copy.
    rawData = {};
    // Only an image-folder load without a matching cache sets applyFilter. Smoothing, the cache
    // write and dataLoaded happen only then.
    if (applyFilter) {
        smoothVolume();
        saveFilteredSlices();
        informDataChange();
        qDebug() << "done.";
    }
}

void VolumeLoader::smoothVolume()
{
    qDebug() << "applying gaussian filter...";
    qDebug() << "z";
    // Three separable passes: z with radius 10, then x and then y with radius 20. Each pass reads
    // the result of the one before.
    smoothAlongAxis(2, 10);
    qDebug() << "x";
    smoothAlongAxis(0, 20);
    qDebug() << "y";
    smoothAlongAxis(1, 20);
}

// One Gaussian pass along an axis: 2r taps from -r to r-1, neighbours clamped to the grid, the
// sum divided by the full kernel weight.
void VolumeLoader::smoothAlongAxis(int axis, int radius)
{
    // There are 2r weights exp(-(1.5 t / r)^2). The end tap t = -r weighs exp(-2.25), about 0.105
    // of the centre tap.
    std::vector<double> weights(size_t(2 * radius));
    double weightSum = 0.0;
    for (int t = -radius; t < radius; ++t) {
        const double scaled = double(t) / radius * 1.5;
        weights[size_t(t + radius)] = std::exp(-scaled * scaled);
        weightSum += weights[size_t(t + radius)];
    }
    const uint64_t size[3] = {textureSizeX, textureSizeY, textureSizeZ};
    // A whole second volume is needed because every output reads neighbours that must still be
    // unsmoothed. If it cannot be had, the pass is skipped and tData stays as it was.
    PagedVolume<float> smoothed(textureSizeX, textureSizeY, textureSizeZ);
    if (!smoothed.isAllocated()) {
        qWarning().noquote() << "Not enough memory to smooth" << fileName;
        return;
    }
    const int64_t last = int64_t(size[axis]) - 1;
    for (uint64_t z = 0; z < textureSizeZ; ++z) {
        for (uint64_t y = 0; y < textureSizeY; ++y) {
            for (uint64_t x = 0; x < textureSizeX; ++x) {
                const uint64_t position[3] = {x, y, z};
                uint64_t neighbour[3] = {x, y, z};
                float sum = 0.0f;
                for (int t = -radius; t < radius; ++t) {
                    // Taps are clamped to the edge: at x = 0 with r = 20, taps -20 to -1 all read
                    // voxel 0.
                    neighbour[axis] = uint64_t(std::clamp<int64_t>(int64_t(position[axis]) + t, 0, last));
                    sum += float(weights[size_t(t + radius)]) * tData->getValue(neighbour[0], neighbour[1], neighbour[2]);
                }
                smoothed.setValue(sum / float(weightSum), x, y, z);
            }
        }
    }
    // Copied back one page per z slice.
    const uint64_t pageSize = tData->getPageSize();
    for (uint64_t z = 0; z < textureSizeZ; ++z)
        std::copy(smoothed.getPage(z), smoothed.getPage(z) + pageSize, tData->getPage(z));
}

void VolumeLoader::saveFilteredSlices()
{
    // Empty when no partial cache folder was made. Clearing it below means a second call writes
    // nothing.
    if (filteredSliceDirectory.isEmpty())
        return;
    const QString cacheDirectory = filteredSliceDirectory;
    filteredSliceDirectory.clear();
    bool complete = true;
    for (uint64_t z = 0; z < textureSizeZ && complete; ++z) {
        QImage image(int(textureSizeX), int(textureSizeY), QImage::Format_RGB32);
        for (uint64_t y = 0; y < textureSizeY; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
            for (uint64_t x = 0; x < textureSizeX; ++x) {
                // The density is scaled by 255 and cut to the low byte of the integer.
                const int grey = int(255.0 * double(tData->getValue(x, y, z))) & 0xff;
                line[x] = qRgb(grey, grey, grey);
            }
        }
        const QString path = cacheFileName(cacheDirectory, z);
        qDebug() << "saving #" << qulonglong(z) << " - " << path;
        if (!FileSaver::saveImage(path, QStringLiteral("the smoothed slice"), image)) {
            qWarning().noquote() << "No slice cache is kept for" << fileName;
            complete = false;
        }
    }
    const QString finalDirectory = fileName + "filtered";
    // Only a complete set is renamed to "filtered", so sliceCacheMatches never meets a partial
    // cache under that name. Otherwise the partial folder is removed.
    if (!complete || !QDir().rename(cacheDirectory, finalDirectory)) {
        if (complete)
            qWarning().noquote() << "Could not move the slice cache into place at" << finalDirectory;
        QDir(cacheDirectory).removeRecursively();
    }
}

void VolumeLoader::freeTextureData()
{
    tData.reset();
}

// ---------------------------------------------------------------------------------------------
// Ratio and bounding box
// ---------------------------------------------------------------------------------------------

void VolumeLoader::calculateRatio()
{
    const double largestSize = double(std::max({textureSizeX, textureSizeY, textureSizeZ}));
    const double largestVoxelRatio = std::max({voxelRatioX, voxelRatioY, voxelRatioZ});
    // A zero or non-finite-free check: with a size or ratio not above 0, the old ratios are left
    // as they were.
    if (!(largestSize > 0.0) || !(voxelRatioX > 0.0 && voxelRatioY > 0.0 && voxelRatioZ > 0.0)) {
        qWarning().noquote() << "Ratios of" << fileName << "not computed: sizes and voxel ratios must be above 0";
        return;
    }
    qDebug() << largestSize;
    // A 512 x 512 x 200 texture with voxel ratios 1, 1, 2 gives sizes 1, 1, 0.39. Times ratio / 2
    // they become 0.5, 0.5, 0.39, and divided by the largest, 0.5, they end as 1, 1, 0.78.
    ratioX = double(textureSizeX) / largestSize;
    ratioY = double(textureSizeY) / largestSize;
    ratioZ = double(textureSizeZ) / largestSize;
    qDebug() << "calculated ratios" << ratioX << ratioY << ratioZ;
    qDebug() << "ratioMax:" << largestVoxelRatio << "vr" << voxelRatioX << voxelRatioY << voxelRatioZ;
    ratioX *= voxelRatioX / largestVoxelRatio;
    ratioY *= voxelRatioY / largestVoxelRatio;
    ratioZ *= voxelRatioZ / largestVoxelRatio;
    qDebug() << "calculated ratios" << ratioX << ratioY << ratioZ;
    const double largestRatio = std::max({ratioX, ratioY, ratioZ});
    ratioX /= largestRatio;
    ratioY /= largestRatio;
    ratioZ /= largestRatio;
    qDebug() << "calculated ratios" << ratioX << ratioY << ratioZ;
}

void VolumeLoader::calculateBoundingBox(float threshold)
{
    // The start values 0.5 stay as they are when no voxel reaches the threshold; the first dense
    // row found replaces them.
    float bounds[6] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    bool found = false;
    for (uint64_t z = 0; tData && z < textureSizeZ; ++z) {
        const float* page = tData->getPage(z);
        for (uint64_t y = 0; y < textureSizeY; ++y) {
            // Only the first and the last dense voxel of a row can move the bounds.
            const float* row = page + y * textureSizeX;
            const float* first = std::find_if(row, row + textureSizeX, [threshold](float v) { return v >= threshold; });
            if (first == row + textureSizeX)
                continue;
            // Searched backwards only down to first, so a row with a single dense voxel gives
            // first == last.
            const float* last = std::find_if(std::make_reverse_iterator(row + textureSizeX),
                                             std::make_reverse_iterator(first),
                                             [threshold](float v) { return v >= threshold; })
                                    .base() - 1;
            // Both ends share row y and slice z; only x differs.
            const float low[3] = {float(first - row), float(y), float(z)};
            const float high[3] = {float(last - row), float(y), float(z)};
            for (int axis = 0; axis < 3; ++axis) {
                bounds[2 * axis] = found ? std::min(bounds[2 * axis], low[axis]) : low[axis];
                bounds[2 * axis + 1] = found ? std::max(bounds[2 * axis + 1], high[axis]) : high[axis];
            }
            found = true;
        }
    }
    const uint64_t size[3] = {textureSizeX, textureSizeY, textureSizeZ};
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const float fraction = bounds[2 * axis + side] / float(size[axis]);
            // A voxel coordinate over the size maps to -1..1: x = 128 of 512 gives 0.25 * 2 - 1 =
            // -0.5.
            boundingBox[2 * axis + side] = float(double(fraction) * 2.0 - 1.0);
        }
    }
    qDebug() << "calculated bounding box:" << boundingBox[0] << boundingBox[1] << " ~ " << boundingBox[2]
             << boundingBox[3] << " ~ " << boundingBox[4] << boundingBox[5];
}

// ---------------------------------------------------------------------------------------------
// Texture
// ---------------------------------------------------------------------------------------------

void VolumeLoader::genTexture()
{
    // Makes the texture under the member name that the raw and async loads upload into.
    generateTexture(&texture);
}

void VolumeLoader::generateTexture(unsigned int* name)
{
    QOpenGLExtraFunctions* functions = core->gl();
    // Sets linear filtering and clamped wrapping on all three axes, and leaves the texture bound.
    functions->glGenTextures(1, name);
    functions->glBindTexture(GL_TEXTURE_3D, *name);
    functions->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    functions->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    functions->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    functions->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    functions->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP);
}

bool VolumeLoader::createTexture(unsigned int* name)
{
    if (!tData) {
        qWarning().noquote() << "No volume to upload for" << fileName;
        return false;
    }
    QOpenGLExtraFunctions* functions = core->gl();
    // Both the function table and a current context are needed before any GL call.
    if (!functions || !QOpenGLContext::currentContext()) {
        qWarning().noquote() << "No current OpenGL context to upload" << fileName;
        return false;
    }
    // A name of 0 means there is no texture yet, so one is made first; an existing name is
    // reallocated in place.
    if (*name == 0)
        generateTexture(name);
    functions->glBindTexture(GL_TEXTURE_3D, *name);
    // Errors left by earlier calls must not be taken for this allocation's answer.
    for (int pending = 0; pending < 32 && functions->glGetError() != GL_NO_ERROR; ++pending) {
    }
    // The unsized GL_ALPHA format is stored with 8 bits by common drivers, which would quantise
    // densities to 256 levels: ask for 32-bit float alpha.
    functions->glTexImage3D(GL_TEXTURE_3D, 0, GL_ALPHA32F_ARB, GLsizei(textureSizeX), GLsizei(textureSizeY),
                            GLsizei(textureSizeZ), 0, GL_ALPHA, GL_FLOAT, nullptr);
    // Checked before the upload, since a refused allocation leaves no storage to upload into.
    const GLenum error = functions->glGetError();
    if (error != GL_NO_ERROR) {
        if (error == GL_OUT_OF_MEMORY)
            qWarning() << "Out of memory.";
        else
            qWarning().noquote() << QString("Texture storage for %1 refused: GL error 0x%2").arg(fileName).arg(error, 0, 16);
        functions->glBindTexture(GL_TEXTURE_3D, 0);
        return false;
    }
    // One z slice per call, straight from its page, which holds textureSizeX * textureSizeY
    // floats.
    for (uint64_t i = 0; i < tData->getDepth(); ++i) {
        functions->glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, GLint(i), GLsizei(textureSizeX), GLsizei(textureSizeY), 1,
                                   GL_ALPHA, GL_FLOAT, tData->getPage(i));
    }
    functions->glBindTexture(GL_TEXTURE_3D, 0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Synchronous and asynchronous loads
// ---------------------------------------------------------------------------------------------

VolumeData* VolumeLoader::uploadAndRecord(unsigned int* name)
{
    // tData is freed whether or not the upload worked. After success the volume lives on only in
    // the texture.
    const bool uploaded = createTexture(name);
    freeTextureData();
    if (!uploaded) {
        qWarning().noquote() << "Volume" << fileName << "not loaded: its texture could not be created";
        return nullptr;
    }
    qDebug() << "new texture ID:" << *name << "; bounding box:" << boundingBox[0] << boundingBox[1]
             << boundingBox[2] << boundingBox[3] << boundingBox[4] << boundingBox[5];
    // Recorded through addLoaded and also returned to the caller.
    auto* data = new VolumeData();
    data->setTexture(*name);
    data->setBoundingBox(boundingBox[0], boundingBox[1], boundingBox[2], boundingBox[3], boundingBox[4],
                         boundingBox[5]);
    data->setDimensions(QVector3D(float(textureSizeX), float(textureSizeY), float(textureSizeZ)));
    addLoaded(data);
    return data;
}

VolumeData* VolumeLoader::load()
{
    qDebug() << ":: Loading Volume:" << fileName;
    // A plain load reads a raw file, with no mask and no smoothing.
    maskFileName = "";
    applyFilter = false;
    freeTextureData();
    if (load_original() < 0)
        return nullptr;
    createTextureData();
    if (!tData)
        return nullptr;
    calculateRatio();
    // 0.5 is the density threshold for the bounding box.
    calculateBoundingBox(0.5f);
    return uploadAndRecord(&texture);
}

VolumeData* VolumeLoader::load(QString fileName)
{
    this->fileName = fileName;
    return load();
}

VolumeData* VolumeLoader::load(QString fileName, QString maskFileName)
{
    qDebug() << ":: Loading Volume:" << fileName << " --- " << maskFileName;
    this->fileName = fileName;
    this->maskFileName = maskFileName;
    freeTextureData();
    if (loadData(!maskFileName.isEmpty()) < 0)
        return nullptr;
    createTextureData();
    if (!tData)
        return nullptr;
    calculateRatio();
    calculateBoundingBox(0.5f);
    // Each image-folder load takes a new texture name and leaves the member texture untouched.
    unsigned int freshName = 0;
    return uploadAndRecord(&freshName);
}

void VolumeLoader::loadAsync(QFileInfo info)
{
    // Only one load at a time: dataWatcher stays set until finishAsyncLoad runs.
    if (dataWatcher) {
        qWarning().noquote() << "Volume" << info.absoluteFilePath() << "not loaded: another load is running";
        return;
    }
    freeTextureData();
    dataWatcher = new QFutureWatcher<VolumeData*>();
    connect(dataWatcher, &QFutureWatcher<VolumeData*>::finished, this, [this, info] { finishAsyncLoad(info); });
    // The task writes this loader's fields on a pool thread and returns no data. The upload
    // happens in finishAsyncLoad, which the finished signal runs in this object's thread.
    dataWatcher->setFuture(QtConcurrent::run([this, info]() -> VolumeData* {
        maskFileName = "";
        applyFilter = false;
        fileName = info.absoluteFilePath();
        runAsyncTask();
        return nullptr;
    }));
}

// Runs on a pool thread: nothing may escape it.
void VolumeLoader::runAsyncTask()
{
    try {
        // Every failure leaves tData empty, which finishAsyncLoad reads as no volume. loadAsync
        // freed it before starting the task.
        if (load_original() < 0)
            return;
        createTextureData();
        if (!tData)
            return;
        calculateRatio();
        calculateBoundingBox(0.5f);
    } catch (const std::exception& error) {
        qCritical().noquote() << "Loading" << fileName << "failed:" << error.what();
        // A throw midway can leave a partial volume, so it is dropped.
        tData.reset();
    } catch (...) {
        qCritical().noquote() << "Loading" << fileName << "failed";
        tData.reset();
    }
}

void VolumeLoader::finishAsyncLoad(const QFileInfo& info)
{
    VolumeData* data = nullptr;
    if (tData)
        data = uploadAndRecord(&texture);
    else
        qWarning().noquote() << "Volume" << info.absoluteFilePath() << "not loaded";
    // deleteLater, because this runs from the watcher's own finished signal. Nulling the pointer
    // lets the next loadAsync start.
    dataWatcher->deleteLater();
    dataWatcher = nullptr;
    emit loadingFinished(info, data);
}
