#pragma once

// A small modeling data set under "data/modeling/" of the current directory: two ingredients with
// tiny structure files (short helices of carbon atoms in column-exact ATOM records), no models
// and no meshes. Or the sample data set of the source tree, copied there.

#include "support/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cmath>

namespace ModelingDataFixture {

inline QByteArray structureFile(int atoms, float radius)
{
    QByteArray text;
    for (int i = 0; i < atoms; ++i) {
        const float angle = float(i) * 1.745f;
        text += TestFiles::pdbAtomLine(
            i + 1, i + 1, QVector3D(radius * std::cos(angle), radius * std::sin(angle), 1.5f * float(i)));
    }
    return text + "END\n";
}

// Writes the data set under `root` (the working directory of the program).
inline bool write(const QString& root)
{
    const QDir base(root);
    for (const char* folder : {"data/modeling/pdb", "data/modeling/models", "data/modeling/meshes"}) {
        if (!base.mkpath(folder))
            return false;
    }
    return TestFiles::write(base.filePath("data/modeling/modeling-elements-library.json"), R"([
  {"name": "first", "path": "", "source": {"pdb": "aaaa.pdb", "transform": {"center": true}},
   "color": {"X": 1, "Y": 0, "Z": 0}, "type": "Protein"},
  {"name": "second", "path": "", "source": {"pdb": "bbbb.pdb", "transform": {"center": true}},
   "color": {"X": 0, "Y": 0, "Z": 1}, "type": "Protein"}
])") && TestFiles::write(base.filePath("data/modeling/pdb/aaaa.pdb"), structureFile(24, 2.3f))
           && TestFiles::write(base.filePath("data/modeling/pdb/bbbb.pdb"), structureFile(16, 3.0f));
}

// Copies the sample data set `sampleData` (the source tree's data/modeling/) to "data/modeling/"
// under `root`, without the ingredient cache a run in the source tree may have left there: a
// cache would stand in for the structures.
inline bool copySampleData(const QString& sampleData, const QString& root)
{
    return TestFiles::copyTree(sampleData, QDir(root).filePath(QStringLiteral("data/modeling")),
                               QStringLiteral("cache-files/"));
}

} // namespace ModelingDataFixture
