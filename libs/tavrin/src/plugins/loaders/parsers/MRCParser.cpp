// Sections:
//   - header layout and description text
//   - reading the map
//   - conversion to the float volume
//   - byte export
//   - header dump

#include "plugins/loaders/parsers/MRCParser.h"

#include "core/FileSaver.h"
#include "core/InputFile.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Size of the fixed MRC main header in bytes. It is the smallest file length accepted, and the
// values start at headerSize + NSYMBT.
constexpr qint64 headerSize = 1024;
// Ten labels of 80 characters from byte offset 224 fill the header exactly: 224 + 10 × 80 = 1024.
constexpr int labelCount = 10;
constexpr int labelLength = 80;
constexpr int labelOffset = 224;

// Separator line of 70 '=' characters, used both in the format description and under the dumped
// file's name.
const QString ruler = QString(70, '=');

// Header rows: word, bytes, variable name, description. Every description ends with a tab (the
// empty note column) except the last.
QString headerDescription()
{
    // Twenty-four blanks indent the continuation rows of the MODE entry below its first mode.
    const QString indent(24, ' ');
    QString text;
    text += "Header format description\n";
    text += ruler + "\n";
    text += "Word\tBytes\tVariable name\tDescription\tNote\n";
    text += "1\t1-4\tNX\tnumber of columns in 3D data array (fast axis)\t\n";
    text += "2\t5-8\tNY\tnumber of rows in 3D data array (medium axis)\t\n";
    text += "3\t9-12\tNZ\tnumber of sections in 3D data array (slow axis)\t\n";
    text += "4\t13-16\tMODE\t0 8-bit signed integer (range -128 to 127)\n";
    text += indent + "1 16-bit signed integer\n";
    text += indent + "2 32-bit signed real\n";
    text += indent + "3 transform : complex 16-bit integers\n";
    text += indent + "4 transform : complex 32-bit reals\n";
    text += indent + "6 16-bit unsigned integer\t\n";
    text += "5\t17-20\tNXSTART\tlocation of first column in unit cell\t\n";
    text += "6\t21-24\tNYSTART\tlocation of first row in unit cell\t\n";
    text += "7\t25-28\tNZSTART\tlocation of first section in unit cell\t\n";
    text += "8\t29-32\tMX\tsampling along X axis of unit cell\t\n";
    text += "9\t33-36\tMY\tsampling along Y axis of unit cell\t\n";
    text += "10\t37-40\tMZ\tsampling along Z axis of unit cell\t\n";
    text += "11-13\t41-52\tCELLA\tcell dimensions in angstroms\t\n";
    text += "14-16\t53-64\tCELLB\tcell angles in degrees\t\n";
    text += "17\t65-68\tMAPC\taxis corresp to cols (1,2,3 for X,Y,Z)\t\n";
    text += "18\t69-72\tMAPR\taxis corresp to rows (1,2,3 for X,Y,Z)\t\n";
    text += "19\t73-76\tMAPS\taxis corresp to sections (1,2,3 for X,Y,Z)\t\n";
    text += "20\t77-80\tDMIN\tminimum density value\t\n";
    text += "21\t81-84\tDMAX\tmaximum density value\t\n";
    text += "22\t85-88\tDMEAN\tmean density value\t\n";
    text += "23\t89-92\tISPG\tspace group number\t\n";
    text += "24\t93-96\tNSYMBT\tsize of extended header (which follows main header) in bytes\t\n";
    text += "25-49\t97-196\tEXTRA\textra space used for anything - 0 by default\t\n";
    text += "27\t105\tEXTTYP\tcode for the type of extended header\t\n";
    text += "28\t109\tNVERSION\tversion of the MRC format\t\n";
    text += "50-52\t197-208\tORIGIN\tphase origin (pixels) or origin of subvolume (A)\t\n";
    text += "53\t209-212\tMAP\tcharacter string 'MAP ' to identify file type\t\n";
    text += "54\t213-216\tMACHST\tmachine stamp encoding byte ordering of data\t\n";
    text += "55\t217-220\tRMS\trms deviation of map from mean density\t\n";
    text += "56\t221-224\tNLABL\tnumber of labels being used\t\n";
    text += "57-256\t225-1024\tLABEL(20,10)\t10 80-character text labels\n";
    text += "\n";
    return text;
}

// Every dump row has the form "name:value" and ends with a newline.
QString line(const char* name, int32_t value)
{
    return QString("%1:%2\n").arg(name).arg(value);
}

QString line(const char* name, float value)
{
    // Floats are printed in 'g' format with six significant digits, so a header DMAX of 3.14159274
    // prints as 3.14159.
    return QString("%1:%2\n").arg(name).arg(double(value), 0, 'g', 6);
}

QString line(const char* name, const QString& value)
{
    return QString("%1:%2\n").arg(name, value);
}

// Mode 1 stores 16-bit integers and mode 2 stores 32-bit floats. isHeaderAllowed refuses every
// other mode before this size is used.
int bytesPerValue(int32_t mode)
{
    return mode == 1 ? 2 : 4;
}

} // namespace

MRCParser::MRCParser(Tavrin* core)
    : AbstractParser(core)
{
}

MRCParser::~MRCParser() = default;

// ---------------------------------------------------------------------------------------------
// Reading the map
// ---------------------------------------------------------------------------------------------

int MRCParser::refuse(const QString& reason)
{
    // Clears what a read may have set up, so nothing from a failed load stays usable. The -1 lets
    // load_original return this call's result directly.
    qWarning().noquote() << reason;
    densities.reset();
    densityCount = 0;
    densitiesNormalised = false;
    emit invalidFile();
    return -1;
}

void MRCParser::readHeader(const QByteArray& header)
{
    // Word n of the header lies at byte 4(n − 1), in the byte order set by isLittleEndian. A
    // header shorter than 1024 bytes reads its missing words as 0, and isHeaderAllowed then
    // refuses it by size.
    NX = readInt(header, 0);
    NY = readInt(header, 4);
    NZ = readInt(header, 8);
    MODE = readInt(header, 12);
    NXSTART = readInt(header, 16);
    NYSTART = readInt(header, 20);
    NZSTART = readInt(header, 24);
    MX = readInt(header, 28);
    MY = readInt(header, 32);
    MZ = readInt(header, 36);
    for (int axis = 0; axis < 3; ++axis) {
        cellDimensions[axis] = readFloat(header, 40 + 4 * axis);
        cellAngles[axis] = readFloat(header, 52 + 4 * axis);
    }
    MAPC = readInt(header, 64);
    MAPR = readInt(header, 68);
    MAPS = readInt(header, 72);
    DMIN = readFloat(header, 76);
    DMAX = readFloat(header, 80);
    DMEAN = readFloat(header, 84);
    ISPG = readInt(header, 88);
    NSYMBT = readInt(header, 92);
    // EXTTYP is word 27 (bytes 105–108) and NVERSION is word 28. Words 25–26 and 29–49 are not
    // kept.
    EXTTYP = readString(header, 104, 4);
    NVERSION = readInt(header, 108);
    // ORIGIN is words 50–52, the three floats at bytes 197–208.
    for (int axis = 0; axis < 3; ++axis)
        origin[axis] = readFloat(header, 196 + 4 * axis);
    // The labels describe the map last read, like every other header field.
    labels.clear();
    for (int i = 0; i < labelCount; ++i)
        labels.append(readString(header, labelOffset + labelLength * i, labelLength).trimmed());
}

// Every size in the header is checked against the file before anything is allocated with it.
bool MRCParser::isHeaderAllowed(qint64 headerBytes, qint64 fileBytes)
{
    // header.size() is less than 1024 when the file ended inside the header.
    if (headerBytes < headerSize) {
        refuse(QString("MRC file %1 is shorter than its %2-byte header").arg(fileName).arg(headerSize));
        return false;
    }
    // Only 16-bit integer (1) and 32-bit float (2) maps are read. Every other mode is logged and
    // refused.
    if (MODE != 1 && MODE != 2) {
        qWarning() << "MRC mode not supported yet!";
        refuse(QString("MRC file %1 has mode %2; modes 1 and 2 are read").arg(fileName).arg(MODE));
        return false;
    }
    // The grid is checked before its dimensions enter the byte count below.
    if (!isGridAllowed("MRC grid", NX, NY, NZ)) {
        refuse(QString("MRC file %1 refused").arg(fileName));
        return false;
    }
    if (NSYMBT < 0) {
        refuse(QString("MRC file %1 has a negative extended header length %2").arg(fileName).arg(NSYMBT));
        return false;
    }
    // The data offset (header and extended header) is handed on as an int.
    if (NSYMBT > std::numeric_limits<int>::max() - headerSize) {
        refuse(QString("MRC file %1 has an extended header of %2 bytes; the data must start within %3 bytes")
                   .arg(fileName)
                   .arg(NSYMBT)
                   .arg(std::numeric_limits<int>::max()));
        return false;
    }
    // The byte count is computed in 64 bits so the product of three int32 dimensions cannot
    // overflow. For example, a 100×100×100 mode 2 map with no extended header needs 1024 +
    // 4,000,000 = 4,001,024 bytes.
    const uint64_t needed = uint64_t(headerSize) + uint64_t(NSYMBT)
                            + uint64_t(NX) * uint64_t(NY) * uint64_t(NZ) * uint64_t(bytesPerValue(MODE));
    if (uint64_t(fileBytes) < needed) {
        refuse(QString("MRC file %1 holds %2 bytes, its header needs %3")
                   .arg(fileName)
                   .arg(fileBytes)
                   .arg(qulonglong(needed)));
        return false;
    }
    return true;
}

// The values are read in one block; progress goes out at the steps a value-by-value read has.
void MRCParser::reportReadProgress(int64_t total)
{
    // The report runs every total/100 values, and at every value when there are fewer than 100.
    // For 250 values the step is 2, giving 125 reports: 0, 0.008, … up to 0.992. A report of 1.0
    // is never emitted.
    const int64_t step = std::max<int64_t>(1, total / 100);
    for (int64_t k = 0; k < total; k += step)
        emit progressChanged(float(double(k) / double(total)));
}

bool MRCParser::readDensities(QFile& file)
{
    // The product is taken in 64 bits, because NX·NY·NZ can exceed the int range.
    const int64_t total = int64_t(NX) * NY * NZ;
    // The extended header is skipped. isHeaderAllowed has already checked that the file holds it
    // and all the values.
    if (!file.seek(headerSize + NSYMBT))
        return false;
    // Left uninitialised: every value is read from the file below.
    densities.reset(new float[size_t(total)]);
    // The new buffer holds raw densities, so any earlier normalisation no longer applies.
    densitiesNormalised = false;
    if (MODE == 2) {
        // Floats are read straight into the density block. On a big-endian host each value is then
        // swapped, because the file is taken as little-endian.
        const qint64 bytes = total * qint64(sizeof(float));
        if (file.read(reinterpret_cast<char*>(densities.get()), bytes) != bytes)
            return false;
        if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
            for (int64_t k = 0; k < total; ++k)
                densities[size_t(k)] = qFromLittleEndian(densities[size_t(k)]);
        }
        reportReadProgress(total);
    } else {
        // Mode 1 values pass through a temporary int16 buffer. During the conversion this costs 2
        // extra bytes per value.
        std::vector<int16_t> values(static_cast<size_t>(total));
        const qint64 bytes = total * qint64(sizeof(int16_t));
        if (file.read(reinterpret_cast<char*>(values.data()), bytes) != bytes)
            return false;
        for (int64_t k = 0; k < total; ++k)
            densities[size_t(k)] = float(qFromLittleEndian(values[size_t(k)]));
        reportReadProgress(total);
    }
    // densityCount is set only after a complete read. On a short read the caller refuses, which
    // resets it to 0.
    densityCount = total;
    return true;
}

// MRC2014 marks density statistics that were not computed with DMAX below DMIN.
void MRCParser::chooseDensityRange()
{
    // The header range is kept when both bounds are finite and DMAX ≥ DMIN. For example, DMIN = 0
    // and DMAX = −1 triggers a scan of the values. If no value is finite, the scan leaves
    // rangeHigh below rangeLow, and every normalised value becomes 0.
    rangeLow = DMIN;
    rangeHigh = DMAX;
    if (std::isfinite(DMIN) && std::isfinite(DMAX) && DMAX >= DMIN)
        return;
    rangeLow = std::numeric_limits<float>::max();
    rangeHigh = std::numeric_limits<float>::lowest();
    for (int64_t k = 0; k < densityCount; ++k) {
        const float density = densities[size_t(k)];
        if (!std::isfinite(density))
            continue;
        rangeLow = std::min(rangeLow, density);
        rangeHigh = std::max(rangeHigh, density);
    }
    qDebug().noquote() << QString("MRC file %1 gives no density range; the values span %2 to %3")
                              .arg(fileName)
                              .arg(double(rangeLow))
                              .arg(double(rangeHigh));
}

// Returns 0 on success and −1 on failure. The steps must run in order: open, read the header,
// check it, set the parameters, read the values, choose the range. Reading or allocating before
// the check would trust unchecked sizes.
int MRCParser::load_original()
{
    QFile file(fileName);
    QString problem;
    if (!InputFile::open(file, problem))
        return refuse(QString("Cannot open the MRC file %1: %2").arg(fileName, problem));
    emit progressTextChanged("Reading header...");
    // Set before readHeader, so the header words are read little-endian.
    isLittleEndian = true;
    // read may return fewer than 1024 bytes. The real size goes to isHeaderAllowed.
    const QByteArray header = file.read(headerSize);
    readHeader(header);
    if (!isHeaderAllowed(header.size(), file.size()))
        return -1;

    setParameters(fileName, NX, NY, NZ, NX, NY, NZ, 1.0, 1.0, 1.0, 4, 0, NSYMBT + int(headerSize), true, false, 0);
    emit progressTextChanged("Reading data ...");
    // bad_alloc can come from the density block or from the mode 1 int16 buffer.
    try {
        if (!readDensities(file))
            return refuse(QString("MRC file %1 could not be read to its end").arg(fileName));
    } catch (const std::bad_alloc&) {
        return refuse(QString("Not enough memory for the densities of %1").arg(fileName));
    }
    chooseDensityRange();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Conversion to the float volume
// ---------------------------------------------------------------------------------------------

float MRCParser::normalised(float density) const
{
    // Maps the range linearly onto 0–1 without clamping. With rangeLow −2 and rangeHigh 6, density
    // 2 gives 4/8 = 0.5 and density 10 gives 1.5.
    if (!(rangeHigh > rangeLow) || !std::isfinite(density))
        return 0.0f;
    return (density - rangeLow) / (rangeHigh - rangeLow);
}

// The float volume takes the density block as its pages: the map is not copied.
void MRCParser::createTextureData()
{
    // The old volume is dropped first, so a failed conversion leaves none behind.
    tData.reset();
    if (!densities) {
        qWarning().noquote() << "No MRC densities to convert for" << fileName;
        return;
    }
    if (!isGridAllowed("Texture grid", NX, NY, NZ))
        return;
    qDebug() << "creating texture data...";
    emit progressTextChanged("Building texture ...");
    // Normalisation runs before the volume takes the block, because the volume shares the values
    // rather than copying them.
    normaliseDensities();
    tData = std::make_unique<PagedVolume<float>>(uint64_t(NX), uint64_t(NY), uint64_t(NZ), densities);
    // A volume whose pages could not be allocated is discarded.
    if (!tData->isAllocated()) {
        qWarning().noquote() << "Not enough memory for the float volume of" << fileName;
        tData.reset();
    }
}

// Slice by slice, reporting progress at the steps a value-by-value conversion has. A second
// conversion of the same map finds it normalised and reports the same steps.
void MRCParser::normaliseDensities()
{
    // A page is one Z slice of NX·NY values. Progress is emitted at each step index that falls
    // before the slice's end. For a 10×10×3 map the step is 3, and the first slice emits 0, 3, …
    // 99.
    const uint64_t pageSize = uint64_t(NX) * uint64_t(NY);
    const uint64_t total = uint64_t(densityCount);
    const uint64_t step = std::max<uint64_t>(1, total / 100);
    uint64_t nextProgress = 0;
    for (uint64_t page = 0; page < uint64_t(NZ); ++page) {
        const uint64_t pageEnd = (page + 1) * pageSize;
        for (; nextProgress < pageEnd && nextProgress < total; nextProgress += step)
            emit progressChanged(float(double(nextProgress) / double(total)));
        // Skipped on a repeated call, so values already scaled are not scaled a second time.
        if (!densitiesNormalised)
            normaliseInPlace(densities.get() + page * pageSize, pageSize);
    }
    densitiesNormalised = true;
}

// A map whose range is a single value has nothing to scale: everything maps to 0. So do unknown
// values, which map writers store as NaN (parts of a cell that a sub-box map did not cover).
void MRCParser::normaliseInPlace(float* values, uint64_t count) const
{
    if (!(rangeHigh > rangeLow)) {
        std::fill(values, values + count, 0.0f);
        return;
    }
    const float low = rangeLow;
    const float range = rangeHigh - rangeLow;
    // Each finite value becomes (v − low) / range. With low 1 and range 4, the value 3 becomes
    // 0.5.
    for (uint64_t i = 0; i < count; ++i)
        values[i] = std::isfinite(values[i]) ? (values[i] - low) / range : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Byte export
// ---------------------------------------------------------------------------------------------

QByteArray MRCParser::exportD(QString path)
{
    // The export is written to the file. The returned array is empty in both cases.
    if (!densities) {
        qWarning().noquote() << "No MRC densities loaded: nothing exported to" << path;
        return QByteArray();
    }
    FileSaver::save(path, QStringLiteral("the density export"), [this](QIODevice& file) {
        // Written a block at a time: a map may hold more values than one byte array can.
        constexpr int64_t blockSize = 1 << 20;
        // Scaled values are clamped to the int range before conversion. Converting an out-of-range
        // double to int is undefined.
        constexpr double intLimit = double(std::numeric_limits<int>::max());
        QByteArray block;
        for (int64_t start = 0; start < densityCount; start += blockSize) {
            const int64_t count = std::min(blockSize, densityCount - start);
            // Only the last block can be shorter than 2^20 values.
            block.resize(int(count));
            for (int64_t i = 0; i < count; ++i) {
                const float density = densities[size_t(start + i)];
                // Stored values are used as they are once normalised, and are normalised here
                // otherwise. Either way, the range maps to 0–255. For example, 0.5 scales to 127.5
                // and is truncated to byte 127.
                const double scaled = double(densitiesNormalised ? density : normalised(density)) * 255.0;
                // Out-of-range densities keep the low 8 bits of their truncated value.
                const int truncated =
                    std::isfinite(scaled) ? int(std::clamp(std::trunc(scaled), -intLimit, intLimit)) : 0;
                // For example, a normalised 1.2 scales to 306, which is stored as 306 & 0xff = 50.
                block[int(i)] = char(truncated & 0xff);
            }
            if (file.write(block) != block.size())
                return false;
        }
        return true;
    });
    return QByteArray();
}

// ---------------------------------------------------------------------------------------------
// Header dump
// ---------------------------------------------------------------------------------------------

QString MRCParser::exportHeader(QString path)
{
    // Reads the header a second time, in file order. The member fields are overwritten as it goes,
    // so they afterwards describe this file.
    QFile file(path);
    QString problem;
    if (!InputFile::open(file, problem)) {
        qWarning().noquote() << "Cannot open the MRC file" << path << ":" << problem;
        return QString();
    }
    QDataStream stream(&file);
    // Little-endian with single precision, so each readFloat takes 4 bytes, like readInt.
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);

    QString text = headerDescription();
    text += QFileInfo(path).fileName() + " HEADER\n";
    text += ruler + "\n";
    // Reads one 4-byte word per pair, in the listed order. Each value is stored through its field
    // pointer and appended as a row.
    auto readInts = [&](std::initializer_list<std::pair<const char*, int32_t*>> words) {
        for (const auto& [name, field] : words) {
            *field = readInt(stream);
            text += line(name, *field);
        }
    };
    auto readFloats = [&](std::initializer_list<std::pair<const char*, float*>> words) {
        for (const auto& [name, field] : words) {
            *field = readFloat(stream);
            text += line(name, *field);
        }
    };
    readInts({{"NX", &NX}, {"NY", &NY}, {"NZ", &NZ}, {"MODE", &MODE}, {"NXSTART", &NXSTART},
              {"NYSTART", &NYSTART}, {"NZSTART", &NZSTART}, {"MX", &MX}, {"MY", &MY}, {"MZ", &MZ}});
    readFloats({{"CELLX", &cellDimensions[0]}, {"CELLY", &cellDimensions[1]}, {"CELLZ", &cellDimensions[2]},
                {"ALPHA", &cellAngles[0]}, {"BETA", &cellAngles[1]}, {"GAMMA", &cellAngles[2]}});
    readInts({{"MAPC", &MAPC}, {"MAPR", &MAPR}, {"MAPS", &MAPS}});
    readFloats({{"DMIN", &DMIN}, {"DMAX", &DMAX}, {"DMEAN", &DMEAN}});
    readInts({{"SPACEGROUP", &ISPG}, {"EXTHEADER", &NSYMBT}});
    // These two reads skip words 25–26, so that EXTTYP is read at byte 105.
    readInt(stream);
    readInt(stream);
    EXTTYP = readString(stream, 4);
    text += line("EXTTYP", EXTTYP.trimmed());
    readInts({{"VERSION", &NVERSION}});
    // Skips words 29–49 (bytes 113–196), up to ORIGIN.
    for (int skipped = 0; skipped < 21; ++skipped)
        readInt(stream);
    readFloats({{"X", &origin[0]}, {"Y", &origin[1]}, {"Z", &origin[2]}});
    text += line("MAP", readString(stream, 4).trimmed());
    // Skips MACHST (word 54) and RMS (word 55).
    readInt(stream);
    readFloat(stream);
    // NLABL is shown but not kept. All ten labels are read whatever it says.
    text += line("LABELSCOUNT", readInt(stream));
    // Cleared so the labels describe only this file.
    labels.clear();
    for (int i = 0; i < labelCount; ++i) {
        // Trimmed before the NULs go, so blanks between the text and the NUL padding stay.
        const QString label = readString(stream, labelLength).trimmed().remove(QChar('\0'));
        labels.append(label);
        text += line("LABEL", label);
    }
    return text;
}
