#pragma once

// The protein types of a molecular loader as the binary ingredient cache file holds them.
//   - the thirteen sections, in file order
//   - writing through a data stream left at its defaults (big-endian, floats as doubles)
//   - reading from bytes: all or nothing, every count checked before anything is allocated
//   - the range checks that the loader's own consistency check shares

#include <QByteArray>
#include <QString>
#include <QVector4D>
#include <vector>

class QDataStream;

class IngredientCache
{
public:
    std::vector<int> proteinAtomCount;
    std::vector<int> proteinAtomStart;
    std::vector<QVector4D> proteinAtomPositions;
    std::vector<QVector4D> proteinAtomInfo;
    std::vector<float> proteinTypeRadii;
    std::vector<int> lodProxyCount;
    std::vector<int> lodProxyStart;
    std::vector<QVector4D> lodProxyPositions;
    std::vector<QVector4D> proteinTypeInfos;
    std::vector<QString> loadedProteinIngredients;
    std::vector<QString> loadedFiberIngredients;
    std::vector<QString> loadedLipidIngredients;
    int numLodLevels = 0;

    void write(QDataStream& stream) const;
    // Fills the sections from the bytes of a whole file and checks them. On failure the sections
    // are left as they were and problem says what was wrong.
    bool read(const QByteArray& bytes, QString& problem);
    // Ints, floats and vectors by value (a NaN never equals), strings by content.
    bool sameAs(const IngredientCache& other) const;
    // Empty when every type's atom and proxy range lies inside its array; otherwise the first fault.
    QString findInconsistency() const;

    // The checks behind findInconsistency, over arrays held elsewhere (the loader's own).
    static QString findTypeInconsistency(const std::vector<int>& atomCount, const std::vector<int>& atomStart,
                                         size_t atomPositions, size_t atomInfos, size_t typeRadii, size_t typeInfos,
                                         size_t typeNames);
    static QString findProxyInconsistency(size_t typeCount, int numLodLevels, const std::vector<int>& proxyCount,
                                          const std::vector<int>& proxyStart, size_t proxyPositions);
    static QString findRangeInconsistency(const std::vector<int>& starts, const std::vector<int>& counts,
                                          size_t available, const QString& what);
};
