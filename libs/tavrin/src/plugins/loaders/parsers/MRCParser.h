#pragma once

// Reads MRC2014 density maps (little endian, modes 1 and 2) into the volume pipeline.
//   - load_original: header, checks of every size against the file, densities
//   - createTextureData: densities normalised by the density range, in place: the float volume
//     is the density block itself, so a map is held once
//   - exportHeader: a text dump of any MRC header
//   - exportD: the normalised densities as one byte each

#include "plugins/loaders/parsers/AbstractParser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QFile;

class MRCParser : public AbstractParser
{
    Q_OBJECT
public:
    explicit MRCParser(Tavrin* core);
    ~MRCParser() override;

    int load_original() override;
    void createTextureData() override;
    QString exportHeader(QString path);
    QByteArray exportD(QString path);

protected:
    int32_t NX = 0;
    int32_t NY = 0;
    int32_t NZ = 0;
    int32_t MODE = 0;
    int32_t NXSTART = 0;
    int32_t NYSTART = 0;
    int32_t NZSTART = 0;
    int32_t MX = 0;
    int32_t MY = 0;
    int32_t MZ = 0;
    float cellDimensions[3] = {0, 0, 0};
    float cellAngles[3] = {0, 0, 0};
    int32_t MAPC = 0;
    int32_t MAPR = 0;
    int32_t MAPS = 0;
    float DMIN = 0;
    float DMAX = 0;
    float DMEAN = 0;
    int32_t ISPG = 0;
    int32_t NSYMBT = 0;
    float origin[3] = {0, 0, 0};
    QString EXTTYP;
    int32_t NVERSION = 0;
    QStringList labels;
    // Voxel values in file order; empty until a read succeeds. Shared with the float volume,
    // whose pages are its slices, once normalised.
    std::shared_ptr<float[]> densities;
    int64_t densityCount = 0;
    bool densitiesNormalised = false;
    // The range that maps densities to 0..1: the header's, unless the header marks it as not
    // computed (DMAX below DMIN, or not finite), then the values found.
    float rangeLow = 0;
    float rangeHigh = 0;

private:
    void readHeader(const QByteArray& header);
    bool isHeaderAllowed(qint64 headerBytes, qint64 fileBytes);
    bool readDensities(QFile& file);
    void reportReadProgress(int64_t total);
    void chooseDensityRange();
    float normalised(float density) const;
    void normaliseDensities();
    void normaliseInPlace(float* values, uint64_t count) const;
    int refuse(const QString& reason);
};
