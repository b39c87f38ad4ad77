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

// A model document with one rule, as Export Rules writes one: an icosahedral shell with a rule
// that places up to three "first" proteins (AAAA) on it.
inline const char* const ringModel = R"json({
  "Name": "ring.model.json",
  "Skeleton": {"Name": "IcosaSkeleton", "Translation": {"X": 0, "Y": 0, "Z": 0},
               "Rotation": {"X": 0, "Y": 0, "Z": 0, "S": 1}, "Params": {"X": 0.04, "Y": 0, "Z": 0, "W": 0}},
  "BoundingSphere": {"X": 0, "Y": 0, "Z": 0, "W": 0},
  "Rules": [{"Id": 1, "Name": "ring()+(AAAA)", "ParentName": "", "ChildName": "AAAA", "Probability": 1,
             "Relations": [{"Distance": 0.004, "StandardDeviation": 0.0005, "Probability": 1, "ClosestIndex": -1,
                            "PivotsDistance": 0}],
             "Positions": [], "ElementRotationType": 2, "MaxCount": 3, "MaxErrors": 20,
             "ApplyToPercentOfInstances": 1, "CollisionDetection": true, "NormalSide": 0, "YawStd": 0,
             "PitchStd": 0, "RollStd": 0, "GroupName": "ring", "Type": 0, "ElementsSequence": "",
             "CollisionCompensation": 1, "ComputeWithSkeletonWeights": false, "RelationNumber": 1,
             "RelationChooseRandom": false, "RelationExecuteAll": false, "DistanceDistribution": 1}]
})json";

} // namespace ModelingDataFixture
