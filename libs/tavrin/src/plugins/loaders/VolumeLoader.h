#pragma once

// Loads a volume into a single-channel float 3D texture and a VolumeData record.
//   - parameters: raw sample layout, grid and texture sizes, voxel ratios
//   - reading: raw voxel files (load_original) and image-slice directories (loadData)
//   - conversion to the float volume, optional smoothing with a PNG slice cache
//   - ratio, bounding box and texture upload
//   - synchronous loads and the asynchronous load on the global thread pool
// Subclasses for formats with a header replace the reading and conversion steps.

#include "core/MLoaderPlugin.h"
#include "data/PagedVolume.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class VolumeData;

class VolumeLoader : public MLoaderPlugin
{
    Q_OBJECT
public:
    explicit VolumeLoader(Tavrin* core);
    ~VolumeLoader() override;

    void setParameters(QString fileName, int sizeX, int sizeY, int sizeZ, int textureSizeX, int textureSizeY,
                       int textureSizeZ, double voxelRatioX, double voxelRatioY, double voxelRatioZ,
                       int bytesPerVoxel, int usedBits, int skipBytes, bool isLittleEndian, bool isSigned,
                       int addValue);

    // Reading and conversion steps; each load calls them in this order.
    virtual int load_original();
    int loadData(bool masked);
    virtual void createTextureData();
    virtual void calculateRatio();
    virtual void calculateBoundingBox(float threshold);
    // Creates the texture when *name is 0 and fills it from the float volume; false when there is
    // no float volume or the GL refuses the storage.
    bool createTexture(unsigned int* name);
    void genTexture();
    void freeTextureData();

    // Loads return null when the volume could not be read or uploaded.
    VolumeData* load();
    virtual VolumeData* load(QString fileName);
    VolumeData* load(QString fileName, QString maskFileName);
    // The result arrives through loadingFinished, with null data when the load failed.
    void loadAsync(QFileInfo info);

    void informDataChange();

    QString getFileName() const { return fileName; }
    double getRatioX() const { return ratioX; }
    double getRatioY() const { return ratioY; }
    double getRatioZ() const { return ratioZ; }
    int getTextureSizeX() const { return int(textureSizeX); }
    int getTextureSizeY() const { return int(textureSizeY); }
    int getTextureSizeZ() const { return int(textureSizeZ); }
    double getVoxelRatioX() const { return voxelRatioX; }
    double getVoxelRatioY() const { return voxelRatioY; }
    double getVoxelRatioZ() const { return voxelRatioZ; }
    PagedVolume<float>* getTData() const { return tData.get(); }
    QFutureWatcher<VolumeData*>* getDataWatcher() const { return dataWatcher; }

signals:
    void dataLoaded(int textureSizeX, int textureSizeY, int textureSizeZ);
    void invalidFile();
    void loadingFinished(QFileInfo info, VolumeData* data);
    void progressChanged(float amount);
    void progressTextChanged(QString text);

protected:
    // Checks a grid against the largest 3D texture; logs what is wrong.
    bool isGridAllowed(const QString& what, int64_t x, int64_t y, int64_t z) const;
    bool isRawLayoutAllowed() const;
    bool allocateTextureData();
    // Emits progressChanged about a hundred times over a walk of total steps.
    void reportProgress(uint64_t done, uint64_t total);

    QFutureWatcher<VolumeData*>* dataWatcher = nullptr;
    unsigned int texture = 0;
    // Samples at full width (up to 32 bits), x fastest, then y, then z.
    std::vector<uint32_t> rawData;
    std::unique_ptr<PagedVolume<float>> tData;
    uint32_t highestBit = 0;
    // Divisor of the sample-to-float conversion; 2^32 for 32 used bits, hence 64 bits wide.
    uint64_t maxValue = 0;
    QString fileName;
    QString maskFileName;
    int sizeX = 0;
    int sizeY = 0;
    int sizeZ = 0;
    double voxelRatioX = 1.0;
    double voxelRatioY = 1.0;
    double voxelRatioZ = 1.0;
    double ratioX = 1.0;
    double ratioY = 1.0;
    double ratioZ = 1.0;
    uint64_t textureSizeX = 0;
    uint64_t textureSizeY = 0;
    uint64_t textureSizeZ = 0;
    int bytesPerVoxel = 1;
    int usedBits = 0;
    int skipBytes = 0;
    bool isSigned = false;
    bool isLittleEndian = true;
    int addValue = 0;
    bool applyFilter = false;
    // Folder that takes the smoothed slices of the load in progress; empty when none are written.
    QString filteredSliceDirectory;
    float boundingBox[6] = {0, 0, 0, 0, 0, 0};
    // Largest 3D texture edge of the context current at construction (2048 without one).
    int maxTextureSize = 2048;

private:
    void generateTexture(unsigned int* name);
    uint32_t composeSample(const unsigned char* bytes) const;
    bool readRawSamples(class QFile& file);
    void smoothVolume();
    void smoothAlongAxis(int axis, int radius);
    void saveFilteredSlices();
    bool sliceCacheMatches(const QString& sliceDirectory, const QString& cachePath) const;
    VolumeData* uploadAndRecord(unsigned int* name);
    void runAsyncTask();
    void finishAsyncLoad(const QFileInfo& info);
};
