#pragma once

// Synthetic data-set directories: small structures of a few atoms, little-endian membrane
// records, and a comparison of everything two loaders hold.

#include "tavrin/plugins/loaders/MolecularLoaderGLFixture.h"
#include "support/TestFiles.h"


class DataSetGLFixture : public MolecularLoaderGLFixture
{
protected:
    // A small structure of carbon, nitrogen and oxygen atoms around the offset.
    static QByteArray smallStructure(int atoms, QVector3D offset) { return scatteredStructure(atoms, offset); }

    // Membrane records (x, y, z, w, group) as little-endian 32-bit floats.
    static QByteArray membraneRecords(const std::vector<std::vector<float>>& records)
    {
        QByteArray bytes;
        for (const std::vector<float>& record : records)
            bytes += TestFiles::floats(record);
        return bytes;
    }

    static void expectSameData(const MolecularLoader& expected, const MolecularLoader& actual)
    {
        EXPECT_EQ(expected.proteinAtomCount, actual.proteinAtomCount);
        EXPECT_EQ(expected.proteinAtomStart, actual.proteinAtomStart);
        EXPECT_EQ(expected.proteinAtomPositions, actual.proteinAtomPositions);
        EXPECT_EQ(expected.proteinAtomInfo, actual.proteinAtomInfo);
        EXPECT_EQ(expected.proteinTypeRadii, actual.proteinTypeRadii);
        EXPECT_EQ(expected.lodProxyCount, actual.lodProxyCount);
        EXPECT_EQ(expected.lodProxyStart, actual.lodProxyStart);
        EXPECT_EQ(expected.lodProxyPositions, actual.lodProxyPositions);
        EXPECT_EQ(expected.proteinTypeInfos, actual.proteinTypeInfos);
        EXPECT_EQ(expected.proteinTypeColors, actual.proteinTypeColors);
        EXPECT_EQ(expected.loadedProteinIngredients, actual.loadedProteinIngredients);
        EXPECT_EQ(expected.proteinInstancePositions, actual.proteinInstancePositions);
        EXPECT_EQ(expected.proteinInstanceRotations, actual.proteinInstanceRotations);
        EXPECT_EQ(expected.proteinInstanceInfos, actual.proteinInstanceInfos);
        EXPECT_EQ(expected.lipidInstancePositions, actual.lipidInstancePositions);
        EXPECT_EQ(expected.lipidInstanceInfos, actual.lipidInstanceInfos);
        EXPECT_EQ(expected.lipidAtomPositions, actual.lipidAtomPositions);
        EXPECT_EQ(expected.curveControlPoints, actual.curveControlPoints);
    }
};
