#pragma once

// A molecular loader's world: a fresh core on the shared context (the loader clusters on the
// graphics card), a temporary working directory for structure, assembly and cache files, and
// writers of column-exact PDB fixtures and of synthetic types filled the way the loader fills them.

#include "plugins/loaders/MolecularLoader.h"
#include "support/TemporaryWorkingDirectory.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QMatrix4x4>
#include <memory>
#include <random>

// Opens the loader's protected consistency check to the tests.
class CheckedMolecularLoader : public MolecularLoader
{
public:
    using MolecularLoader::checkBufferConsistency;
    using MolecularLoader::MolecularLoader;
};

class MolecularLoaderGLFixture : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        workingDirectory = std::make_unique<TemporaryWorkingDirectory>();
    }

    void TearDown() override { workingDirectory.reset(); }

    // One coordinate record in the fixed PDB columns.
    static QByteArray atomLine(const char* name, const char* residue, char chain, QVector3D position,
                               const char* element, const char* record = "ATOM")
    {
        return QString::asprintf("%-6s%5d %-4s %-3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n", record, 1,
                                 name, residue, chain, 1, double(position.x()), double(position.y()),
                                 double(position.z()), 1.0, 0.0, element)
            .toLatin1();
    }

    // The three BIOMT rows of one assembly operator.
    static QByteArray biomtOperator(int serial, const QMatrix4x4& matrix)
    {
        QByteArray lines;
        for (int row = 0; row < 3; ++row)
            lines += QString::asprintf("REMARK 350   BIOMT%d%4d%10.6f%10.6f%10.6f%15.5f\n", row + 1, serial,
                                       double(matrix(row, 0)), double(matrix(row, 1)), double(matrix(row, 2)),
                                       double(matrix(row, 3)))
                         .toLatin1();
        return lines;
    }

    // Atoms of carbon, nitrogen and oxygen in turn, scattered in a 60 Å cube around the offset.
    static QByteArray scatteredStructure(int count, QVector3D offset, char chain = 'A')
    {
        static const char* const elements[] = {" C", " N", " O"};
        static const char* const names[] = {"CA", "N", "O"};
        std::mt19937 engine;
        std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
        QByteArray text;
        for (int index = 0; index < count; ++index) {
            const QVector3D position(coordinate(engine), coordinate(engine), coordinate(engine));
            text += atomLine(names[index % 3], "ALA", chain, position + offset, elements[index % 3]);
        }
        return text;
    }

    void write(const QString& relativePath, const QByteArray& content)
    {
        workingDirectory->write(relativePath, content);
    }

    // Appends a type the way loadNewProteinType does, without structure files or clustering.
    static void addSyntheticType(MolecularLoader& loader, const QString& idStr, int atomCount,
                                 const std::vector<int>& proxiesPerLevel = {3, 2, 1})
    {
        loader.loadedProteinIngredients.push_back(idStr);
        loader.proteinTypeInfos.emplace_back(-1.0f, 1.0f, -1.0f, 0.0f);
        loader.proteinAtomCount.push_back(atomCount);
        loader.proteinAtomStart.push_back(int(loader.proteinAtomPositions.size()));
        for (int atom = 0; atom < atomCount; ++atom) {
            loader.proteinAtomPositions.emplace_back(float(atom), -0.5f * float(atom), 0.25f, 1.548f);
            loader.proteinAtomInfo.emplace_back(0.0f, float(atom % 7), float(atom % 23), 0.0f);
        }
        loader.proteinTypeRadii.push_back(float(atomCount) + 0.1f);
        for (int proxies : proxiesPerLevel) {
            loader.lodProxyCount.push_back(proxies);
            loader.lodProxyStart.push_back(int(loader.lodProxyPositions.size()));
            for (int proxy = 0; proxy < proxies; ++proxy)
                loader.lodProxyPositions.emplace_back(float(proxy), 1.0f, 2.0f, 0.0f);
        }
        loader.numLodLevels = int(proxiesPerLevel.size());
        loader.proteinTypeColors.emplace_back(1.0f, 0.5f, 0.0f, 1.0f);
    }

    static void addInstance(MolecularLoader& loader, int type, QVector3D position)
    {
        loader.proteinInstancePositions.emplace_back(position, 1.0f);
        loader.proteinInstanceRotations.emplace_back();
        loader.proteinInstanceInfos.emplace_back(float(type), 0.0f, 0.0f, 0.0f);
    }

    std::unique_ptr<TemporaryWorkingDirectory> workingDirectory;
};
