#pragma once

// A small modeling data set under "data/modeling/" of the current directory: two ingredients with
// tiny structure files (short helices of carbon atoms in column-exact ATOM records), no models
// and no meshes.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cmath>

namespace ModelingDataFixture {

inline QByteArray structureFile(int atoms, float radius)
{
    QByteArray text;
    for (int i = 0; i < atoms; ++i) {
        const float angle = float(i) * 1.745f;
        text += QString::asprintf("ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00           C  \n", i + 1, i + 1,
                                  double(radius * std::cos(angle)), double(radius * std::sin(angle)),
                                  double(1.5f * float(i)))
                    .toLatin1();
    }
    return text + "END\n";
}

inline bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Writes the data set under `root` (the working directory of the program).
inline bool write(const QString& root)
{
    const QDir base(root);
    for (const char* folder : {"data/modeling/pdb", "data/modeling/models", "data/modeling/meshes"}) {
        if (!base.mkpath(folder))
            return false;
    }
    return writeFile(base.filePath("data/modeling/modeling-elements-library.json"), R"([
  {"name": "first", "path": "", "source": {"pdb": "aaaa.pdb", "transform": {"center": true}},
   "color": {"X": 1, "Y": 0, "Z": 0}, "type": "Protein"},
  {"name": "second", "path": "", "source": {"pdb": "bbbb.pdb", "transform": {"center": true}},
   "color": {"X": 0, "Y": 0, "Z": 1}, "type": "Protein"}
])") && writeFile(base.filePath("data/modeling/pdb/aaaa.pdb"), structureFile(24, 2.3f))
           && writeFile(base.filePath("data/modeling/pdb/bbbb.pdb"), structureFile(16, 3.0f));
}

} // namespace ModelingDataFixture
