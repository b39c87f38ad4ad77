/*
 * Builds volume input files in memory for loader tests. MrcFile assembles an MRC map by writing
 * header fields at fixed byte offsets, and bytes() joins header, extended header and voxel data in
 * file order. rawSamples packs plain voxel files. OpenVolumeLoader and OpenMRCParser re-export
 * protected members so tests can assert on internal loader state. MrcFile setters return the
 * object so calls chain, and bytes() only copies the current state, so it has to follow every
 * setter whose effect the file should carry.
 */
#pragma once

// Volume fixtures written by the tests themselves (in a TemporaryWorkingDirectory): raw voxel
// files, MRC maps built word by word, and loader subclasses that open the protected state.

#include "core/Tavrin.h"
#include "plugins/loaders/VolumeLoader.h"
#include "plugins/loaders/parsers/MRCParser.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

// An MRC2014 map, little endian: a 1024-byte header, an optional extended header, the data.
class MrcFile
{
public:
    // The header starts as 1024 zero bytes, so every field not set here or later reads as 0.
    MrcFile(int nx, int ny, int nz, int mode)
        : header(1024, '\0')
    {
        setInt(0, nx);
        setInt(4, ny);
        setInt(8, nz);
        setInt(12, mode);
        // Per MRC2014, the words at 64, 68 and 72 map columns, rows and sections to axes 1, 2 and
        // 3, the identity order. "MAP " at 208 and the stamp 0x44 0x44 at 212 mark a little-endian
        // file.
        setInt(64, 1);
        setInt(68, 2);
        setInt(72, 3);
        std::memcpy(header.data() + 208, "MAP ", 4);
        header[212] = 0x44;
        header[213] = 0x44;
    }

    // Writes a 32-bit little-endian word at a byte offset into the header. The offset is not
    // checked, so it must be at most 1020.
    MrcFile& setInt(int offset, qint32 value)
    {
        qToLittleEndian(value, header.data() + offset);
        return *this;
    }
    MrcFile& setFloat(int offset, float value)
    {
        qToLittleEndian(value, header.data() + offset);
        return *this;
    }
    // Writes DMIN, DMAX and DMEAN at 76, 80 and 84. DMEAN defaults to 0.
    MrcFile& setRange(float dmin, float dmax, float dmean = 0)
    {
        return setFloat(76, dmin).setFloat(80, dmax).setFloat(84, dmean);
    }
    MrcFile& setLabel(int slot, const QByteArray& text)
    {
        // Slot n starts at byte 224 + 80n, so slots 0 to 9 end exactly at 1024. Text longer than
        // 80 bytes is cut to 80. Shorter text leaves the slot's remaining bytes as they were.
        std::memcpy(header.data() + 224 + 80 * slot, text.constData(), size_t(std::min(80, int(text.size()))));
        return *this;
    }
    MrcFile& setExtendedHeader(const QByteArray& bytes)
    {
        extended = bytes;
        // Records the extended header's length in NSYMBT at 92, so a reader can skip exactly those
        // bytes before the data.
        return setInt(92, int(bytes.size()));
    }
    MrcFile& setFloats(const std::vector<float>& values)
    {
        // Replaces the data with 4 bytes per value, in the given order: 8 floats give 32 bytes.
        data.resize(int(values.size() * 4));
        for (size_t i = 0; i < values.size(); ++i)
            qToLittleEndian(values[i], data.data() + 4 * i);
        return *this;
    }
    MrcFile& setShorts(const std::vector<qint16>& values)
    {
        // Replaces the data with 2 bytes per value, for 16-bit modes.
        data.resize(int(values.size() * 2));
        for (size_t i = 0; i < values.size(); ++i)
            qToLittleEndian(values[i], data.data() + 2 * i);
        return *this;
    }
    MrcFile& setData(const QByteArray& bytes)
    {
        // Takes bytes as they are, for data whose length or layout need not match the header.
        data = bytes;
        return *this;
    }

    QByteArray bytes() const { return header + extended + data; }

private:
    QByteArray header;
    QByteArray extended;
    QByteArray data;
};

// The loaders with their working state opened for assertions.
class OpenVolumeLoader : public VolumeLoader
{
public:
    using VolumeLoader::VolumeLoader;
    using VolumeLoader::applyFilter;
    using VolumeLoader::boundingBox;
    using VolumeLoader::fileName;
    using VolumeLoader::highestBit;
    using VolumeLoader::maskFileName;
    using VolumeLoader::maxTextureSize;
    using VolumeLoader::maxValue;
    using VolumeLoader::rawData;
    using VolumeLoader::sizeX;
    using VolumeLoader::sizeY;
    using VolumeLoader::sizeZ;
    using VolumeLoader::texture;
};

class OpenMRCParser : public MRCParser
{
public:
    using MRCParser::MRCParser;
    using MRCParser::boundingBox;
    using MRCParser::cellAngles;
    using MRCParser::cellDimensions;
    using MRCParser::densities;
    using MRCParser::densityCount;
    using MRCParser::DMAX;
    using MRCParser::DMIN;
    using MRCParser::EXTTYP;
    using MRCParser::labels;
    using MRCParser::MODE;
    using MRCParser::NX;
    using MRCParser::NY;
    using MRCParser::NZ;
    using MRCParser::NSYMBT;
    using MRCParser::NVERSION;
    using MRCParser::origin;
};

// Raw voxel bytes from sample values, each written in bytesPerVoxel bytes little endian.
inline QByteArray rawSamples(const std::vector<quint32>& samples, int bytesPerVoxel)
{
    // Byte b of each sample is (sample >> 8b) & 0xff, lowest byte first. 0x0102 with two bytes
    // becomes 02 01, and bits above bytesPerVoxel × 8 are dropped.
    QByteArray bytes;
    for (quint32 sample : samples) {
        for (int b = 0; b < bytesPerVoxel; ++b)
            bytes.append(char((sample >> (8 * b)) & 0xff));
    }
    return bytes;
}
